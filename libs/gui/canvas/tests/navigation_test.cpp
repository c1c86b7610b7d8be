// Page navigation, history, destinations, typed pages, page steps and the view keys.
#include <gtest/gtest.h>

#include <cmath>

#include "fakes.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {
namespace {

using V = render::DestinationView;

DocumentTab tab_of(std::size_t n) { return DocumentTab(DocId{1}, pages_of(n), ViewOptions{}); }

TEST(History, GoingToPagesRecordsWhereTheUserCameFrom) {
    DocumentTab tab = tab_of(10);
    tab.go_to_page(0);  // the current page: no history, but a scroll to its top
    EXPECT_TRUE(tab.back.empty());
    EXPECT_EQ(tab.scroll_target, (ScrollTarget{0, 0.0f}));
    tab.page_turn.accumulated = 12;
    tab.go_to_page(4);  // A = 0 to B = 4
    tab.go_to_page(0);  // back to A
    EXPECT_EQ(tab.back, (std::vector<std::size_t>{0, 4}));
    EXPECT_TRUE(tab.forward.empty());
    EXPECT_EQ(tab.page_turn.accumulated, 0);
    tab.go_to_page(0);
    EXPECT_EQ(tab.back, (std::vector<std::size_t>{0, 4}));
    tab.go_to_page(99);  // clamped
    EXPECT_EQ(tab.current_page, 9u);
    EXPECT_EQ(tab.page_field, "10");

    DocumentTab many = tab_of(3);
    for (int i = 0; i < 201; ++i) many.go_to_page(i % 2 == 0 ? 1 : 2);
    EXPECT_EQ(many.back.size(), 200u);
    EXPECT_EQ(many.back.front(), 1u);  // the move from page 0 fell off
    EXPECT_EQ(many.back.back(), 2u);
}

TEST(History, BackAndForward) {
    DocumentTab tab = tab_of(10);
    EXPECT_FALSE(tab.go_back_or_forward(false));
    tab.go_to_page(5);  // A = 0 -> B = 5
    tab.page_turn.accumulated = 3;
    EXPECT_TRUE(tab.go_back_or_forward(false));
    EXPECT_EQ(tab.current_page, 0u);
    EXPECT_TRUE(tab.back.empty());
    EXPECT_EQ(tab.forward, (std::vector<std::size_t>{5}));
    EXPECT_EQ(tab.page_turn.accumulated, 3);  // unchanged by history moves
    tab.go_to_page(7);  // to C
    EXPECT_TRUE(tab.forward.empty());

    // Remembered pages beyond a shortened document land on the last page.
    tab.refresh_pages(pages_of(4));
    tab.back = {8};
    EXPECT_TRUE(tab.go_back_or_forward(false));
    EXPECT_EQ(tab.current_page, 3u);
    EXPECT_EQ(tab.page_field, "4");
    EXPECT_EQ(tab.scroll_target, (ScrollTarget{3, 0.0f}));
}

struct StepCase {
    PageLayout layout;
    bool cover;
    std::size_t from;
    bool forward;
    std::size_t to;
};

TEST(PageSteps, SingleTwoUpAndCover) {
    const StepCase cases[] = {
        {PageLayout::Single, false, 0, false, 0}, {PageLayout::Single, false, 3, true, 4},
        {PageLayout::Single, false, 9, true, 9},  {PageLayout::TwoUp, false, 0, true, 2},
        {PageLayout::TwoUp, false, 1, true, 2},   {PageLayout::TwoUp, false, 1, false, 0},
        {PageLayout::TwoUp, false, 5, false, 2},  {PageLayout::TwoUp, true, 0, true, 1},
        {PageLayout::TwoUp, true, 1, true, 3},    {PageLayout::TwoUp, true, 2, true, 3},
        {PageLayout::TwoUp, true, 3, false, 1},   {PageLayout::TwoUp, true, 4, false, 1},
        {PageLayout::TwoUp, true, 1, false, 0},   {PageLayout::TwoUp, true, 2, false, 0},
    };
    for (const StepCase& c : cases) {
        DocumentTab tab = tab_of(10);
        tab.layout = c.layout;
        tab.cover = c.cover;
        tab.go_to_page(c.from);
        tab.step_page(c.forward);
        EXPECT_EQ(tab.current_page, c.to) << "from " << c.from << (c.cover ? " with cover" : "");
    }
}

TEST(PageSteps, ScrollTurnsOnlyInPageByPageLayouts) {
    DocumentTab tab = tab_of(3);
    EXPECT_FALSE(tab.turn_page_on_scroll(WheelUnit::Lines, -1, TouchPhase::Move, 1.0, true));  // continuous
    EXPECT_EQ(tab.current_page, 0u);

    tab.continuous = false;
    EXPECT_TRUE(tab.turn_page_on_scroll(WheelUnit::Lines, -1, TouchPhase::Move, 2.0, true));
    EXPECT_EQ(tab.current_page, 1u);
    tab.go_to_page(2);
    tab.scroll_target.reset();
    EXPECT_FALSE(tab.turn_page_on_scroll(WheelUnit::Lines, -1, TouchPhase::Move, 4.0, true));
    EXPECT_EQ(tab.current_page, 2u);
    // At the last page a turn has nowhere to go: the view is not sent back to the page's top.
    EXPECT_FALSE(tab.scroll_target);
}

TEST(TypedPages, LabelsNumbersAndRejections) {
    DocumentTab tab = tab_of(5);
    const std::vector<std::string> labels{"i", "II", "", "1", "2"};
    EXPECT_TRUE(tab.go_to_typed_page(" ii ", labels));
    EXPECT_EQ(tab.current_page, 1u);
    EXPECT_TRUE(tab.go_to_typed_page("1", labels));  // the label "1" wins over the number
    EXPECT_EQ(tab.current_page, 3u);
    EXPECT_TRUE(tab.go_to_typed_page("+2", {}));
    EXPECT_EQ(tab.current_page, 1u);
    for (const char* bad : {"0", "-1", "", "3a", "+", "6", "99999999999999999999999"}) {
        EXPECT_FALSE(tab.go_to_typed_page(bad, {})) << bad;
        EXPECT_EQ(tab.current_page, 1u);
    }
}

PageGeometry letter(std::uint16_t rotation = 0) {
    PageGeometry g;
    g.page_box = {0, 0, 612, 792};
    g.size = rotation % 180 ? std::array<float, 2>{792, 612} : std::array<float, 2>{612, 792};
    g.rotation = rotation;
    return g;
}

TEST(Destinations, ZoomsFitsAndPoints) {
    const std::vector<PageGeometry> pages{letter(), letter(), letter(90)};
    DocumentTab tab(DocId{1}, pages, ViewOptions{});

    tab.go_to_destination(1, V{V::Xyz{306.0f, 792.0f, 1000.0f}}, pages);
    EXPECT_EQ(tab.current_page, 1u);
    EXPECT_EQ(tab.zoom, 64.0f);
    EXPECT_EQ(tab.fit, FitMode::None);
    ASSERT_TRUE(tab.destination_target);
    EXPECT_EQ(*tab.destination_target, (DestinationTarget{true, 0.5f, true, 0.0f, 1, 70, 0}));

    tab.go_to_destination(0, V{V::Xyz{}}, pages);  // neither left nor top: only the page
    EXPECT_EQ(tab.current_page, 0u);
    EXPECT_FALSE(tab.destination_target);

    tab.go_to_destination(0, V{V::Fit{}}, pages);
    EXPECT_EQ(tab.fit, FitMode::Page);
    tab.go_to_destination(0, V{V::FitH{396.0f}}, pages);
    EXPECT_EQ(tab.fit, FitMode::Width);
    EXPECT_EQ(*tab.destination_target, (DestinationTarget{false, 0, true, 0.5f, 0, 70, 0}));
    tab.go_to_destination(0, V{V::FitV{std::nullopt}}, pages);
    EXPECT_EQ(tab.fit, FitMode::Height);
    EXPECT_FALSE(tab.destination_target);

    // A destination beyond the page list goes to the clamped page.
    tab.go_to_destination(40, V{V::Fit{}}, pages);
    EXPECT_EQ(tab.current_page, 2u);
}

TEST(Destinations, FitRectangleZoomsAndCentres) {
    const std::vector<PageGeometry> pages{letter()};
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    tab.viewport_size = {800, 600};
    tab.go_to_destination(0, V{V::FitR{100, 492, 400, 692}}, pages);  // 300 x 200 points
    EXPECT_FLOAT_EQ(tab.zoom, std::min(800 / (300 * 4.0f / 3), 600 / (200 * 4.0f / 3)));
    EXPECT_EQ(tab.fit, FitMode::None);
    ASSERT_TRUE(tab.destination_target);
    EXPECT_FLOAT_EQ(tab.destination_target->x, 250.0f / 612);
    EXPECT_FLOAT_EQ(tab.destination_target->y, 200.0f / 792);
    EXPECT_EQ(tab.destination_target->margin_x, 400);
    EXPECT_EQ(tab.destination_target->margin_y, 300);

    // Narrower than a point: no zoom change, still centred.
    tab.zoom = 1.0f;
    tab.fit = FitMode::Width;
    tab.go_to_destination(0, V{V::FitR{100, 492, 100.5f, 692}}, pages);
    EXPECT_EQ(tab.zoom, 1.0f);
    EXPECT_EQ(tab.fit, FitMode::Width);
    EXPECT_TRUE(tab.destination_target);
}

// One frame's input with the given key presses.
FrameInput keys(std::initializer_list<std::pair<Key, Modifiers>> presses) {
    FrameInput in;
    std::vector<Event> batch;
    for (const auto& [k, m] : presses) batch.push_back(KeyEvent{k, true, false, m});
    begin_frame_input(in, std::move(batch), 1.0);
    return in;
}

const Modifiers kCtrl = Modifiers::make_command();
const Modifiers kCtrlShift{.ctrl = true, .shift = true, .command = true};

TEST(ViewKeys, FindRotationAndZoom) {
    DocumentTab tab = tab_of(5);
    tab.viewport = {{0, 0}, {800, 600}};
    auto in = keys({{Key::F, kCtrl}});
    tab.handle_view_keys(in, true);  // Ctrl+F works even with a focused widget
    ASSERT_TRUE(tab.find);
    EXPECT_TRUE(tab.find->focus);

    in = keys({{Key::Plus, kCtrlShift}});
    tab.handle_view_keys(in, true);
    EXPECT_EQ(tab.rotation, 0);  // nothing else while a widget has the focus
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.rotation, 90);
    EXPECT_EQ(tab.zoom, 1.0f);  // the rotation consumed it: no zoom step
    in = keys({{Key::Minus, kCtrlShift}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.rotation, 0);

    in = keys({{Key::Equals, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.zoom, 1.25f);
    EXPECT_EQ(tab.fit, FitMode::None);
    in = keys({{Key::Num0, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.fit, FitMode::Page);
    in = keys({{Key::Num1, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.zoom, 1.0f);
    EXPECT_EQ(tab.fit, FitMode::None);
    in = keys({{Key::Num2, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.fit, FitMode::Width);

    tab.organize = true;
    tab.grid_zoom = 2.0f;
    in = keys({{Key::Plus, kCtrl}, {Key::Num0, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.grid_zoom_request, 1.0f);  // the later key wins
    in = keys({{Key::Minus, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.grid_zoom_request, 1.6f);
}

TEST(ViewKeys, CtrlBracketsGoBackAndForward) {
    DocumentTab tab = tab_of(5);
    tab.go_to_page(3);
    auto in = keys({{Key::OpenBracket, kCtrl}});
    tab.handle_view_keys(in, true);
    EXPECT_EQ(tab.current_page, 3u) << "not while a widget has the focus";
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 0u);
    in = keys({{Key::CloseBracket, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 3u);
    in = keys({{Key::OpenBracket, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 3u) << "a bracket without Ctrl is no shortcut";
}

TEST(ViewKeys, EscapeClearsSelectionThenFindOrCancelsAnOperation) {
    DocumentTab tab = tab_of(5);
    tab.find = find_state("x");
    tab.text_selection = PageTextSelection{0, GlyphRange{0, 2}};
    auto in = keys({{Key::Escape, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_FALSE(tab.text_selection);
    EXPECT_TRUE(tab.find);
    tab.handle_view_keys(in, false);
    EXPECT_FALSE(tab.find);

    tab.page_operation_running = true;
    tab.text_selection = PageTextSelection{0, GlyphRange{0, 2}};
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.page_command.command, PageCommandCode::CancelOperation);
    EXPECT_TRUE(tab.text_selection);
}

TEST(ViewKeys, FindHitsHomeAndEnd) {
    DocumentTab tab = tab_of(5);
    tab.page_texts[1] = text_of({"ab ab"});
    tab.find = find_state("ab");
    tab.run_find();
    ASSERT_EQ(tab.find->hits.size(), 2u);
    EXPECT_EQ(tab.find->current, 0u);
    // Ctrl+G and F3 step forward, Ctrl+Shift+G and Shift+F3 back, wrapping around.
    const std::pair<Key, Modifiers> steps[] = {{Key::G, kCtrl}, {Key::G, kCtrlShift}, {Key::F3, {}},
                                               {Key::F3, Modifiers::make_shift()}, {Key::F3, Modifiers::make_shift()}};
    const std::size_t expected[] = {1, 0, 1, 0, 1};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        auto in = keys({steps[i]});
        tab.handle_view_keys(in, false);
        EXPECT_EQ(tab.find->current, expected[i]) << "step " << i;
    }
    tab.find->current = 0;
    auto in = keys({{Key::F3, kCtrl}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.find->current, 0u) << "Ctrl+F3 is no find key";

    in = keys({{Key::End, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 4u);
    in = keys({{Key::Home, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 0u);
}

TEST(ViewKeys, PageAndScrollKeys) {
    DocumentTab tab = tab_of(5);
    tab.viewport_size = {800, 600};
    auto in = keys({{Key::PageDown, {}}});
    tab.handle_view_keys(in, false);  // continuous: scrolls by the viewport less 40
    EXPECT_EQ(tab.scroll_delta, 560);
    EXPECT_EQ(tab.current_page, 0u);
    in = keys({{Key::PageDown, kCtrl}});
    tab.handle_view_keys(in, false);  // with Ctrl it turns the page
    EXPECT_EQ(tab.current_page, 1u);
    EXPECT_EQ(tab.scroll_delta, 560);
    in = keys({{Key::ArrowRight, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 2u);
    in = keys({{Key::ArrowDown, {}}, {Key::ArrowUp, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.scroll_delta, 560);

    tab.viewport_size = {800, 30};
    tab.scroll_delta = 0;
    in = keys({{Key::PageUp, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.scroll_delta, -40);

    // Page by page: PageDown turns; arrows turn at the page's edges.
    tab.continuous = false;
    tab.scroll_delta = 0;
    in = keys({{Key::PageDown, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 3u);
    EXPECT_EQ(tab.scroll_delta, 0);

    tab.scroll_target.reset();
    tab.edge_page = 3;
    tab.at_top = false;
    tab.at_bottom = false;
    in = keys({{Key::ArrowDown, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.scroll_delta, 40);
    EXPECT_EQ(tab.current_page, 3u);

    tab.at_bottom = true;
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 4u);
    EXPECT_FALSE(tab.at_top);

    tab.scroll_target.reset();
    tab.edge_page = 4;
    tab.at_top = true;
    in = keys({{Key::ArrowUp, {}}});
    tab.handle_view_keys(in, false);
    EXPECT_EQ(tab.current_page, 3u);
    EXPECT_EQ(tab.scroll_target, (ScrollTarget{3, 1.0f}));  // the previous page shows its bottom
}

}  // namespace
}  // namespace zantorel::gui::canvas
