// Turning the active document into new files: splitting it, extracting pages into a
// new tab or into one file per page, writing named files into a chosen folder, and
// opening bytes an operation produced as a new document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/edits/naming.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

using open::NamedFile;

// How the Split document dialog cuts: pages per file (0 counts as 1), before each of the
// given pages (0-based), at most a number of bytes per file, or at top-level bookmarks.
struct SplitEvery {
    std::uint64_t pages = 1;
};
struct SplitBefore {
    std::vector<std::uint64_t> pages;
};
struct SplitMaxSize {
    std::uint64_t bytes = 0;
};
struct SplitAtBookmarks {};
using SplitRequest = std::variant<SplitEvery, SplitBefore, SplitMaxSize, SplitAtBookmarks>;

using ExtractChoice = app::ExtractDialogState;

void split_document(app::App& app, const SplitRequest& request);
// Extracts the selected pages (or the current one) as the Extract dialog's state asks.
void extract_pages(app::App& app, const ExtractChoice& choice);
// Fills the Extract dialog's file name from the active document and opens the dialog.
void open_extract_dialog(app::App& app);

// "Wrote 1 file to {dir}" or "Wrote {n} files to {dir}".
void report_written(app::App& app, const std::string& dir, std::size_t count);
// Asks for a folder (titled as given, not translated here) and writes the files into it.
void save_files_to_folder(app::App& app, std::vector<NamedFile> files, std::string title);
// Writes the files into the folder on a job and reports "Wrote 1 file to {dir}" / "Wrote
// {n} files to {dir}", or the first failure.
void write_files_reporting(app::App& app, const std::filesystem::path& folder, std::vector<NamedFile> files);

// Per-page files waiting for their folder, and what deleting the pages afterwards needs:
// the document, its revision when the files were made and the pages.
struct ExtractedPages {
    std::vector<NamedFile> files;
    engine::DocId document;
    std::optional<std::uint64_t> revision;
    bool delete_after = false;
    std::vector<std::uint64_t> pages;
};
// Writes the per-page files on a job; deletes the pages only when all were written,
// deleting was asked for, and the active tab still shows the document at the same revision.
void write_extracted_pages(app::App& app, const std::filesystem::path& folder, const ExtractedPages& extracted);

// Opens bytes an operation produced (on a job) as a new active tab, shows `notice`, then
// runs `then`.
void open_result_document(app::App& app, const std::string& name, base::SharedBytes bytes, std::string_view notice,
                          std::function<void(app::App&)> then = {});
// The frame's part of opening a result on a job: the document the job opened becomes the
// active tab, the notice is shown and `then` runs; a failed job shows
// "Couldn't open the result: {e}".
void take_result_document(app::App& app, engine::JobResult result,
                          const std::shared_ptr<std::optional<engine::OpenDocument>>& opened, const std::string& notice,
                          const std::function<void(app::App&)>& then);

// The new documents of a finished job that makes documents in memory (an extract, a split
// by size, a comment summary); none (with the failure shown as `message`) when it failed,
// and quietly none when it was cancelled or the document closed meanwhile.
std::optional<std::vector<engine::SplitPart>> made_documents(app::App& app, std::string_view message,
                                                             engine::JobResult& result);

// The first bookmark on each page (title, 1-based page) of the document, as the split
// reads them: kept in `App::tool_dialogs` and read again only after the document changed.
const std::vector<std::pair<std::string, std::uint64_t>>& bookmark_starts(App& app, engine::DocId id);
// The same without waiting: nothing while the outline is still being read (the dialog
// then offers no bookmarks yet; a repaint follows the reading).
const std::vector<std::pair<std::string, std::uint64_t>>* bookmark_starts_if_read(App& app, engine::DocId id);

}  // namespace zantorel::gui::app
