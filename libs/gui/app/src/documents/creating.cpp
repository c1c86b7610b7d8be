#include "zantorel/gui/app/documents/creating.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <thread>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/channels.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

struct CreatingJobs::Finished {
    std::string name;
    MadeDocument outcome;
    AfterCreating after;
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

// The text set on pages under the title.
MadeDocument text_to_pdf(const engine::Engine& engine, const std::string& title, const std::string& text) {
    auto made = engine.create_from_text(title, text);
    if (!made) return std::unexpected(made.error().message());
    return std::move(*made);
}

// The clipboard's picture as a one-page document, one point a pixel.
MadeDocument clipboard_image_to_pdf(const engine::Engine& engine, const ClipboardImage& image) {
    auto png = encode_clipboard_png(image.width, image.height, image.rgba);
    if (!png) return std::unexpected(std::move(png.error()));
    const std::vector<create::ImageInput> inputs{{"Clipboard.png", base::SharedBytes(std::move(*png))}};
    auto made = engine.image_to_pdf(inputs, std::nullopt);
    if (!made) return std::unexpected(made.error().message());
    return std::move(*made);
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
    show_file_dialog(app, pickers::images_for_document_request(), std::nullopt,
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

void make_document_off_frame(App& app, std::string name, DocumentMaker make, AfterCreating after) {
    std::shared_ptr<CreatingJobs::Shared> shared = app.creating.shared;
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    ++shared->running;
    auto work = [&engine = app.engine, shared, repainter, name = std::move(name), make = std::move(make),
                 after = std::move(after)]() mutable {
        shared->finished.push(CreatingJobs::Finished{std::move(name), make(engine), std::move(after)});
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

void create_pdf_from_images(App& app, std::vector<NamedFile> images, std::optional<double> dpi) {
    if (images.empty()) return;
    std::string name = images_document_name(images);
    std::vector<create::ImageInput> inputs;
    inputs.reserve(images.size());
    for (NamedFile& image : images) inputs.push_back({std::move(image.name), std::move(image.bytes)});
    make_document_off_frame(app, std::move(name),
                            [inputs = std::move(inputs), dpi](const engine::Engine& engine) -> MadeDocument {
                                auto made = engine.image_to_pdf(inputs, dpi);
                                if (!made) return std::unexpected(made.error().message());
                                return std::move(*made);
                            });
}

void create_pdf_from_text(App& app, std::string name, std::string title, std::string text) {
    make_document_off_frame(app, std::move(name),
                            [title = std::move(title), text = std::move(text)](const engine::Engine& engine) {
                                return text_to_pdf(engine, title, text);
                            });
}

void take_created_documents(App& app) {
    for (CreatingJobs::Finished& done : app.creating.shared->finished.take_all()) {
        const std::expected<void, std::string> opened =
            done.outcome ? open_new_document(app, done.name, std::move(*done.outcome))
                         : std::expected<void, std::string>(std::unexpected(std::move(done.outcome.error())));
        if (done.after)
            done.after(app, opened);
        else if (!opened)
            show_create_failure(app, opened.error());
    }
}

bool open_converted_off_frame(App& app, const std::string& name, base::SharedBytes bytes,
                              std::optional<std::string> command) {
    if (!converts_on_open(name, bytes)) return false;
    make_document_off_frame(
        app, converted_document_name(name),
        [name, bytes = std::move(bytes)](const engine::Engine&) -> MadeDocument {
            auto converted = engine::convert_file_to_pdf(name, bytes);
            if (!converted) return std::unexpected(converted.error().message());
            return std::move(converted->bytes);
        },
        [name, command = std::move(command)](App& app, const std::expected<void, std::string>& opened) {
            if (!opened)
                app.show_toast_fmt("Couldn't open {name}: {e}", {{"name", name}, {"e", opened.error()}});
            else if (command)
                app.run_command(*command);
        });
    return true;
}

void create_pdf_from_clipboard(App& app, const ClipboardReader& clipboard) {
    // The text is read now, on the interface thread that owns the toolkit's clipboard;
    // the picture, which the desktop's clipboard tool hands over, on the worker.
    std::optional<std::string> text;
    if (clipboard.text) text = clipboard.text();
    if (!clipboard.image) {
        ClipboardContent found = read_clipboard_for_pdf({{}, [&text] { return text; }});
        if (auto* usable = std::get_if<std::string>(&found.content))
            return create_pdf_from_text(app, "Clipboard.pdf", "Clipboard", std::move(*usable));
        // Without the desktop's clipboard tool no picture can be read: the clipboard holds
        // nothing this can make a document of.
        app.show_toast("The clipboard has no image or text");
        return;
    }
    auto held_nothing = std::make_shared<bool>(false);
    make_document_off_frame(
        app, "Clipboard.pdf",
        [read_image = clipboard.image, text = std::move(text), held_nothing](const engine::Engine& engine) -> MadeDocument {
            ClipboardContent found = read_clipboard_for_pdf({read_image, [&text] { return text; }});
            if (auto* image = std::get_if<ClipboardImage>(&found.content)) return clipboard_image_to_pdf(engine, *image);
            if (auto* usable = std::get_if<std::string>(&found.content)) return text_to_pdf(engine, "Clipboard", *usable);
            *held_nothing = true;
            return std::unexpected(std::string());
        },
        [held_nothing](App& app, const std::expected<void, std::string>& opened) {
            if (*held_nothing)
                app.show_toast("The clipboard has no image or text");
            else if (!opened)
                show_create_failure(app, opened.error());
        });
}

std::expected<CombinedBuild, engine::EngineError> build_combined_pdf(const engine::Engine& engine,
                                                                     const std::vector<NamedFile>& inputs,
                                                                     engine::JobControl* control) {
    CombinedBuild build;
    organize::Combiner combiner;
    if (control) control->set_total(inputs.size());
    for (const NamedFile& input : inputs) {
        if (control && control->cancel_requested()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
        auto converted = engine::convert_file_to_pdf(input.name, input.bytes);
        if (control) control->advance();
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

namespace {

constexpr const char* kCombinedName = "Combined.pdf";

std::string combined_notice(const CombinedBuild& build) {
    std::string names;
    for (const std::string& name : build.left_out) names += (names.empty() ? "" : ", ") + name;
    const std::string count = std::to_string(build.converted);
    return names.empty() ? i18n::fill_placeholders(i18n::tr("Created a PDF from {n} files"), {{"n", count}})
                         : i18n::fill_placeholders(i18n::tr("Created a PDF from {n} files; left out: {names}"),
                                                   {{"n", count}, {"names", names}});
}

// Converting, combining, writing and reading the result back all happen on the job; the
// frame only puts the opened document in its tab.
engine::JobOrder combining_job(const engine::Engine& engine, std::vector<NamedFile> inputs,
                               std::shared_ptr<CombinedBuild> made,
                               std::shared_ptr<std::optional<engine::OpenDocument>> opened) {
    engine::JobOrder order{{}, 0, engine::JobKind::Read,
                           i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", kCombinedName}}),
                           true, {}};
    order.work = [&engine, context = engine.open_context(), inputs = std::move(inputs), made = std::move(made),
                  opened = std::move(opened)](engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        auto build = build_combined_pdf(engine, inputs, &control);
        if (!build) return std::unexpected(build.error());
        *made = std::move(*build);
        if (!made->bytes) return engine::ReadFiles{};
        engine::OpeningJob reading =
            engine::opening_job(context, engine::OpenRequest::memory(kCombinedName, *made->bytes), 0);
        auto read = reading.order.work(control);
        *opened = std::move(*reading.opened);
        return read;
    };
    return order;
}

}  // namespace

void create_one_pdf(App& app, const std::vector<NamedFile>& inputs) {
    auto made = std::make_shared<CombinedBuild>();
    auto opened = std::make_shared<std::optional<engine::OpenDocument>>();
    auto taken = [made, opened](App& a, engine::JobResult result) {
        if (!result.outcome) {
            if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled)
                show_create_failure(a, result.outcome.error().message());
            return;
        }
        if (!made->bytes) {
            a.show_toast("None of those files can be made into a PDF; use PDFs, images or .txt files");
            return;
        }
        // The combined document opens in the page organiser.
        take_result_document(a, std::move(result), opened, combined_notice(*made), [](App& b) {
            if (b.active_tab) b.tabs[*b.active_tab].organize = true;
        });
    };
    if (auto started = start_job(app, combining_job(app.engine, inputs, made, opened), std::move(taken)); !started)
        show_create_failure(app, started.error().message());
}

namespace {

constexpr unsigned kMaxOutputNameTries = 9999;

// "{base}.pdf", then "{base} (2).pdf" and on.
std::string numbered_output_name(const std::string& base, unsigned i) {
    return i == 1 ? base + ".pdf" : base + " (" + std::to_string(i) + ").pdf";
}

bool folder_has_entry(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
}

enum class NewFileOutcome : std::uint8_t { Written, NameTaken };

// Writes the bytes as a new file under the name: written in full beside it first, then
// linked into place, so that a file that appeared under the name meanwhile is never
// replaced. A folder whose file system has no links gets the plain atomic write.
std::expected<NewFileOutcome, base::FileWriteError> write_new_file(const std::filesystem::path& target,
                                                                  base::ByteView bytes) {
    auto temp = base::write_temp_file_beside(target.parent_path(), target.filename().string(), bytes);
    if (!temp) return std::unexpected(temp.error());
    const int linked = ::link(temp->c_str(), target.c_str());
    const int link_errno = errno;
    if (linked == 0) {
        ::unlink(temp->c_str());
        return NewFileOutcome::Written;
    }
    if (link_errno == EEXIST) {
        ::unlink(temp->c_str());
        return NewFileOutcome::NameTaken;
    }
    auto moved = base::move_into_place(*temp, target);
    if (!moved) {
        ::unlink(temp->c_str());
        return std::unexpected(moved.error());
    }
    return NewFileOutcome::Written;
}

std::string left_out_entry(std::string_view name, std::string_view reason) {
    return std::string(name) + " (" + std::string(reason) + ")";
}

}  // namespace

SeparateRun write_pdf_per_file(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& folder) {
    SeparateRun run;
    std::set<std::string> used;
    for (const std::filesystem::path& path : inputs) {
        const std::string name = picked_file_name(path);
        auto bytes = read_file_to_insert({name, path});
        if (!bytes) {
            run.left_out.push_back(left_out_entry(name, bytes.error()));
            continue;
        }
        auto converted = engine::convert_file_to_pdf(name, std::move(*bytes));
        if (!converted) {
            run.left_out.push_back(left_out_entry(name, converted.error().message()));
            continue;
        }
        if (converted->kind == engine::InputKind::Pdf) {
            run.left_out.push_back(left_out_entry(name, i18n::tr("already a PDF")));
            continue;
        }
        const std::size_t dot = name.rfind('.');
        std::string base = open::safe_file_name(dot == std::string::npos ? name : name.substr(0, dot));
        if (base.empty()) base = "document";
        bool placed = false;
        for (unsigned i = 1; i <= kMaxOutputNameTries && !placed; ++i) {
            const std::string output = numbered_output_name(base, i);
            const std::string key = i18n::lower_case(output);
            if (used.contains(key) || folder_has_entry(folder / output)) continue;
            auto written = write_new_file(folder / output, converted->bytes.view());
            if (!written) {
                run.left_out.push_back(left_out_entry(output, written.error().message()));
                placed = true;
                break;
            }
            if (*written == NewFileOutcome::NameTaken) continue;
            used.insert(key);
            ++run.written;
            placed = true;
        }
        if (!placed) run.left_out.push_back(left_out_entry(name, i18n::tr("no unused output name")));
    }
    return run;
}

void create_pdf_per_file(App& app, const std::vector<std::filesystem::path>& inputs,
                         const std::filesystem::path& folder) {
    // Reading, converting and writing the files happen on the job.
    auto run = std::make_shared<SeparateRun>();
    engine::JobOrder order{{}, 0, engine::JobKind::Read, reading_operation(inputs), false, {}};
    order.work = [inputs, folder, run](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        *run = write_pdf_per_file(inputs, folder);
        return engine::WrittenFiles{};
    };
    auto taken = [run, folder](App& a, engine::JobResult result) {
        if (!result.outcome) return show_create_failure(a, result.outcome.error().message());
        if (!run->left_out.empty()) {
            std::string names;
            for (const std::string& entry : run->left_out) names += (names.empty() ? "" : ", ") + entry;
            a.show_toast_fmt("Left out: {names}", {{"names", names}});
        } else if (run->written > 0) {
            report_written(a, folder.string(), run->written);
        }
    };
    if (auto started = start_job(app, std::move(order), std::move(taken)); !started)
        show_create_failure(app, started.error().message());
}

void choose_folder_for_separate_pdfs(App& app, std::vector<std::filesystem::path> inputs) {
    if (inputs.empty()) return;
    show_file_dialog(app, pickers::export_folder_request(), std::nullopt,
                         [inputs = std::move(inputs)](App& a, std::vector<std::filesystem::path> folders) {
                             if (!folders.empty()) create_pdf_per_file(a, inputs, folders.front());
                         });
}

bool creating_documents(const App& app) { return app.creating.shared->running.load() > 0; }

}  // namespace zantorel::gui::app
