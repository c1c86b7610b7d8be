// Copying a page image as a file: other programs take a pasted file more readily than
// pasted pixels, so the image is written into a clipboard folder of the program's own
// and the file is put on the clipboard as a `text/uri-list`. Writing a new clipboard
// file first deletes the earlier ones, so the folder holds at most the last image.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui::clipboard {

// The clipboard folder: Clipboard in the portable folder in portable mode; else
// LOCALAPPDATA/Zantorel/Clipboard when LOCALAPPDATA is an absolute path; else
// $XDG_CACHE_HOME/zantorel/Clipboard ($HOME/.cache without an absolute XDG_CACHE_HOME);
// none without any of them.
struct FolderEnvironment {
    const char* local_app_data = nullptr;
    const char* xdg_cache_home = nullptr;
    const char* home = nullptr;
};
std::optional<std::filesystem::path> clipboard_folder_in(const std::optional<std::filesystem::path>& portable_dir,
                                                         const FolderEnvironment& env);
// The same over this process's environment.
std::optional<std::filesystem::path> clipboard_folder(const std::optional<std::filesystem::path>& portable_dir);

// The stem of the file name from the document's name without its extension: its first
// 80 characters, control characters and / \ : * ? " < > | as "_", white space and then
// points trimmed from both ends; "Zantorel" when nothing is left.
std::string clipboard_file_stem(std::string_view document_name);
// "{stem} p{page} img{image}.jpg" or ".png": the only names ever deleted from the folder.
bool is_clipboard_file_name(std::string_view name);

// Writes the bytes as folder/name (a new file, never through a link), after deleting
// the earlier clipboard files of the folder; the file's path, or "the file name is not
// valid", "{folder} is not a folder" or the system's error text.
std::expected<std::filesystem::path, std::string> write_clipboard_file(const std::filesystem::path& folder,
                                                                       std::string_view name,
                                                                       std::span<const std::uint8_t> bytes);

// The clipboard tool that takes a file list: wl-copy on Wayland, xclip on X11.
std::optional<std::vector<std::string>> file_list_tool_for(const char* wayland_display, const char* x_display);
// Puts the URI list ("file:///...\r\n") on the clipboard as `text/uri-list`.
std::expected<void, std::string> copy_file_list(std::string_view uri_list);

}  // namespace zantorel::gui::clipboard
