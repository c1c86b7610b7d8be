// Page content read leniently, marked-content bounds and the checker's content scan.
#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/a11y/content.hpp"

namespace zantorel::a11y {
namespace {

using testing::Obj;

std::string bytes_text(const base::ByteVec& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Catalog 1, pages 2, page 3 with `page_entries`, then the objects from 4 on.
cos::Document page_with(const std::string& page_entries, std::vector<Obj> objects) {
    std::vector<Obj> all{{"<< /Type /Catalog /Pages 2 0 R >>"},
                         {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                         {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + page_entries + " >>"}};
    for (Obj& o : objects) all.push_back(std::move(o));
    return testing::document_of(all);
}

content::PageRef first_page(const cos::Document& doc) { return content::list_pages(doc).at(0); }

TEST(PageContentBytes, StreamsArraysAndDamage) {
    const cos::Document single = page_with("/Contents 4 0 R", {testing::stream("<< >>", "q Q")});
    EXPECT_EQ(bytes_text(page_content_bytes(single, first_page(single))), "q Q");
    const cos::Document two = page_with("/Contents [4 0 R 5 0 R 6 0 R 7 0 R]",
                                        {testing::stream("<< >>", "BT"), testing::flate("<< >>", "ET"),
                                         testing::stream("<< /Filter /FlateDecode >>", "not deflate"), {"(x)"}});
    EXPECT_EQ(bytes_text(page_content_bytes(two, first_page(two))), "BT\nET\n\n");
    const cos::Document none = page_with("", {});
    EXPECT_TRUE(page_content_bytes(none, first_page(none)).empty());
    const cos::Document odd = page_with("/Contents 4 0 R", {{"12"}});
    EXPECT_TRUE(page_content_bytes(odd, first_page(odd)).empty());
}

cos::Document bounds_page(const std::string& content) {
    return page_with(
        "/Contents 4 0 R /Resources << /XObject << /Im 5 0 R /Fm 6 0 R /Fx 7 0 R >> /Properties << /Named << /MCID 0 >> >> >>",
        {testing::stream("<< >>", content), testing::stream("<< /Subtype /Image >>", "x"),
         testing::stream("<< /Subtype /Form /BBox [0 0 10 10] >>", "0 0 m 50 50 l S"),
         testing::stream("<< /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 5 5] >>", "")});
}

// The bounds of the MCIDs, read for them alone; the one reading of the page for every
// MCID must give the same.
std::optional<geom::Rect> bounds(const std::string& content, McidSet mcids = {0}) {
    const cos::Document doc = bounds_page(content);
    const std::optional<geom::Rect> alone = marked_content_bounds(doc, first_page(doc), mcids);
    EXPECT_EQ(bounds_of_mcids(marked_content_bounds_by_mcid(doc, first_page(doc)), mcids), alone) << content;
    return alone;
}

TEST(MarkedContentBounds, WhatIsPaintedInsideSelectedContent) {
    const std::string open = "/Figure << /MCID 0 >> BDC ";
    const struct {
        std::string_view name;
        std::string content;
        std::optional<geom::Rect> expected;
    } cases[] = {
        {"scaled rectangle", open + "q 2 0 0 2 10 10 cm 0 0 5 5 re f Q EMC", geom::Rect{10, 10, 20, 20}},
        {"path built before, painted inside", "0 0 m 30 40 l " + open + "S EMC", geom::Rect{0, 0, 30, 40}},
        {"path built inside, painted after", open + "0 0 m 30 40 l EMC S", std::nullopt},
        {"only text", open + "BT /F1 12 Tf (Hi) Tj ET EMC", std::nullopt},
        {"image under a matrix", open + "q 100 0 0 50 20 30 cm /Im Do Q EMC", geom::Rect{20, 30, 120, 80}},
        {"form by its box", open + "/Fm Do EMC", geom::Rect{0, 0, 10, 10}},
        {"form with a matrix", open + "/Fx Do EMC", geom::Rect{5, 5, 25, 25}},
        {"inline image", open + "q 4 0 0 4 1 1 cm BI /W 1 /H 1 /CS /G /BPC 8 ID x EI Q EMC", geom::Rect{1, 1, 5, 5}},
        {"named property list", "/Figure /Named BDC 0 0 10 10 re f EMC", std::nullopt},
        {"nested under a selected sequence", open + "/Span << /MCID 9 >> BDC 1 1 2 2 re f EMC EMC", geom::Rect{1, 1, 3, 3}},
        {"another MCID", "/Figure << /MCID 1 >> BDC 0 0 5 5 re f EMC", std::nullopt},
        {"n paints nothing", open + "0 0 5 5 re n EMC", std::nullopt},
        {"an unmatched Q keeps the identity", open + "Q 0 0 5 5 re f EMC", geom::Rect{0, 0, 5, 5}},
        {"curve adds its end point", open + "0 0 m 100 100 100 100 7 8 c S EMC", geom::Rect{0, 0, 7, 8}},
        {"missing name", open + "/Nothing Do EMC", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bounds(c.content), c.expected) << c.name;
}

TEST(MarkedContentBounds, OneReadingGivesEveryMcidItsOwn) {
    // Two figures, one nested in a sequence of a third MCID: each MCID is given what is
    // painted inside its own marks, a nested mark counting for both.
    const cos::Document doc = bounds_page("/Figure << /MCID 0 >> BDC 0 0 5 5 re f EMC "
                                          "/Sect << /MCID 2 >> BDC /Figure << /MCID 1 >> BDC 10 10 5 5 re f EMC "
                                          "20 20 5 5 re f EMC");
    const auto found = marked_content_bounds_by_mcid(doc, first_page(doc));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found.at(0), (geom::Rect{0, 0, 5, 5}));
    EXPECT_EQ(found.at(1), (geom::Rect{10, 10, 15, 15}));
    EXPECT_EQ(found.at(2), (geom::Rect{10, 10, 25, 25}));
    EXPECT_EQ(bounds_of_mcids(found, {0, 1}), (geom::Rect{0, 0, 15, 15}));
    EXPECT_EQ(bounds_of_mcids(found, {7}), std::nullopt);
}

ContentScan scan_of(const std::string& page_entries, std::vector<Obj> objects) {
    const cos::Document doc = page_with(page_entries, std::move(objects));
    return scan_pages(doc, content::list_pages(doc), {0});
}

std::uint64_t untagged_of(const ContentScan& scan) { return scan.untagged.contains(0) ? scan.untagged.at(0) : 0; }

TEST(ContentScan, UntaggedItemsFontsTextAndImages) {
    const std::string resources =
        "/Contents 4 0 R /Resources << /Font << /F1 5 0 R /F2 << /Type /Font >> >> /XObject << /Im 6 0 R /Fm 7 0 R >> "
        "/Properties << /Tagged << /MCID 3 >> /Plain << /X 1 >> >> >>";
    const auto scan = [&](const std::string& content) {
        return scan_of(resources, {testing::stream("<< >>", content), {"<< /Type /Font /Subtype /Type1 >>"},
                                   testing::stream("<< /Subtype /Image >>", "x"),
                                   testing::stream("<< /Subtype /Form /BBox [0 0 1 1] >>", "BT (f) Tj ET 0 0 1 1 re f")});
    };
    const struct {
        std::string_view name;
        std::string content;
        std::uint64_t untagged;
    } cases[] = {
        {"text outside marked content", "BT /F1 12 Tf (Hi) Tj ET", 1},
        {"inline MCID", "/P << /MCID 0 >> BDC BT /F1 12 Tf (Hi) Tj ET EMC", 0},
        {"named list with an MCID", "/P /Tagged BDC BT (Hi) Tj ET EMC", 0},
        {"named list without one", "/P /Plain BDC BT (Hi) Tj ET EMC", 1},
        {"artifact", "/Artifact BMC BT (Hi) Tj ET EMC", 0},
        {"artifact BDC", "/Artifact << /Type /Pagination >> BDC 0 0 1 1 re f EMC", 0},
        {"another BMC", "/Span BMC BT (Hi) Tj ET EMC", 1},
        {"a path ended with n", "0 0 1 1 re n", 0},
        {"a path painted with f*", "0 0 1 1 re f*", 1},
        {"image in tagged content", "/P << /MCID 0 >> BDC /Im Do EMC", 0},
        {"image outside", "/Im Do", 1},
        {"form outside counts its items", "/Fm Do", 2},
        {"form in tagged content", "/P << /MCID 0 >> BDC /Fm Do EMC", 0},
        {"unmatched EMC", "EMC EMC 0 0 1 1 re f", 1},
        {"shading and quotes", "/Sh sh BT (a) ' 1 2 (b) \" ET", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(untagged_of(scan(c.content)), c.untagged) << c.name;

    const ContentScan text = scan("BT /F1 12 Tf /F2 10 Tf (Hi) Tj ET");
    EXPECT_TRUE(text.has_text);
    EXPECT_FALSE(text.has_image);
    ASSERT_TRUE(text.fonts.contains(0));
    EXPECT_EQ(text.fonts.at(0), (ObjectIdSet{testing::id(5)}));  // a direct font dictionary is not recorded
    const ContentScan image = scan("/P << /MCID 0 >> BDC /Im Do EMC");
    EXPECT_TRUE(image.has_image);
    EXPECT_FALSE(image.has_text);
    EXPECT_TRUE(image.untagged.empty());
}

TEST(ContentScan, FormsDrawnManyTimesOverTwelveLevels) {
    // Form k draws form k+1 ten times. With fourteen levels the painting form lies
    // beyond the twelve the scan enters: nothing counts, and the scan ends at once.
    std::vector<Obj> objects{testing::stream("<< >>", "/F0 Do")};
    const int levels = 14;
    for (int k = 0; k < levels; ++k) {
        const std::string next = "/F" + std::to_string(k + 1);
        std::string content;
        for (int i = 0; i < 10; ++i) content += next + " Do ";
        if (k + 1 == levels) content = "0 0 1 1 re f";
        objects.push_back(testing::stream(
            "<< /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " + next + " " + std::to_string(6 + k) +
                " 0 R >> >> >>",
            content));
    }
    const ContentScan deep = scan_of("/Contents 4 0 R /Resources << /XObject << /F0 5 0 R >> >>", objects);
    EXPECT_EQ(untagged_of(deep), 0u);

    // Twelve levels with the painting form at the twelfth: every one of its 10^11
    // draws counts its two items.
    std::vector<Obj> reach{testing::stream("<< >>", "/F0 Do")};
    for (int k = 0; k < 12; ++k) {
        const std::string next = "/F" + std::to_string(k + 1);
        std::string content;
        for (int i = 0; i < 10; ++i) content += next + " Do ";
        if (k == 11) content = "0 0 1 1 re f BT /F1 1 Tf (x) Tj ET";
        reach.push_back(testing::stream("<< /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " + next + " " +
                                            std::to_string(6 + k) + " 0 R >> /Font << /F1 20 0 R >> >> >>",
                                        content));
    }
    while (reach.size() < 16) reach.push_back({"null"});
    reach.push_back({"<< /Type /Font /Subtype /Type1 >>"});
    const ContentScan reached = scan_of("/Contents 4 0 R /Resources << /XObject << /F0 5 0 R >> >>", reach);
    EXPECT_EQ(untagged_of(reached), 2 * 100'000'000'000ULL);
    EXPECT_TRUE(reached.has_text);
    EXPECT_EQ(reached.fonts.at(0), (ObjectIdSet{testing::id(20)}));
}

TEST(ContentScan, FormsThatDrawThemselves) {
    // F draws itself and G; G draws F: each loop is entered once at its nesting.
    const ContentScan scan = scan_of(
        "/Contents 4 0 R /Resources << /XObject << /F 5 0 R >> >>",
        {testing::stream("<< >>", "/F Do /F Do"),
         testing::stream("<< /Subtype /Form /Resources << /XObject << /F 5 0 R /G 6 0 R >> >> >>", "/F Do /G Do 0 0 1 1 re f"),
         testing::stream("<< /Subtype /Form /Resources << /XObject << /F 5 0 R >> >> >>", "/F Do 0 0 1 1 re S")});
    EXPECT_EQ(untagged_of(scan), 4u);  // twice F's own item and twice G's
}

TEST(ContentScan, PagesInTheGivenOrder) {
    const cos::Document doc = testing::pages_document({"BT (a) Tj ET", "0 0 1 1 re f 0 0 1 1 re f", "/Im Do"});
    const auto pages = content::list_pages(doc);
    const ContentScan scan = scan_pages(doc, pages, {1, 1, 7, 0});
    EXPECT_EQ(scan.untagged, (std::map<std::uint64_t, std::uint64_t>{{0, 1}, {1, 4}}));
    EXPECT_TRUE(scan.has_text);
    const ContentScan two_streams =
        scan_of("/Contents [4 0 R 5 0 R]", {testing::stream("<< >>", "0 0 1 1 re"), testing::stream("<< >>", "f")});
    EXPECT_EQ(untagged_of(two_streams), 1u);
}

TEST(PageAnnotations, ReferencedDictionariesButPopups) {
    const cos::Document doc = page_with("/Annots [4 0 R << /Subtype /Link >> 5 0 R 6 0 R 7 0 R]",
                                        {{"<< /Subtype /Link /Rect [0 0 1 1] >>"}, {"<< /Subtype /Popup >>"}, {"(x)"},
                                         {"<< /Subtype /Widget >>"}});
    const auto annotations = page_annotations(doc, first_page(doc));
    ASSERT_EQ(annotations.size(), 2u);
    EXPECT_EQ(annotations[0].first, testing::id(4));
    EXPECT_EQ(annotations[1].first, testing::id(7));
}

}  // namespace
}  // namespace zantorel::a11y
