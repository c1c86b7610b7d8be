// Replacing the text of a run: in its own font, a standard font or the fallback
// fonts, with the line moves of ' and ", ActualText and copies drawn over the run.
#include <gtest/gtest.h>

#include "text_fixture.hpp"

namespace zantorel::edit {
namespace {

using testing::open_pdf;
using testing::page_streams;
using testing::run_texts;
using testing::runs_of;
using testing::text_page;

using Texts = std::vector<std::string>;

// /F3: a subset of Georgia-Bold with a, b, e, o, r and the space; /F4: one without a space.
constexpr const char* kGeorgia =
    "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Georgia-Bold /FirstChar 32 /LastChar 114 "
    "/Widths [250 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 600 600 0 0 600 0 0 0 0 0 0 0 0 0 600 0 0 600] "
    "/Encoding /WinAnsiEncoding /FontDescriptor << /FontName /ABCDEF+Georgia-Bold /Flags 34 /FontWeight 700 >> >>";
constexpr const char* kNoSpace =
    "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Arial /FirstChar 97 /LastChar 98 /Widths [500 600] "
    "/Encoding << /Differences [97 /a /b] >> >>";

cos::Document page(const std::vector<std::string>& streams) {
    return open_pdf(text_page(streams, "/F3 7 0 R /F4 8 0 R", {{kGeorgia}, {kNoSpace}}));
}
cos::Document page(const std::string& content) { return page(std::vector<std::string>{content}); }

cos::Dictionary page_dict(const cos::Document& doc) { return content::page_at(doc, 0)->dict; }

cos::Dictionary fonts_of(const cos::Document& doc) { return testing::page_fonts(doc); }

TEST(ReplaceRunText, InTheRunsOwnFont) {
    cos::Document doc = page("BT /F1 10 Tf 100 700 Td (Old) Tj ( text) Tj ET BT /F1 10 Tf 100 650 Td (kept) Tj ET");
    const cos::Object resources_before = *page_dict(doc).get("Resources");
    auto note = replace_run_text(doc, 0, 0, "New words");
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_FALSE(*note);
    EXPECT_EQ(page_streams(doc), Texts{"BT /F1 10 Tf 100 700 Td (New words) Tj\n  ET BT /F1 10 Tf 100 650 Td (kept) Tj ET"});
    EXPECT_EQ(*page_dict(doc).get("Resources"), resources_before);
    EXPECT_EQ(run_texts(runs_of(doc)), (Texts{"New words", "kept"}));

    // An empty text leaves one empty show; line breaks become spaces.
    ASSERT_TRUE(replace_run_text(doc, 0, 1, ""));
    EXPECT_NE(page_streams(doc)[0].find("() Tj"), std::string::npos);
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "a\r\nb"));
    EXPECT_EQ(run_texts(runs_of(doc)), Texts{"a  b"});
}

TEST(ReplaceRunText, RefusalsLeaveThePage) {
    cos::Document doc = page("BT /F4 10 Tf 100 700 Td (ab) Tj ET");
    EXPECT_EQ(replace_run_text(doc, 0, 1, "x").error().message(), "page 1 has no line 2");
    EXPECT_EQ(replace_run_text(doc, 1, 0, "x").error().message(), "page 2 does not exist");
    EXPECT_EQ(replace_run_text(doc, 0, 0, std::string(kMaxReplacementBytes + 1, 'a')).error().message(),
              "the replacement text is too large");
    EXPECT_EQ(replace_run_text(doc, 0, 0, "\u05E9\u05B8\u05DC").error().message(),
              "Hebrew points (niqqud) can't be written into a PDF yet; type the text without them");
    EXPECT_EQ(replace_run_text(doc, 0, 0, "\u65E5\u672C", FallbackFaces{}).error().message(),
              japanese_fallback_missing().message());
    EXPECT_EQ(replace_run_text(doc, 0, 0, "\u2603", FallbackFaces{}).error().message(),
              japanese_fallback_missing().message());
    EXPECT_TRUE(doc.iter_changes().empty());
}

TEST(ReplaceRunText, StandardFontsForCharactersTheFontLacks) {
    // é is not in the subset: Times-Bold for a bold Georgia, then the run's own Tf.
    cos::Document doc = page("BT /F3 10 Tf 100 700 Td (bare) Tj ET");
    auto note = replace_run_text(doc, 0, 0, "caf\u00E9");
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(*note, "Times-Bold");
    EXPECT_EQ(page_streams(doc), Texts{"BT /F3 10 Tf 100 700 Td /ZTEdTimesBold 10 Tf\n(caf\\351) Tj\n/F3 10 Tf\n ET"});
    const cos::Dictionary fonts = fonts_of(doc);
    const cos::Dictionary* standard = fonts.get_dictionary("ZTEdTimesBold");
    ASSERT_TRUE(standard);
    std::vector<std::string> keys;
    for (const auto& [key, value] : *standard) keys.push_back(key);
    EXPECT_EQ(keys, (Texts{"Type", "Subtype", "BaseFont", "Encoding"}));
    EXPECT_EQ(standard->get_name("BaseFont"), "Times-Bold");
    EXPECT_TRUE(fonts.contains_key("F1"));
    EXPECT_EQ(run_texts(runs_of(doc)), Texts{"caf\u00E9"});

    // The euro sign in Helvetica's WinAnsi code; the size in force after q and Q.
    cos::Document euro = page("BT /F4 12 Tf q /F4 9 Tf Q 100 700 Td (ab) Tj ET");
    EXPECT_EQ(*replace_run_text(euro, 0, 0, "5 \u20AC"), "Helvetica");
    EXPECT_EQ(page_streams(euro)[0], "BT /F4 12 Tf q /F4 9 Tf Q 100 700 Td /ZTEdHelvetica 12 Tf\n<352080> Tj\n/F4 12 Tf\n ET");
    EXPECT_EQ(run_texts(runs_of(euro)), Texts{"5 \u20AC"});
}

TEST(ReplaceRunText, LineMovesOfQuoteOperators) {
    cos::Document doc = page("BT /F1 10 Tf 14 TL 100 714 Td (one) ' 2 1 (two) \" (three) ' ET");
    ASSERT_EQ(run_texts(runs_of(doc)), (Texts{"one", "two", "three"}));
    ASSERT_TRUE(replace_run_text(doc, 0, 1, "TWO"));
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "ONE"));
    EXPECT_EQ(page_streams(doc)[0], "BT /F1 10 Tf 14 TL 100 714 Td T*\n(ONE) Tj\n 2 Tw\n1 Tc\nT*\n(TWO) Tj\n (three) ' ET");
    const auto runs = runs_of(doc);
    ASSERT_EQ(run_texts(runs), (Texts{"ONE", "TWO", "three"}));
    EXPECT_EQ(runs[2].baseline, 714 - 3 * 14);

    // Without operands the spacings become 0.
    cos::Document bare = page("BT /F1 10 Tf 14 TL (x) \" ET");
    ASSERT_TRUE(replace_run_text(bare, 0, 0, "y"));
    EXPECT_EQ(page_streams(bare)[0], "BT /F1 10 Tf 14 TL 0 Tw\n0 Tc\nT*\n(y) Tj\n ET");
}

TEST(ReplaceRunText, CopiesDrawnOverTheRunGoWithIt) {
    // A faux-bold copy shown with ', then a line that must keep its place.
    cos::Document doc = page("BT /F1 10 Tf 12 TL 100 712 Td (Bold) ' ET "
                             "BT /F1 10 Tf 12 TL 100.4 712 Td (Bold) ' (next) ' ET");
    ASSERT_EQ(run_texts(runs_of(doc)), (Texts{"Bold", "Bold", "next"}));
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "Thin"));
    const auto runs = runs_of(doc);
    ASSERT_EQ(run_texts(runs), (Texts{"Thin", "next"}));
    EXPECT_EQ(runs[1].baseline, 712 - 24);
    EXPECT_NEAR(runs[1].origin_x, 100.4, 1e-9);
}

TEST(ReplaceRunText, ActualTextSaysTheNewText) {
    cos::Document doc = page("/Span <</ActualText (fi)>> BDC BT /F1 10 Tf 100 700 Td (f) Tj (i) Tj ET EMC "
                             "/Span <</ActualText (x)>> BDC BT /F1 10 Tf 100.2 700 Td (f) Tj (i) Tj ET EMC");
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "fine"));
    const std::string content = page_streams(doc)[0];
    EXPECT_NE(content.find("/ActualText (fine)"), std::string::npos);
    EXPECT_EQ(content.find("(x)"), std::string::npos);  // the copy's span says nothing any more
    EXPECT_EQ(run_texts(runs_of(doc)), Texts{"fine"});
}

TEST(ReplaceRunText, StreamsThatDidNotChangeKeepTheirObjects) {
    cos::Document doc = page(std::vector<std::string>{"0 g", "BT /F1 10 Tf 100 700 Td (a) Tj ET", "1 g"});
    ASSERT_TRUE(replace_run_text(doc, 0, 0, "b"));
    const cos::Dictionary dict = page_dict(doc);
    const cos::Array* contents = dict.get("Contents")->as_array();
    ASSERT_TRUE(contents && contents->size() == 3);
    EXPECT_EQ((*contents)[0], cos::Object::reference(6, 0));
    EXPECT_NE((*contents)[1], cos::Object::reference(7, 0));
    EXPECT_EQ((*contents)[2], cos::Object::reference(8, 0));
}

class ReplaceWithFaces : public ::testing::Test {
protected:
    void SetUp() override {
        const FallbackFaces& faces = builtin_fallback_faces();
        if (faces.japanese.empty() || !faces.hebrew) GTEST_SKIP() << "the built-in faces are missing";
    }
};

TEST_F(ReplaceWithFaces, FallbackFontsReadBackAsTheText) {
    const std::pair<const char*, const char*> cases[] = {
        {"\u65E5\u672C\u8A9E\u306E\u6587", "ZTJp"},
        {"\u03B1\u03B2\u03B3 \u03B4", "ZTJp"},
        {"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "ZTHe"},
    };
    for (const auto& [text, resource] : cases) {
        cos::Document doc = page("BT /F1 10 Tf 100 700 Td (Hello) Tj ET");
        auto note = replace_run_text(doc, 0, 0, text);
        ASSERT_TRUE(note) << note.error().message();
        ASSERT_TRUE(*note);
        EXPECT_TRUE((*note)->ends_with(" Type3"));
        const std::string content = page_streams(doc)[0];
        EXPECT_NE(content.find(std::string("/") + resource + " 10 Tf\n"), std::string::npos) << content;
        EXPECT_TRUE(content.ends_with("/F1 10 Tf\n ET"));
        EXPECT_TRUE(fonts_of(doc).contains_key(resource));
        EXPECT_EQ(run_texts(runs_of(doc)), Texts{text});
    }
}

}  // namespace
}  // namespace zantorel::edit
