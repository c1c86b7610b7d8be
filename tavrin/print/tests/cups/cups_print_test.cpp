// Printing through a private CUPS scheduler (cupsd-fixture.sh): its queues ZantorelPDF
// (US Letter and A4 with margins, two-sided, PDF out of pdftopdf into out.pdf) and
// LetterOnly (US Letter without margins, into letter.pdf). The scheduler is started
// once for the program and keeps every job's file, so that the tests can look at what
// CUPS received and what it printed with qpdf, pdfinfo, pdftotext, pdftoppm, lpstat
// and ipptool.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "outside_tools.hpp"
#include "ready_pdfs.hpp"
#include "tavrin/print/job/prepare.hpp"
#include "tavrin/print/job/printers.hpp"
#include "tavrin/print/job/submit.hpp"
#include "tavrin/print/service/cups_print_service.hpp"
#include "tavrin/print/ticket/ticket.hpp"

namespace tavrin::print {
namespace {

using print_test::shell_quoted;
using print_test::run;
namespace fs = std::filesystem;

const std::string kFixture = std::string(ZT_CUPS_DIR) + "/cupsd-fixture.sh";

// The scheduler's folder, set while the scheduler runs.
fs::path scheduler;

class CupsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin"})
            if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing (Debian package cups)";
        folder_.emplace("tavrin-cups-");
        const auto started = run("bash " + shell_quoted(kFixture) + " start " + shell_quoted(folder_->path()));
        ASSERT_TRUE(started.ok()) << started.output;
        scheduler = folder_->path();
        ::setenv("CUPS_SERVER", (scheduler / "cups.sock").c_str(), 1);
        ::setenv("HOME", scheduler.c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        fs::create_directory(scheduler / "tmp");
        ::setenv("TMPDIR", (scheduler / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (folder_) run("bash " + shell_quoted(kFixture) + " stop " + shell_quoted(folder_->path()));
        folder_.reset();
    }

private:
    std::optional<print_test::TempFolder> folder_;
};

// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text with each run of spaces made one space.
std::string single_spaced(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// The completed jobs of a queue, oldest first, as lpstat lists them ("ZantorelPDF-3 ...").
std::vector<int> completed_jobs(const std::string& queue) {
    std::vector<int> ids;
    for (const std::string& line : lines_of(run("lpstat -W completed -o " + queue).output)) {
        const std::string prefix = queue + "-";
        if (!line.starts_with(prefix)) continue;
        const std::size_t digits = line.find_first_not_of("0123456789", prefix.size());
        if (digits != prefix.size() && (digits == std::string::npos || line[digits] == ' '))
            ids.push_back(std::stoi(line.substr(prefix.size(), digits - prefix.size())));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Waits until the queue has finished one more job than `before`; its id.
int wait_for_job(const std::string& queue, std::size_t before) {
    for (int i = 0; i < 600; ++i) {
        const auto ids = completed_jobs(queue);
        if (ids.size() > before) return ids.back();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << queue << " finished no job: " << run("lpstat -W all -o " + queue).output
                  << print_test::read_text(scheduler / "log" / "error_log");
    return 0;
}

fs::path kept_file(int job) {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", job);
    return scheduler / "spool" / name;
}

std::string socket_uri(const std::string& queue) {
    std::string host;
    for (char c : (scheduler / "cups.sock").string()) host += c == '/' ? std::string("%2F") : std::string(1, c);
    return "ipp://" + host + "/printers/" + queue;
}

std::string job_attributes(const std::string& queue, int job) {
    const auto shown = run("ipptool -t -d job_id=" + std::to_string(job) + " " + socket_uri(queue) + " " +
                           shell_quoted(std::string(ZT_CUPS_DIR) + "/get-job-attributes.test"));
    EXPECT_TRUE(shown.ok()) << shown.output;
    return shown.output;
}

std::string page_text(const fs::path& pdf, int page) {
    const auto text = run("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                          shell_quoted(pdf) + " -");
    return std::string(print_test::trim(text.output));
}

std::string page_pixels(const fs::path& pdf, int page) {
    const fs::path out = scheduler / "tmp-page";
    run("pdftoppm -gray -r 36 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile " +
        shell_quoted(pdf) + " " + shell_quoted(out));
    const std::string pixels = print_test::read_text(out.string() + ".pgm");
    fs::remove(out.string() + ".pgm");
    return pixels;
}

bool no_job_folder_left() {
    for (const auto& entry : fs::directory_iterator(scheduler / "tmp"))
        if (entry.path().filename().string().starts_with("tavrin-print-")) return false;
    return true;
}

class CupsPrintTest : public testing::Test {
protected:
    void SetUp() override {
        if (scheduler.empty()) GTEST_SKIP() << "no scheduler";
    }
    void TearDown() override {
        if (!scheduler.empty()) {
            EXPECT_TRUE(no_job_folder_left());
        }
    }

    std::string submit(const print_test::PdfText& pdf, const PrintJobSettings& settings) {
        const auto result = submit_print_job(system_print_service(), pdf.bytes(), settings);
        return result ? *result : result.error().message;
    }

    static PrintJobSettings settings(const std::string& printer, std::uint32_t copies = 1) {
        PrintJobSettings s;
        s.document_name = "Three sheets.pdf";
        s.printer = printer;
        s.copies = copies;
        return s;
    }
};

TEST_F(CupsPrintTest, PrintersAreTheSchedulersQueues) {
    const auto lpstat = run("lpstat -p -d");
    ASSERT_TRUE(lpstat.ok()) << lpstat.output;
    std::vector<std::string> names;
    std::string default_name;
    for (const std::string& line : lines_of(lpstat.output)) {
        if (line.starts_with("printer ")) names.push_back(line.substr(8, line.find(' ', 8) - 8));
        if (line.starts_with("system default destination: ")) default_name = line.substr(28);
    }

    const std::vector<PrinterEntry> listed = list_printers(system_print_service());
    ASSERT_EQ(listed.size(), names.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, names[i]);
        EXPECT_EQ(listed[i].is_default, names[i] == default_name);
    }
    EXPECT_EQ(listed, (std::vector<PrinterEntry>{{"LetterOnly", false, false}, {"ZantorelPDF", true, true}}));
}

TEST_F(CupsPrintTest, InstancesOfTheUsersLpoptionsArePrinters) {
    fs::create_directories(scheduler / ".cups");
    // An instance that is the user's default. (Without a Default line libcups 2.4
    // loses the scheduler's default in its lists and leaks in its default lookup.)
    print_test::write_text(scheduler / ".cups" / "lpoptions",
                           "Dest ZantorelPDF/draft print-color-mode=monochrome\nDefault ZantorelPDF/draft\n");
    const std::vector<PrinterEntry> listed = list_printers(system_print_service());
    PrintJobSettings s = settings("ZantorelPDF/draft");
    s.printer.reset();
    const std::size_t before = completed_jobs("ZantorelPDF").size();
    const std::string sent = submit(print_test::letter_sheets(1), s);
    fs::remove_all(scheduler / ".cups");
    EXPECT_EQ(listed, (std::vector<PrinterEntry>{
                          {"LetterOnly", false, false}, {"ZantorelPDF", false, true}, {"ZantorelPDF/draft", true, true}}));
    EXPECT_EQ(sent, "spooled 1 sheet(s)");
    wait_for_job("ZantorelPDF", before);
}

TEST_F(CupsPrintTest, CapabilitiesAreWrittenFromThePrintersAttributes) {
    CupsPrintService cups;
    const PrinterRecord pdf{"ZantorelPDF", "ZantorelPDF", ""}, letter{"LetterOnly", "LetterOnly", ""};
    const auto capabilities = cups.print_capabilities(pdf, std::nullopt);
    ASSERT_TRUE(capabilities) << capabilities.error().display();
    const auto media = read_media_size_options(*capabilities);
    ASSERT_EQ(media.size(), 2u);
    // CUPS takes the PPD's sizes in whole points: A4 is 595 × 842.
    EXPECT_EQ(media[0], (MediaSizeOption{"210 x 297 mm", 209900, 297040, true}));
    EXPECT_EQ(media[1], (MediaSizeOption{"8.5 x 11 \"", 215900, 279400, true}));
    // The PPD's imageable area leaves 0.25 in at the sides and 0.5 in at top and bottom.
    EXPECT_EQ(imageable_margin(*capabilities), 12700u);
    const std::size_t scaling = capabilities->find("<psf:Feature name=\"psk:PageScaling\">");
    ASSERT_NE(scaling, std::string::npos);
    EXPECT_LT(capabilities->find("<psf:Option name=\"psk:None\"/>", scaling),
              capabilities->find("</psf:Feature>", scaling));

    const auto letter_only = cups.print_capabilities(letter, std::nullopt);
    ASSERT_TRUE(letter_only) << letter_only.error().display();
    ASSERT_EQ(read_media_size_options(*letter_only).size(), 1u);
    EXPECT_TRUE(read_media_size_options(*letter_only)[0].standard_keyword);  // its borderless Letter
    EXPECT_EQ(imageable_margin(*letter_only), 0u);
    EXPECT_EQ(printer_two_sided(cups, letter), false);

    // The capabilities for a ticket give that ticket's paper.
    const auto a4_ticket = cups.merge_and_validate(
        pdf, "<?xml version=\"1.0\"?><psf:PrintTicket xmlns:psf=\"" + std::string(kFrameworkNamespace) +
                 "\" xmlns:psk=\"" + std::string(kKeywordsNamespace) + "\" xmlns:c=\"" + std::string(kCupsNamespace) +
                 "\"><psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"><psf:ScoredProperty "
                 "name=\"c:Media\"><psf:Value>iso_a4_210x297mm</psf:Value></psf:ScoredProperty></psf:Option>"
                 "</psf:Feature></psf:PrintTicket>");
    ASSERT_TRUE(a4_ticket) << a4_ticket.error().display();
    const auto for_a4 = cups.print_capabilities(pdf, *a4_ticket);
    ASSERT_TRUE(for_a4);
    EXPECT_NE(for_a4->find("psk:ImageableSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">209900<"), std::string::npos)
        << *for_a4;

    const auto missing = cups.print_capabilities({"Nowhere", "Nowhere", ""}, std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "Failed to open print ticket provider: The printer or class does not exist.");
}

TEST_F(CupsPrintTest, MergingGivesWhatThePrinterWillDo) {
    CupsPrintService cups;
    PrintJobSettings asked;
    asked.copies = 12;
    asked.collate = false;
    asked.monochrome = true;
    asked.duplex = Duplex::TwoSidedLongEdge;
    const std::string ticket = build_print_ticket(asked, true);
    const auto on_pdf = cups.merge_and_validate({"ZantorelPDF", "ZantorelPDF", ""}, ticket);
    ASSERT_TRUE(on_pdf) << on_pdf.error().display();
    for (const std::string_view kept : {">12</psf:Value>", "psk:Uncollated", "psk:TwoSidedLongEdge", "psk:Monochrome",
                                    "psk:Landscape", "\"psk:PageScaling\"><psf:Option name=\"psk:None\"",
                                    "psk:NorthAmericaLetter"})
        EXPECT_NE(on_pdf->find(kept), std::string::npos) << kept << " in " << *on_pdf;
    // LetterOnly has one side and grey only: those come back as it will print them.
    asked.monochrome = false;
    const auto on_letter = cups.merge_and_validate({"LetterOnly", "LetterOnly", ""}, build_print_ticket(asked, false));
    ASSERT_TRUE(on_letter) << on_letter.error().display();
    EXPECT_NE(on_letter->find("psk:OneSided"), std::string::npos) << *on_letter;
    EXPECT_NE(on_letter->find("psk:Monochrome"), std::string::npos) << *on_letter;
    EXPECT_NE(on_letter->find("cups:Media\"><psf:Value xsi:type=\"xsd:string\">na_letter_8.5x11in_borderless<"),
              std::string::npos);
    const auto broken = cups.merge_and_validate({"LetterOnly", "LetterOnly", ""}, "<psf:PrintTicket");
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().display().starts_with("Failed to merge print tickets: line 1: "))
        << broken.error().display();
}

TEST_F(CupsPrintTest, ThreeLetterSheetsCollatedAndUncollated) {
    const print_test::PdfText pdf = print_test::letter_sheets(3);
    const fs::path ready = scheduler / "three.pdf";
    print_test::write_text(ready, pdf.text());
    const fs::path out = scheduler / "out.pdf";

    for (const bool collate : {true, false}) {
        SCOPED_TRACE(collate ? "collated" : "uncollated");
        PrintJobSettings s = settings("ZantorelPDF", 2);
        s.collate = collate;
        s.duplex = Duplex::OneSided;
        s.monochrome = !collate;
        const std::size_t before = completed_jobs("ZantorelPDF").size();
        ASSERT_EQ(submit(pdf, s), "spooled 3 sheet(s)");
        const int job = wait_for_job("ZantorelPDF", before);

        const auto info = run("pdfinfo " + shell_quoted(out));
        EXPECT_NE(info.output.find("Pages:           6"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info.output;
        const std::vector<int> order = collate ? std::vector{1, 2, 3, 1, 2, 3} : std::vector{1, 1, 2, 2, 3, 3};
        for (int k = 1; k <= 6; ++k) {
            const int sheet = order[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(page_text(out, k), "Sheet " + std::to_string(sheet)) << "page " << k;
            EXPECT_EQ(page_pixels(out, k), page_pixels(ready, sheet)) << "page " << k << " is not sheet " << sheet;
        }

        const std::string attributes = job_attributes("ZantorelPDF", job);
        for (const std::string& line :
             {std::string("copies (integer) = 2"), std::string("sides (keyword) = one-sided"),
              "print-color-mode (keyword) = " + std::string(collate ? "color" : "monochrome"),
              std::string("media (keyword) = na_letter_8.5x11in"), std::string("print-scaling (keyword) = none"),
              "multiple-document-handling (keyword) = separate-documents-" + std::string(collate ? "" : "un") +
                  "collated-copies",
              std::string("job-name (nameWithoutLanguage) = Three sheets.pdf")})
            EXPECT_NE(attributes.find(line), std::string::npos) << line << " in\n" << attributes;

        // CUPS received the print-ready PDF itself.
        const auto check = run("qpdf --check " + shell_quoted(kept_file(job)));
        EXPECT_TRUE(check.ok()) << check.output;
        const auto same = run("cmp -n " + std::to_string(pdf.size()) + " " + shell_quoted(ready) + " " +
                              shell_quoted(kept_file(job)));
        EXPECT_TRUE(same.ok()) << same.output;
    }
}

TEST_F(CupsPrintTest, TwoSidedJobs) {
    PrintJobSettings s = settings("ZantorelPDF");
    s.duplex = Duplex::TwoSidedShortEdge;
    const std::size_t before = completed_jobs("ZantorelPDF").size();
    ASSERT_EQ(submit(print_test::letter_sheets(2), s), "spooled 2 sheet(s)");
    const int job = wait_for_job("ZantorelPDF", before);
    EXPECT_NE(job_attributes("ZantorelPDF", job).find("sides (keyword) = two-sided-short-edge"), std::string::npos);
}

TEST_F(CupsPrintTest, A4SheetsOnALetterOnlyPrinter) {
    const print_test::PdfText pdf = print_test::a4_sheets(2);
    const std::size_t before = completed_jobs("LetterOnly").size();
    PrintJobSettings s = settings("LetterOnly");
    EXPECT_EQ(submit(pdf, s),
              "LetterOnly has no 8.27 × 11.69 inch paper; choose a paper size it has, or add this one in its driver");
    EXPECT_EQ(completed_jobs("LetterOnly").size(), before);
    EXPECT_TRUE(run("lpstat -o LetterOnly").output.empty());

    s.fit_to_paper = true;
    ASSERT_EQ(submit(pdf, s), "spooled 2 sheet(s)");
    const int job = wait_for_job("LetterOnly", before);
    const fs::path kept = kept_file(job);
    const auto check = run("qpdf --check " + shell_quoted(kept));
    EXPECT_TRUE(check.ok()) << check.output;
    const fs::path ready = scheduler / "a4.pdf";
    print_test::write_text(ready, pdf.text());
    EXPECT_TRUE(
        run("cmp -n " + std::to_string(pdf.size()) + " " + shell_quoted(ready) + " " + shell_quoted(kept)).ok());
    // The first object of the update is the first sheet's prefix: no margin on this
    // printer, so the sheet is scaled by 792 / 841.89 and centred across.
    const auto ready_pdf = read_print_ready_pdf(pdf.bytes());
    ASSERT_TRUE(ready_pdf);
    const auto prefix = run("qpdf --show-object=" + std::to_string(ready_pdf->object_count) +
                            " --filtered-stream-data " + shell_quoted(kept));
    EXPECT_EQ(prefix.output, "q 0.9407 0 0 0.9407 25.998 0 cm 0 0 595.28 841.89 re W n\n");
    const std::string boxes = single_spaced(run("pdfinfo -box -f 1 -l 2 " + shell_quoted(kept)).output);
    for (const std::string page : {"1", "2"})
        for (const std::string box : {"MediaBox", "CropBox"})
            EXPECT_NE(boxes.find("Page " + page + " " + box + ": 0.00 0.00 612.00 792.00"), std::string::npos) << boxes;
    const auto printed = run("pdfinfo " + shell_quoted(scheduler / "letter.pdf"));
    EXPECT_NE(printed.output.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << printed.output;
    EXPECT_EQ(page_text(scheduler / "letter.pdf", 2), "Sheet 2");
}

TEST_F(CupsPrintTest, TheSchedulersRefusalIsPassedOn) {
    ASSERT_TRUE(run("cupsreject LetterOnly").ok());
    const std::size_t before = completed_jobs("LetterOnly").size();
    const std::string refused = submit(print_test::letter_sheets(1), settings("LetterOnly"));
    run("cupsaccept LetterOnly");
    EXPECT_EQ(refused, "Failed to start job: Destination \"LetterOnly\" is not accepting jobs.");
    EXPECT_EQ(completed_jobs("LetterOnly").size(), before);
    EXPECT_EQ(submit(print_test::letter_sheets(1), settings("Nowhere")),
              "the printer is not available: Nowhere (reopen Print to refresh the list)");
}

TEST_F(CupsPrintTest, WithoutTheSchedulerNothingIsListed) {
    const std::string server = std::getenv("CUPS_SERVER");
    ::setenv("CUPS_SERVER", (scheduler / "no-such.sock").c_str(), 1);
    // Each thread of libcups reads the server's address when it first needs it.
    std::vector<PrinterEntry> listed{{"x", false, std::nullopt}};
    std::string submitted;
    std::thread([&] {
        listed = list_printers(system_print_service());
        submitted = submit(print_test::letter_sheets(1), settings("ZantorelPDF"));
    }).join();
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    EXPECT_TRUE(listed.empty());
    EXPECT_TRUE(submitted.starts_with("Failed to enumerate printers: ")) << submitted;
}

TEST_F(CupsPrintTest, PreferencesOpenTheQueuesPageOfOptions) {
    // A stand-in for xdg-open that writes down its arguments.
    const fs::path bin = scheduler / "bin";
    fs::create_directories(bin);
    print_test::write_text(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" "
                                             "\"$0.args\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const auto opened = [&](const std::string& name) {
        fs::remove(bin / "xdg-open.args");
        const auto result = open_printer_preferences(system_print_service(), name);
        if (!result) return result.error().message;
        for (int i = 0; i < 200 && !fs::exists(bin / "xdg-open.args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return print_test::read_text(bin / "xdg-open.args");
    };
    EXPECT_EQ(opened("ZantorelPDF"), "http://localhost:631/printers/ZantorelPDF?op=set-printer-options\n");
    EXPECT_EQ(opened("Zantorel PDF%/copy"), "http://localhost:631/printers/Zantorel%20PDF%25?op=set-printer-options\n");
    EXPECT_EQ(opened("Caf\xC3\xA9&x=1#y"),
              "http://localhost:631/printers/Caf%C3%A9%26x%3D1%23y?op=set-printer-options\n");
    EXPECT_EQ(opened("say \"hi\""), "not a printer name");
    ::setenv("PATH", path.c_str(), 1);
}

// The driver's settings of a queue with a PPD are its groups, options and choices,
// without the paper, two-sided and colour options the dialog has rows for; the user's
// lpoptions default counts. A choice goes with the job as an option the scheduler
// keeps with the job's attributes, and never replaces what the ticket says.
TEST_F(CupsPrintTest, DriverSettingsOfAPpdQueueAndTheirWayIntoTheJob) {
    const std::vector<DriverOption> expected{
        {"TonerSave", "Toner Saving", "General", {{"False", "Off"}, {"True", "On"}}, "False"},
        {"StapleLocation",
         "Staple",
         "Finishing",
         {{"None", "No staple"}, {"TopLeft", "Top left"}, {"TopRight", "Top right"}},
         "None"}};
    EXPECT_EQ(printer_driver_options(system_print_service(), "ZantorelPDF"), expected);

    fs::create_directories(scheduler / ".cups");
    print_test::write_text(scheduler / ".cups" / "lpoptions", "Dest ZantorelPDF/stapled StapleLocation=TopRight\n");
    auto mine = printer_driver_options(system_print_service(), "ZantorelPDF/stapled");
    fs::remove(scheduler / ".cups" / "lpoptions");
    ASSERT_TRUE(mine) << mine.error().message;
    ASSERT_EQ(mine->size(), 2u);
    EXPECT_EQ((*mine)[1].default_value, "TopRight");

    EXPECT_EQ(printer_driver_options(system_print_service(), "Nowhere").error().message,
              "the printer is not available: Nowhere");
    EXPECT_EQ(printer_driver_options(system_print_service(), "say \"hi\"").error().message, "not a printer name");

    PrintJobSettings s = settings("ZantorelPDF");
    s.pairs = {{"StapleLocation", "TopLeft"}, {"TonerSave", "True"}, {"sides", "two-sided-long-edge"}};
    const std::size_t before = completed_jobs("ZantorelPDF").size();
    ASSERT_EQ(submit(print_test::letter_sheets(1), s), "spooled 1 sheet(s)");
    const int job = wait_for_job("ZantorelPDF", before);
    const auto shown = run("ipptool -tv -d job_id=" + std::to_string(job) + " " + socket_uri("ZantorelPDF") + " " +
                           shell_quoted(std::string(ZT_CUPS_DIR) + "/get-job-attributes.test"));
    ASSERT_TRUE(shown.ok()) << shown.output;
    EXPECT_NE(shown.output.find("StapleLocation (nameWithoutLanguage) = TopLeft"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("TonerSave (boolean) = true"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("sides (keyword) = one-sided"), std::string::npos) << "the ticket's sides stay";
}

// A queue without a PPD offers the job attributes it takes beyond the dialog's rows,
// with their supported values and defaults.
TEST_F(CupsPrintTest, DriverSettingsOfAQueueWithoutAPpdComeFromItsAttributes) {
    ASSERT_TRUE(run("lpadmin -p Plain -E -v file:///dev/null 2>&1").ok());
    const auto options = printer_driver_options(system_print_service(), "Plain");
    run("lpadmin -x Plain");
    ASSERT_TRUE(options) << options.error().message;
    std::string keys;
    for (const DriverOption& option : *options) {
        keys += option.key + " ";
        EXPECT_GE(option.choices.size(), 2u) << option.key;
        EXPECT_TRUE(std::any_of(option.choices.begin(), option.choices.end(),
                                [&](const auto& c) { return c.first == option.default_value; }))
            << option.key << " defaults to " << option.default_value;
        for (const char* row : {"copies", "sides", "media", "print-color-mode", "number-up"})
            EXPECT_NE(option.key, row);
    }
    std::cout << "driver settings of a queue without a PPD: " << keys << "\n";
    EXPECT_NE(keys.find("job-sheets "), std::string::npos) << keys;
}

}  // namespace
}  // namespace tavrin::print

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new tavrin::print::CupsEnvironment);
    return RUN_ALL_TESTS();
}
