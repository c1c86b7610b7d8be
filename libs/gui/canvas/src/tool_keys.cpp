#include "zantorel/gui/canvas/tool_keys.hpp"

#include <algorithm>

#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui::canvas {

void link_tool_keys(const FrameInput& in, bool widget_has_focus, PageToolRecord& tools, std::optional<engine::Edit>& edit) {
    if (!tools.selected_link || widget_has_focus) return;
    if (key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) {
        const PageLink link = *std::exchange(tools.selected_link, std::nullopt);
        engine::AnnotRef ref;
        ref.index = link.link;
        ref.subtype = "Link";
        edit = engine::Edit(engine::edits::DeleteLink{link.page, ref});
        return;
    }
    if (key_pressed(in, Key::Escape)) tools.selected_link.reset();
}

void form_field_keys(FrameInput& in, bool text_field_has_focus, PageToolRecord& tools, std::optional<engine::Edit>& edit) {
    if (text_field_has_focus) return;
    if (tools.saved_field_selection && consume_key(in, Modifiers::none(), Key::Escape)) {
        cancel_field_gesture(tools);
        return;
    }
    if (!tools.field_selection.primary) return;
    if (key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) {
        edit = delete_selected_fields_edit(tools);
    } else if (key_pressed(in, Key::Escape)) {
        tools.field_selection.clear();
    }
}

std::optional<engine::Edit> delete_selected_fields_edit(PageToolRecord& tools) {
    if (!tools.field_selection.primary) return std::nullopt;
    std::vector<std::string> names = std::exchange(tools.field_selection, {}).names();
    if (names.size() == 1) return engine::Edit(engine::edits::DeleteField{names.front()});
    std::vector<engine::Edit> edits;
    for (std::string& name : names) edits.emplace_back(engine::edits::DeleteField{std::move(name)});
    const std::string label = "Delete " + std::to_string(edits.size()) + " fields";
    return engine::Edit(engine::edits::Batch{label, std::move(edits)});
}

void cancel_field_gesture(PageToolRecord& tools) {
    tools.field_gesture.reset();
    tools.ignore_pointer_until_release = true;
    std::optional<FieldSelection> saved = std::exchange(tools.saved_field_selection, std::nullopt);
    if (saved) tools.field_selection = std::move(*saved);
}

}  // namespace zantorel::gui::canvas
