// The document inspector: Info, flags, form fields (with orphan widgets) and XFA.
#include "inspect_fixture.hpp"

using namespace zt_inspect_test;

namespace {

class Inspector : public ::testing::TestWithParam<SourceKind> {};

TEST_P(Inspector, InfoTaggedAndMissingInfo) {
    auto bodies = document_bodies(1, "/MarkInfo << /Marked true >>");
    bodies.push_back("<< /Title <FEFF00540069> /Author /Some#20One /Subject (  ) /Producer 5 0 R >>");  // 4
    bodies.push_back("(indirect producer)");
    auto s = inspect_pdf(make_pdf(bodies, "/Info 4 0 R"), GetParam());
    EXPECT_EQ(s.title, "Ti");
    EXPECT_EQ(s.author, "Some One");
    EXPECT_EQ(s.subject, std::nullopt);
    EXPECT_EQ(s.producer, "indirect producer");
    EXPECT_TRUE(s.tagged);
    EXPECT_FALSE(s.encrypted);

    auto b2 = document_bodies(1, "/MarkInfo << /Marked 4 0 R >>");
    b2.push_back("true");
    auto s2 = inspect_pdf(make_pdf(b2, "/Info 99 0 R"), GetParam());
    EXPECT_FALSE(s2.tagged);  // an indirect /Marked does not count
    EXPECT_EQ(s2.title, std::nullopt);
}

TEST(InspectorReader, NoCatalogKeepsOnlyInfo) {
    // /Root names an object that is not a dictionary.
    std::string pdf = make_pdf({"<< /Title (T) >>", "42"}, "/Info 1 0 R");
    auto pos = pdf.find("/Root 1 0 R");
    pdf.replace(pos, 11, "/Root 2 0 R");
    auto s = inspect_pdf(pdf, SourceKind::Reader);
    EXPECT_EQ(s.title, "T");
    EXPECT_TRUE(s.warnings.empty());
    EXPECT_TRUE(s.fields.empty());
}

TEST_P(Inspector, FieldTreeNamesKindsValuesAndPages) {
    auto bodies = document_bodies(3, "/AcroForm << /Fields [6 0 R 10 0 R 11 0 R 12 0 R 13 0 R 6 0 R] >>",
                                  {"", "", "/Annots [14 0 R]"});
    bodies.push_back("<< /T (address) /FT /Tx /Kids [7 0 R 8 0 R 9 0 R] >>");                   // 6
    bodies.push_back("<< /T (street) /V <FEFF00A70031> /Rect [0 0 10 10] /P 3 0 R /TU (Where) >>");  // 7
    bodies.push_back("<< /T (city) /V /Paris >>");                                             // 8
    bodies.push_back("<< /Rect [0 0 1 1] >>");                                                 // 9: no T, not listed
    bodies.push_back("<< /T (radio) /FT /Btn /Ff 32768 /Kids [15 0 R] >>");                   // 10
    bodies.push_back("<< /T (list) /FT /Ch /V [(a) 7 (b) (c)] /Rect [1 2 3 4 5] >>");          // 11
    bodies.push_back("<< /T (sig) /FT /Sig /V << /Type /Sig >> >>");                           // 12
    bodies.push_back("<< /T (push) /FT /Btn /Ff 65536 /Kids [14 0 R] >>");                     // 13
    bodies.push_back("<< /Subtype /Widget /Parent 13 0 R /Rect [5 5 6 6] /A << /S /GoTo /D [3 0 R /Fit] >> >>");  // 14
    bodies.push_back("<< /T (choice) /Rect [0 0 1 1] >>");                                     // 15
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    ASSERT_EQ(s.fields.size(), 6u);
    EXPECT_EQ(s.fields[0].name, "address.street");
    EXPECT_EQ(s.fields[0].kind, ListedFieldKind::TextField);
    EXPECT_EQ(s.fields[0].value, "\xC2\xA7" "1");
    EXPECT_EQ(s.fields[0].page, 0u);
    EXPECT_EQ(s.fields[0].tooltip, "Where");
    EXPECT_EQ(s.fields[1].name, "address.city");
    EXPECT_EQ(s.fields[1].value, "Paris");
    EXPECT_EQ(s.fields[1].rect, std::nullopt);
    EXPECT_EQ(s.fields[2].name, "radio.choice");
    EXPECT_EQ(s.fields[2].kind, ListedFieldKind::RadioButton);
    EXPECT_EQ(s.fields[3].name, "list");
    EXPECT_EQ(s.fields[3].kind, ListedFieldKind::ListBox);
    EXPECT_EQ(s.fields[3].value, "a, b, c");
    EXPECT_EQ(s.fields[3].rect, (Rect4{0, 0, 0, 0}));
    EXPECT_EQ(s.fields[4].kind, ListedFieldKind::Signature);
    EXPECT_EQ(s.fields[4].value, "signed");
    EXPECT_EQ(s.fields[5].name, "push");
    EXPECT_EQ(s.fields[5].kind, ListedFieldKind::Button);
    EXPECT_EQ(s.fields[5].page, 2u);  // found through page 3's /Annots
    EXPECT_EQ(s.fields[5].rect, (Rect4{5, 5, 6, 6}));
    EXPECT_TRUE(s.fields[5].has_actions);
    EXPECT_TRUE(s.has_javascript);  // any field action counts
    EXPECT_EQ(s.xfa_dynamic, std::nullopt);
}

TEST_P(Inspector, DeepFieldTreeListsDownToDepth32) {
    auto bodies = document_bodies(1, "/AcroForm << /Fields [4 0 R] >>");
    for (int k = 0; k < 40; ++k) {
        // Every level has a terminal field and (but the last) a nested group.
        std::string kids = "[" + std::to_string(4 + 40 + k) + " 0 R";
        if (k + 1 < 40) kids += " " + std::to_string(5 + k) + " 0 R";
        bodies.push_back("<< /T (g" + std::to_string(k) + ") /Kids " + kids + "] >>");
    }
    for (int k = 0; k < 40; ++k) bodies.push_back("<< /T (leaf) /FT /Tx >>");
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    // Groups sit at depths 0..39, their leaves one deeper: leaves at depths 1..32 are listed.
    EXPECT_EQ(s.fields.size(), 32u);
}

TEST_P(Inspector, OrphanWidgetsAreListedOnceAndChainsAreBounded) {
    // Page 1 and 2 both carry widgets of the orphan field 8 (not in /Fields);
    // widget 11 loops; widget 12 is listed in /Fields; a direct widget is ignored.
    auto bodies = document_bodies(2, "/AcroForm << /Fields [12 0 R] >>",
                                  {"/Annots [6 0 R 11 0 R 12 0 R << /Subtype /Widget /T (direct) >>]", "/Annots [7 0 R]"});
    bodies.push_back("null");                                                    // 5
    bodies.push_back("<< /Subtype /Widget /Parent 8 0 R /Rect [0 0 1 1] >>");   // 6
    bodies.push_back("<< /Subtype /Widget /Parent 8 0 R /Rect [0 0 2 2] >>");   // 7
    bodies.push_back("<< /T (orphan) /FT /Tx /Kids [6 0 R 7 0 R] >>");          // 8
    bodies.push_back("<< /T (loopA) /Parent 10 0 R >>");                         // 9
    bodies.push_back("<< /T (loopB) /Parent 9 0 R >>");                          // 10
    bodies.push_back("<< /Subtype /Widget /Parent 9 0 R >>");                    // 11
    bodies.push_back("<< /Subtype /Widget /T (listed) /FT /Tx /Rect [0 0 1 1] >>");  // 12
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    ASSERT_EQ(s.fields.size(), 2u) << (s.fields.empty() ? "" : s.fields[0].name);
    EXPECT_EQ(s.fields[0].name, "listed");
    EXPECT_EQ(s.fields[1].name, "orphan");
    EXPECT_EQ(s.fields[1].page, 0u);
}

TEST_P(Inspector, OrphanChainOf64IsListedAnd65IsNot) {
    for (int chain : {64, 65}) {
        // Widget 4 is on the page; its ancestors are objects 5 .. 3 + chain.
        auto bodies = document_bodies(1, "", {"/Annots [4 0 R]"});
        bodies.push_back("<< /Subtype /Widget /Parent 5 0 R >>");
        for (int k = 1; k < chain; ++k) {
            std::string body = "<< /T (f" + std::to_string(k) + ")";
            if (k + 1 < chain) body += " /Parent " + std::to_string(5 + k) + " 0 R";
            bodies.push_back(body + " >>");
        }
        auto s = inspect_pdf(make_pdf(bodies), GetParam());
        EXPECT_EQ(s.fields.size(), chain == 64 ? 1u : 0u) << chain;
    }
}

TEST_P(Inspector, XfaStateAndJavaScriptNames) {
    struct Case {
        std::string catalog;
        std::optional<bool> xfa;
        bool js;
    };
    const Case cases[] = {
        {"/AcroForm << /XFA 4 0 R >>", true, false},
        {"/AcroForm << /XFA [] /Fields [5 0 R 6 0 R] >> /NeedsRendering false", false, false},
        {"/AcroForm << /XFA [] /Fields [5 0 R 6 0 R] >> /NeedsRendering true", true, false},
        {"/AcroForm << /Fields [5 0 R] >> /NeedsRendering true", std::nullopt, false},
        {"/Names << /JavaScript << /Names [] >> >>", std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto bodies = document_bodies(1, c.catalog);
        bodies.push_back("(xfa)");
        bodies.push_back("<< /T (a) /FT /Tx >>");
        bodies.push_back("<< /T (b) /FT /Tx >>");
        auto s = inspect_pdf(make_pdf(bodies), GetParam());
        EXPECT_EQ(s.xfa_dynamic, c.xfa) << c.catalog;
        EXPECT_EQ(s.has_javascript, c.js) << c.catalog;
    }
}

INSTANTIATE_TEST_SUITE_P(BothSources, Inspector, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

}  // namespace
