#include <gtest/gtest.h>

#include "annot_fixture.hpp"
#include "zantorel/annot/rich_text.hpp"

namespace zantorel::annot {
namespace {

using testing::dict;

constexpr std::string_view kBodyStart =
    "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
    "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:spec=\"2.0.2\" style=\"font-size:";

struct RichText {
    std::string ds;
    std::string rc;
    bool rc_utf16 = false;
};

RichText rich_text(cos::Dictionary d) {
    write_rich_text(d);
    const auto ds = d.get("DS")->as_string();
    const auto rc = d.get("RC")->as_string();
    return {cos::decode_text_string(ds->view()), cos::decode_text_string(rc->view()), rc->bytes.starts_with("\xfe\xff")};
}

std::string paragraphs(const std::string& rc) {
    const std::size_t start = rc.find("\">") + 2;
    return rc.substr(start, rc.size() - start - std::string_view("</body>").size());
}

TEST(RichText, StyleAndParagraphs) {
    const RichText t = rich_text(dict("<< /Contents (a\r\nb) /Q 2 /DA (0 0 1 rg /Helv 14 Tf) >>"));
    EXPECT_EQ(t.ds, "font: Helvetica 14pt; text-align:right; color:#0000FF");
    EXPECT_EQ(t.rc, std::string(kBodyStart) +
                        "14pt;text-align:right;color:#0000FF;font-weight:normal;font-style:normal;"
                        "font-family:Helvetica;font-stretch:normal\"><p dir=\"ltr\">a</p><p dir=\"ltr\">b</p></body>");
    EXPECT_FALSE(t.rc_utf16);

    struct Case {
        std::string text;
        std::string ds;
        std::string paragraphs;
    };
    const Case cases[] = {
        {"<< /Contents (x < y & z \"q\" 'a' >) >>", "font: Helvetica 12pt; text-align:left; color:#000000",
         "<p dir=\"ltr\">x &lt; y &amp; z &quot;q&quot; 'a' &gt;</p>"},
        {"<< >>", "font: Helvetica 12pt; text-align:left; color:#000000", "<p dir=\"ltr\"></p>"},
        {"<< /Contents 5 0 R >>", "font: Helvetica 12pt; text-align:left; color:#000000", "<p dir=\"ltr\"></p>"},
        {"<< /Contents (a\n) /Q 1.0 /DA (1 0.5 0 rg) >>", "font: Helvetica 12pt; text-align:center; color:#FF8000",
         "<p dir=\"ltr\">a</p><p dir=\"ltr\"></p>"},
        {"<< /Contents <61 0D 0D 0A 0D 62> /Q 5 /DA (/Helv 1000 Tf) >>", "font: Helvetica 400pt; text-align:left; color:#000000",
         "<p dir=\"ltr\">a</p><p dir=\"ltr\">\rb</p>"},
        {"<< /Q (1) /DA (0.2 g /Helv 9.1234 Tf) >>", "font: Helvetica 9.123pt; text-align:left; color:#333333",
         "<p dir=\"ltr\"></p>"},
        {"<< /DA (/Helv 10.5 Tf) >>", "font: Helvetica 10.5pt; text-align:left; color:#000000", "<p dir=\"ltr\"></p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RichText r = rich_text(dict(c.text));
        EXPECT_EQ(r.ds, c.ds);
        EXPECT_EQ(paragraphs(r.rc), c.paragraphs);
    }
}

TEST(RichText, NonAsciiTextIsStoredAsUtf16) {
    const RichText t = rich_text(dict("<< /Contents <FEFF00E9 4E2D> >>"));
    EXPECT_TRUE(t.rc_utf16);
    EXPECT_EQ(paragraphs(t.rc), "<p dir=\"ltr\">\u00E9\u4E2D</p>");
}

TEST(RichText, ControlsXmlCannotHoldAreLeftOutOfRcOnly) {
    cos::Dictionary d = dict("<< /Contents <FEFF 0001 0008 0041 0009 0042 000D 0043 001B 001F 000A 0044 000C> >>");
    const cos::Object contents = *d.get("Contents");
    write_rich_text(d);
    EXPECT_EQ(*d.get("Contents"), contents);
    const std::string rc = cos::decode_text_string(d.get("RC")->as_string()->view());
    EXPECT_EQ(paragraphs(rc), "<p dir=\"ltr\">A\tB\rC</p><p dir=\"ltr\">D</p>");

    cos::Dictionary nonchars = dict("<< /Contents <FEFF0041 FFFE FFFF 0042> >>");
    write_rich_text(nonchars);
    EXPECT_EQ(paragraphs(cos::decode_text_string(nonchars.get("RC")->as_string()->view())), "<p dir=\"ltr\">AB</p>");
}

TEST(RichText, XmllintAcceptsWhatIsWritten) {
    if (!testing::have_tool("xmllint")) GTEST_SKIP() << "xmllint not installed";
    const testing::TempDir dir;
    const std::string texts[] = {
        "<< /Contents (plain) >>",
        "<< /Contents (x < y & z \"quoted\" \\(1\\) >) /Q 1 >>",
        "<< /Contents <FEFF00E9 4E2D 0001 0008 000B 000C 001F FFFE 0041> >>",
        "<< /Contents (\r\n\r\n) >>",
        "<< >>",
    };
    int n = 0;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const RichText t = rich_text(dict(text));
        const auto file = dir.write("rc" + std::to_string(n++) + ".xml", t.rc);
        const auto check = testing::run_command("xmllint --noout '" + file.string() + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_EQ(check.output, "");
    }
}

}  // namespace
}  // namespace zantorel::annot
