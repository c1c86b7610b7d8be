#include "zantorel/gui/dock/panel.hpp"

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui {

std::string_view panel_name(Panel panel) {
    return tavrin::ui::PanelNames<Panel>::entries[static_cast<std::size_t>(panel)].first;
}

std::expected<Panel, std::string> panel_from_name(std::string_view name) {
    for (const auto& [word, panel] : tavrin::ui::PanelNames<Panel>::entries)
        if (word == name) return panel;
    return std::unexpected("Unknown panel: " + std::string(name));
}

std::string_view panel_title(Panel panel) {
    switch (panel) {
        case Panel::Canvas: return i18n::tr_noop("Document");
        case Panel::Tools: return i18n::tr_noop("Tools");
        case Panel::Inspector: return i18n::tr_noop("Inspector");
    }
    return "";
}

tavrin::ui::PanelCapabilities panel_capabilities(Panel panel) {
    if (panel == Panel::Canvas) return tavrin::ui::PanelCapabilities::none();
    return tavrin::ui::PanelCapabilities{};
}

tavrin::ui::PanelSizeLimits panel_size_limits(Panel panel) {
    constexpr float unbounded = tavrin::ui::kMaxExtent;
    switch (panel) {
        case Panel::Canvas: return {160, 160, unbounded, unbounded};
        case Panel::Tools: return {240, 120, 520, unbounded};
        case Panel::Inspector: return {260, 120, 520, unbounded};
    }
    return {};
}

}  // namespace zantorel::gui
