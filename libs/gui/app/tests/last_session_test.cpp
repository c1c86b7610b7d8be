// Reopening the last session at start, over real files opened before the first frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/last_session.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;

struct LastSessionTest : testing::EditsTest {
    LastSessionTest() { app.context = nullptr; }  // at start: files are read on the spot
    std::string file(const std::string& name, const base::SharedBytes& bytes) {
        const std::string path = dir.file(name).string();
        engine::testing::write_file(path, bytes);
        return path;
    }
    std::vector<std::string> tab_paths() const {
        std::vector<std::string> out;
        for (const canvas::DocumentTab& tab : app.tabs) out.push_back(*app.engine.document(tab.doc_id)->path());
        return out;
    }
};

TEST_F(LastSessionTest, ReopensBySkipRulesWithPagesAndTheActiveTab) {
    const std::string a = file("a.pdf", testing::text_pdf(3));
    const std::string b = file("b.pdf", testing::text_pdf(5));
    const std::string given = file("given.pdf", testing::text_pdf(1));
    const std::string snapshot = file("snapshot.pdf", testing::text_pdf(1));
    const std::string gone = dir.file("gone.pdf").string();
    const std::string open_already = file("open.pdf", testing::text_pdf(1));
    open("open.pdf", testing::text_pdf(1), "open.pdf");
    app.recovery.recoverable.push_back({"1-2-3", "snapshot.pdf", snapshot, 0, false});
    app.reopen_last_session = true;
    // b through a path with a detour, which the restore resolves.
    const std::string b_detour = (fs::path(b).parent_path() / "." / "b.pdf").string();
    app.last_session.files = {{a, 99}, {gone, 0}, {given, 0}, {snapshot, 0}, {open_already, 0}, {b_detour, 2}};
    app.last_session.active = b;
    restore_last_session(app, {given});
    EXPECT_EQ(tab_paths(), (std::vector<std::string>{open_already, a, b_detour}));
    EXPECT_EQ(app.tabs[1].current_page, 2u) << "a page beyond the last shows the last";
    EXPECT_EQ(app.tabs[2].current_page, 2u);
    EXPECT_EQ(app.active_tab, 2u);
    EXPECT_TRUE(app.last_session.files.empty()) << "the record is used once";
    // What the next settings write records: canonical paths, the active one among them.
    const settings::LastSession captured = capture_last_session(app);
    ASSERT_EQ(captured.files.size(), 3u);
    EXPECT_EQ(captured.files[2].path, fs::canonical(b).string());
    EXPECT_EQ(captured.active, fs::canonical(b).string());
}

TEST_F(LastSessionTest, OffOpensNothingAndOnlyTheFirstPasswordPromptStays) {
    const std::string a = file("a.pdf", testing::text_pdf(2));
    app.last_session.files = {{a, 1}};
    restore_last_session(app, {});
    EXPECT_TRUE(app.tabs.empty());
    EXPECT_TRUE(app.last_session.files.empty());

    if (!engine::testing::have_tool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
    auto locked = engine::testing::qpdf_encrypt(dir, testing::text_pdf(2), "secret secret 256");
    ASSERT_TRUE(locked);
    const std::string one = file("one.pdf", *locked), two = file("two.pdf", *locked);
    app.reopen_last_session = true;
    app.last_session.files = {{one, 0}, {two, 0}, {a, 1}};
    restore_last_session(app, {});
    ASSERT_TRUE(app.password_prompt);
    EXPECT_EQ(app.password_prompt->source.path, one);
    EXPECT_TRUE(app.waiting_password_prompts.empty()) << "the second file stays closed";
    EXPECT_EQ(tab_paths(), (std::vector<std::string>{a}));
}

// The session keeps, in tab order, the first 64 tabs whose document is open and has a
// file; a tab of a document without a file, or one closed in the engine, is passed over.
TEST_F(LastSessionTest, CapturesTheFirst64TabsWithFilesInTabOrder) {
    testing::add_tab(app, "Untitled.pdf");
    for (int i = 0; i < 70; ++i)
        testing::add_tab(app, "doc" + std::to_string(i) + ".pdf", dir.file("doc" + std::to_string(i) + ".pdf").string());
    app.engine.close_document(app.tabs[3].doc_id);  // doc2.pdf
    for (canvas::DocumentTab& tab : app.tabs) tab.current_page = 0;
    app.active_tab = 70;  // doc69.pdf, past the limit
    const settings::LastSession session = capture_last_session(app);
    ASSERT_EQ(session.files.size(), settings::kLastSessionLimit);
    EXPECT_EQ(fs::path(session.files.front().path).filename(), "doc0.pdf");
    EXPECT_EQ(fs::path(session.files[2].path).filename(), "doc3.pdf") << "the closed document is passed over";
    EXPECT_EQ(fs::path(session.files.back().path).filename(), "doc64.pdf");
    EXPECT_FALSE(session.active) << "the active tab lies past the 64 kept";
}

}  // namespace
}  // namespace zantorel::gui::app
