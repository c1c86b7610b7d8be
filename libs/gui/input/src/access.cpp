#include "zantorel/gui/input/access.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui {

namespace {

WidgetId tree_id() {
    static const WidgetId id = id_of("zantorel-access-tree");
    return id;
}

AccessRole role_of(WidgetRole role) {
    switch (role) {
        case WidgetRole::Label: return AccessRole::Label;
        case WidgetRole::TextField: return AccessRole::TextInput;
        case WidgetRole::Button: return AccessRole::Button;
        case WidgetRole::Checkbox: return AccessRole::CheckBox;
        case WidgetRole::RadioButton: return AccessRole::RadioButton;
        case WidgetRole::SelectableLabel: return AccessRole::Button;
        case WidgetRole::ComboBox: return AccessRole::ComboBox;
        case WidgetRole::Slider: return AccessRole::Slider;
        case WidgetRole::ProgressIndicator: return AccessRole::ProgressIndicator;
        case WidgetRole::Other: return AccessRole::Unknown;
    }
    return AccessRole::Unknown;
}

// Widgets the user can press and move the keyboard focus to.
bool interactive(WidgetRole role) {
    switch (role) {
        case WidgetRole::TextField:
        case WidgetRole::Button:
        case WidgetRole::Checkbox:
        case WidgetRole::RadioButton:
        case WidgetRole::SelectableLabel:
        case WidgetRole::ComboBox:
        case WidgetRole::Slider: return true;
        case WidgetRole::Label:
        case WidgetRole::ProgressIndicator:
        case WidgetRole::Other: return false;
    }
    return false;
}

// Moves the keyboard focus to the widget just described. A text field that was the
// toolkit's last item takes the toolkit's own keyboard focus request for the previous item,
// which also starts editing (the toolkit honours that request only for text inputs); any
// other widget gets the navigation focus directly.
void focus_described_widget(ImGuiContext& g, WidgetId id, WidgetRole role) {
    if (g.LastItemData.ID == id && role == WidgetRole::TextField)
        ImGui::SetKeyboardFocusHere(-1);
    else {
        ImGui::FocusWindow(g.CurrentWindow);
        ImGui::SetFocusID(id, g.CurrentWindow);
    }
    g.NavDisableHighlight = false;
}

}  // namespace

std::string_view role_name(AccessRole role) {
    switch (role) {
        case AccessRole::Unknown: return "Unknown";
        case AccessRole::Label: return "Label";
        case AccessRole::GenericContainer: return "GenericContainer";
        case AccessRole::CheckBox: return "CheckBox";
        case AccessRole::RadioButton: return "RadioButton";
        case AccessRole::TextInput: return "TextInput";
        case AccessRole::Button: return "Button";
        case AccessRole::ComboBox: return "ComboBox";
        case AccessRole::ProgressIndicator: return "ProgressIndicator";
        case AccessRole::Slider: return "Slider";
        case AccessRole::Window: return "Window";
    }
    return "Unknown";
}

WidgetId access_root_id() {
    static const WidgetId id = id_of("zantorel-access-root");
    return id;
}

AccessNode access_node_of(const WidgetDescription& d) {
    AccessNode node;
    node.role = role_of(d.role);
    node.disabled = !d.enabled;
    node.click = node.focus = interactive(d.role);
    node.label = d.label;
    if (d.role == WidgetRole::TextField) {
        node.value = d.text;
        if (!d.hint.empty()) node.description = d.hint;
    }
    if (d.selected) {
        if (d.role == WidgetRole::Checkbox || d.role == WidgetRole::RadioButton)
            node.toggled = *d.selected ? Toggled::True : Toggled::False;
        else
            node.selected = d.selected;
    }
    return node;
}

AccessUpdate build_access_update(const AccessTree& tree, WidgetId focused) {
    AccessUpdate update;
    update.root = access_root_id();
    AccessNode root;
    root.role = AccessRole::Window;
    for (WidgetId window : tree.window_order) {
        if (window == update.root) continue;
        AccessNode node;
        node.role = AccessRole::GenericContainer;
        node.bounds = tree.windows.at(window).rect;
        update.nodes.emplace(window, std::move(node));
        root.children.push_back(window);
    }
    for (WidgetId id : tree.order) {
        if (id == update.root || update.nodes.contains(id)) continue;
        const AccessPlace& place = tree.places.at(id);
        AccessNode node = access_node_of(tree.nodes.at(id));
        node.bounds = place.bounds;
        auto parent = update.nodes.find(place.window);
        if (place.window != 0 && parent != update.nodes.end() && parent->second.role == AccessRole::GenericContainer)
            parent->second.children.push_back(id);
        else
            root.children.push_back(id);
        update.nodes.emplace(id, std::move(node));
    }
    update.nodes.emplace(update.root, std::move(root));
    const bool focus_is_widget = focused != 0 && focused != update.root && tree.nodes.contains(focused);
    update.focus = focus_is_widget ? focused : update.root;
    return update;
}

namespace access_detail {

AccessTree* tree(Context& ctx) {
    if (!ctx.memory().peek<AccessTree>(tree_id())) return nullptr;
    return &ctx.memory().get_or_insert_default<AccessTree>(tree_id());
}

void record(Context&, AccessTree& tree, WidgetId id, WidgetDescription description) {
    AccessPlace place;
    if (ImGuiContext* g = ImGui::GetCurrentContext(); g && g->CurrentWindow) {
        ImGuiWindow* window = g->CurrentWindow;
        place.window = window->ID;
        const ImVec2 end(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
        if (tree.windows.emplace(window->ID, AccessWindow{window->Name, rect_from_toolkit(window->Pos, end)}).second)
            tree.window_order.push_back(window->ID);
        if (g->LastItemData.ID == id) place.bounds = rect_from_toolkit(g->LastItemData.Rect.Min, g->LastItemData.Rect.Max);
        place.visible = rect_from_toolkit(window->ClipRect.Min, window->ClipRect.Max);
        if (tree.focus_request == id) {
            focus_described_widget(*g, id, description.role);
            tree.focus_request.reset();
        }
    }
    if (!tree.nodes.contains(id)) tree.order.push_back(id);
    tree.nodes[id] = std::move(description);
    tree.places[id] = place;
}

}  // namespace access_detail

void set_access_output(Context& ctx, bool on) {
    if (on)
        ctx.memory().insert<AccessTree>(tree_id(), AccessTree{});
    else
        ctx.memory().remove<AccessTree>(tree_id());
}

const AccessTree* access_tree(Context& ctx) { return access_detail::tree(ctx); }

const WidgetDescription* access_node(Context& ctx, WidgetId id) {
    const AccessTree* tree = access_tree(ctx);
    if (!tree) return nullptr;
    auto it = tree->nodes.find(id);
    return it == tree->nodes.end() ? nullptr : &it->second;
}

void begin_access_frame(Context& ctx) {
    AccessTree* tree = access_detail::tree(ctx);
    if (tree) *tree = AccessTree{};
    if (tree) text_fit_detail::begin_frame(ctx);
    for (const Event& e : ctx.input().events) {
        const auto* action = std::get_if<AccessActionEvent>(&e);
        if (!action || action->target == 0) continue;
        switch (action->action) {
            case AccessAction::Click:
                // Taken by the widget in this frame as a press from the keyboard.
                ImGui::ActivateItem(action->target);
                break;
            case AccessAction::Focus:
                if (tree) tree->focus_request = action->target;
                break;
        }
    }
}

namespace {

void finish_text_fits(Context& ctx, const AccessTree& tree) {
    std::vector<text_fit_detail::Placed> widgets;
    widgets.reserve(tree.places.size());
    for (const auto& [id, place] : tree.places)
        if (place.bounds) widgets.push_back({id, place.window, *place.bounds, place.visible});
    text_fit_detail::finish_frame(ctx, std::move(widgets));
}

}  // namespace

void end_access_frame(Context& ctx, WidgetId focused) {
    if (const AccessTree* tree = access_tree(ctx)) finish_text_fits(ctx, *tree);
    if (ctx.plugins().empty()) return;
    FrameOutput output;
    std::optional<AccessUpdate> update;
    if (const AccessTree* tree = access_tree(ctx)) {
        update = build_access_update(*tree, focused);
        output.access = &*update;
    }
    for (const auto& plugin : ctx.plugins()) plugin->on_output(ctx, output);
}

}  // namespace zantorel::gui
