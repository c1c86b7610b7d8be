#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "edits_fixture.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"

namespace zantorel::gui::app {

using namespace edits;
namespace {

using testing::EditsTest;
namespace fs = std::filesystem;

struct Results : testing::DialogsTest {
    fs::path folder(const std::string& name) {
        fs::create_directory(dir.file(name));
        return dir.file(name);
    }
};

TEST_F(Results, NamedFilesGoIntoTheChosenFolder) {
    const fs::path out = folder("out");
    save_files_to_folder(app, {{"a.pdf", testing::text_pdf(1, "A")}, {"b.pdf", testing::text_pdf(2, "B")}},
                         "Choose a folder for the split files");
    close_dialog(1, {out});
    finish_all_jobs(app);  // the files are written on a job
    ASSERT_EQ(backend->calls().size(), 1u);
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::PickFolder);
    EXPECT_EQ(backend->calls()[0].description.title, "Choose a folder for the split files");
    EXPECT_EQ(toast(), "Wrote 2 files to " + out.string());
    EXPECT_EQ(testing::qpdf_check_file((out / "b.pdf").string()), 0);
    EXPECT_EQ(testing::qpdf_pages((out / "b.pdf").string()), "2\n");
    EXPECT_NE(testing::pdftotext_page((out / "b.pdf").string(), 2).find("B page 2"), std::string::npos);

    save_files_to_folder(app, {{"c.pdf", testing::text_pdf(1)}}, "Folder");
    close_dialog(2, {});  // cancelled: nothing written, nothing said
    EXPECT_FALSE(fs::exists(out / "c.pdf"));
    EXPECT_EQ(toast(), "Wrote 2 files to " + out.string());
}

// Per-page files are written when the folder comes; the pages are deleted only when the
// document is still the active one at the revision the files were made from.
TEST_F(Results, PerPageExtractDeletesOnlyFromAnUnchangedDocument) {
    const engine::DocId id = open("a.pdf", testing::text_pdf(3));
    const fs::path out = folder("pages");
    ExtractedPages extracted{{{"a (page 2).pdf", testing::text_pdf(1)}}, id, app.document_revision(id), true, {1}};
    change(id);
    write_extracted_pages(app, out, extracted);
    finish_all_jobs(app);
    EXPECT_TRUE(fs::exists(out / "a (page 2).pdf"));
    EXPECT_EQ(toast(), "The pages were extracted but not deleted, because the document changed while you were "
                       "choosing a folder.");

    extracted.revision = app.document_revision(id);
    write_extracted_pages(app, out, extracted);
    finish_all_jobs(app);  // the writing and then the deletion run on jobs
    EXPECT_EQ(toast(), "Wrote 1 file to " + out.string());
    finish_all_jobs(app);
    EXPECT_EQ(app.tabs[0].page_count, 2u);  // page 2 left the document

    extracted.delete_after = false;
    write_extracted_pages(app, out, extracted);
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Wrote 1 file to " + out.string());
}

// Cut at two top-level bookmarks whose titles differ only in case: the second file's name
// is made unique, and each file holds the pages from its bookmark on.
TEST_F(Results, SplitAtBookmarksNamesThePartsAfterThem) {
    open("Book.pdf", testing::text_pdf(10));
    ASSERT_TRUE(apply_edit(app, engine::edits::AddBookmark{"Intro", {}, 0, 0}));
    ASSERT_TRUE(apply_edit(app, engine::edits::AddBookmark{"intro", {}, 1, 3}));
    split_document(app, SplitAtBookmarks{});
    // The outline of the changed document may still be read on its thread: the split
    // waits for it on a job, not in the frame, and asks for the folder once it is in.
    finish_all_jobs(app);
    const fs::path out = folder("split");
    close_dialog(1, {out});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Wrote 2 files to " + out.string());
    const fs::path first = out / "Book - Intro.pdf", second = out / "Book - intro (2).pdf";
    EXPECT_EQ(testing::qpdf_check_file(first.string()), 0);
    EXPECT_EQ(testing::qpdf_pages(first.string()), "3\n");
    EXPECT_EQ(testing::qpdf_pages(second.string()), "7\n");
    EXPECT_NE(testing::pdftotext_page(second.string(), 1).find("page 4"), std::string::npos);
}

// The split's bookmark starts are kept between frames and read again once the outline
// changed, whether by an edit or by its undo.
TEST_F(Results, TheKeptBookmarkStartsFollowTheOutline) {
    const engine::DocId id = open("Book.pdf", testing::text_pdf(10));
    EXPECT_TRUE(bookmark_starts(app, id).empty());
    ASSERT_TRUE(apply_edit(app, engine::edits::AddBookmark{"Intro", {}, 0, 0}));
    ASSERT_EQ(bookmark_starts(app, id).size(), 1u);
    ASSERT_TRUE(apply_edit(app, engine::edits::AddBookmark{"Later", {}, 1, 3}));
    EXPECT_EQ(bookmark_starts(app, id), app.engine.bookmark_pages(id));
    ASSERT_EQ(bookmark_starts(app, id).size(), 2u);
    EXPECT_EQ(bookmark_starts(app, id)[1].first, "Later");
    undo_or_redo(app, true);
    finish_all_jobs(app);
    EXPECT_EQ(bookmark_starts(app, id), app.engine.bookmark_pages(id));
    EXPECT_EQ(bookmark_starts(app, id).size(), 1u);

    // The dialog's own look never waits: after a change it gets nothing until the
    // outline's reading on its thread is done, then the new starts.
    ASSERT_TRUE(apply_edit(app, engine::edits::AddBookmark{"Last", {}, 1, 8}));
    const std::vector<std::pair<std::string, std::uint64_t>>* shown = nullptr;
    for (int tries = 0; tries < 2000 && !(shown = bookmark_starts_if_read(app, id)); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, app.engine.bookmark_pages(id));
    EXPECT_EQ(shown->size(), 2u);
}

// A split runs on a job into the chosen folder; cancelled before its end, it leaves the
// folder as it was and says nothing.
TEST_F(Results, ACancelledSplitLeavesTheFolderAsItWas) {
    open("Book.pdf", testing::text_pdf(60));
    const fs::path out = folder("parts");
    engine::testing::write_file((out / "keep.pdf").string(), testing::text_pdf(1));
    split_document(app, SplitEvery{1});
    close_dialog(1, {out});
    ASSERT_EQ(app.running_jobs.size(), 1u);
    const bool cancelled = app.jobs.cancel(app.running_jobs.front().id);
    finish_all_jobs(app);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) files += entry.is_regular_file() ? 1 : 0;
    if (cancelled) {
        EXPECT_EQ(files, 1u);  // only the file that was there
        EXPECT_FALSE(toast().starts_with("Wrote"));
    } else {  // it ended before the cancel came
        EXPECT_EQ(files, 61u);
        EXPECT_EQ(toast(), "Wrote 60 files to " + out.string());
    }
    EXPECT_TRUE(fs::exists(out / "keep.pdf"));

    split_document(app, SplitEvery{20});
    close_dialog(2, {out});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Wrote 3 files to " + out.string());
    EXPECT_EQ(testing::qpdf_pages((out / "Book (pages 41-60).pdf").string()), "20\n");
}

TEST_F(Results, ExtractOpensTheChosenPagesAsANewTab) {
    const engine::DocId id = open("Book.pdf", testing::text_pdf(4));
    app.tabs[0].select_pages(std::vector<std::size_t>{1, 3});
    extract_pages(app, {"Invoice", false, false});
    // The pages are written on a job; the tab opens in the frame that takes them.
    EXPECT_EQ(app.tabs.size(), 1u);
    finish_all_jobs(app);
    ASSERT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(toast(), "Extracted 2 pages");
    const engine::OpenDocument* result = app.engine.document(app.tabs[1].doc_id);
    EXPECT_EQ(result->name(), "Invoice.pdf");
    EXPECT_EQ(result->summary().page_count(), 2u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 4u);  // nothing deleted
}

// With "delete after", the source loses the pages once the extract is open, as one
// step read again on a job.
TEST_F(Results, ExtractThenDeleteTakesThePagesFromTheSource) {
    const engine::DocId id = open("Book.pdf", testing::text_pdf(4));
    app.tabs[0].select_pages(std::vector<std::size_t>{0, 2});
    extract_pages(app, {"", false, true});
    finish_all_jobs(app);
    ASSERT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.engine.document(app.tabs[1].doc_id)->name(), "Book (extract).pdf");
    EXPECT_EQ(app.engine.document(app.tabs[1].doc_id)->summary().page_count(), 2u);
    EXPECT_EQ(app.active_tab, 0u);
    EXPECT_EQ(app.engine.document(id)->summary().page_count(), 2u);
    EXPECT_EQ(app.tabs[0].page_count, 2u);
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Delete pages"));
}

// A split by size cuts the parts on a job and asks for the folder once they are known.
TEST_F(Results, ASplitBySizeAsksForTheFolderOnceThePartsAreCut) {
    open("Book.pdf", testing::text_pdf(3));
    split_document(app, SplitMaxSize{1});
    EXPECT_TRUE(backend->calls().empty());
    finish_all_jobs(app);
    const fs::path out = folder("sized");
    close_dialog(1, {out});
    finish_all_jobs(app);
    EXPECT_EQ(toast(), "Wrote 3 files to " + out.string());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        EXPECT_EQ(testing::qpdf_check_file(entry.path().string()), 0) << entry.path();
        EXPECT_EQ(testing::qpdf_pages(entry.path().string()), "1\n") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 3u);
}

TEST_F(Results, AResultOpensAsANewTab) {
    open("a.pdf", testing::text_pdf(1));
    open_result_document(app, "a (extract).pdf", testing::text_pdf(2), "Extracted 2 pages");
    // Opened on a job: the tab comes with the frame that takes it.
    EXPECT_EQ(app.tabs.size(), 1u);
    finish_all_jobs(app);
    ASSERT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.active_tab, 1u);
    EXPECT_EQ(app.engine.document(app.tabs[1].doc_id)->name(), "a (extract).pdf");
    EXPECT_EQ(app.tabs[1].page_count, 2u);
    EXPECT_EQ(toast(), "Extracted 2 pages");
    open_result_document(app, "x.pdf", base::SharedBytes::copy_of(std::string_view("nope")), "Opened");
    finish_all_jobs(app);
    EXPECT_TRUE(toast().starts_with("Couldn't open the result: ")) << toast();
    EXPECT_EQ(app.tabs.size(), 2u);
}

}  // namespace
}  // namespace zantorel::gui::app
