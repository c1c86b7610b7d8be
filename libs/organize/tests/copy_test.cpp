#include "organize_fixture.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/names.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

TEST(CopyObject, AnnotationAndPopupPointingAtEachOtherAreCopiedOnce) {
    const Document source = make_doc({
        {5, "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /Popup 6 0 R /P 10 0 R /StructParent 3 >>"},
        {6, "<< /Type /Annot /Subtype /Popup /Rect [0 0 1 1] /Parent 5 0 R >>"},
    });
    Document dest = Document::create();
    CopyContext ctx(source);
    const ObjectId text_annot = copy_reference(ctx, dest, id(5)).value();
    const ObjectId popup = ctx.object_map.at(id(6));
    EXPECT_EQ(ctx.object_map.size(), 2u);
    EXPECT_EQ(entry_text(dest, text_annot, "Popup"), popup.to_string());
    EXPECT_EQ(entry_text(dest, popup, "Parent"), text_annot.to_string());
    EXPECT_EQ(entry_text(dest, text_annot, "P"), "<absent>");
    EXPECT_EQ(entry_text(dest, text_annot, "StructParent"), "<absent>");
    EXPECT_EQ(ctx.copied_annotations.size(), 2u);
}

TEST(CopyObject, AFieldBringsItsWholeTreeAndStreamsKeepTheirData) {
    Document source = make_doc({
        {5, "<< /FT /Tx /T (name) /Kids [6 0 R 7 0 R] >>"},
        {6, "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 5 0 R /AP << /N 8 0 R >> >>"},
        {7, "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 5 0 R >>"},
        {9, "<< /Type /Font >>"},
    });
    set_stream(source, 8, "<< /Filter /FlateDecode /Resources << /Font << /F 9 0 R >> >> >>", "abc");
    Document dest = Document::create();
    CopyContext ctx(source);
    copy_reference(ctx, dest, id(6));
    EXPECT_EQ(ctx.object_map.size(), 5u);
    ASSERT_EQ(ctx.copied_top_level_fields.size(), 1u);
    EXPECT_EQ(ctx.copied_top_level_fields[0], ctx.object_map.at(id(5)));
    const cos::ObjectRef stream = dest.get_object(ctx.object_map.at(id(8)).number);
    ASSERT_TRUE(stream->as_stream());
    EXPECT_EQ(base::as_chars(stream->as_stream()->raw_data()), "abc");
    EXPECT_EQ(text(*stream->as_stream()->dict.get("Filter")), "/FlateDecode");
    EXPECT_EQ(text(*stream->as_stream()->dict.get("Resources")),
              "<</Font<</F " + ctx.object_map.at(id(9)).to_string() + ">>>>");
}

TEST(CopyObject, PagesReachedFromElsewhereAreMappedOrDropped) {
    // An action and a structure element name pages; the page copier copies only page 10.
    const Document source = pages_doc(2, {}, {
        {5, "<< /S /Named /N /NextPage /Next << /S /GoTo /D [11 0 R /Fit] >> /Target 10 0 R >>"},
    });
    Document dest = Document::create();
    CopyContext ctx(source);
    ctx.page_map.emplace(id(10), id(40));
    const Object copied = copy_object(ctx, dest, *source.get_object(5));
    EXPECT_EQ(text(copied), "<</S/Named/N/NextPage/Next<</S/GoTo/D[null/Fit]>>/Target 40 0 R>>");
    EXPECT_EQ(ctx.object_map.size(), 0u);  // neither page 11 nor the page tree came along
}

TEST(CopyObject, LongReferenceChainsNeedNoDeepStack) {
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    constexpr std::uint32_t kChain = 50000;
    for (std::uint32_t n = 5; n < 5 + kChain; ++n) objects.emplace_back(n, "<< /Next " + std::to_string(n + 1) + " 0 R >>");
    objects.emplace_back(5 + kChain, "<< /Next 5 0 R >>");
    const Document source = make_doc(objects);
    Document dest = Document::create();
    CopyContext ctx(source);
    const ObjectId first = copy_reference(ctx, dest, id(5)).value();
    EXPECT_EQ(ctx.object_map.size(), kChain + 1);
    EXPECT_EQ(entry_text(dest, ctx.object_map.at(id(5 + kChain)), "Next"), first.to_string());
}

struct TranslateCase {
    const char* what;
    const char* destination;
    const char* expected;  // "" for none
};

class TranslateDestination : public ::testing::TestWithParam<TranslateCase> {};

TEST_P(TranslateDestination, FollowsNamesDictionariesAndReferences) {
    const Document source = pages_doc(2, {}, {
        {20, "<< /Names [(chap) [10 0 R /XYZ 0 0 0] (gone) [11 0 R /Fit] (nested) << /D (chap) >>] >>"},
        {21, "[10 0 R /FitH 5]"},
        {22, "<< /D 21 0 R >>"},
        {23, "<< /D /hop1 >>"}, {24, "<< /D /hop2 >>"}, {25, "<< /D /hop3 >>"},
    }, "/Names << /Dests 20 0 R >> /Dests << /old [10 0 R /Fit] /hop1 23 0 R /hop2 24 0 R /hop3 25 0 R >>");
    Document dest = Document::create();
    CopyContext ctx(source);
    ctx.page_map.emplace(id(10), id(40));
    const auto translated = translate_destination(ctx, dest, parse(GetParam().destination));
    EXPECT_EQ(translated ? text(*translated) : std::string(), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateDestination,
    ::testing::Values(TranslateCase{"explicit", "[10 0 R /Fit]", "[40 0 R/Fit]"},
                      TranslateCase{"page not copied", "[11 0 R /Fit]", ""},
                      TranslateCase{"remote page number", "[0 /Fit]", ""},
                      TranslateCase{"empty", "[]", ""},
                      TranslateCase{"string name in the tree", "(chap)", "[40 0 R/XYZ 0 0 0]"},
                      TranslateCase{"name of a page not copied", "(gone)", ""},
                      TranslateCase{"name object in the old dictionary", "/old", "[40 0 R/Fit]"},
                      TranslateCase{"dictionary and reference", "22 0 R", "[40 0 R/FitH 5]"},
                      TranslateCase{"dictionary holding a name", "<< /D (nested) >>", "[40 0 R/XYZ 0 0 0]"},
                      TranslateCase{"more than five steps", "/hop1", ""}),
    [](const auto& info) {
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(NamedDestinations, TheNameTreeComesFirstThenTheOldDictionary) {
    // The tree holds "a" in a kid whose Limits would exclude it; "b" only in Dests;
    // the tree repeats a kid and loops back to its root.
    const Document doc = make_doc({
        {20, "<< /Kids [21 0 R 21 0 R 20 0 R 22 0 R] >>"},
        {21, "<< /Limits [(x) (y)] /Names [(a) [1 /Fit] (odd)] >>"},
        {22, "<< /Names [/nm [2 /Fit] (a) [3 /Fit]] >>"},
        {2, "<< /Type /Catalog /Pages 1 0 R /Names << /Dests 20 0 R >> /Dests << /a [9 /Fit] /b [4 /Fit] >> >>"},
    });
    EXPECT_EQ(text(find_named_destination(doc, "a").value()), "[1/Fit]");
    EXPECT_EQ(text(find_named_destination(doc, "b").value()), "[4/Fit]");
    EXPECT_EQ(text(find_named_destination(doc, "nm").value()), "[2/Fit]");
    EXPECT_FALSE(find_named_destination(doc, "odd"));
    NamedDestinations table(doc);
    EXPECT_EQ(text(table.find("a").value()), "[1/Fit]");
    EXPECT_EQ(text(table.find("b").value()), "[4/Fit]");
    std::vector<std::pair<std::string, Object>> entries;
    name_tree_entries(doc, Object::reference(id(20)), 0, entries);
    ASSERT_EQ(entries.size(), 2u);  // Name keys are not attachment keys; 21 read once
    EXPECT_EQ(entries[0].first, "a");
    EXPECT_EQ(entries[1].first, "a");
}

TEST(NamedDestinations, TreesDeeperThan32LevelsAreCut) {
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    for (std::uint32_t d = 0; d < 34; ++d)
        objects.emplace_back(20 + d, "<< /Kids [" + std::to_string(21 + d) + " 0 R] /Names [(n" + std::to_string(d) +
                                         ") [" + std::to_string(d) + " /Fit]] >>");
    objects.emplace_back(2, "<< /Type /Catalog /Pages 1 0 R /Names << /Dests 20 0 R >> >>");
    const Document doc = make_doc(objects);
    EXPECT_TRUE(find_named_destination(doc, "n32"));
    EXPECT_FALSE(find_named_destination(doc, "n33"));
}

}  // namespace
