// Where a document is saved: straight back to its file, or through the save dialog
// when it has none or lies in a mail program's attachment folder.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/atomic_write.hpp"

namespace zantorel::gui::commands {

// Whether the path lies in a folder where mail programs open attachments (compared
// with "\" read as "/" and in lower case).
bool is_mail_attachment_path(std::string_view path);

// The path's last component (invalid UTF-8 shown as U+FFFD), or the whole path when
// it has none.
std::string file_display_name(const std::filesystem::path& path);

// Whether saving must ask for a place first: save-as, a document never saved, or one
// opened from a mail attachment folder.
bool save_needs_dialog(bool always_ask, const std::optional<std::string>& path);

// The file name the save dialog proposes: the display name, with ".pdf" added unless it
// already ends so in any mix of cases.
std::string proposed_save_name(std::string_view display_name);

// Replaces the file's content atomically, keeping its mode and writing through a
// symbolic link to the file it leads to.
inline std::expected<void, base::FileWriteError> write_file_replacing(const std::filesystem::path& path,
                                                                      base::ByteView bytes) {
    return base::write_file_atomically(path, bytes);
}

}  // namespace zantorel::gui::commands
