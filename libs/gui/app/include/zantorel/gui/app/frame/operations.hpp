// The operations that live with the command runner: tab cycling, the blank document,
// the immediate open of images and text, the clipboard's content for a new PDF, the
// update check and saving a tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/app/app.hpp"

namespace zantorel::gui::app {

// The next (forward) or previous place among the document tabs and, while it is open,
// the Combine view; nothing happens without a place.
void cycle_tab(app::App& app, bool forward);

// The bytes of a new document: one empty page of 612 by 792 points, or why they could
// not be made.
std::expected<base::SharedBytes, std::string> blank_document_bytes(const engine::Engine& engine);
// Opens the bytes of a document made here as a new tab under the name; why it could not
// be opened otherwise.
std::expected<void, std::string> open_new_document(app::App& app, const std::string& name, base::SharedBytes bytes);
// A new tab "Untitled.pdf" with one empty US Letter page; a failure is shown as
// "Couldn't create a PDF: {e}".
void create_blank_document(app::App& app);

// Opens an image or a text file converted to PDF now. None for a PDF or a source that is
// not recognised (the open worker takes those); else the outcome of registering it.
std::optional<std::expected<void, std::string>> open_immediately(app::App& app, const std::string& name,
                                                                 const base::SharedBytes& bytes);
// The name of the converted document: the name before its last "." and ".pdf".
std::string converted_document_name(std::string_view name);

// What the clipboard offers for a new PDF.
struct ClipboardImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};
// The clipboard as the runner reads it. `image` is empty when the clipboard's images
// can't be read at all (no display for the desktop's clipboard tool); it answers none
// when there is no image or it can't be read. It may be called on a worker thread;
// `text` only on the interface thread.
struct ClipboardReader {
    std::function<std::optional<ClipboardImage>()> image;
    std::function<std::optional<std::string>()> text;
};
// The system clipboard: its text through SDL, its picture through xclip or wl-paste.
ClipboardReader system_clipboard();

struct ClipboardContent {
    std::variant<std::monostate, ClipboardImage, std::string> content;
    // No image was found because images can't be read, not because there is none.
    bool images_unreadable = false;
};
// An image when there is one; else the text, unchanged, when it is not only white space;
// else nothing.
ClipboardContent read_clipboard_for_pdf(const ClipboardReader& clipboard);
// The clipboard's picture as a PNG file (RGBA, 8 bits, no resolution): "the clipboard
// image is empty or malformed" when a side is 0 or the pixels are not width x height x 4
// bytes.
std::expected<std::vector<std::uint8_t>, std::string> encode_clipboard_png(std::uint32_t width, std::uint32_t height,
                                                                           const std::vector<std::uint8_t>& pixels);

// Opens the update dialog and starts the update check on a worker thread, unless a
// check runs or a download runs or is staged. Without an update check, "{label} is not
// available yet": the edition's update page is not known.
void start_update_check(app::App& app);
// Downloads and verifies the release the check found, when start-up gave a download.
void start_update_download(app::App& app);
// Installs the verified download: refused while a tab has unsaved changes; otherwise
// the quit's last step hands it to the installer.
void install_update(app::App& app, Context& ctx);
// "Download" in the update dialog: the download when there is one, else the release's
// address to the clipboard, only when it is an https address.
void offer_update_address(app::App& app, const std::string& address);
// The updates window, while its flag is set.
void show_updates_window(app::App& app, Context& ctx);

// --- pinned folders ----------------------------------------------------------------------

// Pins a folder to Home and says so in a toast: refused when the path is not an
// absolute folder path or eight folders are pinned; true when the folder is pinned
// afterwards (newly or already).
bool pin_folder(app::App& app, std::string_view path);
// The folder dialog "Pin a folder to Home"; the chosen folder is pinned.
void choose_folder_to_pin(app::App& app);
// Applies what the user asked for in the Home view.
void apply_home_actions(app::App& app, const home::HomeActions& actions);

// --- bookmarks of the active document ------------------------------------------------------

// "Untitled", the last top-level bookmark, pointing at the current page; the side
// panel shows the bookmarks.
void add_bookmark(app::App& app);
// The side panel shows the bookmarks, then bookmarks are made from the document's
// structure.
void bookmarks_from_structure(app::App& app);

}  // namespace zantorel::gui::app
