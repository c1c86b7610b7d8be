#include "zantorel/gui/chrome/frame.hpp"

#include <algorithm>

namespace zantorel::gui::chrome {

std::array<ResizeZone, 12> resize_zones(Rect r, float t, float c) {
    const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
    using D = ResizeDirection;
    auto zone = [](D d, float ax, float bx, float ay, float by) { return ResizeZone{d, {{ax, ay}, {bx, by}}}; };
    return {{
        zone(D::NorthWest, x0, std::max(x0, x0 + c), y0, std::max(y0, y0 + t)),
        zone(D::NorthWest, x0, std::max(x0, x0 + t), y0 + t, std::max(y0 + t, y0 + c)),
        zone(D::NorthEast, x1 - c, std::max(x1, x1 - c), y0, std::max(y0, y0 + t)),
        zone(D::NorthEast, x1 - t, std::max(x1, x1 - t), y0 + t, std::max(y0 + t, y0 + c)),
        zone(D::SouthWest, x0, std::max(x0, x0 + c), y1 - t, std::max(y1, y1 - t)),
        zone(D::SouthWest, x0, std::max(x0, x0 + t), y1 - c, std::max(y1 - c, y1 - t)),
        zone(D::SouthEast, x1 - c, std::max(x1, x1 - c), y1 - t, std::max(y1, y1 - t)),
        zone(D::SouthEast, x1 - t, std::max(x1, x1 - t), y1 - c, std::max(y1 - c, y1 - t)),
        zone(D::North, x0 + c, std::max(x0 + c, x1 - c), y0, std::max(y0, y0 + t)),
        zone(D::South, x0 + c, std::max(x0 + c, x1 - c), y1 - t, std::max(y1, y1 - t)),
        zone(D::West, x0, std::max(x0, x0 + t), y0 + c, std::max(y0 + c, y1 - c)),
        zone(D::East, x1 - t, std::max(x1, x1 - t), y0 + c, std::max(y0 + c, y1 - c)),
    }};
}

float caption_buttons_width(std::size_t count) {
    if (count == 0) return 0;
    return static_cast<float>(count) * kCaptionButtonSize + static_cast<float>(count - 1) * kCaptionButtonGap;
}

WindowCommand window_request(WindowCommandKind kind, bool flag) {
    WindowCommand command;
    command.kind = kind;
    command.flag = flag;
    return command;
}

std::string_view caption_label(CaptionButton button, bool maximized) {
    switch (button) {
        case CaptionButton::Minimize: return "Minimize";
        case CaptionButton::Maximize: return maximized ? "Restore" : "Maximize";
        case CaptionButton::Close: return "Close";
    }
    return "";
}

WindowCommand caption_command(CaptionButton button, bool maximized) {
    if (button == CaptionButton::Minimize) return window_request(WindowCommandKind::Minimized, true);
    if (button == CaptionButton::Maximize) return window_request(WindowCommandKind::Maximized, !maximized);
    return window_request(WindowCommandKind::Close, false);
}

WindowCommand move_request() { return window_request(WindowCommandKind::StartMove, false); }

WindowCommand resize_request(ResizeDirection direction) {
    WindowCommand c = window_request(WindowCommandKind::StartResize, false);
    c.direction = direction;
    return c;
}

std::optional<bool> decoration_request(std::optional<bool> last_sent, bool system_title_bar) {
    if (!last_sent && !system_title_bar) return std::nullopt;
    if (last_sent == system_title_bar) return std::nullopt;
    return system_title_bar;
}

ThemeButtonFace theme_button_face(ThemePreference choice) {
    switch (choice) {
        case ThemePreference::System: return {"monitor", "Use system setting", "view.theme.light"};
        case ThemePreference::Light: return {"sun", "Light gray", "view.theme.dark"};
        case ThemePreference::Dark: break;
    }
    return {"moon", "Dark gray", "view.theme.system"};
}

void change_mode(DockSettings& s, Mode mode, bool reveal) {
    const Mode old = s.workspace_mode;
    if (mode == Mode::Read && old != Mode::Read) {
        s.saved_docking_right = s.docking_right;
        s.docking_right.reset();
    } else if (old == Mode::Read && mode != Mode::Read) {
        s.docking_right = s.saved_docking_right;
        s.saved_docking_right.reset();
    }
    s.workspace_mode = mode;
    if (reveal) {
        s.docking_left_open = true;
        s.reveal_queue.push_back(Panel::Tools);
    }
}

bool rail_button_selected(const DockSettings& s, RightPanel panel, bool inspector_shown) {
    return s.docking_right == panel && (s.workspace_mode == Mode::Read || inspector_shown);
}

bool toggle_rail_panel(DockSettings& s, RightPanel panel, bool selected) {
    const std::optional<RightPanel> old = s.docking_right;
    const std::optional<RightPanel> next = selected ? std::nullopt : std::optional<RightPanel>(panel);
    if (s.workspace_mode == Mode::Read) s.saved_docking_right.reset();
    if (next == RightPanel::Comments)
        s.comments_panel_closed = false;
    else if (!next && old == RightPanel::Comments)
        s.comments_panel_closed = true;
    if (next)
        s.right_panel_closed = false;
    else if (old)
        s.right_panel_closed = true;
    s.docking_right = next;
    if (next) s.reveal_queue.push_back(Panel::Inspector);
    return next.has_value();
}

bool rail_button_shown(RightPanel panel, const RailContents& c) {
    return panel != RightPanel::Accessibility || c.checker_results;
}

bool rail_dot(RightPanel panel, const RailContents& c, bool open) {
    if (open) return false;
    switch (panel) {
        case RightPanel::Comments: return c.comments;
        case RightPanel::Bookmarks: return c.bookmarks;
        case RightPanel::Fields: return c.fields;
        case RightPanel::Layers: return c.layers;
        case RightPanel::Attachments: return c.attachments;
        case RightPanel::Signatures: return c.signed_field;
        default: return false;
    }
}

float read_panel_drag_width(float start_width, float dx) {
    return std::clamp(start_width - dx, kReadPanelMin, kReadPanelMax);
}

void choose_side_panel(DockSettings& s, RightPanel panel) {
    if (s.workspace_mode == Mode::Read) s.saved_docking_right.reset();
    if (panel == RightPanel::Comments) s.comments_panel_closed = false;
    s.right_panel_closed = false;
    s.docking_right = panel;
    s.reveal_queue.push_back(Panel::Inspector);
}

std::uint16_t rotated_view(std::uint16_t rotation, bool clockwise) {
    return static_cast<std::uint16_t>((rotation + (clockwise ? 90 : 270)) % 360);
}

}  // namespace zantorel::gui::chrome
