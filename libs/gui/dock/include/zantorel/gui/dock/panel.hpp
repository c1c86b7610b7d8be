// The application's three dock panels and what the dock may do with each.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "tavrin/ui/docking/geometry.hpp"
#include "tavrin/ui/docking/json.hpp"
#include "tavrin/ui/docking/model.hpp"

namespace zantorel::gui {

enum class Panel : std::uint8_t { Canvas, Tools, Inspector };

inline constexpr std::array<Panel, 3> kAllPanels{Panel::Canvas, Panel::Tools, Panel::Inspector};

// The word of a panel in stored settings and commands: "canvas", "tools", "inspector".
std::string_view panel_name(Panel panel);
// The panel of a word, or "Unknown panel: " followed by the word.
std::expected<Panel, std::string> panel_from_name(std::string_view name);
// The tab title in the source language: "Document", "Tools", "Inspector".
std::string_view panel_title(Panel panel);

// The document view can never be moved, floated or closed, and no panel joins its group;
// Tools and the Inspector allow everything.
tavrin::ui::PanelCapabilities panel_capabilities(Panel panel);
tavrin::ui::PanelSizeLimits panel_size_limits(Panel panel);

using DockLayout = tavrin::ui::Layout<Panel>;
using DockNode = tavrin::ui::Node<Panel>;
using DockAction = tavrin::ui::Action<Panel>;
using DockLocation = tavrin::ui::Location<Panel>;
using DockPlacement = tavrin::ui::Placement<Panel>;

}  // namespace zantorel::gui

template <>
struct tavrin::ui::PanelNames<zantorel::gui::Panel> {
    static constexpr std::array<std::pair<std::string_view, zantorel::gui::Panel>, 3> entries{{
        {"canvas", zantorel::gui::Panel::Canvas},
        {"tools", zantorel::gui::Panel::Tools},
        {"inspector", zantorel::gui::Panel::Inspector},
    }};
};
