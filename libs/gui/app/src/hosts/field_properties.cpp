#include "zantorel/gui/app/hosts/field_properties.hpp"

#include <algorithm>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::gui::app {

namespace {

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

void open_shared(App& app, const canvas::DocumentTab& tab, std::vector<std::string> names) {
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) {
        app.show_toast("The document is no longer open.");
        return;
    }
    auto built = SharedFieldProperties::from_fields(std::move(names), *doc);
    if (!built) {
        app.show_toast(built.error());
        return;
    }
    app.tool_dialogs.shared_fields = std::move(*built);
    app.tool_dialogs.field_properties.reset();
    app.dialog = Dialog::BulkFieldProps;
    app.dialog_state = {};
}

void open_single(App& app, const canvas::DocumentTab& tab, std::string_view full_name, std::size_t widget) {
    app.tool_dialogs.shared_fields.reset();
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const std::vector<forms::FormField>& fields = *doc->form_fields();
    const auto found = std::ranges::find(fields, full_name, &forms::FormField::name);
    if (found == fields.end()) return;
    FieldPropertiesDialog d = FieldPropertiesDialog::from_field(*found, widget);
    d.document = tab.doc_id;
    // The look, check style and actions read through the engine count as the field's
    // own: the snapshot holds them too, so they are never changes by themselves.
    if (std::optional<forms::WidgetLook> look = doc->widget_look(full_name)) {
        d.values.look = *look;
        d.has_look = true;
    }
    d.values.check_style = doc->field_check_style(full_name);
    d.values.actions = doc->field_actions(full_name);
    d.snapshot = d.values;
    for (const forms::FormField& field : fields)
        if (field.name != full_name) d.other_fields.push_back(field.name);
    app.tool_dialogs.field_properties = std::move(d);
    app.dialog = Dialog::FieldProps;
    app.dialog_state = {};
}

}  // namespace

void open_field_properties(App& app, std::string_view full_name, std::size_t widget) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    std::vector<std::string> names = tab->field_selection.names();
    if (names.size() >= 2 && std::ranges::find(names, full_name) != names.end())
        open_shared(app, *tab, std::move(names));
    else
        open_single(app, *tab, full_name, widget);
}

void open_selected_field_properties(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    if (!tab->field_selection.primary) return;
    const canvas::FieldKey key = *tab->field_selection.primary;
    open_field_properties(app, key.name, key.widget);
}

namespace {

std::optional<engine::DocId> active_document(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    return tab ? std::optional(tab->doc_id) : std::nullopt;
}

// The edit runner as the dialogs' OK sees it: nothing on success, else the toast it showed.
std::expected<void, std::optional<std::string>> run_dialog_edit(App& app, engine::Edit edit) {
    if (apply_edit(app, std::move(edit))) return {};
    return std::unexpected(app.toast);
}

}  // namespace

bool apply_field_properties(App& app) {
    std::optional<FieldPropertiesDialog>& dialog = app.tool_dialogs.field_properties;
    if (!dialog) return false;
    const bool applied = gui::apply_field_properties(dialog, app.engine, active_document(app),
                                                     [&](engine::Edit edit) { return run_dialog_edit(app, std::move(edit)); });
    if (!applied) return false;
    if (!dialog) return true;  // closed while the edit ran
    const bool changed = dialog->changes().has_value();
    const canvas::FieldKey renamed{dialog->renamed_full_name(), dialog->values.widget};
    dialog.reset();
    // A renamed field stays selected under its new name.
    if (canvas::DocumentTab* tab = active_tab_of(app); tab && changed) tab->field_selection.primary = renamed;
    return true;
}

bool apply_shared_field_properties(App& app) {
    return gui::apply_shared_field_properties(app.tool_dialogs.shared_fields, app.engine, active_document(app),
                                              [&](engine::Edit edit) { return run_dialog_edit(app, std::move(edit)); });
}

}  // namespace zantorel::gui::app
