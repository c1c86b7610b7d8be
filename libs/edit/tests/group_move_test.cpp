// Group moves of page objects: paragraphs, images and added items moved together by
// one offset, the operations each mover writes, and the refusals that leave the
// document as it was.
#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "zantorel/edit/group_move.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;

// One page (object 3) with the font F1 and the image Im0 (object 5), drawing the
// content streams given (6 on); a stream with parameters is an added item's.
struct Stream {
    std::string data;
    std::optional<std::string> params = std::nullopt;
};
cos::Document page_of(const std::vector<Stream>& streams) {
    std::string contents;
    for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(6 + i) + " 0 R ";
    std::vector<Body> bodies{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
         "/XObject << /Im0 5 0 R >> >> /Contents [" + contents + "] >>"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
        {"<< /Type /XObject /Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
         std::string(8, '\x80')},
    };
    for (const Stream& s : streams)
        bodies.push_back({s.params ? "<< /ZTMark /Added /ZTAdded << /Kind /Text /Text (x) " + *s.params + " >> >>" : "<< >>",
                          s.data});
    return open_pdf(bodies);
}

std::vector<ListedObject> listed(const cos::Document& doc) {
    auto objects = list_page_objects(doc, 0);
    EXPECT_TRUE(objects.has_value()) << (objects ? "" : objects.error().message());
    return objects ? std::move(*objects) : std::vector<ListedObject>{};
}

std::string page_content(const cos::Document& doc) {
    auto page = page_entry_at(doc, 0);
    const content::PageContent joined = join_content_pieces(page_content_pieces(doc, page->dict));
    return std::string(joined.bytes.begin(), joined.bytes.end());
}

void expect_moved(const ListedObject& before, const ListedObject& after, double dx, double dy) {
    EXPECT_EQ(after.kind, before.kind);
    EXPECT_NEAR(after.bounds.x0, before.bounds.x0 + dx, 1e-6);
    EXPECT_NEAR(after.bounds.y0, before.bounds.y0 + dy, 1e-6);
    EXPECT_NEAR(after.bounds.x1, before.bounds.x1 + dx, 1e-6);
    EXPECT_NEAR(after.bounds.y1, before.bounds.y1 + dy, 1e-6);
}

const std::vector<Stream> kMixedPage = {
    {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET\nBT /F1 12 Tf 72 600 Td (Stays) Tj ET\n"},
    {"q 200 0 0 100 50 60 cm /Im0 Do Q"},
    {"q 1 0 0 1 100 200 cm 0 0 50 20 re f Q", "/Rect [0 0 50 20]"},
};

TEST(GroupMove, AParagraphAnImageAndAnAddedItemMoveInOneCall) {
    cos::Document doc = page_of(kMixedPage);
    const std::vector<ListedObject> before = listed(doc);
    ASSERT_EQ(before.size(), 4u);  // the added item, two paragraphs, the image
    const std::vector<ObjectRef> selection{{0, PageObjectKind::Text}, {0, PageObjectKind::Image}, {0, PageObjectKind::Added}};
    auto moved = move_objects(doc, 0, selection, 6, -3);
    ASSERT_TRUE(moved) << moved.error().message();
    const std::vector<ListedObject> after = listed(doc);
    ASSERT_EQ(after.size(), 4u);
    expect_moved(before[0], after[0], 6, -3);
    expect_moved(before[1], after[1], 6, -3);
    expect_moved(before[2], after[2], 0, 0);
    expect_moved(before[3], after[3], 6, -3);
    EXPECT_EQ(after[2].text, std::optional<std::string>("Stays"));

    // Each mover rewrote only its operations.
    const std::string content = page_content(doc);
    EXPECT_NE(content.find("72 700 Td -3 Ts\n[-500] TJ\n(Hello) Tj\n[500] TJ\n0 Ts\n ET"), std::string::npos) << content;
    EXPECT_NE(content.find("\nBT /F1 12 Tf 72 600 Td (Stays) Tj ET\n"), std::string::npos) << content;
    EXPECT_NE(content.find("q 200 0 0 100 50 60 cm q\n1 0 0 1 0.03 -0.03 cm\n/Im0 Do\nQ\n Q"), std::string::npos) << content;
    EXPECT_NE(content.find("q 1 0 0 1 106 197 cm\n 0 0 50 20 re f Q"), std::string::npos) << content;
}

TEST(GroupMove, AddedItemsKeepTheirFirstPlacementAsMoveOrigin) {
    cos::Document doc = page_of({{"q 1 0 0 1 100 200 cm 0 0 50 20 re f Q", "/Rect [0 0 50 20]"}});
    const std::vector<ObjectRef> item{{0, PageObjectKind::Added}};
    ASSERT_TRUE(move_objects(doc, 0, item, 10, -5));
    auto placed = find_added_item_placements(doc, 0);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->placements.size(), 1u);
    EXPECT_EQ(placed->placements[0].cm, (geom::Matrix{1, 0, 0, 1, 110, 195}));
    EXPECT_EQ(placed->placements[0].move_origin, (geom::Matrix{1, 0, 0, 1, 100, 200}));
    EXPECT_EQ(placed->placements[0].rect, (geom::Rect{10, -5, 60, 15}));
    EXPECT_EQ(placed->placements[0].bounds, (geom::Rect{110, 195, 160, 215}));

    ASSERT_TRUE(move_objects(doc, 0, item, 10, -5));
    placed = find_added_item_placements(doc, 0);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->placements[0].move_origin, (geom::Matrix{1, 0, 0, 1, 100, 200}));
    EXPECT_EQ(placed->placements[0].cm, (geom::Matrix{1, 0, 0, 1, 120, 190}));
    EXPECT_EQ(placed->placements[0].rect, (geom::Rect{20, -10, 70, 10}));

    // Scaled twice: the drawing moves 10 points, the Rect 5 in its own space.
    doc = page_of({{"q 2 0 0 2 0 0 cm 0 0 50 20 re f Q", "/Rect [0 0 50 20]"}});
    ASSERT_TRUE(move_objects(doc, 0, item, 10, 0));
    placed = find_added_item_placements(doc, 0);
    EXPECT_EQ(placed->placements[0].cm, (geom::Matrix{2, 0, 0, 2, 10, 0}));
    EXPECT_EQ(placed->placements[0].rect, (geom::Rect{5, 0, 55, 20}));
    EXPECT_EQ(placed->placements[0].bounds, (geom::Rect{10, 0, 110, 40}));
}

TEST(GroupMove, AnImageInTheAddedImageShapeMovesWithItsClip) {
    cos::Document doc = page_of({{"q 1 0 0 1 0 0 cm 100 100 200 150 re W n 200 0 0 150 100 100 cm /Im0 Do Q"},
                                 {"q 100 0 0 100 0 300 cm /Im0 Do Q"}});
    const std::string second_before = page_content(doc).substr(page_content(doc).find("q 100"));
    ASSERT_TRUE(move_objects(doc, 0, std::vector<ObjectRef>{{0, PageObjectKind::Image}}, 10, 0));
    const std::string content = page_content(doc);
    EXPECT_NE(content.find("q 1 0 0 1 0 0 cm 1 0 0 1 10 0 cm\n100 100 200 150 re W n"), std::string::npos) << content;
    EXPECT_EQ(content.substr(content.find("q 100")), second_before) << "the other stream is left alone";
    const std::vector<ListedObject> after = listed(doc);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].bounds, (geom::Rect{110, 100, 310, 250}));
}

TEST(GroupMove, RefusalsLeaveTheDocumentAsItWas) {
    struct Case {
        const char* what;
        std::vector<Stream> page;
        std::vector<ObjectRef> selection;
        double dx, dy;
        std::string error;
    };
    const std::vector<ObjectRef> one{{0, PageObjectKind::Image}};
    const std::vector<Case> cases = {
        {"nothing selected", kMixedPage, {}, 1, 0, "select between 1 and 1000 objects to move"},
        {"too many", kMixedPage, std::vector<ObjectRef>(1001, ObjectRef{0, PageObjectKind::Image}), 1, 0,
         "select between 1 and 1000 objects to move"},
        {"no move", kMixedPage, one, 0, 0, "the move must be finite and non-zero"},
        {"negative zero", kMixedPage, one, -0.0, 0, "the move must be finite and non-zero"},
        {"not a number", kMixedPage, one, std::nan(""), 1, "the move must be finite and non-zero"},
        {"beyond 1e9", kMixedPage, one, 2e9, 0, "the move must be finite and non-zero"},
        {"moved bounds too large", kMixedPage, one, 1e9, 0, "the object move is too large"},
        {"gone", kMixedPage, {{5, PageObjectKind::Image}}, 1, 0,
         "a selected object no longer exists; select the objects again"},
        {"twice", kMixedPage, {{0, PageObjectKind::Image}, {0, PageObjectKind::Image}}, 1, 0,
         "an object was selected more than once"},
        {"an image inside a text object",
         {{"BT /F1 12 Tf 72 700 Td (Hi) Tj"}, {"q 200 0 0 100 50 60 cm /Im0 Do Q ET"}},
         {{0, PageObjectKind::Image}}, 1, 0, "an image inside a text object cannot be moved in a group"},
        {"clipping text stops the image too",
         {{"BT 7 Tr /F1 12 Tf 72 700 Td (Clip) Tj ET"}, {"q 200 0 0 100 50 60 cm /Im0 Do Q"}},
         {{0, PageObjectKind::Image}, {0, PageObjectKind::Text}}, 1, 0,
         "text used as a clipping path cannot be moved in a group"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cos::Document doc = page_of(c.page);
        const std::string before = page_content(doc);
        auto moved = move_objects(doc, 0, c.selection, c.dx, c.dy);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message(), c.error);
        EXPECT_EQ(page_content(doc), before);
    }
    // Id 0 of two kinds is two objects; a move of (0, 0.5) is a move.
    cos::Document doc = page_of(kMixedPage);
    EXPECT_TRUE(move_objects(doc, 0, std::vector<ObjectRef>{{0, PageObjectKind::Text}, {0, PageObjectKind::Image}}, 0, 0.5));
}

}  // namespace
}  // namespace zantorel::edit
