#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "edit_fixture.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/decorations.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {
namespace {

using testing::open_pdf;
using testing::pages_pdf;
using Pages = std::vector<std::uint64_t>;
using Texts = std::array<std::string, kHeaderFooterSlots>;

constexpr CalendarDate kMarch5{2026, 3, 5};

std::string expand(std::string_view text, CalendarDate date = kMarch5) { return expand_placeholders(text, 3, 10, 42, date); }

TEST(Placeholders, PageNumbersCountsAndDates) {
    struct Case {
        std::string text, expanded;
    };
    for (const Case& c : {Case{"Page <<1>> of <<n>>", "Page 3 of 10"}, Case{"<<Page 1 of n>>", "Page 3 of 10"},
                          Case{"<<1 of n>>", "3 of 10"}, Case{"<<1/n>>", "3/10"}, Case{"<<Page 1>>", "Page 3"},
                          Case{"<<n>>", "10"}, Case{"<<m/d/yyyy>>", "3/5/2026"}, Case{"<<mm/dd/yyyy>>", "03/05/2026"},
                          Case{"<<d/m/yyyy>>", "5/3/2026"}, Case{"<<dd/mm/yyyy>>", "05/03/2026"},
                          Case{"<<yyyy-mm-dd>>", "2026-03-05"}, Case{"<<m/d/yy>>", "3/5/26"},
                          Case{"<<mm/dd/yy>>", "03/05/26"}, Case{"<<d/m/yy>>", "5/3/26"}, Case{"<<m/d>>", "3/5"},
                          Case{"<<mmmm d, yyyy>>", "March 5, 2026"},
                          // Unknown tokens, an unclosed "<<" and a lone ">>" stay as they are.
                          Case{"<<foo>> <<>> <<dd/mm/yy>>", "<<foo>> <<>> <<dd/mm/yy>>"}, Case{"a << b", "a << b"},
                          Case{"a >> b", "a >> b"}, Case{"<<a<<1>>", "<<a<<1>>"}, Case{"<<1>>>", "3>"},
                          Case{"<<<<1>>", "<<<<1>>"}})
        EXPECT_EQ(expand(c.text), c.expanded) << c.text;
    EXPECT_EQ(expand("<<m/d/yy>>", {2005, 12, 31}), "12/31/05");
    EXPECT_EQ(expand("<<mmmm d, yyyy>>", {2026, 0, 1}), "January 1, 2026");
    EXPECT_EQ(expand("<<mmmm d, yyyy>>", {2026, 13, 1}), "December 1, 2026");
}

TEST(Placeholders, BatesNumbers) {
    struct Case {
        std::string text, expanded;
    };
    for (const Case& c : {Case{"<<Bates Number#6#1##>>", "000042"}, Case{"<<Bates Number#2#1#ABC-#-X>>", "ABC-42-X"},
                          Case{"<<Bates Number#0>>", "42"}, Case{"<<Bates Number#20>>", "000000000000042"},
                          Case{"<<Bates Number#abc>>", "000042"}, Case{"<<Bates Number>>", "000042"},
                          Case{"<<Bates Number#+3>>", "042"}, Case{"<<Bates Number#-3>>", "000042"},
                          Case{"<<Bates Number#3#1#P#S#extra>>", "P042S"}})
        EXPECT_EQ(expand(c.text), c.expanded) << c.text;
    EXPECT_EQ(expand_placeholders("<<Bates Number#1>>", 1, 1, 12345, kMarch5), "12345");

    EXPECT_EQ(bates_start_number(Texts{"", "<<Bates Number#6#100##>>"}), 100u);
    EXPECT_EQ(bates_start_number(Texts{"<<Bates Number#6", "<<Bates Number#4#7>>"}), 7u);
    EXPECT_EQ(bates_start_number(Texts{"<<Bates Number#6>>"}), 1u);
    EXPECT_EQ(bates_start_number(Texts{"", "", "", "", "", "<<Bates Number#6#0>>"}), 0u);
    EXPECT_EQ(bates_start_number(Texts{"<<Bates Number#6#-4>>"}), 1u);
    EXPECT_EQ(bates_start_number(Texts{"Page <<1>>"}), std::nullopt);
}

// --- drawing -----------------------------------------------------------------------------------

std::string data_of(const cos::Document& doc, const cos::Object& entry) {
    auto bytes = doc.resolve(entry)->as_stream()->decoded_data();
    return std::string(base::as_chars(base::ByteView(*bytes)));
}

std::vector<std::string> marks_of(cos::Document& doc, std::uint64_t page = 0) {
    std::vector<std::string> out;
    const auto list = page_content_list(doc, *page_entry_at(doc, page));
    for (const cos::Object& entry : *list)
        out.push_back(stream_mark(doc, entry).value_or("-"));
    return out;
}

// The content of the page's last stream marked with the kind.
std::string decoration_content(cos::Document& doc, DecorationKind kind, std::uint64_t page = 0) {
    std::string found;
    const auto list = page_content_list(doc, *page_entry_at(doc, page));
    for (const cos::Object& entry : *list)
        if (stream_mark(doc, entry) == decoration_mark_name(kind)) found = data_of(doc, entry);
    return found;
}

cos::Document letter_pages(std::size_t count) {
    return open_pdf(pages_pdf(std::vector<std::string>(count, "/MediaBox [0 0 612 792]")));
}

std::ptrdiff_t count_of(const std::vector<std::string>& marks, std::string_view mark) {
    return std::count(marks.begin(), marks.end(), mark);
}

std::size_t occurrences(std::string_view text, std::string_view piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// The number before " Tf" in the content.
double font_size_in(const std::string& content) {
    const std::size_t tf = content.find(" Tf");
    const std::size_t start = content.rfind(' ', tf - 1);
    return std::stod(content.substr(start + 1, tf - start - 1));
}

// The entry of the first page's resources in the group (Font, ExtGState, XObject) under
// the name, as written; none when there is none.
std::optional<cos::Object> resource_entry(const cos::Document& doc, std::string_view group, std::string_view name) {
    const cos::ObjectRef page = doc.get_object(page_entry_at(doc, 0)->id.number);
    const cos::Object* resources_entry = page->as_dictionary()->get("Resources");
    if (!resources_entry) return std::nullopt;
    const cos::ObjectRef resources = doc.resolve(*resources_entry);
    const cos::Object* group_entry = resources->as_dictionary() ? resources->as_dictionary()->get(group) : nullptr;
    if (!group_entry) return std::nullopt;
    const cos::ObjectRef entries = doc.resolve(*group_entry);
    const cos::Object* entry = entries->as_dictionary() ? entries->as_dictionary()->get(name) : nullptr;
    if (!entry) return std::nullopt;
    return *entry;
}

TEST(Watermarks, TextContentSizeOpacityAndPlace) {
    cos::Document doc = letter_pages(1);
    Watermark w;
    w.text = "  DRAFT\r\nTWO  ";
    w.opacity = 1.7;
    w.rotation = 90;
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, false));
    const std::string content = decoration_content(doc, DecorationKind::Watermark);
    const double widest = fonts::helvetica_text_width("DRAFT", 1);
    EXPECT_NEAR(font_size_in(content), std::clamp(500.45 / widest, 6.0, 300.0), 0.001);
    EXPECT_TRUE(content.starts_with("q\n/Artifact <</Type /Pagination /Subtype /Watermark /ZTMark /Watermark>> BDC\n"
                                    "1 0 0 1 0 0 cm\n/ZTGS100 gs\n0 1 -1 0 306 396 cm\nBT\n/ZTHelv "))
        << content;
    EXPECT_NE(content.find("0.6 0.6 0.6 rg\n1 0 0 1 "), std::string::npos);
    EXPECT_NE(content.find(" Tm (DRAFT) Tj\n"), std::string::npos);
    EXPECT_NE(content.find(" Tm (TWO) Tj\nET\nEMC\nQ\n"), std::string::npos);
    EXPECT_TRUE(content.ends_with("ET\nEMC\nQ\n"));
    const std::optional<cos::Object> state = resource_entry(doc, "ExtGState", "ZTGS100");
    ASSERT_TRUE(state && state->as_dictionary());
    EXPECT_EQ(state->as_dictionary()->get("CA")->as_f64(), 1.0);
    EXPECT_TRUE(resource_entry(doc, "Font", "ZTHelv"));
    EXPECT_EQ(marks_of(doc).back(), "Watermark");  // on top

    // Behind goes first; a single narrow character gets 300 points, a long text 6.
    w.behind = true;
    w.text = "i";
    w.opacity = 0.5;
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, true));
    EXPECT_EQ(marks_of(doc).front(), "Watermark");
    EXPECT_EQ(count_of(marks_of(doc), "Watermark"), 1);  // replaced
    EXPECT_EQ(font_size_in(decoration_content(doc, DecorationKind::Watermark)), 300);
    w.text = std::string(400, 'W');
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, true));
    EXPECT_EQ(font_size_in(decoration_content(doc, DecorationKind::Watermark)), 6);
    w.font_size = 33;
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, true));
    EXPECT_EQ(font_size_in(decoration_content(doc, DecorationKind::Watermark)), 33);
}

TEST(Watermarks, RefusalsLeaveTheDocumentAlone) {
    cos::Document doc = letter_pages(2);
    struct Case {
        Watermark w;
        Pages pages;
        std::string message;
    };
    Watermark blank;
    blank.text = " \n ";
    Watermark greek;
    greek.text = "ok\nλ";
    Watermark nan_opacity;
    nan_opacity.text = "x";
    nan_opacity.opacity = std::nan("");
    Watermark negative_size = nan_opacity;
    negative_size.opacity = 1;
    negative_size.font_size = -1;
    Watermark far = negative_size;
    far.font_size = 0;
    far.offset_y = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{blank, {0}, "type the watermark text first"},
                          Case{greek, {0}, "the standard fonts can't draw \"λ\" (U+03BB); only Western European "
                                           "characters can be added as text for now"},
                          Case{nan_opacity, {0}, "invalid watermark settings"},
                          Case{negative_size, {0}, "invalid watermark settings"},
                          Case{far, {0}, "invalid watermark settings"}, Case{nan_opacity, {1, 2}, "page 3 does not exist"}}) {
        auto r = apply_watermark(doc, c.pages, c.w, true);
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(r.error().message(), c.message);
    }
    EXPECT_FALSE(doc.is_object_changed(3));
    EXPECT_FALSE(doc.is_object_changed(4));
}

TEST(Watermarks, ArtworkNeedsNoTextAndIsFittedToThePage) {
    cos::Document doc = letter_pages(1);
    Watermark w;
    w.artwork = PageArtwork{cos::ObjectId{40, 0}, 100, 50, false};
    w.scale = 0.5;
    w.rotation = 0;
    w.offset_x = 10;
    ASSERT_TRUE(apply_watermark(doc, Pages{0}, w, false));
    const std::string content = decoration_content(doc, DecorationKind::Watermark);
    // fit = min(612/100, 792/50) = 6.12; s = 3.06; the image's unit square 306 × 153 centred.
    EXPECT_NE(content.find("/ZTGS50 gs\n1 0 0 1 316 396 cm\n306 0 0 153 -153 -76.5 cm\n/ZTPic40 Do\nEMC\nQ\n"),
              std::string::npos)
        << content;
    EXPECT_TRUE(resource_entry(doc, "Font", "ZTHelv"));  // the artwork did not push the fonts out
    EXPECT_TRUE(resource_entry(doc, "XObject", "ZTPic40"));

    // Form artwork is scaled in its own units.
    EXPECT_EQ(artwork_placement(PageArtwork{cos::ObjectId{7, 0}, 200, 100, true}, 600, 800, 2, 0, 0, 0),
              "1 0 0 1 300 400 cm\n6 0 0 6 -600 -300 cm\n/ZTPic7 Do\n");
    // A scale that is not positive counts as 1; sizes are raised to 0.01 first.
    EXPECT_EQ(artwork_placement(PageArtwork{cos::ObjectId{7, 0}, 0, 0, true}, 1, 1, -3, 0, 0, 0),
              "1 0 0 1 0.5 0.5 cm\n100 0 0 100 -0.5 -0.5 cm\n/ZTPic7 Do\n");
}

TEST(Backgrounds, ColourUnderEverythingAndOpacity) {
    cos::Document doc = open_pdf(pages_pdf({"/MediaBox [0 0 612 792] /Rotate 90 /Contents 4 0 R"},
                                           {{"<< >>", std::string("0 0 m 10 10 l S")}}));
    Background b;
    b.opacity = std::nan("");
    ASSERT_TRUE(apply_background(doc, Pages{0}, b, false));
    EXPECT_EQ(marks_of(doc), (std::vector<std::string>{"Background", "-"}));
    const std::string content = decoration_content(doc, DecorationKind::Background);
    // Turned: the displayed page is 792 × 612 and the prologue carries the upright matrix.
    const geom::Matrix m = content::page_upright_matrix(page_entry_at(doc, 0)->dict, doc);
    EXPECT_EQ(content, artifact_prologue(DecorationKind::Background, "Background", m) +
                           "/ZTGS100 gs\n1 1 0.85 rg\n0 0 792 612 re f\nEMC\nQ\n");
    // Replacing keeps one background.
    b.color = {2, -1, 0.25};
    ASSERT_TRUE(apply_background(doc, Pages{0}, b, true));
    EXPECT_EQ(marks_of(doc), (std::vector<std::string>{"Background", "-"}));
    EXPECT_NE(decoration_content(doc, DecorationKind::Background).find("1 0 0.25 rg"), std::string::npos);
    EXPECT_EQ(apply_background(doc, Pages{1}, b, false).error().message(), "page 2 does not exist");
}

HeaderFooter header_of(Texts texts) {
    HeaderFooter hf;
    hf.texts = std::move(texts);
    return hf;
}

TEST(HeadersAndFooters, PlacesLinesInTheirSlots) {
    cos::Document doc = letter_pages(1);
    HeaderFooter hf = header_of({"L", "", "Right", "", "a\nb\nc", ""});
    hf.font_size = 10;
    hf.underline = true;
    ASSERT_TRUE(apply_header_footer(doc, Pages{0}, hf, false, kMarch5));
    const std::string content = decoration_content(doc, DecorationKind::HeaderFooter);
    const std::string right_x = format_number(612 - 72 - fonts::helvetica_text_width("Right", 10));
    const std::string centre_x = format_number((612 - fonts::helvetica_text_width("a", 10)) / 2);
    EXPECT_TRUE(content.starts_with("q\n/Artifact <</Type /Pagination /Subtype /Header /ZTMark /HeaderFooter>> BDC\n"
                                    "1 0 0 1 0 0 cm\nBT\n/ZTHelv 10 Tf\n0 0 0 rg\n1 0 0 1 72 748 Tm (L) Tj\n"
                                    "1 0 0 1 " + right_x + " 748 Tm (Right) Tj\n"
                                    "1 0 0 1 " + centre_x + " 60 Tm (a) Tj\n"))
        << content;
    // The last footer line sits on the bottom margin, the first 2.4 sizes above it.
    EXPECT_NE(content.find(" 48 Tm (b) Tj\n"), std::string::npos);
    EXPECT_NE(content.find(" 36 Tm (c) Tj\nET\n0 0 0 rg\n72 746.5 "), std::string::npos) << content;
    EXPECT_EQ(occurrences(content, " re f\n"), 5u);  // one underline a line
    EXPECT_TRUE(content.ends_with(" 0.6 re f\nEMC\nQ\n"));
    EXPECT_FALSE(resource_entry(doc, "ExtGState", "ZTGS100"));  // no opacity state
}

TEST(HeadersAndFooters, NumbersCountTheListedPages) {
    cos::Document doc = letter_pages(10);
    HeaderFooter hf = header_of({"", "", "", "", "<<1 of n>> <<Bates Number#4#7##>>", "<<mm/dd/yyyy>>"});
    hf.start_number = 5;
    ASSERT_TRUE(apply_header_footer(doc, Pages{2, 3}, hf, false, kMarch5));
    EXPECT_NE(decoration_content(doc, DecorationKind::HeaderFooter, 2).find("(5 of 10 0007) Tj"), std::string::npos);
    EXPECT_NE(decoration_content(doc, DecorationKind::HeaderFooter, 3).find("(6 of 10 0008) Tj"), std::string::npos);
    EXPECT_NE(decoration_content(doc, DecorationKind::HeaderFooter, 3).find("(03/05/2026) Tj"), std::string::npos);
    EXPECT_EQ(decoration_content(doc, DecorationKind::HeaderFooter, 1), "");
    // Update replaces on the listed pages only; without it a second header stacks.
    ASSERT_TRUE(apply_header_footer(doc, Pages{3}, hf, true, kMarch5));
    EXPECT_EQ(count_of(marks_of(doc, 3), "HeaderFooter"), 1);
    ASSERT_TRUE(apply_header_footer(doc, Pages{2}, hf, false, kMarch5));
    EXPECT_EQ(count_of(marks_of(doc, 2), "HeaderFooter"), 2);

    // The kinds present, each once, in the order first met.
    cos::Document two = letter_pages(2);
    ASSERT_TRUE(apply_header_footer(two, Pages{0, 1}, header_of({"x"}), false, kMarch5));
    ASSERT_TRUE(apply_background(two, Pages{1}, Background{}, false));
    EXPECT_EQ(collect_added_items(two).decorations,
              (std::vector<DecorationKind>{DecorationKind::HeaderFooter, DecorationKind::Background}));
}

TEST(HeadersAndFooters, Refusals) {
    cos::Document doc = letter_pages(2);
    const auto refusal = [&](HeaderFooter hf, Pages pages) {
        auto r = apply_header_footer(doc, pages, hf, true, kMarch5);
        return r ? std::string("accepted") : r.error().message();
    };
    HeaderFooter hf = header_of({"x"});
    EXPECT_EQ(refusal(header_of({" ", "\t", "\n", "", "  ", ""}), {0}), "type the header or footer text first");
    EXPECT_EQ(refusal(header_of({"x", "", "", "", "", "€ ok ✓"}), {0}),
              "the standard fonts can't draw \"✓\" (U+2713); only Western European characters can be added as text "
              "for now");
    hf.font_size = 200.5;
    EXPECT_EQ(refusal(hf, {0}), "invalid font size or margins");
    hf.font_size = 0;
    EXPECT_EQ(refusal(hf, {0}), "invalid font size or margins");
    hf.font_size = 200;
    hf.margin_left = -1;
    EXPECT_EQ(refusal(hf, {0}), "invalid font size or margins");
    hf.margin_left = std::nan("");
    EXPECT_EQ(refusal(hf, {0}), "invalid font size or margins");
    hf.margin_left = 0;
    hf.start_number = std::numeric_limits<std::uint32_t>::max();
    EXPECT_EQ(refusal(hf, {0, 1}),
              "the header start number 4294967295 leaves no room for 2 pages (page numbers stop at 4294967295)");
    EXPECT_EQ(refusal(hf, {2}), "page 3 does not exist");
    EXPECT_FALSE(doc.is_object_changed(3));
    EXPECT_EQ(refusal(hf, {0}), "accepted");  // 200 points, margins of 0, the last page number
    EXPECT_NE(decoration_content(doc, DecorationKind::HeaderFooter).find("(x) Tj"), std::string::npos);
    EXPECT_EQ(refusal(header_of({"<<Bates Number#6#18446744073709551615>>"}), {0, 1}), "the Bates numbers are too large");
}

}  // namespace
}  // namespace zantorel::edit
