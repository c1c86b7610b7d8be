// What a document tab holds of the user's typing that is not in the document yet: the
// added-text box, the paragraph being edited, the form field being typed into, Fill &
// Sign text, and an edit prepared during the frame that waits to be applied. The
// editing tools fill these records; saving, closing and copying commit them first.
// Below them: what each piece would change in the document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/text_rises.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/gui/edits/added_items.hpp"

namespace zantorel::gui::edits {


// The added-text box being typed: a new item, or an existing item of its page. The
// style's own text stays empty; the box's text is `text`.
struct AddedTextDraft {
    std::optional<std::uint64_t> item;  // the index among the page's added items; none: new
    std::string text;
    engine::AddedText style;
    std::uint64_t page = 0;
    engine::Rect rect;
    // The box takes the keyboard focus in its next frame.
    bool focus_request = true;
    // The box shows why it can't be finished.
    bool error = false;
    // The item last checked for characters the fonts can't draw, and the answer.
    struct Checked {
        engine::AddedText item;
        std::optional<char32_t> answer;
    };
    mutable std::optional<Checked> checked;

    // The item the box would write: its text without trailing white space, its
    // rectangle and its style.
    engine::AddedText item_text() const;
};

// A handle of a paragraph's frame on screen: the border band, the four edges and
// the four corners (screen directions).
enum class FrameHandle : std::uint8_t { Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// A rectangle x0 y0 x1 y1 in PDF units, and one on screen (pixels).
using PdfBox = std::array<double, 4>;
using ScreenBox = std::array<float, 4>;

// The paragraph being edited with the text editing tool: the text it had when the
// editing began and the text now, and whether its frame was moved; then its style and
// spacing against the baseline they started from, and what the editing frame on the
// canvas keeps between frames.
struct ParagraphEdit {
    std::uint64_t page = 0;
    std::uint64_t paragraph = 0;
    std::string initial_text;
    std::string text;
    bool moved = false;

    // The paragraph as the engine read it when the editing began, with the page's runs
    // and, by run, the stretches of its text drawn off its baseline.
    struct Snapshot {
        edit::Paragraph paragraph;
        std::vector<edit::TextRun> runs;
        std::vector<std::vector<edit::TextRise>> rises;
    };
    std::optional<Snapshot> snapshot{};
    engine::AddedText style{};
    engine::AddedText initial_style{};
    std::optional<std::string> font_resource{};  // a document font chosen for the text
    double line_spacing = 0;                   // a multiple of the size; 0: not set
    double character_spacing = 0;              // points
    double horizontal_scale = 100;             // percent
    bool underline = false;
    double initial_line_spacing = 0;
    double initial_character_spacing = 0;
    double initial_horizontal_scale = 100;
    bool initial_underline = false;
    PdfBox frame{};                            // the moved frame, when moved
    std::optional<PdfBox> widget_frame{};        // the frame as last drawn
    std::optional<PdfBox> text_extent{};         // what the laid-out text covers
    std::optional<std::pair<std::size_t, std::size_t>> selection{};  // bytes of `text`
    PdfBox pdf_rect{};                         // the paragraph's frame at the start
    ScreenBox screen_rect{};
    std::map<std::string, std::string> document_fonts{};  // font resource -> family
    // A drag of one of the frame's handles: where it was pressed, the frame then, and
    // the smallest size it may take (pixels).
    struct HandleDrag {
        FrameHandle handle = FrameHandle::Move;
        std::array<float, 2> press{};
        ScreenBox start{};
        float min_width = 1;
        float min_height = 1;
    };
    std::optional<HandleDrag> handle{};
    float frame_width = 0;
    float font_px = 12;
    bool multi_line = false;
    bool overflow = false;
    bool focus_request = true;
    // A format change is in and the changed page is being read beside the frame: the
    // session takes its new baseline from that reading, not from the page in the frame.
    bool rereading = false;
};

// The form field being typed into: its full name, the typed text, the chosen values of
// a list box, the widget being edited, and whether the text is the user's (not yet taken
// from the document). The date picker keeps the month it shows and where it was drawn
// last (x0, y0, x1, y1 on screen); the text box takes the keyboard focus once asked, with
// its whole text selected when the editor was reached with Tab.
struct FieldEditor {
    std::string name;
    std::string text;
    std::vector<std::string> selection;
    std::size_t widget = 0;
    bool users_text = false;
    struct Month {
        std::int32_t year = 1970;
        unsigned month = 1;
        friend bool operator==(const Month&, const Month&) = default;
    };
    std::optional<Month> month_shown{};
    std::optional<std::array<float, 4>> picker_rect{};
    bool focus_request = true;
    bool select_all = false;
};

// The editor of a field's widget: the field's first value as its text, its values as
// the selection.
FieldEditor field_editor_for(const engine::FormField& field, std::size_t widget);

// Fill & Sign text being typed: anchored at (x, y) of its page, in points; its box takes
// the keyboard focus once when it opens.
struct FillSignText {
    std::string text;
    std::uint64_t page = 0;
    double x = 0;
    double y = 0;
    double size = 10;
    bool focus_pending = true;
};

// An edit the interface prepared during the frame and has not applied yet, with what it
// commits: the paragraph editing or the field editor that produced it, and the page
// whose newest comment is selected once it is applied.
struct QueuedEdit {
    engine::Edit edit;
    std::optional<ParagraphEdit> committing_paragraph;
    std::optional<FieldEditor> committing_field;
    std::optional<std::uint64_t> select_after_edit;
};

// Everything of one tab; each piece optional.
struct TypedInput {
    std::optional<AddedTextDraft> added_text{};
    std::optional<ParagraphEdit> paragraph_edit{};
    std::optional<FieldEditor> field_editor{};
    std::optional<FillSignText> fill_sign_text{};
    std::optional<QueuedEdit> queued_edit{};
    // The paragraph's editing began with a press of the pointer rather than a click.
    bool paragraph_press = false;
    // The added items' selection and drag; not typing, so no part of empty().
    AddedSelection added{};

    bool empty() const {
        return !added_text && !paragraph_edit && !field_editor && !fill_sign_text && !queued_edit;
    }
    // A text-editing session is open: a text box, a paragraph, a field or a fill-in text
    // is being typed.
    bool session_open() const { return added_text || paragraph_edit || field_editor || fill_sign_text; }
};

// The typed input of the tabs, by the document each tab shows. A tab without an entry
// holds none; closing the tab drops its entry.
using TypedInputs = std::map<engine::DocId, TypedInput>;


// The first character of the box's item (its text with trailing white space removed)
// that the fonts added text is written with can't draw; the answer is kept in the box
// until the item changes in any field.
std::optional<char32_t> undrawable_char(const AddedTextDraft& box);
// "The PDF text fonts can't draw “{c}” ({code}). Choose supported text.", translated.
std::string undrawable_text_message(char32_t c);

// Whether the paragraph differs from the paragraph as it was when editing began.
bool paragraph_has_changes(const ParagraphEdit& paragraph);

// The "Fill in {name}" edit that stores what the editor holds: the text of a text field
// when it differs from the field's first value (none counts as empty), the chosen values
// of a list box when they differ from the field's; none otherwise, also when the field
// is no longer in the form.
std::optional<engine::Edit> pending_field_change(const FieldEditor& editor,
                                                 std::span<const engine::FormField> fields);

// The edit that adds typed Fill & Sign text to its page: a box as wide as its widest
// line plus 8 points (40 to 300), as tall as its wrapped lines, hanging from (x, top).
engine::Edit fill_sign_text_edit(std::string_view text, std::uint64_t page, double x, double top, double size,
                                 const std::string& author);

}  // namespace zantorel::gui::edits
