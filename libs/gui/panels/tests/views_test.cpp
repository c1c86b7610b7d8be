// The side panel drawn headless: what the Bookmarks panel shows for its document and
// filter, the requests its rows and inline editor file, and the bodies not built here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <map>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/panels/row_pieces.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::panels {
namespace {

render::OutlineItem item(std::string title, std::uint64_t page, std::vector<render::OutlineItem> children = {}) {
    render::OutlineItem i;
    i.title = std::move(title);
    i.page = page;
    i.children = std::move(children);
    return i;
}

struct PanelFrames {
    testing::Harness h;
    render::DocumentSummary summary;
    PanelMemory memory;
    InspectorContext ic;  // the last frame's
    std::optional<BookmarkRename> rename;
    bool editable = true;
    RightPanel shown = RightPanel::Bookmarks;
    std::map<std::string, Rect> widgets;
    PanelFrames() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
        summary.pages.resize(40);
        for (std::size_t i = 0; i < summary.pages.size(); ++i) summary.pages[i].label = std::to_string(i + 1);
    }
    void frame() {
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(1000, 0));
            ImGui::SetNextWindowSize(ImVec2(330, 900));
            ImGui::Begin("inspector", nullptr, ImGuiWindowFlags_NoDecoration);
            ic = InspectorContext{};
            ic.shown_panel = shown;
            ic.summary = &summary;
            ic.doc_id = engine::DocId{1};
            ic.revision = 1;
            ic.colours = palette_or_light(ctx);
            ic.pages_editable = editable;
            ic.bookmark_rename = rename;
            side_panel_frame(ctx, ic, memory);
            rename = ic.bookmark_rename;
            ImGui::End();
            widgets = testing::labelled_places(ctx);
        });
    }
    bool has(const std::string& label) const { return widgets.contains(label); }
    Vec2 centre(const std::string& label) const {
        const Rect r = widgets.at(label);
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
};

TEST(BookmarksPanel, WithoutBookmarksShowsTheEmptyStateAndTheButtonsEditingAllows) {
    for (const bool editable : {true, false}) {
        PanelFrames f;
        f.editable = editable;
        f.frame();
        f.frame();
        EXPECT_TRUE(f.has("This document has no bookmarks."));
        EXPECT_FALSE(f.has("Clear")) << "no search row";
        EXPECT_FALSE(f.has("No matches."));
        EXPECT_EQ(f.has("Bookmark options"), editable);
        EXPECT_EQ(f.has("New bookmark (Ctrl+B)"), editable);
    }
}

TEST(BookmarksPanel, ClicksGoToTheDestinationAndDoubleClicksAskForTheEditor) {
    PanelFrames f;
    render::OutlineItem chapter = item("Chapter", 4, {item("Section", 5)});
    chapter.view = render::DestinationView{render::DestinationView::FitH{300}};
    f.summary.outline = {chapter, item("Index", 30)};
    f.frame();
    f.frame();
    ASSERT_TRUE(f.has("Section")) << "a top-level bookmark starts expanded";
    f.h.click(f.centre("Chapter"));
    std::optional<NavigationRequest> went;
    for (int i = 0; i < 3; ++i) {
        f.frame();
        if (f.ic.navigate) went = f.ic.navigate;
    }
    ASSERT_TRUE(went);
    const auto* to = std::get_if<NavigationRequest::Destination>(&went->value);
    ASSERT_TRUE(to);
    EXPECT_EQ(to->page, 4u);
    EXPECT_EQ(to->view, *chapter.view);
    f.frame();
    bool asked = false;
    auto ask = [&] {
        asked = asked || (f.ic.bookmark_action && f.ic.bookmark_action->kind == BookmarkRequestKind::Rename &&
                          f.ic.bookmark_action->path == BookmarkPath{1});
    };
    f.h.click(f.centre("Index"));
    f.frame();
    f.frame();
    f.h.click(f.centre("Index"));
    for (int i = 0; i < 3; ++i) {
        f.frame();
        ask();
    }
    EXPECT_TRUE(asked);
}

// A long outline: only the rows in view are drawn; the wheel brings later ones in, the
// chevron folds a row's children away, and a query lists its matches however far down.
TEST(BookmarksPanel, OnlyTheRowsInViewAreDrawnAndTheListFollowsTheChevrons) {
    PanelFrames f;
    for (int i = 0; i < 300; ++i) f.summary.outline.push_back(item("Entry " + std::to_string(i), 1));
    f.summary.outline[0].children = {item("Inside", 2)};
    f.frame();
    f.frame();
    ASSERT_TRUE(f.has("Entry 0"));
    EXPECT_TRUE(f.has("Inside"));
    EXPECT_FALSE(f.has("Entry 299")) << "a row far below the panel is not drawn";
    EXPECT_LT(f.widgets.size(), 80u);

    const Rect first = f.widgets.at("Entry 0");
    f.h.click({first.min.x + 8, (first.min.y + first.max.y) / 2});  // the chevron's square
    for (int i = 0; i < 3; ++i) f.frame();
    EXPECT_FALSE(f.has("Inside")) << "collapsed";
    EXPECT_TRUE(f.has("Entry 1"));

    f.h.move_to(f.centre("Entry 1"));
    for (int i = 0; i < 60; ++i) {
        f.h.wheel({0, -20});
        f.frame();
    }
    f.frame();
    EXPECT_TRUE(f.has("Entry 299")) << "scrolled to the end";
    EXPECT_FALSE(f.has("Entry 0"));

    const std::string key = "bookmark_search/1";
    f.h.frame([&](Context& ctx) { ctx.memory().insert(ImHashStr(key.c_str(), key.size(), 0), std::string("entry 150")); });
    f.frame();
    f.frame();
    EXPECT_TRUE(f.has("Entry 150"));
    EXPECT_FALSE(f.has("Entry 15")) << "titles holding the query only";
}

TEST(BookmarksPanel, TheInlineEditorCommitsOnEnterAndCancelsOnEscape) {
    for (const bool escape : {false, true}) {
        PanelFrames f;
        f.summary.outline = {item("Old title", 0)};
        f.rename = BookmarkRename{engine::DocId{1}, 1, {0}, "Old title"};
        f.frame();
        f.frame();
        f.h.press(Key::End);
        f.h.type(" two");
        f.frame();
        f.frame();
        f.h.press(escape ? Key::Escape : Key::Enter);
        std::optional<BookmarkRequest> filed;
        for (int i = 0; i < 3; ++i) {
            f.frame();
            if (f.ic.bookmark_action) filed = f.ic.bookmark_action;
        }
        EXPECT_FALSE(f.rename) << "the edit ended";
        if (escape) {
            EXPECT_FALSE(filed);
        } else {
            ASSERT_TRUE(filed);
            EXPECT_EQ(*filed, (BookmarkRequest{BookmarkRequestKind::SetTitle, {0}, "Old title two"}));
        }
    }
}

TEST(BookmarksPanel, AQueryMatchingNothingSaysSo) {
    PanelFrames f;
    f.summary.outline = {item("Alpha", 0), item("Beta", 1)};
    f.h.ui().memory().insert(ImHashStr("bookmark_search/1", 0, 0), std::string("zzz"));
    f.frame();
    f.frame();
    EXPECT_TRUE(f.has("No matches."));
    EXPECT_FALSE(f.has("Alpha"));
}

// A form of many fields: the Fields panel draws the rows in view under their page's
// heading, a field moved to another page in a new revision is listed there at once (the
// ordered rows are kept per revision), and the wheel brings the last page's rows in.
TEST(FieldsPanel, OnlyTheRowsInViewAreDrawnAndANewRevisionListsItsFields) {
    PanelFrames f;
    f.shown = RightPanel::Fields;
    for (std::uint64_t page = 0; page < 3; ++page)
        for (int i = 0; i < 200; ++i) {
            render::FieldInfo field;
            field.name = "p" + std::to_string(page) + "_f" + std::to_string(i);
            field.page = page;
            f.summary.fields.push_back(field);
        }
    std::vector<canvas::PageGeometry> pages(40);
    for (auto& p : pages) p.size = {612, 792};
    canvas::DocumentTab tab(engine::DocId{1}, pages, canvas::ViewOptions{});
    std::uint64_t revision = 1;
    const auto frame = [&] {
        f.h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(1000, 0));
            ImGui::SetNextWindowSize(ImVec2(330, 900));
            ImGui::Begin("inspector", nullptr, ImGuiWindowFlags_NoDecoration);
            f.ic = InspectorContext{};
            f.ic.shown_panel = f.shown;
            f.ic.summary = &f.summary;
            f.ic.doc_id = engine::DocId{1};
            f.ic.revision = revision;
            f.ic.colours = palette_or_light(ctx);
            f.ic.active_tab = &tab;
            side_panel_frame(ctx, f.ic, f.memory);
            ImGui::End();
            f.widgets = testing::labelled_places(ctx);
        });
    };
    frame();
    frame();
    ASSERT_TRUE(f.has("p0_f0"));
    EXPECT_TRUE(f.has("Page 1"));
    EXPECT_FALSE(f.has("p0_f199")) << "a row far below the panel is not drawn";
    EXPECT_FALSE(f.has("p2_f199"));
    EXPECT_LT(f.widgets.size(), 80u);
    const Rect first = f.widgets.at("p0_f0");
    const Rect second = f.widgets.at("p0_f1");
    EXPECT_GE(second.min.y, first.max.y) << "rows keep their height and order";
    EXPECT_FALSE(f.has("p1_f0")) << "nor the first row of a page out of view";

    f.summary.fields[0].page = 2;
    ++revision;
    frame();
    frame();
    EXPECT_FALSE(f.has("p0_f0")) << "listed under page 3 in the new revision";
    EXPECT_TRUE(f.has("p0_f1"));

    f.h.move_to(f.centre("p0_f3"));
    for (int i = 0; i < 400; ++i) {
        f.h.wheel({0, -40});
        frame();
    }
    frame();
    EXPECT_TRUE(f.has("p2_f199")) << "scrolled to the end";
    EXPECT_FALSE(f.has("p0_f1"));
}

TEST(SidePanels, BodiesBuiltElsewhereSayTheyAreNotAvailableYet) {
    PanelFrames f;
    f.shown = RightPanel::Tags;
    f.frame();
    f.frame();
    EXPECT_TRUE(f.has("Tags is not available yet"));
    EXPECT_TRUE(f.has("Tags"));
}

// The Signatures panel's pieces: "Validate all" files ValidateAll, and the row header's
// chevron and title both report a toggle, the chevron telling which way it goes.
TEST(SignaturePieces, ValidateAllAndTheRowHeaderReportTheirClicks) {
    testing::Harness h;
    apply_theme(h.ui(), false);
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    set_access_output(h.ui(), true);
    std::optional<SignaturePanelRequest> request;
    bool expanded = false;
    int toggles = 0;
    std::map<std::string, Rect> widgets;
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(330, 400));
            ImGui::Begin("signatures", nullptr, ImGuiWindowFlags_NoDecoration);
            validate_all_button(ctx, request);
            if (signature_row_header(ctx, expanded, "signature", Color32::rgb(0x2E, 0x7D, 0x32), "Signed by Ann",
                                     palette_or_light(ctx))) {
                expanded = !expanded;
                ++toggles;
            }
            rule_explanation(ctx, 19, palette_or_light(ctx));
            ImGui::End();
            widgets = testing::labelled_places(ctx);
        });
    };
    const auto centre = [&](const std::string& label) {
        const Rect r = widgets.at(label);
        return Vec2{(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    };
    frame();
    frame();
    ASSERT_TRUE(widgets.contains("Validate all"));
    EXPECT_TRUE(widgets.contains("Pictures need alternate text that describes them, or must be marked decorative. Add "
                                 "alternate text to each figure."));
    EXPECT_FALSE(request);
    h.click(centre("Validate all"));
    for (int i = 0; i < 3 && !request; ++i) frame();
    ASSERT_TRUE(request);
    EXPECT_TRUE(std::holds_alternative<SignaturePanelRequest::ValidateAll>(request->value));

    ASSERT_TRUE(widgets.contains("Expand"));
    h.click(centre("Expand"));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(widgets.contains("Collapse")) << "an expanded row's chevron collapses it";
    h.click(centre("Signed by Ann"));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(toggles, 2);
    EXPECT_FALSE(expanded);
}

}  // namespace
}  // namespace zantorel::gui::panels
