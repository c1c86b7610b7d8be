// Adding whole files to the active document as pages, each file its own undoable step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/edits/naming.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

using open::NamedFile;

// A file to insert: already read, or a path read when its turn comes.
struct FileToInsert {
    std::string name;
    std::variant<std::filesystem::path, base::SharedBytes> source;
};

// Reads a picked or dropped file (regular files of at most 1 GiB only); the error's text
// on failure.
std::expected<base::SharedBytes, std::string> read_file_to_insert(const FileToInsert& file);

// Inserts the files into the active document one after another, from `stored` (before
// that page) or after the last selected page, and selects every page inserted. Each
// failure is shown and skips its file. The files are read and converted on a job (with
// Cancel) and inserted in the frame that takes its result, with one reading of the
// document for all of them.
void insert_files_as_pages(app::App& app, std::vector<FileToInsert> files, std::optional<std::uint64_t> stored);

// Files dropped on the active document's pages: each is read when its turn comes (a
// drop that carried no path brings its bytes) and inserted as `insert_files_as_pages` does,
// before `position` when the page grid told one.
void insert_dropped_files(app::App& app, std::vector<app::DroppedEntry> files,
                          std::optional<std::uint64_t> position = std::nullopt);

}  // namespace zantorel::gui::app
