#include "zantorel/gui/app/hosts/page_tools.hpp"

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/jobs/file_writes.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

constexpr std::string_view kMeasurePage = "measure";

canvas::DocumentTab* active(App& app) {
    return app.active_tab && *app.active_tab < app.tabs.size() ? &app.tabs[*app.active_tab] : nullptr;
}

std::optional<edits::QueuedEdit>& pending_slot(App& app, engine::DocId id) { return app.typed_input[id].queued_edit; }

void start_measuring(App& app, canvas::DocumentTab& tab, pagetools::MeasureKind kind) {
    page_tools_of(app, tab.doc_id).measure.clear_measurement();
    app.canvas_tool = CanvasTool{};
    app.canvas_tool.kind = CanvasTool::Kind::Measure;
    app.canvas_tool.measure = kind;
}

// Shows a saved measurement: its page, its comment asked into focus, its value read out.
void show_saved(App& app, canvas::DocumentTab& tab, const pagetools::SavedChoice& saved) {
    tab.go_to_page(saved.page);
    tab.annotation_focus = std::pair{saved.page, saved.index};
    pagetools::MeasureState& state = page_tools_of(app, tab.doc_id).measure;
    state.live_value = saved.value;
    state.scale = saved.scale;
    app.canvas_tool = CanvasTool{};
}

void apply_scale(App& app, canvas::DocumentTab& tab) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc || tab.current_page >= doc->summary().pages.size()) return;
    const std::vector<render::PageGeometry> pages = page_geometries(doc->summary());
    pagetools::MeasureState& state = page_tools_of(app, tab.doc_id).measure;
    if (auto edit = pagetools::scale_form_edit(state, *doc, tab.current_page, pages[tab.current_page]))
        pending_slot(app, tab.doc_id) = edits::QueuedEdit{std::move(*edit), {}, {}, {}};
}

// The CSV text written on a job; the notice comes when it is on disk.
void write_export(App& app, const std::filesystem::path& path, const std::string& csv) {
    write_file_off_frame(app, path, base::SharedBytes::copy_of(std::string_view(csv)),
                         [](App& a, const std::expected<void, std::string>& written) {
                             if (!written)
                                 a.show_toast_text(written.error());
                             else
                                 a.show_toast("Saved measurements.");
                         });
}

// The export's list read on the job, then in the frame: the notice of what was left out
// and the place to save it.
void offer_export(App& app, const std::expected<pagetools::MeasurementExport, std::string>& exported) {
    if (!exported) {
        app.show_toast_text(exported.error());
        return;
    }
    if (exported->unsupported > 0) app.show_toast_text(pagetools::unsupported_measurements_text(exported->unsupported));
    if (app.output_folder) {
        write_export(app, *app.output_folder / "measurements.csv", exported->csv);
        return;
    }
    show_file_dialog(app, pickers::save_measurements_request(), std::nullopt,
                         [csv = exported->csv](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) write_export(a, paths.front(), csv);
                         });
}

using MeasurementsRead = std::expected<measure::MeasurementList, std::string>;

// A list read on a job comes to the tab's measuring state, while the tab is open.
void take_saved(App& app, engine::DocId id, std::uint64_t revision, MeasurementsRead list) {
    const auto tools = app.page_tools.find(id);
    if (tools == app.page_tools.end()) return;
    pagetools::take_saved_measurements(tools->second.measure, {revision, std::move(list)});
}

// The saved measurements of the document read on a job whenever its revision changed:
// reading every measurement of a long document takes longer than a frame. The panel
// shows the list read last until then.
void read_saved_measurements(App& app, engine::DocId id, const engine::OpenDocument& doc) {
    pagetools::MeasureState& state = page_tools_of(app, id).measure;
    if (!pagetools::saved_measurements_due(state, doc.revision())) return;
    engine::MeasurementsReading reading = doc.measurements_reading();
    const std::uint64_t revision = reading.revision;
    state.saved_reading = revision;
    auto started = start_value_job<MeasurementsRead>(
        app, engine::DocId{}, "", false, [reading = std::move(reading)](engine::JobControl&) { return reading.read(); },
        [id, revision](App& a, engine::JobResult, MeasurementsRead list) { take_saved(a, id, revision, std::move(list)); },
        [id, revision](App& a, engine::JobResult, const engine::EngineError& error) {
            take_saved(a, id, revision, std::unexpected(error.message()));
        });
    if (!started) take_saved(app, id, revision, std::unexpected(started.error().message()));
}

bool editing_tool_active(const App& app, const engine::OpenDocument& doc) {
    return app.canvas_tool.kind == CanvasTool::Kind::EditText && doc.can_modify();
}

void show_selection_notice(App& app, pagetools::ObjectSelection& selection) {
    if (selection.notice) app.show_toast_text(*std::exchange(selection.notice, std::nullopt));
}

// The crop tool over every drawn page; a double-click opens "Set Page Boxes" on that
// page with "Current page" chosen.
void crop_pages(App& app, Context& ctx, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                std::span<const render::PageGeometry> pages, bool input_allowed) {
    pagetools::CropDrag& drag = page_tools_of(app, tab.doc_id).crop;
    std::optional<edits::QueuedEdit>& pending = pending_slot(app, tab.doc_id);
    const bool allowed = doc.can_assemble();
    std::optional<std::size_t> double_clicked;
    // The slot is emptied every frame, so an edit in it now was queued by this crop.
    const bool had_pending = pending.has_value();
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        if (page >= pages.size()) continue;
        if (pagetools::crop_page_ui(ctx, drag, pending, {page, drawn, &pages[page]}, input_allowed, allowed, tab.viewport))
            double_clicked = page;
    }
    // A queued crop hands the page view back to the selection tool.
    if (!had_pending && pending) app.canvas_tool = CanvasTool{CanvasTool::Kind::Select};
    if (!double_clicked) return;
    tab.current_page = *double_clicked;
    pagetools::open_page_boxes(app.page_boxes, true);
    show_dialog(app, "page.boxes", settings::Dialog::PageBoxes);
}

}  // namespace

pagetools::TabTools& page_tools_of(App& app, engine::DocId id) { return app.page_tools[id]; }

void run_measure_command(App& app, std::string_view id) {
    app.open_tool_page(std::string(kMeasurePage));
    canvas::DocumentTab* tab = active(app);
    if (!tab) return;
    const std::string_view word = id.substr(std::min(id.size(), std::string_view("measure.").size()));
    if (auto kind = pagetools::parse_measure_kind(word)) start_measuring(app, *tab, *kind);
    if (id == "measure.export") export_measurements_csv(app);
}

void export_measurements_csv(App& app) {
    canvas::DocumentTab* tab = active(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    using Exported = std::expected<pagetools::MeasurementExport, std::string>;
    auto started = start_value_job<Exported>(
        app, engine::DocId{}, std::string(i18n::tr("Exporting measurements\u2026")), false,
        [reading = doc->measurements_reading()](engine::JobControl&) {
            return pagetools::measurement_export(reading.read());
        },
        [](App& a, engine::JobResult, Exported exported) { offer_export(a, exported); },
        [](App& a, engine::JobResult, const engine::EngineError& error) { a.show_toast_text(error.message()); });
    if (!started) app.show_toast_text(started.error().message());
}

void draw_measure_tool_page(App& app, Context& ctx) {
    pagetools::MeasurePanelView view;
    view.units = app.units;
    canvas::DocumentTab* tab = active(app);
    if (tab) {
        view.state = &page_tools_of(app, tab->doc_id).measure;
        view.doc = app.engine.document(tab->doc_id);
        if (view.doc) read_saved_measurements(app, tab->doc_id, *view.doc);
        view.current_page = tab->current_page;
        if (app.canvas_tool.kind == CanvasTool::Kind::Measure) view.active = app.canvas_tool.measure;
    }
    apply_measure_panel_actions(app, pagetools::measure_tool_page(ctx, view));
}

void apply_measure_panel_actions(App& app, const pagetools::MeasurePanelActions& actions) {
    canvas::DocumentTab* tab = active(app);
    if (!tab) return;
    if (actions.apply_scale) apply_scale(app, *tab);
    if (actions.saved) show_saved(app, *tab, *actions.saved);
    if (actions.kind) start_measuring(app, *tab, *actions.kind);
    if (actions.export_csv) export_measurements_csv(app);
}

void page_tools_before_view(App& app, Context& ctx, canvas::DocumentTab& tab, const engine::OpenDocument& doc) {
    pagetools::TabTools& tools = page_tools_of(app, tab.doc_id);
    const pagetools::EnginePageObjects source(doc);
    const bool editing = editing_tool_active(app, doc);
    tools.objects.sync(source, editing, ctx.input());
    show_selection_notice(app, tools.objects);
    if (!editing) return;
    const bool widget_focus = ctx.focused() != 0;
    pagetools::nudge_selection(ctx.input(), widget_focus, tools.objects, tools.image, source, tab.pages_on_screen,
                               pending_slot(app, tab.doc_id));
}

void page_tools_after_view(App& app, Context& ctx, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                           std::span<const render::PageGeometry> pages, bool input_allowed) {
    // A press the pages do not answer (one that closed a menu) starts no crop and picks
    // no object, up to its release.
    input_allowed = input_allowed && !tab.ignore_pointer_until_release;
    pagetools::TabTools& tools = page_tools_of(app, tab.doc_id);
    std::optional<edits::QueuedEdit>& pending = pending_slot(app, tab.doc_id);
    if (app.canvas_tool.kind == CanvasTool::Kind::Crop) {
        crop_pages(app, ctx, tab, doc, pages, input_allowed);
        return;
    }
    if (app.canvas_tool.kind == CanvasTool::Kind::Measure) {
        for (const auto& [page, drawn] : tab.pages_on_screen) {
            if (page >= pages.size()) continue;
            const pagetools::MeasureCall call{doc, {page, &pages[page], drawn}, app.canvas_tool.measure, app.units,
                                              app.author, input_allowed, tab.viewport};
            pagetools::measure_on_page(ctx, tools.measure, pending, call);
        }
        return;
    }
    if (!editing_tool_active(app, doc)) return;
    const pagetools::EnginePageObjects source(doc);
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        const pagetools::ObjectTile tile{page, drawn, pages, tab.viewport, drawn.rect};
        const pagetools::TilePointer pointer = pagetools::tile_pointer(ctx, drawn.rect, input_allowed);
        const pagetools::SelectionAnswer answer = pagetools::object_selection_input(
            tile, pointer, source, {tools.objects, {&app.typed_input[tab.doc_id], &tools.image}, tab.current_page, pending});
        pagetools::show_selection_cursor(answer.cursor);
        pagetools::paint_object_selection(ctx, pagetools::selection_overlay(tools.objects, tile), tab.viewport);
    }
    show_selection_notice(app, tools.objects);
}

}  // namespace zantorel::gui::app
