// Marked content measured before and after a rewrite, and the structure tree
// cleaned of what vanished.
#include <set>

#include "redact_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;

base::ByteView view(std::string_view s) { return base::as_bytes(s); }

std::set<Mcid> sorted(const std::unordered_set<Mcid>& s) { return {s.begin(), s.end()}; }

TEST(MarkedContent, RecordsEveryOpenSequence) {
    cos::Document doc = open_pdf(pages_pdf({"/Resources << /Properties << /Named << /MCID 5 >> >> >>"}));
    const std::string content =
        "/P <</MCID 1>> BDC /Span <</MCID 2>> BDC (x) Tj EMC 0 g EMC /Q /Missing BDC 1 g EMC "
        "/X /Named BDC 10 10 m 20 20 l S EMC /Y <</MCID 6>> BDC 0 0 m W n EMC EMC";
    const auto map = marked_content_by_id(doc, view(content), first_page_resources(doc));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 4u);
    EXPECT_TRUE(map->at(1).paints && map->at(2).paints && map->at(5).paints);
    EXPECT_FALSE(map->at(6).paints);
    EXPECT_GT(map->at(1).length, map->at(2).length);
    EXPECT_NE(map->at(1).digest, map->at(2).digest);

    std::string deep;
    for (int i = 0; i <= 256; ++i) deep += "/P BMC ";
    EXPECT_FALSE(marked_content_by_id(doc, view(deep), {}));
    EXPECT_TRUE(marked_content_by_id(doc, view(deep.substr(7)), {}));
}

TEST(MarkedContent, ChangedAndEmptiedSequences) {
    cos::Document doc = open_pdf(pages_pdf({}));
    const std::string before =
        "/P <</MCID 1>> BDC 10 10 5 5 re f EMC /P <</MCID 2>> BDC (a) Tj EMC /P <</MCID 3>> BDC 0 g EMC "
        "/P <</MCID 4>> BDC 1 g EMC /P <</MCID 7>> BDC [(ab)] TJ EMC";
    const std::string after =
        "/P <</MCID 1>> BDC 10 10 5 5 re W n EMC /P <</MCID 2>> BDC (a) Tj EMC /P <</MCID 4>> BDC 1 g EMC "
        "/P <</MCID 7>> BDC [-500 (b)] TJ EMC /P <</MCID 9>> BDC EMC";
    const auto changes = compare_marked_content(doc, {}, view(before), view(after));
    ASSERT_TRUE(changes);
    EXPECT_EQ(sorted(changes->changed), (std::set<Mcid>{1, 3, 7}));
    EXPECT_EQ(sorted(changes->emptied), (std::set<Mcid>{1, 3, 4}));
}

// Page 3 is redacted, page 4 is another page; elements from 6 on.
cos::Document tagged_doc() {
    return open_pdf({{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>"},
                     {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {"<< /Type /Page /Parent 2 0 R >>"},
                     {"<< /Type /Page /Parent 2 0 R >>"},
                     {"<< /Type /StructTreeRoot /K [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 13 0 R] /ParentTree 11 0 R "
                      "/ParentTreeNextKey 3 /RoleMap << /Foo /P >> >>"},
                     {"<< /S /P /Pg 3 0 R /K 7 /Alt (a) /ActualText (b) /E (c) >>"},
                     {"<< /S /P /Pg 3 0 R /K [3 4] /Alt (x) >>"},
                     {"<< /S /P /Pg 3 0 R /K [5] >>"},
                     {"<< /S /P /Pg 4 0 R /K 3 /Alt (other page) >>"},
                     {"<< /S /Div /Pg 3 0 R /K [6 0 R 12 0 R 14 0 R] /Alt (div) >>"},
                     {"<< /Nums [0 [6 0 R]] >>"},
                     {"<< /Type /OBJR /Obj 3 0 R >>"},
                     {"<< /S /Span /K 8 /Alt (no page) >>"},
                     {"<< /S /Figure /K [15 0 R << /Type /MCR /MCID 1 /Stm 20 0 R >>] /Alt (figure) /Pg 3 0 R >>"},
                     {"<< /Type /MCR /MCID 0 /Stm 20 0 R /StmOwn 20 0 R >>"}});
}

TEST(StructureTree, DropsVanishedContentAndAlternateTexts) {
    // Walking the tree on every call, and through an index walked once: the same result.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "walked");
        StructureIndex index;
        cos::Document doc = tagged_doc();
        const std::string untouched_parent = cos::serialize_object_text(*doc.get_object(11));
        const std::string untouched_root = cos::serialize_object_text(*doc.get_object(5));
        MarkedContentChanges changes;
        changes.changed = {3, 4, 5, 7, 8};
        changes.emptied = {3, 5, 7, 8};
        const auto count = clean_structure_tree(doc, {3, 0}, ContentOwner::page(), changes, indexed ? &index : nullptr);
        ASSERT_TRUE(count);
        EXPECT_EQ(*count, 3u);
        const auto text = [&](std::uint32_t n) { return cos::serialize_object_text(*doc.get_object(n)); };
        EXPECT_EQ(text(6), "<</S /P/Pg 3 0 R>>");
        EXPECT_EQ(text(7), "<</S /P/Pg 3 0 R/K [4]>>");
        EXPECT_EQ(text(8), "<</S /P/Pg 3 0 R/K []>>");
        EXPECT_FALSE(doc.is_object_changed(9));   // another page
        EXPECT_FALSE(doc.is_object_changed(10));  // names no MCID itself
        EXPECT_FALSE(doc.is_object_changed(13));  // no page at all
        EXPECT_FALSE(doc.is_object_changed(14));  // its references point into a form
        EXPECT_EQ(text(11), untouched_parent);
        EXPECT_EQ(text(5), untouched_root);

        MarkedContentChanges emptied_only;
        emptied_only.emptied = {4};
        EXPECT_EQ(clean_structure_tree(doc, {3, 0}, ContentOwner::page(), emptied_only), 0u);
        // The form's references through the same index.
        ASSERT_TRUE(
            clean_structure_tree(doc, {3, 0}, ContentOwner::form({20, 0}, {30, 0}), {}, indexed ? &index : nullptr));
        EXPECT_EQ(text(15), "<</Type /MCR/MCID 0/Stm 30 0 R/StmOwn 30 0 R>>");
    }
}

TEST(StructureTree, RepointsReferencesIntoARewrittenForm) {
    cos::Document doc = tagged_doc();
    const auto count = clean_structure_tree(doc, {3, 0}, ContentOwner::form({20, 0}, {30, 0}), {});
    ASSERT_TRUE(count);
    EXPECT_EQ(*count, 0u);
    const auto text = [&](std::uint32_t n) { return cos::serialize_object_text(*doc.get_object(n)); };
    EXPECT_EQ(text(15), "<</Type /MCR/MCID 0/Stm 30 0 R/StmOwn 30 0 R>>");
    EXPECT_EQ(text(14), "<</S /Figure/K [15 0 R <</Type /MCR/MCID 1/Stm 30 0 R>>]/Alt (figure)/Pg 3 0 R>>");
    // A page call leaves references with a stream alone.
    cos::Document other = tagged_doc();
    MarkedContentChanges changes;
    changes.changed = changes.emptied = {0, 1};
    ASSERT_TRUE(clean_structure_tree(other, {3, 0}, ContentOwner::page(), changes));
    EXPECT_FALSE(other.is_object_changed(14));
    EXPECT_FALSE(other.is_object_changed(15));
}

TEST(StructureTree, MissingOrDirectTreesChangeNothing) {
    MarkedContentChanges changes;
    changes.changed = changes.emptied = {0};
    cos::Document none = open_pdf(pages_pdf({}));
    EXPECT_EQ(clean_structure_tree(none, {3, 0}, ContentOwner::page(), changes), 0u);
    cos::Document direct =
        open_pdf({{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot << /K << /S /P /Pg 3 0 R /K 0 >> >> >>"},
                  {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                  {"<< /Type /Page /Parent 2 0 R >>"}});
    EXPECT_EQ(clean_structure_tree(direct, {3, 0}, ContentOwner::page(), changes), 0u);
    EXPECT_FALSE(direct.is_modified());
    // An indirect marked-content reference that is no dictionary fails when stored back.
    cos::Document broken = open_pdf({{"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>"},
                                     {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                                     {"<< /Type /Page /Parent 2 0 R >>"},
                                     {"<< /K 5 0 R >>"},
                                     {"<< /S /P /Pg 3 0 R /K [6 0 R] >>"},
                                     {"<< /Type /MCR /MCID 0 /Stm 9 0 R >>"}});
    EXPECT_TRUE(clean_structure_tree(broken, {3, 0}, ContentOwner::form({9, 0}, {10, 0}), {}));
}

}  // namespace
}  // namespace zantorel::redact
