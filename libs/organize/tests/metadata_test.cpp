#include "organize_fixture.hpp"
#include "zantorel/organize/info.hpp"
#include "zantorel/organize/pdfx.hpp"
#include "zantorel/organize/xmp.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

const std::string kPacket =
    "<?xpacket begin=\"\" id=\"x\"?><x:xmpmeta><rdf:RDF xmlns:rdf=\"r\">"
    "<rdf:Description rdf:about=\"uuid:1\" xmlns:pdf=\"p\" pdf:Keywords='old' pdf:Producer=\"P\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li></rdf:Alt></dc:title>"
    "<dc:titles>x</dc:titles><dc:creator><rdf:Bag><rdf:li>A</rdf:li><rdf:li>B</rdf:li></rdf:Bag></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>";

std::string packet_of(const Document& doc) {
    const cos::ObjectRef stream = doc.get_object(catalog(doc).get_reference("Metadata")->number);
    return std::string(base::as_chars(stream->as_stream()->raw_data()));
}

Document with_packet(const std::string& packet, const std::string& info = "") {
    Document doc = pages_doc(1, {}, {}, "/Metadata 20 0 R");
    doc.set_object(20, 0, Object::stream(cos::Stream::new_flate(*parse("<< /Type /Metadata /Subtype /XML /DL 5 >>").as_dictionary(),
                                                                base::as_bytes(std::string_view(packet)))));
    if (!info.empty()) {
        doc.set_object(30, 0, parse(info));
        doc.trailer_mut().set("Info", Object::reference(id(30)));
    }
    return doc;
}

TEST(InfoEntries, ReadAndWriteTextEntries) {
    Document doc = pages_doc(1);
    EXPECT_FALSE(info_text(doc, "Title"));
    ASSERT_TRUE(set_info_text(doc, "Title", "   "));
    EXPECT_FALSE(doc.trailer().contains_key("Info"));  // removing from no Info makes none
    ASSERT_TRUE(set_info_text(doc, "Title", "  Two  words \u00e9\u3000"));
    EXPECT_EQ(info_text(doc, "Title").value(), "Two  words \u00e9");
    const ObjectId info = *doc.trailer().get_reference("Info");
    EXPECT_EQ(text(object(doc, info.number)).substr(0, 11), "<</Title<FE");  // UTF-16BE with its mark
    ASSERT_TRUE(set_info_text(doc, "Title", " "));
    EXPECT_FALSE(info_text(doc, "Title"));

    Document inline_info = pages_doc(1);
    inline_info.trailer_mut().set("Info", parse("<< /Author (me) /Count 3 /Kind /Name >>"));
    ASSERT_TRUE(set_info_text(inline_info, "Subject", "s"));
    const ObjectId made = *inline_info.trailer().get_reference("Info");
    EXPECT_EQ(text(object(inline_info, made.number)), "<</Author(me)/Count 3/Kind/Name/Subject(s)>>");
    EXPECT_FALSE(info_text(inline_info, "Count"));
    EXPECT_FALSE(info_text(inline_info, "Kind"));
}

TEST(InfoEntries, TheTitleIsMirroredIntoTheMetadataPacket) {
    Document doc = with_packet(kPacket);
    ASSERT_TRUE(set_info_text(doc, "Title", "Fish & Chips"));
    const std::string packet = packet_of(doc);
    EXPECT_NE(packet.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Fish &amp; Chips</rdf:li></rdf:Alt></dc:title>"),
              std::string::npos);
    EXPECT_NE(packet.find("<dc:titles>x</dc:titles>"), std::string::npos);
    const Dictionary stream_dict = *object(doc, 20).as_dictionary();
    for (const char* key : {"Filter", "DecodeParms", "DL", "Length"}) EXPECT_FALSE(stream_dict.contains_key(key));
    EXPECT_EQ(text(*stream_dict.get("Subtype")), "/XML");

    ASSERT_TRUE(set_info_text(doc, "Author", ""));
    EXPECT_EQ(packet_of(doc).find("dc:creator"), std::string::npos);
    ASSERT_TRUE(set_info_text(doc, "ModDate", "x"));  // no counterpart: the packet stays
}

TEST(XmpProperty, AttributesElementsAndInsertion) {
    // A Text property held as an apostrophe-quoted attribute stays an attribute.
    EXPECT_NE(set_xmp_property(kPacket, "pdf:Keywords", kPdfNamespace, XmpValueKind::Text, "it's <new>")
                  ->find("pdf:Keywords='it&apos;s &lt;new&gt;'"),
              std::string::npos);
    // A LangAlt attribute is removed with the space before it, and an element inserted.
    const std::string with_attr = "<rdf:RDF><rdf:Description rdf:about=\"a\"b\" dc:title=\"T\"/></rdf:RDF>";
    EXPECT_EQ(set_xmp_property(with_attr, "dc:title", kDublinCoreNamespace, XmpValueKind::LangAlt, "N").value(),
              "<rdf:RDF><rdf:Description rdf:about=\"a\"b\"/><rdf:Description rdf:about=\"a\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">N"
              "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n</rdf:RDF>");
    EXPECT_EQ(set_xmp_property("<a><dc:title/></a>", "dc:title", kDublinCoreNamespace, XmpValueKind::LangAlt, "").value(),
              "<a></a>");
    EXPECT_FALSE(set_xmp_property("<a/>", "xmp:CreatorTool", kXmpBasicNamespace, XmpValueKind::Text, "t"));
    EXPECT_FALSE(set_xmp_property("<a/>", "dc:creator", kDublinCoreNamespace, XmpValueKind::Seq, ""));
}

TEST(XmpProperty, SimpleValuesAndEscaping) {
    EXPECT_EQ(xmp_simple_value("<x a:b=\"  v &amp;lt; \"/>", "a:b").value(), "  v &lt; ");
    EXPECT_FALSE(xmp_simple_value("<x a:b=\"\"/><a:b>v</a:b>", "a:b"));
    EXPECT_EQ(xmp_simple_value("<a:b>  PDF/X-4 </a:b>", "a:b").value(), "PDF/X-4");
    EXPECT_EQ(xml_escape("a&<>\"'"), "a&amp;&lt;&gt;&quot;'");
    EXPECT_EQ(xml_unescape("&amp;lt;&apos;"), "&lt;'");
}

TEST(MetadataSync, UnusableStreamsAreLeftAlone) {
    Document bad = with_packet("<rdf:RDF>\xff</rdf:RDF>");
    const std::string before = text(object(bad, 20));
    ASSERT_TRUE(set_info_text(bad, "Title", "t"));
    EXPECT_EQ(text(object(bad, 20)), before);
}

TEST(PdfxState, ReadFromInfoOrPacketAndWrittenWithAPacket) {
    Document source = with_packet(
        "<rdf:RDF><rdf:Description pdfxid:GTS_PDFXVersion=\"PDF/X-3:2002\"><pdf:Trapped>True</pdf:Trapped>"
        "</rdf:Description></rdf:RDF>",
        "<< /Trapped /Maybe /GTS_PDFXConformance (PDF/X-3:2002) /Title ( Book ) >>");
    const PdfxState state = read_pdfx_state(source);
    EXPECT_EQ(state.version.value(), "PDF/X-3:2002");
    EXPECT_EQ(state.conformance.value(), "PDF/X-3:2002");
    EXPECT_EQ(state.trapped.value(), "True");
    EXPECT_TRUE(state.has_metadata);
    EXPECT_FALSE(state.output_intents);

    Document dest = pages_doc(1);
    ASSERT_TRUE(set_info_text(dest, "Title", "A & B"));
    IdMap map;
    ASSERT_TRUE(write_pdfx_state(dest, nullptr, state, map));
    const std::optional<Dictionary> info = dest.resolved_dictionary(*dest.trailer().get("Info"));
    EXPECT_EQ(text(*info->get("Trapped")), "/True");
    EXPECT_EQ(text(*info->get("GTS_PDFXVersion")), "(PDF/X-3:2002)");
    const std::string packet = packet_of(dest);
    EXPECT_EQ(packet.substr(0, 21), "<?xpacket begin=\"\xEF\xBB\xBF\"");
    EXPECT_NE(packet.find("   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">A &amp; B</rdf:li></rdf:Alt></dc:title>\n"
                          "   <pdf:Trapped>True</pdf:Trapped>\n"
                          "   <pdfxid:GTS_PDFXVersion>PDF/X-3:2002</pdfxid:GTS_PDFXVersion>\n"
                          "   <pdfxid:GTS_PDFXConformance>PDF/X-3:2002</pdfxid:GTS_PDFXConformance>\n"
                          "  </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>"),
              std::string::npos);

    PdfxState intents_only;
    intents_only.output_intents = parse("[20 0 R]");
    EXPECT_EQ(write_pdfx_state(dest, nullptr, intents_only, map).error().message(),
              "the output intents' source document was not kept");
}

TEST(PdfxState, EqualityIgnoresTheStoredValueAndTheMetadataFlag) {
    PdfxState a;
    a.intent_keys = {{"GTS_PDFX", "FOGRA39", "icc"}};
    a.version = "PDF/X-4";
    PdfxState b = a;
    b.has_metadata = true;
    b.output_intents = Object::from_i64(1);
    EXPECT_EQ(a, b);
    b.intent_keys[0].profile = "icc2";
    EXPECT_FALSE(a == b);
}

}  // namespace
