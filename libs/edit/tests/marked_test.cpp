#include <gtest/gtest.h>

#include "edit_fixture.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/marked.hpp"

namespace zantorel::edit {
namespace {

using testing::Body;
using testing::open_pdf;
using testing::pages_pdf;

content::PageRef first_page(const cos::Document& doc) { return *page_entry_at(doc, 0); }

// The page's Contents as marks: "-" for an unmarked entry.
std::vector<std::string> shape_of(cos::Document& doc, std::uint64_t page = 0) {
    std::vector<std::string> out;
    auto list = page_content_list(doc, *page_entry_at(doc, page));
    for (const cos::Object& entry : *list) out.push_back(stream_mark(doc, entry).value_or("-"));
    return out;
}

std::string data_of(const cos::Document& doc, const cos::Object& entry) {
    auto bytes = doc.resolve(entry)->as_stream()->decoded_data();
    return std::string(base::as_chars(base::ByteView(*bytes)));
}

base::ByteView bytes(std::string_view s) { return base::as_bytes(s); }

TEST(MarkedStreams, TheFirstAppendWrapsTheOwnContentOnce) {
    // Contents as a single reference, a reference to an array, and a direct stream.
    for (const std::string& contents : {std::string("/Contents 4 0 R"), std::string("/Contents 5 0 R")}) {
        cos::Document doc = open_pdf(pages_pdf({contents}, {{"<< >>", std::string("0 0 m")}, {"[4 0 R]"}}));
        ASSERT_TRUE(append_marked_stream(doc, first_page(doc), "Watermark", bytes("1 g"), false));
        EXPECT_EQ(shape_of(doc), (std::vector<std::string>{"Wrap", "-", "Wrap", "Watermark"})) << contents;
        auto list = page_content_list(doc, first_page(doc));
        EXPECT_EQ(data_of(doc, (*list)[0]), "q %Zantorel\n");
        EXPECT_EQ(data_of(doc, (*list)[2]), "Q %Zantorel\n");
        EXPECT_EQ(data_of(doc, (*list)[3]), "1 g");
        EXPECT_EQ(doc.resolve((*list)[3])->as_dictionary()->get_name("Filter"), "FlateDecode");
        EXPECT_TRUE(doc.get_object(3)->as_dictionary()->get("Contents")->as_array());  // stored direct
        // The second append finds the wrap.
        ASSERT_TRUE(append_marked_stream(doc, first_page(doc), "Added", bytes("2 g"), false));
        EXPECT_EQ(shape_of(doc), (std::vector<std::string>{"Wrap", "-", "Wrap", "Watermark", "Added"}));
    }
    // No content: no wrap. Behind: first, before an earlier background, without a wrap.
    cos::Document empty = open_pdf(pages_pdf({""}));
    ASSERT_TRUE(append_marked_stream(empty, first_page(empty), "Added", bytes("x"), false));
    EXPECT_EQ(shape_of(empty), (std::vector<std::string>{"Added"}));
    cos::Document behind = open_pdf(pages_pdf({"/Contents [4 0 R 5 0 R]"}, {{"<< /ZTMark /Background >>", std::string("")},
                                                                          {"<< >>", std::string("0 0 m")}}));
    ASSERT_TRUE(append_marked_stream(behind, first_page(behind), "Watermark", bytes("x"), true));
    EXPECT_EQ(shape_of(behind), (std::vector<std::string>{"Watermark", "Background", "-"}));
    // A direct stream in Contents becomes an object of its own.
    cos::Document direct = open_pdf(pages_pdf({"/Contents << /Length 5 >>"}));
    auto list = page_content_list(direct, first_page(direct));
    ASSERT_EQ(list->size(), 1u);
    EXPECT_TRUE((*list)[0].is_reference());
}

TEST(MarkedStreams, TheWrapBalancesUnevenSavesAndRestores) {
    struct Case {
        std::string content, opening, closing;
    };
    for (const Case& c : {Case{"q 1 0 0 1 5 5 cm", "q %Zantorel\n", "Q Q %Zantorel\n"},
                          Case{"Q Q 0 0 m", "q q q %Zantorel\n", "Q %Zantorel\n"},
                          Case{"q Q Q q q", "q q %Zantorel\n", "Q Q Q %Zantorel\n"}}) {
        cos::Document doc = open_pdf(pages_pdf({"/Contents 4 0 R"}, {{"<< >>", c.content}}));
        ASSERT_TRUE(append_marked_stream(doc, first_page(doc), "Added", bytes("0 g"), false));
        auto list = page_content_list(doc, first_page(doc));
        EXPECT_EQ(data_of(doc, (*list)[0]), c.opening) << c.content;
        EXPECT_EQ(data_of(doc, (*list)[2]), c.closing) << c.content;
        EXPECT_EQ(shape_of(doc), (std::vector<std::string>{"Wrap", "-", "Wrap", "Added"}));
    }
}

TEST(MarkedStreams, RemovingDecorationsCountsThemAndDropsALoneWrap) {
    const std::vector<Body> streams{{"<< /ZTMark /Wrap >>", std::string("q %Zantorel\n")},
                                    {"<< >>", std::string("0 0 m")},
                                    {"<< /ZTMark /Wrap >>", std::string("Q %Zantorel\n")},
                                    {"<< /ZTMark /Watermark >>", std::string("")},
                                    {"<< /ZTMark /Added >>", std::string("")}};
    cos::Document lone = open_pdf(pages_pdf({"/Contents [4 0 R 5 0 R 6 0 R 7 0 R]"}, streams));
    const std::vector<std::uint64_t> all{0};
    EXPECT_EQ(*remove_decorations(lone, all, DecorationKind::Watermark), 1u);
    EXPECT_EQ(shape_of(lone), (std::vector<std::string>{"-"}));

    cos::Document kept = open_pdf(pages_pdf({"/Contents [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]"}, streams));
    EXPECT_EQ(*remove_decorations(kept, all, DecorationKind::Watermark), 1u);
    EXPECT_EQ(shape_of(kept), (std::vector<std::string>{"Wrap", "-", "Wrap", "Added"}));

    // No header anywhere: 0, pages untouched, unless a left-over wrap goes.
    cos::Document none = open_pdf(pages_pdf({"/Contents [6 0 R]", "/Contents [5 0 R 6 0 R 7 0 R]"}, streams));
    const std::vector<std::uint64_t> both{0, 1};
    EXPECT_EQ(*remove_decorations(none, both, DecorationKind::HeaderFooter), 0u);
    EXPECT_FALSE(none.is_object_changed(3));
    EXPECT_EQ(shape_of(none, 1), (std::vector<std::string>{"-"}));

    const std::vector<std::uint64_t> past{0, 2, 5};
    auto missing = remove_decorations(none, past, DecorationKind::Watermark);
    EXPECT_EQ(missing.error().message(), "page 3 does not exist");
}

TEST(DecorationResources, ThePageGetsItsOwnCopyWithTheFontsItsContentUses) {
    cos::Document doc = open_pdf({{"<< /Type /Catalog /Pages 2 0 R >>"},
                                  {"<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /F1 4 0 R >> >> >>"},
                                  {"<< /Type /Page /Parent 2 0 R >>"},
                                  {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
    ASSERT_TRUE(ensure_decoration_resources(doc, first_page(doc), true, 0.333, bytes("BT /ZTCour 9 Tf ET")));
    const cos::Dictionary& page = *doc.get_object(3)->as_dictionary();
    const cos::Dictionary* resources = page.get_dictionary("Resources");
    ASSERT_TRUE(resources);
    const cos::Dictionary* fonts = resources->get_dictionary("Font");
    EXPECT_TRUE(fonts->contains_key("F1"));
    EXPECT_TRUE(fonts->contains_key("ZTHelv"));
    EXPECT_TRUE(fonts->contains_key("ZTCour"));
    EXPECT_FALSE(fonts->contains_key("ZTTimes"));
    const cos::Dictionary* helv = fonts->get_dictionary("ZTHelv");
    EXPECT_EQ(helv->iter()[0].first, "Type");
    EXPECT_EQ(helv->get_name("Encoding"), "WinAnsiEncoding");
    EXPECT_TRUE(resources->get_dictionary("ExtGState")->contains_key("ZTGS33"));
    // The parent's dictionary is unchanged.
    EXPECT_FALSE(doc.is_object_changed(2));
    for (auto [opacity, name] : {std::pair{0.5, "ZTGS50"}, std::pair{1.0, "ZTGS100"}}) {
        ASSERT_TRUE(ensure_decoration_resources(doc, first_page(doc), true, opacity, std::nullopt));
        EXPECT_TRUE(doc.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("ExtGState")->contains_key(name));
    }
}

TEST(ContentNumbers, ThreeDecimalsAtMost) {
    struct Case {
        double x;
        const char* text;
    };
    for (const Case& c : {Case{0.70710678, "0.707"}, Case{612, "612"}, Case{12.5, "12.5"}, Case{0.0004, "0"},
                          Case{-0.0004, "0"}, Case{-0.0006, "-0.001"}, Case{2.0004, "2"}, Case{1.23456, "1.235"},
                          Case{std::nan(""), "0"}, Case{INFINITY, "0"}, Case{1e20, "100000000000000000000"}})
        EXPECT_EQ(format_number(c.x), c.text) << c.x;
}

TEST(SharedTexts, StandardFontAndFallbackMessages) {
    EXPECT_EQ(standard_font_error(0x03A9).message(),
              "the standard fonts can't draw \"\u03A9\" (U+03A9); only Western European characters can be added as "
              "text for now");
    EXPECT_EQ(standard_font_error(0x1F600).message().substr(0, 46), "the standard fonts can't draw \"\U0001F600\" (U+1F600)");
    EXPECT_EQ(*fallback_glyph_error(std::optional<int>(4), "Hebrew", "x"), 4);
    EXPECT_EQ(fallback_glyph_error(std::optional<int>(), "Hebrew", "\u05D0").error().message(),
              "\"\u05D0\" can't be shown by the Hebrew fallback");
}

TEST(PageDecorations, OneCallAddsResourcesAndTheStream) {
    cos::Document doc = open_pdf(pages_pdf({"/Contents 4 0 R"}, {{"<< >>", std::string("0 0 m")}}));
    ASSERT_TRUE(add_page_decoration(doc, 0, "OCR", bytes("BT /ZTHelv 1 Tf ET")));
    EXPECT_EQ(shape_of(doc), (std::vector<std::string>{"Wrap", "-", "Wrap", "OCR"}));
    EXPECT_TRUE(doc.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("Font")->contains_key("ZTHelv"));
    EXPECT_EQ(add_page_decoration(doc, 1, "OCR", bytes("")).error().message(), "page 2 does not exist");
    // Artwork under its ZTPic name.
    ASSERT_TRUE(add_artwork_resource(doc, first_page(doc), PageArtwork{{17, 0}, 10, 10, false}));
    EXPECT_EQ(doc.get_object(3)->as_dictionary()->get_dictionary("Resources")->get_dictionary("XObject")->get_reference("ZTPic17"),
              (cos::ObjectId{17, 0}));
}

}  // namespace
}  // namespace zantorel::edit
