// The XML reader: the depth pre-scan, byte ranges, names and namespaces, the refusals and
// limits, and the bounded element text.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "zantorel/xfa/xml.hpp"

#include "xml/check.hpp"
#include "xml/events.hpp"

using namespace zantorel::xfa;

namespace {

std::string nested(std::size_t depth, std::string_view inner = "") {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<e>";
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += "</e>";
    return text;
}

XmlDocument read_ok(std::string_view text, XmlReadLimits limits = {}) {
    auto document = read_xml(text, limits);
    EXPECT_TRUE(document) << (document ? "" : document.error().message());
    return document ? std::move(*document) : XmlDocument();
}

std::string read_error(std::string_view text, XmlReadLimits limits = {}) {
    auto document = read_xml(text, limits);
    EXPECT_FALSE(document) << "read: " << text.substr(0, 80);
    return document ? std::string() : document.error().message();
}

template <class Text>
    requires std::same_as<Text, std::string>
XmlDocument read_ok(Text&& text, XmlReadLimits limits = {}) = delete;

std::vector<XmlNode> all_nodes(const XmlDocument& document) {
    std::vector<XmlNode> nodes;
    for (std::uint32_t id = 1; id < document.node_count(); ++id) nodes.push_back(document.node(id));
    return nodes;
}

}  // namespace

TEST(MaxElementDepth, CountsWhatTheMarkupOpens) {
    const struct {
        const char* text;
        std::size_t depth;
    } cases[] = {
        {"", 0},
        {"no markup at all", 0},
        {"<a/>", 1},
        {"<a><b/><c></c></a>", 2},
        {"</x></y><a>", 1},                      // the depth never goes below 0
        {"<a q=\">\"><b/></a>", 2},              // ">" inside quotes does not end the tag
        {"<a q='/'><b/></a>", 2},                // a quoted "/" is no empty-element tag
        {"<a><b / ></a>", 2},                    // blanks between "/" and ">" are ignored
        {"<a><!-- <b><c> --></a>", 1},           // start tags in a comment count nothing
        {"<a><![CDATA[<b><c>]]></a>", 1},        // nor in CDATA
        {"<a><?pi <b><c> ?></a>", 1},            // nor in a processing instruction
        {"<a><!-- <b><c>", 1},                   // an unclosed comment ends the scan
        {"<!DOCTYPE a [<!ELEMENT a ANY>]><a><b/></a>", 2},
        {"<a><b", 2},                            // a start tag without ">" still counts
        {"<a>\xC3\xA9<b>\xE2\x82\xAC</b></a>", 2},  // multi-byte characters pass unnoticed
    };
    for (const auto& c : cases) EXPECT_EQ(max_element_depth(c.text), c.depth) << c.text;
}

TEST(XmlReader, GivesTheExactByteRangeOfEveryNode) {
    // Multi-byte text, references, CDATA, empty-element tags, ">" in quoted values,
    // comments, processing instructions, an ignored encoding declaration and CR LF.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<!-- lead -->\r\n"
        "<r q='a>b' e=\"x&amp;y&#38;z\">\xC3\xA9t\xC3\xA9 &lt;&#x20AC;&gt;<e/><e a=\"/\" /><![CDATA[<c> \xE2\x82\xAC]]>"
        "<?pi some data?><!-- in -->tail\r\nline<n:x xmlns:n=\"urn:n\"><n:y/></n:x></r>\n<?after?>";
    const XmlDocument document = read_ok(text);
    struct Expected {
        XmlNodeKind kind;
        std::string slice;
        std::string text;
    };
    const std::vector<Expected> expected = {
        {XmlNodeKind::Comment, "<!-- lead -->", " lead "},
        {XmlNodeKind::Element, text.substr(text.find("<r "), text.find("</r>") + 4 - text.find("<r ")), ""},
        {XmlNodeKind::Text, "\xC3\xA9t\xC3\xA9 &lt;&#x20AC;&gt;", "\xC3\xA9t\xC3\xA9 <\xE2\x82\xAC>"},
        {XmlNodeKind::Element, "<e/>", ""},
        {XmlNodeKind::Element, "<e a=\"/\" />", ""},
        {XmlNodeKind::Text, "<![CDATA[<c> \xE2\x82\xAC]]>", "<c> \xE2\x82\xAC"},
        {XmlNodeKind::ProcessingInstruction, "<?pi some data?>", "some data"},
        {XmlNodeKind::Comment, "<!-- in -->", " in "},
        {XmlNodeKind::Text, "tail\r\nline", "tail\nline"},
        {XmlNodeKind::Element, "<n:x xmlns:n=\"urn:n\"><n:y/></n:x>", ""},
        {XmlNodeKind::Element, "<n:y/>", ""},
        {XmlNodeKind::ProcessingInstruction, "<?after?>", ""},
    };
    const std::vector<XmlNode> nodes = all_nodes(document);
    ASSERT_EQ(nodes.size(), expected.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].kind(), expected[i].kind) << i;
        EXPECT_EQ(nodes[i].source_slice(), expected[i].slice) << i;
        EXPECT_EQ(std::string(nodes[i].text()), expected[i].text) << i;
    }
    const XmlNode r = document.root_element();
    EXPECT_EQ(r.attribute("q"), "a>b");
    EXPECT_EQ(r.attribute("e"), "x&y&z");
    EXPECT_TRUE(nodes[5].is_cdata());
    EXPECT_FALSE(nodes[2].is_cdata());
    EXPECT_EQ(nodes[6].local_name(), "pi");
}

TEST(XmlReader, ReadsNamesNamespacesAndOnlyUnprefixedAttributes) {
    const XmlDocument document = read_ok(
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\" xmlns=\"urn:default\">"
        "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform xdp:name=\"hidden\" name=\"form1\"/>"
        "</template><plain xmlns=\"\"/></xdp:xdp>");
    const XmlNode xdp = document.root_element();
    EXPECT_EQ(xdp.local_name(), "xdp");
    EXPECT_EQ(xdp.prefix(), "xdp");
    EXPECT_EQ(xdp.namespace_name(), "http://ns.adobe.com/xdp/");
    ASSERT_EQ(xdp.namespace_declarations().size(), 2u);
    const XmlNode tmpl = xdp.child_element("template");
    EXPECT_EQ(tmpl.namespace_name(), "http://www.xfa.org/schema/xfa-template/3.3/");
    const XmlNode subform = tmpl.child_element("subform");
    EXPECT_EQ(subform.attribute("name"), "form1");
    EXPECT_EQ(subform.attribute_count(), 2u);
    EXPECT_EQ(subform.attribute_at(0).namespace_name, "http://ns.adobe.com/xdp/");
    EXPECT_EQ(subform.lookup_namespace("xdp"), "http://ns.adobe.com/xdp/");
    EXPECT_EQ(subform.lookup_namespace(""), "http://www.xfa.org/schema/xfa-template/3.3/");
    EXPECT_EQ(subform.lookup_namespace("xml"), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(subform.lookup_namespace("nope"), std::nullopt);
    const XmlNode plain = xdp.child_element("plain");
    EXPECT_EQ(plain.namespace_name(), "");
    EXPECT_EQ(plain.lookup_namespace(""), std::nullopt);
}

TEST(XmlReader, RefusesWhatItMustNotRead) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY x \"yyyy\">]><a>&x;</a>", "line 1: document type declarations are not accepted"},
        {"<!DOCTYPE a SYSTEM \"http://example.com/a.dtd\"><a/>", "line 1: document type declarations are not accepted"},
        {"<a>\n<b:c/></a>", "line 2: Namespace prefix b on c is not defined"},
        {"<a b:x=\"1\"/>", "line 1: Namespace prefix b for x on a is not defined"},
        {std::string("<a>\n\n\0</a>", 10), "line 3: Char 0x0 out of allowed range"},
        {"<a><b></a>", "line 1: Opening and ending tag mismatch: b line 1 and a"},
        {"<a>&undefined;</a>", "line 1: Entity 'undefined' not defined"},
        {"", "line 1: Document is empty"},
        {"  just text", "line 1: Start tag expected, '<' not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
}

TEST(XmlReader, RunsThePreScanFirstAndKeepsTheNodeLimit) {
    const std::string at_bound = nested(1024), past_bound = nested(1025) + "</extra>";
    EXPECT_TRUE(read_xml(at_bound));
    // Not even a malformed text past the bound reaches the parser.
    const auto deep = read_xml(past_bound);
    ASSERT_FALSE(deep);
    EXPECT_EQ(deep.error().kind, XmlError::Kind::TooDeep);
    EXPECT_EQ(deep.error().depth, 1025u);
    EXPECT_EQ(deep.error().message(), "the XML text nests elements 1025 deep, past the 1024 the reader accepts");
    const std::string levels_65 = nested(65), levels_64 = nested(64);
    EXPECT_FALSE(read_xml(levels_65, XmlReadLimits{64, kXmlNodeLimit}));
    EXPECT_TRUE(read_xml(levels_64, XmlReadLimits{64, kXmlNodeLimit}));

    // Elements, texts, comments and instructions count; 6 nodes pass a limit of 6.
    const std::string six = "<a>t<b/><!--c--><?p?>u</a>";
    EXPECT_TRUE(read_xml(six, XmlReadLimits{kMaxXmlDepth, 6}));
    EXPECT_EQ(read_error(six, XmlReadLimits{kMaxXmlDepth, 5}), "line 1: the XML text holds more than 5 nodes");
}

// A sink that notes the deepest element handed to it.
struct DepthSink final : XmlEventSink {
    std::size_t open = 0;
    std::size_t deepest = 0;
    void start_element(std::string_view, std::string_view, std::span<const XmlAttribute>) override {
        deepest = std::max(deepest, ++open);
    }
    void end_element() override { --open; }
    void content(XmlNodeKind, std::string_view, bool) override {}
};

// Nesting past the bound is a text's error whatever else is wrong with it, before the deep
// part or after it, with the depth of the whole text; the tree, the event reader and the
// check agree, and no element past the bound reaches a sink.
TEST(XmlReader, NestingPastTheBoundIsTheErrorWhateverElseIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t max_nodes;
        std::size_t depth;
    };
    const Case cases[] = {
        {"well-formed", nested(70), kXmlNodeLimit, 70},
        {"an undefined entity before it", "<r>&undefined;" + nested(70) + "</r>", kXmlNodeLimit, 71},
        {"an unclosed element after it", nested(70) + "<open>", kXmlNodeLimit, 70},
        {"a NUL byte before it", std::string("<r>\0", 4) + nested(65) + "</r>", kXmlNodeLimit, 66},
        {"the node limit reached before it", "<r><a/><a/><a/>" + nested(65) + "</r>", 3, 66},
        {"an empty element at the bound", nested(64, "<leaf/>"), kXmlNodeLimit, 65},
        {"far past the bound", nested(5000), kXmlNodeLimit, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XmlReadLimits limits{64, c.max_nodes};
        const auto tree = read_xml(c.text, limits);
        ASSERT_FALSE(tree);
        EXPECT_EQ(tree.error().kind, XmlError::Kind::TooDeep);
        EXPECT_EQ(tree.error().depth, c.depth);
        DepthSink sink;
        const auto events = read_xml_events(c.text, limits, sink);
        ASSERT_FALSE(events);
        EXPECT_EQ(events.error().kind, XmlError::Kind::TooDeep);
        EXPECT_EQ(events.error().depth, c.depth);
        EXPECT_LE(sink.deepest, 64u);
        EXPECT_FALSE(xml_text_reads(c.text, limits));
    }
    // At the bound, with or without other faults, the reading is as it was.
    const std::string at_bound = nested(64, "<?p?>text");
    EXPECT_TRUE(read_xml(at_bound, XmlReadLimits{64, kXmlNodeLimit}));
    EXPECT_EQ(read_error(nested(64, "&undefined;"), XmlReadLimits{64, kXmlNodeLimit}),
              "line 1: Entity 'undefined' not defined");
}

// The check without a tree answers as reading does: the same refusals, the node limit at
// the same count (a text cut by references and CDATA counted as reading counts it), the
// depth pre-scan and texts with more than one root.
TEST(XmlReader, ChecksTextsAsReadingThemWould) {
    const std::string mixed = "<!--c--><?p?><a>x &amp; y<![CDATA[z]]>w&#65;<b/>v</a><!--d-->";
    const struct {
        std::string text;
        std::size_t max_nodes;
    } cases[] = {
        {"<!DOCTYPE a [<!ENTITY x \"yyyy\">]><a>&x;</a>", kXmlNodeLimit},
        {"<a>\n<b:c/></a>", kXmlNodeLimit},
        {"<a b:x=\"1\"/>", kXmlNodeLimit},
        {std::string("<a>\n\n\0</a>", 10), kXmlNodeLimit},
        {"<a><b></a>", kXmlNodeLimit},
        {"<a>&undefined;</a>", kXmlNodeLimit},
        {"", kXmlNodeLimit},
        {"  just text", kXmlNodeLimit},
        {"<a/><b/>", kXmlNodeLimit},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\xC3\xA9</a>", kXmlNodeLimit},
        {"<xfa:data><x/></xfa:data>", kXmlNodeLimit},
        {nested(1024), kXmlNodeLimit},
        {nested(1025), kXmlNodeLimit},
        {"<a>t<b/><!--c--><?p?>u</a>", 6},
        {"<a>t<b/><!--c--><?p?>u</a>", 5},
        {mixed, 10},
        {mixed, 9},
        {mixed, 8},
    };
    for (const auto& c : cases) {
        const XmlReadLimits limits{kMaxXmlDepth, c.max_nodes};
        EXPECT_EQ(xml_text_reads(c.text, limits), read_xml(c.text, limits).has_value()) << c.text << " " << c.max_nodes;
    }
    EXPECT_TRUE(xml_text_reads(mixed, XmlReadLimits{kMaxXmlDepth, 10}));
    EXPECT_FALSE(xml_text_reads(mixed, XmlReadLimits{kMaxXmlDepth, 8}));
}

TEST(XmlReader, ReadsHugeTextsAndDeepNestingWithoutRecursion) {
    // Past libxml2's own limits of 10 MB a text and 256 levels.
    const std::string big(12 * 1024 * 1024, 'x');
    const std::string in_cdata = "<a><![CDATA[" + big + "]]></a>";
    const XmlDocument cdata = read_ok(in_cdata);
    EXPECT_EQ(cdata.root_element().first_child().text().size(), big.size());
    const std::string in_text = "<a>" + big + "&amp;</a>";
    const XmlDocument text = read_ok(in_text);
    EXPECT_EQ(text.root_element().first_child().text().size(), big.size() + 1);
    const std::string deep_text = nested(1024, "core");
    const XmlDocument deep = read_ok(deep_text);
    XmlNode at = deep.root_element();
    std::size_t depth = 1;
    while (at.first_child_element()) {
        at = at.first_child_element();
        ++depth;
    }
    EXPECT_EQ(depth, 1024u);
    EXPECT_EQ(element_text(deep.root_element()), "core");
    EXPECT_EQ(at.first_child().range().start, 1024u * 3);
}

TEST(ElementText, JoinsTextAndCdataAndStopsPastOneMebibyte) {
    const XmlDocument mixed = read_ok("<a>x<!-- no --><b>y<?p no?></b><![CDATA[z]]></a>");
    EXPECT_EQ(element_text(mixed.root_element()), "xyz");
    const XmlDocument only_cdata = read_ok("<a><![CDATA[<kept>]]></a>");
    EXPECT_EQ(element_text(only_cdata.root_element()), "<kept>");

    // 2 MiB of two-byte characters after one ASCII byte: the cut keeps the character that
    // begins at byte 1,048,575 whole.
    std::string two_byte = "a";
    while (two_byte.size() < 2 * kElementTextLimit) two_byte += "\xC3\xA9";
    const std::string big_text = "<a>" + two_byte + "</a>";
    const XmlDocument big = read_ok(big_text);
    const std::string cut = element_text(big.root_element());
    EXPECT_EQ(cut.size(), kElementTextLimit + 1);
    EXPECT_EQ(cut, two_byte.substr(0, kElementTextLimit + 1));
    // An ASCII text is cut at exactly 1 MiB.
    const std::string ascii_text = "<a>" + std::string(kElementTextLimit, 'x') + "<b>" + std::string(10, 'y') + "</b></a>";
    const XmlDocument ascii = read_ok(ascii_text);
    EXPECT_EQ(element_text(ascii.root_element()).size(), kElementTextLimit);
}
