#include "zantorel/gui/app/creating.hpp"

#include <atomic>
#include <mutex>
#include <thread>

#include "zantorel/base/channels.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/operations.hpp"
#include "zantorel/gui/app/results.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

struct CreatingJobs::Finished {
    std::string name;
    std::expected<base::SharedBytes, std::string> outcome;
};

struct CreatingJobs::Shared {
    base::SharedQueue<Finished> finished;
    std::atomic<std::size_t> running{0};
    std::mutex threads_mutex;
    std::vector<std::thread> threads;
};

CreatingJobs::CreatingJobs() : shared(std::make_shared<Shared>()) {}

CreatingJobs::~CreatingJobs() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared->threads_mutex);
        threads = std::move(shared->threads);
    }
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
}

namespace {

// The file whole under its display name, or the system's text of the read error.
std::expected<NamedFile, std::string> read_image(const std::filesystem::path& path) {
    commands::PickedFileContent read = commands::read_picked_file({path.string(), path});
    if (auto* error = std::get_if<std::string>(&read.content)) return std::unexpected(std::move(*error));
    return NamedFile{open::display_name_of(path.string()),
                     base::SharedBytes(std::move(std::get<base::ByteVec>(read.content)))};
}

void show_create_failure(App& app, std::string error) {
    app.show_toast_fmt("Couldn't create a PDF: {e}", {{"e", std::move(error)}});
}

}  // namespace

std::optional<double> images_resolution(ImageDpiMode mode, double dpi) {
    switch (mode) {
        case ImageDpiMode::FromImage: return std::nullopt;
        case ImageDpiMode::Dpi72: return 72.0;
        case ImageDpiMode::CustomDpi: return dpi;
    }
    return std::nullopt;
}

void load_images_dialog(App& app, std::vector<NamedFile> images) {
    if (images.empty()) return;
    app.create_images = CreateImagesState{std::move(images), kImagesDpiDefault, ImageDpiMode::FromImage};
    app.dialog = settings::Dialog::CreateImages;
    app.dialog_state = {};
}

std::optional<std::string> open_images_dialog(App& app, const std::vector<std::string>& paths) {
    std::vector<NamedFile> images;
    for (const std::string& path : paths) {
        auto image = read_image(path);
        if (!image) return "Couldn't read " + path + ": " + image.error();
        images.push_back(std::move(*image));
    }
    load_images_dialog(app, std::move(images));
    return std::nullopt;
}

void choose_images_for_pdf(App& app) {
    app.show_file_dialog(pickers::images_for_document_request(), std::nullopt,
                         [](App& app, std::vector<std::filesystem::path> paths) {
                             std::vector<NamedFile> images;
                             for (const std::filesystem::path& path : paths) {
                                 auto image = read_image(path);
                                 if (!image) {
                                     app.show_toast_fmt("Couldn't read {name}: {e}",
                                                        {{"name", path.string()}, {"e", image.error()}});
                                     return;
                                 }
                                 images.push_back(std::move(*image));
                             }
                             load_images_dialog(app, std::move(images));
                         });
}

void apply_images_answer(App& app, const CreateImagesAnswer& answer) {
    if (!app.create_images.images) {
        app.dialog.reset();
        return;
    }
    app.create_images.mode = answer.mode;
    app.create_images.dpi = std::clamp(answer.dpi, kImagesDpiMin, kImagesDpiMax);
    if (!answer.close) return;
    app.dialog.reset();
    std::vector<NamedFile> images = std::move(*app.create_images.images);
    app.create_images.images.reset();
    if (answer.create)
        create_pdf_from_images(app, std::move(images), images_resolution(app.create_images.mode, app.create_images.dpi));
}

void forget_closed_images_dialog(App& app) {
    if (app.create_images.images && app.dialog != settings::Dialog::CreateImages) app.create_images.images.reset();
}

std::string images_document_name(const std::vector<NamedFile>& images) {
    return images.size() == 1 ? converted_document_name(images.front().name) : std::string("Images.pdf");
}

void create_pdf_from_images(App& app, std::vector<NamedFile> images, std::optional<double> dpi) {
    if (images.empty()) return;
    std::string name = images_document_name(images);
    std::vector<create::ImageInput> inputs;
    inputs.reserve(images.size());
    for (NamedFile& image : images) inputs.push_back({std::move(image.name), std::move(image.bytes)});
    std::shared_ptr<CreatingJobs::Shared> shared = app.creating.shared;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    ++shared->running;
    auto work = [&engine = app.engine, shared, repainter, name, inputs = std::move(inputs), dpi]() mutable {
        auto made = engine.image_to_pdf(inputs, dpi);
        CreatingJobs::Finished finished{std::move(name), {}};
        if (made)
            finished.outcome = std::move(*made);
        else
            finished.outcome = std::unexpected(made.error().message());
        shared->finished.push(std::move(finished));
        --shared->running;
        if (repainter) repainter->request_repaint();
    };
    std::lock_guard lock(shared->threads_mutex);
    try {
        shared->threads.emplace_back(std::move(work));
    } catch (const std::system_error& e) {
        --shared->running;
        show_create_failure(app, std::string("failed to spawn thread: ") + e.what());
    }
}

void take_created_documents(App& app) {
    for (CreatingJobs::Finished& done : app.creating.shared->finished.take_all()) {
        if (!done.outcome) {
            show_create_failure(app, std::move(done.outcome.error()));
            continue;
        }
        if (auto opened = open_new_document(app, done.name, std::move(*done.outcome)); !opened)
            show_create_failure(app, std::move(opened.error()));
    }
}

std::expected<CombinedBuild, engine::EngineError> build_combined_pdf(const engine::Engine& engine,
                                                                     const std::vector<NamedFile>& inputs) {
    CombinedBuild build;
    organize::Combiner combiner;
    for (const NamedFile& input : inputs) {
        auto converted = engine::convert_file_to_pdf(input.name, input.bytes);
        if (!converted) {
            build.left_out.push_back(input.name);
            continue;
        }
        ++build.converted;
        const std::size_t dot = input.name.rfind('.');
        const std::string title = dot == std::string::npos ? input.name : input.name.substr(0, dot);
        auto source = engine::open_insert_source(title, std::move(converted->bytes));
        if (!source) return std::unexpected(source.error());
        if (auto appended = combiner.append(title, *source); !appended)
            return std::unexpected(engine::EngineError::from_organize(appended.error().message()));
    }
    if (build.converted == 0) return build;
    auto combined = std::move(combiner).finish();
    if (!combined) return std::unexpected(engine::EngineError::from_organize(combined.error().message()));
    auto bytes = engine.write_document(combined->document);
    if (!bytes) return std::unexpected(bytes.error());
    build.bytes = std::move(*bytes);
    return build;
}

void create_one_pdf(App& app, const std::vector<NamedFile>& inputs) {
    auto build = build_combined_pdf(app.engine, inputs);
    if (!build) return show_create_failure(app, build.error().message());
    if (!build->bytes) {
        app.show_toast("None of those files can be made into a PDF; use PDFs, images or .txt files");
        return;
    }
    std::string names;
    for (const std::string& name : build->left_out) names += (names.empty() ? "" : ", ") + name;
    const std::string count = std::to_string(build->converted);
    const std::string message =
        names.empty() ? i18n::fill_placeholders(i18n::tr("Created a PDF from {n} files"), {{"n", count}})
                      : i18n::fill_placeholders(i18n::tr("Created a PDF from {n} files; left out: {names}"),
                                                {{"n", count}, {"names", names}});
    const std::size_t tabs_before = app.tabs.size();
    open_result_document(app, "Combined.pdf", std::move(*build->bytes), message);
    if (app.tabs.size() > tabs_before && app.active_tab) app.tabs[*app.active_tab].organize = true;
}

bool creating_documents(const App& app) { return app.creating.shared->running.load() > 0; }

}  // namespace zantorel::gui::app
