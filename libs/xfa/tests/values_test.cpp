// Template values: texts, rich text, pictures under their limit, lines and rectangles,
// and the warnings of a field's values.
#include <gtest/gtest.h>

#include "template_snippet.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/xfa/template_readers.hpp"

using namespace zantorel;
using namespace zantorel::xfa;
using template_snippet::Snippet;

namespace {

XfaValue value_of(const std::string& text, Warnings& warnings) {
    const Snippet snippet(text);
    return read_value(snippet.root(), warnings);
}

XfaValue value_of(const std::string& text) {
    Warnings warnings;
    return value_of(text, warnings);
}

XfaValue::Rich rich_of(const std::string& body) {
    const XfaValue value = value_of("<value><exData contentType=\"text/html\">" + body + "</exData></value>");
    EXPECT_TRUE(value.as_rich()) << body;
    return value.as_rich() ? *value.as_rich() : XfaValue::Rich{};
}

std::vector<std::string> paragraph_texts(const XfaValue::Rich& rich) {
    std::vector<std::string> texts;
    for (const RichParagraph& p : rich) {
        std::string text;
        for (const RichRun& r : p.runs) text += r.text;
        texts.push_back(text);
    }
    return texts;
}

}  // namespace

TEST(ReadValue, TakesTheFirstRecognisedChild) {
    EXPECT_TRUE(value_of("<value/>").is_none());
    EXPECT_TRUE(value_of("<value><arc/></value>").is_none());
    Warnings none;
    EXPECT_TRUE(read_value(XmlNode(), none).is_none());
    EXPECT_EQ(value_of("<value><float>3.50</float></value>").text(), "3.50");
    EXPECT_EQ(value_of("<value><boolean>1</boolean></value>").text(), "1");
    EXPECT_EQ(value_of("<value><unknown>x</unknown><text> a <!--c--><![CDATA[b]]> </text></value>").text(), " a b ");
    EXPECT_EQ(value_of("<value><exData contentType=\"text/plain\">plain <b>text</b></exData></value>").text(), "plain text");

    const XfaValue line = value_of("<value><line slope=\"/\"><edge thickness=\"3\"/></line></value>");
    ASSERT_TRUE(line.as_line());
    EXPECT_TRUE(line.as_line()->rising);
    EXPECT_EQ(line.as_line()->edge.thickness, 3);
    EXPECT_EQ(line.text(), std::nullopt);
    const XfaValue flat = value_of("<value><line slope=\"\\\"/></value>");
    EXPECT_FALSE(flat.as_line()->rising);
    EXPECT_EQ(flat.as_line()->edge, XfaEdge{});
    const XfaValue rectangle =
        value_of("<value><rectangle presence=\"invisible\"><edge thickness=\"2\"/><fill/></rectangle></value>");
    ASSERT_TRUE(rectangle.as_rectangle());
    EXPECT_EQ(rectangle.as_rectangle()->border.presence, Presence::Invisible);
    EXPECT_EQ(rectangle.as_rectangle()->border.fill, (XfaColor{1, 1, 1}));
}

TEST(RichText, ReducesXhtmlToStyledParagraphs) {
    const XfaValue::Rich hello =
        rich_of("<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Hello <b>World</b></p></body>");
    ASSERT_EQ(hello.size(), 1u);
    ASSERT_EQ(hello[0].runs.size(), 2u);
    EXPECT_EQ(hello[0].runs[0].text, "Hello ");
    EXPECT_EQ(hello[0].runs[0].style.bold, std::nullopt);
    EXPECT_EQ(hello[0].runs[1].style.bold, true);

    const XfaValue::Rich styled = rich_of(
        "<body><p style=\"color: red; text-align:center;text-align:right\"><span style=\"font-size:12pt;font-weight:700\">"
        "a</span><span style=\"font-weight:500;font-style:oblique\">b</span><span style=\"font-size:0\">c</span>"
        "<u style=\"text-decoration:none\">d</u><span style=\"text-decoration: underline overline\">e</span></p></body>");
    ASSERT_EQ(styled.size(), 1u);
    EXPECT_EQ(styled[0].align, HAlign::Center);
    const auto& runs = styled[0].runs;
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].style.size, 12);
    EXPECT_EQ(runs[0].style.bold, true);
    EXPECT_EQ(runs[1].style.bold, false);
    EXPECT_EQ(runs[1].style.italic, true);
    EXPECT_EQ(runs[2].style.size, std::nullopt);
    EXPECT_EQ(runs[3].style.underline, true);  // <u> sets it after the style
    EXPECT_EQ(runs[4].style.underline, true);

    const XfaValue::Rich embed = rich_of("<body><p>Total: <span xfa:embed=\"##total\" xmlns:xfa=\"urn:x\">x</span></p></body>");
    ASSERT_EQ(embed[0].runs.size(), 3u);
    EXPECT_EQ(embed[0].runs[1].embed, "total");
    EXPECT_EQ(embed[0].runs[1].text, "");
    EXPECT_EQ(embed[0].runs[2].text, "x");

    EXPECT_EQ(paragraph_texts(rich_of("<body><p>A</p><p>B</p></body>")), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(paragraph_texts(rich_of("<body>A<br/><br/>B<br/><br/></body>")), (std::vector<std::string>{"A", "", "B"}));
    EXPECT_EQ(paragraph_texts(rich_of("<body><p> </p><div>in <i>div</i></div><table><tr><td>cell</td></tr></table></body>")),
              (std::vector<std::string>{"in divcell"}));
    EXPECT_EQ(value_of("<value><exData><body><p>A</p><p>B</p></body></exData></value>").text(), "A\nB");
    // Without a body the walk starts at exData itself.
    EXPECT_EQ(paragraph_texts(rich_of("<p>no body</p>")), (std::vector<std::string>{"no body"}));

    std::string deep = "<body>";
    for (int i = 0; i < 70; ++i) deep += "<span>" + std::to_string(i) + " ";
    for (int i = 0; i < 70; ++i) deep += "</span>";
    const XfaValue::Rich deep_rich = rich_of(deep + "</body>");
    EXPECT_EQ(deep_rich[0].runs.size(), 64u);  // runs down to depth 64 below the body
}

TEST(Pictures, DecodeUnderTheirLimit) {
    const std::string bytes = "\x89PNG\r\n\x1a\n picture bytes";
    std::string encoded = base::encode_base64(bytes);
    encoded.insert(8, "\n  \t").insert(4, "\r\n");
    Warnings warnings;
    const XfaValue picture =
        value_of("<value><image contentType=\"image/png\">" + encoded.substr(0, 10) + "<!--x-->" + encoded.substr(10) +
                     "</image></value>",
                 warnings);
    ASSERT_TRUE(picture.as_image());
    EXPECT_EQ(picture.as_image()->content_type, "image/png");
    EXPECT_EQ(base::to_string(picture.as_image()->data.view()), bytes);
    EXPECT_TRUE(warnings.empty());

    const XfaValue raw = value_of("<value><image transferEncoding=\"package\">a b</image></value>");
    EXPECT_EQ(base::to_string(raw.as_image()->data.view()), "ab");
    EXPECT_EQ(value_of("<value><image href=\"outside.png\"/></value>").as_image()->data.size(), 0u);

    const auto warning_of = [](const std::string& text) {
        Warnings w;
        EXPECT_TRUE(value_of(text, w).is_none());
        return w;
    };
    EXPECT_EQ(warning_of("<value><image>not*base64</image></value>"),
              (Warnings{"an image's base64 data could not be decoded; it is left out"}));
    const std::string exact(33'554'432, '\x5A');
    const std::string exact_text = "<value><image>" + base::encode_base64(exact) + "</image></value>";
    EXPECT_EQ(value_of(exact_text).as_image()->data.size(), exact.size());
    EXPECT_EQ(warning_of("<value><image>" + base::encode_base64(exact + "z") + "</image></value>"),
              (Warnings{"an image is larger than 32 MB; it is left out"}));
    // Text far over the limit is given up before decoding, even when it is no Base64.
    EXPECT_EQ(warning_of("<value><image>" + std::string(44'739'245, '*') + "</image></value>"),
              (Warnings{"an image is larger than 32 MB; it is left out"}));
}

TEST(Pictures, TemplateCopiesShareTheirBytes) {
    const std::string text =
        "<template><subform><draw name=\"logo\"><value><image contentType=\"image/gif\">R0lGODlhAQABAAAAACw=</image>"
        "</value></draw></subform></template>";
    const XfaTemplate parsed = parse_template(text).value();
    const XfaTemplate copy = parsed;
    const XfaImage& a = *parsed.root.children[0].as_draw()->value.as_image();
    const XfaImage& b = *copy.root.children[0].as_draw()->value.as_image();
    EXPECT_TRUE(a.data.same_buffer(b.data));
}

TEST(FieldWarnings, ComeInTheirOrder) {
    Warnings warnings;
    std::string items = "<items>";
    for (int i = 0; i < 1001; ++i) items += "<text>i</text>";
    items += "</items>";
    const Snippet field("<field name=\"f\"><value><image>bad!</image></value>" + items +
                        "<caption><value><image>also bad</image></value></caption></field>");
    read_field(field.root(), warnings);
    EXPECT_EQ(warnings, (Warnings{"the choice list f has more than 1000 items; the rest are left out",
                                  "an image's base64 data could not be decoded; it is left out",
                                  "an image's base64 data could not be decoded; it is left out"}));
    // Picture warnings come whatever the length of the list.
    Warnings full(150, "w");
    read_field(field.root(), full);
    EXPECT_EQ(full.size(), 152u);
}
