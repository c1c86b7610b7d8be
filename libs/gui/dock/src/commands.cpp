#include "zantorel/gui/dock/commands.hpp"

#include <cmath>

namespace zantorel::gui {

namespace {

using tavrin::ui::Json;
using tavrin::ui::Rect;
using tavrin::ui::Zone;

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

bool in_layout(const DockLayout& layout, Panel panel) { return layout.contains(panel); }

// A command read into what it applies: `open_first` shows the panel before the action.
struct ReadCommand {
    DockAction action;
    bool open_first = false;
};

const Json* member(const Json& command, const char* key) {
    if (!command.is_object()) return nullptr;
    auto it = command.find(key);
    return it == command.end() ? nullptr : &*it;
}

std::expected<Panel, std::string> read_panel_member(const Json& command, const char* key, const char* missing) {
    const Json* value = member(command, key);
    if (!value || !value->is_string()) return fail(missing);
    return panel_from_name(value->get_ref<const std::string&>());
}

std::expected<Rect, std::string> read_rect_member(const Json& command) {
    const Json* value = member(command, "rect");
    if (!value || !value->is_array() || value->size() != 4) return fail("rect must be [x,y,width,height]");
    float v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& n = (*value)[i];
        if (!n.is_number() || !std::isfinite(n.get<double>()) || std::fabs(n.get<double>()) > 1'000'000.0)
            return fail("rect values must be finite and bounded");
        v[i] = static_cast<float>(n.get<double>());
    }
    return Rect{v[0], v[1], v[2], v[3]};
}

std::expected<DockPlacement, std::string> read_move_placement(const Json& command) {
    std::string zone = "center";
    if (const Json* value = member(command, "zone"); value && value->is_string()) zone = value->get<std::string>();
    const Json* before = member(command, "before");
    if (zone == "center") {
        if (!before) return DockPlacement::split(Zone::Center);
        if (before->is_null()) return DockPlacement::tab();
        if (!before->is_string()) return fail("before must be a panel ID or null");
        auto panel = panel_from_name(before->get_ref<const std::string&>());
        if (!panel) return std::unexpected(panel.error());
        return DockPlacement::tab(*panel);
    }
    static constexpr std::pair<const char*, Zone> kZones[] = {
        {"left", Zone::Left}, {"right", Zone::Right}, {"top", Zone::Top}, {"bottom", Zone::Bottom}};
    for (const auto& [word, z] : kZones) {
        if (zone != word) continue;
        if (before) return fail("before only applies to a center move");
        return DockPlacement::split(z);
    }
    return fail("zone must be center, left, right, top or bottom");
}

std::expected<ReadCommand, std::string> read_operation(const Json& command) {
    const Json* operation_value = member(command, "operation");
    if (!operation_value || !operation_value->is_string()) return fail("operation is required");
    const std::string& operation = operation_value->get_ref<const std::string&>();
    if (operation == "resizeSplit") {
        const Json* path = member(command, "path");
        if (!path) return fail("path is required");
        auto steps = tavrin::ui::read_split_path(*path);
        if (!steps) return fail(steps.error().message());
        const Json* size = member(command, "size");
        if (!size) return fail("size is required");
        auto split_size = tavrin::ui::deserialize<tavrin::ui::SplitSize>(*size);
        if (!split_size) return fail(split_size.error().message());
        return ReadCommand{DockAction::ResizeSplit{std::move(*steps), *split_size}};
    }
    auto panel = read_panel_member(command, "panel", "panel is required");
    if (!panel) return std::unexpected(panel.error());
    if (operation == "open") return ReadCommand{DockAction::Activate{*panel}, true};
    if (operation == "close") return ReadCommand{DockAction::Close{*panel}};
    if (operation == "activate") return ReadCommand{DockAction::Activate{*panel}};
    if (operation == "setStackOpen") {
        const Json* open = member(command, "open");
        if (!open || !open->is_boolean()) return fail("open must be a boolean");
        return ReadCommand{DockAction::SetStackOpen{*panel, open->get<bool>()}};
    }
    if (operation == "resizeStack") {
        const Json* height = member(command, "height");
        if (!height) return fail("height is required");
        if (height->is_null()) return ReadCommand{DockAction::ResizeStack{*panel, std::nullopt}};
        if (!height->is_number()) return fail("height must be finite and bounded");
        double value = height->get<double>();
        if (!std::isfinite(value) || value < 0 || value > 1'000'000.0) return fail("height must be finite and bounded");
        return ReadCommand{DockAction::ResizeStack{*panel, static_cast<float>(value)}};
    }
    if (operation == "float" || operation == "moveFloating") {
        auto rect = read_rect_member(command);
        if (!rect) return std::unexpected(rect.error());
        if (operation == "float") return ReadCommand{DockAction::Float{*panel, *rect}};
        return ReadCommand{DockAction::MoveFloating{*panel, *rect}};
    }
    if (operation == "move") {
        auto target = read_panel_member(command, "target", "target is required");
        if (!target) return std::unexpected(target.error());
        auto placement = read_move_placement(command);
        if (!placement) return std::unexpected(placement.error());
        return ReadCommand{DockAction::Move{*panel, *target, std::move(*placement)}};
    }
    return fail(
        "operation must be open, close, activate, float, move, moveFloating, resizeSplit, setStackOpen or "
        "resizeStack");
}

std::expected<ReadCommand, std::string> read_command(const Json& command) {
    if (const Json* action = member(command, "action")) {
        auto read = tavrin::ui::deserialize<DockAction>(*action);
        if (!read) return fail(read.error().message());
        return ReadCommand{std::move(*read)};
    }
    return read_operation(command);
}

std::optional<Panel> panel_of(const DockAction& action) {
    return std::visit(
        [](const auto& a) -> std::optional<Panel> {
            if constexpr (requires { a.panel; })
                return a.panel;
            else
                return std::nullopt;
        },
        action.value);
}

}  // namespace

void sync_settings_with_layout(DockSettings& settings, const DockLayout& layout) {
    settings.docking_left_open = in_layout(layout, Panel::Tools);
    bool inspector = in_layout(layout, Panel::Inspector);
    if (!inspector && settings.docking_right) {
        if (settings.workspace_mode == Mode::Read) settings.saved_docking_right.reset();
        if (settings.docking_right == RightPanel::Comments) settings.comments_panel_closed = true;
        settings.right_panel_closed = true;
        settings.docking_right.reset();
    } else if (inspector && !settings.docking_right) {
        if (settings.workspace_mode == Mode::Read) settings.saved_docking_right.reset();
        settings.comments_panel_closed = false;
        settings.right_panel_closed = false;
        settings.docking_right = RightPanel::Comments;
        settings.reveal_queue.push_back(Panel::Inspector);
    }
}

DockMessage follow_settings(Workspace& workspace, const DockSettings& settings) {
    if (auto tools = set_panel_open(workspace, Panel::Tools, settings.docking_left_open); !tools) return tools;
    return set_panel_open(workspace, Panel::Inspector, settings.docking_right.has_value());
}

std::expected<Json, std::string> apply_dock_command(DockState& state, bool reset, const Json& command) {
    DockState copy = state;
    if (reset) {
        copy.workspace = default_workspace_layout();
        if (auto inspector = set_panel_open(copy.workspace, Panel::Inspector, copy.settings.docking_right.has_value());
            !inspector)
            return std::unexpected(inspector.error());
    } else {
        if (auto followed = follow_settings(copy.workspace, copy.settings); !followed)
            return std::unexpected(followed.error());
        if (auto valid = validate_workspace_layout(copy.workspace); !valid) return std::unexpected(valid.error());
        auto read = read_command(command);
        if (!read) return std::unexpected(read.error());
        if (read->open_first)
            if (auto shown = set_panel_open(copy.workspace, *panel_of(read->action), true); !shown)
                return std::unexpected(shown.error());
        if (auto applied = apply_workspace_action(copy.workspace, read->action); !applied)
            return std::unexpected(applied.error());
    }
    sync_settings_with_layout(copy.settings, copy.workspace.layout);
    state = std::move(copy);
    return Json{{"docking", tavrin::ui::serialize(state.workspace)}};
}

}  // namespace zantorel::gui
