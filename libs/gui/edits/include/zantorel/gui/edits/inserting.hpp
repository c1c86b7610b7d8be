// Adding whole files to the active document as pages, each file its own undoable step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/gui/edits/naming.hpp"
#include "zantorel/gui/shell/app.hpp"

namespace zantorel::gui::edits {

// Picked and dropped files are read whole on the interface thread: regular files of at
// most 1 GiB.
inline constexpr std::uint64_t kPickedFileLimit = std::uint64_t{1} << 30;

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
// failure is shown and skips its file.
void insert_files_as_pages(shell::App& app, std::vector<FileToInsert> files, std::optional<std::uint64_t> stored);

}  // namespace zantorel::gui::edits
