// Page labels, the bookmark outline, layers and the font list.
#include "inspect_fixture.hpp"

using namespace zt_inspect_test;

namespace {

class Sections : public ::testing::TestWithParam<SourceKind> {};

std::vector<std::string> labels_of(const DocumentSummary& s) {
    std::vector<std::string> out;
    for (const auto& p : s.pages) out.push_back(p.label);
    return out;
}

DocumentSummary with_labels(SourceKind kind, std::size_t pages, const std::string& page_labels,
                            const std::vector<std::string>& more = {}) {
    auto bodies = document_bodies(pages, "/PageLabels " + page_labels);
    for (const auto& m : more) bodies.push_back(m);
    return inspect_pdf(make_pdf(bodies), kind);
}

using Labels = std::vector<std::string>;

TEST_P(Sections, PageLabelStyles) {
    struct Case {
        std::string tree;
        std::size_t pages;
        Labels labels;
    };
    const Case cases[] = {
        {"<< /Nums [0 << /S /r >> 4 << /S /D /St 5 /P (A-) >>] >>", 6, {"i", "ii", "iii", "iv", "A-5", "A-6"}},
        {"<< /Nums [0 << /S /A >>] >>", 3, {"A", "B", "C"}},
        {"<< /Nums [0 << /S /a /St 27 >> 1 << /P (Cover) >> 2 << /S /R /P (p) >>] >>", 4, {"aa", "Cover", "pI", "pII"}},
        {"<< /Nums [0 << /S /D /St 0 >> 1 << /S /D /St -4 >> 2 << /S /D /St 3 >>] >>", 3, {"1", "1", "3"}},
        {"<< /Nums [1 << /S /Roman >> 2 << /S /Roman /P (x) >>] >>", 3, {"1", "2", "x"}},
        {"<< /Nums [-1 << /S /r >> 1.0 << /S /r >> 1 5 1 << /S /A >> 2] >>", 3, {"1", "A", "B"}},
        {"7", 2, {"1", "2"}},
        {"<< /Kids [<< /Nums [0 << /S /r >>] >> << /Nums [1 << /S /A >>] >>] >>", 3, {"i", "A", "B"}},
    };
    if (GetParam() == SourceKind::Converted) {
        // (The platform reader does not read integers this large.)
        auto s = with_labels(GetParam(), 1, "<< /Nums [0 << /S /D /St 9223372036854775807 >>] >>");
        EXPECT_EQ(labels_of(s), (Labels{"9223372036854775807"}));
    }
    for (const auto& c : cases) {
        auto s = with_labels(GetParam(), c.pages, c.tree);
        EXPECT_EQ(labels_of(s), c.labels) << c.tree;
        EXPECT_TRUE(s.warnings.empty()) << c.tree << ": " << s.warnings[0];
    }
}

TEST_P(Sections, PageLabelWarningsAndFailures) {
    auto dup = with_labels(GetParam(), 2, "<< /Nums [0 << /S /r >> 0 << /S /A >>] >>");
    EXPECT_EQ(labels_of(dup), (Labels{"A", "B"}));
    EXPECT_EQ(dup.warnings, (Labels{"a range starts on page 1 twice; the later one is used"}));

    auto missing = with_labels(GetParam(), 2, "99 0 R");
    EXPECT_EQ(labels_of(missing), (Labels{"1", "2"}));
    EXPECT_EQ(missing.warnings, (Labels{"Page labels were skipped: a number tree reference is missing or cyclic; "
                                        "using physical page numbers."}));

    // A node that is its own kid.
    auto cycle = with_labels(GetParam(), 1, "4 0 R", {"<< /Kids [4 0 R] >>"});
    EXPECT_EQ(cycle.warnings, (Labels{"Page labels were skipped: the number tree repeats a node or contains a cycle; "
                                      "using physical page numbers."}));

    // Raw prefix limit: 2051 bytes fail even though they decode short.
    std::string long_raw = "<FEFF" + std::string(2047 * 2, '0') + ">";  // 2049 bytes of which most decode to NUL
    auto raw_ok = with_labels(GetParam(), 1, "<< /Nums [0 << /P " + long_raw + " /S /D >>] >>");
    EXPECT_TRUE(raw_ok.warnings.empty()) << raw_ok.warnings[0];
    std::string too_long = "(" + std::string(2051, 'p') + ")";
    auto raw_bad = with_labels(GetParam(), 1, "<< /Nums [0 << /P " + too_long + " >>] >>");
    EXPECT_EQ(raw_bad.warnings,
              (Labels{"Page labels were skipped: a raw prefix exceeds 2050 bytes; using physical page numbers."}));
    auto decoded_bad = with_labels(GetParam(), 1, "<< /Nums [0 << /P (" + std::string(1025, 'p') + ") >>] >>");
    EXPECT_EQ(decoded_bad.warnings, (Labels{"Page labels were skipped: a decoded prefix exceeds 1024 UTF-8 bytes; "
                                            "using physical page numbers."}));
    auto decoded_ok = with_labels(GetParam(), 1, "<< /Nums [0 << /P (" + std::string(1024, 'p') + ") >>] >>");
    EXPECT_EQ(labels_of(decoded_ok), (Labels{std::string(1024, 'p')}));

    // A 1000-byte prefix leaves 24 bytes of room: roman numerals of 3888 need 15, 3888+ more pages fit;
    // page numbers needing more than 24 bytes keep physical numbers, with one warning for the range.
    auto room = with_labels(GetParam(), 3, "<< /Nums [0 << /S /r /P (" + std::string(1000, 'q') + ") /St 3888 >>] >>");
    EXPECT_EQ(room.pages[0].label, std::string(1000, 'q') + "mmmdccclxxxviii");
    auto over = with_labels(GetParam(), 3, "<< /Nums [0 << /S /r /P (" + std::string(1000, 'q') + ") /St 25000 >>] >>");
    EXPECT_EQ(labels_of(over), (Labels{"1", "2", "3"}));
    EXPECT_EQ(over.warnings, (Labels{"labels from page 1 exceed 1024 UTF-8 bytes; those pages show their physical page "
                                     "numbers"}));

    // Overflow of the page number.
    auto overflow = with_labels(GetParam(), 2, "<< /Nums [0 << /S /D /St 9223372036854775807 >>] >>");
    EXPECT_TRUE(overflow.warnings.empty());
}

TEST_P(Sections, PageLabelTreeDepth) {
    for (int levels : {32, 33}) {
        std::vector<std::string> more;
        for (int k = 0; k < levels; ++k) more.push_back("<< /Kids [" + std::to_string(5 + k) + " 0 R] >>");
        more.push_back("<< /Nums [0 << /S /A >>] >>");
        auto s = with_labels(GetParam(), 1, "4 0 R", more);
        if (levels == 32) {
            EXPECT_EQ(labels_of(s), (Labels{"A"}));
            EXPECT_TRUE(s.warnings.empty());
        } else {
            EXPECT_EQ(s.warnings, (Labels{"Page labels were skipped: the number tree is too deep; using physical page "
                                          "numbers."}));
        }
    }
}

TEST_P(Sections, BookmarkOutline) {
    // 5: A (open, kids B, C), 6: B -> page 2 via action, 7: C (no title), 8: D whose Next is A (cycle).
    auto bodies = document_bodies(2, "/Outlines << /First 5 0 R >> /Names << /Dests << /Names [(there) [4 0 R /Fit]] >> >>");
    bodies.push_back("<< /Title (A) /Dest [3 0 R /XYZ 0 700 0] /First 6 0 R /Count 2 /Next 8 0 R >>");
    bodies.push_back("<< /Title (B) /Dest (nowhere) /A << /S /GoTo /D (there) >> /Next 7 0 R /Count -3 >>");
    bodies.push_back("<< /First 7 0 R >>");
    bodies.push_back("<< /Title (D) /Next 5 0 R /Count 0 >>");
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    ASSERT_EQ(s.outline.size(), 2u);
    const auto& a = s.outline[0];
    EXPECT_EQ(a.title, "A");
    EXPECT_TRUE(a.open);
    EXPECT_EQ(a.page, 0u);
    ASSERT_EQ(a.children.size(), 2u);
    EXPECT_EQ(a.children[0].title, "B");
    EXPECT_EQ(a.children[0].page, 1u);
    EXPECT_FALSE(a.children[0].open);
    EXPECT_EQ(a.children[1].title, "");
    EXPECT_TRUE(a.children[1].children.empty());  // its own First points at itself
    EXPECT_EQ(a.children[1].page, std::nullopt);
    EXPECT_EQ(a.children[1].view, std::nullopt);
    EXPECT_EQ(s.outline[1].title, "D");
    EXPECT_FALSE(s.outline_truncated);
}

TEST_P(Sections, OutlineLimits) {
    for (int chain : {33, 34}) {
        auto bodies = document_bodies(1, "/Outlines << /First 4 0 R >>");
        for (int k = 0; k < chain; ++k) {
            std::string body = "<< /Title (b" + std::to_string(k) + ")";
            if (k + 1 < chain) body += " /First " + std::to_string(5 + k) + " 0 R";
            bodies.push_back(body + " >>");
        }
        auto s = inspect_pdf(make_pdf(bodies), GetParam());
        int depth = 0;
        const OutlineItem* item = s.outline.empty() ? nullptr : &s.outline[0];
        while (item) {
            ++depth;
            item = item->children.empty() ? nullptr : &item->children[0];
        }
        EXPECT_EQ(depth, 33) << chain;
        EXPECT_EQ(s.outline_truncated, chain == 34) << chain;
    }
    // 10,001 siblings written directly in one chain.
    auto bodies = document_bodies(1, "/Outlines << /First 4 0 R >>");
    for (int k = 0; k < 10001; ++k)
        bodies.push_back("<< /Title (s) " + (k + 1 < 10001 ? "/Next " + std::to_string(5 + k) + " 0 R" : std::string()) +
                         " >>");
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    EXPECT_EQ(s.outline.size(), 10000u);
    EXPECT_TRUE(s.outline_truncated);
}

TEST_P(Sections, LayersAndRadioGroups) {
    auto bodies = document_bodies(
        1, "/OCProperties << /OCGs [4 0 R 5 0 R 6 0 R 6 0 R << /Name (direct) >> 7 0 R] /D << /BaseState /OFF "
           "/ON [4 0 R 5 0 R] /OFF [5 0 R] /RBGroups [[4 0 R 5 0 R] [6 0 R] [4 0 R 6 0 R 7 0 R]] >> >>");
    bodies.push_back("<< /Type /OCG /Name (A) >>");
    bodies.push_back("<< /Type /OCG /Name (B) >>");
    bodies.push_back("<< /Type /OCG /Name (   ) >>");
    bodies.push_back("<< /Type /OCG >>");
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    ASSERT_EQ(s.layers.size(), 5u);
    EXPECT_EQ(s.layers[0].name, "A");
    EXPECT_TRUE(s.layers[0].visible);
    EXPECT_FALSE(s.layers[1].visible);  // in both ON and OFF
    EXPECT_EQ(s.layers[2].name, "Layer");
    EXPECT_FALSE(s.layers[2].visible);  // base state OFF
    EXPECT_EQ(s.layers[3].id, (ObjectId{6, 0}));
    EXPECT_EQ(s.layers[4].name, "Layer");
    ASSERT_EQ(s.layer_radio_groups.size(), 2u);
    EXPECT_EQ(s.layer_radio_groups[1], (std::vector<ObjectId>{{4, 0}, {6, 0}, {7, 0}}));

    // One big group takes the whole budget of 4096 ids; later groups are not read.
    std::string big = "[";
    for (int i = 0; i < 5000; ++i) big += "4 0 R ";
    auto b2 = document_bodies(1, "/OCProperties << /OCGs [4 0 R] /D << /RBGroups [" + big + "] [4 0 R 4 0 R]] >> >>");
    b2.push_back("<< /Type /OCG /Name (A) >>");
    auto s2 = inspect_pdf(make_pdf(b2), GetParam());
    ASSERT_EQ(s2.layer_radio_groups.size(), 1u);
    EXPECT_EQ(s2.layer_radio_groups[0].size(), 4096u);
    EXPECT_TRUE(s2.layers[0].visible);  // no BaseState: visible
}

TEST_P(Sections, FontList) {
    // Page 1: F1 subset Helvetica (embedded), F2 Type3, F3 Type0 with descendant.
    // Page 2 (inherits F1 from its parent through a referenced Resources): F4 not embedded, F5 reference name.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 14 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F4 10 0 R /F5 11 0 R /F6 12 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Helvetica /FontDescriptor 13 0 R /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type3 /Encoding << /Differences [0 /a] >> >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDE+Foo /Encoding /Identity-H /DescendantFonts [8 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType2 /CIDSystemInfo << /Ordering (Japan1) >> /FontDescriptor 9 0 R >>",
        "<< /Type /FontDescriptor /Flags 4 /FontFile2 15 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /FontDescriptor << /Flags -1 >> >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont 16 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /FontDescriptor /Flags 32 /FontFile 15 0 R >>",
        "<< /Font << /F1 5 0 R /F9 12 0 R >> >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "/Zapf",
    };
    auto s = inspect_pdf(make_pdf(bodies), GetParam());
    std::vector<std::string> names;
    for (const auto& f : s.fonts) names.push_back(f.name);
    EXPECT_EQ(names, (Labels{"(unnamed)", "(unnamed)", "ABCDE+Foo", "Helvetica", "Helvetica", "Times-Bold"}));
    auto find = [&](const std::string& name, bool embedded) -> const FontInfo* {
        for (const auto& f : s.fonts)
            if (f.name == name && f.embedded == embedded) return &f;
        return nullptr;
    };
    const FontInfo* helv = find("Helvetica", true);
    ASSERT_TRUE(helv);
    EXPECT_TRUE(helv->subset);
    EXPECT_EQ(helv->encoding, "WinAnsiEncoding");
    EXPECT_EQ(helv->substitute, std::nullopt);
    EXPECT_EQ(helv->reason, std::nullopt);
    const FontInfo* plain = find("Helvetica", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->substitute, "Helvetica");
    EXPECT_TRUE(plain->reason.has_value());
    const FontInfo* type0 = find("ABCDE+Foo", true);
    ASSERT_TRUE(type0);
    EXPECT_FALSE(type0->subset);
    EXPECT_EQ(type0->encoding, "Identity-H");
    const FontInfo* times = find("Times-Bold", false);
    ASSERT_TRUE(times);
    EXPECT_EQ(times->substitute, "Times-Bold");
    // Type3 (embedded, custom encoding) and the TrueType whose BaseFont is a reference.
    // (met first on page 1, so listed first among the equal names)
    ASSERT_EQ(s.fonts[0].subtype, "Type3");
    EXPECT_EQ(s.fonts[1].subtype, "TrueType");
    EXPECT_TRUE(s.fonts[0].embedded);
    EXPECT_EQ(s.fonts[0].encoding, "Custom");
    EXPECT_EQ(s.fonts[0].reason, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(BothSources, Sections, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

}  // namespace
