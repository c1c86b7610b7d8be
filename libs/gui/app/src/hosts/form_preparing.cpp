#include "zantorel/gui/app/hosts/form_preparing.hpp"
#include "zantorel/gui/app/hosts/widget_focus.hpp"

#include <string>
#include <utility>

#include "form_gesture_view.hpp"
#include "zantorel/engine/widget_annotations.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/canvas/arrange_menu.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"

namespace zantorel::gui::app {

namespace {

// The App's field tools are the form preparation's, in the same order.
static_assert(static_cast<int>(FieldTool::Text) == static_cast<int>(prepare::FieldTool::Text) &&
              static_cast<int>(FieldTool::Radio) == static_cast<int>(prepare::FieldTool::Radio) &&
              static_cast<int>(FieldTool::Signature) == static_cast<int>(prepare::FieldTool::Signature));

bool prepares_forms(const App& app, const canvas::DocumentTab& tab) {
    const CanvasTool::Kind kind = app.canvas_tool.kind;
    return app.form_editing_active() && !tab.organize &&
           (kind == CanvasTool::Kind::Select || kind == CanvasTool::Kind::Field);
}

// The creation marker waits while the new field's edit is not in yet (an edit may take
// frames on a job); the rest of the selection is brought up to date every frame.
void reconcile_selection(canvas::DocumentTab& tab, prepare::FormGesture& gesture, const engine::OpenDocument& doc,
                         std::span<const engine::FormField> fields) {
    std::optional<std::size_t> waiting;
    if (gesture.pending_creation && gesture.creation_revision == doc.revision())
        waiting = std::exchange(gesture.pending_creation, std::nullopt);
    prepare::reconcile(tab.field_selection, gesture, fields);
    if (waiting) gesture.pending_creation = waiting;
}

}  // namespace

prepare::FormGesture& form_gesture(Context& ui, engine::DocId doc) {
    return ui.memory().get_or_insert_default<prepare::FormGesture>(id_of("form-gesture-" + std::to_string(doc.value)));
}

void prepare_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                            std::span<const canvas::PageGeometry> pages, bool input_allowed,
                            canvas::PageViewRequests& requests) {
    // A menu's choice is taken in any case: it never waits for a later frame.
    const std::optional<std::uint8_t> arrangement = canvas::take_arrangement_request(ui, tab.doc_id);
    prepare::FormGesture& gesture = form_gesture(ui, tab.doc_id);
    if (!prepares_forms(app, tab) || !doc.form_fields()) {
        gesture.drag = prepare::FormDrag::None;
        gesture.marquee_base.reset();
        return;
    }
    const std::span<const engine::FormField> fields = *doc.form_fields();
    canvas::FieldSelection& selection = tab.field_selection;
    reconcile_selection(tab, gesture, doc, fields);
    if (arrangement && *arrangement < prepare::kArrangeOps)
        arrange_selected_fields(doc, tab, static_cast<prepare::ArrangeOp>(*arrangement));
    std::optional<prepare::FieldTool> tool;
    if (app.canvas_tool.kind == CanvasTool::Kind::Field) tool = static_cast<prepare::FieldTool>(app.canvas_tool.field);
    const bool pointer_free = input_allowed && tab.page_area_hovered;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        const prepare::CanvasAnswer answer = prepare::form_canvas_input(
            ui.input(), pointer_free, drawn, page, pages, fields, tool, doc.can_modify(), selection, gesture,
            tab.pending_edit);
        if (answer.cursor) request_pointer_shape(*answer.cursor);
        if (answer.open_properties && selection.primary) requests.field_properties = selection.primary;
        if (answer.created) {
            gesture.creation_revision = doc.revision();
            requests.edit_queued = true;  // the tool gives way to selecting
        }
        if (const std::optional<Rect> outline =
                prepare::gesture_outline(selection, gesture, page, drawn, pages, fields, ui.input().pointer.latest))
            paint_form_gesture(tab, *outline);
    }
}

void take_widget_focus_requests(App& app, Context& ui) {
    for (const canvas::DocumentTab& each : app.tabs) {
        if (!each.annotation_focus) continue;
        const engine::OpenDocument* doc = app.engine.document(each.doc_id);
        if (!doc) continue;
        const auto [page, index] = *each.annotation_focus;
        if (const std::optional<engine::AnnotatedWidget> widget = engine::widget_at_annotation(*doc, page, index))
            form_gesture(ui, each.doc_id).requested_widget = widget->id.number;
    }
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc || !doc->form_fields()) return;
    if (const std::optional<std::uint64_t> key = std::exchange(form_gesture(ui, tab.doc_id).requested_widget, std::nullopt))
        prepare::select_field_by_widget_key(tab.field_selection, *doc->form_fields(), *key);
}

void arrange_selected_fields(const engine::OpenDocument& doc, canvas::DocumentTab& tab, prepare::ArrangeOp op) {
    if (!doc.form_fields() || !tab.field_selection.primary || !doc.can_modify()) return;
    if (std::optional<engine::Edit> edit =
            prepare::arrange_fields(*doc.form_fields(), *tab.field_selection.primary, tab.field_selection.others, op))
        tab.pending_edit = std::move(*edit);
}

}  // namespace zantorel::gui::app
