#include "zantorel/gui/app/hosts/image_items.hpp"

#include <filesystem>
#include <utility>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

// The path's last component as text, invalid characters replaced; empty without one.
std::string file_name_of(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

// Reads the chosen file on a thread of its own and hands it to the frame.
void read_image_off_frame(App& app, engine::DocId doc, std::optional<std::pair<std::uint64_t, std::uint64_t>> replaces,
                          const std::filesystem::path& path, bool page_image = false) {
    std::shared_ptr<SharedQueue<ReadImageItem>> reads = app.image_item_reads;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    const bool started = pickers::start_detached_thread("zantorel-image", [reads, repainter, doc, replaces, path, page_image] {
        reads->push({doc, replaces, file_name_of(path), path.string(),
                     base::read_regular_file(path, kImageItemFileLimit), page_image});
        if (repainter) repainter->request_repaint();
    });
    if (!started) app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", path.string()}, {"e", "no thread to read it"}});
}

}  // namespace

void choose_image_to_add(App& app) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc) return;
    show_file_dialog(app, pickers::place_image_request(), doc,
                         [doc = *doc](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) read_image_off_frame(a, doc, std::nullopt, paths.front());
                         });
}

void add_image_item(App& app, std::string file_name, base::SharedBytes bytes) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const engine::DocId doc = tab.doc_id;
    const std::uint64_t page = tab.current_page;
    std::uint64_t before = 0;
    if (const engine::OpenDocument* open = app.engine.document(doc))
        for (const engine::ListedAddedItem& item : open->added_items().items) before += item.page == page ? 1 : 0;
    engine::Edit edit(engine::edits::AddImageItem{page, std::move(file_name), std::move(bytes), std::nullopt});
    start_edit_settled(app, doc, std::move(edit), [doc, page, before](App& a, bool accepted) {
        if (!accepted) return;
        a.typed_input[doc].added.pending = edits::AddedItemKey{page, before};
        set_mode(a, Mode::Edit, false);
    });
}

void choose_replacement_image(App& app, std::uint64_t page, std::uint64_t index) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc) return;
    show_file_dialog(app, pickers::replace_image_request(), doc,
                         [doc = *doc, page, index](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) read_image_off_frame(a, doc, std::pair{page, index}, paths.front());
                         });
}

void choose_page_image_replacement(App& app, std::uint64_t page, std::uint64_t image) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc) return;
    show_file_dialog(app, pickers::replace_image_request(), doc,
                         [doc = *doc, page, image](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) read_image_off_frame(a, doc, std::pair{page, image}, paths.front(), true);
                         });
}

void take_image_item_reads(App& app) {
    for (ReadImageItem& read : app.image_item_reads->take_all()) {
        const std::optional<std::size_t> index = tab_of(app, read.doc);
        if (!index) continue;  // the document closed meanwhile
        if (!read.bytes) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", read.shown_path}, {"e", read.bytes.error().message()}});
            continue;
        }
        app.active_tab = *index;
        base::SharedBytes bytes(std::move(*read.bytes));
        if (!read.replaces) {
            add_image_item(app, std::move(read.name), std::move(bytes));
            continue;
        }
        const auto [page, item] = *read.replaces;
        if (read.page_image) {
            engine::ImageOperation replace;
            replace.kind = engine::ImageOperation::Kind::Replace;
            replace.file_name = std::move(read.name);
            replace.bytes = std::move(bytes);
            start_edit(app, engine::Edit(engine::edits::EditImage{page, item, std::move(replace)}));
            continue;
        }
        start_edit(app, engine::Edit(engine::edits::ReplaceAddedImage{page, item, std::move(read.name), std::move(bytes)}));
    }
}

std::string page_image_file_name(std::size_t page, std::size_t image, const std::string& extension) {
    return "Image page " + std::to_string(page + 1) + " #" + std::to_string(image + 1) + "." + extension;
}

namespace {

// The picture's image file made on a job, as one file read whole: its name and bytes.
engine::JobOrder image_file_job(engine::DocId doc, std::uint64_t revision, engine::PictureSource picture,
                                std::size_t page, std::size_t image) {
    engine::JobOrder order{doc, revision, engine::JobKind::Read, std::string(i18n::tr("Save image")), true, {}};
    order.work = [picture = std::make_shared<const engine::PictureSource>(std::move(picture)), page,
                  image](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        std::expected<engine::ImageFile, std::string> file = engine::picture_file(*picture);
        if (!file) return std::unexpected(engine::EngineError::message_text(file.error()));
        engine::ReadFiles made;
        made.files.push_back({page_image_file_name(page, image, file->extension),
                              base::SharedBytes(std::move(file->bytes)), std::nullopt, std::nullopt});
        return made;
    };
    return order;
}

// Once the image file is made, the folder is asked for and the file written there.
void save_made_image(App& app, engine::JobResult result) {
    if (!result.outcome) {
        if (result.outcome.error().kind() == engine::EngineError::Kind::Cancelled) return;
        app.show_toast_fmt("Couldn't save the image: {e}", {{"e", result.outcome.error().message()}});
        return;
    }
    auto* made = std::get_if<engine::ReadFiles>(&*result.outcome);
    if (!made || made->files.empty()) return;
    std::vector<NamedFile> files;
    files.push_back({std::move(made->files.front().name), std::move(made->files.front().bytes)});
    save_files_to_folder(app, std::move(files), std::string(i18n::tr("Save image")));
}

}  // namespace

void save_page_image(App& app, std::size_t page, std::size_t image) {
    const std::optional<engine::DocId> doc = app.active_document();
    if (!doc || !check_copy_allowed(app, *doc)) return;
    const engine::OpenDocument* open = app.engine.document(*doc);
    if (!open) return;
    // The picture is copied out of the document here; its decoding and the PNG it
    // becomes are made on a job.
    std::expected<engine::PictureSource, std::string> picture = engine::placed_picture(*open, page, image);
    if (!picture) {
        app.show_toast_fmt("Couldn't save the image: {e}", {{"e", picture.error()}});
        return;
    }
    auto started = start_job(app, image_file_job(*doc, open->revision(), std::move(*picture), page, image),
                             save_made_image);
    if (!started) app.show_toast_fmt("Couldn't save the image: {e}", {{"e", started.error().message()}});
}

}  // namespace zantorel::gui::app
