// Files asked for a fixed purpose: the open dialog of the purpose, bound to the active
// document where the files change it, and the routing of the chosen files to their use.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/edits/naming.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

using open::NamedFile;

using pickers::PickPurpose;

// The name a picked file goes by: the last part of its path, "file.pdf" when it has none.
std::string picked_file_name(const std::filesystem::path& path);
// A job's progress text for reading the files: "Reading “{name}”…" or "Reading {count} files…".
std::string reading_operation(const std::vector<std::filesystem::path>& paths);

// Whether a purpose's request is bound to the active document: a font, files inserted as
// pages and a replacement PDF change it.
bool purpose_binds_document(PickPurpose purpose);

// Asks for files for a purpose, carrying `value` to the handler (a page index for a
// font). `insert_before` is where inserted files go (none: after the selection).
void pick_for_purpose(app::App& app, PickPurpose purpose, std::uint64_t value,
                      std::optional<std::uint64_t> insert_before = std::nullopt);
// "page.insert" and the page actions' insert: needs an open document.
void pick_files_to_insert(app::App& app, std::optional<std::uint64_t> insert_before = std::nullopt);
// "page.replace": needs an open document.
void pick_replacement_pdf(app::App& app);

// Reads the chosen files in order (regular files of at most 1 GiB) on a job and routes
// them in the frame that takes its result; a file that can't be read is shown and
// nothing is routed, nor when the document the files were chosen for changed meanwhile.
void handle_picked_files(app::App& app, PickPurpose purpose, std::uint64_t value,
                         const std::vector<std::filesystem::path>& paths,
                         std::optional<std::uint64_t> insert_before = std::nullopt);
// Routes read files to the handler of their purpose.
void on_file_picked(app::App& app, PickPurpose purpose, std::uint64_t value, std::vector<NamedFile> files,
                    std::optional<std::uint64_t> insert_before = std::nullopt);

// The Replace Pages request for a replacement file: the active tab's selected (or
// current) pages to replace, the file's page count and the document's revision now.
// The error text when the file can't be used.
std::expected<app::ReplacePagesRequest, std::string> replace_pages_request(const app::App& app, NamedFile file);
// The same with the file's page count already known (or why it can't be counted).
std::expected<app::ReplacePagesRequest, std::string> replace_pages_request(
    const app::App& app, NamedFile file, std::expected<std::uint64_t, engine::EngineError> pages);
// Stores the request and opens the Replace Pages dialog, or shows why the file can't
// be used.
void prepare_replace_pages(app::App& app, NamedFile file);
void prepare_replace_pages(app::App& app, NamedFile file, std::expected<std::uint64_t, engine::EngineError> pages);

}  // namespace zantorel::gui::app
