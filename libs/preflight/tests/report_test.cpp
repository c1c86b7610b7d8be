#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/preflight/report.hpp"
#include "zantorel/preflight/xmp.hpp"

namespace zantorel::preflight {
namespace {

using a11y::testing::document_of;
using a11y::testing::Obj;
using a11y::testing::pages_document;
using a11y::testing::stream;

// clause, message, page (1-based or 0 for none), fixable: one line per finding.
std::vector<std::string> lines(const std::vector<PdfaFinding>& findings) {
    std::vector<std::string> out;
    for (const PdfaFinding& f : findings)
        out.push_back(f.clause + " " + f.message + (f.page ? " @" + std::to_string(*f.page + 1) : "") +
                      (f.fixable ? "" : " !"));
    return out;
}

std::string packet(std::string_view part, std::string_view conformance, std::string_view extra = "") {
    return "<x:xmpmeta><rdf:Description pdfaid:part=\"" + std::string(part) + "\" pdfaid:conformance=\"" +
           std::string(conformance) + "\"/>" + std::string(extra) + "</x:xmpmeta>";
}

// A one-page document with identifying metadata (object 5) and `more` from 6 on.
cos::Document identified(std::string content, std::string catalog_extra = {}, std::vector<Obj> more = {},
                         std::string page_extra = {}) {
    std::vector<Obj> all{stream("<< /Type /Metadata /Subtype /XML >>", packet("2", "b"))};
    for (Obj& o : more) all.push_back(std::move(o));
    return pages_document({std::move(content)}, "/Metadata 5 0 R " + catalog_extra, {std::move(page_extra)}, all);
}

constexpr std::string_view kRgbProfile = "<< /N 3 >>";

TEST(PdfaReport, DocumentRulesComeFirstInTheirOrder) {
    cos::Document doc = pages_document({"1 0 0 rg 0 0 1 1 re f"}, "/AA << >> /Names << /JavaScript 5 0 R >> "
                                       "/AcroForm << /NeedAppearances true >>",
                                       {"/AA << >>"}, {"<< /Names [] >>"});
    doc.trailer_mut().set("Encrypt", cos::Object::from_dictionary({}));
    EXPECT_EQ(lines(check_pdfa(doc, PdfaLevel::A2b)),
              (std::vector<std::string>{"6.6.2.1 The document has no XMP metadata",
                                        "6.1.3 The document is encrypted",
                                        "6.2.3 Device colour is used, but there is no PDF/A output intent",
                                        "6.5.2 The document has additional actions (/AA)",
                                        "6.5.1 The document has document-level JavaScript",
                                        "6.4.1 The form asks viewers to make appearances (NeedAppearances)",
                                        "6.5.2 Page 1 has additional actions @1"}));
}

TEST(PdfaReport, MetadataIdentificationAndTitle) {
    cos::Document doc = identified("");
    EXPECT_TRUE(check_pdfa(doc, PdfaLevel::A2b).empty());
    const auto a3 = check_pdfa(doc, PdfaLevel::A3b);
    ASSERT_EQ(lines(a3), std::vector<std::string>{"6.6.4 The metadata doesn't identify the file as PDF/A-3b"});
    EXPECT_EQ(a3[0].argument, "PDF/A-3b");
    EXPECT_EQ(a3[0].template_text, "The metadata doesn't identify the file as {}");
    EXPECT_EQ(a3[0].text([](std::string_view t) { return "«" + std::string(t) + "»"; }), "«The metadata doesn't identify the file as PDF/A-3b»");

    doc.trailer_mut().set("Info", cos::Object::from_dictionary(a11y::testing::dict("<< /Title (Old) >>")));
    EXPECT_TRUE(check_pdfa(doc, PdfaLevel::A2b).empty()) << "no dc:title";
    cos::Document titled = pages_document(
        {""}, "/Metadata 5 0 R", {},
        {stream("<< >>", packet("2", "B", "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">New</rdf:li></rdf:Alt></dc:title>"))});
    titled.trailer_mut().set("Info", cos::Object::from_dictionary(a11y::testing::dict("<< /Title (Old) >>")));
    EXPECT_EQ(lines(check_pdfa(titled, PdfaLevel::A2b)),
              std::vector<std::string>{"6.6.3 The title in the metadata and the document information differ"});
}

TEST(PdfaReport, DeviceColourAgainstTheOutputIntent) {
    const auto intent = [](std::string profile) {
        return std::vector<Obj>{"<< /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile 7 0 R >>",
                                stream(std::move(profile), std::string(128, '\0'))};
    };
    std::string rgb_header(128, '\0');
    rgb_header.replace(16, 4, "RGB ");
    const struct {
        std::string content, catalog;
        std::vector<Obj> more;
        std::vector<std::string> expected;
    } cases[] = {
        {"1 0 0 rg", "", {}, {"6.2.3 Device colour is used, but there is no PDF/A output intent"}},
        {"0 0 0 1 k",
         "",
         {},
         {"6.2.3 Device colour is used, but there is no PDF/A output intent !",
          "6.2.4.3 DeviceCMYK is used: it needs a CMYK output intent (not added automatically) !"}},
        {"RGX 1 0 0 sc /DeviceRGB cs", "", {}, {}},
        // Font programs and profiles are data, even when their bytes read as operators.
        {"", "", {stream("<< /Length1 3 >>", std::string("\0k\0", 3)), stream("<< /N 3 >>", " RG ")}, {}},
        {"", "", {"<< /Type /Font /Subtype /Type3 /CharProcs << /a 7 0 R >> >>", stream("<< >>", "0.5 G")},
         {"6.2.3 Device colour is used, but there is no PDF/A output intent"}},
        {"", "", {stream("<< /Subtype /Form >>", "0 0 1 rg")},
         {"6.2.3 Device colour is used, but there is no PDF/A output intent"}},
        {"1 0 0 rg", "/OutputIntents [6 0 R]", intent(std::string(kRgbProfile)), {}},
        {"0 0 0 1 k 0.5 g", "/OutputIntents [6 0 R]", intent(std::string(kRgbProfile)),
         {"6.2.4.3 DeviceCMYK is used, but the PDF/A output intent isn't a CMYK profile !"}},
        {"0 0 0 1 k", "/OutputIntents [6 0 R] /ColorSpace << /DefaultCMYK /DeviceGray >>",
         intent(std::string(kRgbProfile)), {}},
        {"1 0 0 rg", "/OutputIntents [6 0 R]",
         {"<< /S /GTS_PDFA1 /DestOutputProfile 7 0 R >>", stream("<< >>", rgb_header)}, {}},
        {"1 0 0 rg", "/OutputIntents [6 0 R]", intent("<< >>"),
         {"6.2.4.3 DeviceRGB is used, but the PDF/A output intent isn't an RGB profile !"}},
        {"1 0 0 rg", "/OutputIntents [6 0 R]", {"<< /S /GTS_PDFX /DestOutputProfile 7 0 R >>", stream("<< /N 3 >>", "")},
         {"6.2.3 Device colour is used, but there is no PDF/A output intent"}},
    };
    for (const auto& c : cases) {
        std::vector<Obj> more = c.more;
        EXPECT_EQ(lines(check_pdfa(identified(c.content, c.catalog, more), PdfaLevel::A2b)), c.expected) << c.content;
    }
}

TEST(PdfaReport, ObjectRules) {
    const struct {
        std::vector<Obj> objects;
        std::string page_extra;
        PdfaLevel level;
        std::vector<std::string> expected;
    } cases[] = {
        // Annotations on page 1 (objects 6, 7 listed), one no page lists (8).
        {{"<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] >>", "<< /Type /Annot /Subtype /Link /F 6 >>",
          "<< /Type /Annot /Subtype /Widget /F 4 /Rect [10 10 10 10] /AA << >> >>"},
         "/Annots [6 0 R 7 0 R]",
         PdfaLevel::A2b,
         {"6.3.2 A Link annotation isn't set to print, or is hidden @1", "6.5.2 A Widget annotation has additional actions"}},
        {{"<< /Type /Annot /Subtype /Screen >>", "<< /Type /Annot /F 36 >>", "<< /Type /Annot /Subtype /Popup /F 2 >>"},
         "/Annots [6 0 R]",
         PdfaLevel::A2b,
         {"6.3.1 Screen annotations aren't allowed @1", "6.3.2 A  annotation isn't set to print, or is hidden",
          "6.3.3 A  annotation has no appearance stream !"}},
        {{"<< /Type /Action /S /JavaScript /JS (x) >>", "<< /S /Sound /P 1 0 R /K 0 >>", "<< /S /Sound /P 1 0 R >>",
          "<< /FT /Tx /AA << >> >>"},
         "",
         PdfaLevel::A2b,
         {"6.5.1 A JavaScript action isn't allowed", "6.5.1 A Sound action isn't allowed",
          "6.5.2 A form field has additional actions"}},
        {{"<< /Type /Font /Subtype /Type0 /BaseFont /Zed /DescendantFonts [7 0 R] >>",
          "<< /Type /Font /Subtype /CIDFontType2 /FontDescriptor << /FontFile2 9 0 R >> >>",
          "<< /Type /Font /Subtype /Type0 /BaseFont /Empty /DescendantFonts [] >>", "<< /Type /Font /Subtype /Type3 >>",
          "<< /Type /Font /Subtype /TrueType >>"},
         "",
         PdfaLevel::A2b,
         {"6.2.11.4 The font Empty isn't embedded !", "6.2.11.4 A font isn't embedded !"}},
        {{stream("<< /Filter [/FlateDecode /LZWDecode] >>", ""), stream("<< /Filter /LZWDecode >>", ""),
          stream("<< /Filter /LZW /FFilter /X >>", ""), stream("<< /Subtype /PS >>", ""),
          stream("<< /Subtype /Image /Interpolate true /OPI << >> >>", ""),
          stream("<< /Subtype /Image /Interpolate false >>", "")},
         "",
         PdfaLevel::A2b,
         {"6.1.7.2 A stream uses LZW compression !", "6.1.7.1 A stream refers to an external file !",
          "6.2.9 PostScript XObjects aren't allowed !", "6.2.8 An image asks to be interpolated",
          "6.2.8 An image has alternates or OPI information"}},
        {{"<< /Type /Filespec /EF << >> /AFRelationship /Data >>", "<< /Type /Filespec /EF << >> >>"},
         "",
         PdfaLevel::A2b,
         {"6.8 Embedded files must be PDF/A files themselves (use PDF/A-3 for others) !"}},
        {{"<< /Type /Filespec /EF << >> /AFRelationship /Data >>", "<< /Type /Filespec /EF << >> >>"},
         "",
         PdfaLevel::A3b,
         {"6.8 An embedded file has no AFRelationship"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got = lines(check_pdfa(identified("", "", c.objects, c.page_extra), c.level));
        if (c.level == PdfaLevel::A3b) got.erase(got.begin());  // the identification names part 2
        EXPECT_EQ(got, c.expected) << c.objects.front().text;
    }
}

TEST(PdfaReport, WithoutCatalogTheObjectRulesStillRun) {
    cos::Document doc = document_of({"<< /Type /Action /S /Launch >>"});
    doc.trailer_mut().remove("Root");
    EXPECT_EQ(lines(check_pdfa(doc, PdfaLevel::A2b)),
              (std::vector<std::string>{"6.6.2.1 The document has no XMP metadata", "6.5.1 A Launch action isn't allowed"}));
}

}  // namespace
}  // namespace zantorel::preflight
