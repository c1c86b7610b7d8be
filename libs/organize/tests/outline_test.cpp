#include "organize_fixture.hpp"
#include "zantorel/organize/outline.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

// Six pages 10..15; outline root 40 with A (41: kids A1 43, A2 44, A3 45; open) and
// B (42: kids B1 46, B2 47; closed).
std::vector<std::pair<std::uint32_t, std::string>> outline_objects() {
    std::string kids;
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    for (std::uint32_t n = 10; n < 16; ++n) {
        kids += std::to_string(n) + " 0 R ";
        objects.emplace_back(n, "<< /Type /Page /Parent 1 0 R >>");
    }
    objects.emplace_back(1, "<< /Type /Pages /Kids [" + kids + "] /Count 6 >>");
    objects.emplace_back(2, "<< /Type /Catalog /Pages 1 0 R /Outlines 40 0 R >>");
    for (auto& o : std::vector<std::pair<std::uint32_t, std::string>>{
        {40, "<< /Type /Outlines /First 41 0 R /Last 42 0 R >>"},
        {41, "<< /Title (A) /Parent 40 0 R /Next 42 0 R /First 43 0 R /Last 45 0 R /Count 3 /Dest [10 0 R /Fit] >>"},
        {42, "<< /Title (B) /Parent 40 0 R /Prev 41 0 R /First 46 0 R /Last 47 0 R /Count -2 /Dest [11 0 R /Fit] >>"},
        {43, "<< /Title (A1) /Parent 41 0 R /Next 44 0 R >>"},
        {44, "<< /Title (A2) /Parent 41 0 R /Prev 43 0 R /Next 45 0 R >>"},
        {45, "<< /Title (A3) /Parent 41 0 R /Prev 44 0 R >>"},
        {46, "<< /Title (B1) /Parent 42 0 R /Next 47 0 R >>"},
        {47, "<< /Title (B2) /Parent 42 0 R /Prev 46 0 R >>"},
         })
        objects.push_back(o);
    return objects;
}

Document outlined() { return make_doc(outline_objects()); }

std::string listing(const Document& doc, std::size_t depth = kNoLimit) {
    std::string out;
    for (const Bookmark& b : read_bookmarks(doc, depth, 0, kNoLimit).items) {
        out += b.title + "[";
        for (std::size_t i = 0; i < b.path.size(); ++i) out += (i ? "," : "") + std::to_string(b.path[i]);
        out += "]";
        if (b.page) out += "p" + std::to_string(*b.page);
        out += b.open ? "+ " : " ";
    }
    return out;
}

std::string counts(const Document& doc) {
    std::string out;
    for (std::uint32_t n = 40; n <= 47; ++n) out += entry_text(doc, id(n), "Count") + " ";
    return out;
}

TEST(OutlineTree, ErrorsPathsAndCounts) {
    EXPECT_EQ(OutlineError::no_bookmark({1, 0}).message(), "there is no bookmark at [1, 0]");
    EXPECT_EQ(OutlineError::no_bookmark({}).message(), "there is no bookmark at []");
    EXPECT_EQ(OutlineError(OrganizeError::page_missing(6)).message(), "page 7 does not exist");
    Document doc = outlined();
    EXPECT_EQ(resolve_bookmark_path(doc, {1, 1}).value().item, id(47));
    EXPECT_EQ(resolve_bookmark_path(doc, {1, 2}).error(), OutlineError::no_bookmark({1, 2}));
    EXPECT_EQ(resolve_bookmark_path(doc, {}).error(), OutlineError::no_bookmark({}));
    doc.set_object(41, 0, parse("<< /Title (A) /Parent 40 0 R /Next 42 0 R /First 43 0 R /Last 45 0 R >>"));
    doc.set_object(46, 0, parse("<< /Title (B1) /Parent 42 0 R /Next 47 0 R /Count 4 >>"));
    ASSERT_TRUE(recount_outline(doc));
    EXPECT_EQ(counts(doc), "2 -3 -2 <absent> <absent> <absent> <absent> <absent> ");
    doc.set_object(41, 0, parse("<< /Title (A) /Parent 40 0 R /Next 42 0 R /First 43 0 R /Last 45 0 R /Count 1 >>"));
    ASSERT_TRUE(recount_outline(doc));
    EXPECT_EQ(counts(doc), "5 3 -2 <absent> <absent> <absent> <absent> <absent> ");
    EXPECT_EQ(destination_for_page(doc, 6).error().message(), "page 7 does not exist");
    EXPECT_EQ(text(destination_for_page(doc, 5).value()), "[15 0 R/XYZ null null null]");
}

TEST(OutlineTree, RelinkAndStoreOnlyChanges) {
    Document doc = loaded_doc(outline_objects());
    ASSERT_TRUE(relink_children(doc, id(42), {}));
    EXPECT_FALSE(dict(doc, id(42)).contains_key("First"));
    ASSERT_TRUE(relink_children(doc, id(41), {id(44)}));
    EXPECT_FALSE(dict(doc, id(44)).contains_key("Prev"));
    EXPECT_FALSE(dict(doc, id(44)).contains_key("Next"));
    const std::uint32_t title_object = 43;
    ASSERT_TRUE(set_key_if_changed(doc, id(title_object), "Title", parse("(A1)")));
    EXPECT_FALSE(doc.is_object_changed(title_object));
    ASSERT_TRUE(set_key_if_changed(doc, id(title_object), "Title", parse("<4131>")));
    EXPECT_TRUE(doc.is_object_changed(title_object));
    EXPECT_EQ(set_key_if_changed(doc, id(99), "X", Object::null()).error().message(), "object 99 0 R is not a dictionary");
}

TEST(OutlineTree, TheRootIsMadeOnceAndADirectOneKeepsItsItems) {
    Document bare = pages_doc(2);
    const ObjectId root = node_at_path(bare, {}).value();
    EXPECT_EQ(text(object(bare, root.number)), "<</Type/Outlines>>");
    EXPECT_EQ(node_at_path(bare, {}).value(), root);
    EXPECT_EQ(add_bookmark(bare, {}, 5, "First", 1).value(), BookmarkPath{0});
    EXPECT_EQ(entry_text(bare, root, "Count"), "1");

    Document direct = pages_doc(2, {}, {{41, "<< /Title (Kept) /Next 42 0 R >>"}, {42, "<< /Title (Also) >>"}},
                                "/Outlines << /First 41 0 R /Last 42 0 R /Count 2 >>");
    EXPECT_EQ(listing(direct), "");
    EXPECT_EQ(add_bookmark(direct, {}, 0, "New", 0).value(), BookmarkPath{0});
    EXPECT_EQ(listing(direct), "New[0]p0 Kept[1] Also[2] ");
}

TEST(ReadBookmarks, ReadingOrderDepthAndPaging) {
    const Document doc = outlined();
    EXPECT_EQ(listing(doc, 0), "A[0]p0+ B[1]p1 ");
    EXPECT_EQ(listing(doc, 1), "A[0]p0+ A1[0,0] A2[0,1] A3[0,2] B[1]p1 B1[1,0] B2[1,1] ");
    auto page = read_bookmarks(doc, 1, 2, 2);
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].title, "A2");
    EXPECT_EQ(page.next_offset, 4u);
    EXPECT_FALSE(read_bookmarks(doc, 1, 6, 2).next_offset);
    EXPECT_TRUE(read_bookmarks(doc, 1, 7, 2).items.empty());
    EXPECT_EQ(top_level_bookmarks(doc).size(), 2u);
    EXPECT_EQ(listing(pages_doc(1)), "");
}

TEST(ReadBookmarks, TitlesAndDestinations) {
    const Document doc = pages_doc(6, {}, {
        {40, "<< /First 50 0 R >>"},
        {50, "<< /Title (  Chapter 1 \\000) /Next 51 0 R /Dest [12 0 R /Fit] >>"},
        {51, "<< /Title /Named#20Title /Next 52 0 R /Dest [5 /Fit] >>"},
        {52, "<< /Title 7 /Next 53 0 R /Dest [6 /Fit] >>"},
        {53, "<< /Title (tree) /Next 54 0 R /Dest (inTree) >>"},
        {54, "<< /Title (old) /Next 55 0 R /Dest /onlyOld >>"},
        {55, "<< /Title (dict) /Next 56 0 R /Dest (viaDict) >>"},
        {56, "<< /Title (chain) /Next 57 0 R /Dest /h1 >>"},
        {57, "<< /Title (action) /Next 58 0 R /A << /S /Launch /D [13 0 R /Fit] >> >>"},
        {58, "<< /Title (foreign) /Next 50 0 R /Dest [99 0 R /Fit] >>"},
        {60, "<< /Names [(inTree) [14 0 R /Fit] (viaDict) << /D [15 0 R /XYZ 0 0 0] >> (inTree) [10 0 R /Fit]] >>"},
        {61, "<< /D /h2 >>"}, {62, "<< /D /h3 >>"}, {63, "<< /D /h4 >>"}, {64, "<< /D /h5 >>"},
        {65, "<< /D /h6 >>"}, {66, "<< /D /h7 >>"}, {67, "<< /D /h8 >>"}, {68, "<< /D /h9 >>"}, {69, "[10 0 R /Fit]"},
    }, "/Outlines 40 0 R /Names << /Dests 60 0 R >> /Dests << /inTree [11 0 R /Fit] /onlyOld [11 0 R /Fit] "
       "/h1 61 0 R /h2 62 0 R /h3 63 0 R /h4 64 0 R /h5 65 0 R /h6 66 0 R /h7 67 0 R /h8 68 0 R /h9 69 0 R >>");
    EXPECT_EQ(listing(doc), "Chapter 1[0]p2 Named Title[1]p5 [2] tree[3]p4 old[4]p1 dict[5]p5 chain[6] action[7]p3 "
                            "foreign[8] ");
}

TEST(EditBookmarks, AddRenameDeleteMoveAndPointAtPages) {
    Document doc = outlined();
    EXPECT_EQ(add_bookmark(doc, {0}, 99, " Appendix ", 5).value(), (BookmarkPath{0, 3}));
    EXPECT_EQ(entry_text(doc, resolve_bookmark_path(doc, {0, 3})->item, "Title"), "( Appendix )");
    EXPECT_EQ(add_bookmark(doc, {1}, 0, "B0", 0).value(), (BookmarkPath{1, 0}));
    EXPECT_EQ(entry_text(doc, id(42), "Count"), "3");  // the closed item opened
    EXPECT_EQ(add_bookmark(doc, {}, 0, "   ", 0).error(), OutlineError::empty_title());
    EXPECT_EQ(add_bookmark(doc, {}, 0, "x", 6).error().message(), "page 7 does not exist");
    EXPECT_EQ(listing(doc), "A[0]p0+ A1[0,0] A2[0,1] A3[0,2] Appendix[0,3]p5 B[1]p1+ B0[1,0]p0 B1[1,1] B2[1,2] ");
    EXPECT_EQ(entry_text(doc, id(40), "Count"), "9");

    ASSERT_TRUE(rename_bookmark(doc, {1, 1}, "B-one"));
    EXPECT_EQ(rename_bookmark(doc, {1, 9}, "x").error(), OutlineError::no_bookmark({1, 9}));
    ASSERT_TRUE(delete_bookmark(doc, {1, 0}));
    ASSERT_TRUE(set_bookmark_destination(doc, {1, 1}, 4));
    EXPECT_EQ(entry_text(doc, id(47), "Dest"), "[14 0 R/XYZ null null null]");
    EXPECT_EQ(listing(doc, 1), "A[0]p0+ A1[0,0] A2[0,1] A3[0,2] Appendix[0,3]p5 B[1]p1+ B-one[1,0] B2[1,1]p4 ");

    EXPECT_EQ(move_bookmark(doc, {0}, {0, 1}, 0).error(), OutlineError::move_inside_itself());
    EXPECT_EQ(move_bookmark(doc, {0}, {0}, 0).error(), OutlineError::move_inside_itself());
    EXPECT_EQ(move_bookmark(doc, {0}, {7}, 0).error(), OutlineError::no_bookmark({7}));
    EXPECT_EQ(move_bookmark(doc, {0}, {1}, 0).value(), (BookmarkPath{0, 0}));  // under B, now at [0]
    EXPECT_EQ(listing(doc, 1), "B[0]p1+ A[0,0]p0+ B-one[0,1] B2[0,2]p4 ");
    EXPECT_EQ(move_bookmark(doc, {0, 2}, {}, 0).value(), BookmarkPath{0});
    EXPECT_EQ(move_bookmark(doc, {1, 0, 1}, {1, 0}, 0).value(), (BookmarkPath{1, 0, 0}));
    EXPECT_EQ(listing(doc, 0), "B2[0]p4 B[1]p1+ ");
    ASSERT_TRUE(delete_bookmark(doc, {1, 1}));
    ASSERT_TRUE(delete_bookmark(doc, {1, 0}));
    EXPECT_FALSE(dict(doc, id(42)).contains_key("First"));
    EXPECT_FALSE(dict(doc, id(42)).contains_key("Count"));
}

TEST(EditBookmarks, BookmarksFromHeadings) {
    Document doc = outlined();
    EXPECT_EQ(bookmarks_from_headings(doc, "Untitled", {}).error().message(),
              "this document has no tagged headings to make bookmarks from");
    EXPECT_EQ(bookmarks_from_headings(doc, "Untitled", {{"x", 6, std::nullopt, 1}}).error().message(),
              "page 7 does not exist");
    const std::vector<HeadingEntry> headings{{"A", 0, id(90), 1}, {"B", 1, std::nullopt, 2}, {"C", 2, std::nullopt, 2},
                                             {"D", 3, std::nullopt, 1}, {"E", 4, std::nullopt, 3}, {"F", 4, std::nullopt, 2}};
    EXPECT_EQ(bookmarks_from_headings(doc, "Untitled", headings).value(), BookmarkPath{0});
    EXPECT_EQ(listing(doc, 3).find("Untitled[0]+ A[0,0]p0+ B[0,0,0]p1 C[0,0,1]p2 D[0,1]p3+ E[0,1,0]p4 F[0,1,1]p4 A[1]p0+ "),
              0u);
    const ObjectId top = resolve_bookmark_path(doc, {0}).value().item;
    EXPECT_EQ(entry_text(doc, top, "Count"), "6");
    EXPECT_EQ(entry_text(doc, resolve_bookmark_path(doc, {0, 0}).value().item, "SE"), "90 0 R");
    EXPECT_FALSE(dict(doc, resolve_bookmark_path(doc, {0, 1}).value().item).contains_key("SE"));
}

TEST(EditBookmarks, LoopingOutlinesAreListedOnceAndEditsEnd) {
    // B's Next leads back to A; A2's First leads back to A.
    Document doc = outlined();
    doc.set_object(42, 0, parse("<< /Title (B) /Parent 40 0 R /Prev 41 0 R /Next 41 0 R /First 46 0 R /Last 47 0 R /Count -2 >>"));
    doc.set_object(44, 0, parse("<< /Title (A2) /Parent 41 0 R /Prev 43 0 R /Next 45 0 R /First 41 0 R /Count 1 >>"));
    EXPECT_EQ(listing(doc), "A[0]p0+ A1[0,0] A2[0,1]+ A3[0,2] B[1] B1[1,0] B2[1,1] ");
    EXPECT_EQ(outline_item_ids(doc).size(), 7u);
    ASSERT_TRUE(recount_outline(doc));
    EXPECT_EQ(entry_text(doc, id(40), "Count"), "5");
    EXPECT_EQ(entry_text(doc, id(44), "Count"), "<absent>");
    EXPECT_EQ(rename_bookmark(doc, {0, 1, 0}, "x").error(), OutlineError::no_bookmark({0, 1, 0}));
    EXPECT_EQ(add_bookmark(doc, {1}, 0, "new", 0).value(), (BookmarkPath{1, 0}));
    EXPECT_TRUE(move_bookmark(doc, {1, 0}, {0}, 9));
    EXPECT_EQ(listing(doc, 1), "A[0]p0+ A1[0,0] A2[0,1] A3[0,2] new[0,3]p0 B[1]+ B1[1,0] B2[1,1] ");
}

}  // namespace
