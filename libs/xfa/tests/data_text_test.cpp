// Edits of the XFA data text: values written as byte-range replacements, nodes made and
// removed, imported data and pictures written, warnings merged; the store in the
// document in the packet's own encoding; the fields' values both ways; import and export.
#include <gtest/gtest.h>

#include "xfa_fixture.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/script_view.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using xfa_fixture::dictionary;
using xfa_fixture::give_form;
using xfa_fixture::packet;
using xfa_fixture::text;

namespace {

constexpr std::string_view kPacket =
    "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
    "  <xfa:data>\n"
    "    <form1>\n"
    "      <!-- a comment -->\n"
    "      <Name>old</Name>\n"
    "      <Empty a=\"1 > 0\"/>\n"
    "      <Group><Inner>x</Inner></Group>\n"
    "      <Row>1</Row>\n"
    "      <Row>2</Row>\n"
    "      <Row>3</Row>\n"
    "    </form1>\n"
    "  </xfa:data>\n"
    "</xfa:datasets>\n";

DataPath path(std::initializer_list<std::pair<const char*, std::uint64_t>> steps) {
    DataPath out;
    for (const auto& [name, occurrence] : steps) out.push_back({name, occurrence});
    return out;
}

XfaDataEdit values(std::vector<XfaFieldValue> list) { return {XfaDataEdit::WriteValues{std::move(list)}}; }

XfaFieldValue value(std::string som, DataPath data_path, std::string text) {
    return {std::move(som), std::move(data_path), std::move(text), false};
}

std::string edited(std::string_view text, const XfaDataEdit& edit, std::vector<std::string>& warnings) {
    const DataEditOutcome outcome = apply_data_edit(text, false, edit, warnings);
    return outcome.kind == DataEditOutcome::Kind::Changed ? outcome.text : std::string(text);
}

std::string packet_of(const cos::Document& document, std::size_t position) {
    const auto acroform = read_acroform(document);
    const cos::ObjectRef xfa = document.resolve(*acroform->dictionary.get("XFA"));
    const cos::ObjectRef stream = document.resolve(xfa->as_array()->at(position));
    return base::to_string(*stream->as_stream()->decoded_data());
}

}  // namespace

TEST(XfaDataText, WritesValuesAsReplacementsKeepingEveryOtherByte) {
    std::vector<std::string> warnings;
    const std::string out = edited(kPacket, values({value("f.Name", path({{"form1", 0}, {"Name", 0}}), "a<b & c"),
                                                    value("f.Empty", path({{"form1", 0}, {"Empty", 0}}), "x\r"),
                                                    value("f.Row", path({{"form1", 0}, {"Row", 2}}), "three")}),
                                   warnings);
    std::string expected(kPacket);
    expected.replace(expected.find("old"), 3, "a&lt;b &amp; c");
    expected.replace(expected.find("<Empty a=\"1 > 0\"/>"), 18, "<Empty a=\"1 > 0\">x&#xD;</Empty>");
    expected.replace(expected.find("<Row>3</Row>"), 12, "<Row>three</Row>");
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(warnings.empty());

    // The same value again changes nothing.
    EXPECT_EQ(apply_data_edit(kPacket, false, values({value("f.Name", path({{"form1", 0}, {"Name", 0}}), "old")}), warnings)
                  .kind,
              DataEditOutcome::Kind::Unchanged);
}

TEST(XfaDataText, MakesMissingNodesAndWarnsPerField) {
    std::vector<std::string> warnings;
    std::vector<XfaFieldValue> list{value("f.Total", path({{"form1", 0}, {"Page", 0}, {"Total", 0}}), "9"),
                                    value("f.Row", path({{"form1", 0}, {"Row", 5}}), "six"),
                                    value("f.Far", path({{"form1", 0}, {"Far", 10'001}}), "x"),
                                    value("f.Ctl", path({{"form1", 0}, {"Ctl", 0}}), "a\x01" "b")};
    for (int i = 0; i < 6; ++i) list.push_back(value("f.G" + std::to_string(i), path({{"form1", 0}, {"Group", 0}}), "y"));
    const std::string out = edited(kPacket, values(list), warnings);
    EXPECT_NE(out.find("<Row>3</Row>\n    <Page><Total>9</Total></Page><Row></Row><Row></Row><Row>six</Row><Ctl>ab</Ctl></form1>"),
              std::string::npos)
        << out;
    EXPECT_EQ(warnings,
              (std::vector<std::string>{
                  "XFA data not written for fields whose data path is too deep or repeats too often: f.Far",
                  "Characters XML can't hold were left out of the XFA data of: f.Ctl",
                  "XFA data not written for fields whose data node holds structured content: f.G0, f.G1, f.G2, f.G3, f.G4, "
                  "\xE2\x80\xA6"}));

    // Two fields of one node with different values: the first is written, one warning.
    warnings.clear();
    const std::string twice = edited(kPacket, values({value("a", path({{"form1", 0}, {"Name", 0}}), "1"),
                                                      value("b", path({{"form1", 0}, {"Name", 0}}), "2")}),
                                     warnings);
    EXPECT_NE(twice.find("<Name>1</Name>"), std::string::npos);
    EXPECT_EQ(warnings, std::vector<std::string>{"XFA data not written for fields bound to the same data node as another field"});
}

TEST(XfaDataText, RemovesReplacesAndWritesPictures) {
    std::vector<std::string> warnings;
    const std::string removed = edited(kPacket, {XfaDataEdit::RemoveNode{path({{"form1", 0}, {"Row", 1}})}}, warnings);
    std::string expected(kPacket);
    expected.erase(expected.find("\n      <Row>2</Row>"), 19);
    EXPECT_EQ(removed, expected);

    DataElement record{"form1", {{"lang", std::string(kXmlNamespace), "en"}}, "", {}, std::nullopt};
    record.children.push_back({"Name", {}, " Zoe ", {}, std::nullopt});
    record.children.push_back({"x", {{"b", "urn:b", "1"}, {"c", "urn:a", "2"}}, "", {}, "urn:a"});
    const std::string replaced = edited(kPacket, {XfaDataEdit::ReplaceData{{record}}}, warnings);
    EXPECT_NE(replaced.find("<xfa:data><form1 xml:lang=\"en\"><Name> Zoe </Name><n0:x xmlns:n0=\"urn:a\" xmlns:n1=\"urn:b\" "
                            "n1:b=\"1\" n0:c=\"2\"/></form1></xfa:data>"),
              std::string::npos)
        << replaced;

    const std::string picture =
        edited(kPacket, {XfaDataEdit::WritePicture{path({{"form1", 0}, {"Empty", 0}}), "image/png", "QUJD"}}, warnings);
    EXPECT_NE(picture.find("<Empty xfa:contentType=\"image/png\">QUJD</Empty>"), std::string::npos) << picture;
    EXPECT_TRUE(warnings.empty());

    // A packet using the xfa prefix without declaring it is edited through a wrapper.
    const std::string bare = "<xfa:datasets><xfa:data><a>1</a></xfa:data></xfa:datasets>";
    EXPECT_EQ(edited(bare, values({value("a", path({{"a", 0}}), "2")}), warnings),
              "<xfa:datasets><xfa:data><a>2</a></xfa:data></xfa:datasets>");
    EXPECT_FALSE(check_data_text(std::string(kMaxDataTextBytes + 1, ' '), false, warnings));
    EXPECT_EQ(warnings.back(), "The XFA data would be larger than 48 MB; it was not written");
    EXPECT_EQ(xml_name("2nd line"), "_2nd_line");
    EXPECT_EQ(xml_name(""), "_");
}

TEST(XfaDataText, EscapesTextAroundLongPlainRuns) {
    struct Case {
        std::string in, out;
        bool dropped;
    };
    const Case cases[] = {
        {"plain text of a long note, kept as it is", "plain text of a long note, kept as it is", false},
        {"a&b<c>d\"e", "a&amp;b&lt;c&gt;d&quot;e", false},
        {"tab\tline\nreturn\r", "tab\tline\nreturn&#xD;", false},
        {"caf\xC3\xA9 \xE2\x82\xAC 5 & more", "caf\xC3\xA9 \xE2\x82\xAC 5 &amp; more", false},
        {"bell\x07 and \xC2\x85 dropped", "bell and  dropped", true},
        {"'single' quotes stay", "'single' quotes stay", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        const EscapedText escaped = escape_xml_text(c.in);
        EXPECT_EQ(escaped.text, c.out) << c.in;
        EXPECT_EQ(escaped.dropped, c.dropped) << c.in;
    }
    EXPECT_EQ(xml_name("row12.item-a_b"), "row12.item-a_b");
    EXPECT_EQ(xml_name("caf\xC3\xA9"), "caf_");
    EXPECT_EQ(xml_name(".dot"), "_.dot");
}

TEST(XfaDataStore, StoresInThePacketsEncodingAndReusesItsOwnStream) {
    cos::Document document = cos::Document::create();
    const base::ByteVec utf16 = encode_packet_text(kPacket, {TextEncodingKind::Utf16Le, true});
    const cos::Object data = cos::Object::reference(
        *document.add_object(cos::Object::stream(cos::Stream::make({}, base::ByteView(utf16)))));
    give_form(document, dictionary({{"XFA", cos::Object::array({text("template"), packet(document, "<template/>"),
                                                                 text("datasets"), data})}}));
    const std::vector<XfaDataEdit> edits{values({value("n", path({{"form1", 0}, {"Name", 0}}), "new")})};
    auto first = write_xfa_data(document, edits, std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->changed);
    ASSERT_TRUE(first->stored);
    EXPECT_NE(*first->stored, *data.as_reference());  // the file's stream stays
    const std::string stored = packet_of(document, 3);
    EXPECT_TRUE(stored.starts_with("\xFF\xFE"));
    EXPECT_EQ(decode_packet_text(base::as_bytes(stored))->text.find("<Name>new</Name>"), kPacket.find("<Name>"));

    auto second = write_xfa_data(document, {values({value("n", path({{"form1", 0}, {"Name", 0}}), "newer")})},
                                 first->stored);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->stored, first->stored);

    // Saved and read again, the stream the writes stored is still theirs to overwrite.
    auto saved = cos::write_full(document, cos::SaveOptions::defaults());
    ASSERT_TRUE(saved);
    auto reread = cos::Document::open(base::SharedBytes(std::move(*saved)), std::nullopt);
    ASSERT_TRUE(reread);
    const cos::ObjectRef xfa = reread->resolve(*read_acroform(*reread)->dictionary.get("XFA"));
    const cos::Array& array = *xfa->as_array();
    const std::optional<cos::ObjectId> kept = array[*find_datasets_packet(array) + 1].as_reference();
    ASSERT_TRUE(kept);
    const std::size_t objects = reread->object_numbers().size();
    auto third = write_xfa_data(*reread, {values({value("n", path({{"form1", 0}, {"Name", 0}}), "newest")})}, kept);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->stored, kept);
    EXPECT_EQ(reread->object_numbers().size(), objects) << "no second data stream";

    // No datasets packet: a new one from the first value writing, before the postamble.
    cos::Document bare = cos::Document::create();
    give_form(bare, dictionary({{"XFA", cos::Object::array({text("template"), packet(bare, "<template/>"),
                                                             text("postamble"), packet(bare, "</xdp:xdp>")})}}));
    auto made = write_xfa_data(bare, edits, std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->changed);
    EXPECT_EQ(packet_of(bare, 3), "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
                                  "<Name>new</Name></form1></xfa:data></xfa:datasets>");

    // An import into such a form makes the packet too.
    cos::Document none = cos::Document::create();
    give_form(none, dictionary({{"XFA", cos::Object::array({text("template"), packet(none, "<template/>")})}}));
    auto imported = import_xfa_data(none, "<form1><Name>Zoe</Name></form1>", std::nullopt, std::nullopt);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(packet_of(none, 3), "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1>"
                                  "<Name>Zoe</Name></form1></xfa:data></xfa:datasets>");
}

// A form whose datasets packet is `datasets`.
cos::Document form_with_datasets(std::string_view datasets) {
    cos::Document document = cos::Document::create();
    give_form(document, dictionary({{"XFA", cos::Object::array({text("template"), packet(document, "<template/>"),
                                                                 text("datasets"), packet(document, datasets)})}}));
    return document;
}

TEST(XfaDataFiles, AnImportWritesWhatTheTreeOfTheFilesElementsWrites) {
    // The import writes the file as it reads it; the same file read into elements and
    // written from them must give the same packet, byte for byte.
    const std::string long_text = [] {
        std::string out;
        for (int i = 0; i < 400; ++i) out += "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC ";  // past the parser's 300-byte pieces
        return out;
    }();
    const std::string xfa_ns = "http://www.xfa.org/schema/xfa-data/1.0/";
    const std::vector<std::string> files = {
        "<form1>\n  <Name>Zoe</Name>\n  <Row>1</Row>\n</form1>",
        "<?xml version=\"1.0\"?>\n<!-- before --><form1 a=\"x &amp; &#38; &lt;\"><Empty/><Blank> </Blank>"
        "<Note><![CDATA[<b> & ]]>tail &amp; &#13; &#x9;</Note><?pi data?><Only><!-- just a comment --></Only>"
        "<NoComment><!----></NoComment></form1>",
        // Text after a child comes before the children; white space alone around children goes.
        "<form1><Mixed>head<b/>tail</Mixed><Late>  <b/>  tail  <c/> </Late><Spaces> <b/> \xC2\xA0 </Spaces>"
        "<Around>\n<b>in</b>\n</Around></form1>",
        "<form1 xml:lang=\"en\" xmlns:p=\"urn:p\" xmlns:x=\"" + xfa_ns + "\"><p:Item p:code=\"1\" code=\"2\" x:dataNode=\"dataGroup\">"
            "<x:Inner x:a=\"1\">v</x:Inner>later<q:Other xmlns:q=\"urn:q\" p:b=\"2\"/></p:Item></form1>",
        "<form1><Long>" + long_text + "</Long><Deep><a><b><c><d>leaf</d></c></b></a></Deep></form1>",
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><config/><xfa:datasets xmlns:xfa=\"" + xfa_ns + "\">"
            "<xfa:dataDescription/><xfa:data>ignored text<form1><A>1</A></form1><form2/></xfa:data>"
            "<xfa:data><Second/></xfa:data></xfa:datasets><xfa:datasets xmlns:xfa=\"" + xfa_ns + "\"/></xdp:xdp>",
        "<d:datasets xmlns:d=\"" + xfa_ns + "\"><other><d:data><Inside/></d:data></other><d:data><form1 d:dataNode=\"dataValue\">"
            "x</form1></d:data></d:datasets>",
        "<xfa:data xmlns:xfa=\"" + xfa_ns + "\"><form1><B>2</B></form1></xfa:data>",
    };
    // The data element with the usual prefix, with another one and as the default namespace.
    const std::vector<std::string> packets = {
        std::string(kPacket),
        "<xd:datasets xmlns:xd=\"" + xfa_ns + "\"><xd:data><old/></xd:data></xd:datasets>",
        "<datasets xmlns=\"" + xfa_ns + "\"><data/></datasets>",
    };
    for (const std::string& datasets : packets) {
        for (const std::string& file : files) {
            SCOPED_TRACE(datasets.substr(0, 40) + " | " + file.substr(0, 60));
            cos::Document streamed = form_with_datasets(datasets);
            auto imported = import_xfa_data(streamed, file, std::nullopt, std::nullopt);
            ASSERT_TRUE(imported) << imported.error();

            auto elements = read_xfa_data_file(file, std::nullopt);
            ASSERT_TRUE(elements) << elements.error();
            EXPECT_EQ(imported->elements, count_data_elements(*elements));
            cos::Document from_tree = form_with_datasets(datasets);
            auto written = write_xfa_data(from_tree, {XfaDataEdit{XfaDataEdit::ReplaceData{std::move(*elements)}}}, std::nullopt);
            ASSERT_TRUE(written && written->changed);
            EXPECT_EQ(packet_of(streamed, 3), packet_of(from_tree, 3));
        }
    }

    // A datasets root without data, or an XDP whose datasets are in no XFA namespace, holds nothing to import.
    EXPECT_EQ(read_xfa_data_file("<xfa:datasets xmlns:xfa=\"" + xfa_ns + "\"><data/></xfa:datasets>", std::nullopt)
                  .error()
                  .message(),
              "the datasets hold no data element");
    EXPECT_EQ(read_xfa_data_file("<xdp><datasets><data/></datasets></xdp>", std::nullopt).error().message(),
              "the XDP holds no datasets");
    // Parse faults come before what the root says: a broken file with a foreign root is not XML.
    EXPECT_EQ(read_xfa_data_file("<order><a></order>", "form1").error().message().substr(0, 21), "the data file is not ");
}

TEST(XfaDataFiles, AnImportThatWouldNotReadBackIsNotStored) {
    // Two attribute names that become the same XML name: the written text is not
    // well-formed, so nothing of it is stored, however far its compression got.
    cos::Document document = form_with_datasets(kPacket);
    auto imported = import_xfa_data(document, "<form1 \xC3\xA9=\"1\" \xC3\xA8=\"2\"><Name>Zoe</Name></form1>", "form1",
                                    std::nullopt);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message(), "The XFA data would not be well-formed XML after this change; it was not written");
    EXPECT_EQ(packet_of(document, 3), kPacket);
}

// The form's data root is asked for only when a plain root element must bear its name
// (the template is read for it); the other shapes of data file need none.
TEST(XfaDataFiles, TheDataRootIsAskedForOnlyByAPlainRoot) {
    const std::string xfa_ns = "http://www.xfa.org/schema/xfa-data/1.0/";
    struct Case {
        std::string file;
        int asked;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"<form1><Name>Zoe</Name></form1>", 1, std::nullopt},
        {"<order/>", 1, "the data file's root is <order>; this form's data root is <form1>"},
        {"<xfa:datasets xmlns:xfa=\"" + xfa_ns + "\"><xfa:data><order/></xfa:data></xfa:datasets>", 0, std::nullopt},
        {"<xfa:data xmlns:xfa=\"" + xfa_ns + "\"><order/></xfa:data>", 0, std::nullopt},
        {"<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><xfa:datasets xmlns:xfa=\"" + xfa_ns +
             "\"><xfa:data><order/></xfa:data></xfa:datasets></xdp:xdp>",
         0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cos::Document document = form_with_datasets(kPacket);
        int asked = 0;
        auto imported = import_xfa_data(
            document, c.file,
            [&]() -> std::optional<std::string> {
                ++asked;
                return "form1";
            },
            std::nullopt);
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(imported.has_value(), !c.refusal);
        if (c.refusal) {
            EXPECT_EQ(imported.error().message(), *c.refusal);
        }
    }
}

// A long data packet states its decoded length, so that it is inflated in one pass; a
// short one is written as before.
TEST(XfaDataFiles, ALongImportedPacketStatesItsLength) {
    for (const std::size_t rows : {std::size_t{10}, std::size_t{40000}}) {
        std::string file = "<form1>";
        for (std::size_t i = 0; i < rows; ++i) file += "<Row><Note>row " + std::to_string(i) + " of the report</Note></Row>";
        file += "</form1>";
        cos::Document document = form_with_datasets(kPacket);
        auto imported = import_xfa_data(document, file, "form1", std::nullopt);
        ASSERT_TRUE(imported) << imported.error();
        const std::string stored = packet_of(document, 3);
        const cos::ObjectRef stream = document.get_object(imported->write.stored->number);
        const std::optional<std::int64_t> stated = stream->as_stream()->dict.get_integer("DL");
        if (stored.size() < (std::size_t{1} << 20)) {
            EXPECT_FALSE(stated) << stored.size();
        } else {
            EXPECT_EQ(stated, static_cast<std::int64_t>(stored.size()));
        }
        EXPECT_NE(stored.find("<Note>row " + std::to_string(rows - 1) + " of the report</Note>"), std::string::npos);
    }
}

TEST(XfaDataFiles, ImportsExportsAndGroupsScriptEdits) {
    cos::Document document = cos::Document::create();
    give_form(document, dictionary({{"XFA", cos::Object::array({text("template"), packet(document, "<template/>"),
                                                                 text("datasets"), packet(document, kPacket)})}}));
    EXPECT_EQ(read_xfa_data_file("<order/>", "form1").error().message(),
              "the data file's root is <order>; this form's data root is <form1>");
    EXPECT_EQ(read_xfa_data_file("<p:form1 xmlns:p=\"urn:p\"/>", std::nullopt).error().message(),
              "<form1> is not XFA form data");
    EXPECT_EQ(read_xfa_data_file("<xdp xmlns=\"http://ns.adobe.com/xdp/\"/>", std::nullopt).error().message(),
              "the XDP holds no datasets");
    // 64 levels of elements are read, 65 are refused before the data is parsed.
    const auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += i == 0 ? "<form1>" : "<a>";
            close = (i == 0 ? "</form1>" : "</a>") + close;
        }
        return open + "x" + close;
    };
    EXPECT_TRUE(read_xfa_data_file(nested(64), "form1"));
    EXPECT_EQ(read_xfa_data_file(nested(65), "form1").error().message(), "the data file nests more than 64 levels deep");
    EXPECT_EQ(read_xfa_data_file("<form1><a></form1>", "form1").error().message().substr(0, 21), "the data file is not ");
    auto imported = import_xfa_data(document, "<form1>\n  <Name>Zoe</Name>\n  <Row>1</Row>\n</form1>", "form1", std::nullopt);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->elements, 3u);
    auto xml = export_xfa_data(document, false, "a&b.pdf");
    ASSERT_TRUE(xml);
    EXPECT_EQ(*xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form1 xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
                    "<Name>Zoe</Name><Row>1</Row></form1>\n");
    auto xdp = export_xfa_data(document, true, "a&b.pdf");
    ASSERT_TRUE(xdp);
    EXPECT_NE(xdp->find("\n<pdf href=\"a&amp;b.pdf\" xmlns=\"http://ns.adobe.com/xdp/pdf/\"/>\n</xdp:xdp>\n"), std::string::npos);

    // Script edits: the last value of a node, removals between groups.
    auto written = write_data_edits(document,
                                    {{DataEdit::SetValue{path({{"form1", 0}, {"Name", 0}}), "x"}},
                                     {DataEdit::SetValue{path({{"form1", 0}, {"Name", 0}}), "y"}},
                                     {DataEdit::Remove{path({{"form1", 0}, {"Row", 0}})}},
                                     {DataEdit::SetInstances{path({{"form1", 0}}), "Item", 2}}},
                                    imported->write.stored);
    ASSERT_TRUE(written);
    EXPECT_NE(packet_of(document, 3).find("<form1><Name>y</Name><Item></Item><Item></Item></form1>"), std::string::npos)
        << packet_of(document, 3);
    EXPECT_EQ(write_xfa_picture(document, {}, "image/png", {}, std::nullopt).error().message(), "a picture needs a data path");
}

TEST(XfaScriptView, NamesInstancesValuesAndScripts) {
    auto form_template = parse_template(
        "<template><subform name=\"form1\"><pageSet><pageArea name=\"Page1\"><contentArea w=\"8in\" h=\"10in\"/>"
        "<draw name=\"Head\"><value><text>Title</text></value></draw></pageArea></pageSet>"
        "<subform><field name=\"Street\"><event activity=\"click\"><script>x = 1</script></event></field></subform>"
        "<subform name=\"Row\"><occur max=\"-1\"/><field name=\"Qty\"><value><integer>7</integer></value></field></subform>"
        "<area name=\"A\"><field name=\"Inner\"/></area>"
        "<exclGroup name=\"Pay\"><field name=\"Card\"><items><text>1</text><text>0</text></items></field>"
        "<field name=\"Cash\"><items><text>2</text><text>0</text></items></field></exclGroup>"
        "</subform></template>");
    ASSERT_TRUE(form_template);
    DataNode data = *read_xfa_data(
        "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data><form1><Street>Main</Street>"
        "<Row><Qty>1</Qty></Row><Row><Qty>2</Qty></Row><Row/><Inner>in</Inner><Pay>1</Pay></form1></xfa:data></xfa:datasets>");
    XfaOverrides overrides;
    overrides.presence["form1[0].Street[0]"] = "Hidden";
    const ScriptView view = build_script_nodes(*form_template, &data, overrides);
    const ScriptNode& root = view.root;
    EXPECT_EQ(root.path, "form1[0]");
    ASSERT_EQ(root.children.size(), 7u);  // unnamed subform, three rows, area, group, page area
    EXPECT_EQ(root.children[0].name, "#subform");
    EXPECT_EQ(root.children[0].children[0].path, "form1[0].Street[0]");
    EXPECT_EQ(root.children[0].children[0].value, "Main");
    EXPECT_EQ(root.children[0].children[0].presence, "Hidden");
    EXPECT_EQ(root.children[3].path, "form1[0].Row[2]");
    EXPECT_EQ(root.children[3].children[0].value, "7");  // no data: the template's value
    EXPECT_EQ(root.children[5].children[0].value, "1");
    EXPECT_EQ(root.children[5].children[1].value, "");
    EXPECT_EQ(root.children[6].path, "Page1[0]");
    ASSERT_EQ(view.scripts.size(), 1u);
    EXPECT_EQ(view.scripts[0].path, "form1[0].Street[0]");
    EXPECT_TRUE(template_has_scripts(*form_template));

    ScriptView again = build_script_nodes(*form_template, &data, {});
    DataNode changed = data;
    changed.apply_edit({DataEdit::SetValue{som_path_steps("form1[0].Inner[0]"), "out"}});
    EXPECT_EQ(refresh_script_value(again.root, *form_template, &changed, "form1[0].A[0].Inner[0]"), 1);
    EXPECT_EQ(again.root.children[4].children[0].value, "out");
    EXPECT_EQ(refresh_script_value(again.root, *form_template, &changed, "form1[0].A[0].Inner[0]"), 0);
    EXPECT_EQ(refresh_script_value(again.root, *form_template, &changed, "form1[1].Street[0]"), 0);
    EXPECT_EQ(refresh_script_value(again.root, *form_template, &changed, "other[0].Street[0]"), 2);

    cos::Document document = cos::Document::create();
    const cos::ObjectId kid = *document.add_dictionary(dictionary({{"T", text("B")}, {"ZTSom", text("f[0].B[0]")}}));
    const cos::ObjectId parent = *document.add_dictionary(
        dictionary({{"T", text("A")}, {"Kids", cos::Object::array({cos::Object::reference(kid)})}}));
    const cos::ObjectId nameless = *document.add_dictionary(dictionary({{"ZTSom", text("f[0].C[0]")}}));
    give_form(document, dictionary({{"Fields", cos::Object::array({cos::Object::reference(parent),
                                                                   cos::Object::reference(nameless)})}}));
    EXPECT_EQ(collect_som_paths(document), (std::unordered_map<std::string, std::string>{{"A.B", "f[0].B[0]"}}));
}
