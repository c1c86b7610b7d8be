#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "tavrin/print/job/prepare.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"
#include "ticket/schema.hpp"
#include "ticket/xml.hpp"

namespace tavrin::print {
namespace {

std::string fixture(const std::string& name) { return print_test::read_text(std::string(ZT_TEST_DIR) + "/data/" + name); }

const PrinterRecord kOffice{"Office", "Office", ""};

// The options of the features of a ticket, as "Feature=Option" with the option's name
// resolved to "{namespace}local".
std::vector<std::string> features(const std::string& ticket) {
    auto doc = xml::parse(ticket);
    EXPECT_TRUE(doc) << doc.error();
    std::vector<std::string> out;
    if (!doc) return out;
    for (xmlNode* f = xml::first_element_child(xml::root(doc->get())); f; f = xml::next_element_sibling(f)) {
        if (!is_framework(f, "Feature")) continue;
        std::string line = *name_local_part(f) + "=";
        for (xmlNode* o = xml::first_element_child(f); o; o = xml::next_element_sibling(o))
            line += "{" + name_namespace(o).value_or("unbound") + "}" + name_local_part(o).value_or("") + " ";
        out.push_back(line);
    }
    return out;
}

const std::string kPsk = "{http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords}";
const std::string kPrivate = "{http://schemas.example.com/printer/private}";

TEST(JobTicketTest, MediaSizeOptionsOfTheCapabilities) {
    const auto options = read_media_size_options(fixture("capabilities.xml"));
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], (MediaSizeOption{"8.5 x 11", 215900, 279400, true}));
    EXPECT_EQ(options[1], (MediaSizeOption{"Letter", 215900, 279400, false}));
    EXPECT_EQ(options[2], (MediaSizeOption{std::nullopt, 210000, 297000, true}));
    // A display name that is no text, and a width given as a parameter.
    EXPECT_EQ(options[3], (MediaSizeOption{std::nullopt, 0, 0, false}));
    EXPECT_TRUE(read_media_size_options("<not xml").empty());
}

TEST(JobTicketTest, ThePrintersPaperAndNoScalingGoIntoTheTicket) {
    FakePrintService fake;
    fake.add_printer("Office", fixture("capabilities.xml"));
    PrintJobSettings settings;
    settings.copies = 2;
    const auto ticket = prepare_job_ticket(fake, kOffice, settings, 612, 792, false);
    ASSERT_TRUE(ticket) << ticket.error().message;
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"capabilities Office", "merge Office"}));
    ASSERT_EQ(fake.merged_tickets.size(), 1u);
    const std::string& sent = fake.merged_tickets[0];
    EXPECT_EQ(ticket->ticket_xml, sent);
    EXPECT_EQ(ticket->paper_width, 215900u);
    EXPECT_EQ(ticket->paper_height, 279400u);
    // The option displayed as "Letter" wins; it keeps its private name, and the one
    // PageScaling feature holds the printer's own None option.
    EXPECT_EQ(features(sent), (std::vector<std::string>{
                                  "DocumentCollate=" + kPsk + "Collated ",
                                  "PageOutputColor=" + kPsk + "Color ",
                                  "PageOrientation=" + kPsk + "Portrait ",
                                  "PageMediaSize=" + kPrivate + "UserLetter ",
                                  "PageScaling=" + kPsk + "None ",
                              }));
    // The copied option brings the namespaces of the names in its values.
    auto doc = xml::parse(sent);
    ASSERT_TRUE(doc);
    xmlNode* tray = xml::find_in_subtree(xml::root(doc->get()), [](xmlNode* n) {
        return has_qualified_name(n, "http://schemas.example.com/printer/private", "Tray");
    });
    ASSERT_TRUE(tray) << sent;
    xmlNode* value = xml::first_element_child(tray);
    EXPECT_EQ(xml::namespace_of_prefix(value, "ns0000"), "http://schemas.example.com/printer/private");
    EXPECT_EQ(xml::namespace_of_prefix(value, "xsd"), "http://www.w3.org/2001/XMLSchema");
    EXPECT_NE(sent.find("ns0000:Quality"), std::string::npos);
}

TEST(JobTicketTest, OptionNamesKeepTheirNamespacesWhereverTheyWereDeclared) {
    // The keywords under another prefix, a private prefix declared on the feature only,
    // and "psk" bound to something else inside the option.
    const std::string capabilities =
        "<psf:PrintCapabilities xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
        "printschemaframework\" xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\">"
        "<psf:Feature name=\"k:PageMediaSize\" xmlns:p=\"urn:private\">"
        "<psf:Option name=\"k:ISOA4\">"
        "<psf:ScoredProperty name=\"k:MediaSizeWidth\"><psf:Value>210000</psf:Value></psf:ScoredProperty>"
        "<psf:ScoredProperty name=\"k:MediaSizeHeight\"><psf:Value>297000</psf:Value></psf:ScoredProperty>"
        "<psf:Property name=\"p:Weight\" xmlns:psk=\"urn:not-keywords\"><psf:Value>psk:Heavy</psf:Value></psf:Property>"
        "</psf:Option></psf:Feature>"
        "<psf:Feature name=\"k:PageScaling\" xmlns:p=\"urn:private\"><psf:Option name=\"p:None\"/></psf:Feature>"
        "</psf:PrintCapabilities>";
    FakePrintService fake;
    fake.add_printer("Office", capabilities);
    const auto ticket = prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 595.28, 841.89, false);
    ASSERT_TRUE(ticket) << ticket.error().message;
    const std::string& sent = fake.merged_tickets.at(0);
    EXPECT_EQ(features(sent), (std::vector<std::string>{
                                  "DocumentCollate=" + kPsk + "Collated ",
                                  "PageOutputColor=" + kPsk + "Color ",
                                  "PageOrientation=" + kPsk + "Portrait ",
                                  "PageMediaSize=" + kPsk + "ISOA4 ",
                                  "PageScaling={urn:private}None ",
                              }));
    EXPECT_EQ(ticket->paper_width, 210000u);
    auto doc = xml::parse(sent);
    ASSERT_TRUE(doc);
    xmlNode* weight = xml::find_in_subtree(xml::root(doc->get()),
                                           [](xmlNode* n) { return has_qualified_name(n, "urn:private", "Weight"); });
    ASSERT_TRUE(weight) << sent;
    EXPECT_EQ(xml::namespace_of_prefix(weight, "psk"), "urn:not-keywords");
}

TEST(JobTicketTest, NoPaperOfTheSheetsSize) {
    FakePrintService fake;
    fake.add_printer("Office", FakePrintService::capabilities_of({{"psk:ISOA4", 210000, 297000}}));
    const auto refused = prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "Office has no 8.50 × 11.00 inch paper; choose a paper size it has, or add this one in its driver");
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"capabilities Office"}));

    // Fitting goes on without a paper; the driver's paper is what the job gets.
    PrintJobSettings fit;
    fit.fit_to_paper = true;
    fake.merge = [](const PrinterRecord&, std::string_view ticket) -> ServiceResult<std::string> {
        std::string merged(ticket);
        merged.insert(merged.rfind("</psf:PrintTicket>"),
                      "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\">"
                      "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value>210000</psf:Value>"
                      "</psf:ScoredProperty><psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value>297000"
                      "</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>");
        return merged;
    };
    const auto fitted = prepare_job_ticket(fake, kOffice, fit, 612, 792, false);
    ASSERT_TRUE(fitted) << fitted.error().message;
    EXPECT_EQ(fake.merged_tickets.at(0).find("PageMediaSize"), std::string::npos);
    EXPECT_EQ(fitted->paper_width, 210000u);
    EXPECT_EQ(fitted->paper_height, 297000u);
}

TEST(JobTicketTest, ScalingIsLeftAsBuiltWithoutThePrintersNone) {
    FakePrintService fake;
    fake.add_printer("Office", FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}}, {},
                                                                 /*no_scaling=*/false));
    ASSERT_TRUE(prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false));
    const auto list = features(fake.merged_tickets.at(0));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& f) { return f.starts_with("PageScaling="); }),
              1);
    EXPECT_EQ(list.at(2), "PageScaling=" + kPsk + "None ");
}

TEST(JobTicketTest, FailuresOfTheServiceAndOfTheDriver) {
    FakePrintService fake;
    fake.printers = {kOffice};
    const auto no_capabilities = prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false);
    ASSERT_FALSE(no_capabilities);
    EXPECT_EQ(no_capabilities.error().message, "Cannot get print capabilities");

    fake.capabilities["Office"] = "<unclosed>";
    EXPECT_EQ(prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false).error().message,
              "Failed to parse print capabilities: line 1: Premature end of data in tag unclosed line 1");

    fake.capabilities["Office"] = FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}});
    fake.merge = [](const PrinterRecord&, std::string_view) -> ServiceResult<std::string> {
        return std::unexpected(ServiceError{"Failed to merge print tickets", {"the printer is busy", "try again"}});
    };
    EXPECT_EQ(prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false).error().message,
              "Failed to merge print tickets: the printer is busy: try again");

    fake.merge = [](const PrinterRecord&, std::string_view ticket) -> ServiceResult<std::string> {
        return std::string(ticket) + "\xC3";
    };
    const auto not_utf8 = prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false);
    ASSERT_FALSE(not_utf8);
    EXPECT_TRUE(not_utf8.error().message.starts_with("invalid utf-8 sequence at byte ")) << not_utf8.error().message;

    // The driver swapped the paper for A4.
    fake.merge = [](const PrinterRecord&, std::string_view ticket) -> ServiceResult<std::string> {
        std::string merged(ticket);
        for (const auto& [from, to] : {std::pair{">215900<", ">210000<"}, std::pair{">279400<", ">297000<"}})
            merged.replace(merged.find(from), std::string_view(from).size(), to);
        return merged;
    };
    EXPECT_EQ(prepare_job_ticket(fake, kOffice, PrintJobSettings{}, 612, 792, false).error().message,
              "the printer's driver changed the paper size; nothing was sent (choose a paper size it has)");
}

TEST(JobTicketTest, PrintableMargin) {
    FakePrintService fake;
    fake.printers = {kOffice};
    const JobTicket ticket{"<ticket/>", 215900, 279400};
    EXPECT_EQ(printable_margin(fake, kOffice, ticket), 0);
    fake.ticket_capabilities["Office"] = fixture("capabilities.xml");
    EXPECT_DOUBLE_EQ(printable_margin(fake, kOffice, ticket), 5000 * 72.0 / 25400);
    EXPECT_EQ(fake.calls.back(), "capabilities-for-ticket Office");
}

}  // namespace
}  // namespace tavrin::print
