// The discovery and print job threads over a scripted printing service, and the order
// and texts of the answers the frame takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pdf_text.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"
#include "zantorel/gui/printing/workers.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::printing {
namespace {

using tavrin::print::FakePrintService;

TEST(DiscoveryTest, SendsTheListAndAsksForARepaint) {
    FakePrintService fake;
    fake.printers = {{"Office", "Office", ""}, {"Laser", "Laser", ""}};
    fake.default_name = "Office";
    DiscoveryChannel channel;
    auto repainter = std::make_shared<testing::FakeRepainter>();
    std::thread(printer_discovery_worker, channel.sender(), listing_over(fake), repainter).join();
    auto received = channel.try_receive();
    ASSERT_TRUE(std::holds_alternative<std::vector<PrinterInfo>>(received));
    const auto& list = std::get<std::vector<PrinterInfo>>(received);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Laser");
    EXPECT_TRUE(list[1].is_default);
    EXPECT_TRUE(list[0].takes_duplex) << "unknown capabilities count as taking them";
    EXPECT_EQ(repainter->repaints(), 1);
    EXPECT_TRUE(std::holds_alternative<DiscoveryChannel::Closed>(channel.try_receive()));
}

TEST(PrintJobTest, AnswersInStartOrderWithTheirTexts) {
    FakePrintService ok, failing, throwing;
    ok.add_printer("Office", FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}}));
    ok.default_name = "Office";
    failing.printers = ok.printers;
    failing.capabilities = ok.capabilities;
    failing.default_name = "Office";
    failing.print_error = tavrin::print::ServiceError{"The printer is out of paper", {}};
    throwing.printers = ok.printers;
    throwing.capabilities = ok.capabilities;
    throwing.default_name = "Office";
    throwing.throw_in = FakePrintService::Operation::Print;

    // A one-page print-ready file on Letter, with its cross-reference table.
    print_test::PdfText pdf;
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.classic("/Size 4 /Root 1 0 R");
    const base::SharedBytes bytes = pdf.bytes();
    tavrin::print::PrintJobSettings job;
    job.document_name = "a.pdf";
    job.printer = "Office";

    std::vector<PrintJobEntry> jobs(4);
    jobs[0].printer = "Office";
    jobs[1].printer = "Second";
    jobs[2].printer = "Third";
    jobs[3].printer = "Still printing";
    auto repainter = std::make_shared<testing::FakeRepainter>();
    // Started in order, the last one finishes first.
    std::thread(print_job_worker, jobs[2].result.sender(), "Third", bytes, job, repainter, std::ref(throwing)).join();
    std::thread(print_job_worker, jobs[1].result.sender(), "Second", bytes, job, repainter, std::ref(failing)).join();
    std::thread(print_job_worker, jobs[0].result.sender(), "Office", bytes, job, repainter, std::ref(ok)).join();
    auto held = std::make_unique<PrintJobChannel::Sender>(jobs[3].result.sender());

    const std::vector<FinishedPrintJob> finished = take_finished_print_jobs(jobs);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].printer, "Office");
    EXPECT_EQ(print_job_notice(finished[0]), "Sent to Office: spooled 1 sheet(s)");
    EXPECT_EQ(finished[1].printer, "Second");
    ASSERT_FALSE(finished[1].result);
    EXPECT_NE(finished[1].result.error().find("The printer is out of paper"), std::string::npos);
    EXPECT_EQ(print_job_notice(finished[1]), finished[1].result.error()) << "an error is shown as it is";
    EXPECT_TRUE(print_job_notice(finished[2]).starts_with(kPrintJobStopped)) << print_job_notice(finished[2]);
    ASSERT_EQ(jobs.size(), 1u) << "the job still printing stays";
    EXPECT_EQ(jobs[0].printer, "Still printing");
    EXPECT_EQ(repainter->repaints(), 3);
    EXPECT_EQ(print_job_notice({"Laser", std::string()}), "Sent to Laser");
    held.reset();  // a worker gone without an answer
    const auto stopped = take_finished_print_jobs(jobs);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(print_job_notice(stopped[0]), kPrintJobStopped);

    // A job whose receiver is gone: its answer is dropped, nothing breaks.
    std::optional<PrintJobChannel> gone(std::in_place);
    auto sender = gone->sender();
    gone.reset();
    std::thread(print_job_worker, sender, "Office", bytes, job, nullptr, std::ref(ok)).join();
    EXPECT_EQ(ok.printed.size(), 2u);
    EXPECT_TRUE(start_detached([] {}));
}

}  // namespace
}  // namespace zantorel::gui::printing
