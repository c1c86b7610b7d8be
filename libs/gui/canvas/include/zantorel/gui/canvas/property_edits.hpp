// Pieces the property editors outside the page view share: the edits of the tags panel's
// form, the two-column grid of the document properties page, and the tab strip and the
// optional colour field of the shared field properties window. The controls draw at the
// current place of the toolkit's layout.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::gui::canvas {

// One structure tag as the tags panel holds it.
struct StructureTag {
    std::string tag_type;
    std::optional<std::string> title;
    std::optional<std::string> actual_text;
    std::optional<std::string> alternate_text;
    std::optional<std::string> language;
    cos::ObjectId id;
};

// The field label of a property in the tags panel ("Tag type", "Title", ...), to translate.
std::string_view tag_property_label(engine::TagProperty property) noexcept;

// Appends the edit that sets `property` of `tag` to the field's text when it differs from
// the old value: an empty field means no value, any other text (spaces too) is kept as
// typed, and bytes compare exactly.
void push_tag_property_edit(std::vector<engine::Edit>& edits, const StructureTag& tag, engine::TagProperty property,
                            const std::optional<std::string>& old_value, std::string_view new_text);

// The edit saving a form: none, the single edit, or the "Change tag properties" batch.
std::optional<engine::Edit> tag_form_edit(std::vector<engine::Edit> edits);

// The document properties page's grid "props": two columns at least 140 points wide, 18
// points between columns and 8 between rows; `body` fills its rows.
Response properties_grid(Context& ui, const std::function<void()>& body);

// The pages of the shared field properties window.
enum class FieldPropertiesPage : std::uint8_t { General = 0, Appearance = 1, Options = 2 };
// What decides whether "Options" is offered: the first flag counts when it is 1, the
// others when they are not 0.
struct FieldOptionsFlags {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint8_t third = 0;
    bool any() const noexcept { return first == 1 || second != 0 || third != 0; }
};
// The pages the strip shows, in order.
std::vector<FieldPropertiesPage> field_properties_pages(FieldOptionsFlags flags);
// The strip of selectable page names; a click makes that page current.
void field_properties_tabs(Context& ui, std::uint8_t& page, FieldOptionsFlags flags);
// A colour that may be absent is the widgets' "No color" field (`no_color_check`).

}  // namespace zantorel::gui::canvas
