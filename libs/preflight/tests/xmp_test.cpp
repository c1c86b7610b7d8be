#include <gtest/gtest.h>

#include "a11y_fixture.hpp"
#include "zantorel/preflight/xmp.hpp"

namespace zantorel::preflight {
namespace {

using a11y::testing::document_of;

cos::Document with_info(const std::string& info) {
    cos::Document doc = document_of({"<< /Type /Catalog >>", info});
    doc.trailer_mut().set("Info", cos::Object::reference(2, 0));
    return doc;
}

constexpr std::string_view kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\"\n"
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
constexpr std::string_view kTail = "  </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";

TEST(XmpPacket, IsWrittenByteForByte) {
    const cos::Document bare = document_of({"<< /Type /Catalog >>"});
    EXPECT_EQ(write_xmp_packet(bare, PdfaLevel::A2b),
              std::string(kHead) + "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n" +
                  std::string(kTail));

    const cos::Document full = with_info(
        "<< /ModDate (D:20240102030405Z) /Title (A&<>\"'\\001x) /Author (Ann; Bob) /Subject (S) /Keywords (k) "
        "/Producer (p) /Creator (c) /CreationDate (D:2024) >>");
    EXPECT_EQ(write_xmp_packet(full, PdfaLevel::A3b),
              std::string(kHead) +
                  "<pdfaid:part>3</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
                  "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A&amp;&lt;&gt;&quot;'x</rdf:li></rdf:Alt></dc:title>\n"
                  "   <dc:creator><rdf:Seq><rdf:li>Ann; Bob</rdf:li></rdf:Seq></dc:creator>\n"
                  "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">S</rdf:li></rdf:Alt></dc:description>\n"
                  "   <pdf:Keywords>k</pdf:Keywords>\n"
                  "   <pdf:Producer>p</pdf:Producer>\n"
                  "   <xmp:CreatorTool>c</xmp:CreatorTool>\n"
                  "   <xmp:CreateDate>2024-01-01T00:00:00Z</xmp:CreateDate>\n"
                  "   <xmp:ModifyDate>2024-01-02T03:04:05Z</xmp:ModifyDate>\n" +
                  std::string(kTail));
}

TEST(XmpPacket, LeavesOutTitlesThatAreNoText) {
    for (std::string title : {"()", "/Name", "42"}) {
        const std::string packet = write_xmp_packet(with_info("<< /Title " + title + " >>"), PdfaLevel::A2b);
        EXPECT_EQ(packet.find("dc:title"), std::string::npos) << title;
    }
    const std::string utf16 = write_xmp_packet(with_info("<< /Title <FEFF00C9007400E9> >>"), PdfaLevel::A2b);
    EXPECT_NE(utf16.find(">\xC3\x89t\xC3\xA9</rdf:li>"), std::string::npos);
    EXPECT_EQ(read_xmp_property(write_xmp_packet(with_info("<< /Title (a &lt; b) >>"), PdfaLevel::A2b), "dc:title"),
              "a &lt; b");
}

TEST(XmpPacket, EscapingDropsWhatXmlForbids) {
    EXPECT_EQ(escape_xml("a\x01\x1f\tb\n\r\xEF\xBF\xBE\xEF\xBF\xBF" "c\xEF\xBF\xBD"), "a\tb\n\rc\xEF\xBF\xBD");
    EXPECT_EQ(unescape_xml("&amp;lt;&#38;&apos;&quot;"), "&lt;&#38;'\"");
}

TEST(XmpDates, FollowTheFieldRules) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"D:20240315143005+01'00'", "2024-03-15T14:30:05+01:00"},
        {"D:202403151430-05'30", "2024-03-15T14:30:00-05:30"},
        {"D:2024", "2024-01-01T00:00:00Z"},
        {"D:20240315", "2024-03-15T00:00:00Z"},
        {"  20240315143005Z ", "2024-03-15T14:30:05Z"},
        {"D:D:20241", "2024-01-01T00:00:00Z"},
        {"D:202", std::nullopt},
        {"D:20240315143005+5", "2024-03-15T14:30:05+00:00"},
        {"D:20240315143005 +01'00'", "2024-03-15T14:30:05Z"},
        {"D:20241315", std::nullopt},
        {"D:20240132", std::nullopt},
        {"D:20240315250000", std::nullopt},
        {"D:20240315236000", std::nullopt},
        {"D:20240315143005+25'00'", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        const std::optional<std::string> got = pdf_date_to_xmp(input);
        EXPECT_EQ(got, expected ? std::optional<std::string>(*expected) : std::nullopt) << input;
    }
}

TEST(XmpProperties, AreReadInTheirThreeForms) {
    EXPECT_EQ(read_xmp_property("<x pdfaid:part=\"2\"/>", "pdfaid:part"), "2");
    EXPECT_EQ(read_xmp_property("<x pdfaid:part='2'/>", "pdfaid:part"), "2");
    EXPECT_EQ(read_xmp_property("<pdfaid:part> 2 </pdfaid:part>", "pdfaid:part"), "2");
    EXPECT_EQ(read_xmp_property("<x a:b=\" v \"/>", "a:b"), " v ");
    EXPECT_EQ(read_xmp_property("<x a:b=\"v/>", "a:b"), std::nullopt);
    EXPECT_EQ(read_xmp_property("<pdfaid:part >2</pdfaid:part>", "pdfaid:part"), std::nullopt);
    EXPECT_EQ(read_xmp_property("<pdfaid:part>2", "pdfaid:part"), std::nullopt);
    EXPECT_EQ(read_xmp_property("<dc:title><rdf:Alt><rdf:li xml:lang=\"de\"> Eins </rdf:li><rdf:li>Two</rdf:li>"
                                "</rdf:Alt></dc:title>",
                                "dc:title"),
              "Eins");
    EXPECT_EQ(read_xmp_property("<dc:title><rdf:li xml:lang=\"x\"</dc:title>", "dc:title"), std::nullopt);
    EXPECT_EQ(read_xmp_property("<dc:title><rdf:li>x</dc:title>", "dc:title"), std::nullopt);
}

}  // namespace
}  // namespace zantorel::preflight
