#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "print_fixture.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"
#include "zantorel/print/printing.hpp"

namespace print_test {
namespace {

using tavrin::print::FakePrintService;

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp_.path.empty());
        ::setenv("TMPDIR", tmp_.path.c_str(), 1);
        fake_.add_printer("Office", FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400},
                                                                      {"psk:ISOA4", 210000, 297000}}));
        fake_.default_name = "Office";
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(tmp_.path));
        ::unsetenv("TMPDIR");
    }

    TempDir tmp_;
    FakePrintService fake_;
};

TEST_F(PrintingTest, ThePrintReadyPdfOfADocumentIsSentAsItIs) {
    // Three pages two to a sheet on Letter: two sheets.
    const Document doc = pages_doc(3);
    auto ready = print::build_print_document(doc, print_options({0, 1, 2}, print::pages_per_sheet_layout(2)));
    ASSERT_TRUE(ready) << ready.error().message();
    const base::SharedBytes bytes(std::move(*ready));
    print::PrintJobSettings settings;
    settings.document_name = "Minutes.pdf";
    settings.copies = 4;
    const auto sent = print::send_to_printer(bytes, settings, fake_);
    ASSERT_TRUE(sent) << sent.error().message();
    EXPECT_EQ(*sent, "spooled 2 sheet(s)");
    ASSERT_EQ(fake_.printed.size(), 1u);
    EXPECT_EQ(fake_.printed[0].bytes, std::string(base::as_chars(bytes.view())));
    EXPECT_EQ(fake_.printed[0].path.filename(), "Minutes.pdf");
}

TEST_F(PrintingTest, FailuresAreCarriedAsPrintingMessages) {
    const Document doc = pages_doc(1);
    auto ready = print::build_print_document(doc, print_options({0}, {}, {595.28, 841.89}));
    ASSERT_TRUE(ready);
    fake_.capabilities["Office"] = FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}});
    const auto refused = print::send_to_printer(base::SharedBytes(std::move(*ready)), {}, fake_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), print::PageRangeError::Kind::Printing);
    EXPECT_EQ(refused.error().message(),
              "Office has no 8.27 × 11.69 inch paper; choose a paper size it has, or add this one in its driver");
    // The back end's messages are not translated.
    EXPECT_EQ(refused.error().localized([](std::string_view) { return std::string("translated"); }),
              refused.error().message());

    EXPECT_EQ(print::list_printers(fake_), (std::vector<print::PrinterEntry>{{"Office", true, false}}));
    EXPECT_TRUE(print::open_printer_preferences("Office", fake_));
    const auto not_a_name = print::open_printer_preferences("", fake_);
    ASSERT_FALSE(not_a_name);
    EXPECT_EQ(not_a_name.error(), print::PageRangeError::printing("not a printer name"));
    EXPECT_EQ(fake_.preferences_opened, (std::vector<std::string>{"Office"}));
}

}  // namespace
}  // namespace print_test
