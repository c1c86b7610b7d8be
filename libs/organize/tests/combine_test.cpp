#include <functional>

#include "organize_fixture.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/outline.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

// A source of `count` pages marked "<name>1", "<name>2" ...
Document source_doc(const std::string& name, std::size_t count, const std::string& catalog_extra = "",
                    const std::vector<std::pair<std::uint32_t, std::string>>& more = {}) {
    std::vector<std::string> extra;
    for (std::size_t i = 0; i < count; ++i) extra.push_back("/Mark (" + name + std::to_string(i + 1) + ")");
    return pages_doc(count, extra, more, catalog_extra);
}

// The Info GTS_PDFXVersion entry as text.
std::string info_entry(const Document& doc) {
    const std::optional<Dictionary> info = doc.resolved_dictionary(*doc.trailer().get("Info"));
    return info && info->get("GTS_PDFXVersion") ? text(*info->get("GTS_PDFXVersion")) : "<absent>";
}

// The documents appended in order (every page), finished.
CombinedDocument combined_from(std::initializer_list<const Document*> sources) {
    Combiner combiner;
    for (const Document* source : sources) EXPECT_TRUE(combiner.append("source", *source));
    auto out = std::move(combiner).finish();
    EXPECT_TRUE(out) << out.error().message();
    return std::move(*out);
}

std::string marks(const Document& doc) {
    std::string out;
    for (ObjectId p : page_ids(doc)) out += entry_text(doc, p, "Mark");
    return out;
}

struct Bookmark {
    std::string title;
    std::string count;
    std::string dest;
    std::vector<Bookmark> kids;
};

std::vector<Bookmark> bookmarks(const Document& doc, ObjectId parent) {
    std::vector<Bookmark> out;
    VisitedIds seen;
    for (ObjectId item : outline_children(doc, parent, seen))
        out.push_back({entry_text(doc, item, "Title"), entry_text(doc, item, "Count"), entry_text(doc, item, "Dest"),
                       bookmarks(doc, item)});
    return out;
}

TEST(CombineDocuments, EntriesOfOneDocumentAreCopiedOnceAndPlacedAsAsked) {
    const Document a = source_doc("A", 5);
    const Document b = source_doc("B", 2);
    std::vector<CombineSource> sources{{"first A", &a, 0, std::vector<std::uint64_t>{0, 1}},
                                       {"B", &b, 1, std::nullopt},
                                       {"second A", &a, 0, std::vector<std::uint64_t>{4}}};
    auto combined = combine_documents(sources);
    ASSERT_TRUE(combined) << combined.error().message();
    const Document& out = combined->document;
    EXPECT_EQ(marks(out), "(A1)(A2)(B1)(B2)(A5)");
    const auto top = bookmarks(out, *catalog(out).get_reference("Outlines"));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].title, "(first A)");
    EXPECT_EQ(top[0].dest, "[" + page_ids(out)[0].to_string() + "/Fit]");
    EXPECT_EQ(top[1].dest, "[" + page_ids(out)[2].to_string() + "/Fit]");
    EXPECT_EQ(entry_text(out, id(2), "PageMode"), "/UseOutlines");
    expect_qpdf_clean(save(out, file_in(TempDir(), "x.pdf")));

    sources[2].pages = std::vector<std::uint64_t>{5};
    EXPECT_EQ(combine_documents(sources).error().message(), "page 6 does not exist");
}

TEST(Combiner, OutlinesKeepTheirShapeAndCountVisibleItems) {
    // Source outline: X (open, Count 3) with kids X1 X2, X2 open with kid X21; Y closed with kid Y1;
    // Z goes to a page that is not copied, W has a GoTo action; the chain returns to X.
    const Document src = source_doc("S", 2, "/Outlines 40 0 R", {
        {40, "<< /Type /Outlines /First 41 0 R /Last 46 0 R >>"},
        {41, "<< /Title (X) /Parent 40 0 R /Next 42 0 R /First 43 0 R /Last 44 0 R /Count 3 /Dest [10 0 R /Fit] /C [1 0 0] /F 2 >>"},
        {43, "<< /Title (X1) /Parent 41 0 R /Next 44 0 R >>"},
        {44, "<< /Title (X2) /Parent 41 0 R /Prev 43 0 R /First 45 0 R /Last 45 0 R /Count 1 >>"},
        {45, "<< /Title (X21) /Parent 44 0 R /First 41 0 R >>"},
        {42, "<< /Title (Y) /Parent 40 0 R /Prev 41 0 R /Next 46 0 R /First 47 0 R /Last 47 0 R /Count -1 >>"},
        {47, "<< /Title (Y1) /Parent 42 0 R >>"},
        {46, "<< /Title (Z) /Parent 40 0 R /Prev 42 0 R /Next 48 0 R /Dest [11 0 R /Fit] >>"},
        {48, "<< /Title (W) /Parent 40 0 R /Next 41 0 R /A << /S /GoTo /D [10 0 R /XYZ 0 0 0] >> >>"},
    });
    Combiner combiner;
    const std::vector<std::uint64_t> first{0};
    ASSERT_TRUE(combiner.append("T\xC3\xA9tel", src, first));
    ASSERT_TRUE(combiner.append("empty", src, std::span<const std::uint64_t>()));
    auto combined = std::move(combiner).finish();
    ASSERT_TRUE(combined) << combined.error().message();
    const Document& out = combined->document;
    const ObjectId root = *catalog(out).get_reference("Outlines");
    EXPECT_EQ(entry_text(out, root, "Count"), "1");
    const auto top = bookmarks(out, root);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].title, text(Object::string(cos::encode_text_string("T\xC3\xA9tel"))));
    EXPECT_EQ(top[0].count, "-7");  // X, X1, X2, X21, Y, Z, W: X and X2 open, Y closed
    ASSERT_EQ(top[0].kids.size(), 4u);
    const Bookmark& x = top[0].kids[0];
    EXPECT_EQ(x.count, "3");
    EXPECT_EQ(x.dest, "[" + page_ids(out)[0].to_string() + "/Fit]");
    EXPECT_EQ(x.kids[1].count, "1");
    // X21's First leads back to X: read again below it until the depth limit ends it.
    std::function<int(const Bookmark&)> depth = [&](const Bookmark& b) {
        int deepest = 0;
        for (const Bookmark& kid : b.kids) deepest = std::max(deepest, 1 + depth(kid));
        return deepest;
    };
    EXPECT_EQ(depth(x), 32);
    EXPECT_EQ(top[0].kids[1].count, "-1");
    EXPECT_EQ(top[0].kids[2].dest, "<absent>");
    EXPECT_EQ(top[0].kids[3].dest, "[" + page_ids(out)[0].to_string() + "/XYZ 0 0 0]");
}

TEST(Combiner, OutputIntentsSurviveOnlyWhenAllSourcesAgree) {
    auto with_intent = [](const std::string& condition) {
        Document doc = source_doc("P", 1, "/OutputIntents [20 0 R]", {
            {20, "<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (" + condition + ") /DestOutputProfile 21 0 R >>"},
            {30, "<< /GTS_PDFXVersion (PDF/X-4) >>"},
        });
        set_stream(doc, 21, "<< /N 4 >>", "profile bytes");
        doc.trailer_mut().set("Info", Object::reference(id(30)));
        return doc;
    };
    const Document one = with_intent("FOGRA39");
    const Document same = with_intent("FOGRA39");
    const Document other = with_intent("SWOP");
    const CombinedDocument agreed = combined_from({&one, &same});
    const Dictionary cat = catalog(agreed.document);
    ASSERT_TRUE(cat.contains_key("OutputIntents"));
    const Object intents = *agreed.document.resolve(*cat.get("OutputIntents"));
    const Dictionary intent = *agreed.document.resolved_dictionary(intents.as_array()->at(0));
    EXPECT_EQ(text(*intent.get("OutputConditionIdentifier")), "(FOGRA39)");
    EXPECT_EQ(info_entry(agreed.document), "(PDF/X-4)");
    EXPECT_FALSE(catalog(combined_from({&one, &same, &other}).document).contains_key("OutputIntents"));
}

TEST(Combiner, IdenticalResourcesOfTwoSourcesAreStoredOnce) {
    auto with_font = [] {
        return source_doc("F", 1, "", {{20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FontDescriptor 21 0 R >>"},
                                       {21, "<< /Type /FontDescriptor /FontName /Helvetica >>"},
                                       {22, "<< /Font << /F1 20 0 R >> >>"}});
    };
    Document a = with_font();
    a.set_object(10, 0, parse("<< /Type /Page /Parent 1 0 R /Resources 22 0 R >>"));
    const Document b = a;
    const CombinedDocument out = combined_from({&a, &b});
    const auto pages = page_ids(out.document);
    EXPECT_EQ(entry_text(out.document, pages[0], "Resources"), entry_text(out.document, pages[1], "Resources"));
}

TEST(ImportPages, ACopiedResourceEqualToAnExistingOneGivesWay) {
    const auto font = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
    Document target = pages_doc(1, {"/Resources << /Font << /F 20 0 R >> >>"}, {{20, font}});
    const Document source = pages_doc(1, {"/Resources << /Font << /G 30 0 R >> >>"}, {{30, font}});
    const std::vector<std::uint64_t> pages{0};
    auto imported = import_pages(target, source, pages, 1, false);
    ASSERT_TRUE(imported);
    EXPECT_EQ(entry_text(target, imported->new_pages[0], "Resources"), "<</Font<</G 20 0 R>>>>");
}

}  // namespace
