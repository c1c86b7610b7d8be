// Printing from the App: the dialog opens with the printers a scripted service lists,
// a bad range stays a notice, the print-ready file is made on a job and handed to a
// print job thread or saved where the scripted save dialog says; the outputs are
// checked with qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.hpp"
#include "tavrin/print/testing/fake_print_service.hpp"
#include "zantorel/gui/app/documents/printing.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

using tavrin::print::FakePrintService;
using gui::testing::wait_until;

class PrintingTest : public ::testing::Test {
protected:
    FakePrintService fake;
    App app;
    std::filesystem::path dir;

    void SetUp() override {
        fake.add_printer("Office", FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}}));
        fake.add_printer("Laser", FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}}));
        fake.default_name = "Office";
        app.printing.service = &fake;
        app.printing.listing = printing::listing_over(fake);
        dir = std::filesystem::path(::testing::TempDir()) /
              ("zt_printing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        testing::tab_of_bytes(app, "Report.pdf", testing::pages_pdf(7));
    }
    void TearDown() override {
        // A printer listing or driver reading still running reads the fake service,
        // which goes with the test: let them answer first.
        wait_until([&] {
            take_printing_results(app);
            return !app.printing.discovery && !app.printing.driver_reading;
        });
        std::filesystem::remove_all(dir);
    }

    // The dialog opened on the printers, set to print the pages `range` names.
    printing::PrintDialogState& dialog_for_range(std::string range) {
        open_with_printers();
        printing::PrintDialogState& d = app.printing.dialog;
        d.pages = printing::PagesChoice::Range;
        d.range_text = std::move(range);
        return d;
    }

    // Takes the job threads' answers until every print job has answered.
    bool print_jobs_answered() {
        return wait_until([&] {
            take_printing_results(app);
            return app.printing.jobs.empty();
        });
    }

    void open_with_printers() {
        open_print_dialog(app);
        ASSERT_EQ(app.dialog, settings::Dialog::Print);
        EXPECT_TRUE(app.printing.dialog.printers_loading);
        ASSERT_TRUE(wait_until([&] {
            take_printing_results(app);
            return !app.printing.discovery;
        }));
    }
};

TEST_F(PrintingTest, FourPerSheetGoesToTheDefaultPrinterOnItsThread) {
    open_with_printers();
    printing::PrintDialogState& d = app.printing.dialog;
    EXPECT_EQ(d.printer, "Office");
    EXPECT_FALSE(d.printers_loading);
    d.mode = printing::SizingMode::Multiple;
    d.pages_per_sheet = 4;
    d.pages = printing::PagesChoice::Range;
    d.range_text = "1-7";

    EXPECT_FALSE(print_active_document(app)) << "the dialog stays while the file is made";
    EXPECT_TRUE(app.printing.preparing);
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, "Sending to Office\u2026");
    EXPECT_FALSE(app.dialog) << "handed on: the dialog closes";
    ASSERT_TRUE(print_jobs_answered());
    EXPECT_EQ(app.toast, "Sent to Office: spooled 2 sheet(s)");
    ASSERT_EQ(fake.printed.size(), 1u);
    EXPECT_NE(fake.printed[0].thread_name, "") << "printed off the interface thread";
    const base::SharedBytes spooled(base::ByteVec(fake.printed[0].bytes.begin(), fake.printed[0].bytes.end()));
    engine::testing::TempDir temp;
    ASSERT_TRUE(engine::testing::have_tool("qpdf"));
    EXPECT_EQ(engine::testing::qpdf_check(temp, spooled).status, 0);
    ASSERT_TRUE(engine::testing::have_tool("pdfinfo"));
    EXPECT_NE(engine::testing::pdfinfo(temp, spooled).output.find("Pages:           2"), std::string::npos);

    // Opening again keeps the choices; the printer is the default again.
    open_with_printers();
    EXPECT_EQ(d.pages_per_sheet, 4u);
    EXPECT_EQ(d.range_text, "1-7");
}

// "Properties…" reads the chosen printer's driver settings off the frame and opens the
// panel on them; an answer that comes after the user chose another printer is dropped;
// a failure is the preferences note; a changed setting goes with the job only to the
// printer it was read for.
TEST_F(PrintingTest, PropertiesReadTheDriversSettingsAndTheJobCarriesTheChosenOnes) {
    const std::vector<tavrin::print::DriverOption> staple{
        {"StapleLocation", "Staple", "Finishing", {{"None", "No staple"}, {"TopLeft", "Top left"}}, "None"}};
    fake.driver_settings["Office"] = staple;
    printing::PrintDialogState& d = dialog_for_range("1");
    const auto reading_answered = [&] {
        return wait_until([&] {
            take_printing_results(app);
            return !app.printing.driver_reading;
        });
    };

    open_printer_properties(app);
    EXPECT_FALSE(d.properties_open) << "nothing waits for CUPS in the frame";
    const std::optional<std::string> before = d.printer;
    d.printer = "Laser";
    printing::note_printer_change(d, before);
    ASSERT_TRUE(reading_answered());
    EXPECT_FALSE(d.printer_properties) << "the answer for Office is dropped once Laser is chosen";
    EXPECT_FALSE(d.properties_open);

    fake.throw_in = FakePrintService::Operation::DriverOptions;
    open_printer_properties(app);
    ASSERT_TRUE(reading_answered());
    EXPECT_EQ(d.properties_error, "the reading of the printer's settings stopped");
    fake.throw_in = FakePrintService::Operation::None;

    fake.driver_options_error = tavrin::print::ServiceError{"Server is not responding", {}};
    open_printer_properties(app);
    ASSERT_TRUE(reading_answered());
    EXPECT_EQ(printing::printer_notes(d).back(),
              "Couldn't open the printer's preferences: the printer's settings could not be read: Server is not "
              "responding");
    fake.driver_options_error.reset();

    d.printer = "Office";
    printing::note_printer_change(d, "Laser");
    open_printer_properties(app);
    ASSERT_TRUE(reading_answered());
    ASSERT_TRUE(d.printer_properties);
    EXPECT_EQ(d.printer_properties->printer, "Office");
    EXPECT_EQ(d.printer_properties->options, staple);
    EXPECT_TRUE(d.properties_open);
    EXPECT_FALSE(d.properties_error);
    printing::set_driver_value(d.driver_overrides, staple[0], "TopLeft");

    const auto print_to = [&](const std::string& printer) {
        d.printer = printer;
        print_active_document(app);
        finish_all_jobs(app);
        EXPECT_TRUE(print_jobs_answered());
        EXPECT_EQ(app.toast, "Sent to " + printer + ": spooled 1 sheet(s)");
        open_print_dialog(app);
        d.printer = printer;
    };
    print_to("Laser");
    print_to("Office");
    ASSERT_EQ(fake.printed.size(), 2u);
    EXPECT_EQ(fake.printed[0].printer, "Laser");
    EXPECT_TRUE(fake.printed[0].driver_options.empty()) << "Office's settings stay away from Laser";
    EXPECT_EQ(fake.printed[1].printer, "Office");
    EXPECT_EQ(fake.printed[1].driver_options,
              (std::vector<std::pair<std::string, std::string>>{{"StapleLocation", "TopLeft"}}));
    EXPECT_EQ(std::ranges::count(fake.calls, std::string("driver-options Office")), 2);
}

TEST_F(PrintingTest, FaultsOfTheSettingsAndOfTheJobThread) {
    printing::PrintDialogState& d = dialog_for_range("9");
    EXPECT_FALSE(print_active_document(app));
    EXPECT_EQ(app.toast, "page 9 is out of range (1\u20137)");
    EXPECT_FALSE(app.printing.preparing) << "no job starts";
    EXPECT_EQ(app.dialog, settings::Dialog::Print);

    d.range_text = "1";
    fake.print_error = tavrin::print::ServiceError{"The printer is out of paper", {}};
    print_active_document(app);
    finish_all_jobs(app);
    ASSERT_TRUE(print_jobs_answered());
    ASSERT_TRUE(app.toast);
    EXPECT_NE(app.toast->find("The printer is out of paper"), std::string::npos) << *app.toast;
}

// The page labels a range names are kept between frames and read again once the
// document changed: a label range given before the labels exist is refused, after the
// labels are set it prints.
TEST_F(PrintingTest, ARangeOfPageLabelsReadsTheLabelsOfTheDocumentAsItIsNow) {
    dialog_for_range("A-2");
    EXPECT_FALSE(print_active_document(app));
    EXPECT_FALSE(app.printing.preparing) << "no page is labelled A-2 yet";
    engine::PageLabelRange labels;
    labels.first = 0;
    labels.last = 6;
    labels.style = static_cast<std::uint8_t>(organize::LabelStyle::Decimal);
    labels.prefix = "A-";
    ASSERT_TRUE(apply_edit(app, engine::edits::SetPageLabels{labels}));
    finish_all_jobs(app);
    EXPECT_FALSE(print_active_document(app));
    EXPECT_TRUE(app.printing.preparing) << (app.toast ? *app.toast : std::string());
    finish_all_jobs(app);
    ASSERT_TRUE(print_jobs_answered());
    EXPECT_EQ(app.toast, "Sent to Office: spooled 1 sheet(s)") << "the one page labelled A-2";
}

TEST_F(PrintingTest, SaveAsPdfOffersTheNameAndWritesTheFile) {
    fake.printers.clear();
    open_with_printers();
    printing::PrintDialogState& d = app.printing.dialog;
    EXPECT_FALSE(d.printer) << "no printers: Save as PDF";
    d.mode = printing::SizingMode::Booklet;
    const std::filesystem::path target = dir / "out.pdf";
    const std::filesystem::path script = dir / "answers.jsonl";
    std::ofstream(script) << "{\"paths\": [\"" << target.string() << "\"]}\n";
    app.file_dialogs = pickers::file_dialogs_from_setting("script:" + script.string());

    print_active_document(app);
    finish_all_jobs(app);
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, "Saved the print-ready PDF to " + target.string());
    EXPECT_FALSE(app.dialog);
    std::ifstream log(script.string() + ".log");
    std::string request;
    std::getline(log, request);
    EXPECT_NE(request.find("Report (print).pdf"), std::string::npos) << request;
    engine::testing::TempDir temp;
    ASSERT_TRUE(engine::testing::have_tool("qpdf"));
    const base::SharedBytes saved = engine::testing::read_bytes(target);
    EXPECT_EQ(engine::testing::qpdf_check(temp, saved).status, 0);
    // Seven pages as a booklet: two sheets, both sides.
    EXPECT_EQ(engine::testing::run_command("qpdf --show-npages '" + target.string() + "'").output, "4\n");
}

// Escape is the Print dialog's Cancel, in the drawn window.
TEST_F(PrintingTest, EscapeClosesTheDialog) {
    gui::testing::Harness h;
    app.context = &h.ui();
    const std::unique_ptr<App, void (*)(App*)> forget_context(&app, [](App* a) { a->context = nullptr; });
    auto frame = [&] {
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
    };
    open_with_printers();
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(app.dialog, settings::Dialog::Print);
    h.press(Key::Escape);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(app.dialog);
}

}  // namespace
}  // namespace zantorel::gui::app
