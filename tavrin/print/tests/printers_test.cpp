#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrin/print/job/printers.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"
#include "zantorel/base/gcc_diagnostics.hpp"

namespace tavrin::print {
namespace {

std::string listed(const std::vector<PrinterEntry>& entries) {
    std::string out;
    for (const PrinterEntry& e : entries) {
        out += out.empty() ? "" : " ";
        out += e.name + (e.is_default ? "*" : "") +
               (e.two_sided ? (*e.two_sided ? "[2]" : "[1]") : "[?]");
    }
    return out;
}

// GCC 12 at -O3 follows the paper built here into its unset optional name and says the
// name's string may be used uninitialized.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
std::string with_duplex(std::vector<std::string> options) {
    return FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}}, std::move(options));
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

TEST(PrinterListTest, SortedByBytesWithoutRepeatsOrBlankNames) {
    FakePrintService fake;
    fake.add_printer("b", with_duplex({"psk:OneSided", "psk:TwoSidedShortEdge"}));
    fake.add_printer("A", with_duplex({"psk:OneSided"}));
    fake.add_printer("a", with_duplex({}));
    fake.printers.push_back({"A", "A", ""});
    fake.printers.push_back({"   ", "   ", ""});
    fake.printers.push_back({"", "", ""});
    fake.printers.push_back({"Z/2", "Z", "2"});  // no capabilities
    fake.default_name = "a";
    EXPECT_EQ(listed(list_printers(fake)), "A[1] Z/2[?] a*[1] b[2]");
    fake.default_name.reset();
    EXPECT_EQ(listed(list_printers(fake)), "A[1] Z/2[?] a[1] b[2]");
    fake.default_name = "";
    EXPECT_EQ(listed(list_printers(fake)), "A[1] Z/2[?] a[1] b[2]");

    fake.enumerate_error = ServiceError{"Failed to enumerate printers", {}};
    EXPECT_TRUE(list_printers(fake).empty());
}

TEST(PrinterListTest, TwoSidedFromTheDuplexFeatureOnly) {
    FakePrintService fake;
    const PrinterRecord printer{"P", "P", ""};
    fake.printers = {printer};
    EXPECT_EQ(printer_two_sided(fake, printer), std::nullopt);
    fake.capabilities["P"] = "<broken";
    EXPECT_EQ(printer_two_sided(fake, printer), std::nullopt);
    fake.capabilities["P"] = with_duplex({"psk:OneSided"});
    EXPECT_EQ(printer_two_sided(fake, printer), false);
    fake.capabilities["P"] = with_duplex({"psk:OneSided", "fake:TwoSidedBooklet"});
    EXPECT_EQ(printer_two_sided(fake, printer), true);
    fake.capabilities["P"] = with_duplex({});
    EXPECT_EQ(printer_two_sided(fake, printer), false);
    // A feature of the same local name in another namespace is not the duplex feature.
    std::string other = with_duplex({"psk:TwoSidedLongEdge"});
    other.replace(other.find("psk:JobDuplex"), 4, "fake:");
    fake.capabilities["P"] = other;
    EXPECT_EQ(printer_two_sided(fake, printer), false);
}

TEST(PrinterPreferencesTest, NamesAreCheckedBeforeAnythingStarts) {
    FakePrintService fake;
    for (const std::string& name : {std::string(), std::string("Say \"hi\""), std::string("tab\there"),
                                    std::string("line\nfeed"), std::string("nul\0x", 5), std::string("c1\xC2\x85")}) {
        const auto result = open_printer_preferences(fake, name);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "not a printer name");
    }
    EXPECT_TRUE(fake.calls.empty());

    EXPECT_TRUE(open_printer_preferences(fake, "Office Laser/duplex"));
    EXPECT_EQ(fake.preferences_opened, (std::vector<std::string>{"Office Laser/duplex"}));
    fake.preferences_error = "xdg-open couldn't be started: No such file or directory";
    EXPECT_EQ(open_printer_preferences(fake, "Office").error().message,
              "the printer's preferences could not be opened: xdg-open couldn't be started: No such file or directory");
}

}  // namespace
}  // namespace tavrin::print
