// The rows of the forms: the fields list, flattening and clearing, the tab order, data
// import, export and merging, form preparation and detection, field properties, and one
// row per field tool of the catalogue.
#include <array>

#include "rows.hpp"
#include "zantorel/gui/app/documents/data_exchange.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/canvas_tools.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

using R = const CommandRun&;
namespace edits = engine::edits;

void tab_order(App& app, forms::TabOrder order) {
    engine::PageList pages;
    if (const engine::OpenDocument* doc = active_document(app))
        for (std::uint64_t i = 0; i < doc->summary().page_count(); ++i) pages.push_back(i);
    start_edit(app, edits::SetPageTabOrder{std::move(pages), order});
}

void flatten_fields(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) {
        start_edit(app, edits::Flatten{false, true});
        return;
    }
    // The fields are flattened with every value typed into them.
    const engine::DocId id = app.tabs[*app.active_tab].doc_id;
    finish_pending_edits(app, id, [id](App& a) { return start_edit_on(a, id, edits::Flatten{false, true}); });
}

// Every field back to its default value, as one step, said once the form is cleared.
void clear_form(App& app) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc) return;
    start_edit(app, edits::ClearForm{}, [id = doc->id()](App& a) { tell_edit_done(a, id, "Form cleared"); });
}

void detect_form_fields(App& app);

// A document that can be edited and has no fields yet gets the fields detection finds.
void prepare_form(App& app) {
    app.open_tool_page("form");
    set_side_panel(app, RightPanel::Fields);
    const engine::OpenDocument* doc = active_document(app);
    if (doc && doc->is_editable() && doc->form_fields() && doc->form_fields()->empty()) detect_form_fields(app);
}

void report_detected_fields(App& app, engine::DocId id, std::size_t count) {
    if (count == 0) {
        app.show_toast("No form fields were detected");
        return;
    }
    refresh_tab_pages(app, id);
    if (count == 1)
        app.show_toast("Detected 1 form field");
    else
        app.show_toast_fmt("Detected {n} form fields", {{"n", std::to_string(count)}});
}

// Detection reads the text of every page, so it runs on a job; the fields it found are
// added in the frame that takes its result, to the document it was started for.
void detect_form_fields(App& app) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc) return;
    auto job = app.engine.detect_fields_job(doc->id(), {});
    if (!job) {
        show_error(app, job.error());
        return;
    }
    auto started = start_job(app, std::move(*job), [](App& a, engine::JobResult result) {
        const engine::DocId id = result.doc;
        if (!result.outcome && result.outcome.error().kind() == engine::EngineError::Kind::Cancelled) return;
        auto added = a.engine.finish_detect_fields(std::move(result));
        if (added)
            report_detected_fields(a, id, added->size());
        else
            show_error(a, added.error());
    });
    if (!started) show_error(app, started.error());
}

constexpr std::array<std::string_view, 9> kFieldToolNames{
    "Text field", "Checkbox", "Radio button", "Drop-down list", "List box",
    "Button", "Image field", "Date field", "Digital signature",
};

// A field tool: chosen with the form tools' page, and a hint that names the field.
void field_tool(App& app, const CommandRun& run) {
    const std::optional<FieldTool> kind = field_tool_from_command(run.command.id);
    if (!kind) return;
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::Field;
    tool.field = *kind;
    app.canvas_tool = tool;
    app.open_tool_page("form");
    const std::string name = i18n::label_in_sentence(i18n::tr(kFieldToolNames[static_cast<std::size_t>(*kind)]));
    app.show_toast_fmt("Click on the page to add a {tool}, or drag to set its size", {{"tool", name}});
}

}  // namespace

void add_forms_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"form.fields", [](App& a, R) { set_side_panel(a, RightPanel::Fields); }},
        {"form.flatten", [](App& a, R) { flatten_fields(a); }},
        {"form.clear", [](App& a, R) { clear_form(a); }},
        {"form.tab_order.row", [](App& a, R) { tab_order(a, forms::TabOrder::Rows); }},
        {"form.tab_order.column", [](App& a, R) { tab_order(a, forms::TabOrder::Columns); }},
        {"form.tab_order.structure", [](App& a, R) { tab_order(a, forms::TabOrder::Structure); }},
        {"form.import_data", [](App& a, R) { import_data(a); }},
        {"form.export_data", [](App& a, R) { export_form_data(a, false, true); }},
        {"form.merge_data", [](App& a, R) { pick_data_files_to_merge(a); }},
        {"form.prepare", [](App& a, R) { prepare_form(a); }},
        {"form.detect", [](App& a, R) { detect_form_fields(a); }},
        {"form.field.properties", [](App& a, R) { open_selected_field_properties(a); }},
    });
    add_family_rows(rows, [](std::string_view id) { return bool(field_tool_from_command(id)); }, field_tool);
}

}  // namespace zantorel::gui::app
