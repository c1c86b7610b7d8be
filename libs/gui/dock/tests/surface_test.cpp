// The dock surface driven headless: scripted pointer and key input, frame by frame.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "surface_host.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/dock/host.hpp"
#include "zantorel/gui/dock/workspace.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace {

using namespace zantorel::gui;
using tavrin::ui::DockOutput;
using tavrin::ui::Rect;
using tavrin::ui::SplitSize;
using tavrin::ui::Zone;
using zantorel::gui::testing::Harness;

// Runs the dock in a host window at `area` every frame and keeps the last output.
class DockDriver {
public:
    explicit DockDriver(DockLayout layout, Rect area = Rect{0, 0, 1440, 920})
        : layout(std::move(layout)), area(area) {}

    DockLayout layout;
    Rect area;
    std::function<void()> before_dock;  // runs in the host window before the dock
    DockBodies bodies;
    std::optional<tavrin::ui::DockStyle> style;
    std::optional<Panel> raise;
    std::vector<DockAction> actions;  // every action of every frame, in order
    std::vector<Panel> focused;       // every frame's focused panel
    DockOutput<Panel> last;
    bool apply = false;  // apply each frame's actions to the layout

    void frame(Harness& h) {
        h.frame([&](Context& ctx) { draw(ctx); });
    }

    void draw(Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(area.x, area.y));
        ImGui::SetNextWindowSize(ImVec2(area.width, area.height));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("central", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ImGui::PopStyleVar(2);
        if (before_dock) before_dock();
        DockColours colours = dock_colours(ctx);
        Translate tr = untranslated;
        tavrin::ui::DockStyle used = style ? *style : app_dock_style(ctx, colours, tr);
        ToolkitDockEnvironment env(ctx);
        AppDockHost host(ctx, colours, bodies, tr);
        tavrin::ui::DockParams<Panel> params;
        params.id = workspace_dock_id();
        params.raise_panel = raise;
        last = tavrin::ui::show_dock(env, params, layout, used, host);
        if (last.focused_panel) focused.push_back(*last.focused_panel);
        ImGui::End();
        for (const auto& action : last.actions) {
            actions.push_back(action);
            if (apply) (void)layout.apply(action);
        }
    }

    // Press at `from`, move there in steps, release at `to`; one frame per step.
    void drag(Harness& h, ImVec2 from, ImVec2 to, int steps = 4, bool release = true) {
        h.move_to({from.x, from.y});
        frame(h);
        h.button({from.x, from.y}, true);
        frame(h);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            h.move_to({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            frame(h);
        }
        if (!release) return;
        h.button({to.x, to.y}, false);
        frame(h);
    }
};

DockNode alone(Panel panel) { return DockNode::tabs({panel}); }

template <class T>
std::vector<T> of_kind(const std::vector<DockAction>& actions) {
    std::vector<T> out;
    for (const auto& action : actions)
        if (auto* a = std::get_if<T>(&action.value)) out.push_back(*a);
    return out;
}

ImGuiID tab_id(Panel panel) { return tavrin::ui::dock_id(workspace_dock_id(), "tab", panel); }

const ImVec2 kToolsTab{30, 13};  // in the Tools header of the default layout

TEST(DockSurface, TabDragsEndInMoveOrFloat) {
    {
        Harness h;
        DockDriver dock(default_workspace_layout().layout);
        // The right quarter of the document view (276 to 1106 across).
        dock.drag(h, kToolsTab, ImVec2(1050, 400));
        auto moves = of_kind<DockAction::Move>(dock.actions);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0], (DockAction::Move{Panel::Tools, Panel::Canvas, DockPlacement::split(Zone::Right)}));
        EXPECT_TRUE(of_kind<DockAction::Activate>(dock.actions).empty());
        EXPECT_EQ(dock.last.focused_panel, Panel::Tools);
    }
    {
        Harness h;
        DockDriver dock(default_workspace_layout().layout);
        // Over the Inspector's header, right of its tab: the end of its group.
        dock.drag(h, kToolsTab, ImVec2(1400, 13));
        auto moves = of_kind<DockAction::Move>(dock.actions);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0], (DockAction::Move{Panel::Tools, Panel::Inspector, DockPlacement::tab()}));
    }
    {
        Harness h;
        DockDriver dock(default_workspace_layout().layout);
        // Over the Inspector's header, left of its tab's centre: before it.
        dock.drag(h, kToolsTab, ImVec2(1112, 13));
        auto moves = of_kind<DockAction::Move>(dock.actions);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0], (DockAction::Move{Panel::Tools, Panel::Inspector, DockPlacement::tab(Panel::Inspector)}));
    }
    {
        // The dock leaves room below it: released there, Tools floats at the pointer.
        Harness h;
        DockDriver dock(default_workspace_layout().layout, Rect{0, 0, 1440, 600});
        dock.drag(h, kToolsTab, ImVec2(700, 800));
        auto floats = of_kind<DockAction::Float>(dock.actions);
        ASSERT_EQ(floats.size(), 1u);
        EXPECT_EQ(floats[0].panel, Panel::Tools);
        EXPECT_FLOAT_EQ(floats[0].rect.width, 272);
        EXPECT_FLOAT_EQ(floats[0].rect.height, 600);
        EXPECT_FLOAT_EQ(floats[0].rect.x, 700 - kToolsTab.x);
        EXPECT_FLOAT_EQ(floats[0].rect.y, 320);  // kept inside the 920-point screen
    }
    {
        // Released over its own group: nothing.
        Harness h;
        DockDriver dock(default_workspace_layout().layout);
        dock.drag(h, kToolsTab, ImVec2(100, 500));
        EXPECT_TRUE(dock.actions.empty());
    }
}

TEST(DockSurface, ClickEscapeAndCancelledDrags) {
    Harness h;
    DockDriver dock(default_workspace_layout().layout);
    dock.frame(h);
    h.click({kToolsTab.x, kToolsTab.y});
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    ASSERT_EQ(dock.actions.size(), 1u);
    EXPECT_EQ(dock.actions[0], DockAction(DockAction::Activate{Panel::Tools}));

    // Escape during the drag: the preview goes, nothing is dropped.
    dock.actions.clear();
    dock.drag(h, kToolsTab, ImVec2(1050, 400), 4, false);
    auto drag_id = tavrin::ui::dock_id(workspace_dock_id(), "drag");
    EXPECT_TRUE(h.ui().memory().get<tavrin::ui::DragState<Panel>>(drag_id));
    h.press(Key::Escape);
    dock.frame(h);
    EXPECT_FALSE(h.ui().memory().get<tavrin::ui::DragState<Panel>>(drag_id));
    EXPECT_NE(GImGui->ActiveId, tab_id(Panel::Tools));  // the toolkit's drag stopped too
    h.button({1050, 400}, false);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    EXPECT_TRUE(dock.actions.empty());

    // Losing the window's focus cancels too.
    dock.drag(h, kToolsTab, ImVec2(1050, 400), 4, false);
    h.queue(WindowFocusEvent{false});
    dock.frame(h);
    h.button({1050, 400}, false);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    EXPECT_TRUE(dock.actions.empty());
    EXPECT_FALSE(h.ui().memory().get<tavrin::ui::DragState<Panel>>(drag_id));
}

TEST(DockSurface, DocumentViewTakesOnlyEdgeDrops) {
    Harness h;
    DockLayout layout{DockNode::split(tavrin::ui::SplitAxis::Horizontal, {SplitSize::FixedFirst, 272},
                                      alone(Panel::Tools), alone(Panel::Canvas)),
                      {}};
    DockDriver centre(layout);
    centre.drag(h, kToolsTab, ImVec2(860, 460));  // the middle of the document view
    EXPECT_TRUE(of_kind<DockAction::Move>(centre.actions).empty());
    Harness h2;
    DockDriver top(layout);
    top.drag(h2, kToolsTab, ImVec2(860, 40));
    auto moves = of_kind<DockAction::Move>(top.actions);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (DockAction::Move{Panel::Tools, Panel::Canvas, DockPlacement::split(Zone::Top)}));
}

TEST(DockSurface, DividersKeepTheirSizeKind) {
    Harness h;
    DockDriver dock(default_workspace_layout().layout);
    dock.drag(h, ImVec2(274, 500), ImVec2(304, 500), 3);
    auto resized = of_kind<DockAction::ResizeSplit>(dock.actions);
    ASSERT_FALSE(resized.empty());
    EXPECT_EQ(resized.front().path, std::vector<bool>{});
    float total = 0;
    for (const auto& r : resized) {
        EXPECT_EQ(r.size.kind, SplitSize::FixedFirst);
        total = r.size.value;
    }
    EXPECT_FLOAT_EQ(total, 282);  // each frame's change is from the stored 272

    dock.actions.clear();
    dock.apply = true;
    dock.drag(h, ImVec2(1108, 500), ImVec2(1058, 500), 2);
    auto inner = of_kind<DockAction::ResizeSplit>(dock.actions);
    ASSERT_FALSE(inner.empty());
    EXPECT_EQ(inner.back().path, std::vector<bool>{true});
    EXPECT_EQ(inner.back().size.kind, SplitSize::FixedSecond);
    EXPECT_FLOAT_EQ(inner.back().size.value, 380);
    EXPECT_TRUE(of_kind<DockAction::Move>(dock.actions).empty());
}

TEST(DockSurface, ArrowKeysStepAFocusedDivider) {
    Harness h;
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // keyboard focus exists with keyboard navigation
    DockDriver dock(default_workspace_layout().layout);
    dock.frame(h);
    ImGuiID divider = tavrin::ui::dock_path_id(workspace_dock_id(), "split", {});
    h.frame([&](Context& ctx) {
        dock.draw(ctx);
        ImGui::FocusWindow(ImGui::FindWindowByName("central"));
        request_focus(ctx, divider);
    });
    dock.frame(h);  // the focused divider keeps the arrows from the toolkit's navigation from now on
    dock.actions.clear();
    h.press(Key::ArrowRight);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    auto right = of_kind<DockAction::ResizeSplit>(dock.actions);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0].size, (SplitSize{SplitSize::FixedFirst, 280}));
    dock.actions.clear();
    h.press(Key::ArrowUp);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    EXPECT_TRUE(dock.actions.empty());
    h.press(Key::ArrowLeft);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    auto left = of_kind<DockAction::ResizeSplit>(dock.actions);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].size, (SplitSize{SplitSize::FixedFirst, 264}));
}

TEST(DockSurface, FocusedTabShowsItsOutlineInsideIt) {
    Harness h;
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    DockDriver dock(default_workspace_layout().layout);
    dock.frame(h);
    // The corners drawn in the focus colour, and the box around them.
    auto outline = [&] {
        const ImU32 focus = ImGui::GetColorU32(ImGuiCol_NavHighlight);
        std::vector<ImVec2> corners;
        const ImDrawData* data = h.draw_data();
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                if (v.col == focus) corners.push_back(v.pos);
        return corners;
    };
    EXPECT_TRUE(outline().empty());
    h.frame([&](Context& ctx) {
        dock.draw(ctx);
        ImGui::FocusWindow(ImGui::FindWindowByName("central"));
        request_focus(ctx, tab_id(Panel::Tools));
    });
    dock.frame(h);
    ASSERT_TRUE(has_focus(h.ui(), tab_id(Panel::Tools)));
    const std::vector<ImVec2> corners = outline();
    ASSERT_FALSE(corners.empty());
    // A 1-point stroke lying 2 points inside the tab (which starts at the window's top-left
    // corner): from 2 to 3, drawn with the toolkit's anti-aliased lines one point wider
    // on each side.
    ImVec2 low(1e9f, 1e9f);
    for (const ImVec2& c : corners) low = ImMin(low, c);
    EXPECT_NEAR(low.x, 1, 0.01);
    EXPECT_NEAR(low.y, 1, 0.01);
    const ImRect window = ImGui::FindWindowByName("central")->Rect();
    for (const ImVec2& c : corners) EXPECT_TRUE(window.Contains(c));
}

TEST(DockSurface, InvalidInputsDrawNothing) {
    Harness h;
    DockDriver dock(default_workspace_layout().layout);
    dock.drag(h, kToolsTab, ImVec2(1050, 400), 4, false);
    auto drag_id = tavrin::ui::dock_id(workspace_dock_id(), "drag");
    ASSERT_TRUE(h.ui().memory().get<tavrin::ui::DragState<Panel>>(drag_id));
    dock.layout = DockLayout{DockNode::tabs({Panel::Tools}, 3), {}};
    dock.frame(h);
    EXPECT_EQ(dock.last.error, tavrin::ui::DockError{tavrin::ui::DockError::ActiveOutOfBounds});
    EXPECT_FALSE(h.ui().memory().get<tavrin::ui::DragState<Panel>>(drag_id));
    h.button({1050, 400}, false);
    dock.frame(h);

    dock.layout = default_workspace_layout().layout;
    tavrin::ui::DockStyle flat = tavrin::ui::dock_surface_style();
    flat.header_height = 0;
    dock.style = flat;
    dock.frame(h);
    EXPECT_EQ(dock.last.error, tavrin::ui::DockError{tavrin::ui::DockError::InvalidGeometry});
    dock.style.reset();
    dock.before_dock = [] { ImGui::SetCursorPosX(ImGui::GetWindowWidth()); };  // no width left
    dock.frame(h);
    EXPECT_EQ(dock.last.error, tavrin::ui::DockError{tavrin::ui::DockError::InvalidGeometry});

    DockDriver empty(DockLayout{});
    empty.frame(h);
    EXPECT_FALSE(empty.last.error);
    EXPECT_TRUE(empty.last.actions.empty());
}

TEST(DockSurface, TabMenu) {
    Harness h;
    DockDriver dock(default_workspace_layout().layout);
    dock.frame(h);
    h.click({kToolsTab.x, kToolsTab.y}, PointerButton::Secondary);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    dock.frame(h);  // a new popup takes a frame to find its size
    // The menu lists its entries below the tab; the first is "Float panel".
    ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) menu = w;
    ASSERT_NE(menu, nullptr);
    ImVec2 first(menu->Pos.x + 20, menu->Pos.y + ImGui::GetStyle().WindowPadding.y + 4);
    h.click({first.x, first.y});
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    auto floats = of_kind<DockAction::Float>(dock.actions);
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0].rect, (Rect{24, 0, 272, 920}));  // moved 24 and kept inside the screen
    EXPECT_EQ(dock.focused, std::vector<Panel>{Panel::Tools});
}

// The log records of the tab menu's entries, kept by a logger this test binary installs.
class KeptLog final : public zantorel::base::Logger {
public:
    bool enabled(zantorel::base::LogLevel, std::string_view) const override { return true; }
    void log(zantorel::base::LogLevel level, std::string_view target, std::string_view message) override {
        if (level == zantorel::base::LogLevel::Debug && target == "zantorel_gui::dock") lines.emplace_back(message);
    }
    void flush() override {}
    std::vector<std::string> lines;
};

KeptLog& kept_log() {
    static KeptLog* log = [] {
        auto* made = new KeptLog;  // lives until the process ends, as loggers must
        zantorel::base::set_logger(made);
        zantorel::base::set_max_level(zantorel::base::LevelFilter::Debug);
        return made;
    }();
    return *log;
}

TEST(DockSurface, TabMenuEntriesLogTheirClicksWithTheWidgetId) {
    KeptLog& log = kept_log();
    log.lines.clear();
    Harness h;
    DockDriver dock(default_workspace_layout().layout);
    dock.frame(h);
    h.click({kToolsTab.x, kToolsTab.y}, PointerButton::Secondary);
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    dock.frame(h);
    ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* w : GImGui->Windows)
        if ((w->Flags & ImGuiWindowFlags_Popup) && w->Active) menu = w;
    ASSERT_NE(menu, nullptr);
    // The third entry, below "Float panel" and "Move to group", is "Close panel".
    const float row = ImGui::GetTextLineHeightWithSpacing();
    ImVec2 close(menu->Pos.x + 20, menu->Pos.y + ImGui::GetStyle().WindowPadding.y + 2 * row + 4);
    h.click({close.x, close.y});
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    ASSERT_EQ(of_kind<DockAction::Close>(dock.actions).size(), 1u);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("dock menu: close clicked (widget 0x")) << log.lines[0];
    EXPECT_EQ(dock_event_text("float", 0x1f2e3d4c, tavrin::ui::DockClick::Double),
              "dock menu: float double-clicked (widget 0x1f2e3d4c)");
    EXPECT_EQ(dock_event_text("move-to-group", 7, tavrin::ui::DockClick::Secondary),
              "dock menu: move-to-group secondary-clicked (widget 0x00000007)");
}

// A tab group of 40 panels in a narrow window lists the tabs that don't fit behind its
// overflow button; the list scrolls within 360 points instead of growing past the window,
// and a list of two takes only its own height.
TEST(DockSurface, TheOverflowListStaysWithin360Points) {
    struct Many final : tavrin::ui::DockHost<int> {
        std::string title(const int& panel) override { return "Panel " + std::to_string(panel); }
        tavrin::ui::PanelCapabilities capabilities(const int&) override { return {}; }
        tavrin::ui::PanelSizeLimits size_limits(const int&) override { return {}; }
        void show_body(const int&) override {}
    };
    const auto popup_after_overflow_click = [](int panels, float width) {
        std::vector<int> all(static_cast<std::size_t>(panels));
        for (int i = 0; i < panels; ++i) all[static_cast<std::size_t>(i)] = i;
        const tavrin::ui::Layout<int> layout{tavrin::ui::Node<int>::tabs(all), {}};
        Many host;
        Harness h;
        std::vector<tavrin::ui::Action<int>> actions;
        const auto draw = [&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(width, 700));
            ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            ToolkitDockEnvironment env(ctx);
            tavrin::ui::DockParams<int> params;
            params.id = 77;
            for (auto& a : tavrin::ui::show_dock(env, params, layout, tavrin::ui::dock_surface_style(), host).actions)
                actions.push_back(a);
            ImGui::End();
        };
        h.frame(draw);
        h.frame(draw);
        // The overflow button sits at the right end of the header.
        h.click({width - 14, 13});
        h.frames_until_idle(draw);
        h.frame(draw);
        h.frame(draw);
        ImGuiWindow* list = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if ((w->Flags & ImGuiWindowFlags_ChildWindow) && w->Active && std::string_view(w->Name).find("hidden-tabs") != std::string_view::npos)
                list = w;
        return std::pair{list ? std::optional(std::pair{list->Size.y, list->ScrollMax.y}) : std::nullopt, actions.size()};
    };
    const auto [long_list, long_actions] = popup_after_overflow_click(40, 420);
    ASSERT_TRUE(long_list) << "no overflow list was shown";
    EXPECT_LE(long_list->first, tavrin::ui::kDockListMaxHeight);
    EXPECT_GE(long_list->first, tavrin::ui::kDockListMaxHeight - 1);
    EXPECT_GT(long_list->second, 0) << "40 hidden tabs must scroll";
    EXPECT_EQ(long_actions, 0u);
    const auto [short_list, short_actions] = popup_after_overflow_click(4, 150);
    ASSERT_TRUE(short_list);
    EXPECT_LT(short_list->first, 120);
    EXPECT_EQ(short_list->second, 0);
}

TEST(DockSurface, FloatingWindows) {
    Rect start{300, 200, 300, 400};
    DockLayout layout{alone(Panel::Canvas), {tavrin::ui::Floating<Panel>{{Panel::Tools}, 0, start}}};
    {
        // The move handle moves the window; Escape puts it back where the move began.
        Harness h;
        DockDriver dock(layout);
        dock.apply = true;
        dock.drag(h, ImVec2(305, 213), ImVec2(405, 313), 4, false);
        ASSERT_FALSE(of_kind<DockAction::MoveFloating>(dock.actions).empty());
        EXPECT_EQ(dock.last.dragging_group, Panel::Tools);
        h.press(Key::Escape);
        dock.frame(h);
        EXPECT_EQ(of_kind<DockAction::MoveFloating>(dock.actions).back().rect, start);
        h.button({405, 313}, false);
        dock.frame(h);
    }
    {
        // Released over the dock: reported as a group drop, nothing appended.
        Harness h;
        DockDriver dock(layout);
        dock.drag(h, ImVec2(305, 213), ImVec2(905, 513), 4, true);
        EXPECT_EQ(dock.last.group_drop, (tavrin::ui::GroupDrop<Panel>{Panel::Tools, 905, 513}));
    }
    {
        // The grip cannot make Tools narrower than 240 or lower than 146 points.
        Harness h;
        DockDriver dock(layout);
        dock.apply = true;
        dock.drag(h, ImVec2(594, 594), ImVec2(294, 294), 3);
        auto resized = of_kind<DockAction::MoveFloating>(dock.actions);
        ASSERT_FALSE(resized.empty());
        EXPECT_EQ(resized.back().rect, (Rect{300, 200, 240, 146}));
    }
    {
        // A window stored too narrow is drawn at its panel's minimum, and a raise request
        // reports the panel.
        Harness h;
        DockDriver dock(DockLayout{alone(Panel::Canvas), {tavrin::ui::Floating<Panel>{{Panel::Tools}, 0, {10, 10, 10, 10}}}});
        dock.raise = Panel::Tools;
        dock.frame(h);
        dock.frame(h);
        EXPECT_EQ(dock.last.focused_panel, Panel::Tools);
        ImGuiWindow* window = ImGui::FindWindowByName(
            tavrin::ui::floating_window_name(tavrin::ui::dock_id(workspace_dock_id(), "floating", Panel::Tools)).c_str());
        ASSERT_NE(window, nullptr);
        EXPECT_FLOAT_EQ(window->Size.x, 240);
        EXPECT_FLOAT_EQ(window->Size.y, 146);
    }
}

TEST(DockSurface, RowsDescribeThemselves) {
    Harness h;
    set_access_output(h.ui(), true);
    DockDriver dock(DockLayout{DockNode::split(tavrin::ui::SplitAxis::Horizontal, {},
                                               DockNode::stack({tavrin::ui::StackEntry<Panel>{Panel::Tools, true, {}},
                                                                tavrin::ui::StackEntry<Panel>{Panel::Inspector, false, {}}}),
                                               alone(Panel::Canvas)),
                               {}});
    dock.frame(h);
    const WidgetDescription* tab = access_node(h.ui(), tab_id(Panel::Tools));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role, WidgetRole::SelectableLabel);
    EXPECT_EQ(tab->label, "Tools");
    EXPECT_EQ(tab->selected, true);
    const WidgetDescription* closed = access_node(h.ui(), tab_id(Panel::Inspector));
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(closed->selected, false);
    const WidgetDescription* entry =
        access_node(h.ui(), tavrin::ui::dock_id(workspace_dock_id(), "collapse", Panel::Inspector));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->role, WidgetRole::Checkbox);
    EXPECT_EQ(entry->selected, false);
    EXPECT_EQ(entry->label, "Inspector");
    const WidgetDescription* divider =
        access_node(h.ui(), tavrin::ui::dock_path_id(workspace_dock_id(), "split", {}));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->role, WidgetRole::Slider);
    EXPECT_EQ(divider->label, "Resize panels");
    // The document view alone in its group has no tab.
    EXPECT_EQ(access_node(h.ui(), tab_id(Panel::Canvas)), nullptr);

    // Clicking "−" collapses the open entry.
    h.click({511, 13});  // the stack is drawn at its maximum width, 520
    h.frames_until_idle([&](Context& ctx) { dock.draw(ctx); });
    auto toggles = of_kind<DockAction::SetStackOpen>(dock.actions);
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_EQ(toggles[0], (DockAction::SetStackOpen{Panel::Tools, false}));
}

}  // namespace
