// The file dialogs the App asks with, each against its row of the dialog table: kind,
// title, filters and proposed name as the dialog backend receives them.
#include <gtest/gtest.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

using gui::testing::FakeDialogBackend;
using pickers::DialogKind;
using pickers::DialogRequest;
using pickers::FileFilter;

const std::vector<std::string> kPdfOrImage{"pdf", "png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2", "j2k", "jpx"};

DialogRequest row(DialogKind kind, std::optional<std::string> title, std::vector<FileFilter> filters,
                  std::optional<std::string> name) {
    DialogRequest r;
    r.kind = kind;
    r.description.title = std::move(title);
    r.description.filters = std::move(filters);
    r.description.file_name = std::move(name);
    return r;
}

TEST(FileDialogRows, RequestsMatchTheirRows) {
    struct Case {
        const char* row;
        DialogRequest asked;
        DialogRequest expected;
    };
    const Case cases[] = {
        {"5 spreadsheet", pickers::save_spreadsheet_request(),
         row(DialogKind::SaveFile, "Save the spreadsheet", {{"CSV", {"csv"}}}, "report.csv")},
        {"11 pin a folder", pickers::pin_folder_request(), row(DialogKind::PickFolder, "Pin a folder to Home", {}, {})},
        {"13 measurements", pickers::save_measurements_request(),
         row(DialogKind::SaveFile, std::nullopt, {{"CSV", {"csv"}}}, "measurements.csv")},
        {"15 mark source", pickers::mark_artwork_request(),
         row(DialogKind::OpenFile, std::nullopt, {{"PDF or image", kPdfOrImage}}, {})},
        {"2 one PDF per file", pickers::export_folder_request(),
         row(DialogKind::PickFolder, "Choose a folder for the exported files", {}, {})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.asked.kind, c.expected.kind) << c.row;
        EXPECT_EQ(c.asked.description.title, c.expected.description.title) << c.row;
        EXPECT_EQ(c.asked.description.filters, c.expected.description.filters) << c.row;
        EXPECT_EQ(c.asked.description.file_name, c.expected.description.file_name) << c.row;
    }
}

// Dialogs the App opens itself: the print-ready PDF's (1) and a catalogue tool's file
// when no document is open (3, its title the label with "…").
TEST(FileDialogRows, AppAskersMatchTheirRows) {
    auto backend = std::make_shared<FakeDialogBackend>();
    App app;
    app.file_dialogs = pickers::FileDialogs{backend};
    app.drawn_dialogs.set();
    ASSERT_TRUE(app.save_print_ready_pdf("Report.pdf", base::SharedBytes::copy_of(std::string_view("%PDF"))));
    ASSERT_TRUE(backend->wait_for_calls(1));
    FakeDialogBackend::Call call = backend->calls().at(0);
    EXPECT_EQ(call.kind, DialogKind::SaveFile);
    EXPECT_EQ(call.description.title, std::nullopt);
    EXPECT_EQ(call.description.filters, (std::vector<FileFilter>{{"PDF", {"pdf"}}}));
    EXPECT_EQ(call.description.file_name, "Report (print).pdf");
    backend->cancel();
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    app.take_picker_results();

    run_tool(app, "page.rotate");
    ASSERT_TRUE(backend->wait_for_calls(2));
    call = backend->calls().at(1);
    EXPECT_EQ(call.kind, DialogKind::OpenFile);
    EXPECT_EQ(call.description.title, "Rotate pages clockwise\u2026");
    ASSERT_FALSE(call.description.filters.empty());
    EXPECT_EQ(call.description.filters.front(), (FileFilter{"PDF", {"pdf"}}));
    backend->cancel();
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    app.take_picker_results();
}

}  // namespace
}  // namespace zantorel::gui::app
