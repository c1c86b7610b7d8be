// "View revision {n}" of Document Properties: the file as it was saved then, opened by
// the open worker as a document of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"

namespace zantorel::gui::app {
namespace {

struct Revisions : testing::EditsTest {};

TEST_F(Revisions, AnEarlierRevisionOpensUnderItsOwnName) {
    const engine::DocId id = open("report.pdf", testing::text_pdf(2, "Report"));
    ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::SetDocumentInfo{"Title", "second"}));
    auto saved = app.engine.save_bytes(id, engine::SaveMode::Incremental);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(app.engine.replace_document_bytes(id, std::nullopt, *saved));
    ASSERT_EQ(app.engine.document(id)->revision_ends().size(), 2u);

    open_saved_revision(app, 3);
    EXPECT_EQ(toast(), "Couldn't open revision 3: the document has 2 revision(s)");
    EXPECT_EQ(app.tabs.size(), 1u);

    h.frame([&](Context& ctx) { app.app_logic(ctx); });  // the worker needs the window
    open_saved_revision(app, 1);
    for (int i = 0; i < 3000 && !app.pending_opens.empty(); ++i) {
        h.frame([&](Context& ctx) { app.app_logic(ctx); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(app.tabs.size(), 2u);
    const engine::OpenDocument* first = app.engine.document(app.tabs[*app.active_tab].doc_id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "report (revision 1).pdf");
    EXPECT_NE(first->summary().info.title, std::optional<std::string>("second"));
    EXPECT_EQ(first->revision_ends().size(), 1u);
}

}  // namespace
}  // namespace zantorel::gui::app
