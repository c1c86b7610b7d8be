#include "zantorel/gui/tags/property_edits.hpp"

#include <utility>

namespace zantorel::gui::tags {

std::string_view tag_property_label(engine::TagProperty property) noexcept {
    switch (property) {
        case engine::TagProperty::TagType: return "Tag type";
        case engine::TagProperty::Title: return "Title";
        case engine::TagProperty::ActualText: return "Actual text";
        case engine::TagProperty::AlternateText: return "Alternate text";
        case engine::TagProperty::Language: return "Language";
    }
    return "Tag type";
}

void push_tag_property_edit(std::vector<engine::Edit>& edits, const StructureTag& tag, engine::TagProperty property,
                            const std::optional<std::string>& old_value, std::string_view new_text) {
    std::optional<std::string> new_value;
    if (!new_text.empty()) new_value = std::string(new_text);
    if (new_value == old_value) return;
    edits.emplace_back(engine::edits::SetTagProperties{tag.id, property, std::move(new_value)});
}

std::optional<engine::Edit> tag_form_edit(std::vector<engine::Edit> edits) {
    if (edits.empty()) return std::nullopt;
    if (edits.size() == 1) return std::move(edits.front());
    return engine::Edit(engine::edits::Batch{"Change tag properties", std::move(edits)});
}

}  // namespace zantorel::gui::tags
