#include "zantorel/gui/app/jobs/copying_images.hpp"

#include <chrono>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/clipboard/clipboard_files.hpp"
#include "zantorel/gui/home/reveal.hpp"
#include "zantorel/gui/recovery/portable.hpp"

namespace zantorel::gui::app {

namespace {

// The name before its last point; the whole name when it has none.
std::string_view without_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

void show_copy_failure(App& app, std::string error) {
    app.show_toast_fmt("Couldn't copy the image: {e}", {{"e", std::move(error)}});
}

}  // namespace

void ImageCopies::start(std::function<Outcome()> work) { running_ = std::async(std::launch::async, std::move(work)); }

std::optional<ImageCopies::Outcome> ImageCopies::take() {
    if (!running_.valid() || running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    return running_.get();
}

std::string clipboard_file_name(std::string_view document_name, std::uint64_t page, std::size_t image,
                                std::string_view extension) {
    return clipboard::clipboard_file_stem(without_extension(document_name)) + " p" + std::to_string(page + 1) +
           " img" + std::to_string(image + 1) + "." + std::string(extension);
}

ImageCopies::Outcome copy_picture_file(const engine::PictureSource& picture, const std::string& document_name,
                                       std::uint64_t page, std::size_t image, const std::filesystem::path& folder,
                                       const FileListCopier& copier) {
    auto file = engine::picture_file(picture);
    if (!file) return std::unexpected(std::move(file.error()));
    const std::string name = clipboard_file_name(document_name, page, image, file->extension);
    auto written = clipboard::write_clipboard_file(folder, name, file->bytes);
    if (!written) return std::unexpected(std::move(written.error()));
    const std::string absolute = std::filesystem::absolute(*written).string();
    if (auto copied = copier("file://" + home::percent_encode_path(absolute) + "\r\n"); !copied)
        return std::unexpected(std::move(copied.error()));
    return std::move(file->extension);
}

void copy_image_to_clipboard(App& app, std::uint64_t page, std::size_t image, FileListCopier copier) {
    if (!app.active_tab) return;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
    if (!doc) return show_copy_failure(app, "no document");
    auto picture = engine::placed_picture(*doc, page, image);
    if (!picture) return show_copy_failure(app, std::move(picture.error()));
    const std::optional<std::filesystem::path> folder = clipboard::clipboard_folder(recovery::portable_dir());
    if (!folder) return show_copy_failure(app, "there is no folder for the copied file");
    app.image_copies.start([picture = std::move(*picture), name = doc->name(), page, image, folder = *folder,
                            copier = std::move(copier)] {
        return copy_picture_file(picture, name, page, image, folder, copier);
    });
}

void copy_image_to_clipboard(App& app, std::uint64_t page, std::size_t image) {
    app::copy_image_to_clipboard(app, page, image, clipboard::copy_file_list);
}

bool copy_picked_image(App& app, std::size_t tab) {
    if (tab >= app.tabs.size()) return false;
    canvas::PickedImage& picked = app.tabs[tab].picked_image;
    if (!picked.picked) return false;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[tab].doc_id);
    const std::vector<edit::ImagePlacement> images =
        doc ? doc->page_images(picked.page) : std::vector<edit::ImagePlacement>{};
    const bool still_there = picked.image < images.size() && [&] {
        const geom::Rect& box = images[picked.image].bounds;
        return std::array<double, 4>{box.x0, box.y0, box.x1, box.y1} == picked.rect;
    }();
    if (!still_there) {
        picked.picked = false;
        app.show_toast("The page has changed; select the image again");
        return true;
    }
    if (check_copy_allowed(app, app.tabs[tab].doc_id)) copy_image_to_clipboard(app, picked.page, picked.image);
    return true;
}

void take_copied_images(App& app) {
    std::optional<ImageCopies::Outcome> done = app.image_copies.take();
    if (!done) return;
    if (*done)
        app.show_toast_fmt("The image has been copied as a {ext} file", {{"ext", std::move(**done)}});
    else
        show_copy_failure(app, std::move(done->error()));
}

bool check_copy_allowed(App& app, engine::DocId id) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (doc && doc->can_copy()) return true;
    app.show_toast("The document's security settings don't allow copying text and images");
    return false;
}

}  // namespace zantorel::gui::app
