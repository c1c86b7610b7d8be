#include "zantorel/gui/dock/workspace.hpp"

#include <algorithm>

namespace zantorel::gui {

namespace {

using tavrin::ui::DockError;
using tavrin::ui::SplitAxis;
using tavrin::ui::SplitSize;
using tavrin::ui::Zone;

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }
std::unexpected<std::string> fail(const DockError& error) { return fail(error.message()); }

bool has(const std::vector<Panel>& panels, Panel panel) {
    return std::find(panels.begin(), panels.end(), panel) != panels.end();
}

struct PanelRules {
    tavrin::ui::PanelCapabilities operator()(Panel panel) const { return panel_capabilities(panel); }
};

// The document view alone in a tab group, never in a stack; second child looked at first.
DockMessage check_document_view_group(const DockNode& node) {
    if (auto* split = node.as_split()) {
        if (auto ok = check_document_view_group(*split->second); !ok) return ok;
        return check_document_view_group(*split->first);
    }
    if (auto* tabs = node.as_tabs()) {
        if (has(tabs->panels, Panel::Canvas) && tabs->panels.size() > 1)
            return fail("The document view cannot share a tab group");
        return {};
    }
    for (const auto& entry : node.as_stack()->entries)
        if (entry.panel == Panel::Canvas) return fail("The document view cannot be collapsed");
    return {};
}

DockMessage check_hidden_entries(const Workspace& workspace, const std::vector<Panel>& shown) {
    for (std::size_t i = 0; i < workspace.hidden.size(); ++i) {
        const auto& [panel, location] = workspace.hidden[i];
        bool repeated = std::any_of(workspace.hidden.begin(), workspace.hidden.begin() + static_cast<std::ptrdiff_t>(i),
                                    [&](const auto& earlier) { return earlier.first == panel; });
        if (panel == Panel::Canvas || has(shown, panel) || repeated)
            return fail("A hidden panel has an invalid or duplicate identity");
        if (location.anchor == Panel::Canvas && location.placement.joins_group())
            return fail("A hidden panel cannot restore over the document view");
        // A place that is gone is tolerated: the panel then returns beside the document view.
        DockLayout trial = workspace.layout;
        if (auto restored = trial.restore(panel, location);
            !restored && restored.error().kind != DockError::MissingDestination)
            return fail(restored.error());
    }
    return {};
}

void forget_hidden(Workspace& workspace, Panel panel) {
    std::erase_if(workspace.hidden, [&](const auto& entry) { return entry.first == panel; });
}

bool holds_only_inspector(const DockNode& node) {
    auto panels = tavrin::ui::detail::subtree_panels(node);
    return panels.size() == 1 && panels.front() == Panel::Inspector;
}

// The split with the Inspector taken out, as the dock drew it.
bool matches_drawn(const DockNode& stored, const DockNode& drawn) {
    auto* split = stored.as_split();
    if (!split || holds_only_inspector(*split->first) || holds_only_inspector(*split->second)) return false;
    DockLayout alone{stored, {}};
    auto without = tavrin::ui::apply_dock_action(alone, DockAction(DockAction::Close{Panel::Inspector}));
    const DockLayout& compared = without ? *without : alone;
    return compared.root && *compared.root == drawn;
}

bool find_stored_split(const DockNode& node, const DockNode& drawn, std::vector<bool>& path) {
    if (matches_drawn(node, drawn)) return true;
    auto* split = node.as_split();
    if (!split) return false;
    for (bool second : {false, true}) {
        path.push_back(second);
        if (find_stored_split(second ? *split->second : *split->first, drawn, path)) return true;
        path.pop_back();
    }
    return false;
}

}  // namespace

Workspace default_workspace_layout() {
    auto alone = [](Panel panel) { return DockNode::tabs({panel}, 0); };
    DockNode right = DockNode::split(SplitAxis::Horizontal, SplitSize{SplitSize::FixedSecond, kInspectorDockWidth},
                                     alone(Panel::Canvas), alone(Panel::Inspector));
    DockNode root = DockNode::split(SplitAxis::Horizontal, SplitSize{SplitSize::FixedFirst, kToolsDockWidth},
                                    alone(Panel::Tools), std::move(right));
    return Workspace{DockLayout{std::move(root), {}}, {}};
}

DockMessage validate_workspace_layout(const Workspace& workspace) {
    if (auto bounds = tavrin::ui::validate_layout_bounds(workspace.layout); !bounds) return fail(bounds.error());
    auto shown = workspace.layout.panels();
    if (!has(shown, Panel::Canvas) || workspace.hidden.size() > 3)
        return fail("The panel layout must contain its document view and bounded hidden panels");
    for (const auto& window : workspace.layout.floating)
        if (has(window.panels, Panel::Canvas)) return fail("The document view cannot float");
    if (workspace.layout.root)
        if (auto ok = check_document_view_group(*workspace.layout.root); !ok) return ok;
    return check_hidden_entries(workspace, shown);
}

DockMessage apply_workspace_action(Workspace& workspace, const DockAction& action) {
    if (auto valid = validate_workspace_layout(workspace); !valid) return valid;
    Workspace copy = workspace;
    if (auto* open = std::get_if<DockAction::Open>(&action.value)) forget_hidden(copy, open->panel);
    if (auto* open_at = std::get_if<DockAction::OpenAt>(&action.value)) forget_hidden(copy, open_at->panel);
    if (auto* close = std::get_if<DockAction::Close>(&action.value)) {
        auto location = copy.layout.locate(close->panel);
        if (!location) return fail(location.error());
        forget_hidden(copy, close->panel);
        copy.hidden.emplace_back(close->panel, std::move(*location));
    }
    if (auto applied = copy.layout.apply_checked(action, PanelRules{}); !applied) return fail(applied.error());
    if (auto valid = validate_workspace_layout(copy); !valid) return valid;
    workspace = std::move(copy);
    return {};
}

DockMessage set_panel_open(Workspace& workspace, Panel panel, bool open) {
    if (workspace.layout.contains(panel) == open) return {};
    if (!open) return apply_workspace_action(workspace, DockAction::Close{panel});
    if (auto valid = validate_workspace_layout(workspace); !valid) return valid;
    Workspace copy = workspace;
    std::optional<DockLocation> location;
    for (const auto& [hidden, place] : copy.hidden)
        if (hidden == panel) {
            location = place;
            break;
        }
    forget_hidden(copy, panel);
    if (location && location->floating && location->anchor) {
        bool anchor_floats = std::any_of(copy.layout.floating.begin(), copy.layout.floating.end(),
                                         [&](const auto& window) { return has(window.panels, *location->anchor); });
        if (!anchor_floats) {
            location->anchor.reset();
            location->placement = DockPlacement::tab();
        }
    }
    bool restored = location && copy.layout.restore(panel, *location).has_value();
    if (!restored) {
        Zone side = panel == Panel::Tools ? Zone::Left : Zone::Right;
        auto beside = DockAction::OpenAt{panel, Panel::Canvas, DockPlacement::split(side)};
        if (auto opened = copy.layout.apply_checked(beside, PanelRules{}); !opened) return fail(opened.error());
    }
    if (auto valid = validate_workspace_layout(copy); !valid) return valid;
    workspace = std::move(copy);
    return {};
}

DockMessage Workspace::set_tools_side(bool right) {
    bool was_hidden = !layout.contains(Panel::Tools);
    Workspace copy = *this;
    if (auto shown = set_panel_open(copy, Panel::Tools, true); !shown) return shown;
    Panel target = right && copy.layout.contains(Panel::Inspector) ? Panel::Inspector : Panel::Canvas;
    auto move = DockAction::Move{Panel::Tools, target, DockPlacement::split(right ? Zone::Right : Zone::Left)};
    if (auto moved = apply_workspace_action(copy, move); !moved) return moved;
    if (was_hidden && copy.layout.contains(Panel::Tools))
        if (auto closed = apply_workspace_action(copy, DockAction::Close{Panel::Tools}); !closed) return closed;
    *this = std::move(copy);
    return {};
}

bool Workspace::tools_panel_location() const {
    auto on_right = [](const DockLocation& location) { return location.placement == DockPlacement::split(Zone::Right); };
    if (auto location = layout.locate(Panel::Tools)) return on_right(*location);
    for (const auto& [panel, location] : hidden)
        if (panel == Panel::Tools) return on_right(location);
    return false;
}

bool is_panel_visible(const DockLayout& layout, Panel panel) {
    for (const auto& window : layout.floating)
        if (window.active < window.panels.size() && window.panels[window.active] == panel) return true;
    if (!layout.root) return false;
    const DockNode* group = tavrin::ui::detail::find_group(*layout.root, panel);
    if (!group) return false;
    if (auto* tabs = group->as_tabs()) return tabs->active < tabs->panels.size() && tabs->panels[tabs->active] == panel;
    for (const auto& entry : group->as_stack()->entries)
        if (entry.panel == panel) return entry.open;
    return false;
}

void reveal_pending_panels(Workspace& workspace, std::vector<Panel>& queue) {
    for (Panel panel : std::exchange(queue, {}))
        if (workspace.layout.contains(panel)) (void)apply_workspace_action(workspace, DockAction::Activate{panel});
}

DockLayout layout_to_draw(const Workspace& workspace, bool document_active) {
    if (document_active || !workspace.layout.contains(Panel::Inspector)) return workspace.layout;
    auto without = tavrin::ui::apply_dock_action(workspace.layout, DockAction(DockAction::Close{Panel::Inspector}));
    return without ? std::move(*without) : workspace.layout;
}

std::optional<std::vector<bool>> translate_split_path(const DockLayout& drawn, const DockLayout& stored,
                                                       const std::vector<bool>& path) {
    if (!drawn.root || !stored.root) return std::nullopt;
    const DockNode* target = tavrin::ui::detail::follow_split_path(*drawn.root, path);
    if (!target) return std::nullopt;
    std::vector<bool> found;
    if (!find_stored_split(*stored.root, *target, found)) return std::nullopt;
    return found;
}

}  // namespace zantorel::gui

namespace tavrin::ui {

using zantorel::gui::Panel;
using zantorel::gui::Workspace;

namespace {

JsonResult<std::pair<Panel, zantorel::gui::DockLocation>> read_hidden_entry(const Json& json) {
    using namespace json_detail;
    if (!json.is_array() || json.size() != 2)
        return refuse("expected a hidden panel as [panel, location], found " + describe(json));
    auto panel = JsonForm<Panel>::read(json[0]);
    if (!panel) return std::unexpected(within("[0]", std::move(panel.error())));
    auto location = JsonForm<zantorel::gui::DockLocation>::read(json[1]);
    if (!location) return std::unexpected(within("[1]", std::move(location.error())));
    return std::pair{*panel, std::move(*location)};
}

}  // namespace

Json JsonForm<Workspace>::write(const Workspace& workspace) {
    Json hidden = Json::array();
    for (const auto& [panel, location] : workspace.hidden)
        hidden.push_back(Json::array({JsonForm<Panel>::write(panel), JsonForm<zantorel::gui::DockLocation>::write(location)}));
    return Json{{"hidden", std::move(hidden)}, {"layout", JsonForm<zantorel::gui::DockLayout>::write(workspace.layout)}};
}

JsonResult<Workspace> JsonForm<Workspace>::read(const Json& json) {
    using namespace json_detail;
    Workspace workspace = zantorel::gui::default_workspace_layout();
    auto hidden = [&workspace](const Json& j) -> std::optional<JsonError> {
        if (!j.is_array()) return JsonError{"expected an array of hidden panels, found " + describe(j)};
        std::vector<std::pair<Panel, zantorel::gui::DockLocation>> entries;
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto entry = read_hidden_entry(j[i]);
            if (!entry) return within("[" + std::to_string(i) + "]", std::move(entry.error()));
            entries.push_back(std::move(*entry));
        }
        workspace.hidden = std::move(entries);
        return std::nullopt;
    };
    const Field fields[] = {
        {"layout", false, into<zantorel::gui::DockLayout>(workspace.layout)},
        {"hidden", false, hidden},
    };
    if (auto error = read_record(json, "Workspace", fields, RecordForms::ObjectOrArray, 0))
        return std::unexpected(*error);
    return workspace;
}

}  // namespace tavrin::ui
