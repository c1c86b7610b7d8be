#include <limits>

#include "organize_fixture.hpp"
#include "zantorel/organize/page_tree.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::vector<std::uint32_t> numbers(const Document& doc) {
    std::vector<std::uint32_t> out;
    for (ObjectId p : page_ids(doc)) out.push_back(p.number);
    return out;
}

TEST(OrganizeError, MessagesAsTheUserSeesThem) {
    EXPECT_EQ(OrganizeError::no_page_tree().message(), "the document has no page tree");
    EXPECT_EQ(OrganizeError::page_missing(0).message(), "page 1 does not exist");
    EXPECT_EQ(OrganizeError::page_missing(4).message(), "page 5 does not exist");
    EXPECT_EQ(OrganizeError::page_missing(std::numeric_limits<std::uint64_t>::max()).message(),
              "page 18446744073709551615 does not exist");
    EXPECT_EQ(OrganizeError::last_page().message(), "a document must keep at least one page");
    EXPECT_EQ(OrganizeError::message_text("rotation must be a multiple of 90 degrees").message(),
              "rotation must be a multiple of 90 degrees");
    EXPECT_EQ(OrganizeError::invalid_box("margins must be zero or more").message(), "margins must be zero or more");
    const OrganizeError wrapped = cos::CosError::not_dictionary(ObjectId{7, 0});
    EXPECT_EQ(wrapped.kind(), OrganizeError::Kind::Pdf);
    EXPECT_EQ(wrapped.message(), cos::CosError::not_dictionary(ObjectId{7, 0}).message());
}

TEST(WalkPageTree, ClassifiesNodesAndSkipsWhatItCannotUse) {
    const Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [3 0 R 4 0 R << /Type /Page >> 5 0 R 6 0 R 3 0 R 7 0 R 8 0 R] >>"},
        {3, "<< /Type /Page >>"},
        {4, "<< /Type /Pages /Kids [1 0 R 9 0 R] >>"},  // back to the root
        {5, "<< /Foo 1 >>"},                            // neither Type nor Kids: a page
        {6, "<< /Type /Page /Kids [11 0 R] >>"},        // a page; its kids are not followed
        {7, "<< /Type /Pages >>"},                      // no kids, no page
        {8, "[1 2 3]"},                                 // not a dictionary
        {9, "<< /Type /Page >>"},
        {11, "<< /Type /Page >>"},
    });
    EXPECT_EQ(numbers(doc), (std::vector<std::uint32_t>{3, 9, 5, 6}));
}

TEST(WalkPageTree, RootProblems) {
    Document direct = make_doc({{2, "<< /Type /Catalog /Pages << /Type /Pages /Kids [] >> >>"}});
    EXPECT_EQ(walk_page_tree(direct).error(), OrganizeError::no_page_tree());
    Document missing = make_doc({{2, "<< /Type /Catalog /Pages 40 0 R >>"}});
    EXPECT_EQ(collect_pages(missing).value(), 0u);
    Document no_catalog = make_doc({{2, "[1]"}});
    EXPECT_EQ(collect_pages(no_catalog).error(), OrganizeError::no_page_tree());
}

// Two levels: the root holds a page and two nodes; the counts are as given.
Document counted_tree(const std::string& root_count, const std::string& left_count, const std::string& right_kids) {
    return make_doc({
        {1, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Rotate 90 " + root_count + " >>"},
        {3, "<< /Type /Page /Parent 1 0 R >>"},
        {4, "<< /Type /Pages /Parent 1 0 R /Kids [6 0 R 7 0 R] /MediaBox [0 0 10 20] " + left_count + " >>"},
        {5, "<< /Type /Pages /Parent 1 0 R /Kids [" + right_kids + "] /Count 2 >>"},
        {6, "<< /Type /Page /Parent 4 0 R /Rotate 180 >>"},
        {7, "<< /Type /Page /Parent 4 0 R >>"},
        {8, "<< /Type /Page /Parent 5 0 R >>"},
        {9, "<< /Type /Page /Parent 5 0 R >>"},
    });
}

TEST(PagesAt, DescendsByTheCountsAndAgreesWithTheWalkWhenACountIsWrong) {
    struct Case {
        const char* what;
        std::string root_count, left_count, right_kids;
        std::optional<std::uint64_t> counted_total;
    };
    const std::vector<Case> cases{
        {"counts right", "/Count 5", "/Count 2", "8 0 R 9 0 R", 5},
        {"root count too high", "/Count 7", "/Count 2", "8 0 R 9 0 R", std::nullopt},
        {"root count missing", "", "/Count 2", "8 0 R 9 0 R", std::nullopt},
        {"inner count too low, root agrees with it", "/Count 4", "/Count 1", "8 0 R 9 0 R", 4},
        {"inner count negative", "/Count 5", "/Count -3", "8 0 R 9 0 R", std::nullopt},
        {"inner kid repeated", "/Count 5", "/Count 2", "8 0 R 8 0 R", 5},
        {"inner kid not a reference", "/Count 5", "/Count 2", "8 0 R << /Type /Page >>", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Document doc = counted_tree(c.root_count, c.left_count, c.right_kids);
        EXPECT_EQ(counted_page_total(doc), c.counted_total);
        const auto walked = walk_page_tree(doc).value();
        EXPECT_EQ(count_pages_quickly(doc).value(), c.counted_total.value_or(walked.size()));
        std::vector<std::uint64_t> indexes;
        for (std::uint64_t i = walked.size(); i-- > 0;) indexes.push_back(i);
        const auto found = pages_at(doc, indexes).value();
        ASSERT_EQ(found.size(), indexes.size());
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            EXPECT_EQ(found[k].id, walked[indexes[k]].id) << "page " << indexes[k];
            EXPECT_EQ(found[k].attributes, walked[indexes[k]].attributes) << "page " << indexes[k];
        }
        const std::vector<std::uint64_t> past{0, walked.size()};
        EXPECT_EQ(pages_at(doc, past).error(), OrganizeError::page_missing(walked.size()));
    }
    const Document single = make_doc({{1, "<< /Type /Page /Rotate 90 >>"}});
    const std::vector<std::uint64_t> first{0};
    EXPECT_EQ(pages_at(single, first).value().at(0).id, (ObjectId{1, 0}));
    EXPECT_EQ(counted_page_total(single), std::nullopt);
    EXPECT_EQ(count_pages_quickly(single).value(), 1u);
}

TEST(CountedPageTotal, AfterChangesTheCountsOnEveryChangedPathMustHold) {
    struct Case {
        const char* what;
        std::string root_count, left_count, right_kids;
        std::vector<std::pair<std::uint32_t, std::string>> changes;
        std::optional<std::uint64_t> total;
        // count_of_unchanged_tree: the root's Count unless a node changed.
        std::optional<std::uint64_t> unchanged;
    };
    const std::vector<Case> cases{
        {"nothing changed", "/Count 5", "/Count 2", "8 0 R 9 0 R", {}, 5, 5},
        {"the file's own wrong count, nothing changed below it", "/Count 4", "/Count 1", "8 0 R 9 0 R", {}, 4, 4},
        {"a page turned", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{7, "<< /Type /Page /Parent 4 0 R /Rotate 90 >>"}}, 5, 5},
        {"a page turned below a node whose count is wrong", "/Count 4", "/Count 1", "8 0 R 9 0 R",
         {{7, "<< /Type /Page /Parent 4 0 R /Rotate 90 >>"}}, std::nullopt, 4},
        {"a node lost a kid and kept its count", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{5, "<< /Type /Pages /Parent 1 0 R /Kids [8 0 R] /Count 2 >>"}}, std::nullopt, std::nullopt},
        {"a node lost a kid and the root kept its count", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{5, "<< /Type /Pages /Parent 1 0 R /Kids [8 0 R] /Count 1 >>"}}, std::nullopt, std::nullopt},
        {"a node lost a kid and every count followed", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{5, "<< /Type /Pages /Parent 1 0 R /Kids [8 0 R] /Count 1 >>"},
          {1, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Rotate 90 /Count 4 >>"}},
         4, std::nullopt},
        {"a changed page whose parent is not a reference", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{8, "<< /Type /Page /Parent 5 >>"}}, std::nullopt, 5},
        {"an object outside the page tree changed", "/Count 5", "/Count 2", "8 0 R 9 0 R",
         {{20, "<< /Type /Annot /Subtype /Text >>"}}, 5, 5},
        {"a kids array held apart changed", "/Count 5", "/Count 2", "8 0 R 9 0 R", {{21, "[8 0 R]"}}, 5,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document doc = loaded_doc({
            {1, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Rotate 90 " + c.root_count + " >>"},
            {3, "<< /Type /Page /Parent 1 0 R >>"},
            {4, "<< /Type /Pages /Parent 1 0 R /Kids [6 0 R 7 0 R] /MediaBox [0 0 10 20] " + c.left_count + " >>"},
            {5, "<< /Type /Pages /Parent 1 0 R /Kids [" + c.right_kids + "] /Count 2 >>"},
            {6, "<< /Type /Page /Parent 4 0 R /Rotate 180 >>"},
            {7, "<< /Type /Page /Parent 4 0 R >>"},
            {8, "<< /Type /Page /Parent 5 0 R >>"},
            {9, "<< /Type /Page /Parent 5 0 R >>"},
        });
        for (const auto& [number, text] : c.changes) doc.set_object(number, 0, parse(text));
        EXPECT_EQ(counted_page_total_after_changes(doc), c.total);
        EXPECT_EQ(count_of_unchanged_tree(doc), c.unchanged);
    }
}

TEST(RebuildPageTree, MovesInheritedAttributesDownAndFlattens) {
    Document doc = make_doc({
        {1, "<< /Type /Pages /Kids [4 0 R] /Rotate 90 /Count 2 >>"},
        {4, "<< /Type /Pages /Parent 1 0 R /Kids [5 0 R 6 0 R] /MediaBox [0 0 100 200] /Resources 20 0 R >>"},
        {5, "<< /Type /Page /Parent 4 0 R >>"},
        {6, "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 10 10] >>"},
        {20, "<< >>"},
    });
    auto pages = walk_page_tree(doc);
    ASSERT_TRUE(pages);
    EXPECT_EQ(text(*(*pages)[0].attributes.get("Rotate")), "90");
    std::vector<PageEntry> reversed{(*pages)[1], (*pages)[0]};
    ASSERT_TRUE(rebuild_page_tree(doc, reversed));
    EXPECT_EQ(text(object(doc, 1)), "<</Type/Pages/Kids[6 0 R 5 0 R]/Count 2>>");
    EXPECT_EQ(text(object(doc, 5)), "<</Type/Page/Parent 1 0 R/Resources 20 0 R/MediaBox[0 0 100 200]/Rotate 90>>");
    EXPECT_EQ(text(object(doc, 6)), "<</Type/Page/Parent 1 0 R/MediaBox[0 0 10 10]/Resources 20 0 R/Rotate 90>>");
    EXPECT_EQ(get_page_rotation(doc, 1).value(), 90);
}

TEST(RebuildPageTree, ACatalogNamingAPageGetsANewRoot) {
    Document doc = make_doc({{2, "<< /Type /Catalog /Pages 5 0 R >>"}, {5, "<< /Type /Page /MediaBox [0 0 1 1] >>"}});
    auto pages = walk_page_tree(doc);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1u);
    ASSERT_TRUE(rebuild_page_tree(doc, *pages));
    const ObjectId root = page_tree_root(doc).value();
    EXPECT_NE(root.number, 5u);
    EXPECT_EQ(numbers(doc), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(entry_text(doc, id(5), "Parent"), root.to_string());
    EXPECT_EQ(collect_pages(round_trip(doc)).value(), 1u);
}

TEST(GetPageRotation, ReducesToAFullTurn) {
    const Document doc = pages_doc(4, {"/Rotate -90", "/Rotate 90.0", "/Rotate 90.5", "/Rotate 450"});
    EXPECT_EQ(get_page_rotation(doc, 0).value(), 270);
    EXPECT_EQ(get_page_rotation(doc, 1).value(), 90);
    EXPECT_EQ(get_page_rotation(doc, 2).value(), 0);
    EXPECT_EQ(get_page_rotation(doc, 3).value(), 90);
    EXPECT_EQ(get_page_rotation(doc, 4).error(), OrganizeError::page_missing(4));
}

}  // namespace
