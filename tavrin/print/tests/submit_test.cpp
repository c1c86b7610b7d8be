#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "outside_tools.hpp"
#include "ready_pdfs.hpp"
#include "tavrin/print/job/submit.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"

namespace tavrin::print {
namespace {

using print_test::SheetSpec;

const std::string kLetterOption = "psk:NorthAmericaLetter";

// Each test prints with its own temporary folder, which must be empty afterwards.
class SubmitTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
        fake_.add_printer("Office", FakePrintService::capabilities_of({{kLetterOption, 215900, 279400},
                                                                      {"psk:ISOA4", 210000, 297000}}));
        fake_.default_name = "Office";
        settings_.document_name = "Quarterly report.pdf";
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(tmp_.path())) << "a job folder was left behind";
        ::unsetenv("TMPDIR");
    }

    std::string submit(const print_test::PdfText& pdf) {
        const auto result = submit_print_job(fake_, pdf.bytes(), settings_);
        return result ? *result : result.error().message;
    }

    print_test::TempFolder tmp_;
    FakePrintService fake_;
    PrintJobSettings settings_;
};

TEST_F(SubmitTest, ThreeSheetsAreOneJobOnTheDefaultPrinter) {
    settings_.copies = 5;
    const print_test::PdfText pdf = print_test::letter_sheets(3);
    EXPECT_EQ(submit(pdf), "spooled 3 sheet(s)");
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"enumerate", "default", "capabilities Office", "merge Office",
                                                     "print Office Quarterly report.pdf"}));
    ASSERT_EQ(fake_.printed.size(), 1u);
    const FakePrintService::PrintedJob& job = fake_.printed[0];
    // Sheets of the paper's size are printed from the print-ready bytes as they are.
    EXPECT_EQ(job.bytes, pdf.text());
    EXPECT_EQ(job.ticket, fake_.merged_tickets.at(0));
    EXPECT_NE(job.ticket.find(">5</psf:Value>"), std::string::npos);
    EXPECT_EQ(job.job_name, "Quarterly report.pdf");
    EXPECT_EQ(job.thread_name, "print job");
    EXPECT_EQ(job.file_mode, 0600u);
    EXPECT_EQ(job.folder_mode, 0700u);
    EXPECT_EQ(job.path.parent_path().parent_path(), tmp_.path());
    EXPECT_TRUE(job.path.parent_path().filename().string().starts_with("tavrin-print-"));
    EXPECT_EQ(job.path.parent_path().filename().string().size(), 19u);
}

TEST_F(SubmitTest, RefusalsBeforeAnyPrinterIsAsked) {
    EXPECT_EQ(submit(print_test::PdfText()), "the print-ready PDF could not be read for printing: no cross-reference table");
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(submit(print_test::sheets_pdf({})), "the print-ready PDF has no pages");
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(submit(print_test::sheets_pdf({{612, 792, 0}, {595.28, 841.89, 0}})),
              "Windows prints one paper size per job: sheet 2 is 8.27 × 11.69 in, the job's paper 8.50 × 11.00 in; "
              "print the sheets of each size separately");
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(SubmitTest, ChoosingThePrinter) {
    const print_test::PdfText pdf = print_test::letter_sheets(1);
    fake_.default_name.reset();
    EXPECT_EQ(submit(pdf), "there is no default printer; choose a printer");
    fake_.default_name = "";
    EXPECT_EQ(submit(pdf), "there is no default printer; choose a printer");
    // A printer named is used without a default, but names must match byte for byte.
    settings_.printer = "Office";
    EXPECT_EQ(submit(pdf), "spooled 1 sheet(s)");
    fake_.printers = {{"office", "office", ""}};
    settings_.printer = "Office";
    EXPECT_EQ(submit(pdf), "the printer is not available: Office (reopen Print to refresh the list)");
    fake_.enumerate_error = ServiceError{"Failed to enumerate printers", {"Bad file descriptor"}};
    EXPECT_EQ(submit(pdf), "Failed to enumerate printers: Bad file descriptor");
}

TEST_F(SubmitTest, TheFirstSheetDecidesTheOrientation) {
    fake_.capabilities["Office"] = FakePrintService::capabilities_of(
        {{kLetterOption, 215900, 279400}, {"fake:Square", 215900, 216041}});
    const auto orientation = [&](const std::vector<SheetSpec>& sheets) {
        fake_.merged_tickets.clear();
        const std::string result = submit(print_test::sheets_pdf(sheets));
        if (fake_.merged_tickets.empty()) return result;
        return fake_.merged_tickets[0].find("psk:Landscape") != std::string::npos ? std::string("landscape")
                                                                                   : std::string("portrait");
    };
    EXPECT_EQ(orientation({{612, 792, 90}}), "landscape");
    EXPECT_EQ(orientation({{612, 792, 270}, {792, 612, 0}}), "landscape");
    EXPECT_EQ(orientation({{792, 612, 0}}), "landscape");
    EXPECT_EQ(orientation({{612, 792, 180}}), "portrait");
    EXPECT_EQ(orientation({{612, 612.4, 0}}), "portrait");
    // A landscape job prints its sheets as they are: the paper is the sheet's.
    EXPECT_EQ(fake_.printed.at(1).bytes, print_test::sheets_pdf({{612, 792, 270}, {792, 612, 0}}).text());
}

TEST_F(SubmitTest, FittingPlacesMixedSizesOnTheDriversPaper) {
    settings_.fit_to_paper = true;
    fake_.ticket_capabilities["Office"] = FakePrintService::capabilities_of(
        {{kLetterOption, 215900, 279400}}, {}, true, std::array<std::uint32_t, 4>{6350, 12700, 6350, 12700});
    const print_test::PdfText pdf = print_test::sheets_pdf({{612, 792, 0}, {595.28, 841.89, 0}, {1224, 792, 0}});
    EXPECT_EQ(submit(pdf), "spooled 3 sheet(s)");
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"enumerate", "default", "capabilities Office", "merge Office",
                                                     "capabilities-for-ticket Office",
                                                     "print Office Quarterly report.pdf"}));
    ASSERT_EQ(fake_.printed.size(), 1u);
    const std::string& job = fake_.printed[0].bytes;
    ASSERT_TRUE(job.starts_with(pdf.text()));
    const auto read_back = read_print_ready_pdf(base::SharedBytes::copy_of(job));
    ASSERT_TRUE(read_back) << read_back.error();
    // Every sheet is on Letter now (the wide one turned), inside the half-inch margin.
    std::vector<std::string> boxes;
    for (const ReadyPage& page : read_back->pages)
        boxes.push_back(std::to_string(static_cast<int>(page.box.x1)) + "x" +
                        std::to_string(static_cast<int>(page.box.y1)) + "r" + std::to_string(page.rotation));
    EXPECT_EQ(boxes, (std::vector<std::string>{"612x792r0", "612x792r0", "792x612r270"}));
    EXPECT_NE(job.find("q 0.8824 0 0 0.8824 36 46.5882 cm 0 0 612 792 re W n"), std::string::npos);
    print_test::TempFolder out;
    print_test::write_text(out / "job.pdf", job);
    const auto check = print_test::run("qpdf --check " + print_test::shell_quoted(out / "job.pdf"));
    EXPECT_TRUE(check.ok()) << check.output;
}

TEST_F(SubmitTest, FailuresOnTheWorkerLeaveNothingBehind) {
    const print_test::PdfText pdf = print_test::letter_sheets(2);
    // The driver's refusal: nothing is written or printed.
    fake_.merge = [](const PrinterRecord&, std::string_view ticket) -> ServiceResult<std::string> {
        std::string merged(ticket);
        merged.replace(merged.find("psk:Portrait"), 12, "psk:Landscape");
        return merged;
    };
    EXPECT_EQ(submit(pdf), "the printer's driver changed the orientation; nothing was sent");
    EXPECT_TRUE(fake_.printed.empty());
    fake_.merge = nullptr;

    fake_.print_error = ServiceError{"Failed to start job", {"Destination \"Office\" is not accepting jobs."}};
    EXPECT_EQ(submit(pdf), "Failed to start job: Destination \"Office\" is not accepting jobs.");
    fake_.print_error.reset();

    for (const auto operation : {FakePrintService::Operation::Merge, FakePrintService::Operation::Print}) {
        fake_.throw_in = operation;
        EXPECT_EQ(submit(pdf), "the print job stopped unexpectedly; check the printer's queue before printing again");
    }
    fake_.throw_in = FakePrintService::Operation::None;
    EXPECT_EQ(submit(pdf), "spooled 2 sheet(s)");
}

TEST_F(SubmitTest, AJobFolderThatCannotBeMade) {
    ::setenv("TMPDIR", (tmp_.path() / "missing").c_str(), 1);
    EXPECT_EQ(submit(print_test::letter_sheets(1)), "the print job could not be written: No such file or directory");
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"enumerate", "default"}));
}

TEST_F(SubmitTest, TheJobFileIsNeverWrittenThroughSomethingAlreadyThere) {
    const print_test::PdfText pdf = print_test::letter_sheets(1);
    const auto ready = read_print_ready_pdf(pdf.bytes());
    ASSERT_TRUE(ready);
    const base::SharedBytes bytes = pdf.bytes();
    const PrinterRecord office{"Office", "Office", ""};
    const std::filesystem::path taken = tmp_ / "taken.pdf";
    const std::filesystem::path link = tmp_ / "link.pdf";
    print_test::write_text(taken, "someone else's");
    std::filesystem::create_symlink(tmp_ / "elsewhere.pdf", link);
    for (const auto& path : {taken, link}) {
        const JobContext context{office, path, settings_, *ready, bytes, 612, 792, false};
        const auto result = run_print_job(fake_, context);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "the print job could not be written: File exists");
    }
    EXPECT_EQ(print_test::read_text(taken), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "elsewhere.pdf"));
    EXPECT_TRUE(fake_.printed.empty());
    std::filesystem::remove(taken);
    std::filesystem::remove(link);
}

}  // namespace
}  // namespace tavrin::print
