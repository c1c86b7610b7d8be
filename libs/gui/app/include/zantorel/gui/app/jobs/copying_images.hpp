// A page's picture copied to the clipboard as a file of the clipboard folder. The
// picture is taken out of the document in the frame; the image file is made, written
// and put on the clipboard by a worker, and the toast follows in a later frame.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/image_hits.hpp"

namespace zantorel::gui::app {

class App;

// Puts a URI list on the system clipboard (the clipboard tool; tests record it).
using FileListCopier = std::function<std::expected<void, std::string>(std::string_view uri_list)>;

// The copy running beside the frame: the image file's extension, or why it failed.
class ImageCopies {
public:
    using Outcome = std::expected<std::string, std::string>;
    void start(std::function<Outcome()> work);
    bool running() const { return running_.valid(); }
    // The outcome once the worker is done; none before.
    std::optional<Outcome> take();

private:
    std::future<Outcome> running_;
};

// "{stem} p{page} img{image}.{extension}" for the document's name, page and image
// counted from 1.
std::string clipboard_file_name(std::string_view document_name, std::uint64_t page, std::size_t image,
                                std::string_view extension);

// Makes the picture's file, writes it into the folder (the earlier clipboard files go)
// and puts it on the clipboard as its file URI; the extension, or the failure's text.
ImageCopies::Outcome copy_picture_file(const engine::PictureSource& picture, const std::string& document_name,
                                       std::uint64_t page, std::size_t image, const std::filesystem::path& folder,
                                       const FileListCopier& copier);

// The active document's picture at the page and image index copied as a file:
// "Couldn't copy the image: {e}" when it can't be taken out or there is no clipboard
// folder; the rest on a worker through the copier.
void copy_image_to_clipboard(App& app, std::uint64_t page, std::size_t image, FileListCopier copier);
// The same through the desktop's clipboard.
void copy_image_to_clipboard(App& app, std::uint64_t page, std::size_t image);

// The copy key over a picked image: copied when the page still has an image with the
// picked box at its index; otherwise the pick is dropped and "The page has changed;
// select the image again" shown. False when nothing is picked in the tab.
bool copy_picked_image(App& app, std::size_t tab);

// The frame's step: "The image has been copied as a {ext} file" or
// "Couldn't copy the image: {e}" once the worker is done.
void take_copied_images(App& app);

// Whether the document's permissions allow copying text and images; when not, shows the
// refusal toast.
bool check_copy_allowed(App& app, engine::DocId id);

}  // namespace zantorel::gui::app
