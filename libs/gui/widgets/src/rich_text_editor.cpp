// The rich field's editing core: the toolkit's bundled single-header text editor,
// compiled here over 32-bit characters and the caller's rows. The moves by rows (Home,
// End, Up, Down, PageUp, PageDown) are the field's own, made by the rows as they are
// shown, where the core's go by lines. The header is kept out
// of the toolkit's own copy (which is built for 16-bit characters and the toolkit's
// field) by living in a namespace of its own and a source file without the toolkit.
#include "zantorel/gui/widgets/rich_text_field.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "zantorel/base/utf8.hpp"

// The toolkit's copy of the editor checks itself with the toolkit's assertion.
#ifndef IM_ASSERT
#define IM_ASSERT(e) assert(e)
#endif

namespace zantorel::gui {

namespace rich_core {

using Editor = RichTextEditor;

#define STB_TEXTEDIT_STRING ::zantorel::gui::rich_core::Editor
#define STB_TEXTEDIT_CHARTYPE char32_t
#define STB_TEXTEDIT_POSITIONTYPE int
#define STB_TEXTEDIT_UNDOSTATECOUNT 99
#define STB_TEXTEDIT_UNDOCHARCOUNT 999
#include <imstb_textedit.h>

// Keys as the core takes them: a key code with the Shift bit.
constexpr int kShift = 1 << 20;
enum : int {
    K_LEFT = 1 << 16, K_RIGHT, K_UP, K_DOWN, K_LINESTART, K_LINEEND, K_TEXTSTART, K_TEXTEND, K_DELETE, K_BACKSPACE,
    K_UNDO, K_REDO, K_WORDLEFT, K_WORDRIGHT, K_PGUP, K_PGDOWN,
};

inline int string_length(const Editor* e) { return e->length(); }
inline char32_t char_of(const Editor* e, int i) { return e->char_at(i); }
inline float width_of(const Editor* e, int row_start, int k) { return e->char_width(row_start, k); }
inline void layout_row(StbTexteditRow* row, const Editor* e, int start) {
    const Editor::RowSpan span = e->row_at(start);
    row->x0 = span.x0;
    row->x1 = span.x1;
    row->baseline_y_delta = span.advance_y;
    row->ymin = span.ymin;
    row->ymax = span.ymax;
    row->num_chars = span.chars;
}
// What separates words for the word moves: white space, line breaks included.
inline bool is_space(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == 0x3000; }

#define STB_TEXTEDIT_STRINGLEN(obj) ::zantorel::gui::rich_core::string_length(obj)
#define STB_TEXTEDIT_LAYOUTROW(r, obj, n) ::zantorel::gui::rich_core::layout_row(r, obj, n)
#define STB_TEXTEDIT_GETWIDTH(obj, n, i) ::zantorel::gui::rich_core::width_of(obj, n, i)
#define STB_TEXTEDIT_KEYTOTEXT(k) ((k) >= 0x10000 ? 0 : (k))
#define STB_TEXTEDIT_GETCHAR(obj, i) ::zantorel::gui::rich_core::char_of(obj, i)
#define STB_TEXTEDIT_NEWLINE U'\n'
#define STB_TEXTEDIT_IS_SPACE(c) ::zantorel::gui::rich_core::is_space(c)
#define STB_TEXTEDIT_DELETECHARS(obj, i, n) (obj)->erase_chars(i, n)
#define STB_TEXTEDIT_INSERTCHARS(obj, i, c, n) (obj)->insert_chars(i, c, n)
#define STB_TEXTEDIT_GETWIDTH_NEWLINE (-1.0f)
#define STB_TEXTEDIT_K_SHIFT kShift
#define STB_TEXTEDIT_K_LEFT K_LEFT
#define STB_TEXTEDIT_K_RIGHT K_RIGHT
#define STB_TEXTEDIT_K_UP K_UP
#define STB_TEXTEDIT_K_DOWN K_DOWN
#define STB_TEXTEDIT_K_LINESTART K_LINESTART
#define STB_TEXTEDIT_K_LINEEND K_LINEEND
#define STB_TEXTEDIT_K_TEXTSTART K_TEXTSTART
#define STB_TEXTEDIT_K_TEXTEND K_TEXTEND
#define STB_TEXTEDIT_K_DELETE K_DELETE
#define STB_TEXTEDIT_K_BACKSPACE K_BACKSPACE
#define STB_TEXTEDIT_K_UNDO K_UNDO
#define STB_TEXTEDIT_K_REDO K_REDO
#define STB_TEXTEDIT_K_WORDLEFT K_WORDLEFT
#define STB_TEXTEDIT_K_WORDRIGHT K_WORDRIGHT
#define STB_TEXTEDIT_K_PGUP K_PGUP
#define STB_TEXTEDIT_K_PGDOWN K_PGDOWN
#define STB_TEXTEDIT_IMPLEMENTATION
// Clicks and drags are placed by the glyphs' own places (caret_place_at), not by the
// core's, whose functions for them go unused.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <imstb_textedit.h>
#pragma GCC diagnostic pop

}  // namespace rich_core

struct RichTextEditor::Core {
    rich_core::STB_TexteditState state{};
};

RichTextEditor::RichTextEditor() : core_(std::make_unique<Core>()) {
    rich_core::stb_textedit_initialize_state(&core_->state, 0);
    byte_offsets_ = {0};
    row_starts_ = {0};
}
RichTextEditor::~RichTextEditor() = default;

void RichTextEditor::sync(std::string_view utf8) {
    if (utf8 == utf8_ && byte_offsets_.size() == chars_.size() + 1) return;
    utf8_ = std::string(utf8);
    chars_.clear();
    byte_offsets_.clear();
    for (std::size_t i = 0; i < utf8_.size();) {
        const base::Utf8Char ch = base::decode_utf8(utf8_, i);
        byte_offsets_.push_back(i);
        chars_.push_back(ch.c);
        i += ch.length;
    }
    byte_offsets_.push_back(utf8_.size());
    rich_core::stb_textedit_initialize_state(&core_->state, 0);
    core_->state.cursor = core_->state.select_start = core_->state.select_end = length();
    caret_at_row_end_ = false;
    column_.reset();
    relayout();
}

void RichTextEditor::set_layouter(RichTextLayouter layouter, float width) {
    layouter_ = std::move(layouter);
    width_ = width;
    relayout();
}

void RichTextEditor::relayout() {
    layout_ = layouter_ ? layouter_(utf8_, width_) : RichTextLayout{};
    row_starts_.clear();
    int next = 0;
    for (const RichTextRow& row : layout_.rows) {
        row_starts_.push_back(next);
        next += static_cast<int>(row.glyphs.size());
    }
    if (row_starts_.empty()) row_starts_.push_back(0);
}

std::size_t RichTextEditor::byte_of(int char_index) const {
    const std::size_t i = static_cast<std::size_t>(std::clamp(char_index, 0, length()));
    return byte_offsets_[i];
}

int RichTextEditor::row_of(int char_index) const {
    const auto after = std::upper_bound(row_starts_.begin(), row_starts_.end(), char_index);
    return std::max(0, static_cast<int>(after - row_starts_.begin()) - 1);
}

void RichTextEditor::erase_chars(int at, int count) {
    const std::size_t from = byte_of(at), to = byte_of(at + count);
    chars_.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
    utf8_.erase(from, to - from);
    const std::size_t removed = to - from;
    byte_offsets_.erase(byte_offsets_.begin() + at, byte_offsets_.begin() + at + count);
    for (std::size_t i = static_cast<std::size_t>(at); i < byte_offsets_.size(); ++i) byte_offsets_[i] -= removed;
    changed_ = true;
    relayout();
}

bool RichTextEditor::insert_chars(int at, const char32_t* text, int count) {
    std::string bytes;
    std::vector<std::size_t> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.push_back(bytes.size());
        base::append_utf8(bytes, text[i]);
    }
    const std::size_t from = byte_of(at);
    chars_.insert(static_cast<std::size_t>(at), text, static_cast<std::size_t>(count));
    utf8_.insert(from, bytes);
    for (std::size_t i = static_cast<std::size_t>(at); i < byte_offsets_.size(); ++i) byte_offsets_[i] += bytes.size();
    for (std::size_t& o : offsets) o += from;
    byte_offsets_.insert(byte_offsets_.begin() + at, offsets.begin(), offsets.end());
    changed_ = true;
    relayout();
    return true;
}

RichTextEditor::RowSpan RichTextEditor::row_at(int start) const {
    RowSpan span;
    if (layout_.rows.empty()) {
        span.chars = length() - start;
        return span;
    }
    const int r = row_of(start);
    const RichTextRow& row = layout_.rows[static_cast<std::size_t>(r)];
    const float first_top = layout_.rows.front().top;
    span.x0 = row.left;
    span.x1 = row.glyphs.empty() ? row.left : row.glyphs.back().x + row.glyphs.back().advance;
    // The core stacks rows by their advances from the first row's top; the rows' own
    // tops are given back through them.
    span.ymin = first_top;
    span.ymax = first_top + std::max(row.height, 1.0f);
    const std::size_t next = static_cast<std::size_t>(r) + 1;
    span.advance_y = next < layout_.rows.size() ? layout_.rows[next].top - row.top : row.height;
    span.chars = static_cast<int>(row.glyphs.size());
    if (next >= layout_.rows.size()) span.chars = std::max(span.chars, length() - start);
    return span;
}

float RichTextEditor::char_width(int row_start, int k) const {
    const int r = row_of(row_start);
    if (static_cast<std::size_t>(r) >= layout_.rows.size()) return 0;
    const RichTextRow& row = layout_.rows[static_cast<std::size_t>(r)];
    if (k < 0 || static_cast<std::size_t>(k) >= row.glyphs.size()) return 0;
    const RichTextGlyph& g = row.glyphs[static_cast<std::size_t>(k)];
    if (g.c == U'\n') return STB_TEXTEDIT_GETWIDTH_NEWLINE;
    return g.advance;
}

namespace {

// How far `y` lies from a row: nothing inside it, else to its nearer edge.
float distance_to_row(const RichTextRow& row, float y) {
    const float bottom = row.top + std::max(row.height, 1.0f);
    if (y < row.top) return row.top - y;
    if (y >= bottom) return y - bottom;
    return 0;
}

// The row nearest the height `y`; between two rows that both hold it (rows may
// overlap), the one whose middle is nearer.
std::size_t nearest_row(const std::vector<RichTextRow>& rows, float y) {
    std::size_t best = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const float d = distance_to_row(rows[r], y), best_d = distance_to_row(rows[best], y);
        const auto off_middle = [&](const RichTextRow& row) { return std::abs(y - (row.top + row.height / 2)); };
        if (d < best_d || (d == best_d && off_middle(rows[r]) < off_middle(rows[best]))) best = r;
    }
    return best;
}

// The caret place on row `r` (its first character `start`) nearest the x `x`: the gap
// between characters nearest it, or the row's end.
RichTextEditor::Place place_in_row(const RichTextLayout& layout, std::size_t r, int start, int length, float x) {
    const RichTextRow& row = layout.rows[r];
    // The line feed or wrapping space that ends a row is no place of its own: the
    // caret after it stands at the next row's start.
    std::size_t places = row.glyphs.size();
    const bool last_row = r + 1 == layout.rows.size();
    if (places > 0 && (row.glyphs.back().c == U'\n' || (!last_row && row.glyphs.back().c == U' '))) --places;
    // Before the first character whose middle lies right of the point.
    for (std::size_t k = 0; k < places; ++k) {
        const RichTextGlyph& g = row.glyphs[k];
        if (x < g.x + g.advance / 2) return {std::min(start + static_cast<int>(k), length), false};
    }
    if (last_row) return {length, false};
    // A row that breaks without a space or line feed ends where the next one starts; the
    // caret placed past it stays on it.
    return {std::min(start + static_cast<int>(places), length), places > 0 && places == row.glyphs.size()};
}

// The caret place nearest a point: on the nearest row, the gap between characters
// nearest its x, or the row's end.
RichTextEditor::Place caret_place_at(const RichTextLayout& layout, int length, Vec2 at) {
    if (layout.rows.empty()) return {length, false};
    const std::size_t r = nearest_row(layout.rows, at.y);
    int start = 0;
    for (std::size_t i = 0; i < r; ++i) start += static_cast<int>(layout.rows[i].glyphs.size());
    return place_in_row(layout, r, start, length, at.x);
}

}  // namespace

void RichTextEditor::click(Vec2 at) {
    rich_core::STB_TexteditState& state = core_->state;
    const Place place = caret_place_at(layout_, length(), at);
    state.cursor = state.select_start = state.select_end = place.at;
    caret_at_row_end_ = place.row_end;
    column_.reset();
}

void RichTextEditor::drag(Vec2 at) {
    rich_core::STB_TexteditState& state = core_->state;
    if (state.select_start == state.select_end) state.select_start = state.cursor;
    const Place place = caret_place_at(layout_, length(), at);
    state.cursor = state.select_end = place.at;
    caret_at_row_end_ = place.row_end;
    column_.reset();
}

bool RichTextEditor::breaks_open(std::size_t r) const {
    if (r + 1 >= layout_.rows.size() || layout_.rows[r].glyphs.empty()) return false;
    const char32_t last = layout_.rows[r].glyphs.back().c;
    return last != U'\n' && last != U' ';
}

bool RichTextEditor::ends_a_row(int at) const {
    const std::size_t r = static_cast<std::size_t>(row_of(at));
    return r > 0 && r < layout_.rows.size() && row_starts_[r] == at && breaks_open(r - 1);
}

std::size_t RichTextEditor::caret_row() const {
    if (layout_.rows.empty()) return 0;
    const int c = cursor();
    const std::size_t r = std::min(static_cast<std::size_t>(row_of(c)), layout_.rows.size() - 1);
    return caret_at_row_end_ && ends_a_row(c) ? r - 1 : r;
}

void RichTextEditor::put_caret(Place place, bool shift) {
    rich_core::STB_TexteditState& state = core_->state;
    if (shift) {
        if (state.select_start == state.select_end) state.select_start = state.cursor;
        state.cursor = state.select_end = place.at;
    } else {
        state.cursor = state.select_start = state.select_end = place.at;
    }
    caret_at_row_end_ = place.row_end;
}

void RichTextEditor::move_by_rows(RichTextKey key, bool shift) {
    rich_core::STB_TexteditState& state = core_->state;
    const bool back = key == RichTextKey::Home || key == RichTextKey::Up || key == RichTextKey::PageUp;
    // Without rows the text is one row.
    if (layout_.rows.empty()) {
        if (key == RichTextKey::Home || key == RichTextKey::End) put_caret({back ? 0 : length(), false}, shift);
        return;
    }
    // Without Shift a selection goes, and the move is made from its start (Home, Up) or its
    // end (End, Down); its end stays on the row whose last character it holds.
    if (!shift && state.select_start != state.select_end) {
        const auto [a, b] = selection_chars();
        const int from = back ? a : b;
        if (from != cursor()) caret_at_row_end_ = !back;
        state.cursor = state.select_start = state.select_end = from;
    }
    const std::size_t r = caret_row();
    const RichTextRow& row = layout_.rows[r];
    const int start = row_starts_[r];
    if (key == RichTextKey::Home || key == RichTextKey::End) {
        column_.reset();
        if (key == RichTextKey::Home) return put_caret({start, false}, shift);
        // The row's end: before the space or line feed that ends it; the next row's start
        // where it breaks without one; the text's end on the last row.
        const int glyphs = static_cast<int>(row.glyphs.size());
        if (r + 1 >= layout_.rows.size()) return put_caret({length(), false}, shift);
        if (breaks_open(r)) return put_caret({start + glyphs, true}, shift);
        return put_caret({start + std::max(glyphs - 1, 0), false}, shift);
    }
    const float x = column_ ? *column_ : caret_rect().min.x;
    const std::size_t rows = key == RichTextKey::PageUp || key == RichTextKey::PageDown ? layout_.rows.size() : 1;
    const std::size_t to = back ? r - std::min(r, rows) : std::min(r + rows, layout_.rows.size() - 1);
    // No row to go to: the caret stays (a selection made with Shift too).
    if (to == r) return put_caret({cursor(), caret_at_row_end_}, shift);
    put_caret(place_in_row(layout_, to, row_starts_[to], length(), x), shift);
    column_ = x;
}

void RichTextEditor::select_word() {
    const int at = cursor();
    const auto blank = [&](int i) { return base::is_white_space(chars_[static_cast<std::size_t>(i)]); };
    if (length() == 0) return;
    // The character the caret stands before, or the one before it at the end of a row.
    const bool row_end = at >= length() || chars_[static_cast<std::size_t>(at)] == U'\n';
    const int probe = row_end && at > 0 ? at - 1 : at;
    const bool in_blank = blank(probe);
    int start = probe, end = probe + 1;
    while (start > 0 && blank(start - 1) == in_blank && chars_[static_cast<std::size_t>(start - 1)] != U'\n') --start;
    while (end < length() && blank(end) == in_blank && chars_[static_cast<std::size_t>(end)] != U'\n') ++end;
    if (chars_[static_cast<std::size_t>(probe)] == U'\n') start = end = probe;
    core_->state.select_start = start;
    core_->state.select_end = core_->state.cursor = end;
    caret_at_row_end_ = false;
    column_.reset();
}

void RichTextEditor::key(RichTextKey key, bool shift) {
    // Whole-word deletions: the word's extent selected first, unless a selection is there.
    if (key == RichTextKey::WordBackspace || key == RichTextKey::WordDelete) {
        const bool backwards = key == RichTextKey::WordBackspace;
        const auto [a, b] = selection_chars();
        if (a == b) this->key(backwards ? RichTextKey::WordLeft : RichTextKey::WordRight, true);
        this->key(backwards ? RichTextKey::Backspace : RichTextKey::Delete, false);
        return;
    }
    switch (key) {
        case RichTextKey::Home: case RichTextKey::End: case RichTextKey::Up: case RichTextKey::Down:
        case RichTextKey::PageUp: case RichTextKey::PageDown:
            return move_by_rows(key, shift);
        default: break;
    }
    column_.reset();
    int code = 0;
    switch (key) {
        case RichTextKey::Left: code = rich_core::K_LEFT; break;
        case RichTextKey::Right: code = rich_core::K_RIGHT; break;
        case RichTextKey::TextStart: code = rich_core::K_TEXTSTART; break;
        case RichTextKey::TextEnd: code = rich_core::K_TEXTEND; break;
        case RichTextKey::WordLeft: code = rich_core::K_WORDLEFT; break;
        case RichTextKey::WordRight: code = rich_core::K_WORDRIGHT; break;
        case RichTextKey::Backspace: code = rich_core::K_BACKSPACE; break;
        case RichTextKey::Delete: code = rich_core::K_DELETE; break;
        case RichTextKey::Undo: code = rich_core::K_UNDO; break;
        case RichTextKey::Redo: code = rich_core::K_REDO; break;
        case RichTextKey::Home: case RichTextKey::End: case RichTextKey::Up: case RichTextKey::Down:
        case RichTextKey::PageUp: case RichTextKey::PageDown: case RichTextKey::WordBackspace:
        case RichTextKey::WordDelete: return;
    }
    if (shift) code |= rich_core::kShift;
    rich_core::stb_textedit_key(this, &core_->state, code);
    // A Right over the last letter of a row that breaks without a space leaves the caret
    // after that letter, at the row's end; a Left onto the same place, at the next row's
    // start. Delete keeps the caret where it stood.
    if (key != RichTextKey::Delete) caret_at_row_end_ = key == RichTextKey::Right && ends_a_row(cursor());
}

void RichTextEditor::insert(std::u32string_view text) {
    std::u32string kept;
    for (char32_t c : text) {
        if (c == U'\r') continue;
        if (c < 0x20 && c != U'\n' && c != U'\t') continue;
        if (c == 0x7F) continue;
        kept.push_back(c);
    }
    if (kept.empty()) return;
    const auto [a, b] = selection_chars();
    if (a < b) {
        // Typing over a selection replaces it in one change, which one undo takes back.
        auto& state = core_->state;
        const int count = static_cast<int>(kept.size());
        rich_core::stb_text_makeundo_replace(this, &state, a, b - a, count);
        erase_chars(a, b - a);
        insert_chars(a, kept.data(), count);
        state.cursor = state.select_start = state.select_end = a + count;
        state.has_preferred_x = 0;
    } else {
        rich_core::stb_textedit_paste(this, &core_->state, kept.data(), static_cast<int>(kept.size()));
    }
    caret_at_row_end_ = false;
    column_.reset();
}

void RichTextEditor::select_all() {
    core_->state.select_start = 0;
    core_->state.select_end = core_->state.cursor = length();
    caret_at_row_end_ = false;
    column_.reset();
}

std::pair<int, int> RichTextEditor::selection_chars() const {
    const int a = std::clamp(core_->state.select_start, 0, length());
    const int b = std::clamp(core_->state.select_end, 0, length());
    return {std::min(a, b), std::max(a, b)};
}

int RichTextEditor::cursor() const { return std::clamp(core_->state.cursor, 0, length()); }

std::optional<std::pair<std::size_t, std::size_t>> RichTextEditor::selection_bytes() const {
    const auto [a, b] = selection_chars();
    if (a == b) return std::nullopt;
    return std::pair<std::size_t, std::size_t>(byte_of(a), byte_of(b));
}

std::string RichTextEditor::selected_text() const {
    const auto [a, b] = selection_chars();
    return utf8_.substr(byte_of(a), byte_of(b) - byte_of(a));
}

std::string RichTextEditor::cut() {
    std::string taken = selected_text();
    if (!taken.empty()) rich_core::stb_textedit_cut(this, &core_->state);
    return taken;
}

Rect RichTextEditor::caret_rect() const {
    if (layout_.rows.empty()) return {{0, 0}, {1, 13}};
    const int c = cursor();
    const std::size_t r = caret_row();
    const RichTextRow* row = &layout_.rows[r];
    const int k = c - row_starts_[r];
    float x = row->left;
    if (k >= static_cast<int>(row->glyphs.size()) && !row->glyphs.empty()) {
        const RichTextGlyph& last = row->glyphs.back();
        // After a row that ends in a line feed the caret starts the next row.
        if (last.c == U'\n' && r + 1 < layout_.rows.size()) {
            row = &layout_.rows[r + 1];
            x = row->left;
        } else {
            x = last.c == U'\n' ? last.x : last.x + last.advance;
        }
    } else if (k >= 0 && k < static_cast<int>(row->glyphs.size())) {
        x = row->glyphs[static_cast<std::size_t>(k)].x;
    }
    return {{x, row->top}, {x + 1, row->top + std::max(row->height, 1.0f)}};
}

}  // namespace zantorel::gui
