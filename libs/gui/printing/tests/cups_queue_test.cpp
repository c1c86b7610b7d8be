// Printing through a private CUPS scheduler (its queues ZantorelPDF, the default, which
// writes the job's PDF into a file, and LetterOnly): the dialog's printer list, a job
// of pgfmanual's first seven pages four to a sheet, checked with qpdf and pdfinfo, and
// the refusal of A4 sheets on a queue that has only US Letter.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "tavrin/print/service/cups_print_service.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/gui/printing/workers.hpp"
#include "zantorel/print/document.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui::printing {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) { return zantorel::testing::run_tool(command).output; }

class CupsQueueTest : public ::testing::Test {
protected:
    static inline fs::path folder;
    // The environment as it was, given back when the scheduler stops.
    static inline std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    static void SetUpTestSuite() {
        if (!fs::exists("/usr/sbin/cupsd") || !fs::exists("/usr/sbin/lpadmin")) return;
        folder = fs::temp_directory_path() / ("zt-print-dialog-cups-" + std::to_string(::getpid()));
        fs::create_directories(folder / "tmp");
        run("bash '" + std::string(ZT_CUPS_FIXTURE) + "' start '" + folder.string() + "'");
        for (const char* name : {"CUPS_SERVER", "HOME", "TMPDIR", "LPDEST", "PRINTER"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("CUPS_SERVER", (folder / "cups.sock").c_str(), 1);
        ::setenv("HOME", folder.c_str(), 1);
        ::setenv("TMPDIR", (folder / "tmp").c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
    }
    static void TearDownTestSuite() {
        if (folder.empty()) return;
        run("bash '" + std::string(ZT_CUPS_FIXTURE) + "' stop '" + folder.string() + "'");
        for (const auto& [name, value] : saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        fs::remove_all(folder);
    }
    void SetUp() override {
        if (folder.empty() || !fs::exists(folder / "cupsd.pid")) GTEST_SKIP() << "no private cupsd (package cups)";
    }

    // The answer of one job run on its own thread.
    static PrintJobResult print(const base::SharedBytes& bytes, tavrin::print::PrintJobSettings job) {
        PrintJobChannel channel;
        std::thread(print_job_worker, channel.sender(), *job.printer, bytes, job, nullptr,
                    std::ref(tavrin::print::system_print_service()))
            .join();
        auto received = channel.try_receive();
        if (auto* result = std::get_if<PrintJobResult>(&received)) return *result;
        return std::unexpected(std::string("no answer"));
    }

    static base::SharedBytes pgf_sheets(std::pair<double, double> paper) {
        std::ifstream in("/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf", std::ios::binary);
        const base::ByteVec bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto document = cos::Document::open(base::SharedBytes(base::ByteVec(bytes)), std::nullopt);
        EXPECT_TRUE(document);
        PrintDialogState state;
        state.mode = SizingMode::Multiple;
        state.pages_per_sheet = 4;
        state.pages = PagesChoice::Range;
        state.range_text = "1-7";
        auto options = print_options_from_dialog(state, 7, {});
        EXPECT_TRUE(options);
        options->paper = paper;
        auto built = print::build_print_document(*document, *options);
        EXPECT_TRUE(built);
        return base::SharedBytes(std::move(*built));
    }
};

TEST_F(CupsQueueTest, TheDefaultQueuePrintsTwoLetterSheets) {
    const std::vector<PrinterInfo> printers = list_printer_infos(tavrin::print::system_print_service());
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_EQ(printers[0].name, "LetterOnly");
    EXPECT_EQ(printers[1].name, "ZantorelPDF");
    EXPECT_TRUE(printers[1].is_default);
    PrintDialogState state;
    refresh_for_opening(state, printers, false, {});
    EXPECT_EQ(printer_list(state)[1].label, "ZantorelPDF (default)");

    if (!fs::exists("/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf")) GTEST_SKIP() << "pgfmanual.pdf missing";
    tavrin::print::PrintJobSettings job = print_job_from_dialog(state, "pgfmanual.pdf");
    const auto result = print(pgf_sheets({612, 792}), job);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(print_job_notice({"ZantorelPDF", *result}), "Sent to ZantorelPDF: spooled 2 sheet(s)");
    const fs::path out = folder / "out.pdf";
    for (int i = 0; i < 400 && !(fs::exists(out) && fs::file_size(out) > 0 &&
                                 run("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors") !=
                                     std::string::npos);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(run("qpdf --check '" + out.string() + "'").find("No syntax or stream encoding errors"), std::string::npos);
    const std::string info = run("pdfinfo '" + out.string() + "'");
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
}

TEST_F(CupsQueueTest, AFourSheetsOnALetterOnlyQueueAreRefused) {
    if (!fs::exists("/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf")) GTEST_SKIP() << "pgfmanual.pdf missing";
    PrintDialogState state;
    state.printer = "LetterOnly";
    const auto result = print(pgf_sheets({595.28, 841.89}), print_job_from_dialog(state, "pgfmanual.pdf"));
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
}

}  // namespace
}  // namespace zantorel::gui::printing
