// The search panel's status line and its result lines.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/pagetools/search.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::pagetools {
namespace {

TEST(SearchPanel, StatusLineFollowsMatchesAndProgress) {
    const struct { std::string_view query; std::size_t matches, done, pages; std::string_view want; } cases[] = {
        {"  \t", 0, 3, 10, ""},
        {"pgf", 0, 3, 10, "Searching\u2026 3 of 10 pages"},
        {"pgf", 1, 3, 10, "1 instance (searching\u2026 3 of 10 pages)"},
        {"pgf", 1, 10, 10, "1 instance"},
        {"pgf", 0, 10, 10, "0 instances"},
        {"the", 2500, 10, 10, "2500 instances"},
    };
    for (const auto& c : cases) EXPECT_EQ(search_status_text(c.query, c.matches, c.done, c.pages), c.want) << c.want;
}

TEST(SearchPanel, ResultTextIsOneLineOfWords) {
    EXPECT_EQ(one_line("  one\ttwo\n\nthree \u00a0 four "), "one two three four");
    EXPECT_EQ(one_line("\n"), "");
}

TEST(SearchPanel, AtMostTwoThousandLinesWithHeadingsPerPage) {
    canvas::FindState find;
    for (std::size_t i = 0; i < 2500; ++i) find.hits.emplace_back(i / 1000, i % 1000, i % 1000 + 1);
    const std::vector<SearchLine> lines = search_lines(find, {});
    ASSERT_EQ(lines.size(), kSearchLines);
    EXPECT_TRUE(lines[0].heading);
    EXPECT_FALSE(lines[1].heading);
    EXPECT_TRUE(lines[1000].heading);
    EXPECT_EQ(lines[1000].page, 1u);
    EXPECT_FALSE(lines[0].text_known);  // pages without cached text show only their heading
}

std::size_t char_count_of(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// A page of one line: the letters of `text`, one glyph each, spaces as word breaks.
std::shared_ptr<const render::PageText> one_line_page(std::string_view text) {
    auto page = std::make_shared<render::PageText>();
    bool gap = false;
    for (char c : text) {
        if (c == ' ') {
            gap = true;
            continue;
        }
        page->glyphs.push_back({std::string(1, c)});
        page->lines.push_back(0);
        page->space_before.push_back(gap);
        gap = false;
    }
    return page;
}

TEST(SearchPanel, ContextIsThirtySixCharactersEachSide) {
    std::map<std::size_t, std::shared_ptr<const render::PageText>> texts;
    texts[0] = one_line_page(std::string(50, 'a') + "pgf" + std::string(50, 'b'));
    canvas::FindState find;
    find.hits = {canvas::FindHit(0, 50, 53), canvas::FindHit(0, 0, 2), canvas::FindHit(0, 100, 400)};
    const std::vector<SearchLine> lines = search_lines(find, texts);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].before, std::string(36, 'a'));
    EXPECT_EQ(lines[0].match, "pgf");
    EXPECT_EQ(lines[0].after, std::string(36, 'b'));
    EXPECT_EQ(lines[1].before, "");  // a match at the start of the page
    EXPECT_EQ(lines[1].match, "aa");
    EXPECT_EQ(lines[2].match, "bbb");  // cut at the page's end
    EXPECT_EQ(lines[2].after, "");
}


TEST(SearchPanel, ResultLinesWrapAtWhiteSpace) {
    // Every character 1 point wide, in the match's face 2.
    const SearchMeasure measure = [](SearchRun run, std::string_view text) {
        return static_cast<float>(char_count_of(text)) * (run == SearchRun::Match ? 2.0f : 1.0f);
    };
    SearchLine line;
    line.before = "one two";
    line.match = "pgf";
    line.after = "three";
    using R = SearchRun;
    // "…one two " (9) "pgf" (6) " three…" (7)
    EXPECT_EQ(wrap_search_line(line, 100, measure),
              (std::vector<SearchPiece>{{R::Context, "\u2026one two ", 0, 0, 9}, {R::Match, "pgf", 0, 9, 6},
                                        {R::Context, " three\u2026", 0, 15, 7}}));
    EXPECT_EQ(wrap_search_line(line, 14, measure),
              (std::vector<SearchPiece>{{R::Context, "\u2026one two ", 0, 0, 9}, {R::Match, "pgf", 1, 0, 6},
                                        {R::Context, " three\u2026", 1, 6, 7}}))
        << "the match moves to the next row; the space before it hangs";
    // Narrower than any word: one word a row, none split.
    const std::vector<SearchPiece> narrow = wrap_search_line(line, 2, measure);
    ASSERT_EQ(narrow.size(), 5u);
    EXPECT_EQ(narrow[0].text, "\u2026one ");
    EXPECT_EQ(narrow[1].text, "two ");
    EXPECT_EQ(narrow[2], (SearchPiece{R::Match, "pgf", 2, 0, 6}));
    EXPECT_EQ(narrow[3].text, " ");  // hangs after the match
    EXPECT_EQ(narrow[4], (SearchPiece{R::Context, "three\u2026", 3, 0, 6}));
}

// The panel in a narrow window of its own over a tab whose one page holds `words`.
struct PanelDriver {
    std::vector<render::PageGeometry> pages = std::vector<render::PageGeometry>(1);
    canvas::DocumentTab tab{engine::DocId{1}, pages, canvas::ViewOptions{}};
    void draw(Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(260, 600));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        search_panel_body(ctx, light_palette(), tab, 1);
        ImGui::End();
    }
};

std::vector<const WidgetDescription*> result_nodes(Context& ctx, std::vector<Rect>* bounds = nullptr) {
    std::vector<const WidgetDescription*> out;
    const AccessTree* tree = access_tree(ctx);
    for (const auto& [id, node] : tree->nodes) {
        if (node.role != WidgetRole::SelectableLabel) continue;
        out.push_back(&node);
        if (bounds) bounds->push_back(tree->places.at(id).bounds.value_or(Rect{}));
    }
    return out;
}

TEST(SearchPanel, LinesShowTheMatchHighlightedAndClicksMakeItCurrent) {
    gui::testing::Harness h;
    set_access_output(h.ui(), true);
    PanelDriver panel;
    panel.tab.page_texts[0] = one_line_page("alpha beta pgf gamma delta pgf epsilon");
    panel.tab.find = canvas::FindState{};
    panel.tab.find->query = "pgf";
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    ASSERT_EQ(panel.tab.find->hits.size(), 2u);
    std::vector<Rect> bounds;
    const auto lines = result_nodes(h.ui(), &bounds);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->label.value_or(""), "\u2026alpha beta pgf gamma delta pgf epsilon\u2026");
    // The gold highlight behind each match.
    const ImU32 gold = to_toolkit(Color32{90, 76, 0, 90});
    int highlighted = 0;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) highlighted += v.col == gold;
    EXPECT_GE(highlighted, 8) << "two highlighted rectangles";

    const Rect second = bounds[0].min.y < bounds[1].min.y ? bounds[1] : bounds[0];
    h.click({(second.min.x + second.max.x) / 2, (second.min.y + second.max.y) / 2});
    h.frames_until_idle([&](Context& ctx) { panel.draw(ctx); });
    EXPECT_EQ(panel.tab.find->current, 1u);
}

TEST(SearchPanel, PagesWhoseTextWasLetGoStaySearched) {
    gui::testing::Harness h;
    set_access_output(h.ui(), true);
    PanelDriver panel;
    panel.tab.page_texts[0] = one_line_page("pgf and pgf");
    panel.tab.find = canvas::FindState{};
    panel.tab.find->query = "pgf";
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    panel.tab.page_texts.clear();  // the search's text budget let it go
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    bool final_count = false;
    for (const auto& [id, node] : access_tree(h.ui())->nodes) final_count = final_count || node.label == "2 instances";
    EXPECT_TRUE(final_count) << "no \"(searching… 0 of 1 pages)\" once the page was searched";
}

TEST(SearchPanel, AnOptionRerunsTheSearch) {
    gui::testing::Harness h;
    set_access_output(h.ui(), true);
    PanelDriver panel;
    panel.tab.page_texts[0] = one_line_page("pgf pgfkeys pgf");
    panel.tab.find = canvas::FindState{};
    panel.tab.find->query = "pgf";
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    ASSERT_EQ(panel.tab.find->hits.size(), 3u);
    std::optional<Rect> box;
    const AccessTree* tree = access_tree(h.ui());
    for (const auto& [id, node] : tree->nodes)
        if (node.label == "Whole words only") box = tree->places.at(id).bounds;
    ASSERT_TRUE(box);
    h.click({box->min.x + 8, (box->min.y + box->max.y) / 2});
    h.frames_until_idle([&](Context& ctx) { panel.draw(ctx); });
    EXPECT_TRUE(panel.tab.find->whole_words);
    EXPECT_EQ(panel.tab.find->hits.size(), 2u) << "the same text searched again with the option";
}

TEST(SearchPanel, ManyMatchesLayOutOnlyWhatIsInView) {
    gui::testing::Harness h;
    set_access_output(h.ui(), true);
    PanelDriver panel;
    std::string words;
    for (int i = 0; i < 2500; ++i) words += "the ";
    panel.tab.page_texts[0] = one_line_page(words);
    panel.tab.find = canvas::FindState{};
    panel.tab.find->query = "the";
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    ASSERT_EQ(panel.tab.find->hits.size(), 2500u);
    const auto lines = result_nodes(h.ui());
    EXPECT_GT(lines.size(), 5u);
    EXPECT_LT(lines.size(), 100u) << "only the lines in the panel's view are drawn";
    // The list still takes the room of 2000 lines.
    const float content = ImGui::FindWindowByName("panel")->ContentSize.y;
    EXPECT_GT(content, 2000 * 15.0f);
    // A few hundred lines are wrapped a frame, with a frame asked for while some wait; then
    // the list keeps its size.
    EXPECT_GT(h.repainter().repaints(), 0);
    for (int i = 0; i < 12; ++i) h.frame([&](Context& ctx) { panel.draw(ctx); });
    h.repainter().reset();
    const float settled = ImGui::FindWindowByName("panel")->ContentSize.y;
    h.frame([&](Context& ctx) { panel.draw(ctx); });
    EXPECT_EQ(ImGui::FindWindowByName("panel")->ContentSize.y, settled);
    EXPECT_EQ(h.repainter().repaints(), 0);
}

}  // namespace
}  // namespace zantorel::gui::pagetools
