#include <gtest/gtest.h>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/edits/page_rules.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
using Counts = std::vector<std::optional<std::uint64_t>>;

TEST(PageRules, FilesLandOneAfterAnother) {
    struct Case {
        const char* what;
        std::uint64_t start;
        Counts pages;
        std::vector<std::uint64_t> at;
        std::uint64_t end;
    };
    const std::vector<Case> cases = {
        {"files of 1, 2 and 4 pages at 0", 0, {1, 2, 4}, {0, 1, 3}, 7},
        {"a failed second file takes no room", 6, {3, std::nullopt, 2}, {6, 9, 9}, 11},
        {"every file failed", 2, {std::nullopt, std::nullopt}, {2, 2}, 2},
        {"the position stops at the largest value", UINT64_MAX - 1, {5, 1}, {UINT64_MAX - 1, UINT64_MAX}, UINT64_MAX},
    };
    for (const Case& c : cases) {
        const RunningPositions r = running_positions(c.start, c.pages);
        EXPECT_EQ(r.at, c.at) << c.what;
        EXPECT_EQ(r.end, c.end) << c.what;
    }
}

TEST(PageRules, InsertionStart) {
    const std::vector<std::size_t> selected = {2, 5};
    const std::vector<std::size_t> none;
    EXPECT_EQ(insertion_start(std::nullopt, selected, 10), 6u);
    EXPECT_EQ(insertion_start(std::nullopt, none, 10), 0u);
    EXPECT_EQ(insertion_start(3, selected, 10), 3u);
    EXPECT_EQ(insertion_start(99, selected, 10), 10u);  // the end of a drop
    EXPECT_EQ(insertion_start(4, selected, 0), 0u);     // a document without pages
}

TEST(PageRules, BookmarkMoves) {
    using engine::BookmarkPath;
    struct Case {
        const char* what;
        BookmarkMove move;
        BookmarkPath path;
        std::optional<std::pair<BookmarkPath, std::uint64_t>> to;
    };
    const std::vector<Case> cases = {
        {"up from the first child stays at 0", BookmarkMove::Up, {1, 0}, {{{1}, 0}}},
        {"up", BookmarkMove::Up, {1, 3}, {{{1}, 2}}},
        {"down asks for one past", BookmarkMove::Down, {1, 3}, {{{1}, 4}}},
        {"indent [2] under [1], last", BookmarkMove::Indent, {2}, {{{1}, kAfterLastChild}}},
        {"indent of a first child", BookmarkMove::Indent, {0}, {{{0}, kAfterLastChild}}},
        {"outdent [1, 3] to top level index 2", BookmarkMove::Outdent, {1, 3}, {{{}, 2}}},
        {"outdent of a top-level bookmark", BookmarkMove::Outdent, {4}, std::nullopt},
        {"an empty path", BookmarkMove::Up, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto move = bookmark_move(c.move, c.path);
        ASSERT_EQ(move.has_value(), c.to.has_value()) << c.what;
        if (!move) continue;
        EXPECT_EQ(move->path, c.path) << c.what;
        EXPECT_EQ(move->new_parent, c.to->first) << c.what;
        EXPECT_EQ(move->position, c.to->second) << c.what;
    }
}

// Picked and dropped files are read only when they are regular files of at most 1 GiB;
// each failure is shown and the others go on, and text files become pages.
TEST_F(EditsTest, InsertingReportsEachFileThatCannotBeUsed) {
    open("a.pdf", testing::text_pdf(2));
    const std::string fifo = dir.file("pipe").string();
    ASSERT_EQ(testing::run_command("mkfifo '" + fifo + "'").status, 0);
    insert_files_as_pages(app, {{"pipe", std::filesystem::path(fifo)}}, std::nullopt);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Couldn't read pipe: not a regular file");
    insert_files_as_pages(app, {{"folder", dir.file("")}}, std::nullopt);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Couldn't read folder: not a regular file");
    app.toast.reset();
    insert_files_as_pages(app, {{"notes.txt", base::SharedBytes::copy_of(std::string_view("hello"))}}, std::nullopt);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");  // a text file becomes a page of its own
    EXPECT_EQ(app.tabs[0].page_count, 3u);
    insert_files_as_pages(app, {{"bad.pdf", base::SharedBytes::copy_of(std::string_view("%PDF-1.7 nothing"))}},
                          std::nullopt);
    finish_all_jobs(app);
    EXPECT_NE(toast().find("bad.pdf"), std::string::npos);
    app.tabs[0].select_pages(std::vector<std::size_t>{1});
    app.toast.reset();
    insert_files_as_pages(app, {{"more.pdf", testing::text_pdf(2, "More")}}, std::nullopt);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(app.tabs[0].selected_pages, (std::set<std::size_t>{2, 3}));  // the inserted pages
    EXPECT_EQ(app.tabs[0].page_count, 5u);
}

// Several files: the frame that takes the files' reading carries out no insertion, it
// starts the first one's job; each usable file follows as its own step in the files'
// order, an unusable one is shown and skipped, and the inserted pages end selected.
TEST_F(EditsTest, SeveralFilesAreInsertedOneJobAfterAnother) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(2));
    app.tabs[0].select_pages(std::vector<std::size_t>{0});
    insert_files_as_pages(app,
                          {{"one.pdf", testing::text_pdf(1, "One")},
                           {"bad.pdf", base::SharedBytes::copy_of(std::string_view("%PDF-1.7 nothing"))},
                           {"two.pdf", testing::text_pdf(2, "Two")}},
                          std::nullopt);
    app.jobs.wait_for_all();
    take_job_results(app);  // the files' reading and conversion
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::nullopt) << "no insertion carried out in the frame";
    ASSERT_EQ(app.running_jobs.size(), 1u);
    EXPECT_EQ(app.running_jobs.front().operation, "Insert pages from one.pdf");
    finish_all_jobs(app);
    EXPECT_NE(toast().find("bad.pdf"), std::string::npos);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 5u);
    EXPECT_EQ(app.tabs[0].page_count, 5u);
    EXPECT_EQ(app.tabs[0].selected_pages, (std::set<std::size_t>{1, 2, 3}));
    // Newest first: one step per file.
    auto undone = app.engine.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(i18n::tr_edit_label(*undone), "Insert pages from two.pdf");
    undone = app.engine.undo(id);
    ASSERT_TRUE(undone);
    EXPECT_EQ(i18n::tr_edit_label(*undone), "Insert pages from one.pdf");
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
}

}  // namespace
}  // namespace zantorel::gui::app
