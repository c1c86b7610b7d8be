// The edits of the tags panel's form: one per changed property of a structure tag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/a11y/tags.hpp"
#include "zantorel/engine/edit.hpp"

namespace zantorel::gui::tags {

// One structure tag as the tags panel holds it: its row of the tag list.
using StructureTag = ::zantorel::a11y::TagRow;

// The field label of a property in the tags panel ("Tag type", "Title", ...), to translate.
std::string_view tag_property_label(engine::TagProperty property) noexcept;

// Appends the edit that sets `property` of `tag` to the field's text when it differs from
// the old value: an empty field means no value, any other text (spaces too) is kept as
// typed, and bytes compare exactly.
void push_tag_property_edit(std::vector<engine::Edit>& edits, const StructureTag& tag, engine::TagProperty property,
                            const std::optional<std::string>& old_value, std::string_view new_text);

// The edit saving a form: none, the single edit, or the "Change tag properties" batch.
std::optional<engine::Edit> tag_form_edit(std::vector<engine::Edit> edits);

}  // namespace zantorel::gui::tags
