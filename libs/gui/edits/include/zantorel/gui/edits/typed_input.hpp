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

// The paragraph being edited with the text editing tool: the text it had when the
// editing began and the text now, and whether its frame was moved.
struct ParagraphEdit {
    std::uint64_t page = 0;
    std::uint64_t paragraph = 0;
    std::string initial_text;
    std::string text;
    bool moved = false;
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
    std::optional<Month> month_shown;
    std::optional<std::array<float, 4>> picker_rect;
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
    std::optional<AddedTextDraft> added_text;
    std::optional<ParagraphEdit> paragraph_edit;
    std::optional<FieldEditor> field_editor;
    std::optional<FillSignText> fill_sign_text;
    std::optional<QueuedEdit> queued_edit;
    // The added items' selection and drag; not typing, so no part of empty().
    AddedSelection added;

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
