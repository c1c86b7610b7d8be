#include <gtest/gtest.h>

#include <limits>

#include "edit_fixture.hpp"
#include "zantorel/edit/indic.hpp"
#include "zantorel/edit/lib.hpp"

namespace zantorel::edit {
namespace {

using testing::open_pdf;
using testing::pages_pdf;

TEST(EditError, MessagesOfTheThreeKinds) {
    EXPECT_EQ(EditError::page_missing(0).message(), "page 1 does not exist");
    EXPECT_EQ(EditError::page_missing(std::numeric_limits<std::uint64_t>::max()).message(),
              "page 18446744073709551615 does not exist");
    EXPECT_EQ(EditError::message_text("the image is too small").message(), "the image is too small");
    const EditError pdf = cos::CosError::not_dictionary({7, 0});
    EXPECT_EQ(pdf.kind(), EditError::Kind::Pdf);
    EXPECT_EQ(pdf.message(), cos::CosError::not_dictionary({7, 0}).message());
}

TEST(PageLookup, FindsPagesByIndexAndNamesMissingOnesFromOne) {
    const cos::Document doc = open_pdf(pages_pdf({"/MediaBox [0 0 10 10]", "/MediaBox [0 0 20 20]", "/MediaBox [0 0 30 30]"}));
    auto third = page_entry_at(doc, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->id.number, 5u);
    auto fourth = page_entry_at(doc, 3);
    ASSERT_FALSE(fourth);
    EXPECT_EQ(fourth.error().kind(), EditError::Kind::PageMissing);
    EXPECT_EQ(fourth.error().page_index(), 3u);
    EXPECT_EQ(fourth.error().message(), "page 4 does not exist");

    const cos::Document no_tree = open_pdf({{"<< /Type /Catalog >>"}});
    EXPECT_EQ(page_entry_at(no_tree, 0).error().message(), "page 1 does not exist");
    EXPECT_EQ(page_entry_at(no_tree, std::numeric_limits<std::uint64_t>::max()).error().message(),
              "page 18446744073709551615 does not exist");
}

TEST(FontNames, MatchAfterTheSubsetPrefixAndIgnoringCaseAndPunctuation) {
    const cos::Document doc = open_pdf({{"<< /Type /Catalog >>"},
                                        {"<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Book-Bold >>"}});
    const cos::Object font = cos::Object::reference(2, 0);
    for (const char* wanted : {"Book-Bold", "BOOKBOLD", "book bold"}) EXPECT_TRUE(font_name_matches(doc, wanted, font));
    EXPECT_FALSE(font_name_matches(doc, "Book", font));
}

TEST(ReferencedIds, OnlyReferencesCountAndEachOnce) {
    std::unordered_set<cos::ObjectId> ids;
    collect_referenced_ids(ids, cos::Object::from_i64(5));
    collect_referenced_ids(ids, cos::Object::array({cos::Object::reference(3, 0)}));
    EXPECT_TRUE(ids.empty());
    collect_referenced_ids(ids, cos::Object::reference(12, 0));
    collect_referenced_ids(ids, cos::Object::reference(12, 0));
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_TRUE(ids.contains(cos::ObjectId{12, 0}));
}

TEST(DictionaryUpdate, ChangesACopyKeepsKeyOrderAndStreamData) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog /A 1 /B 2 >>"},
                                  {"<< /Subtype /Form >>", std::string("0 0 m")},
                                  {"2 0 R"}});
    const cos::ObjectRef before = doc.get_object(1);
    ASSERT_TRUE(update_dictionary_object(doc, {1, 0}, [](cos::Dictionary& d) {
        d.set("A", cos::Object::from_i64(9));
        d.set("C", cos::Object::from_i64(3));
    }));
    // The object handed out before is untouched; the stored one has A in place and C last.
    EXPECT_EQ(before->as_dictionary()->get_integer("A"), 1);
    const cos::Dictionary& after = *doc.get_object(1)->as_dictionary();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.iter()[1].first, "A");
    EXPECT_EQ(after.get_integer("A"), 9);
    EXPECT_EQ(after.iter()[3].first, "C");

    ASSERT_TRUE(update_dictionary_object(doc, {2, 0}, [](cos::Dictionary& d) {
        d.set("Resources", cos::Object::from_dictionary({}));
    }));
    const cos::ObjectRef form = doc.get_object(2);
    ASSERT_TRUE(form->as_stream());
    EXPECT_TRUE(form->as_dictionary()->contains_key("Resources"));
    EXPECT_EQ(base::as_chars(form->as_stream()->raw_data()), "0 0 m");

    // References are not followed, and a missing object stores nothing.
    for (cos::ObjectId id : {cos::ObjectId{3, 0}, cos::ObjectId{40, 0}}) {
        bool applied = false;
        auto r = update_dictionary_object(doc, id, [&](cos::Dictionary&) { applied = true; });
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().kind(), EditError::Kind::Pdf);
        EXPECT_EQ(r.error().message(), cos::CosError::not_dictionary(id).message());
        EXPECT_FALSE(applied);
    }
    EXPECT_FALSE(doc.is_object_changed(40));
}

TEST(MirroredReversal, ReversesCharactersAndMirrorsThePairs) {
    struct Case {
        std::string text, expected;
    };
    for (const Case& c : {Case{"", ""}, Case{"(a)", "(a)"}, Case{"[a", "a]"}, Case{"<{«x»}>", "<{«x»}>"},
                          Case{"\u0627\u0628\U0001F600", "\U0001F600\u0628\u0627"}, Case{"ab\u201C", "\u201Cba"}}) {
        std::string out = "kept:";
        reverse_mirrored(c.text, out);
        EXPECT_EQ(out, "kept:" + c.expected) << c.text;
    }
}

TEST(IndicClusters, ConvertBetweenVisualAndLogicalOrder) {
    const std::string ka = "\u0915", ssa = "\u0937", virama = "\u094D", i_sign = "\u093F", zwj = "\u200D";
    struct Case {
        std::string logical, visual;
    };
    for (const Case& c : {
             Case{ka + i_sign, i_sign + ka},
             Case{ka + virama + ssa + i_sign, i_sign + ka + virama + ssa},                  // the conjunct moves whole
             Case{ka + virama + zwj + ssa + i_sign, i_sign + ka + virama + zwj + ssa},      // joiner inside the cluster
             Case{"\u0995\u09C7\u0981", "\u09C7\u0981\u0995"},                             // Bengali E with candrabindu
             Case{"Latin 123 text", "Latin 123 text"},
         }) {
        EXPECT_EQ(indic_logical_to_visual(c.logical), c.visual);
        EXPECT_EQ(indic_visual_to_logical(c.visual), c.logical);
    }
    // A sign with no consonant after it stays; Tamil O is no pre-base sign.
    EXPECT_EQ(indic_visual_to_logical(i_sign + "a"), i_sign + "a");
    EXPECT_EQ(indic_logical_to_visual("\u0B95\u0BCA"), "\u0B95\u0BCA");
    // A virama at the end closes the cluster.
    const std::u32string chars = U"\u0915\u094D";
    EXPECT_EQ(indic_cluster_end(chars, 0), 2u);
    EXPECT_EQ(indic_cluster_end(chars, 1), 1u);
    EXPECT_EQ(indic_cluster_end(std::u32string(U"\u0915\u094D\u200D\u0937x"), 0), 4u);
}

}  // namespace
}  // namespace zantorel::edit
