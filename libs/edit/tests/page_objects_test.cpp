// The objects of a page listed for group selection: paragraphs, images, form
// artwork and added items with their bounds, what is left out, and the limits that
// refuse a page.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/page_objects.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;

constexpr const char* kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One page (object 3) with the font F1, the image Im0 (object 5, 4 × 2 pixels) and the
// form Fm0 (object 6, BBox 0 0 10 10), drawing the content streams given (7 on).
std::vector<Body> page_with(const std::vector<std::string>& streams, std::vector<Body> extra = {}) {
    std::string contents;
    for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(7 + i) + " 0 R ";
    std::vector<Body> bodies{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
         "/XObject << /Im0 5 0 R /Fm0 6 0 R >> >> /Contents [" +
         contents + "] >>"},
        {kFont},
        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
         std::string(8, '\x80')},
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", std::string("0 0 10 10 re f")},
    };
    for (const std::string& s : streams) bodies.push_back({"<< >>", s});
    for (Body& b : extra) bodies.push_back(std::move(b));
    return bodies;
}

std::vector<ListedObject> listed(const cos::Document& doc) {
    auto objects = list_page_objects(doc, 0);
    EXPECT_TRUE(objects.has_value()) << (objects ? "" : objects.error().message());
    return objects ? std::move(*objects) : std::vector<ListedObject>{};
}

std::string refusal(const cos::Document& doc) {
    auto objects = list_page_objects(doc, 0);
    return objects ? std::string("listed") : objects.error().message();
}

void expect_bounds(const geom::Rect& r, std::array<double, 4> want) {
    EXPECT_NEAR(r.x0, want[0], 1e-6);
    EXPECT_NEAR(r.y0, want[1], 1e-6);
    EXPECT_NEAR(r.x1, want[2], 1e-6);
    EXPECT_NEAR(r.y1, want[3], 1e-6);
}

TEST(PageObjects, TextImageAndFormListedButNotPaths) {
    cos::Document doc = open_pdf(page_with({"BT /F1 12 Tf 72 700 Td (Hello) Tj ET\n"
                                            "q 200 0 0 100 50 60 cm /Im0 Do Q Q\n"
                                            "2 w 100 300 m 244 300 l S 100 400 144 72 re f\n"
                                            "q 1 0 0 1 300 300 cm /Fm0 Do Q"}));
    const std::vector<ListedObject> objects = listed(doc);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0].kind, PageObjectKind::Text);
    EXPECT_EQ(objects[0].label, "text");
    EXPECT_EQ(objects[0].text, std::optional<std::string>("Hello"));
    EXPECT_LT(objects[0].bounds.x0, 73);
    EXPECT_GT(objects[0].bounds.x1, 72 + 20);
    EXPECT_LE(objects[0].bounds.y0, 700);
    EXPECT_GT(objects[0].bounds.y1, 700 + 6);

    EXPECT_EQ(objects[1].kind, PageObjectKind::Image);
    EXPECT_EQ(objects[1].label, "image");
    EXPECT_EQ(objects[1].id, 0u);
    EXPECT_FALSE(objects[1].text);
    expect_bounds(objects[1].bounds, {50, 60, 250, 160});

    EXPECT_EQ(objects[2].kind, PageObjectKind::Image);
    EXPECT_EQ(objects[2].label, "form");
    EXPECT_EQ(objects[2].id, 1u);
    expect_bounds(objects[2].bounds, {300, 300, 310, 310});

    auto images = list_page_images(doc, 0);
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].operation_index, 7u);  // after BT Tf Td Tj ET q cm
    EXPECT_EQ((*images)[0].width, 4u);
    EXPECT_EQ((*images)[0].height, 2u);
    EXPECT_TRUE((*images)[1].form_artwork);
}

TEST(PageObjects, ClipsAndOddDrawings) {
    // An image clipped to a corner keeps its full bounds; one clipped away entirely is
    // not selectable; an inline image, an unknown XObject and a zero-area image are
    // never listed.
    cos::Document doc = open_pdf(page_with({"q 0 0 100 100 re W n 300 0 0 300 0 0 cm /Im0 Do Q\n"
                                            "q 500 500 10 10 re W n 100 0 0 100 0 0 cm /Im0 Do Q\n"
                                            "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q\n"
                                            "/Nope Do q 0 0 0 0 5 5 cm /Im0 Do Q"}));
    auto images = list_page_images(doc, 0);
    ASSERT_TRUE(images.has_value());
    ASSERT_EQ(images->size(), 2u);
    ASSERT_TRUE((*images)[0].visible);
    expect_bounds(*(*images)[0].visible, {0, 0, 100, 100});
    EXPECT_FALSE((*images)[1].visible);

    const std::vector<ListedObject> objects = listed(doc);
    ASSERT_EQ(objects.size(), 1u);
    expect_bounds(objects[0].bounds, {0, 0, 300, 300});
}

TEST(PageObjects, DetectedParagraphsJoinTheirLines) {
    cos::Document doc = open_pdf(page_with({"/P <</MCID 0>> BDC BT /F1 12 Tf 72 700 Td (One) Tj 0 -14 Td (Two) Tj ET "
                                            "EMC BT /F1 12 Tf 72 600 Td (Three) Tj ET"}));
    const std::vector<ListedObject> objects = listed(doc);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].text, std::optional<std::string>("One Two"));
    EXPECT_LT(objects[0].bounds.y0, 690);
    EXPECT_GT(objects[0].bounds.y1, 700);
    EXPECT_EQ(objects[1].text, std::optional<std::string>("Three"));
    EXPECT_EQ(objects[1].id, 1u);
}

TEST(PageObjects, AddedItemsComeFirstAndTheirTextIsNoParagraph) {
    cos::Document doc = open_pdf(page_with({"BT /F1 12 Tf 72 700 Td (Page) Tj ET"}));
    AddedText text;
    text.text = "Note";
    text.rect = {100, 200, 150, 220};
    ASSERT_TRUE(add_added_item(doc, 0, AddedItem(text)).has_value());
    const std::vector<ListedObject> objects = listed(doc);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].kind, PageObjectKind::Added);
    EXPECT_EQ(objects[0].id, 0u);
    EXPECT_EQ(objects[0].label, "text");
    EXPECT_EQ(objects[0].text, std::optional<std::string>("Note"));
    // The stored rectangle is the height of its one line of 12-point text.
    expect_bounds(objects[0].bounds, {100, 220 - 14.4, 150, 220});
    EXPECT_EQ(objects[1].kind, PageObjectKind::Text);
    EXPECT_EQ(objects[1].text, std::optional<std::string>("Page"));

    // Left out by its stream, a paragraph keeps the numbering of the full list.
    const cos::Document two =
        open_pdf(page_with({"BT /F1 12 Tf 72 700 Td (First) Tj ET", "BT /F1 12 Tf 72 500 Td (Second) Tj ET"}));
    auto kept = selectable_paragraphs(two, 0, {cos::ObjectId{7, 0}});
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0].index, 1u);
    EXPECT_EQ((*kept)[0].paragraph.text, "Second");
}

// A page whose streams 7 and on are the given ones; the added-item streams carry the
// parameters given.
struct Stream {
    std::string data;
    std::optional<std::string> params = std::nullopt;
};
cos::Document page_of_streams(const std::vector<Stream>& streams) {
    std::vector<Body> bodies = page_with({});
    std::string contents;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        contents += std::to_string(7 + i) + " 0 R ";
        const std::string dict =
            streams[i].params ? "<< /ZTMark /Added /ZTAdded << /Kind /Text /Text (x) " + *streams[i].params + " >> >>"
                              : "<< >>";
        bodies.push_back({dict, streams[i].data});
    }
    bodies[2].dict.replace(bodies[2].dict.find("/Contents []"), 12, "/Contents [" + contents + "]");
    return open_pdf(bodies);
}

TEST(PageObjects, AddedItemPlacements) {
    struct Case {
        const char* what;
        std::vector<Stream> streams;
        std::optional<std::array<double, 4>> bounds;
        const char* error = "";
    };
    const std::vector<Case> cases = {
        {"placed by its cm", {{"q 1 0 0 1 100 200 cm Q", "/Rect [0 0 50 20]"}}, std::array<double, 4>{100, 200, 150, 220}},
        {"after an unbalanced cm",
         {{"2 0 0 2 0 0 cm"}, {"q 1 0 0 1 100 200 cm Q", "/Rect [0 0 50.0 20]"}},
         std::array<double, 4>{200, 400, 300, 440}},
        {"MoveOrigin replaces the cm",
         {{"q 1 0 0 1 100 200 cm Q", "/Rect [0 0 50 20] /MoveOrigin [1 0 0 1 10 10]"}},
         std::array<double, 4>{10, 10, 60, 30}},
        {"opens with cm", {{"1 0 0 1 100 200 cm", "/Rect [0 0 50 20]"}}, {}, "an added item has an unsupported placement"},
        {"opens with BT", {{"BT ET", "/Rect [0 0 50 20]"}}, {}, "an added item has an unsupported placement"},
        {"reversed rectangle", {{"q 1 0 0 1 0 0 cm Q", "/Rect [10 10 5 5]"}}, {}, "an added item has invalid geometry"},
        {"only a q", {{"q", "/Rect [0 0 5 5]"}}, {}, "an added item has no placement"},
        {"no operations", {{"", "/Rect [0 0 5 5]"}}, {}, "an added item has no placement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cos::Document doc = page_of_streams(c.streams);
        auto objects = list_page_objects(doc, 0);
        if (!c.bounds) {
            ASSERT_FALSE(objects.has_value());
            EXPECT_EQ(objects.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(objects.has_value()) << objects.error().message();
        ASSERT_EQ(objects->size(), 1u);
        expect_bounds(objects->front().bounds, *c.bounds);
    }
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(PageObjects, ContentLimitsRefuseThePage) {
    struct Case {
        const char* what;
        std::vector<std::string> streams;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"100,000 operations", {repeated("n\n", 100'000)}, "listed"},
        {"100,001 over two streams",
         {repeated("n\n", 50'000), repeated("n\n", 50'001)},
         "this page has too many content operations for group selection"},
        {"1,024 nested q", {repeated("q ", 1'024) + repeated("Q ", 1'024)}, "listed"},
        {"1,025 nested q", {repeated("q ", 1'025)}, "the page graphics state is nested too deeply"},
        {"unmatched Q first", {"Q Q " + repeated("q ", 1'024)}, "listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(open_pdf(page_with(c.streams))), c.result);
    }

    cos::Document missing = open_pdf(page_with({}, {{"<< >>"}}));
    EXPECT_EQ(list_page_objects(missing, 1).error().message(), "page 2 does not exist");
    // A /Contents element that is no stream, and a page without /Contents.
    std::vector<Body> broken = page_with({});
    broken[2].dict.replace(broken[2].dict.find("/Contents []"), 12, "/Contents [4 0 R]");
    EXPECT_EQ(refusal(open_pdf(broken)), "a page content stream is missing");
    std::vector<Body> bare = page_with({});
    bare[2].dict.replace(bare[2].dict.find("/Contents []"), 12, "");
    EXPECT_TRUE(listed(open_pdf(bare)).empty());
}

TEST(PageObjects, HostileImageGeometryIsRefused) {
    EXPECT_EQ(refusal(open_pdf(page_with({"1e13 0 0 1 0 0 cm /Im0 Do"}))),
              "the image path contains invalid coordinates");
    EXPECT_EQ(refusal(open_pdf(page_with({repeated("0 0 m ", 16'386)}))),
              "the image clip or graphics state exceeds its complexity budget");
    // A huge image that passes the walk still has bounds beyond what can be selected.
    EXPECT_EQ(refusal(open_pdf(page_with({"1e10 0 0 1 0 0 cm /Im0 Do"}))), "an object has invalid geometry");
}

}  // namespace
}  // namespace zantorel::edit
