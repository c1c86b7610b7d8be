// The page view played frame by frame in a headless toolkit: fitting, scrolling and
// zooming, page turning, the input gate, placement, rasters on the pages, bars and
// notices, and the hooks of later steps.
#include <gtest/gtest.h>

#include <cmath>

#include "document_state.hpp"
#include "engine_fixture.hpp"
#include "page_view_fixture.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/canvas/layout.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::gui::canvas {
namespace {

using testing::PageViewRun;
using testing::uniform_pages;

constexpr float kLetterWidth = 612, kLetterHeight = 792;

// Texture ids the last frame painted with.
std::vector<std::uint64_t> painted_textures(const ImDrawData* data) {
    std::vector<std::uint64_t> out;
    if (!data || !data->Valid) return out;
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
            out.push_back(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId)));
    return out;
}

TEST(PageView, FirstFrameFitsTheWidthAndShowsTheTopLeft) {
    PageViewRun run(uniform_pages(16, kLetterWidth, kLetterHeight));
    run.frame();
    DocumentTab& tab = run.tab();
    EXPECT_NEAR(tab.zoom, 1300.0 / (612.0 * 4 / 3), 1e-5);
    EXPECT_TRUE(tab.laid_out);
    const std::optional<Rect> first = run.drawn(0);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->min.y, 28);
    EXPECT_NEAR(first->width(), 1300, 0.01);
    EXPECT_EQ(tab.current_page, 0u);
    EXPECT_EQ(tab.page_field, "1");
    // Pages on screen and the next one within the margin want rasters at the view's scale.
    ASSERT_FALSE(tab.wanted.empty());
    EXPECT_EQ(tab.wanted.front().page, 0u);
    EXPECT_EQ(tab.wanted.front().key, scale_key(tab.raster_scale));
}

ViewOptions at_zoom(float zoom, bool continuous = true) {
    return ViewOptions{zoom, FitMode::None, PageLayout::Single, continuous, false};
}

TEST(PageView, TheLastPageOfALongDocumentAtZoom64KeepsItsDevicePixel) {
    // 1,321 letter pages at 6400 %: the last page starts about 89 million points down,
    // where a float steps by 8 points.
    PageViewRun run(uniform_pages(1321, kLetterWidth, kLetterHeight), at_zoom(64));
    run.frame();
    run.tab().go_to_page(1320);
    run.frame();
    const std::optional<Rect> first = run.drawn(1320);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->min.y, 14);  // a scroll target puts the page top 14 points down
    for (int i = 0; i < 5; ++i) {
        run.frame();
        ASSERT_TRUE(run.drawn(1320));
        EXPECT_EQ(*run.drawn(1320), *first);
    }
    // Small scrolls move it by exactly their amount.
    run.tab().scroll_delta = 1;
    run.frame();
    EXPECT_EQ(run.drawn(1320)->min.y, 13);
    run.harness.move_to({700, 400});
    run.harness.wheel({0, -0.5f}, WheelUnit::Lines);  // 20 points down the document
    run.frame();
    EXPECT_EQ(run.drawn(1320)->min.y, -7);
    run.frames(3);
    EXPECT_EQ(run.drawn(1320)->min.y, -7);
    EXPECT_EQ(run.tab().current_page, 1320u);
}

TEST(PageView, WheelScrollsTheViewItselfAndHidesTheToolkitsScrolling) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    run.frame();
    run.harness.move_to({700, 400});
    run.frame();
    run.harness.wheel({0, -2}, WheelUnit::Lines);
    std::optional<Vec2> left_for_toolkit;
    run.harness.frame([&](Context& ui) {
        testing::central_area(ui, [&](Context& c) { page_view(run.app, 0, c); });
        left_for_toolkit = ui.input().scroll_delta;
    });
    EXPECT_EQ(run.tab().last_scroll_offset.y, 80);
    EXPECT_EQ(left_for_toolkit, (Vec2{0, 0}));
    EXPECT_NEAR(run.tab().wheel_scroll_until, run.harness.time() + 0.25, 1e-9);
    // Over the view's edge the content stops.
    run.harness.wheel({0, 1000}, WheelUnit::Lines);
    run.frame();
    EXPECT_EQ(run.tab().last_scroll_offset.y, 0);
}

TEST(PageView, WheelOverAListOpenAboveThePagesScrollsTheListAndLeavesThePages) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    float list_scroll = 0;
    const auto pages_and_list = [&](Context& ui) {
        testing::central_area(ui, [&](Context& c) { page_view(run.app, 0, c); });
        // A drop-down's list standing over the pages, longer than its box.
        ImGui::SetNextWindowPos(ImVec2(600, 300));
        ImGui::SetNextWindowSize(ImVec2(200, 160));
        ImGui::Begin("open-list", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        for (int i = 0; i < 40; ++i) ImGui::TextUnformatted("entry");
        list_scroll = ImGui::GetScrollY();
        ImGui::End();
    };
    // Two lines of the wheel at `pointer`, the pointer resting there a frame before.
    const auto wheel_at = [&](Vec2 pointer) {
        run.harness.move_to(pointer);
        run.harness.frame(pages_and_list);
        run.harness.wheel({0, -2}, WheelUnit::Lines);
        run.harness.frame(pages_and_list);
        run.harness.frame(pages_and_list);
    };
    run.harness.frame(pages_and_list);
    wheel_at({700, 380});
    EXPECT_EQ(run.tab().last_scroll_offset.y, 0);
    EXPECT_GT(list_scroll, 0);
    // Beside the list the wheel scrolls the pages as before.
    const float scrolled = list_scroll;
    wheel_at({300, 380});
    EXPECT_EQ(run.tab().last_scroll_offset.y, 80);
    EXPECT_EQ(list_scroll, scrolled);
}

TEST(PageView, WheelZoomKeepsThePointUnderThePointerAndFollowsTheGate) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    run.frame();
    const Vec2 pointer{720, 500};  // the pages are centred: only their middle keeps its place across
    run.harness.move_to(pointer);
    run.frame();
    auto page_point = [&] {
        for (const auto& [page, drawn] : run.tab().pages_on_screen)
            if (drawn.rect.contains(pointer)) return std::pair{page, screen_to_page_point(drawn, pointer)};
        return std::pair{std::size_t{99}, Vec2{}};
    };
    const auto before = page_point();

    run.app.view_state.modal_dialog_open = true;
    run.harness.wheel({0, 1}, WheelUnit::Lines, Modifiers::make_command());
    run.frame();
    EXPECT_EQ(run.tab().zoom, 1);

    // With only a prompt open the wheel still zooms; the pages take no other input.
    run.app.view_state.modal_dialog_open = false;
    run.app.view_state.prompt_open = true;
    run.harness.wheel({0, 1}, WheelUnit::Lines, Modifiers::make_command());
    run.frame();
    EXPECT_NEAR(run.tab().zoom, std::exp(40.0f / 200), 1e-5);
    EXPECT_EQ(run.tab().fit, FitMode::None);
    const auto after = page_point();
    EXPECT_EQ(after.first, before.first);
    EXPECT_NEAR(after.second.x, before.second.x, 1);
    EXPECT_NEAR(after.second.y, before.second.y, 1);
}

TEST(PageView, ABlockedViewNeitherScrollsByWheelNorTurnsPages) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight),
                    ViewOptions{1, FitMode::Page, PageLayout::Single, false, false});
    run.frame();
    run.harness.move_to({700, 400});
    run.frame();
    run.app.view_state.modal_dialog_open = true;
    run.harness.wheel({0, -1}, WheelUnit::Lines);
    run.frame();
    EXPECT_EQ(run.tab().current_page, 0u);
    run.app.view_state.modal_dialog_open = false;
    run.harness.frame({}, 1.0);  // a pause between notches
    run.harness.wheel({0, -1}, WheelUnit::Lines);
    run.frame();
    EXPECT_EQ(run.tab().current_page, 1u);
    EXPECT_EQ(run.tab().page_field, "2");
    ASSERT_TRUE(run.drawn(1));
    EXPECT_FALSE(run.drawn(0));
}

TEST(PageView, APageTallerThanTheViewScrollsInsteadOfTurning) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(2, false));
    run.frame();
    run.harness.move_to({700, 400});
    run.frame();
    run.harness.wheel({0, -1}, WheelUnit::Lines);
    run.frame();
    EXPECT_EQ(run.tab().current_page, 0u);
    EXPECT_EQ(run.tab().last_scroll_offset.y, 40);
    EXPECT_EQ(run.tab().at_top, false);
    // Scrolling never changes the current page of page-by-page reading.
    run.harness.wheel({0, -100}, WheelUnit::Lines);
    run.frame();
    EXPECT_EQ(run.tab().current_page, 0u);
    EXPECT_EQ(run.tab().at_bottom, true);
}

TEST(PageView, PagesWithin400PointsAreDrawnAndWantedButNotOnScreen) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    run.frame();
    const double bottom0 = 28 + 792 * 4.0 / 3;  // page 0's bottom in the content
    auto wants_page0 = [&] {
        return std::ranges::any_of(run.tab().wanted, [](const RasterRequest& r) { return r.page == 0 && !extracts_text(r); });
    };
    run.tab().last_scroll_offset.y = bottom0 + 399;
    run.frame();
    EXPECT_TRUE(wants_page0());
    EXPECT_FALSE(run.drawn(0));
    EXPECT_FALSE(run.tab().visible_pages.contains(0));
    run.tab().last_scroll_offset.y = bottom0 + 401;
    run.frame();
    EXPECT_FALSE(wants_page0());
    run.tab().last_scroll_offset.y = bottom0;  // the page's bottom on the view's top edge
    run.frame();
    EXPECT_TRUE(run.drawn(0));
    EXPECT_EQ(run.tab().current_page, 1u);
}

TEST(PageView, RastersArriveAndArePaintedPixelForPixel) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    run.plan = true;
    run.source.answer = [](const RasterRequest& r) {
        return testing::ScriptedSource::raster_for(r, render::pixel_extent(612, r.scale),
                                                   render::pixel_extent(792, r.scale));
    };
    run.frames(3);
    const CachedRaster* raster = run.tab().page_rasters.find(0);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->key, scale_key(4.0f / 3));
    const auto painted = painted_textures(run.harness.draw_data());
    EXPECT_NE(std::ranges::find(painted, raster->texture->toolkit_id()), painted.end());
    EXPECT_FALSE(run.tab().awaiting_rasters.contains(0));
}

// The view asks nothing of its host while it draws: its first part lays the tab out and
// says whether this is the tab's first layout; what the host puts into the tab then (the
// first page's raster, drawn while the document was read) is painted by the second part
// in the same frame.
TEST(PageView, TheFirstLayoutLetsTheHostTakeTheFirstPageBeforeThePagesAreDrawn) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    run.source.answer = [](const RasterRequest& r) {
        return testing::ScriptedSource::raster_for(r, render::pixel_extent(612, r.scale),
                                                   render::pixel_extent(792, r.scale));
    };
    std::vector<bool> first_layouts;
    const auto frame = [&] {
        frame_counters() = {};
        run.harness.frame([&](Context& ui) {
            run.tab().begin_frame();
            testing::central_area(ui, [&](Context& c) {
                PageViewStart start = begin_page_view(run.app, 0, c);
                first_layouts.push_back(start.first_layout);
                if (start.first_layout) {
                    EXPECT_FALSE(run.tab().laid_out);
                    EXPECT_FLOAT_EQ(run.tab().raster_scale, 4.0f / 3) << "the scale is known before the pages";
                    const RasterServices services{run.textures, nullptr, {}, [](const std::string&) {}};
                    take_first_page_ahead(run.tab(), run.app.pages, 16384, run.source, services);
                    EXPECT_TRUE(run.tab().page_rasters.find(0));
                }
                PageViewRequests requests = draw_view_pages(run.app, 0, c, std::move(start));
                apply_view_requests(run.tab(), requests);
            });
        });
    };
    frame();
    EXPECT_TRUE(run.tab().laid_out);
    EXPECT_TRUE(frame_counters().first_page_exact) << "the first laid-out frame paints the page taken ahead";
    const CachedRaster* raster = run.tab().page_rasters.find(0);
    ASSERT_TRUE(raster);
    const auto painted = painted_textures(run.harness.draw_data());
    EXPECT_NE(std::ranges::find(painted, raster->texture->toolkit_id()), painted.end());
    frame();
    EXPECT_EQ(first_layouts, (std::vector<bool>{true, false}));
}

TEST(PageView, NoPagesShowsOnlyTheMessageAndAClosedDocumentNothing) {
    PageViewRun run(uniform_pages(1, kLetterWidth, kLetterHeight));
    run.app.pages.clear();
    run.tab().gesture.panning = true;
    engine::document_state(run.app.open_document).summary.notices = {"a notice"};
    run.frame();
    EXPECT_FALSE(run.tab().gesture.panning);
    EXPECT_TRUE(run.tab().drawn_pages.empty());
    EXPECT_FALSE(run.tab().laid_out);
    run.app.pages = uniform_pages(1, kLetterWidth, kLetterHeight);
    run.app.document_open = false;
    run.frame();
    EXPECT_FALSE(run.tab().laid_out);
}

TEST(PageView, TheOrganiseViewKeepsTheBarsAndDrawsNoPages) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight));
    run.tab().organize = true;
    run.tab().file_changed = true;
    run.frame();
    EXPECT_TRUE(run.tab().drawn_pages.empty());
    EXPECT_GT(run.harness.vertex_count(), 0);  // the file-changed bar
}

TEST(PageView, TheFileChangedBarTakesItsHeightAndAsksForAReload) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    run.tab().file_changed = true;
    run.frame();
    const float top = run.tab().viewport.min.y;
    EXPECT_GE(top, 42);  // 7 + 28 + 7
    // Reload: the button left of "x" at the right end.
    run.harness.click({1440 - 14 - 22 - 8 - 12, 21});
    run.frames(2);
    ASSERT_EQ(run.app.requests.size(), 1u);
    EXPECT_EQ(run.app.requests[0].kind, NoticeRequest::Kind::Reload);
    EXPECT_TRUE(run.tab().file_changed);  // until the reloaded tab replaces this one
    run.harness.click({1440 - 14 - 11, 21});
    run.frames(3);
    EXPECT_FALSE(run.tab().file_changed);
    EXPECT_EQ(run.tab().viewport.min.y, 0);
}

TEST(PageView, DismissingTheNoticeHidesItForTheTab) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    engine::document_state(run.app.open_document).summary.notices = {"Fonts were substituted."};
    run.frame();
    EXPECT_GT(run.tab().viewport.min.y, 0);
    run.harness.click({1440 - 14 - 11, 21});
    run.frames(3);
    EXPECT_TRUE(run.tab().notices_dismissed);
    EXPECT_EQ(run.tab().viewport.min.y, 0);
    EXPECT_TRUE(run.app.requests.empty());
}

TEST(PageView, FindRunsAChangedQuery) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    FindState find;
    find.query = "pages";
    find.in_search_panel = true;
    run.tab().find = find;
    run.frame();
    EXPECT_FALSE(run.tab().find->in_search_panel);  // the search panel is not shown
    EXPECT_EQ(run.tab().find->searched_query, "pages");
}

TEST(PageView, TheFindBarHandsTheTypedQueryToTheTab) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    FindState find;
    find.focus = true;
    run.tab().find = find;
    run.frames(2);
    EXPECT_FALSE(run.tab().find->focus);  // the field took the keyboard once
    run.harness.type("pages");
    run.frames(3);
    EXPECT_EQ(run.tab().find->query, "pages");
    EXPECT_EQ(run.tab().find->searched_query, "pages");
    run.harness.press(Key::Escape);
    run.frames(3);
    EXPECT_FALSE(run.tab().find.has_value());
}

TEST(PageView, TheCameraBarsCommandReachesTheTab) {
    PageViewRun run(uniform_pages(3, kLetterWidth, kLetterHeight), at_zoom(1));
    set_access_output(run.harness.ui(), true);
    run.app.view_state.camera_corners_tool = true;
    run.tab().camera_capture = CameraCapture{};
    run.frames(2);
    std::optional<Rect> cancel;
    const AccessTree* tree = access_tree(run.harness.ui());
    for (const auto& [id, w] : tree->nodes)
        if (w.label == "Cancel" && tree->places.at(id).bounds) cancel = tree->places.at(id).bounds;
    ASSERT_TRUE(cancel);
    run.harness.click((cancel->min + cancel->max) * 0.5f);
    run.frames(3);
    EXPECT_EQ(run.tab().page_command.command, PageCommandCode::CancelOperation);
}

// The tab's one edit goes through the page view: an edit queued before the frame stays
// unless a tool of the view queues another, and of two tools in one frame the later wins.
TEST(PageView, TheLastEditQueuedInAFrameIsTheOneLeftInTheTab) {
    PageViewRun run(uniform_pages(2, kLetterWidth, kLetterHeight), at_zoom(1));
    run.frames(2);
    run.tab().pending_edit = engine::Edit(engine::edits::RotatePages{{0}, 90});
    run.frame();
    ASSERT_TRUE(run.tab().pending_edit) << "nothing in the view asked for another";
    EXPECT_TRUE(run.tab().pending_edit->get_if<engine::edits::RotatePages>());

    run.app.view_state.tool = PageTool::Link;
    run.tab().selected_link = PageLink{1, 4};
    run.harness.press(Key::Delete);
    run.frames(2);
    ASSERT_TRUE(run.tab().pending_edit);
    const auto* link = run.tab().pending_edit->get_if<engine::edits::DeleteLink>();
    ASSERT_TRUE(link) << "the link tool's edit replaces the one queued before";
    EXPECT_EQ(link->page, 1u);

    // One Delete for the link tool's link and for the selected fields: the link's
    // deletion is queued first, the fields' after it.
    run.app.view_state.form_preparation = true;
    run.tab().selected_link = PageLink{1, 4};
    run.tab().field_selection.primary = FieldKey{"name", 0};
    run.harness.press(Key::Delete);
    run.frames(2);
    EXPECT_FALSE(run.tab().selected_link) << "the link tool took the key as well";
    ASSERT_TRUE(run.tab().pending_edit);
    const auto* field = run.tab().pending_edit->get_if<engine::edits::DeleteField>();
    ASSERT_TRUE(field) << "the later writer wins";
    EXPECT_EQ(field->name, "name");
}

TEST(PageView, TheHandToolAndTheScrollBarMoveTheView) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    run.app.view_state.hand_tool = true;
    run.frame();
    run.harness.move_to({700, 500});
    run.harness.button({700, 500}, true);
    run.frame();
    run.harness.move_to({700, 400});
    run.frame();
    run.harness.move_to({700, 300});
    run.frame();
    run.harness.button({700, 300}, false);
    run.frame();
    EXPECT_EQ(run.tab().last_scroll_offset.y, 200);

    // A press on the vertical bar's track far below the handle brings the handle there.
    run.app.view_state.hand_tool = false;
    const double before = run.tab().last_scroll_offset.y;
    run.harness.move_to({1440 - 5, 900});
    run.harness.button({1440 - 5, 900}, true);
    run.frame();
    run.harness.button({1440 - 5, 900}, false);
    run.frame();
    EXPECT_GT(run.tab().last_scroll_offset.y, before + 1000);
}

TEST(PageView, ThePageFieldIsLeftAloneWhileItIsEdited) {
    PageViewRun run(uniform_pages(5, kLetterWidth, kLetterHeight), at_zoom(1));
    std::string field = "1";
    auto draw = [&](Context& ui) {
        testing::central_area(ui, [&](Context& c) { page_view(run.app, 0, c); });
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::Begin("toolbar", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::PushOverrideID(page_input_scope());
        ImGui::SetNextItemWidth(60);
        ImGui::InputText(kPageInputLabel, &field);
        ImGui::PopID();
        ImGui::End();
    };
    run.harness.frame(draw);
    run.harness.frame(draw);  // the toolbar is measured before it shows
    run.harness.click({40, 30});
    run.harness.frames_until_idle(draw);
    run.harness.frame(draw);
    ASSERT_TRUE(has_focus(run.harness.ui(), page_input_id()));
    run.tab().scroll_delta = 3000;
    run.harness.frame(draw);
    EXPECT_GT(run.tab().current_page, 1u);
    EXPECT_EQ(run.tab().page_field, "1");
}

// A secondary click on a page opens its context menu there; the focused form field's
// "Properties…" comes back as the frame's request and closes the menu.
TEST(PageView, ASecondaryClickOpensTheContextMenuOfTheFocusedField) {
    PageViewRun run(uniform_pages(1, kLetterWidth, kLetterHeight), at_zoom(1));
    run.app.view_state.form_preparation = true;
    run.tab().field_selection.primary = FieldKey{"name", 0};
    PageViewRequests asked;
    auto draw = [&](Context& ui) {
        testing::central_area(ui, [&](Context& c) {
            PageViewRequests r = page_view(run.app, 0, c);
            if (r.menu.field) asked = std::move(r);
        });
    };
    run.harness.frames_until_idle(draw);
    const std::optional<Rect> page = run.drawn(0);
    ASSERT_TRUE(page);
    const Vec2 at{page->min.x + 100, page->min.y + 100};
    run.harness.click(at, PointerButton::Secondary);
    run.harness.frames_until_idle(draw);
    ASSERT_TRUE(run.tab().menu_anchor);
    EXPECT_EQ(run.tab().menu_anchor->page, 0u);
    EXPECT_NEAR(run.tab().menu_anchor->y, kLetterHeight - 75, 1) << "100 screen points are 75 page points down";
    for (int i = 0; i < 3; ++i) run.harness.frame(draw);  // the menu is measured before it shows
    // The first row, "Properties…", sits just inside the menu's corner.
    run.harness.click({at.x + 20, at.y + 12});
    run.harness.frames_until_idle(draw);
    ASSERT_TRUE(asked.menu.field);
    EXPECT_TRUE(std::holds_alternative<FieldMenuRequest::OpenProperties>(asked.menu.field->value));
    EXPECT_EQ(run.tab().field_selection.primary, (FieldKey{"name", 0})) << "the properties keep the selection";
}

// A finger resting on a page is the context-menu gesture: the menu is anchored there and
// the comment layer keeps the point; lifting the finger is no click.
TEST(PageView, ALongTouchAnchorsTheContextMenuAndItsReleaseIsNoClick) {
    PageViewRun run(uniform_pages(1, kLetterWidth, kLetterHeight), at_zoom(1));
    run.frames(3);
    const std::optional<Rect> page = run.drawn(0);
    ASSERT_TRUE(page);
    const Vec2 at{page->min.x + 100, page->min.y + 100};
    run.harness.move_to(at);
    run.harness.queue(PointerButtonEvent{at, PointerButton::Primary, true, {}, true});
    run.frames(4, 0.1);
    EXPECT_FALSE(run.tab().menu_anchor) << "0.3 s is no long touch";
    run.frames(3, 0.1);
    ASSERT_TRUE(run.tab().menu_anchor);
    EXPECT_NEAR(run.tab().menu_anchor->y, kLetterHeight - 75, 1);
    ASSERT_TRUE(run.tab().comments.context_point);
    EXPECT_NEAR(run.tab().comments.context_point->point.y, kLetterHeight - 75, 1);
    run.tab().comments.selection = comments::CommentRef{0, 99};
    run.harness.queue(PointerButtonEvent{at, PointerButton::Primary, false, {}, true});
    run.frame();
    EXPECT_TRUE(run.tab().comments.selection) << "a click on nothing would have cleared it";
}

// One letter page with a link across (100, 600)-(200, 620) and a sticky note at
// (300, 300)-(320, 320), object 5.
base::SharedBytes annotated_letter_pdf() {
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>",
         "<< /Type /Annot /Subtype /Link /Rect [100 600 200 620] /Border [0 0 0] /Dest [3 0 R /XYZ 0 792 0] >>",
         "<< /Type /Annot /Subtype /Text /Rect [300 300 320 320] /Contents (hi) /T (Ann) /NM (n1) >>"});
}

// What the pointer tools and the comment layer ask of the application comes back from
// the page view in the frame of the gesture, and in no later frame: the tab keeps no slot
// for it, and nothing else of the tab is asked to change.
TEST(PageView, TheToolsRequestsComeBackFromTheViewOnce) {
    enum class Asked : std::uint8_t { Area, LinkOpened, NewLink, Marks, LinkMenu, Attach, Properties, MakeDefault };
    struct Gesture {
        PageViewRun& run;
        Rect page;
        Vec2 at(double x, double y) const {
            const float s = page.width() / kLetterWidth;
            return {page.min.x + static_cast<float>(x) * s, page.min.y + static_cast<float>(kLetterHeight - y) * s};
        }
        void click(Vec2 p) { run.click_at(p); }
        void drag(Vec2 from, Vec2 to) { run.drag_between(from, to, 3); }
        // A secondary click at `p`, then a click on the menu's row `label`.
        void menu(Vec2 p, std::string_view label) {
            run.click_at(p, PointerButton::Secondary, {}, 6);  // the menu is measured before it shows
            const std::optional<Rect> row = run.widget(label);
            ASSERT_TRUE(row) << label;
            click((row->min + row->max) * 0.5f);
        }
    };
    struct Case {
        const char* what;
        PageTool tool;
        std::uint8_t kind;
        Asked asked;
        std::function<void(Gesture&)> gesture;
    };
    const auto attach_tool = static_cast<std::uint8_t>(settings::CommentTool::Attachment);
    const Case cases[] = {
        {"a click with the marquee zoom", PageTool::MarqueeZoom, 0, Asked::Area,
         [](Gesture& g) { g.click(g.at(300, 500)); }},
        // The second click comes after the toolkit's double-click time and within the link
        // tool's half second.
        {"a second click on a link with the link tool", PageTool::Link, 0, Asked::LinkOpened,
         [](Gesture& g) {
             g.click(g.at(150, 610));
             g.run.frames(18);
             g.click(g.at(150, 610));
         }},
        {"a drag of the link tool", PageTool::Link, 0, Asked::NewLink,
         [](Gesture& g) { g.drag(g.at(300, 450), g.at(420, 400)); }},
        {"a drag of the redaction tool", PageTool::RedactMarking, 0, Asked::Marks,
         [](Gesture& g) { g.drag(g.at(300, 450), g.at(400, 350)); }},
        {"the link menu's Properties", PageTool::Select, 0, Asked::LinkMenu,
         [](Gesture& g) { g.menu(g.at(150, 610), "Properties\u2026"); }},
        {"a click of Attach file", PageTool::Comment, attach_tool, Asked::Attach,
         [](Gesture& g) { g.click(g.at(200, 200)); }},
        {"the comment menu's Properties", PageTool::Select, 0, Asked::Properties,
         [](Gesture& g) { g.menu(g.at(310, 310), "Properties\u2026"); }},
        {"the comment menu's Make Current Properties Default", PageTool::Select, 0, Asked::MakeDefault,
         [](Gesture& g) { g.menu(g.at(310, 310), "Make Current Properties Default"); }},
    };
    engine::Engine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageViewRun run(uniform_pages(1, kLetterWidth, kLetterHeight), at_zoom(1));
        auto opened =
            engine::prepare_open(engine.open_context(), engine::OpenRequest::memory("a.pdf", annotated_letter_pdf()));
        ASSERT_TRUE(opened);
        run.app.open_document = std::move(*opened);
        ASSERT_EQ(run.app.open_document.summary().links.size(), 1u);
        ASSERT_EQ(run.app.open_document.summary().comments.size(), 1u);
        set_access_output(run.harness.ui(), true);
        run.app.view_state.tool = c.tool;
        run.app.view_state.tool_kind = c.kind;
        run.app.view_state.text_tool = c.tool == PageTool::Select;
        if (c.asked == Asked::Properties || c.asked == Asked::MakeDefault)
            run.tab().comments.selection = comments::CommentRef{0, 5};
        std::vector<Asked> seen;
        PageViewRequests got;
        run.asked = [&](const PageViewRequests& r) {
            const std::pair<bool, Asked> kinds[] = {
                {r.tools.area_done.has_value(), Asked::Area},    {r.tools.link_to_edit.has_value(), Asked::LinkOpened},
                {r.tools.new_link_area.has_value(), Asked::NewLink}, {r.tools.marks.has_value(), Asked::Marks},
                {r.menu.link_properties.has_value(), Asked::LinkMenu}, {r.comments.attach.has_value(), Asked::Attach},
                {r.comments.properties.has_value(), Asked::Properties},
                {r.comments.make_default.has_value(), Asked::MakeDefault}};
            for (const auto& [present, kind] : kinds)
                if (present) {
                    seen.push_back(kind);
                    got.tools = r.tools;
                    got.menu.link_properties = r.menu.link_properties;
                    got.comments = r.comments;
                }
        };
        run.frames(3);
        const std::optional<Rect> page = run.drawn(0);
        ASSERT_TRUE(page);
        Gesture g{run, *page};
        c.gesture(g);
        run.frames(3);
        EXPECT_EQ(seen, std::vector<Asked>{c.asked}) << "asked once, in one frame";
        EXPECT_FALSE(run.tab().pending_edit) << "no edit goes with it";
        switch (c.asked) {
            case Asked::Area:
                ASSERT_TRUE(got.tools.area_done);
                EXPECT_NEAR(got.tools.area_done->page_rect[0], 300, 1);
                break;
            case Asked::LinkOpened: EXPECT_EQ(got.tools.link_to_edit, (PageLink{0, 0})); break;
            case Asked::NewLink:
                ASSERT_TRUE(got.tools.new_link_area);
                EXPECT_NEAR(got.tools.new_link_area->rect.x0, 300, 1);
                EXPECT_NEAR(got.tools.new_link_area->rect.y0, 400, 1);
                break;
            case Asked::Marks:
                ASSERT_TRUE(got.tools.marks);
                ASSERT_EQ(got.tools.marks->rects.size(), 1u);
                EXPECT_NEAR(got.tools.marks->rects[0][2], 400, 1);
                break;
            case Asked::LinkMenu: EXPECT_EQ(got.menu.link_properties, (PageLink{0, 0})); break;
            case Asked::Attach:
                ASSERT_TRUE(got.comments.attach);
                EXPECT_NEAR(got.comments.attach->point.y, 200, 1);
                break;
            case Asked::Properties: EXPECT_EQ(got.comments.properties, (comments::CommentRef{0, 5})); break;
            case Asked::MakeDefault: EXPECT_EQ(got.comments.make_default, (comments::CommentRef{0, 5})); break;
        }
    }
}

}  // namespace
}  // namespace zantorel::gui::canvas
