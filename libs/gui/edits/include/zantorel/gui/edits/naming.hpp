// Names of the files that splitting and extracting produce, and the writer that puts
// named files into a chosen folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/open/file_names.hpp"

namespace zantorel::gui::edits {

using open::NamedFile;
using open::safe_file_name;
using open::strip_pdf_extension;

// One file of a split: its first and last page (1-based, inclusive) and its bytes.
using engine::SplitPart;

// A bookmark a split may begin at: its page (0-based) and its title.
struct BookmarkStart {
    std::uint64_t page = 0;
    std::string title;
};

// One name per part, in part order: "stem - Title.pdf" for a part that begins at a
// bookmark's page, else "stem (page N).pdf" or "stem (pages A-B).pdf". A name already
// in `used` (compared in lower case) gets " (2)", " (3)" ... before ".pdf".
std::vector<NamedFile> split_file_names(std::span<const SplitPart> parts, std::string_view stem,
                                        std::span<const BookmarkStart> bookmarks, std::set<std::string>& used);

// Whether a name is one plain component of a path, so that joining it to a folder
// names a file inside that folder: not empty, not "." or "..", without "/" or NUL.
bool is_plain_file_name(std::string_view name);

// Why writing named files stopped: the file's name and the reason.
struct WriteFailure {
    std::string name;
    std::string reason;
};
// Writes each file into `folder` in order, replacing a file of the same name; stops at
// the first failure (files written before it stay). A name that is not a plain file
// name is refused without writing anything under it.
std::expected<void, WriteFailure> write_named_files(const std::filesystem::path& folder,
                                                    std::span<const NamedFile> files);

}  // namespace zantorel::gui::edits
