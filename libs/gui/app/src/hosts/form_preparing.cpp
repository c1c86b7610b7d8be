#include "zantorel/gui/app/hosts/form_preparing.hpp"

#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/field_properties.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/prepare/canvas_input.hpp"

namespace zantorel::gui::app {

namespace {

bool prepares_forms(const App& app, const canvas::DocumentTab& tab) {
    const CanvasTool::Kind kind = app.canvas_tool.kind;
    return app.form_editing_active() && !tab.organize &&
           (kind == CanvasTool::Kind::Select || kind == CanvasTool::Kind::Field);
}

// The running gesture's outline: a dashed-looking blue frame over the pages.
void paint_gesture(const canvas::DocumentTab& tab, const Rect& outline) {
    ImDrawList* painter = ImGui::GetForegroundDrawList();
    painter->PushClipRect(to_toolkit(tab.viewport.min), to_toolkit(tab.viewport.max), true);
    painter->AddRectFilled(to_toolkit(outline.min), to_toolkit(outline.max), IM_COL32(20, 115, 230, 40));
    painter->AddRect(to_toolkit(outline.min), to_toolkit(outline.max), IM_COL32(20, 115, 230, 255), 0, 0, 1.5f);
    painter->PopClipRect();
}

canvas::DocumentTab* tab_by_id(App& app, engine::DocId id) {
    const auto found = std::ranges::find(app.tabs, id, &canvas::DocumentTab::doc_id);
    return found == app.tabs.end() ? nullptr : &*found;
}

}  // namespace

FormPreparing prepare_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                     std::span<const canvas::PageGeometry> pages, bool input_allowed) {
    FormPreparing out;
    canvas::FormSelection& selection = tab.field_selection;
    if (!prepares_forms(app, tab) || !doc.form_fields()) {
        selection.drag = canvas::FormDrag::None;
        selection.marquee_base.reset();
        return out;
    }
    const std::span<const engine::FormField> fields = *doc.form_fields();
    if (const std::optional<std::uint64_t> key = std::exchange(selection.requested_widget, std::nullopt))
        canvas::select_field_by_widget_key(selection, fields, *key);
    selection.reconcile(fields);
    std::optional<prepare::FieldTool> tool;
    if (app.canvas_tool.kind == CanvasTool::Kind::Field) tool = app.canvas_tool.field;
    const bool pointer_free = input_allowed && tab.page_area_hovered;
    for (const auto& [page, drawn] : tab.pages_on_screen) {
        const prepare::CanvasAnswer answer = prepare::form_canvas_input(
            ui.input(), pointer_free, drawn, page, pages, fields, tool, doc.can_modify(), selection, tab.pending_edit);
        if (answer.cursor) request_pointer_shape(*answer.cursor);
        if (answer.open_properties && selection.primary) out.open_properties = selection.primary;
        out.created = out.created || answer.created;
        if (const std::optional<Rect> outline =
                prepare::gesture_outline(selection, page, drawn, pages, fields, ui.input().pointer.latest))
            paint_gesture(tab, *outline);
    }
    return out;
}

void carry_out_form_preparing(App& app, std::size_t index, FormPreparing asked) {
    if (index >= app.tabs.size()) return;
    canvas::DocumentTab& tab = app.tabs[index];
    if (asked.created) {
        app.canvas_tool = CanvasTool{};
        // The field is selected once the edit is in: a reading on a job takes frames.
        const std::optional<std::size_t> count = std::exchange(tab.field_selection.pending_creation, std::nullopt);
        std::optional<engine::Edit> edit = std::exchange(tab.pending_edit, std::nullopt);
        if (edit && count) {
            const engine::DocId id = tab.doc_id;
            app.active_tab = index;
            start_edit_on(app, id, std::move(*edit), [id, count](App& a) {
                if (canvas::DocumentTab* made = tab_by_id(a, id)) made->field_selection.pending_creation = count;
            });
        }
    }
    if (asked.open_properties && index < app.tabs.size()) {
        app.active_tab = index;
        open_field_properties(app, asked.open_properties->name, asked.open_properties->widget);
    }
}

void arrange_selected_fields(App& app, canvas::DocumentTab& tab, prepare::ArrangeOp op) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc || !doc->form_fields() || !tab.field_selection.primary || !doc->can_modify()) return;
    if (std::optional<engine::Edit> edit =
            prepare::arrange_fields(*doc->form_fields(), *tab.field_selection.primary, tab.field_selection.others, op))
        tab.pending_edit = std::move(*edit);
}

}  // namespace zantorel::gui::app
