#include <cmath>
#include <limits>
#include <tuple>

#include "organize_fixture.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/view.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::string rect(const geom::Rect& r) {
    return text(Object::array({Object::real(r.x0), Object::real(r.y0), Object::real(r.x1), Object::real(r.y1)}));
}

TEST(PageBoxes, EffectiveBoxesWithFallbacksAndClipping) {
    const Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R 13 0 R] /CropBox [10 10 300 300] >>"},
        {10, "<< /Type /Page /Parent 1 0 R >>"},
        {11, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 /X 612 792] /BleedBox [-5 -5 700 900] /TrimBox [700 0 800 10] >>"},
        {12, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612] /CropBox [612 792 0 0] /ArtBox [1 2 3 4] >>"},
        {13, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 100 1e400] >>"},
    });
    const auto boxes = page_boxes(doc).value();
    EXPECT_EQ(rect(boxes[0].media), "[0 0 612 792]");
    EXPECT_EQ(rect(boxes[0].crop), "[10 10 300 300]");
    EXPECT_EQ(rect(boxes[0].trim), "[10 10 300 300]");
    EXPECT_EQ(rect(boxes[1].bleed), "[0 0 612 792]");
    EXPECT_EQ(rect(boxes[1].trim), "[700 0 612 10]");  // beside the media box: inverted
    EXPECT_EQ(rect(boxes[2].crop), "[0 0 612 792]");
    EXPECT_EQ(rect(boxes[2].art), "[1 2 3 4]");
    EXPECT_EQ(rect(boxes[3].media), "[0 0 612 792]");
}

TEST(SetPageBoxes, PlansEveryPageThenWrites) {
    Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [10 0 R 11 0 R] /CropBox [10 10 300 300] >>"},
        {10, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] /CropBox [5 5 600 700] /TrimBox [1 1 2 2] >>"},
        {11, "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 612 792] >>"},
    });
    const std::vector<std::uint64_t> first{0};
    const std::vector<std::uint64_t> both{0, 1};
    ASSERT_TRUE(set_page_boxes(doc, first, PageBoxKind::CropBox, BoxRect{612, 792, 0, 0}));
    EXPECT_EQ(entry_text(doc, id(10), "CropBox"), "[0 0 612 792]");
    ASSERT_TRUE(set_page_boxes(doc, both, PageBoxKind::TrimBox, BoxRect{-100, -100, 700, 900}));
    EXPECT_EQ(entry_text(doc, id(11), "TrimBox"), "[0 0 612 792]");
    ASSERT_TRUE(set_page_boxes(doc, first, PageBoxKind::MediaBox, BoxRect{-100, -100, 700, 900}));
    EXPECT_EQ(entry_text(doc, id(10), "MediaBox"), "[-100 -100 700 900]");
    ASSERT_TRUE(set_page_boxes(doc, first, PageBoxKind::MediaBox, BoxRect{0, 0, 612, 792}));
    ASSERT_TRUE(set_page_boxes(doc, both, PageBoxKind::CropBox, BoxMargins{36, 36, 36, -0.0}));
    EXPECT_EQ(entry_text(doc, id(11), "CropBox"), "[36 36 576 792]");
    ASSERT_TRUE(set_page_boxes(doc, both, PageBoxKind::CropBox, BoxRemove{}));
    EXPECT_EQ(entry_text(doc, id(10), "CropBox"), "[0 0 612 792]");  // an inherited crop box would apply again
    ASSERT_TRUE(set_page_boxes(doc, first, PageBoxKind::TrimBox, BoxRemove{}));
    EXPECT_EQ(entry_text(doc, id(10), "TrimBox"), "<absent>");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string before = text(object(doc, 10));
    struct Refusal {
        std::vector<std::uint64_t> pages;
        PageBoxKind kind;
        BoxChange change;
        const char* message;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {{0, 99, 3}, PageBoxKind::CropBox, BoxRect{0, 0, 1, 1}, "page 100 does not exist"},
             {{}, PageBoxKind::MediaBox, BoxRemove{}, "the media box can't be removed"},
             {{0}, PageBoxKind::CropBox, BoxRect{0, nan, 1, 1}, "the rectangle is not a number"},
             {{0}, PageBoxKind::CropBox, BoxMargins{-1, 0, 0, 0}, "margins must be zero or more"},
             {{0, 1}, PageBoxKind::ArtBox, BoxRect{0, 0, 0.5, 100}, "page 1 would be smaller than a point"},
             {{1}, PageBoxKind::CropBox, BoxMargins{306, 0, 306, 0}, "page 2 would be smaller than a point"}})
        EXPECT_EQ(set_page_boxes(doc, r.pages, r.kind, r.change).error().message(), r.message);
    EXPECT_EQ(text(object(doc, 10)), before);  // nothing of the failed edits
    EXPECT_TRUE(set_page_boxes(doc, {}, PageBoxKind::CropBox, BoxRect{nan, 0, 0, 0}));
    EXPECT_TRUE(set_page_boxes(doc, first, PageBoxKind::ArtBox, BoxRect{0, 0, 1, 1}));
    EXPECT_EQ(entry_text(doc, id(10), "ArtBox"), "[0 0 1 1]");
    EXPECT_EQ(box_change_from_selector(0, 1, 2, 3, 4).index(), 0u);
    EXPECT_EQ(box_change_from_selector(1, 1, 2, 3, 4).index(), 1u);
    EXPECT_EQ(box_change_from_selector(7, 1, 2, 3, 4).index(), 2u);
    EXPECT_EQ(page_box_kind_from_mode(4), PageBoxKind::ArtBox);
    EXPECT_FALSE(page_box_kind_from_mode(5));
}

TEST(InitialView, ReadsTheCatalogAndWritesItBack) {
    Document doc = pages_doc(5, {}, {{20, "<< /S /JavaScript /JS (1) >>"}, {21, "true"}},
                             "/PageMode /FullScreen /PageLayout /TwoPageLeft /Lang <FEFF00E9> "
                             "/ViewerPreferences << /FitWindow true /HideToolbar 21 0 R /Direction /R2L "
                             "/NonFullScreenPageMode /UseThumbs >> /OpenAction [12 0 R /XYZ 0 0 1.0000005]");
    InitialView view = read_initial_view(doc);
    EXPECT_TRUE(view.full_screen);
    EXPECT_EQ(view.page_mode, PageMode::UseNone);
    EXPECT_EQ(view.page_layout, PageLayout::TwoPageLeft);
    EXPECT_EQ(view.lang.value(), "\u00e9");
    EXPECT_TRUE(view.fit_window);
    EXPECT_FALSE(view.hide_toolbar);  // a reference does not count
    EXPECT_TRUE(view.right_to_left);
    EXPECT_EQ(view.open_page, 2u);
    EXPECT_EQ(view.open_zoom.kind, OpenZoom::Kind::ActualSize);
    EXPECT_FALSE(wants_document_title(doc));

    view.open_zoom = OpenZoom{OpenZoom::Kind::Percent, 5000};
    view.lang = "  ";
    view.page_layout = PageLayout::Unset;
    ASSERT_TRUE(write_initial_view(doc, view));
    const Dictionary cat = catalog(doc);
    EXPECT_EQ(text(*cat.get("PageMode")), "/FullScreen");
    EXPECT_FALSE(cat.contains_key("PageLayout"));
    EXPECT_FALSE(cat.contains_key("Lang"));
    EXPECT_EQ(text(*cat.get("ViewerPreferences")), "<</FitWindow true/Direction/R2L/NonFullScreenPageMode/UseThumbs>>");
    EXPECT_EQ(text(*cat.get("OpenAction")), "[12 0 R/XYZ null null 50]");
    InitialView expected = view;
    expected.lang.reset();
    EXPECT_EQ(read_initial_view(doc), expected);

    view.open_page = 5;
    EXPECT_EQ(write_initial_view(doc, view).error().message(), "page 6 does not exist");
}

TEST(InitialView, ZoomTableAndTheOpenAction) {
    struct Case {
        OpenZoom zoom;
        std::uint64_t page;
        const char* written;
    };
    for (const Case& c : std::vector<Case>{
             {{OpenZoom::Kind::Default, 100}, 3, "[13 0 R/XYZ null null null]"},
             {{OpenZoom::Kind::FitPage, 100}, 0, "[10 0 R/Fit]"},
             {{OpenZoom::Kind::FitWidth, 100}, 0, "[10 0 R/FitH null]"},
             {{OpenZoom::Kind::FitHeight, 100}, 0, "[10 0 R/FitV null]"},
             {{OpenZoom::Kind::FitVisible, 100}, 0, "[10 0 R/FitB]"},
             {{OpenZoom::Kind::Percent, 10000}, 0, "[10 0 R/XYZ null null 64]"},
             {{OpenZoom::Kind::Percent, 0.5}, 0, "[10 0 R/XYZ null null 0.01]"}}) {
        Document doc = pages_doc(5);
        InitialView view;
        view.open_zoom = c.zoom;
        view.open_page = c.page;
        ASSERT_TRUE(write_initial_view(doc, view));
        EXPECT_EQ(entry_text(doc, id(2), "OpenAction"), c.written);
    }
    // Default at page 0 keeps an action of another kind and removes a destination.
    Document script = pages_doc(1, {}, {}, "/OpenAction << /S /JavaScript /JS (x) >>");
    ASSERT_TRUE(write_initial_view(script, InitialView{}));
    EXPECT_NE(entry_text(script, id(2), "OpenAction"), "<absent>");
    InitialView fit;
    fit.open_zoom.kind = OpenZoom::Kind::FitPage;
    ASSERT_TRUE(write_initial_view(script, fit));
    EXPECT_EQ(entry_text(script, id(2), "OpenAction"), "[10 0 R/Fit]");
    ASSERT_TRUE(write_initial_view(script, InitialView{}));
    EXPECT_EQ(entry_text(script, id(2), "OpenAction"), "<absent>");

    for (const auto& [action, page, zoom] : std::vector<std::tuple<std::string, std::uint64_t, OpenZoom::Kind>>{
             {"[7 /XYZ 0 0 0]", 7, OpenZoom::Kind::Default},
             {"[-3 /XYZ 0 0 2]", 0, OpenZoom::Kind::Percent},
             {"[2 0 R /FitBH 5]", 0, OpenZoom::Kind::FitVisible},
             {"<< /S /GoTo /D (named) >>", 0, OpenZoom::Kind::Default}}) {
        const InitialView read = read_initial_view(pages_doc(5, {}, {}, "/OpenAction " + action));
        EXPECT_EQ(read.open_page, page) << action;
        EXPECT_EQ(read.open_zoom.kind, zoom) << action;
    }
    EXPECT_TRUE(wants_document_title(pages_doc(1, {}, {{20, "<< /DisplayDocTitle 21 0 R >>"}, {21, "true"}},
                                               "/ViewerPreferences 20 0 R")));
    EXPECT_FALSE(read_initial_view(pages_doc(1, {}, {{20, "<< /DisplayDocTitle 21 0 R >>"}, {21, "true"}},
                                             "/ViewerPreferences 20 0 R")).display_doc_title);
    const InitialView empty_lang = read_initial_view(pages_doc(1, {}, {}, "/Lang () /PageMode /Odd"));
    EXPECT_FALSE(empty_lang.lang);
    EXPECT_EQ(empty_lang.page_mode, PageMode::UseNone);
}

// Given the view the document held, only what changed is written: a language or a flag
// keeps an opening script, a position on the page, a zoom past the limit and a page
// mode this reader doesn't know.
TEST(InitialView, OnlyTheChangedMembersAreWritten) {
    for (const std::string action : {"<< /S /JavaScript /JS (x) >>", "[10 0 R /XYZ 40 700 100]"}) {
        Document doc = pages_doc(3, {}, {}, "/PageMode /UseNone /OpenAction " + action);
        const std::string before = entry_text(doc, id(2), "OpenAction");
        const InitialView read = read_initial_view(doc);
        InitialView view = read;
        view.lang = "de-DE";
        view.hide_toolbar = true;
        ASSERT_TRUE(write_initial_view(doc, view, read));
        EXPECT_EQ(entry_text(doc, id(2), "OpenAction"), before) << action;
        EXPECT_EQ(entry_text(doc, id(2), "PageMode"), "/UseNone") << action;
        EXPECT_EQ(entry_text(doc, id(2), "ViewerPreferences"), "<</HideToolbar true>>") << action;
        EXPECT_EQ(read_initial_view(doc).lang, std::optional<std::string>("de-DE"));

        InitialView moved = read_initial_view(doc);
        const InitialView held = moved;
        moved.open_page = 2;
        moved.open_zoom = OpenZoom{OpenZoom::Kind::FitWidth, 100};
        ASSERT_TRUE(write_initial_view(doc, moved, held));
        EXPECT_EQ(entry_text(doc, id(2), "OpenAction"), "[12 0 R/FitH null]") << action;
    }
}

}  // namespace
