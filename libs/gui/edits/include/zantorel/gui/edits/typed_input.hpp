// The tab's typed input as the editing area commits it: what each piece would change in
// the document, and applying the edit a tool queued during the frame.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::edits {

// The first character of the box's text (trailing white space removed) that the
// standard PDF text fonts can't draw; line breaks and tabs pass. The answer is kept in
// the box until its text changes.
std::optional<char32_t> undrawable_char(const app::AddedTextDraft& box);
// "The PDF text fonts can't draw “{c}” ({code}). Choose supported text.", translated.
std::string undrawable_text_message(char32_t c);

// Whether the paragraph differs from the paragraph as it was when editing began.
bool paragraph_has_changes(const app::ParagraphEdit& paragraph);

// The "Fill in {name}" edit that stores what the editor holds: the text of a text field
// when it differs from the field's first value (none counts as empty), the chosen values
// of a list box when they differ from the field's; none otherwise, also when the field
// is no longer in the form.
std::optional<engine::Edit> pending_field_change(const app::FieldEditor& editor,
                                                 const std::vector<engine::FormField>& fields);

// The edit that adds typed Fill & Sign text to its page: a box as wide as its widest
// line plus 8 points (40 to 300), as tall as its wrapped lines, hanging from (x, top).
engine::Edit fill_sign_text_edit(std::string_view text, std::uint64_t page, double x, double top, double size,
                                 const std::string& author);

// The typed input of the tab showing `id`, when there is any.
app::TypedInput* typed_input_of(app::App& app, engine::DocId id);

// Applies the queued edit of tab `index`. False only when it committed typed input that
// the engine refused; that input is then back in its editor.
bool apply_pending_edit(app::App& app, std::size_t index);

}  // namespace zantorel::gui::edits
