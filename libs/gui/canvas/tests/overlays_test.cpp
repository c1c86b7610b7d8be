// What the overlays paint over a page and what the pointer on a link asks for.
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/overlays.hpp"
#include "zantorel/gui/canvas/page_tools.hpp"

namespace zantorel::gui::canvas {
namespace {

// Pages of 612 x 792 drawn at 1 screen point per point from the window's corner.
const DrawnPage kDrawn{{{0, 0}, {612, 792}}, 612, 792, 0};

engine::LinkRecord link_at(std::uint64_t page, double x0, double y0, double x1, double y1, std::uint64_t index) {
    engine::LinkRecord link;
    link.page = page;
    link.rect = {x0, y0, x1, y1};
    link.index = index;
    return link;
}

// A point `y` points below the page's top edge on screen, in PDF user space.
double pdf_y(double screen_y) { return 792 - screen_y; }

TEST(Overlays, FindHitsOfAPageByBinarySearch) {
    FindState find;
    for (std::size_t page : {0u, 2u, 2u, 2u, 5u}) find.hits.push_back({page, 0, 2});
    find.hits[2].start = 7;
    find.hits[2].end = 11;  // "ta ga": over the line break of the text below
    find.current = 2;
    EXPECT_EQ(page_hits(find, 2).size(), 3u);
    EXPECT_EQ(page_hits(find, 1).size(), 0u);
    EXPECT_EQ(page_hits(find, 5).data(), &find.hits[4]);

    const auto text = text_of({"alpha beta", "gamma"});
    const std::vector<HitPaint> paint = find_hit_paint(find, 2, *text, kDrawn);
    ASSERT_EQ(paint.size(), 4u) << "the hit over two lines paints two rectangles";
    EXPECT_FALSE(paint[0].current);
    EXPECT_TRUE(paint[1].current);
    EXPECT_TRUE(paint[2].current);
    EXPECT_NEAR(paint[0].rect.min.y, 99, 0.01) << "grown by 1 point";
    EXPECT_NEAR(paint[0].rect.max.x, 21, 0.01);
}

TEST(Overlays, LinksOfAPageByBinarySearch) {
    const auto pages = pages_of(6);
    std::vector<engine::LinkRecord> links;
    for (std::uint64_t page : {0u, 2u, 2u, 2u, 5u}) links.push_back(link_at(page, 0, 0, 10, 10, links.size()));
    links[2].rect = {100, pdf_y(120), 200, pdf_y(100)};
    EXPECT_EQ(page_links(links, 2).size(), 3u);
    EXPECT_EQ(page_links(links, 2).data(), &links[1]);
    EXPECT_TRUE(page_links(links, 1).empty());
    EXPECT_TRUE(page_links(links, 6).empty());
    EXPECT_EQ(page_links(links, 5).data(), &links[4]);
    EXPECT_EQ(link_rects_on_page(links, 2, pages, kDrawn).size(), 3u);
    EXPECT_TRUE(link_hover(links, 2, pages, kDrawn, {150, 110}, false).over_link);
    EXPECT_FALSE(link_hover(links, 3, pages, kDrawn, {150, 110}, false).over_link);
    EXPECT_EQ(link_under(links, 2, pages, kDrawn, {150, 110}, 0), (PageLink{2, 2}));
    EXPECT_EQ(link_outlines(links, 0, pages, kDrawn, std::nullopt).size(), 1u);
}

TEST(Overlays, LinkHoverLastHitWins) {
    const auto pages = pages_of(3);
    std::vector<engine::LinkRecord> links{link_at(0, 100, pdf_y(120), 200, pdf_y(100), 0),
                                          link_at(0, 150, pdf_y(130), 300, pdf_y(110), 1),
                                          link_at(1, 0, 0, 612, 792, 0)};
    links[0].target.page = 2;
    links[1].target.uri = "https://example.org/";
    LinkHover hover = link_hover(links, 0, pages, kDrawn, {160, 115}, true);
    EXPECT_TRUE(hover.over_link);
    EXPECT_EQ(hover.note, "https://example.org/");
    ASSERT_TRUE(hover.follow);
    EXPECT_TRUE(std::holds_alternative<LinkAction::Uri>(hover.follow->value));

    hover = link_hover(links, 0, pages, kDrawn, {110, 105}, false);
    EXPECT_EQ(hover.note, "Go to page 3");
    EXPECT_FALSE(hover.follow) << "only a click follows";
    links[0].target.page = 9;
    EXPECT_EQ(link_hover(links, 0, pages, kDrawn, {110, 105}, false).note, "Go to page ?");

    // A link whose action the view does not carry out names its kind.
    engine::LinkRecord launch = link_at(0, 0, 0, 50, 50, 2);
    launch.destination = annot::LinkTarget{annot::LinkTarget::Other{"Launch"}};
    const std::vector<engine::LinkRecord> one{launch};
    hover = link_hover(one, 0, pages, kDrawn, {10, 780}, true);
    EXPECT_EQ(hover.note, "Launch actions");
    ASSERT_TRUE(hover.follow);
    EXPECT_EQ(std::get<LinkAction::Unsupported>(hover.follow->value).kind, "Launch");
}

TEST(Overlays, SecondaryClickPicksLinkWithinTwoPoints) {
    const auto pages = pages_of(1);
    const std::vector<engine::LinkRecord> links{link_at(0, 100, pdf_y(120), 200, pdf_y(100), 7)};
    EXPECT_EQ(link_under(links, 0, pages, kDrawn, {201.5f, 110}, 2), (PageLink{0, 7}));
    EXPECT_FALSE(link_under(links, 0, pages, kDrawn, {202.5f, 110}, 2));
}

TEST(Overlays, FieldHighlightsRequiredRadioAndHidden) {
    const auto pages = pages_of(2);
    std::vector<engine::FormField> fields(3);
    fields[0].name = "name";
    fields[0].flags = forms::FieldFlag::Required;
    fields[0].widgets.push_back({});
    fields[0].widgets[0].page = 0;
    fields[0].widgets[0].rect = {100, pdf_y(120), 200, pdf_y(100)};
    fields[1].name = "choice";
    fields[1].kind = forms::FieldKind::Radio;
    fields[1].widgets.resize(3);
    fields[1].widgets[0].page = 0;
    fields[1].widgets[1].page = 1;  // another page
    fields[1].widgets[2].page = 0;
    fields[1].widgets[2].hidden = true;
    fields[2].name = "unplaced";
    fields[2].widgets.resize(1);
    const std::vector<FieldMark> marks = field_marks(fields, 0, pages, kDrawn);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[0].required);
    EXPECT_EQ(marks[0].stroke(), kRequiredFieldStroke);
    EXPECT_EQ(marks[0].stroke_width(), 2.0f);
    EXPECT_NEAR(marks[0].rect.min.y, 100, 0.01);
    EXPECT_NEAR(marks[0].rect.max.x, 200, 0.01);
    EXPECT_TRUE(marks[1].circle);
    EXPECT_EQ(marks[1].stroke(), kOptionalFieldStroke);
}

TEST(Overlays, LinkToolOutlines) {
    const auto pages = pages_of(4);
    const std::vector<engine::LinkRecord> links{link_at(2, 0, 0, 10, 10, 0), link_at(2, 20, 20, 30, 30, 1),
                                                link_at(3, 0, 0, 10, 10, 1)};
    const std::optional<PageLink> selected = PageLink{2, 1};
    const auto on_page_2 = link_outlines(links, 2, pages, kDrawn, selected);
    ASSERT_EQ(on_page_2.size(), 2u);
    EXPECT_EQ(on_page_2[0].width, 1.0f);
    EXPECT_EQ(on_page_2[0].colour, (Color32{12, 69, 138, 153}));
    EXPECT_EQ(on_page_2[1].width, 2.0f);
    EXPECT_EQ(on_page_2[1].colour, kLinkBlue);
    const auto on_page_3 = link_outlines(links, 3, pages, kDrawn, selected);
    EXPECT_EQ(on_page_3[0].width, 1.0f) << "the same id on another page is not the selected link";

    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    tab.link_drag = PageDrag{true, 2, {50, 50}};
    EXPECT_EQ(link_drag_rect(tab, 2, Vec2{700, 10}), (Rect{{50, 10}, {700, 50}})) << "not clamped to the page";
    EXPECT_FALSE(link_drag_rect(tab, 3, Vec2{700, 10}));
}

TEST(Overlays, FlashFadesFromFirstDrawing) {
    const auto pages = pages_of(2);
    DocumentTab tab(DocId{1}, pages, ViewOptions{});
    tab.flash_highlight = FlashHighlight{{0, 0, 100, 100}, 1, 0};
    EXPECT_FALSE(flash_paint(tab, 0, pages, kDrawn, 5.0)) << "another page";
    const auto first = flash_paint(tab, 1, pages, kDrawn, 5.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->colour, (Color32{27, 99, 224, 255})) << "full strength when first drawn";
    const auto later = flash_paint(tab, 1, pages, kDrawn, 5.8);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->colour.a, 127);
    EXPECT_FALSE(flash_paint(tab, 1, pages, kDrawn, 6.65));
    EXPECT_FALSE(tab.flash_highlight);
    EXPECT_FALSE(flash_paint(tab, 1, pages, kDrawn, 6.7));
}

TEST(Overlays, RegionMarksAtTwentyEightPercent) {
    const auto pages = pages_of(1);
    const std::vector<RegionMark> marks{{{0, 0, 10, 10}, 0, Color32{200, 100, 0, 255}}};
    const auto paint = region_paint(marks, 0, pages, kDrawn);
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(paint[0].colour, (Color32{56, 28, 0, 71}));
    EXPECT_NEAR(paint[0].rect.width(), 13.0f, 0.01);
}

}  // namespace
}  // namespace zantorel::gui::canvas
