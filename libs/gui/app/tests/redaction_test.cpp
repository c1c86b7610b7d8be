// Redaction from the window's side: marks over page ranges and search matches as one
// undoable step each, the search and the hidden-information count off the frame, and
// applying the marks with its notice; checked with the outside tools.
#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/redaction.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"

namespace zantorel::gui::app {
namespace {

using testing::EditsTest;

struct Redacting : EditsTest {
    Redacting() { app.drawn_dialogs.set(); }
    const engine::OpenDocument& doc(engine::DocId id) { return *app.engine.document(id); }
    void settle() {
        finish_redaction_work(app);
        finish_all_jobs(app);
    }
};

TEST_F(Redacting, APageRangeIsOneStepAndApplyingEmptiesThePages) {
    const engine::DocId id = open("three.pdf", testing::text_pdf(3));
    app.tabs[0].current_page = 1;
    prepare_redact_pages(app);
    RedactionState& state = redaction_state(app);
    EXPECT_EQ(state.pages.from, 2u);
    EXPECT_EQ(state.pages.to, 3u);
    EXPECT_TRUE(state.pages.current_page);
    state.pages.current_page = false;
    run_redaction_action(app, settings::Dialog::RedactPages);
    settle();
    EXPECT_EQ(doc(id).redaction_mark_count(), 2u);
    EXPECT_EQ(doc(id).last_undo_label(), "Mark pages for redaction");

    run_redaction_action(app, settings::Dialog::RedactApply);
    settle();
    EXPECT_EQ(toast(), "Applied 2 redaction marks. Save to remove the content from the file.");
    const std::string path = dir.file("out.pdf").string();
    engine::testing::write_file(path, doc(id).bytes());
    EXPECT_EQ(testing::qpdf_check_file(path), 0);
    EXPECT_NE(testing::pdftotext_page(path, 1).find("Doc page 1"), std::string::npos);
    EXPECT_EQ(testing::pdftotext_page(path, 2).find("page"), std::string::npos);
    EXPECT_EQ(testing::pdftotext_page(path, 3).find("page"), std::string::npos);
}

TEST_F(Redacting, MarkAllSearchesOffTheFrameAndCountsOnceTheMarksAreIn) {
    const engine::DocId id = open("three.pdf", testing::text_pdf(3));
    RedactionState& state = redaction_state(app);
    state.search.fields.text = "   ";
    mark_all_matches(app);
    EXPECT_FALSE(state.search_run) << "a blank phrase reads nothing";
    EXPECT_EQ(state.search.result, 0u);

    state.search.result.reset();
    state.search.fields.text = "page  2";  // two spaces find the words one space apart
    mark_all_matches(app);
    ASSERT_TRUE(state.search_run);
    mark_all_matches(app);  // a second press while it runs does nothing
    settle();
    EXPECT_EQ(state.search.result, 1u);
    EXPECT_EQ(doc(id).redaction_mark_count(), 1u);
    EXPECT_EQ(doc(id).last_undo_label(), "Mark for redaction");

    // A result for a revision the document has left is read again.
    state.search.fields.text = "Doc";
    mark_all_matches(app);
    change(id);
    settle();
    EXPECT_EQ(state.search.result, 3u);
    EXPECT_EQ(doc(id).redaction_mark_count(), 4u);
}

// Marks a document refuses leave the result line as it was, with the refusal as the notice.
TEST_F(Redacting, ARefusedMarkShowsNoCount) {
    const std::string plain = dir.file("plain.pdf").string(), locked = dir.file("locked.pdf").string();
    engine::testing::write_file(plain, testing::text_pdf(2));
    ASSERT_EQ(engine::testing::run_command("qpdf --encrypt '' owner 256 --annotate=n --modify=none -- '" + plain + "' '" +
                                           locked + "'").status,
              0);
    open("locked.pdf", engine::testing::read_bytes(locked));
    RedactionState& state = redaction_state(app);
    state.search.fields.text = "Doc";
    mark_all_matches(app);
    settle();
    EXPECT_EQ(state.search.result, std::nullopt);
    EXPECT_TRUE(toast().starts_with("Mark for redaction failed: ")) << toast();
}

TEST_F(Redacting, TheHiddenInformationRowsComeWithTheCount) {
    open("three.pdf", testing::text_pdf(3));
    start_hidden_information_scan(app);
    EXPECT_FALSE(app.dialog) << "the dialog waits for the count";
    settle();
    ASSERT_EQ(app.dialog, settings::Dialog::RemoveHidden);
    const RedactionState& state = redaction_state(app);
    ASSERT_EQ(state.hidden.size(), redact::kHiddenInfoCategories);
    for (const redact_ui::HiddenInfoItem& item : state.hidden) EXPECT_EQ(item.selected, item.found != 0);
}

}  // namespace
}  // namespace zantorel::gui::app
