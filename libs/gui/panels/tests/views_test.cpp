// The side panel drawn headless: what the Bookmarks panel shows for its document and
// filter, the requests its rows and inline editor file, and the bodies not built here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/panels/row_pieces.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/testing/drawn_triangles.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/fonts.hpp"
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
    std::function<void(Context&)> before_drawing;  // the window's font update
    PanelFrames() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
        summary.pages.resize(40);
        for (std::size_t i = 0; i < summary.pages.size(); ++i) summary.pages[i].label = std::to_string(i + 1);
    }
    void frame() {
        h.frame([&](Context& ctx) {
            if (before_drawing) before_drawing(ctx);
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

// Where each title is drawn against its row: its glyphs in the text colour, the page
// label's in the muted colour, taken from the frame's triangles.
struct TitleDrawn {
    float right = -INFINITY, bottom = -INFINITY;  // of the title's glyphs in the row
    float label_left = INFINITY;
    bool any = false;
};

// The titles' glyphs in each row, and those drawn in the text colour outside every row.
std::map<std::string, TitleDrawn> titles_drawn(PanelFrames& f, const std::vector<std::string>& titles,
                                               std::vector<Vec2>& astray) {
    const ThemePalette p = palette_or_light(f.h.ui());
    const ImU32 text = to_toolkit(colour(p, Swatch::Text)), muted = to_toolkit(colour(p, Swatch::TextMuted));
    const testing::Drawing drawing =
        testing::drawn_triangles(f.h, [](std::string_view w) { return w.starts_with("inspector"); });
    float top = INFINITY, bottom = -INFINITY;
    for (const std::string& t : titles) {
        top = std::min(top, f.widgets.at(t).min.y);
        bottom = std::max(bottom, f.widgets.at(t).max.y);
    }
    std::map<std::string, TitleDrawn> out;
    for (const testing::Corner& c : drawing.corners) {
        if ((c.colour != text && c.colour != muted) || c.y < top || c.y > bottom) continue;
        bool placed = false;
        for (const std::string& t : titles) {
            const Rect& row = f.widgets.at(t);
            if (c.y < row.min.y || c.y > row.max.y) continue;
            placed = true;
            TitleDrawn& d = out[t];
            if (c.colour == muted) {
                d.label_left = std::min(d.label_left, c.x);
            } else {
                d.any = true;
                d.right = std::max(d.right, c.x);
                d.bottom = std::max(d.bottom, c.y);
            }
        }
        if (!placed && c.colour == text) astray.push_back({c.x, c.y});
    }
    return out;
}

// Titles laid out while the atlas lacked their characters (measured as the replacement
// glyph) are laid out again once the system faces bring them: every title stays in its
// row, left of its page label, and no row keeps a line its title does not fill.
TEST(BookmarksPanel, RowsAreLaidOutAgainWhenTheFontsChange) {
    PanelFrames f;
    InterfaceFonts fonts;
    const std::function<FontSet()> make = [] { return add_system_fallback_fonts(InterfaceFontKind::General); };
    f.before_drawing = [&](Context& ctx) { fonts.update_with(ctx, InterfaceFontKind::General, "en", make); };
    // As the window starts: the fonts made ahead are put in place before the first frame.
    fonts.take_early(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), make));
    f.before_drawing(f.h.ui());
    f.summary.outline = {
        item("第一章 概述", 0),
        item("第二章 文档结构与页面对象的基本概念", 1,
             {item("第一节 字体与字形的映射关系及其在页面中的使用", 2), item("第二节 图像", 3)}),
        item("A rather long Latin title that has to wrap over two lines in the side panel", 4),
        item("日本語の見出し：ページの構造と注釈の扱いについて", 5),
        item("第四章页面内容流中的文本对象与图形状态参数的设置", 6),
        item("第五章注释与表单域的外观流及其在不同阅读器中的显示", 7),
        item("第六章数字签名的验证流程以及证书链和时间戳的检查方法说明", 8),
        item("第七章可访问性标签树的结构与阅读顺序在屏幕阅读器中的朗读方式", 9),
        item("第八章页面标签与书签目录的编号规则与第九章附录以及索引和参考文献列表", 10),
    };
    std::vector<std::string> titles;
    for (const render::OutlineItem& i : f.summary.outline) {
        titles.push_back(i.title);
        for (const render::OutlineItem& child : i.children) titles.push_back(child.title);
    }
    f.frame();
    f.frame();
    // Laid out with the first atlas, which has no Chinese or Japanese.
    ASSERT_NE(f.h.ui().font_for({13, "medium"}), nullptr);
    EXPECT_EQ(f.h.ui().font_for({13, "medium"})->FindGlyphNoFallback(0x7B2C), nullptr);
    for (int i = 0; i < 60000 && (fonts.set_coming() || fonts.atlas_coming() || !glyphs_missing(f.h.ui()).empty() ||
                                  !f.h.ui().font_for({13, "medium"})->FindGlyphNoFallback(0x7B2C));
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        f.frame();
    }
    ASSERT_NE(f.h.ui().font_for({13, "medium"})->FindGlyphNoFallback(0x7B2C), nullptr) << "第 is baked";
    ASSERT_TRUE(glyphs_missing(f.h.ui()).empty());
    f.frame();
    f.frame();
    for (const std::string& t : titles) ASSERT_TRUE(f.has(t)) << t;
    std::vector<Vec2> astray;
    const std::map<std::string, TitleDrawn> drawn = titles_drawn(f, titles, astray);
    const float line = f.h.ui().font_for({13, "medium"})->FontSize;
    for (const std::string& t : titles) {
        SCOPED_TRACE(t);
        const Rect& row = f.widgets.at(t);
        ASSERT_TRUE(drawn.contains(t));
        const TitleDrawn& d = drawn.at(t);
        ASSERT_TRUE(d.any);
        ASSERT_TRUE(std::isfinite(d.label_left));
        EXPECT_LT(d.right, d.label_left) << "the title runs into its page label";
        EXPECT_LT(row.max.y - d.bottom, line + 6) << "the row keeps a line its title does not fill";
    }
    EXPECT_TRUE(astray.empty()) << "a title's glyph outside every row, at " << astray.front().x << ", " << astray.front().y;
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
