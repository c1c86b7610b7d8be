// Printing: opening the print dialog with its printers, the printer's driver settings
// read for its properties panel, the print-ready file made on a job, its hand-off to a
// print job thread or to a file, and the answers of the discovery, of the reading and
// of the jobs taken at the start of a frame.
#include <imgui.h>

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/printing.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/jobs/file_writes.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/printing/views.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/print/printing.hpp"

namespace zantorel::gui::app {

namespace {

using printing::PrinterInfo;

canvas::DocumentTab* active_print_tab(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    canvas::DocumentTab* tab = &app.tabs[*app.active_tab];
    return app.engine.document(tab->doc_id) ? tab : nullptr;
}

tavrin::print::PrintService& service_of(App& app) {
    return app.printing.service ? *app.printing.service : tavrin::print::system_print_service();
}

std::shared_ptr<Repainter> repainter_of(App& app) { return app.context ? app.context->repainter() : nullptr; }

void close_print_dialog(App& app) {
    if (app.dialog == settings::Dialog::Print) app.dialog.reset();
}

std::vector<std::string> labels_of(const engine::OpenDocument& doc) {
    if (!doc.editor()) return {};
    auto labels = organize::page_label_texts(doc.editor()->document);
    return labels ? std::move(*labels) : std::vector<std::string>{};
}

// The key of one revision of a document, for the kept labels and the plan.
std::uint64_t revision_key(engine::DocId id, const engine::OpenDocument& doc) {
    return (static_cast<std::uint64_t>(id.value) << 32) ^ doc.revision();
}

// The page labels, read once a revision: reading them walks the whole page tree.
const std::vector<std::string>& kept_labels(PrintState& printing, engine::DocId id, const engine::OpenDocument& doc) {
    const std::uint64_t key = revision_key(id, doc);
    if (printing.labels_key != key) {
        printing.labels = labels_of(doc);
        printing.labels_key = key;
    }
    return printing.labels;
}

// Starts the printer listing on its thread; false when no thread could be had.
bool start_discovery(App& app) {
    printing::DiscoveryChannel channel;
    auto started = printing::start_detached(
        [sender = channel.sender(), listing = app.printing.listing, repainter = repainter_of(app)]() {
            printing::printer_discovery_worker(sender, listing, repainter);
        });
    if (!started) return false;
    app.printing.discovery = std::move(channel);
    return true;
}

// The job thread for the print-ready file; "Sending to {printer}…" once it runs.
bool send_print_job(App& app, const std::string& printer, base::SharedBytes bytes,
                    tavrin::print::PrintJobSettings settings) {
    printing::PrintJobEntry entry{printer, {}};
    auto started = printing::start_detached([sender = entry.result.sender(), printer, bytes = std::move(bytes),
                                             settings = std::move(settings), repainter = repainter_of(app),
                                             service = &service_of(app)]() {
        printing::print_job_worker(sender, printer, bytes, settings, repainter, *service);
    });
    if (!started) {
        app.show_toast_fmt("the print job could not be started: {e}", {{"e", started.error()}});
        return false;
    }
    app.show_toast_fmt("Sending to {printer}\u2026", {{"printer", printer}});
    app.printing.jobs.push_back(std::move(entry));
    return true;
}

// The printer's driver settings read afresh on a thread of their own; settings read
// for it before open the panel at once meanwhile. A reading for another printer still
// running is forgotten: its answer would be dropped anyway.
void read_driver_settings(App& app, const std::string& printer) {
    printing::PrintDialogState& d = app.printing.dialog;
    if (d.printer_properties && d.printer_properties->printer == printer) {
        d.properties_open = true;
        d.properties_error.reset();
    }
    if (app.printing.driver_reading && app.printing.driver_reading_printer == printer) return;
    printing::DriverOptionsChannel channel;
    auto started = printing::start_detached(
        [sender = channel.sender(), printer, repainter = repainter_of(app), service = &service_of(app)]() {
            printing::driver_options_worker(sender, printer, repainter, *service);
        });
    if (!started) {
        d.properties_error = started.error();
        return;
    }
    app.printing.driver_reading = std::move(channel);
    app.printing.driver_reading_printer = printer;
}

// The reading's answer, once it is there.
void take_driver_reading(PrintState& state) {
    if (!state.driver_reading) return;
    auto received = state.driver_reading->try_receive();
    if (auto* answer = std::get_if<printing::DriverOptionsAnswer>(&received)) {
        printing::take_driver_options(state.dialog, std::move(*answer));
    } else if (std::holds_alternative<printing::DriverOptionsChannel::Closed>(received)) {
        printing::take_driver_options(state.dialog,
                                      {state.driver_reading_printer,
                                       std::unexpected(std::string("the reading of the printer's settings stopped"))});
    } else {
        return;
    }
    state.driver_reading.reset();
    state.driver_reading_printer.clear();
}

// The print-ready file written to the chosen path on a job.
void write_print_ready_pdf(App& app, std::filesystem::path path, base::SharedBytes bytes) {
    write_file_off_frame(app, path, std::move(bytes), [path](App& a, const std::expected<void, std::string>& written) {
        if (written)
            a.show_toast_fmt("Saved the print-ready PDF to {path}", {{"path", path.string()}});
        else
            a.show_toast_fmt("Could not save: {e}", {{"e", written.error()}});
    });
}

// The page textures of the active tab's print previews.
class TabPreviewTextures final : public printing::PreviewTextures {
public:
    explicit TabPreviewTextures(const canvas::DocumentTab& tab) : tab_(tab) {}
    std::optional<std::uint64_t> texture(std::size_t page) const override {
        const canvas::CachedRaster* raster = tab_.print_previews.find(page);
        if (!raster || !raster->texture) return std::nullopt;
        return raster->texture->toolkit_id();
    }

private:
    const canvas::DocumentTab& tab_;
};

}  // namespace

void open_printer_properties(App& app) {
    const std::optional<std::string>& printer = app.printing.dialog.printer;
    if (printer && !printing::is_browser(printer)) read_driver_settings(app, *printer);
}

void open_print_dialog(App& app) {
    canvas::DocumentTab* tab = active_print_tab(app);
    if (!tab) return;
    std::vector<PrinterInfo> list;
    bool loading = false;
    if (app.printing.listing && (app.printing.discovery || start_discovery(app))) {
        list = app.printing.dialog.printers;
        loading = true;
    } else {
        // Without a listing service (or a thread for it) the printers are listed at once.
        list = app.printing.listing ? (*app.printing.listing)() : printing::list_printer_infos(service_of(app));
    }
    printing::OpeningContext opening{{tab->selected_pages.begin(), tab->selected_pages.end()},
                                     static_cast<std::uint64_t>(tab->current_page), app.units};
    printing::refresh_for_opening(app.printing.dialog, std::move(list), loading, opening);
    app.dialog = settings::Dialog::Print;
    app.dialog_state = {};
}

namespace {

// Makes the print-ready file of `id` on a job once what was typed is in.
void print_document(App& app, engine::DocId id) {
    if (app.printing.preparing) return;
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return;
    printing::PrintDialogState& d = app.printing.dialog;
    auto options =
        printing::print_options_from_dialog(d, doc->summary().pages.size(), kept_labels(app.printing, id, *doc));
    if (!options) {
        app.show_toast_text(std::move(options.error()));
        return;
    }
    const bool to_file = !d.printer;
    auto job = app.engine.print_job(id, std::move(*options), to_file);
    if (!job) {
        show_error(app, job.error());
        return;
    }
    const std::string name = doc->name();
    const std::optional<std::string> printer = d.printer;
    tavrin::print::PrintJobSettings settings = printing::print_job_from_dialog(d, name);
    app.printing.preparing = true;
    auto started = start_job(app, std::move(*job), [name, printer, settings](App& a, engine::JobResult result) {
        a.printing.preparing = false;
        if (!result.outcome) {
            if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled)
                show_error(a, result.outcome.error());
            return;
        }
        auto& parts = std::get<engine::NewDocuments>(*result.outcome).parts;
        if (parts.empty()) return;
        base::SharedBytes bytes = std::move(parts.front().bytes);
        const bool handed_on = printer ? send_print_job(a, *printer, std::move(bytes), settings)
                                       : save_print_ready_pdf(a, name, std::move(bytes));
        if (handed_on) close_print_dialog(a);
    });
    if (!started) {
        app.printing.preparing = false;
        show_error(app, started.error());
    }
}

}  // namespace

bool print_active_document(App& app) {
    if (app.printing.preparing) return false;
    canvas::DocumentTab* tab = active_print_tab(app);
    if (!tab) return false;
    finish_pending_edits(app, tab->doc_id, [id = tab->doc_id](App& a) {
        print_document(a, id);
        return true;
    });
    // The dialog stays while the file is made; the hand-off closes it.
    return false;
}

bool save_print_ready_pdf(App& app, std::string display_name, base::SharedBytes bytes) {
    pickers::DialogRequest request;
    request.kind = pickers::DialogKind::SaveFile;
    request.description.filters = {pickers::FileFilter{"PDF", {"pdf"}}};
    request.description.file_name = printing::print_ready_file_name(display_name);
    return show_file_dialog(app, std::move(request), std::nullopt,
                            [bytes = std::move(bytes)](App& a, std::vector<std::filesystem::path> paths) {
                                if (!paths.empty()) write_print_ready_pdf(a, paths.front(), bytes);
                            });
}

void take_printing_results(App& app) {
    if (app.printing.discovery) {
        auto received = app.printing.discovery->try_receive();
        if (auto* list = std::get_if<std::vector<PrinterInfo>>(&received)) {
            printing::take_discovered_printers(app.printing.dialog, std::move(*list));
            app.printing.discovery.reset();
        } else if (std::holds_alternative<printing::DiscoveryChannel::Closed>(received)) {
            printing::take_discovered_printers(app.printing.dialog, std::nullopt);
            app.printing.discovery.reset();
        }
    }
    take_driver_reading(app.printing);
    for (const printing::FinishedPrintJob& job : printing::take_finished_print_jobs(app.printing.jobs))
        app.show_toast_text(printing::print_job_notice(job));
}

void draw_print_dialog(App& app, Context& ctx) {
    if (app.dialog != settings::Dialog::Print) return;
    canvas::DocumentTab* tab = active_print_tab(app);
    if (!tab) {
        app.dialog.reset();
        return;
    }
    const engine::OpenDocument& doc = *app.engine.document(tab->doc_id);
    std::vector<content::Size> sizes;
    sizes.reserve(doc.summary().pages.size());
    for (const engine::PageRecord& page : doc.summary().pages) sizes.push_back({page.width, page.height});
    const std::uint64_t key = revision_key(tab->doc_id, doc);
    const std::vector<std::string>& labels = kept_labels(app.printing, tab->doc_id, doc);
    printing::PrintDialogState& d = app.printing.dialog;
    const printing::PrintPlan& plan = app.printing.plan.plan(d, {key, sizes, &labels});
    printing::cap_sheet(d, plan.sheets.size());
    std::vector<std::pair<std::size_t, float>> previews;
    for (const printing::PreviewRender& r :
         printing::plan_preview_renders(plan.sheets, d.sheet, sizes, ImGui::GetIO().DisplayFramebufferScale.x, 4096))
        previews.emplace_back(r.page, r.scale);
    tab->request_print_previews(previews);
    // A preview not yet handed to the renderer is planned with the next frame's renders.
    const auto not_submitted = [&](const auto& r) { return std::ranges::find(tab->submitted, r) == tab->submitted.end(); };
    if (std::ranges::any_of(tab->wanted, not_submitted)) ctx.request_repaint();

    const Rect screen = ctx.input().screen_rect;
    ImGui::SetNextWindowPos(ImVec2((screen.min.x + screen.max.x) / 2, (screen.min.y + screen.max.y) / 2),
                            ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool open = true;
    const std::string title = i18n::tr_string("Print") + "###print";
    printing::PrintDialogAnswer answer;
    const TabPreviewTextures textures(*tab);
    if (ImGui::Begin(title.c_str(), &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings))
        answer = printing::print_dialog_body(ctx, d, {sizes, &plan, &textures, app.printing.preparing});
    ImGui::End();
    // Escape is the dialog's Cancel; an open list of the dialog took it first.
    const bool escape = consume_key(ctx.input(), Modifiers::none(), Key::Escape);
    if (!open || answer.cancel || escape) app.dialog.reset();
    if (answer.open_preferences) open_printer_properties(app);
    if (answer.print) print_active_document(app);
}

}  // namespace zantorel::gui::app
