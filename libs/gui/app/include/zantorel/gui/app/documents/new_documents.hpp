// New documents made off the interface thread (a converted file, the clipboard's text,
// pictures), and PDFs made one per file into a folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::gui::app {

class App;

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

// The bytes of a new document, or the text of why it could not be made.
using MadeDocument = std::expected<base::SharedBytes, std::string>;
// Makes a document from the engine; runs on a worker thread, so it holds all it needs.
using DocumentMaker = std::function<MadeDocument(const engine::Engine&)>;
// What the frame does once the document was made and opened, or why that failed.
using AfterCreating = std::function<void(App&, const std::expected<void, std::string>&)>;
// Runs the maker on a worker thread; a later frame opens its document under the name and
// hands the outcome to `after`; without one a failure shows "Couldn't create a PDF: {e}".
void make_document_off_frame(App& app, std::string name, DocumentMaker make, AfterCreating after = {});

// Whether opening the file converts it first: an image or a text file.
bool converts_on_open(const std::string& name, const base::SharedBytes& bytes);
// An image or a text file the open worker read, converted on a worker thread; a later
// frame opens it as "<stem>.pdf" and runs the command, or shows "Couldn't open {name}: {e}".
// False for a PDF or a source that is not recognised.
bool open_converted_off_frame(App& app, const std::string& name, base::SharedBytes bytes,
                              std::optional<std::string> command);

// Sets the text on US Letter pages on a worker thread, under the title; the frame opens
// the result under the name.
void create_pdf_from_text(App& app, std::string name, std::string title, std::string text);
// "create.clipboard": the clipboard's text becomes "Clipboard.pdf" (made off the frame);
// with nothing usable, "The clipboard has no image or text".
void create_pdf_from_clipboard(App& app, const ClipboardReader& clipboard);

// What the per-file run did: the number of files written and, in input order, each input
// left out as "{name} ({reason})".
struct SeparateRun {
    std::uint64_t written = 0;
    std::vector<std::string> left_out;
};
// Reads each input at its turn and writes every one that is not a PDF, converted, into
// the folder as "<name>.pdf", "<name> (2).pdf", ...: a name is never reused within the
// run (letter case aside) nor does a file replace one already there.
SeparateRun write_pdf_per_file(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& folder);
// The per-file run in the folder with "Left out: {names}" or "Wrote {n} files to {dir}".
void create_pdf_per_file(App& app, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& folder);
// "create.multiple_separate" after its files: the folder dialog, whose first answer runs
// the per-file run; nothing chosen, nothing happens.
void choose_folder_for_separate_pdfs(App& app, std::vector<std::filesystem::path> inputs);

}  // namespace zantorel::gui::app
