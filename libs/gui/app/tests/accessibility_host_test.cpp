// The App's side of the accessibility windows: a check run off the frame and taken in a
// later one, skipping a rule, the fixes, selecting a finding's tag on the Tags page, and
// the alternate-text dialog's one undo step.
#include <future>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/inspector_host.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;
using Rule = a11y::AccessibilityCheck;

// One page: a Figure (object 7, no alternate text) and a P, no title.
base::SharedBytes tagged_pdf() {
    const std::string content =
        "/Figure <</MCID 0>> BDC q 0 0 1 rg 72 560 160 160 re f Q EMC\n"
        "/P <</MCID 1>> BDC BT /F1 18 Tf 72 500 Td (Tagged) Tj ET EMC\n";
    return engine::testing::make_pdf({
        "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 5 0 R /Lang (en) >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 9 0 R /StructParents 0 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /StructTreeRoot /K [6 0 R] /ParentTree 10 0 R >>",
        "<< /Type /StructElem /S /Document /P 5 0 R /K [7 0 R 8 0 R] >>",
        "<< /Type /StructElem /S /Figure /P 6 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 6 0 R /Pg 3 0 R /K 1 >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Nums [0 [7 0 R 8 0 R]] >>",
    });
}

// The same with the Figure as object 7 of generation 2.
base::SharedBytes tagged_pdf_figure_of_generation_2() {
    std::string text(base::as_chars(tagged_pdf().view()));
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"\n7 0 obj", "\n7 2 obj"}, {"7 0 R", "7 2 R"}})
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    // The eighth entry of the table, object 7.
    const std::size_t entry = text.find("xref\n") + std::string("xref\n0 11\n").size() + 7 * 20;
    text.replace(entry + 11, 5, "00002");
    return base::SharedBytes(base::ByteVec(text.begin(), text.end()));
}

struct AccessibilityHost : EditsTest {
    // Takes the running check's report, waiting for it off the frame.
    void finish_check() {
        ASSERT_TRUE(app.accessibility_check);
        app.accessibility_check->report.wait();
        take_accessibility_check(app);
        EXPECT_FALSE(app.accessibility_check);
    }
    const a11y::CheckResult& result(Rule rule) { return *app.checker.current->report.result_for(rule); }
};

TEST_F(AccessibilityHost, ACheckLandsInALaterFrameWithItsSummary) {
    const engine::DocId doc = open("Tagged.pdf", tagged_pdf());
    app.checker.show_options_at_start = false;
    ASSERT_TRUE(app.run_command("a11y.check"));
    EXPECT_FALSE(app.checker.current) << "the report is not in yet";
    finish_check();
    ASSERT_TRUE(app.checker.current);
    EXPECT_EQ(app.checker.current->doc, doc);
    EXPECT_EQ(result(Rule::FiguresAltText).status, a11y::CheckStatus::Failed);
    EXPECT_EQ(result(Rule::TaggedPdf).status, a11y::CheckStatus::Passed);
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Accessibility);
    EXPECT_EQ(toast(), a11y::run_summary(app.checker.current->report));

    handle_panel_action(app, *app.active_tab, a11y::SkipRule{Rule::FiguresAltText});
    EXPECT_EQ(result(Rule::FiguresAltText).status, a11y::CheckStatus::Skipped);
    handle_panel_action(app, *app.active_tab, a11y::CheckAgain{});
    finish_check();
    EXPECT_EQ(result(Rule::FiguresAltText).status, a11y::CheckStatus::Skipped) << "a skip holds through Check Again";
    EXPECT_TRUE(app.checker.previous) << "the same run again keeps the first for the comparison";
    start_checking(app);
    finish_check();
    EXPECT_EQ(result(Rule::FiguresAltText).status, a11y::CheckStatus::Failed) << "Start Checking lifts it";
}

TEST_F(AccessibilityHost, TheOptionsDialogOpensFirstWhenAsked) {
    open("Tagged.pdf", tagged_pdf());
    app.drawn_dialogs.set();
    ASSERT_TRUE(app.run_command("a11y.check"));
    EXPECT_EQ(app.dialog, std::optional<Dialog>(Dialog::AccessibilityOptions));
    EXPECT_FALSE(app.accessibility_check);
}

TEST_F(AccessibilityHost, AFindingsTagIsSelectedUnlessTheTagsPageHoldsChanges) {
    open("Tagged.pdf", tagged_pdf());
    const std::size_t tab = *app.active_tab;
    a11y::SelectTag wish{true, 0, geom::Rect{72, 560, 232, 720}, cos::ObjectId{7, 0}};
    handle_panel_action(app, tab, wish);
    EXPECT_EQ(app.tags_panel.selected, std::optional<cos::ObjectId>(cos::ObjectId{7, 0}));
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Tags);
    ASSERT_TRUE(app.tabs[tab].flash_highlight) << "its region is marked";
    EXPECT_EQ(app.tabs[tab].flash_highlight->rect, (std::array<float, 4>{72, 560, 232, 720}));

    app.tabs[tab].flash_highlight.reset();
    app.tags_panel.working_copy.title = "Unsaved";
    handle_panel_action(app, tab, a11y::SelectTag{true, 0, std::nullopt, cos::ObjectId{8, 0}});
    EXPECT_EQ(toast(), "Save or revert changes before selecting another tag.");
    EXPECT_EQ(app.tags_panel.selected, std::optional<cos::ObjectId>(cos::ObjectId{7, 0}));

    app.dock.settings.docking_right = RightPanel::Bookmarks;
    handle_panel_action(app, tab, a11y::SelectTag{true, 0, geom::Rect{1, 2, 3, 4}, cos::ObjectId{99, 0}});
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Bookmarks) << "not a listed tag: the page stays";
    EXPECT_TRUE(app.tabs[tab].flash_highlight) << "but the region is still revealed";
}

TEST_F(AccessibilityHost, FixesOfTheRules) {
    open("Tagged.pdf", tagged_pdf());
    app.drawn_dialogs.set();
    handle_panel_action(app, *app.active_tab, a11y::FixRule{Rule::PrimaryLanguage});
    EXPECT_EQ(app.dialog, std::optional<Dialog>(Dialog::Properties));
    EXPECT_EQ(app.dialog_state, settings::DialogPage(settings::PropertiesPage::Advanced));
    app.dialog.reset();

    handle_panel_action(app, *app.active_tab, a11y::FixRule{Rule::Title});
    finish_all_jobs(app);
    const engine::OpenDocument* doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
    EXPECT_EQ(doc->info_text("Title"), std::optional<std::string>("Tagged"));
    EXPECT_EQ(app.dialog_state, settings::DialogPage(settings::PropertiesPage::Description));
    finish_check();
    EXPECT_EQ(result(Rule::Title).status, a11y::CheckStatus::Passed) << "the check runs again after the fix";
}

TEST_F(AccessibilityHost, AlternateTextIsOneUndoStep) {
    const engine::DocId id = open("Tagged.pdf", tagged_pdf());
    app.drawn_dialogs.set();
    ASSERT_TRUE(app.run_command("a11y.alt_text"));
    EXPECT_FALSE(app.dialog) << "the dialog waits for the figures, listed on a job";
    finish_all_jobs(app);
    EXPECT_EQ(app.dialog, std::optional<Dialog>(Dialog::AltText));
    ASSERT_EQ(app.alt_text.figures.size(), 1u);
    app.alt_text.texts[0] = "A blue square";
    save_alt_texts(app);
    finish_all_jobs(app);
    const engine::OpenDocument* doc = app.engine.document(id);
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Set alternate text"));
    EXPECT_EQ(doc->figures().at(0).alt, std::optional<std::string>("A blue square"));
    EXPECT_FALSE(app.alt_text.document) << "the dialog's record is emptied";

    ASSERT_TRUE(app.run_command("a11y.alt_text"));
    finish_all_jobs(app);
    EXPECT_EQ(app.alt_text.texts[0], "A blue square") << "reopening lists the stored texts";
    save_alt_texts(app);
    EXPECT_EQ(doc->last_undo_label(), std::optional<std::string_view>("Set alternate text"));
}

// A tag picked in the Inspector by its object number is selected with its own
// generation.
TEST_F(AccessibilityHost, ATagPickedInTheInspectorKeepsItsGeneration) {
    open("Generations.pdf", tagged_pdf_figure_of_generation_2());
    ASSERT_TRUE(app.engine.document(app.tabs[*app.active_tab].doc_id)->editor());
    select_tag(app, *app.active_tab, panels::TagSelection{7});
    EXPECT_EQ(app.tags_panel.selected, std::optional<cos::ObjectId>(cos::ObjectId{7, 2}));
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Tags);
}

// A drawing still on its way when the dialog opens again, here on another document, is
// dropped: the dialog shows only a preview of the figure it lists, drawn at the
// revision it lists.
TEST_F(AccessibilityHost, APreviewBelongsToItsOpeningRevisionAndFigure) {
    open("First.pdf", tagged_pdf());
    app.drawn_dialogs.set();
    ASSERT_TRUE(app.run_command("a11y.alt_text"));
    finish_all_jobs(app);
    std::promise<std::optional<FigurePicture>> drawn;
    drawn.set_value(FigurePicture{std::vector<std::uint8_t>(16, 255), 2, 2});
    app.alt_text_render = FigurePreviewRun{0, app.alt_text.revision, drawn.get_future()};
    const engine::DocId second = open("Second.pdf", tagged_pdf());
    ASSERT_TRUE(app.run_command("a11y.alt_text"));
    finish_all_jobs(app);
    ASSERT_EQ(app.alt_text.document, std::optional(second));
    testing::app_frames(h, app, 1);
    EXPECT_FALSE(alt_text_preview(app)) << "the first opening's figure shown for the second's";
    ASSERT_TRUE(gui::testing::wait_until([&] {
        testing::app_frames(h, app, 1);
        return alt_text_preview(app).has_value();
    })) << "the second document's own drawing";
    EXPECT_NE(alt_text_preview(app)->width, 2.0f);

    // Changed under the dialog, the document no longer shows the figure as drawn.
    ASSERT_TRUE(app.engine.apply_edit(second, engine::edits::SetDocumentInfo{"Title", "changed"}));
    EXPECT_FALSE(alt_text_preview(app));
}

}  // namespace
}  // namespace zantorel::gui::app
