#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "tavrin/print/ticket/ticket.hpp"
#include "ticket/schema.hpp"
#include "ticket/xml.hpp"

namespace tavrin::print {
namespace {

std::string fixture(const std::string& name) { return print_test::read_text(std::string(ZT_TEST_DIR) + "/data/" + name); }

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [key, value] : pairs)
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
            text.replace(at, key.size(), value);
    return text;
}

// The driver's merged ticket with its paper, orientation options and scaling feature.
std::string merged(const std::string& width = "215900", const std::string& height = "279400",
                   const std::string& orientation = "<ns0:Option name=\"kw:Portrait\"/>",
                   const std::string& scaling = "<ns0:Feature name=\"kw:PageScaling\"><ns0:Option name=\"kw:None\"/>"
                                                "</ns0:Feature>") {
    return replaced(fixture("merged_ticket.xml"),
                    {{"@WIDTH@", width}, {"@HEIGHT@", height}, {"@ORIENTATION@", orientation}, {"@SCALING@", scaling}});
}

const ExpectedPaper kLetter{true, 215900, 279400};

std::string check(const std::string& text, const ExpectedPaper& expected = kLetter, bool landscape = false) {
    const auto result = check_merged_ticket(text, expected, landscape);
    if (!result) return result.error();
    return std::to_string(result->first) + " x " + std::to_string(result->second);
}

const std::string kNoPaper = "the printer's driver did not confirm the paper size; nothing was sent";
const std::string kRoll = "the printer's driver gave a paper without a size (a roll?); nothing was sent";
const std::string kChanged = "the printer's driver changed the paper size; nothing was sent (choose a paper size it has)";
const std::string kOrientation = "the printer's driver changed the orientation; nothing was sent";
const std::string kScales = "the printer's driver would scale the sheets; nothing was sent";

TEST(PrintTicketTest, TicketTextLineByLine) {
    PrintJobSettings settings;
    settings.copies = 3;
    settings.collate = false;
    settings.monochrome = true;
    settings.duplex = Duplex::TwoSidedShortEdge;
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<psf:PrintTicket version=\"1\" "
        "xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
        "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n"
        " <psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">3</psf:Value>"
        "</psf:ParameterInit>\n"
        " <psf:Feature name=\"psk:DocumentCollate\"><psf:Option name=\"psk:Uncollated\"/></psf:Feature>\n"
        " <psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"psk:TwoSidedShortEdge\"/>"
        "</psf:Feature>\n"
        " <psf:Feature name=\"psk:PageOutputColor\"><psf:Option name=\"psk:Monochrome\"/></psf:Feature>\n"
        " <psf:Feature name=\"psk:PageScaling\"><psf:Option name=\"psk:None\"/></psf:Feature>\n"
        " <psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Landscape\"/></psf:Feature>\n"
        "</psf:PrintTicket>";
    EXPECT_EQ(build_print_ticket(settings, true), expected);

    // Without a two-sided choice there are eight lines; the defaults are collated,
    // colour and portrait. The text is XML whose features our lookups find.
    const std::string plain = build_print_ticket(PrintJobSettings{}, false);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 7);
    EXPECT_EQ(plain.find("JobDuplexAllDocumentsContiguously"), std::string::npos);
    auto doc = xml::parse(plain);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_TRUE(has_keyword_name(first_option(find_feature(doc->get(), "DocumentCollate")), "Collated"));
    EXPECT_TRUE(has_keyword_name(first_option(find_feature(doc->get(), "PageOutputColor")), "Color"));
    EXPECT_TRUE(has_keyword_name(first_option(find_feature(doc->get(), "PageOrientation")), "Portrait"));

    print_test::TempFolder folder;
    print_test::write_text(folder / "ticket.xml", build_print_ticket(settings, true));
    const auto lint = print_test::run("xmllint --noout " + print_test::shell_quoted(folder / "ticket.xml"));
    EXPECT_TRUE(lint.ok()) << lint.output;
}

TEST(PrintTicketTest, CopiesAreOneTo999) {
    for (const auto& [copies, text] : std::vector<std::pair<std::uint32_t, std::string>>{
             {0, "1"}, {1, "1"}, {999, "999"}, {1000, "999"}, {4294967295u, "999"}}) {
        PrintJobSettings settings;
        settings.copies = copies;
        EXPECT_NE(build_print_ticket(settings, false).find("\"xsd:integer\">" + text + "</psf:Value>"),
                  std::string::npos)
            << copies;
    }
}

TEST(PrintTicketTest, PaperCheck) {
    // Kept, also turned; the answer is the driver's own order.
    EXPECT_EQ(check(merged()), "215900 x 279400");
    EXPECT_EQ(check(merged("279400", "215900")), "279400 x 215900");
    // 250 micrometres either way pass; 251 on either side refuses, in both orientations.
    EXPECT_EQ(check(merged("216150", "279150")), "216150 x 279150");
    EXPECT_EQ(check(merged("216151", "279400")), kChanged);
    EXPECT_EQ(check(merged("215900", "279651")), kChanged);
    EXPECT_EQ(check(merged("279651", "215900")), kChanged);
    EXPECT_EQ(check(merged("210000", "297000")), kChanged);
    // Nothing chosen: any size will do.
    EXPECT_EQ(check(merged("210000", "297000"), ExpectedPaper{}), "210000 x 297000");
    // No usable size: a parameter, zero, or a value that is not a number.
    const std::string roll = replaced(merged(), {{"<ns0:Value xsi:type=\"xsd:integer\">215900</ns0:Value>",
                                                  "<ns0:ParameterRef name=\"drv:RollWidth\"/>"}});
    EXPECT_EQ(check(roll), kRoll);
    EXPECT_EQ(check(roll, ExpectedPaper{}), kRoll);
    EXPECT_EQ(check(merged("0")), kRoll);
    for (const char* value : {"-5", "", "12a", "+", "4294967296", "1 2"})
        EXPECT_EQ(check(merged(value)), kRoll) << value;
    for (const char* value : {"+215900", " 215900\n", "\t+215900 "})
        EXPECT_EQ(check(merged(value)), "215900 x 279400") << value;
    // Only a feature right below the root is the paper.
    EXPECT_EQ(check(replaced(merged(), {{"<ns0:Feature name=\"kw:PageMediaSize\">",
                                         "<ns0:Feature name=\"drv:Box\"><ns0:Feature name=\"kw:PageMediaSize\">"},
                                        {"</ns0:Option>\n  </ns0:Feature>", "</ns0:Option></ns0:Feature></ns0:Feature>"}})),
              kNoPaper);
    // The first property of a name counts, even without a usable value.
    EXPECT_EQ(check(replaced(merged(), {{"<ns0:ScoredProperty name=\"kw:MediaSizeWidth\">",
                                         "<ns0:ScoredProperty name=\"kw:MediaSizeWidth\"/>"
                                         "<ns0:ScoredProperty name=\"kw:MediaSizeWidth\">"}})),
              kRoll);
}

TEST(PrintTicketTest, OrientationAndScalingChecks) {
    EXPECT_EQ(check(merged("215900", "279400", "<ns0:Option name=\"kw:Landscape\"/>"), kLetter, true),
              "215900 x 279400");
    EXPECT_EQ(check(merged("215900", "279400", "<ns0:Option name=\"kw:Landscape\"/>")), kOrientation);
    EXPECT_EQ(check(merged("215900", "279400", "")), kOrientation);
    EXPECT_EQ(check(merged("215900", "279400", "<ns0:Option name=\"drv:Portrait\"/>")), kOrientation);
    EXPECT_EQ(check(merged("215900", "279400", "<ns0:Option name=\"nowhere:Portrait\"/>")), kOrientation);
    EXPECT_EQ(check(merged("215900", "279400", "<ns0:Option name=\"Portrait\"/>")), kOrientation);
    // Only the first option counts.
    EXPECT_EQ(check(merged("215900", "279400",
                           "<ns0:Option name=\"kw:Landscape\"/><ns0:Option name=\"kw:Portrait\"/>")),
              kOrientation);
    EXPECT_EQ(check(replaced(merged(), {{"<ns0:Feature name=\"kw:PageOrientation\">", "<ns0:Feature name=\"kw:X\">"}})),
              kOrientation);

    const std::string portrait = "<ns0:Option name=\"kw:Portrait\"/>";
    EXPECT_EQ(check(merged("215900", "279400", portrait, "")), "215900 x 279400");
    EXPECT_EQ(check(merged("215900", "279400", portrait,
                           "<ns0:Feature name=\"kw:PageScaling\"><ns0:Option name=\"drv:None\"/></ns0:Feature>")),
              "215900 x 279400");
    EXPECT_EQ(check(merged("215900", "279400", portrait,
                           "<ns0:Feature name=\"kw:PageScaling\"><ns0:Option name=\"None\"/>"
                           "<ns0:Option name=\"kw:FitApplicationMediaSizeToPageImageableSize\"/></ns0:Feature>")),
              "215900 x 279400");
    EXPECT_EQ(check(merged("215900", "279400", portrait,
                           "<ns0:Feature name=\"kw:PageScaling\"><ns0:Option "
                           "name=\"kw:FitApplicationMediaSizeToPageImageableSize\"/></ns0:Feature>")),
              kScales);
    EXPECT_EQ(check(merged("215900", "279400", portrait,
                           "<ns0:Feature name=\"kw:PageScaling\"><ns0:Option name=\"kw:NoneAtAll\"/></ns0:Feature>")),
              kScales);
}

TEST(PrintTicketTest, TextsThatAreNotTicketsFailWithTheReadersWords) {
    EXPECT_EQ(check("<a><b></a>"), "line 1: Opening and ending tag mismatch: b line 1 and a");
    EXPECT_EQ(check(""), "the XML text is empty");
    EXPECT_EQ(check("<a>"), "line 1: Premature end of data in tag a line 1");
    EXPECT_EQ(check("<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"), "document type declarations are not allowed");
    EXPECT_EQ(check("<a>&x;</a>"), "line 1: Entity 'x' not defined");
    EXPECT_EQ(check("<a/>" + std::string(5 * 1024 * 1024, ' ')), "the XML text is larger than 4 MiB");
    // Deep nesting is refused by the reader, not followed down the stack.
    std::string deep;
    for (int i = 0; i < 100'000; ++i) deep += "<a>";
    EXPECT_TRUE(check(deep).starts_with("line 1: Excessive depth in document")) << check(deep);
}

TEST(PrintTicketTest, ImageableMargin) {
    const std::string capabilities = fixture("capabilities.xml");
    EXPECT_EQ(imageable_margin(capabilities), 5000u);
    // Right 215900 − 4233 − 207434 = 4233, bottom 279400 − 5000 − 270000 = 4400: the
    // largest is the top; with a wider bottom margin that one wins.
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{">270000<", ">260000<"}})), 14400u);
    // Origin and extent past the paper, a missing part, or text that is not XML.
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{">207434<", ">211668<"}})), std::nullopt);
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{">4233<", ">215901<"}})), std::nullopt);
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{"psk:OriginHeight", "psk:OriginDepth"}})), std::nullopt);
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{"psk:ImageableArea", "psk:ImageableZone"}})), std::nullopt);
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{"psk:PageImageableSize", "psk:PageSize"}})), std::nullopt);
    EXPECT_EQ(imageable_margin("not xml"), std::nullopt);
    // Exactly the paper: no margin at all.
    EXPECT_EQ(imageable_margin(replaced(capabilities, {{">4233<", ">0<"}, {">5000<", ">0<"},
                                                       {">207434<", ">215900<"}, {">270000<", ">279400<"}})),
              0u);
}

TEST(PrintTicketTest, KeywordNamesNeedTheKeywordsNamespaceWhereTheyStand) {
    const std::string text =
        "<r xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\">"
        "<e name=\"k:A\"/><e name=\"x:A\"/><e name=\"A\"/><e name=\"k:a\"/><e/>"
        "<g xmlns:k=\"urn:other\"><e name=\"k:A\"/></g><e name=\":A\"/></r>";
    auto doc = xml::parse(text);
    ASSERT_TRUE(doc) << doc.error();
    std::vector<bool> found;
    for (xmlNode* n = xml::root(doc->get()); n; n = xml::next_in_subtree(n, xml::root(doc->get())))
        if (n->type == XML_ELEMENT_NODE && xml::text_of(n->name) == "e") found.push_back(has_keyword_name(n, "A"));
    EXPECT_EQ(found, (std::vector<bool>{true, false, false, false, false, false, false}));
}

}  // namespace
}  // namespace tavrin::print
