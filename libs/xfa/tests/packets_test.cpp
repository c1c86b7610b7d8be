// The packets of a document: finding and joining them, their budget, strict and lenient
// decoding, the encodings round-tripping, whether to lay a form out, the data of the
// packets and the stored layout summary.
#include <gtest/gtest.h>

#include "xfa_fixture.hpp"
#include "zantorel/xfa/layout.hpp"
#include "zantorel/xfa/packets.hpp"
#include "packets/packet_text.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using xfa_fixture::dictionary;
using xfa_fixture::give_form;
using xfa_fixture::packet;
using xfa_fixture::text;

namespace {

constexpr std::string_view kTemplate = "<template><subform name=\"f\"/></template>";

std::string packets_text(const cos::Document& document) {
    auto packets = read_xfa_packets(document);
    EXPECT_TRUE(packets);
    if (!packets || !*packets) return "(none)";
    return (*packets)->text;
}

base::ByteVec bytes(std::string_view s) { return base::to_vec(s); }

}  // namespace

TEST(XfaPackets, JoinsStreamsAndArraysInArrayOrder) {
    cos::Document one = cos::Document::create();
    give_form(one, dictionary({{"XFA", packet(one, kTemplate, true)}}));
    EXPECT_EQ(packets_text(one), kTemplate);  // a lone stream: no line feed added

    cos::Document array = cos::Document::create();
    const cos::Object a = packet(array, "<xdp>"), b = packet(array, kTemplate), c = packet(array, "</xdp>");
    give_form(array, dictionary({{"XFA", cos::Object::array({text("preamble"), a, text("template"), b, c,
                                                             text("postamble")})}}));
    EXPECT_EQ(packets_text(array), "<xdp>\n" + std::string(kTemplate) + "\n</xdp>\n");
    const auto list = read_xfa_packet_list(array);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].name, "preamble");
    EXPECT_EQ((*list)[2].name, std::nullopt);  // an unnamed packet; the lone name at the end is ignored

    // A reference to a string is an unnamed packet that is no stream: skipped.
    cos::Document odd = cos::Document::create();
    const cos::Object string_ref = cos::Object::reference(*odd.add_object(text("name")));
    give_form(odd, dictionary({{"XFA", cos::Object::array({string_ref, packet(odd, kTemplate)})}}));
    EXPECT_EQ(packets_text(odd), std::string(kTemplate) + "\n");

    // A template written with a prefix holds no "<template": the text is empty.
    cos::Document prefixed = cos::Document::create();
    give_form(prefixed, dictionary({{"XFA", packet(prefixed, "<t:template xmlns:t=\"urn:t\"/>")}}));
    EXPECT_EQ(packets_text(prefixed), "");

    cos::Document none = cos::Document::create();
    give_form(none, dictionary({{"Fields", cos::Object::array({})}}));
    auto nothing = read_xfa_packets(none);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(*nothing);
    EXPECT_FALSE(needs_xfa_conversion(none));
}

TEST(XfaPackets, KeepOneBudgetForTheWholeCall) {
    const std::string forty(40 * 1024 * 1024, ' ');
    cos::Document document = cos::Document::create();
    give_form(document, dictionary({{"XFA", cos::Object::array({packet(document, forty), packet(document, forty)})}}));
    const auto packets = read_xfa_packets(document);
    ASSERT_FALSE(packets);
    EXPECT_EQ(packets.error().message(), "the XFA packets are larger than 64 MB");
    EXPECT_FALSE(needs_xfa_conversion(document));

    // One packet past the limit fails in the object layer.
    cos::Document single = cos::Document::create();
    give_form(single, dictionary({{"XFA", packet(single, std::string(kMaxPacketBytes + 1, ' '), true)}}));
    const auto too_big = read_xfa_packets(single);
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error().kind(), XfaError::Kind::Pdf);
}

TEST(PacketText, DecodesStrictlyByTheLeadingBytes) {
    const struct {
        std::string bytes;
        std::optional<std::string> text;
        TextEncoding encoding;
    } cases[] = {
        {"<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>", {TextEncodingKind::Utf8, false}},
        {"\xEF\xBB\xBF<a/>", "<a/>", {TextEncodingKind::Utf8, true}},
        {std::string("<\0a\0", 4), "<a", {TextEncodingKind::Utf16Le, false}},
        {std::string("\0<\0a", 4), "<a", {TextEncodingKind::Utf16Be, false}},
        {std::string("\xFF\xFE<\0\x3D\xD8\x00\xDE", 8), "<\xF0\x9F\x98\x80", {TextEncodingKind::Utf16Le, true}},
        {std::string("\xFE\xFF\0<", 4), "<", {TextEncodingKind::Utf16Be, true}},
        {std::string("<\0a", 3), std::nullopt, {}},              // odd length
        {std::string("<\0\x00\xD8", 4), std::nullopt, {}},       // unpaired surrogate
        {"<a>\xC3</a>", std::nullopt, {}},                       // invalid UTF-8
    };
    for (const auto& c : cases) {
        const auto decoded = decode_packet_text(base::as_bytes(c.bytes));
        ASSERT_EQ(decoded.has_value(), c.text.has_value()) << c.bytes;
        // Appended to the packets before it, the same text, or nothing at all.
        std::string joined = "<before/>";
        EXPECT_EQ(append_packet_text(base::as_bytes(c.bytes), joined), c.text.has_value()) << c.bytes;
        EXPECT_EQ(joined, "<before/>" + c.text.value_or("")) << c.bytes;
        if (!decoded) continue;
        EXPECT_EQ(decoded->text, *c.text);
        EXPECT_EQ(decoded->encoding, c.encoding);
        EXPECT_EQ(encode_packet_text(decoded->text, decoded->encoding), bytes(c.bytes)) << "round trip of " << c.bytes;
    }
}

TEST(PacketText, AllSixEncodingsRoundTripByteForByte) {
    const std::string text = "<xdp>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \r\n</xdp>";
    for (TextEncodingKind kind : {TextEncodingKind::Utf8, TextEncodingKind::Utf16Le, TextEncodingKind::Utf16Be})
        for (bool bom : {false, true}) {
            const TextEncoding encoding{kind, bom};
            const base::ByteVec encoded = encode_packet_text(text, encoding);
            const auto decoded = decode_packet_text(encoded);
            ASSERT_TRUE(decoded) << encoding_name(encoding);
            EXPECT_EQ(decoded->text, text);
            EXPECT_EQ(decoded->encoding, encoding);
            EXPECT_EQ(encode_packet_text(decoded->text, decoded->encoding), encoded);
        }
}

TEST(PacketText, LenientDecodingReplacesWhatItCannotRead) {
    EXPECT_EQ(decode_packet_text_lenient(bytes(std::string("<\0a\0b", 5))), "<a");
    EXPECT_EQ(decode_packet_text_lenient(bytes(std::string("\0<\xD8\0\0a", 6))), "<\xEF\xBF\xBD" "a");
    EXPECT_EQ(decode_packet_text_lenient(bytes(std::string("\xFE\xFF\xD8\x00", 4))), "\xEF\xBF\xBD");
    EXPECT_EQ(decode_packet_text_lenient(bytes("\xEF\xBB\xBF<a>\xC3</a>")), "<a>\xEF\xBF\xBD</a>");

    // A packet that is no valid text is read leniently, never refused.
    cos::Document document = cos::Document::create();
    give_form(document, dictionary({{"XFA", packet(document, std::string("<\0t\0e\0m\0p\0l\0a\0t\0e\0/\0>\0!", 23))}}));
    EXPECT_EQ(packets_text(document), "<template/>");
}

TEST(NeedsXfaConversion, FollowsTheFlagsAndTheFields) {
    const auto make = [](std::optional<bool> catalog, std::optional<bool> acroform, bool fields) {
        cos::Document document = cos::Document::create();
        cos::Dictionary form = dictionary({{"XFA", packet(document, kTemplate)}});
        if (acroform) form.set("NeedsRendering", cos::Object::boolean(*acroform));
        if (fields) form.set("Fields", cos::Object::array({cos::Object::reference(1, 0)}));
        cos::Dictionary entries;
        if (catalog) entries.set("NeedsRendering", cos::Object::boolean(*catalog));
        give_form(document, std::move(form), std::move(entries));
        return document;
    };
    EXPECT_FALSE(needs_xfa_conversion(make(false, true, true)));  // the catalog's flag wins
    EXPECT_TRUE(needs_xfa_conversion(make(true, false, true)));
    EXPECT_TRUE(needs_xfa_conversion(make(std::nullopt, std::nullopt, false)));
    EXPECT_FALSE(needs_xfa_conversion(make(std::nullopt, std::nullopt, true)));
    EXPECT_TRUE(needs_xfa_conversion(make(std::nullopt, true, true)));
    const auto packets = read_xfa_packets(make(false, true, true));
    EXPECT_FALSE((*packets)->needs_rendering);
    EXPECT_TRUE((*packets)->has_fields);

    // A stored summary means the form was laid out before.
    cos::Document converted = cos::Document::create();
    give_form(converted, dictionary({{"XFA", packet(converted, kTemplate)},
                                     {"ZTXfaLayout", cos::Object::from_dictionary(dictionary({{"Pages", cos::Object::from_i64(1)}}))}}));
    EXPECT_FALSE(needs_xfa_conversion(converted));
}

TEST(XfaLayoutSummary, ReadsBackWithinItsClamps) {
    cos::Array warnings;
    for (int i = 0; i < 150; ++i) {
        if (i == 3) warnings.push_back(cos::Object::from_i64(7));
        warnings.push_back(text("warning " + std::to_string(i)));
    }
    const auto summary_of = [&](cos::Object pages, cos::Object fields) {
        cos::Document document = cos::Document::create();
        const cos::ObjectId stored = *document.add_dictionary(
            dictionary({{"Warnings", cos::Object::array(warnings)}, {"Pages", pages}, {"Fields", fields}}));
        give_form(document, dictionary({{"ZTXfaLayout", cos::Object::reference(stored)}}));
        return read_xfa_layout_summary(document);
    };
    const auto summary = summary_of(cos::Object::from_i64(-5), cos::Object::from_i64(2'000'000));
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->warnings.size(), 100u);
    EXPECT_EQ(summary->warnings[3], "warning 3");  // the integer is skipped
    EXPECT_EQ(summary->warnings[99], "warning 99");
    EXPECT_EQ(summary->pages, 0u);
    EXPECT_EQ(summary->fields, 1'000'000u);
    EXPECT_EQ(summary->source_bytes, 0u);
    EXPECT_EQ(summary_of(cos::Object::real(2.5), cos::Object::real(5.0))->pages, 0u);
    EXPECT_EQ(summary_of(cos::Object::real(2.5), cos::Object::real(5.0))->fields, 5u);
    EXPECT_EQ(summary_of(cos::Object::from_i64(200'000), cos::Object::null())->pages, 100'000u);

    cos::Document plain = cos::Document::create();
    EXPECT_FALSE(read_xfa_layout_summary(plain));
}

TEST(ReadXfaData, TakesTheFirstDataElementOfTheFirstDatasets) {
    const std::string text =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template/>"
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><other/><xfa:data>"
        "<form1><name>Ann &amp; Bo</name><note>a<!--+-->b<![CDATA[c]]><?p x?></note><group><a/><b>1</b></group></form1>"
        "</xfa:data><xfa:data><second/></xfa:data></xfa:datasets></xdp:xdp>";
    const auto data = read_xfa_data(text);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->name, "data");
    EXPECT_EQ(data->value_at({{"form1", 0}, {"name", 0}}), "Ann & Bo");
    // A leaf takes its text and comments, and the first text of its child elements.
    EXPECT_EQ(data->value_at({{"form1", 0}, {"note", 0}}), "a+bc");
    EXPECT_EQ(data->count_at({{"form1", 0}}, "group"), 1u);
    EXPECT_EQ(data->value_at({{"form1", 0}, {"group", 0}, {"b", 0}}), "1");
    EXPECT_FALSE(data->reach({{"second", 0}}));

    EXPECT_FALSE(read_xfa_data("<xdp><datasets><nodata/></datasets></xdp>"));
    EXPECT_FALSE(read_xfa_data("<xdp><datasets><data></datasets></xdp>"));
    EXPECT_FALSE(read_xfa_data("<!DOCTYPE x><datasets><data/></datasets>"));
}

TEST(ReadXfaData, StopsAtDepthSixtyFour) {
    std::string deep = "<datasets><data>";
    for (int i = 1; i <= 70; ++i) deep += "<n" + std::to_string(i) + ">";
    deep += "text";
    for (int i = 70; i >= 1; --i) deep += "</n" + std::to_string(i) + ">";
    deep += "</data></datasets>";
    const auto data = read_xfa_data(deep);
    ASSERT_TRUE(data);
    const DataNode* at = &*data;
    int depth = 0;
    while (!at->children.empty()) {
        at = &at->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, 64);
    EXPECT_EQ(at->name, "n64");
    EXPECT_EQ(at->value, "");  // its only child is an element whose first child is an element
    // A node at depth 64 whose child element starts with text takes that text.
    std::string shallow_text = "<datasets><data>";
    for (int i = 1; i <= 65; ++i) shallow_text += "<n>";
    shallow_text += "t";
    for (int i = 1; i <= 65; ++i) shallow_text += "</n>";
    shallow_text += "</data></datasets>";
    const auto shallow = read_xfa_data(shallow_text);
    at = &*shallow;
    while (!at->children.empty()) at = &at->children.front();
    EXPECT_EQ(at->value, "t");
}

namespace {

constexpr std::string_view kTemplatePacket =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
    "<field name=\"name\" w=\"100pt\" h=\"20pt\"/><subform name=\"row\" layout=\"tb\"><occur max=\"-1\"/>"
    "<field name=\"item\" w=\"100pt\" h=\"20pt\"/></subform></subform></template>";
constexpr std::string_view kDataPacket =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><name>Ann</name>"
    "<row><item>1</item></row><row><item>2</item></row><row><item>3</item></row></form1></xfa:data></xfa:datasets>";

std::string xdp(std::string_view packets) {
    return "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">" + std::string(packets) + "</xdp:xdp>";
}

void expect_same_layout(const XfaTemplate& once, const std::optional<DataNode>& once_data, const XfaTemplate& apart,
                        const std::optional<DataNode>& apart_data) {
    const auto got = lay_out_form(once, once_data ? &*once_data : nullptr);
    const auto want = lay_out_form(apart, apart_data ? &*apart_data : nullptr);
    ASSERT_EQ(got.has_value(), want.has_value());
    ASSERT_TRUE(want) << want.error().message();
    ASSERT_EQ(got->pages.size(), want->pages.size());
    for (std::size_t p = 0; p < want->pages.size(); ++p)
        EXPECT_TRUE(got->pages[p].items == want->pages[p].items) << "page " << p;
    EXPECT_FALSE(want->pages.empty() || want->pages.front().items.empty());
    EXPECT_EQ(got->warnings, want->warnings);
    EXPECT_EQ(got->field_count, want->field_count);
}

}  // namespace

TEST(ReadXfaForm, GivesWhatTheTemplateAndDataReadersGiveApart) {
    const std::string both = std::string(kTemplatePacket) + std::string(kDataPacket);
    const std::string saved_state =
        std::string(kTemplatePacket) +
        "<form xmlns=\"http://www.xfa.org/schema/xfa-form/2.8/\"><subform name=\"form1\">"
        "<field name=\"name\" presence=\"hidden\"/></subform></form>" + std::string(kDataPacket);
    const std::string root_namespaces =
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\" xmlns:t=\"http://www.xfa.org/schema/xfa-template/3.3/\" "
        "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><t:template><t:subform name=\"form1\" layout=\"tb\">"
        "<t:field name=\"name\" w=\"100pt\" h=\"20pt\"/></t:subform></t:template><xfa:datasets><xfa:data><form1>"
        "<name>Bo</name></form1></xfa:data></xfa:datasets></xdp:xdp>";
    const struct {
        std::string_view label;
        std::string text;
        bool has_data;
    } cases[] = {
        {"template, then data", xdp(both), true},
        {"data before the template", xdp(std::string(kDataPacket) + std::string(kTemplatePacket)), true},
        {"namespaces declared on the root", root_namespaces, true},
        {"no data packet", xdp(kTemplatePacket), false},
        {"datasets without data",
         xdp(std::string(kTemplatePacket) + "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"/>"),
         false},
        {"a saved form state between the packets", xdp(saved_state), true},
        {"comments and instructions around the packets",
         "<?xml version=\"1.0\"?><!--a--><?xfa generator=\"x\"?>" + xdp("<!--b-->" + both + "<?c?>"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto once = read_xfa_form(c.text);
        const auto apart = parse_template(c.text);
        const auto apart_data = read_xfa_data(c.text);
        ASSERT_TRUE(once) << once.error().message();
        ASSERT_TRUE(apart);
        EXPECT_EQ(once->data.has_value(), c.has_data);
        EXPECT_EQ(once->data, apart_data);
        EXPECT_EQ(once->form_template.warnings, apart->warnings);
        EXPECT_EQ(once->form_template.page_number_fields, apart->page_number_fields);
        expect_same_layout(once->form_template, once->data, *apart, apart_data);
    }

    std::string too_deep = xdp(kTemplatePacket);
    for (int i = 0; i < 1100; ++i) too_deep.insert(too_deep.size() - 10, "<n>");
    const std::string refused[] = {xdp("<template><subform></template>"), too_deep, "<!DOCTYPE x>" + xdp(both),
                                   xdp(kDataPacket)};
    for (const std::string& text : refused) {
        const auto once = read_xfa_form(text);
        const auto apart = parse_template(text);
        ASSERT_FALSE(once);
        ASSERT_FALSE(apart);
        EXPECT_EQ(once.error().message(), apart.error().message());
    }
}

// The data is built while the form is read, without a tree of its own: every data tree the
// tree of the whole text gives, whatever the data holds.
TEST(ReadXfaForm, BuildsTheDataAsTheTreeOfTheWholeTextWould) {
    const std::string data_ns = "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"";
    const auto with_data = [&](std::string_view data) {
        return xdp(std::string(kTemplatePacket) + "<xfa:datasets " + data_ns + "><xfa:data>" + std::string(data) +
                   "</xfa:data></xfa:datasets>");
    };
    const auto nested = [](int levels, std::string_view inner) {
        std::string out;
        for (int i = 0; i < levels; ++i) out += "<n" + std::to_string(i) + ">";
        out += inner;
        for (int i = levels - 1; i >= 0; --i) out += "</n" + std::to_string(i) + ">";
        return out;
    };
    const std::string cases[] = {
        with_data("<form1><name>Ann &amp; Bo &#233;</name><note>a<!--+-->b<![CDATA[c]]><?p x?>d</note>"
                  "<group>\n  <a/>\n  <b>1</b>\n</group><empty/></form1>"),
        with_data("text before <form1>x</form1> after <!-- c -->"),
        // Past the depth bound a node takes its text and the first text of each child element.
        with_data(nested(63, "<leaf>own<c>first<![CDATA[cdata]]>more</c><!--k--><d><![CDATA[cd]]>x</d>"
                             "<e><!--no-->y</e><f>t<g/>u</f>tail</leaf>")),
        with_data(nested(70, "deep")),
        // Elements the template reader looks for, inside the data or around it: a whole tree
        // finds a template in data before the template, and a saved form state in the data.
        with_data("<form1><template><subform name=\"x\"/></template><form>f</form></form1>"),
        xdp("<xfa:datasets " + data_ns + "><xfa:data><t:template xmlns:t=\"http://www.xfa.org/schema/xfa-template/3.3/\">"
            "<t:subform name=\"inner\"><t:field name=\"a\" w=\"10pt\" h=\"10pt\"/></t:subform></t:template></xfa:data>"
            "</xfa:datasets>" + std::string(kTemplatePacket)),
        with_data("<form1/><f:form xmlns:f=\"http://www.xfa.org/schema/xfa-form/2.8/\"><f:subform name=\"form1\" "
                  "presence=\"hidden\"/></f:form>"),
        xdp("<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\">"
            "<field name=\"name\" w=\"100pt\" h=\"20pt\"/><datasets><data><form1><name>in</name></form1></data>"
            "</datasets></subform></template>"),
        // Only the first data element of the first datasets is the data.
        xdp(std::string(kTemplatePacket) + "<datasets><other/><data><form1><name>1</name></form1></data><data>"
            "<form1><name>2</name></form1></data></datasets><datasets><data><x/></data></datasets>"),
        xdp(std::string(kTemplatePacket) + "<datasets><group><data><form1/></data></group></datasets>"),
        xdp(std::string(kTemplatePacket) + "<datasets><data/></datasets>"),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 400));
        const auto once = read_xfa_form(text);
        ASSERT_TRUE(once) << once.error().message();
        EXPECT_EQ(once->data, read_xfa_data(text));
        const auto apart = parse_template(text);
        ASSERT_TRUE(apart) << apart.error().message();
        EXPECT_EQ(once->form_template.warnings, apart->warnings);
        EXPECT_EQ(once->form_template.root.common.name, apart->root.common.name);
        EXPECT_EQ(once->form_template.root.common.presence, apart->root.common.presence);
        EXPECT_EQ(once->form_template.root.children.size(), apart->root.children.size());
    }

    // Past the template's node limit inside the data: refused as the whole tree refuses it.
    std::string many = "<form1>";
    many.reserve(kTemplateNodeLimit * 4 + 64);
    for (std::size_t i = 0; i < kTemplateNodeLimit; ++i) many += "<a/>";
    many += "</form1>";
    const std::string too_many = with_data(many);
    const auto once = read_xfa_form(too_many);
    const auto apart = parse_template(too_many);
    ASSERT_FALSE(once);
    ASSERT_FALSE(apart);
    EXPECT_EQ(once.error().message(), apart.error().message());
}

// The template may hold twice as many nodes as any other text: one reading for both keeps
// the data reader's own limit.
TEST(ReadXfaForm, KeepsTheDataReadersNodeLimit) {
    // The document node, xdp, template, subform, datasets and data, then the rows.
    constexpr std::size_t kOwnNodes = 6;
    for (const std::size_t rows : {kXmlNodeLimit + 1 - kOwnNodes, kXmlNodeLimit + 2 - kOwnNodes}) {
        std::string text = "<xdp><template><subform name=\"f\"/></template><datasets><data>";
        text.reserve(text.size() + rows * 4 + 32);
        for (std::size_t i = 0; i < rows; ++i) text += "<a/>";
        text += "</data></datasets></xdp>";
        const bool within = rows + kOwnNodes <= kXmlNodeLimit + 1;
        SCOPED_TRACE(rows);
        const auto once = read_xfa_form(text);
        ASSERT_TRUE(once) << once.error().message();
        EXPECT_EQ(once->data.has_value(), within);
        EXPECT_EQ(read_xfa_data(text).has_value(), within);
        if (once->data) {
            EXPECT_EQ(once->data->children.size(), rows);
        }
    }
}
