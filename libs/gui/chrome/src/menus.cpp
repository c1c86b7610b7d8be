#include "zantorel/gui/chrome/menus.hpp"

#include "zantorel/engine/links.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::chrome {

std::string command_menu_label(const commands::CommandContext& context, const engine::Command& command) {
    const std::string label =
        context.engine ? command.menu_label(*context.engine, context.active_document) : std::string(command.label);
    return i18n::tr_command(command.id, label);
}

std::vector<MenuItem> command_menu_items(const commands::CommandContext& context, std::string_view group,
                                         bool has_recent_files, bool mac_style) {
    std::vector<MenuItem> items;
    for (const engine::Command& command : engine::commands()) {
        if (command.menu != group || !engine::offered_by_edition(command.id)) continue;
        MenuItem item;
        item.command = &command;
        item.label = command_menu_label(context, command);
        if (command.id == "file.open_recent") {
            item.kind = MenuItem::Kind::RecentFiles;
            item.enabled = has_recent_files;
        } else {
            if (command.shortcut) item.shortcut = commands::translated_label(*command.shortcut, mac_style);
            item.enabled = commands::command_available(context, command);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::string command_hover_text(std::string_view template_text, std::string_view command_id, bool mac_style) {
    std::string key;
    if (const engine::Command* command = engine::find_command(command_id); command && command->shortcut)
        key = commands::translated_label(*command->shortcut, mac_style);
    return i18n::fill_placeholders(template_text, {{"key", key}});
}

}  // namespace zantorel::gui::chrome
