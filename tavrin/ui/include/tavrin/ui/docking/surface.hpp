// The dock surface: draws a dock layout with Dear ImGui once per frame and turns what the
// user does with it into `Action`s. It never changes the layout it is given; the caller
// applies the returned actions.
//
// Between frames the surface keeps three entries under ids derived from its own id: the tab
// drag in progress ("drag"), the floating window move in progress ("group-drag") and the ids
// of its interactive elements ("owned-interactions"). They live in the application's per-id
// memory, reached through the environment the caller passes (see `DockEnvironment`).
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <imgui.h>
#include <imgui_internal.h>

#include "tavrin/ui/docking/drop.hpp"
#include "tavrin/ui/docking/geometry.hpp"
#include "tavrin/ui/docking/model.hpp"

namespace tavrin::ui {

struct DockFont {
    ImFont* face = nullptr;  // none: the toolkit's current font
    float size = 12.0f;
};

struct DockStroke {
    float width = 1.0f;
    ImU32 colour = 0;
};

// The look of the surface. Colours are the toolkit's (straight alpha).
struct DockStyle {
    DockFont font;
    std::string float_panel = "Float panel";
    std::string close_panel = "Close panel";
    std::string move_to_group = "Move to group";
    std::string panels = "Panels";
    std::string resize_panels = "Resize panels";
    std::string resize_panel_window = "Resize panel window";
    DockStroke outline;
    float header_height = 26.0f;
    float gap = 4.0f;
    float min_extent = 40.0f;
    ImU32 body_fill = 0;
    ImU32 header_fill = 0;
    ImU32 tab_fill_active = 0;
    ImU32 text_active = 0;
    ImU32 text_inactive = 0;
    ImU32 accent = 0;
};

// The defaults, with the colours of the current toolkit style.
DockStyle dock_surface_style();
bool valid_dock_style(const DockStyle& style) noexcept;

enum class DockClick : std::uint8_t { Primary, Secondary, Double };
// The largest height of a list of tab headers in a menu; a longer list scrolls.
inline constexpr float kDockListMaxHeight = 360.0f;

// What the caller supplies for its panels: titles, permissions, size limits and contents.
template <class P>
class DockHost {
public:
    virtual ~DockHost() = default;
    virtual std::string title(const P& panel) = 0;
    virtual PanelCapabilities capabilities(const P& panel) = 0;
    virtual PanelSizeLimits size_limits(const P& panel) = 0;
    // Draws the panel's contents into the current child area.
    virtual void show_body(const P& panel) = 0;
    // The text shown in the panel's tab and in panel menu entries.
    virtual std::string tab_label(const P& /*panel*/, std::string_view title) { return std::string(title); }
    // The text of a tab menu entry.
    virtual std::string menu_label(std::string_view text) { return std::string(text); }
    // Entries put at the top of a tab's menu.
    virtual void context_menu_extras(const P& /*panel*/) {}
    // A click, secondary click or double click on one of the tab menu's own entries
    // ("float", "move-to-group", "close"), with the entry's widget id.
    virtual void record_dock_event(std::string_view /*entry*/, ImGuiID /*widget*/, DockClick /*click*/) {}
    // Width to reserve at the right end of a tab header, and what to draw there.
    virtual float header_extra_width(std::span<const P> /*panels*/, const P& /*active*/, bool /*floating*/) { return 0; }
    virtual void header_extras(std::span<const P> /*panels*/, const P& /*active*/, bool /*floating*/) {}
};

template <class P>
struct DockParams {
    std::vector<Rect> blocked;  // no drop preview and no drop over these
    ImGuiID id = 0;             // the surface id
    std::optional<P> raise_panel;
};

template <class P>
struct GroupDrop {
    P panel;
    float x = 0;
    float y = 0;
    bool operator==(const GroupDrop&) const = default;
};

template <class P>
struct DockOutput {
    std::vector<Action<P>> actions;
    std::optional<GroupDrop<P>> group_drop;
    std::optional<P> focused_panel;
    std::optional<P> dragging_group;
    std::optional<DockError> error;
};

// The tab drag in progress.
template <class P>
struct DragState {
    ImVec2 start;
    ImVec2 grab;    // pointer minus the origin's top left corner
    Rect origin;    // the group or stack entry the tab belongs to
    P panel;
};

// The floating window move in progress.
template <class P>
struct GroupDragState {
    Rect start;
    P panel;  // the first panel of the window
};

struct OwnedInteractions {
    std::vector<ImGuiID> ids;
};
inline constexpr std::size_t kMaxOwnedInteractions = 32767;

enum class DockKey : std::uint8_t { Escape, Left, Right, Up, Down };

// The pointer as the application saw it this frame.
struct DockPointer {
    std::optional<ImVec2> position;
    bool down = false;      // the primary button is held
    bool released = false;  // the primary button was released this frame
};

// How an element of the surface describes itself to assistive technology.
struct DockDescription {
    enum class Role : std::uint8_t { Button, Checkbox, Splitter, Selectable };
    Role role = Role::Button;
    bool enabled = true;
    std::optional<bool> selected;
    std::optional<double> value;
    std::string label;
    float low = 0;   // splitters: bounds and keyboard step
    float high = 0;
    float step = 0;
};

// What the surface needs of the application beyond Dear ImGui:
//   env.memory(): per-id memory with get<T>(id) -> optional<T>, insert<T>(id, T), remove<T>(id);
//   env.pointer() -> DockPointer; env.window_focused() -> bool; env.screen() -> Rect (the
//   application window's screen rectangle);
//   env.consume_key(DockKey) -> bool: a press without modifiers this frame, taken out;
//   env.has_keyboard_focus(id) -> bool; env.keep_arrows(id): the focused widget keeps the
//   arrow keys from the toolkit's keyboard navigation;
//   env.describe(id, build): stores build() (a DockDescription) when accessibility output is on.
// It may also give env.begin_child(id, size, flags) -> bool, which begins the child window
// that ImGui::BeginChild(id, size, false, flags) would, for the bodies and header areas.
template <class E>
concept DockEnvironment = requires(E& env, ImGuiID id, DockKey key) {
    env.memory();
    { env.pointer() } -> std::convertible_to<DockPointer>;
    { env.window_focused() } -> std::convertible_to<bool>;
    { env.screen() } -> std::convertible_to<Rect>;
    { env.consume_key(key) } -> std::convertible_to<bool>;
    { env.has_keyboard_focus(id) } -> std::convertible_to<bool>;
    env.keep_arrows(id);
    env.describe(id, [] { return DockDescription{}; });
};

// Ids of the surface's elements: the surface id salted with a text and a key.
ImGuiID dock_id(ImGuiID surface, std::string_view salt);
ImGuiID dock_path_id(ImGuiID surface, std::string_view salt, const std::vector<bool>& path);
template <class P>
ImGuiID dock_id(ImGuiID surface, std::string_view salt, const P& key) {
    std::size_t hash = std::hash<P>{}(key);
    return ImHashData(&hash, sizeof hash, dock_id(surface, salt));
}
// The toolkit window name of a floating window's area.
std::string floating_window_name(ImGuiID area);

namespace surface_detail {

inline ImVec2 im(float x, float y) { return ImVec2(x, y); }
inline ImVec2 top_left(const Rect& r) { return ImVec2(r.x, r.y); }
inline ImVec2 bottom_right(const Rect& r) { return ImVec2(r.x + r.width, r.y + r.height); }
inline ImRect im_rect(const Rect& r) { return ImRect(top_left(r), bottom_right(r)); }
inline Rect inset(const Rect& r, float by) { return Rect{r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

// Each channel times `factor`, as the surface tints previews.
ImU32 scaled(ImU32 colour, float factor);
// A rectangle outlined on its inside, square corners.
void stroke_inside(ImDrawList* list, const Rect& rect, float width, ImU32 colour);
ImVec2 text_extent(const DockFont& font, std::string_view text);
void centred_text(ImDrawList* list, const DockFont& font, const Rect& rect, ImU32 colour, std::string_view text);

}  // namespace surface_detail

template <class P, DockEnvironment E>
class DockSurface {
public:
    DockSurface(E& env, const DockParams<P>& params, const Layout<P>& layout, const DockStyle& style,
                DockHost<P>& host)
        : env_(env), params_(params), layout_(layout), style_(style), host_(host) {}

    DockOutput<P> show();

private:
    using Tabs = typename Node<P>::Tabs;

    ImGuiID id(std::string_view salt) const { return dock_id(params_.id, salt); }
    ImGuiID id(std::string_view salt, const P& key) const { return dock_id(params_.id, salt, key); }

    // Records an interactive element drawn this frame, and keeps the toolkit's hold on it
    // while it is the one being pressed or dragged.
    void own(ImGuiID element) {
        if (GImGui->ActiveId == element) ImGui::KeepAliveID(element);
        if (owned_frame_.size() >= kMaxOwnedInteractions || !owned_seen_.insert(element).second) return;
        owned_frame_.push_back(element);
    }

    void clear_memory() {
        auto& memory = env_.memory();
        auto previous = memory.template get<OwnedInteractions>(id("owned-interactions"));
        memory.template remove<DragState<P>>(id("drag"));
        memory.template remove<GroupDragState<P>>(id("group-drag"));
        memory.template remove<OwnedInteractions>(id("owned-interactions"));
        ImGuiID active = GImGui->ActiveId;
        if (active == 0) return;
        bool ours = owned_seen_.contains(active) ||
                    (previous && std::find(previous->ids.begin(), previous->ids.end(), active) != previous->ids.end());
        if (ours) ImGui::ClearActiveID();
    }

    DockOutput<P> fail(DockError::Kind kind) {
        clear_memory();
        DockOutput<P> out;
        out.error = DockError{kind};
        return out;
    }

    PanelCapabilities caps(const P& panel) { return host_.capabilities(panel); }

    bool begin_child(ImGuiID child, ImVec2 size, ImGuiWindowFlags flags) {
        if constexpr (requires { env_.begin_child(child, size, flags); })
            return env_.begin_child(child, size, flags);
        else
            return ImGui::BeginChild(child, size, false, flags);
    }

    bool has_header(const std::vector<P>& panels, std::size_t active) {
        return panels.size() > 1 || (active < panels.size() && caps(panels[active]).any());
    }

    bool blocked(float x, float y) const {
        return std::any_of(params_.blocked.begin(), params_.blocked.end(),
                           [&](const Rect& r) { return contains(r, x, y); });
    }

    PanelSizeLimits group_limits(const std::vector<P>& panels) {
        std::vector<PanelSizeLimits> limits;
        limits.reserve(panels.size());
        for (const P& panel : panels) limits.push_back(host_.size_limits(panel));
        bool header = !(panels.size() == 1 && !caps(panels.front()).any());
        return tab_group_limits(limits, style_.min_extent, style_.header_height, header);
    }

    std::vector<StackItem> stack_items(const typename Node<P>::Stack& stack) {
        std::vector<StackItem> items;
        items.reserve(stack.entries.size());
        for (const auto& entry : stack.entries) items.push_back({entry.open, entry.height, host_.size_limits(entry.panel)});
        return items;
    }

    PanelSizeLimits limits_of(const Node<P>& node) {
        if (auto found = limits_cache_.find(&node); found != limits_cache_.end()) return found->second;
        PanelSizeLimits limits;
        if (auto* split = node.as_split()) {
            limits = split_limits(split->axis, limits_of(*split->first), limits_of(*split->second), style_.gap);
        } else if (auto* tabs = node.as_tabs()) {
            limits = group_limits(tabs->panels);
        } else {
            limits = stack_limits(stack_items(*node.as_stack()), style_.min_extent, style_.header_height);
        }
        limits_cache_.emplace(&node, limits);
        return limits;
    }

    bool inputs_valid() {
        if (!valid_dock_style(style_)) return false;
        for (const P& panel : layout_.panels())
            if (!usable_limits(host_.size_limits(panel))) return false;
        return true;
    }

    void draw_node(const Node<P>& node, const Rect& rect, std::vector<bool>& path);
    void draw_split(const typename Node<P>::Split& split, const Rect& rect, std::vector<bool>& path);
    void draw_stack(const typename Node<P>::Stack& stack, const Rect& rect);
    void collapse_button(const StackEntry<P>& entry, const Rect& button);
    void draw_tab_group(const std::vector<P>& panels, std::size_t active, const Rect& rect, bool floating);
    void draw_overflow(const std::vector<P>& panels, std::size_t active, const std::vector<std::size_t>& hidden,
                       const Rect& button);
    void tab_widget(const P& panel, const Rect& rect, bool active, const Rect& origin);
    void tab_menu(const P& panel, ImGuiID menu, const Rect& origin);
    bool tab_button(const P& panel);
    // The tab headers of `entries` in a scroll area at most kDockListMaxHeight points high
    // (a short list takes only its own height) and as wide as its widest header; the
    // header clicked, if any.
    std::optional<P> dock_list_frame(const char* child, const std::vector<P>& entries);
    // Hands the last entry's click to the host.
    void record_entry(std::string_view entry);
    void move_handle(const std::vector<P>& panels, const Rect& handle, const Rect& group);
    void panel_body(const P& panel, const Rect& rect);
    float divider(const Rect& rect, ImGuiID element, bool between_left_right, float extent, float low, float high);
    std::pair<bool, bool> sense_drag(ImGuiID element, const Rect& band);
    void draw_floating_windows();
    void resize_grip(const Floating<P>& window, ImGuiID area, const Rect& rect, const PanelSizeLimits& limits,
                     const Rect& screen);
    void finish_group_drag();
    void drop_step();
    void start_tab_drag(const P& panel, const Rect& origin);
    void draw_preview(const DropHit<P>& hit, const DragState<P>& drag, const Rect& screen);

    E& env_;
    const DockParams<P>& params_;
    const Layout<P>& layout_;
    const DockStyle& style_;
    DockHost<P>& host_;
    DockOutput<P> out_;
    std::vector<DropTarget<P>> targets_;
    std::vector<ImGuiID> owned_frame_;
    std::unordered_set<ImGuiID> owned_seen_;
    std::unordered_map<const Node<P>*, PanelSizeLimits> limits_cache_;
};

// Draws `layout` into the available rectangle of the current toolkit window and returns
// what the user asked for this frame.
template <class P, DockEnvironment E>
DockOutput<P> show_dock(E& env, const DockParams<P>& params, const Layout<P>& layout, const DockStyle& style,
                        DockHost<P>& host) {
    return DockSurface<P, E>(env, params, layout, style, host).show();
}

template <class P, DockEnvironment E>
DockOutput<P> DockSurface<P, E>::show() {
    ImVec2 origin = ImGui::GetCursorScreenPos();
    ImVec2 available = ImGui::GetContentRegionAvail();
    Rect area{origin.x, origin.y, available.x, available.y};
    if (auto valid = validate_layout_bounds(layout_); !valid) return fail(valid.error().kind);
    if (!inputs_valid() || !drawable(area)) return fail(DockError::InvalidGeometry);
    if (layout_.root) {
        std::vector<bool> path;
        draw_node(*layout_.root, area, path);
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(available);
    }
    draw_floating_windows();
    finish_group_drag();
    drop_step();
    env_.memory().template insert<OwnedInteractions>(id("owned-interactions"), OwnedInteractions{owned_frame_});
    return std::move(out_);
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_node(const Node<P>& node, const Rect& rect, std::vector<bool>& path) {
    if (!drawable(rect)) return;
    if (auto* split = node.as_split()) return draw_split(*split, rect, path);
    if (auto* tabs = node.as_tabs()) return draw_tab_group(tabs->panels, tabs->active, rect, false);
    draw_stack(*node.as_stack(), rect);
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_split(const typename Node<P>::Split& split, const Rect& rect, std::vector<bool>& path) {
    bool horizontal = split.axis == SplitAxis::Horizontal;
    SplitGeometry stored = split_geometry(rect, split.axis, split.size, style_.gap, 0);
    if (!std::isfinite(stored.first_extent) || !std::isfinite(stored.available)) return;
    PanelSizeLimits first = limits_of(*split.first);
    PanelSizeLimits second = limits_of(*split.second);
    float available = stored.available;
    DividerBounds bounds = horizontal ? divider_bounds(first.min_width, first.max_width, second.min_width,
                                                       second.max_width, available)
                                      : divider_bounds(first.min_height, first.max_height, second.min_height,
                                                       second.max_height, available);
    float extent = std::max(bounds.low, std::min(stored.first_extent, bounds.high));
    SplitGeometry drawn = split_geometry(rect, split.axis, SplitSize{SplitSize::FixedFirst, extent}, style_.gap, 0);
    path.push_back(false);
    draw_node(*split.first, drawn.first, path);
    path.back() = true;
    draw_node(*split.second, drawn.second, path);
    path.pop_back();
    float change = divider(drawn.divider, dock_path_id(params_.id, "split", path), horizontal, drawn.first_extent,
                           bounds.low, bounds.high);
    if (change == 0) return;
    float wanted = std::max(bounds.low, std::min(drawn.first_extent + change, bounds.high));
    if (auto size = size_for_extent(split.size.kind, wanted, available))
        out_.actions.push_back(typename Action<P>::ResizeSplit{path, *size});
}

template <class P, DockEnvironment E>
float DockSurface<P, E>::divider(const Rect& rect, ImGuiID element, bool between_left_right, float extent, float low,
                                 float high) {
    using namespace surface_detail;
    if (!(low <= high) || !drawable(rect)) return 0;
    const float margin = 3.0f;
    Rect band = between_left_right ? Rect{rect.x - margin, rect.y, rect.width + 2 * margin, rect.height}
                                   : Rect{rect.x, rect.y - margin, rect.width, rect.height + 2 * margin};
    auto [hovered, dragged] = sense_drag(element, band);
    ImGuiContext& g = *GImGui;
    float change = 0;
    if (dragged) change += between_left_right ? g.IO.MouseDelta.x : g.IO.MouseDelta.y;
    bool focused = env_.has_keyboard_focus(element);
    if (focused) {
        env_.keep_arrows(element);
        const float step = 8.0f;
        DockKey less = between_left_right ? DockKey::Left : DockKey::Up;
        DockKey more = between_left_right ? DockKey::Right : DockKey::Down;
        if (env_.consume_key(less)) change -= step;
        if (env_.consume_key(more)) change += step;
    }
    // The style gives one colour for the hovered, dragged and focused divider: the accent.
    if (dragged || focused || hovered)
        ImGui::GetWindowDrawList()->AddRectFilled(top_left(rect), bottom_right(rect), style_.accent);
    if (hovered || dragged)
        ImGui::SetMouseCursor(between_left_right ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    env_.describe(element, [&] {
        DockDescription d;
        d.role = DockDescription::Role::Splitter;
        d.label = style_.resize_panels;
        d.value = extent;
        d.low = low;
        d.high = high;
        d.step = 8.0f;
        return d;
    });
    return std::isfinite(change) ? change : 0.0f;
}

// An element that senses drags over a band reaching into the body areas beside it, which
// are toolkit windows of their own: hovering is judged for this window and its children
// together. Returns (hovered, dragged).
template <class P, DockEnvironment E>
std::pair<bool, bool> DockSurface<P, E>::sense_drag(ImGuiID element, const Rect& band) {
    using namespace surface_detail;
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::ItemAdd(im_rect(band), element);
    own(element);
    DockPointer pointer = env_.pointer();
    bool hovered = pointer.position && contains(band, pointer.position->x, pointer.position->y) &&
                   ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && (g.ActiveId == 0 || g.ActiveId == element);
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && g.ActiveId == 0) {
        ImGui::SetActiveID(element, window);
        ImGui::SetFocusID(element, window);
        ImGui::FocusWindow(window);
    }
    bool dragged = g.ActiveId == element && g.IO.MouseDown[ImGuiMouseButton_Left];
    if (g.ActiveId == element && !g.IO.MouseDown[ImGuiMouseButton_Left]) ImGui::ClearActiveID();
    return {hovered, dragged};
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_stack(const typename Node<P>::Stack& stack, const Rect& rect) {
    using namespace surface_detail;
    const auto& entries = stack.entries;
    std::vector<StackItem> items = stack_items(stack);
    StackGeometry geometry = stack_geometry(rect, items, style_.header_height, style_.min_extent);
    std::vector<std::size_t> dividers;  // entries with a divider at their bottom edge
    for (std::size_t i = 0; i < geometry.entries.size(); ++i) {
        const auto& entry = entries[i];
        const auto& shape = geometry.entries[i];
        // The collapse button is handled before the tab under it, so that it gets its clicks.
        Rect button{std::max(shape.header.x + shape.header.width - 18.0f, shape.header.x), shape.header.y,
                    std::min(18.0f, shape.header.width), shape.header.height};
        bool has_button = drawable(button);
        if (has_button) collapse_button(entry, button);
        tab_widget(entry.panel, shape.header, entry.open, shape.entry);
        if (has_button)
            centred_text(ImGui::GetWindowDrawList(), style_.font, button, style_.text_active,
                         entry.open ? "\xE2\x88\x92" : "+");
        if (entry.open && shape.has_body) panel_body(entry.panel, shape.body);
        DropTarget<P> target;
        target.tabs.push_back({entry.panel, shape.header});
        target.group = shape.entry;
        target.header = shape.header;
        target.docked = true;
        target.accepts_tabs = caps(entry.panel).accepts_tabs;
        target.panel = entry.panel;
        targets_.push_back(std::move(target));
        if (entry.open && geometry.body_space > 0) dividers.push_back(i);
    }
    for (std::size_t upper : dividers) {
        std::size_t lower = upper + 1;
        while (lower < entries.size() && !entries[lower].open) ++lower;
        if (lower >= entries.size()) continue;
        float bottom = geometry.entries[upper].entry.y + geometry.entries[upper].entry.height;
        float top = std::max(bottom - 1.0f, rect.y);
        float end = std::min(bottom + 1.0f, rect.y + rect.height);
        float w1 = stack_weight(entries[upper].height, style_.min_extent);
        float w2 = stack_weight(entries[lower].height, style_.min_extent);
        StackDivider shared = stack_divider(geometry.body_space, geometry.total_weight, w1, w2, items[upper].limits,
                                            items[lower].limits, style_.min_extent);
        float change = divider(Rect{rect.x, top, rect.width, end - top}, id("stack-resize", entries[upper].panel),
                               false, shared.upper_height, shared.bounds.low, shared.bounds.high);
        if (auto resized = resize_stack(shared, w1, w2, change)) {
            out_.actions.push_back(typename Action<P>::ResizeStack{entries[upper].panel, resized->upper_weight});
            out_.actions.push_back(typename Action<P>::ResizeStack{entries[lower].panel, resized->lower_weight});
        }
    }
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::collapse_button(const StackEntry<P>& entry, const Rect& button) {
    using namespace surface_detail;
    ImGuiID element = id("collapse", entry.panel);
    ImGui::ItemAdd(im_rect(button), element);
    own(element);
    bool hovered = false, held = false;
    if (ImGui::ButtonBehavior(im_rect(button), element, &hovered, &held))
        out_.actions.push_back(typename Action<P>::SetStackOpen{entry.panel, !entry.open});
    env_.describe(element, [&] {
        DockDescription d;
        d.role = DockDescription::Role::Checkbox;
        d.enabled = caps(entry.panel).any();
        d.selected = entry.open;
        d.label = host_.title(entry.panel);
        return d;
    });
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_tab_group(const std::vector<P>& panels, std::size_t active, const Rect& rect,
                                       bool floating) {
    using namespace surface_detail;
    if (active >= panels.size() || !drawable(rect)) return;
    const P& current = panels[active];
    DropTarget<P> target;
    target.group = rect;
    target.docked = !floating;
    target.panel = current;
    if (!has_header(panels, active)) {
        target.accepts_tabs = false;
        targets_.push_back(std::move(target));
        panel_body(current, rect);
        return;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    float header_height = std::min(style_.header_height, rect.height);
    Rect header{rect.x, rect.y, rect.width, header_height};
    list->AddRectFilled(top_left(header), bottom_right(header), style_.header_fill);
    float start = rect.x;
    if (floating) {
        Rect handle{rect.x, rect.y, std::min(12.0f, rect.width), header_height};
        move_handle(panels, handle, rect);
        start += handle.width;
    }
    float left = rect.x + rect.width - start;
    float extra = host_.header_extra_width(panels, current, floating);
    extra = std::isnan(extra) ? 0.0f : std::max(0.0f, std::min(extra, left));
    if (extra > 0) {
        Rect area{rect.x + rect.width - extra, rect.y, extra, header_height};
        if (drawable(area)) {
            ImGui::SetCursorScreenPos(top_left(area));
            begin_child(id("header", current), ImVec2(area.width, area.height),
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
            host_.header_extras(panels, current, floating);
            ImGui::EndChild();
        }
    }
    std::vector<float> desired;
    desired.reserve(panels.size());
    for (const P& panel : panels)
        desired.push_back(text_extent(style_.font, host_.tab_label(panel, host_.title(panel))).x + kTabPadding);
    TabLayout tabs = layout_tabs(desired, active, std::max(left - extra, 0.0f));
    std::vector<Rect> tab_rects(panels.size(), Rect{});
    float x = start;
    for (const auto& visible : tabs.visible) {
        Rect tab{x, rect.y, visible.width, header_height};
        tab_rects[visible.index] = tab;
        tab_widget(panels[visible.index], tab, visible.index == active, rect);
        x += visible.width;
    }
    if (!tabs.hidden.empty() && tabs.overflow_width > 0)
        draw_overflow(panels, active, tabs.hidden, Rect{x, rect.y, tabs.overflow_width, header_height});
    for (std::size_t i = 0; i < panels.size(); ++i) target.tabs.push_back({panels[i], tab_rects[i]});
    target.header = Rect{start, rect.y, rect.x + rect.width - start, header_height};
    target.accepts_tabs = caps(current).accepts_tabs;
    targets_.push_back(std::move(target));
    panel_body(current, Rect{rect.x, rect.y + header_height, rect.width, rect.height - header_height});
    stroke_inside(list, rect, style_.outline.width, style_.outline.colour);
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_overflow(const std::vector<P>& panels, std::size_t active,
                                      const std::vector<std::size_t>& hidden, const Rect& button) {
    using namespace surface_detail;
    if (!drawable(button)) return;
    ImGuiID element = id("overflow", panels[active]);
    ImGui::ItemAdd(im_rect(button), element);
    own(element);
    bool hovered = false, held = false;
    ImGuiID popup = ImHashStr("popup", 0, element);
    if (ImGui::ButtonBehavior(im_rect(button), element, &hovered, &held)) ImGui::OpenPopupEx(popup);
    centred_text(ImGui::GetWindowDrawList(), style_.font, button, style_.text_active, "\xE2\x80\xA6");
    env_.describe(element, [&] {
        DockDescription d;
        d.label = style_.panels;
        return d;
    });
    ImGui::SetNextWindowPos(ImVec2(button.x, button.y + button.height));
    if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                        ImGuiWindowFlags_NoSavedSettings))
        return;
    std::vector<P> listed;
    for (std::size_t index : hidden)
        if (index < panels.size()) listed.push_back(panels[index]);
    if (std::optional<P> chosen = dock_list_frame("hidden-tabs", listed)) {
        out_.actions.push_back(typename Action<P>::Activate{*chosen});
        out_.focused_panel = *chosen;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

template <class P, DockEnvironment E>
std::optional<P> DockSurface<P, E>::dock_list_frame(const char* child, const std::vector<P>& entries) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetFrameHeightWithSpacing();
    const float height = std::min(kDockListMaxHeight, row * static_cast<float>(entries.size()) + style.WindowPadding.y);
    float widest = 0;
    for (const P& panel : entries)
        widest = std::max(widest, ImGui::CalcTextSize(host_.tab_label(panel, host_.title(panel)).c_str()).x);
    const float width = std::max(64.0f, widest + 2 * style.FramePadding.x + style.ScrollbarSize + style.WindowPadding.x);
    std::optional<P> chosen;
    ImGui::BeginChild(child, ImVec2(width, std::max(height, 0.0f)), false);
    for (const P& panel : entries)
        if (tab_button(panel) && !chosen) chosen = panel;
    ImGui::EndChild();
    return chosen;
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::record_entry(std::string_view entry) {
    if (!ImGui::IsItemHovered()) return;
    const ImGuiID widget = ImGui::GetItemID();
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        host_.record_dock_event(entry, widget, DockClick::Double);
    else if (ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        host_.record_dock_event(entry, widget, DockClick::Primary);
    else if (ImGui::IsMouseReleased(ImGuiMouseButton_Right))
        host_.record_dock_event(entry, widget, DockClick::Secondary);
}

template <class P, DockEnvironment E>
bool DockSurface<P, E>::tab_button(const P& panel) {
    std::string title = host_.title(panel);
    std::string label = host_.tab_label(panel, title);
    ImGui::PushID(static_cast<int>(dock_id(params_.id, "entry", panel)));
    ImGui::PushStyleColor(ImGuiCol_Text, style_.text_active);
    bool chosen = ImGui::Selectable(label.c_str(), false, ImGuiSelectableFlags_DontClosePopups);
    ImGui::PopStyleColor();
    ImGuiID element = ImGui::GetItemID();
    ImGui::PopID();
    env_.describe(element, [&] {
        DockDescription d;
        d.label = title;
        return d;
    });
    return chosen;
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::tab_widget(const P& panel, const Rect& rect, bool active, const Rect& origin) {
    using namespace surface_detail;
    if (!drawable(rect)) return;
    PanelCapabilities capabilities = caps(panel);
    std::string title = host_.title(panel);
    std::string label = host_.tab_label(panel, title);
    ImGuiID element = id("tab", panel);
    ImGui::ItemAdd(im_rect(rect), element);
    own(element);
    bool hovered = false, held = false;
    bool clicked = ImGui::ButtonBehavior(im_rect(rect), element, &hovered, &held);
    env_.describe(element, [&] {
        DockDescription d;
        d.role = DockDescription::Role::Selectable;
        d.enabled = capabilities.any();
        d.selected = active;
        d.label = title;
        return d;
    });
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->PushClipRect(top_left(rect), bottom_right(rect), true);
    list->AddRectFilled(top_left(rect), bottom_right(rect), active || hovered ? style_.tab_fill_active : style_.header_fill);
    centred_text(list, style_.font, rect, active ? style_.text_active : style_.text_inactive, label);
    if (env_.has_keyboard_focus(element) && rect.width > 4 && rect.height > 4) {
        Rect ring = inset(rect, 2);
        float width = std::min(1.0f, std::min(ring.width, ring.height) / 2);
        if (std::isfinite(width) && width > 0)
            stroke_inside(list, ring, width, ImGui::GetColorU32(ImGuiCol_NavHighlight));
    }
    list->PopClipRect();
    auto drag = env_.memory().template get<DragState<P>>(id("drag"));
    bool dragging_this = drag && drag->panel == panel;
    if (clicked && !dragging_this) {
        out_.actions.push_back(typename Action<P>::Activate{panel});
        out_.focused_panel = panel;
    }
    if (capabilities.movable && !drag && GImGui->ActiveId == element && ImGui::IsMouseDragging(ImGuiMouseButton_Left))
        start_tab_drag(panel, origin);
    ImGuiID menu = ImHashStr("menu", 0, element);
    if (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopupEx(menu);
    tab_menu(panel, menu, origin);
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::tab_menu(const P& panel, ImGuiID menu, const Rect& origin) {
    if (!ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings))
        return;
    host_.context_menu_extras(panel);
    PanelCapabilities capabilities = caps(panel);
    ImGui::PushStyleColor(ImGuiCol_Text, style_.text_active);
    if (capabilities.movable) {
        if (capabilities.floatable) {
            const bool floated = ImGui::MenuItem(host_.menu_label(style_.float_panel).c_str());
            record_entry("float");
            if (floated) {
                Rect moved{origin.x + 24, origin.y + 24, origin.width, origin.height};
                out_.actions.push_back(typename Action<P>::Float{panel, keep_inside(moved, env_.screen())});
                out_.focused_panel = panel;
                ImGui::CloseCurrentPopup();
            }
        }
        bool chosen = false;
        const bool open = ImGui::BeginMenu(host_.menu_label(style_.move_to_group).c_str());
        record_entry("move-to-group");
        if (open) {
            std::vector<P> choices;
            for (const P& other : layout_.panels())
                if (!(other == panel) && caps(other).accepts_tabs) choices.push_back(other);
            if (std::optional<P> other = dock_list_frame("choices", choices)) {
                out_.actions.push_back(typename Action<P>::Move{panel, *other, Placement<P>::tab()});
                out_.focused_panel = panel;
                chosen = true;
            }
            ImGui::EndMenu();
        }
        if (chosen) ImGui::CloseCurrentPopup();
    }
    if (capabilities.closable) {
        const bool closed = ImGui::MenuItem(host_.menu_label(style_.close_panel).c_str());
        record_entry("close");
        if (closed) {
            out_.actions.push_back(typename Action<P>::Close{panel});
            out_.focused_panel = panel;
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::PopStyleColor();
    ImGui::EndPopup();
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::move_handle(const std::vector<P>& panels, const Rect& handle, const Rect& group) {
    using namespace surface_detail;
    if (!drawable(handle)) return;
    const P& first = panels.front();
    ImGuiID element = id("move-group", first);
    ImGui::ItemAdd(im_rect(handle), element);
    own(element);
    bool hovered = false, held = false;
    ImGui::ButtonBehavior(im_rect(handle), element, &hovered, &held);
    env_.describe(element, [&] {
        DockDescription d;
        d.label = style_.move_to_group;
        return d;
    });
    if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);  // the window system has no grab hand
    float cx = handle.x + handle.width / 2;
    float cy = handle.y + handle.height / 2;
    ImGui::GetWindowDrawList()->AddLine(im(cx, cy - 5), im(cx, cy + 5), style_.outline.colour, style_.outline.width);
    bool all_movable = std::all_of(panels.begin(), panels.end(), [&](const P& p) { return caps(p).movable; });
    if (!all_movable) return;
    auto& memory = env_.memory();
    ImGuiID key = id("group-drag");
    auto state = memory.template get<GroupDragState<P>>(key);
    if (!state && GImGui->ActiveId == element && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        memory.template insert<GroupDragState<P>>(key, GroupDragState<P>{group, first});
        state = GroupDragState<P>{group, first};
    }
    DockPointer pointer = env_.pointer();
    if (held && !pointer.released && state && state->panel == first) {
        ImVec2 delta = GImGui->IO.MouseDelta;
        if (delta.x != 0 || delta.y != 0) {
            Rect moved{group.x + delta.x, group.y + delta.y, group.width, group.height};
            out_.actions.push_back(typename Action<P>::MoveFloating{first, keep_inside(moved, env_.screen())});
        }
    }
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::panel_body(const P& panel, const Rect& rect) {
    using namespace surface_detail;
    if (!drawable(rect)) return;
    ImGui::GetWindowDrawList()->AddRectFilled(top_left(rect), bottom_right(rect), style_.body_fill);
    ImGui::SetCursorScreenPos(top_left(rect));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    begin_child(id("body", panel), ImVec2(rect.width, rect.height), ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    host_.show_body(panel);
    ImGui::EndChild();
    DockPointer pointer = env_.pointer();
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && pointer.position &&
        contains(rect, pointer.position->x, pointer.position->y))
        out_.focused_panel = panel;
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_floating_windows() {
    Rect screen = env_.screen();
    if (!drawable(screen)) return;
    ImGuiContext& g = *GImGui;
    struct Entry {
        const Floating<P>* window;
        ImGuiID area;
        std::string name;
        int order;
        std::size_t position = 0;
    };
    std::vector<Entry> entries;
    for (const auto& window : layout_.floating) {
        if (window.panels.empty()) continue;
        ImGuiID area = id("floating", window.panels.front());
        std::string name = floating_window_name(area);
        int order = INT_MAX;
        if (ImGuiWindow* known = ImGui::FindWindowByName(name.c_str()))
            for (int i = 0; i < g.Windows.Size; ++i)
                if (g.Windows[i] == known) order = i;
        entries.push_back({&window, area, std::move(name), order, 0});
    }
    // Back to front; windows the toolkit does not know yet after all others, in layout order.
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].position = i;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.position < b.position;
    });
    for (const auto& entry : entries) {
        const Floating<P>& window = *entry.window;
        PanelSizeLimits limits = group_limits(window.panels);
        Rect rect = window.rect;
        rect.width = std::max(limits.min_width, std::min(rect.width, limits.max_width));
        rect.height = std::max(limits.min_height, std::min(rect.height, limits.max_height));
        rect = keep_inside(rect, screen);
        bool raise = params_.raise_panel && std::find(window.panels.begin(), window.panels.end(),
                                                      *params_.raise_panel) != window.panels.end();
        if (raise) {
            ImGui::SetNextWindowFocus();
            out_.focused_panel = *params_.raise_panel;
        }
        ImGui::SetNextWindowPos(surface_detail::top_left(rect));
        ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
        bool visible = ImGui::Begin(entry.name.c_str(), nullptr,
                                    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                                        ImGuiWindowFlags_NoBackground);
        ImGui::PopStyleVar(3);
        if (visible) {
            draw_tab_group(window.panels, window.active, rect, true);
            resize_grip(window, entry.area, rect, limits, screen);
        }
        ImGui::End();
    }
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::resize_grip(const Floating<P>& window, ImGuiID area, const Rect& rect,
                                    const PanelSizeLimits& limits, const Rect& screen) {
    using namespace surface_detail;
    Rect grip = keep_inside(Rect{rect.x + rect.width - 12, rect.y + rect.height - 12, 12, 12}, rect);
    ImGuiID element = ImHashStr("resize", 0, area);
    auto [hovered, held] = sense_drag(element, grip);
    bool focused = env_.has_keyboard_focus(element);
    if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);
    env_.describe(element, [&] {
        DockDescription d;
        d.label = style_.resize_panel_window;
        return d;
    });
    ImVec2 delta = GImGui->IO.MouseDelta;
    if (held && (delta.x != 0 || delta.y != 0))
        out_.actions.push_back(typename Action<P>::MoveFloating{
            window.panels.front(), resize_window(rect, limits, screen, delta.x, delta.y, style_.header_height)});
    if (hovered || held || focused)
        ImGui::GetWindowDrawList()->AddLine(im(grip.x, grip.y + grip.height), im(grip.x + grip.width, grip.y),
                                            style_.accent, 2.0f);
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::finish_group_drag() {
    auto& memory = env_.memory();
    ImGuiID key = id("group-drag");
    auto state = memory.template get<GroupDragState<P>>(key);
    if (!state) return;
    const Floating<P>* window = detail::find_window(layout_, state->panel);
    if (!window ||
        !std::all_of(window->panels.begin(), window->panels.end(), [&](const P& p) { return caps(p).movable; })) {
        memory.template remove<GroupDragState<P>>(key);
        return;
    }
    if (env_.consume_key(DockKey::Escape)) {
        memory.template remove<GroupDragState<P>>(key);
        out_.actions.push_back(typename Action<P>::MoveFloating{state->panel, state->start});
        return;
    }
    DockPointer pointer = env_.pointer();
    bool focused = env_.window_focused();
    if (focused && pointer.down) {
        if (pointer.position && !blocked(pointer.position->x, pointer.position->y)) out_.dragging_group = state->panel;
        return;
    }
    memory.template remove<GroupDragState<P>>(key);
    if (!focused) {
        out_.actions.push_back(typename Action<P>::MoveFloating{state->panel, state->start});
        return;
    }
    if (pointer.released && pointer.position && std::isfinite(pointer.position->x) &&
        std::isfinite(pointer.position->y) && !blocked(pointer.position->x, pointer.position->y))
        out_.group_drop = GroupDrop<P>{state->panel, pointer.position->x, pointer.position->y};
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::start_tab_drag(const P& panel, const Rect& origin) {
    ImVec2 start = GImGui->IO.MouseClickedPos[ImGuiMouseButton_Left];
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !drawable(origin)) return;
    ImVec2 grab(std::max(0.0f, std::min(start.x - origin.x, origin.width)),
                std::max(0.0f, std::min(start.y - origin.y, origin.height)));
    env_.memory().template insert<DragState<P>>(id("drag"), DragState<P>{start, grab, origin, panel});
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::draw_preview(const DropHit<P>& hit, const DragState<P>& drag, const Rect& screen) {
    using namespace surface_detail;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    auto shade = [&](const Rect& preview) {
        Rect r = inset(preview, 1);
        if (!drawable(r)) return;
        list->AddRectFilled(top_left(r), bottom_right(r), scaled(style_.accent, 0.15f));
        stroke_inside(list, r, 2.0f, style_.accent);
    };
    if (auto* zoned = std::get_if<typename DropHit<P>::Zoned>(&hit.value)) {
        shade(zoned->preview);
    } else if (auto* tab = std::get_if<typename DropHit<P>::TabInsertion>(&hit.value)) {
        shade(tab->preview);
        list->AddRectFilled(top_left(tab->bar), bottom_right(tab->bar), style_.accent);
    } else if (caps(drag.panel).floatable) {
        DockPointer pointer = env_.pointer();
        Rect floating = keep_inside(Rect{pointer.position->x - drag.grab.x, pointer.position->y - drag.grab.y,
                                         drag.origin.width, drag.origin.height},
                                    screen);
        stroke_inside(list, floating, 2.0f, style_.accent);
    }
}

template <class P, DockEnvironment E>
void DockSurface<P, E>::drop_step() {
    auto& memory = env_.memory();
    auto drag = memory.template get<DragState<P>>(id("drag"));
    if (!drag) return;
    DockPointer pointer = env_.pointer();
    if (env_.consume_key(DockKey::Escape) || !env_.window_focused() || !layout_.contains(drag->panel) ||
        (!pointer.down && !pointer.released)) {
        clear_memory();
        return;
    }
    bool known = pointer.position && std::isfinite(pointer.position->x) && std::isfinite(pointer.position->y);
    if (!known || blocked(pointer.position->x, pointer.position->y)) {
        if (pointer.released) clear_memory();
        return;
    }
    float x = pointer.position->x;
    float y = pointer.position->y;
    DropHit<P> hit = hit_test<P>(drag->panel, x, y, targets_);
    Rect screen = env_.screen();
    if (!pointer.released) {
        draw_preview(hit, *drag, screen);
        return;
    }
    clear_memory();
    if (std::hypot(x - drag->start.x, y - drag->start.y) < 2.0f) return;
    std::optional<Action<P>> action;
    if (auto placed = hit.placement()) {
        action = Action<P>(typename Action<P>::Move{drag->panel, placed->second, placed->first});
    } else {
        if (!caps(drag->panel).floatable) return;
        if (contains(drag->origin, x, y) && !detail::find_window(layout_, drag->panel)) return;
        Rect floating = keep_inside(Rect{x - drag->grab.x, y - drag->grab.y, drag->origin.width, drag->origin.height},
                                    screen);
        action = Action<P>(typename Action<P>::Float{drag->panel, floating});
    }
    Layout<P> trial = layout_;
    if (!trial.apply_checked(*action, [&](const P& panel) { return caps(panel); })) return;
    out_.actions.push_back(std::move(*action));
    out_.focused_panel = drag->panel;
}

}  // namespace tavrin::ui
