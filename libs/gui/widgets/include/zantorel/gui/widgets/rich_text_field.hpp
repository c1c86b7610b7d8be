// A multi-line text field whose text is laid out by its caller: every character sits
// where the caller's layout puts it, in the font, size, colour and slant of its
// section, so that text typed over a page can look like the page's own. The field
// keeps the caret, the selection and an undo history of its own; the editing itself
// (cursor moves by character and word, selection, insertion, deletion, undo) is the
// bundled single-header text editor of the toolkit, fed with the caller's rows; the moves
// by rows go by the rows as they are shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui {

// How one section of the text is drawn.
struct RichTextStyle {
    std::string family = "proportional";  // a font family of the interface fonts
    float px = 13;                         // font size in pixels
    Color32 colour = Color32::rgb(0, 0, 0);
    bool italic = false;  // drawn slanted
    float rise = 0;       // pixels its baseline stands above the row's (a raised or lowered piece)
    friend bool operator==(const RichTextStyle&, const RichTextStyle&) = default;
};

// One character of a row: where its text starts (a byte of the text), its left edge
// and advance (pixels from the field's top-left corner; the advance holds the letter
// spacing after it) and its section's style.
struct RichTextGlyph {
    std::size_t byte = 0;
    char32_t c = 0;
    float x = 0;
    float advance = 0;
    std::uint32_t style = 0;
};

// One visual row: its glyphs, the line feed or wrapping space that ends it included.
// `baseline` is measured down from `top`.
struct RichTextRow {
    std::vector<RichTextGlyph> glyphs;
    float left = 0;
    float top = 0;
    float height = 0;
    float baseline = 0;
};

struct RichTextLayout {
    std::vector<RichTextStyle> styles;
    std::vector<RichTextRow> rows;  // in text order, covering every character
    Rect bounds;                    // what the rows cover, from the field's corner
};

// Lays out `text` for a field `width` pixels wide.
using RichTextLayouter = std::function<RichTextLayout(std::string_view text, float width)>;

// Keys the editor acts on. PageUp and PageDown move by the rows of the whole field (it
// shows all of them); WordBackspace and WordDelete delete to the word's start or end
// (the selection when there is one).
enum class RichTextKey : std::uint8_t {
    Left, Right, Up, Down, Home, End, TextStart, TextEnd, WordLeft, WordRight, Backspace, Delete, Undo, Redo,
    PageUp, PageDown, WordBackspace, WordDelete,
};

// The editing state of one field over its text, toolkit-free: caret and selection in
// characters, the undo history, and the rows of the layout last made.
class RichTextEditor {
public:
    RichTextEditor();
    ~RichTextEditor();
    RichTextEditor(const RichTextEditor&) = delete;
    RichTextEditor& operator=(const RichTextEditor&) = delete;

    // Takes a text from outside (the undo history starts afresh) unless it is the one held.
    void sync(std::string_view utf8);
    const std::string& text() const { return utf8_; }
    // The rows that hit tests and vertical moves go by, made again after every change.
    void set_layouter(RichTextLayouter layouter, float width);
    const RichTextLayout& layout() const { return layout_; }
    // Forgets the layouter; the rows last made stay.
    void release_layouter() { layouter_ = nullptr; }

    // The caret to the gap between characters nearest `at`, the selection gone. Past the
    // end of a row that breaks without a space or line feed (a hyphen's break, a long
    // word's), the caret stands at that row's end though the next row starts at the same
    // character.
    void click(Vec2 at);
    void drag(Vec2 at);  // the selection extended to `at`
    // The word around the caret selected: its letters up to white space on both sides (a
    // caret in white space selects that white space).
    void select_word();
    void key(RichTextKey key, bool shift);
    // Inserts over the selection; line feeds included, other control characters dropped.
    void insert(std::u32string_view text);
    void select_all();
    // The selected text, and the same removed.
    std::string selected_text() const;
    std::string cut();

    // The caret and the selection's other end, in characters.
    int cursor() const;
    std::pair<int, int> selection_chars() const;
    // The selection as bytes of `text()`, none when empty.
    std::optional<std::pair<std::size_t, std::size_t>> selection_bytes() const;
    // Where the caret is drawn: its top and height, from the field's corner. Where a row
    // breaks without a space or line feed, its end and the next row's start are one
    // character: the caret stands at the row's end when it came there from that row (a
    // click past its end, End, a Right over its last letter, an Up or Down to a column past
    // it), else at the next row's start.
    Rect caret_rect() const;
    // Changes since the last call.
    bool take_changed() { return std::exchange(changed_, false); }

    // Called back by the editing core.
    int length() const { return static_cast<int>(chars_.size()); }
    char32_t char_at(int i) const { return chars_[static_cast<std::size_t>(i)]; }
    void erase_chars(int at, int count);
    bool insert_chars(int at, const char32_t* text, int count);
    // The row that starts at character `start`: its extent and its character count.
    struct RowSpan {
        float x0 = 0, x1 = 0, ymin = 0, ymax = 0, advance_y = 0;
        int chars = 0;
    };
    RowSpan row_at(int start) const;
    float char_width(int row_start, int k) const;

    // A caret place: a character, and whether it stands at the end of the row before the
    // one that starts there.
    struct Place {
        int at = 0;
        bool row_end = false;
    };

private:
    void relayout();
    std::size_t byte_of(int char_index) const;
    int row_of(int char_index) const;
    // Whether row `r` breaks without a space or line feed, its end being the next row's start.
    bool breaks_open(std::size_t r) const;
    // Whether character `at` starts a row after one that breaks without a space or line feed.
    bool ends_a_row(int at) const;
    // The row the caret is drawn on.
    std::size_t caret_row() const;
    // Home, End, Up, Down, PageUp and PageDown: by the rows as they are shown.
    void move_by_rows(RichTextKey key, bool shift);
    void put_caret(Place place, bool shift);

    struct Core;
    std::unique_ptr<Core> core_;
    std::u32string chars_;
    std::string utf8_;
    std::vector<std::size_t> byte_offsets_;  // of every character, and the end
    RichTextLayouter layouter_;
    float width_ = 0;
    RichTextLayout layout_;
    std::vector<int> row_starts_;  // the first character of every row
    bool changed_ = false;
    bool caret_at_row_end_ = false;  // the caret's row, where its character ends one row and starts the next
    std::optional<float> column_;    // the x that Up and Down keep to, while they go on

};

// What one frame of the field did.
struct RichFieldResponse {
    bool changed = false;
    bool active = false;      // holds the keyboard focus now
    bool lost_focus = false;  // held it at the frame's start and lost it in the frame
    // Lost it to a widget that an assistive tool pressed or focused (in this frame or the
    // last), not to the pointer.
    bool lost_to_action = false;
    bool escape = false;      // Escape pressed while it held the focus (or was about to)
    bool command_enter = false;  // Ctrl+Enter pressed while it held the focus
    // The selection in bytes of the text; none when empty. Absent while inactive.
    std::optional<std::optional<std::pair<std::size_t, std::size_t>>> cursor_range;
    Rect rect;  // the field's area on screen
};

struct RichFieldOptions {
    float width = 100;
    float min_height = 1;
    Color32 caret = Color32::rgb(0, 0, 0);
    Color32 selection = Color32{20, 115, 230, 90};
    bool take_focus = false;        // take the keyboard focus in this frame
    bool caret_to_end = false;      // the caret goes after the text when the field takes the focus
    std::optional<Rect> clip;       // where the text may be drawn (rows may reach past the field); the window's area when none
    // Shown where the text starts while the field is empty, and told to assistive tools.
    std::string hint;
    Color32 hint_colour = Color32::rgb(140, 140, 150);
};

// Measures in the fonts the field draws with.
float rich_text_advance(Context& ui, const RichTextStyle& style, char32_t c);
float rich_text_ascent(Context& ui, const RichTextStyle& style);
float rich_text_line_height(Context& ui, const RichTextStyle& style);

// Text in one style, a row for each of its lines (no wrapping), each row `inset` from the
// field's left and the first from its top; the bounds hold the inset on every side.
RichTextLayout plain_rich_text_layout(Context& ui, std::string_view text, const RichTextStyle& style, Vec2 inset = {});

// Laid-out text drawn as the field draws it, without the field: from `origin` of the
// window being drawn, within `clip`.
void draw_rich_text(Context& ui, const RichTextLayout& layout, Vec2 origin, const Rect& clip);

// The field `id` over `text` in the window being drawn, at the cursor position. The
// glyphs come from `layouter`; those above U+FFFF, which the toolkit's 16-bit font atlas
// can't hold, are drawn from a system face that has them (the replacement glyph while it
// is looked up, or when none has them).
RichFieldResponse rich_text_field(Context& ui, std::string_view id, std::string& text, const RichTextLayouter& layouter,
                                  const RichFieldOptions& options);

}  // namespace zantorel::gui
