// The App's side of the PDF/A dialog: the command drops the last report, Verify checks
// on a job whose findings land in a later frame, a new level drops the report, and Save
// as PDF/A is one undoable step followed by a check and the outcome's toast.
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/pdfa.hpp"
#include "zantorel/gui/app/hosts/pdfa_state.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;

base::SharedBytes red_page() {
    const std::string content = "1 0 0 rg 10 10 50 50 re f";
    return engine::testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

std::vector<std::string> clauses(const dialogs::PdfaReport& report) {
    std::vector<std::string> out;
    if (report)
        for (const auto& f : *report) out.push_back(f.clause);
    return out;
}

struct PdfaHost : EditsTest {
    PdfaState& state() { return pdfa_state(app); }
    // Lets the frames take the edit's job, if it has one, until a check runs; then takes the check.
    void finish_check() {
        ASSERT_TRUE(gui::testing::wait_until([&] {
            take_job_results(app);
            return state().check.has_value();
        }));
        state().check->findings.wait();
        take_pdfa_check(app);
        EXPECT_FALSE(state().check);
    }
};

TEST_F(PdfaHost, VerifyLandsInALaterFrameAndANewLevelDropsIt) {
    open("Red.pdf", red_page());
    app.drawn_dialogs.set();
    state().report = std::vector<preflight::PdfaFinding>{};
    ASSERT_TRUE(app.run_command("standards.pdfa"));
    EXPECT_EQ(app.dialog, std::optional<Dialog>(Dialog::PdfA));
    EXPECT_FALSE(state().report) << "opening drops the last report";

    verify_pdfa(app);
    EXPECT_FALSE(state().report) << "not in yet";
    verify_pdfa(app);
    EXPECT_EQ(toast(), "The PDF/A check is still running");
    finish_check();
    EXPECT_EQ(clauses(state().report), (std::vector<std::string>{"6.6.2.1", "6.2.3"}));

    state().level = engine::PdfaLevel::A3b;
    state().answer = dialogs::PdfaDialogAnswer{.level_changed = true};
    apply_pdfa_dialog_answer(app);
    EXPECT_FALSE(state().report);
    EXPECT_EQ(app.dialog, std::optional<Dialog>(Dialog::PdfA)) << "the dialog stays";
    state().answer = dialogs::PdfaDialogAnswer{.close = true};
    apply_pdfa_dialog_answer(app);
    EXPECT_FALSE(app.dialog);
    EXPECT_EQ(state().level, engine::PdfaLevel::A3b) << "the level is kept for the next opening";
}

TEST_F(PdfaHost, SaveAsPdfaIsOneStepThenItsOutcome) {
    const engine::DocId doc = open("Red.pdf", red_page());
    EXPECT_FALSE(active_pdfa_claims(app).pdfa);
    save_as_pdfa(app);
    finish_check();
    EXPECT_EQ(*app.engine.document(doc)->last_undo_label(), "Save as PDF/A-2b");
    EXPECT_TRUE(state().report && state().report->empty());
    EXPECT_EQ(toast(), "The document now conforms to PDF/A-2b; save it to keep the changes");
    EXPECT_EQ(active_pdfa_claims(app).pdfa, (preflight::PdfaClaim{2, "B"})) << "claims read again for the new revision";
    EXPECT_EQ(active_pdfa_claims(app).output_intents, std::vector<std::string>{"sRGB IEC61966-2.1"});
}

TEST_F(PdfaHost, WithoutADocumentNothingRuns) {
    state().report = std::vector<preflight::PdfaFinding>{};
    verify_pdfa(app);
    save_as_pdfa(app);
    EXPECT_FALSE(state().check);
    EXPECT_TRUE(state().report) << "the report stays as it was";
    EXPECT_EQ(active_pdfa_claims(app), preflight::ConformanceClaims{});
}

}  // namespace
}  // namespace zantorel::gui::app
