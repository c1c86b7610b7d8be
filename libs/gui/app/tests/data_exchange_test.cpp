#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/frame/commands.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/pickers/data_requests.hpp"
#include "zantorel/xfdf/formats.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using gui::testing::wait_until;
using Paths = std::vector<fs::path>;

// One page with the text fields Name ("Ann") and City (empty) and, unless `bare`, a
// note named c1.
base::SharedBytes form_pdf(bool bare = false) {
    const std::string annots = bare ? "[4 0 R 5 0 R]" : "[4 0 R 5 0 R 6 0 R]";
    return engine::testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 12 Tf 0 g) "
        "/DR << /Font << /Helv 7 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots + " >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Ann) /Rect [100 700 300 720] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (City) /Rect [100 660 300 680] /P 3 0 R >>",
        "<< /Type /Annot /Subtype /Text /Rect [50 50 70 70] /Contents (Look here) /NM (c1) /C [1 0 0] /P 3 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

class DataExchangeTest : public testing::DialogAppTest {
protected:
    std::size_t dialogs = 0;

    // The user answers the next dialog; then the frames take it and every job it starts.
    pickers::DialogRequest answer(pickers::DialogOutcome outcome) {
        EXPECT_TRUE(backend->wait_for_calls(++dialogs));
        const auto call = backend->calls().back();
        backend->answer(std::move(outcome));
        EXPECT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
        finish_all_jobs(app);
        return {call.kind, call.description};
    }
    engine::DocId open(const std::string& name, const base::SharedBytes& bytes) {
        return testing::tab_of_bytes(app, name, bytes).doc_id;
    }
    std::map<std::string, std::string> values(engine::DocId id) {
        std::map<std::string, std::string> out;
        for (const engine::FieldValueEntry& f : app.engine.document(id)->summary().field_values)
            out[f.name] = f.value.value_or("");
        return out;
    }
    std::vector<std::string> comment_texts(engine::DocId id) {
        std::vector<std::string> out;
        for (const engine::CommentEntry& c : app.engine.document(id)->summary().comments)
            if (c.subtype != "Widget") out.push_back(c.contents.value_or(""));
        return out;
    }
};

TEST_F(DataExchangeTest, FormDataGoesOutInTheFormatOfTheChosenExtension) {
    open("Invoice.PDF", form_pdf());
    struct Case {
        std::string file;
        std::string begins;  // the written file's first bytes
        std::string holds;
    };
    const Case cases[] = {
        {"out.xfdf", "<?xml", "<value>Ann</value>"},
        {"out.FDF", "%FDF-1.2", "(Ann)"},
        {"out.CSV", "Name,City", "Ann"},
        {"out.TXT", "Name\tCity", "Ann"},
        {"out.tsv", "Name\tCity", "Ann"},
        {"out.data", "<?xml", "<value>Ann</value>"},  // any other extension means XFDF
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(run_command_row(app, "form.export_data"));
        const pickers::DialogRequest asked = answer(Paths{dir / c.file});
        EXPECT_EQ(asked.description, pickers::data_export_request("Invoice.PDF", pickers::DataExportKind::Fields).description);
        EXPECT_EQ(app.toast, "Exported to " + (dir / c.file).string()) << c.file;
        const std::string written = read(dir / c.file);
        EXPECT_TRUE(written.starts_with(c.begins)) << c.file << ": " << written.substr(0, 40);
        EXPECT_NE(written.find(c.holds), std::string::npos) << c.file << ": " << written;
    }
}

TEST_F(DataExchangeTest, ExportFailuresAreShownAndNothingIsWritten) {
    // Without a document nothing is asked.
    export_form_data(app, false, true);
    EXPECT_FALSE(backend->wait_for_calls(1, std::chrono::milliseconds(50)));
    EXPECT_FALSE(app.toast);

    open("form.pdf", form_pdf());
    export_form_data(app, false, true);
    answer(Paths{dir / "out.xdp"});
    EXPECT_EQ(app.toast, std::string(xfdf::kXdpRefusal));
    EXPECT_FALSE(fs::exists(dir / "out.xdp"));

    const fs::path missing = dir / "missing" / "out.xfdf";
    export_form_data(app, false, true);
    answer(Paths{missing});
    EXPECT_EQ(app.toast, "Couldn't write " + missing.string() + ": No such file or directory");

    // A cancelled dialog says nothing.
    app.show_toast("before");
    export_form_data(app, true, false);
    answer(Paths{});
    EXPECT_EQ(app.toast, "before");
}

TEST_F(DataExchangeTest, ImportedValuesFillTheFormAsOneStepOfTheHistory) {
    const engine::DocId id = open("form.pdf", form_pdf());
    const fs::path data = write("values.xfdf",
                                "<?xml version=\"1.0\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
                                "<field name=\"Name\"><value>Bob</value></field>"
                                "<field name=\"City\"><value>Paris</value></field></fields></xfdf>");
    ASSERT_TRUE(run_command_row(app, "form.import_data"));
    const pickers::DialogRequest asked = answer(Paths{data});
    EXPECT_EQ(asked.description, pickers::data_import_request().description);
    EXPECT_EQ(values(id), (std::map<std::string, std::string>{{"City", "Paris"}, {"Name", "Bob"}}));
    EXPECT_TRUE(app.engine.document(id)->modified());
    EXPECT_EQ(app.toast, std::optional<std::string>("Imported values.xfdf")) << "the change is told";

    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(values(id), (std::map<std::string, std::string>{{"City", ""}, {"Name", "Ann"}}));
}

// Clear form changes every field as one step and says so once it is done; a document
// without an active tab clears nothing and says nothing.
TEST_F(DataExchangeTest, ClearingTheFormIsOneStepAndIsTold) {
    const engine::DocId id = open("form.pdf", form_pdf());
    app.show_toast("before");
    ASSERT_TRUE(run_command_row(app, "form.clear"));
    finish_all_jobs(app);
    EXPECT_EQ(values(id), (std::map<std::string, std::string>{{"City", ""}, {"Name", ""}}));
    EXPECT_EQ(app.toast, std::optional<std::string>("Form cleared"));
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Clear form"));
    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(values(id), (std::map<std::string, std::string>{{"City", ""}, {"Name", "Ann"}}));
}

TEST_F(DataExchangeTest, CommentsGoOutAndComeBackIntoACleanCopyOnce) {
    open("paper.pdf", form_pdf());
    ASSERT_TRUE(run_command_row(app, "comment.export"));
    const pickers::DialogRequest asked = answer(Paths{dir / "notes.xfdf"});
    EXPECT_EQ(asked.description, pickers::data_export_request("paper.pdf", pickers::DataExportKind::Comments).description);
    const std::string xfdf = read(dir / "notes.xfdf");
    EXPECT_NE(xfdf.find("Look here"), std::string::npos) << xfdf;
    EXPECT_EQ(xfdf.find("<fields"), std::string::npos) << "comments only: " << xfdf;

    const engine::DocId clean = open("clean.pdf", form_pdf(true));
    EXPECT_TRUE(comment_texts(clean).empty());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(run_command_row(app, "comment.import"));
        answer(Paths{dir / "notes.xfdf"});
        // A second import of the same named comment takes the place of the first.
        EXPECT_EQ(comment_texts(clean), (std::vector<std::string>{"Look here"})) << "round " << round;
    }
}

TEST_F(DataExchangeTest, ImportProblemsAreShownAndLeaveTheDocumentAsItWas) {
    // With no document the dialog still comes.
    const fs::path data = write("values.fdf", "%FDF-1.2\n1 0 obj << /FDF << /Fields [<< /T (Nobody) /V (x) >>] >> >>"
                                              "\nendobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
    import_data(app);
    answer(Paths{data});
    EXPECT_EQ(app.toast, "Open a document first");

    const engine::DocId id = open("form.pdf", form_pdf());
    import_data(app);
    answer(Paths{data});
    EXPECT_NE(app.toast.value_or("").find("nothing in the file matches this document"), std::string::npos)
        << app.toast.value_or("");
    EXPECT_FALSE(app.engine.document(id)->modified());

    fs::create_directories(dir / "folder.xfdf");
    import_data(app);
    answer(Paths{dir / "folder.xfdf"});
    EXPECT_EQ(app.toast, "Couldn't read " + (dir / "folder.xfdf").string() + ": not a regular file");
    EXPECT_FALSE(app.engine.document(id)->modified());
}

}  // namespace
}  // namespace zantorel::gui::app
