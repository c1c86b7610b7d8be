#include "dump.hpp"

namespace ztforms {

using namespace zantorel;
using namespace zantorel::forms;

namespace {

template <class T>
json optional_json(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json id_json(const cos::ObjectId& id) { return id.to_string(); }

json format_json(const AfFormat& format) {
    if (const auto* n = format.get_if<AfFormat::Number>())
        return {{"kind", "number"},        {"currency", n->currency},
                {"currency_prepend", n->currency_prepend}, {"decimals", n->decimals},
                {"separator_style", n->separator_style},   {"negative_style", n->negative_style}};
    if (const auto* p = format.get_if<AfFormat::Percent>())
        return {{"kind", "percent"}, {"decimals", p->decimals}, {"separator_style", p->separator_style}};
    if (const auto* d = format.get_if<AfFormat::Date>()) return {{"kind", "date"}, {"picture", d->picture}};
    if (const auto* t = format.get_if<AfFormat::Time>()) return {{"kind", "time"}, {"picture", t->picture}};
    if (const auto* s = format.get_if<AfFormat::Special>())
        return {{"kind", "special"}, {"special", static_cast<unsigned>(s->kind)}};
    if (const auto* m = format.get_if<AfFormat::SpecialMask>()) return {{"kind", "special_mask"}, {"mask", m->mask}};
    return {{"kind", "none"}};
}

json calculation_json(const FieldCalculation& calculation) {
    if (const auto* s = calculation.get_if<FieldCalculation::Simple>())
        return {{"kind", "simple"}, {"operation", calculation_code(s->operation)}, {"fields", s->fields}};
    if (const auto* n = calculation.get_if<FieldCalculation::Notation>())
        return {{"kind", "notation"}, {"expression", n->expression}};
    return {{"kind", "none"}};
}

json scripts_json(const FieldScripts& scripts) {
    json validation = nullptr;
    if (scripts.validation)
        validation = {{"min", optional_json(scripts.validation->min)}, {"max", optional_json(scripts.validation->max)}};
    return {{"format", format_json(scripts.format)},
            {"validation", validation},
            {"calculation", calculation_json(scripts.calculation)},
            {"custom_kinds", scripts.custom_kinds},
            {"custom_format", optional_json(scripts.custom_format)},
            {"custom_keystroke", optional_json(scripts.custom_keystroke)},
            {"custom_validate", optional_json(scripts.custom_validate)},
            {"custom_calculate", optional_json(scripts.custom_calculate)}};
}

std::string_view ocg_state_name(OcgStateChange change) {
    switch (change) {
        case OcgStateChange::On: return "ON";
        case OcgStateChange::Off: return "OFF";
        case OcgStateChange::Toggle: return "Toggle";
    }
    return "ON";
}

json button_action_json(const ButtonAction& action) {
    using A = ButtonAction;
    if (const auto* r = action.get_if<A::ResetForm>())
        return {{"kind", "reset_form"}, {"fields", r->fields}, {"exclude", r->exclude}};
    if (const auto* n = action.get_if<A::Named>()) return {{"kind", "named"}, {"name", n->name}};
    if (const auto* u = action.get_if<A::Uri>()) return {{"kind", "uri"}, {"uri", u->uri}};
    if (const auto* g = action.get_if<A::GoToPage>()) return {{"kind", "go_to_page"}, {"page", g->page}};
    if (const auto* h = action.get_if<A::Hide>()) return {{"kind", "hide"}, {"targets", h->targets}, {"hide", h->hide}};
    if (const auto* s = action.get_if<A::SetOcgState>()) {
        json entries = json::array();
        for (const auto& [state, id] : s->entries) entries.push_back({{"state", ocg_state_name(state)}, {"id", id_json(id)}});
        return {{"kind", "set_ocg_state"}, {"entries", entries}, {"preserve_rb", s->preserve_rb}};
    }
    if (const auto* a = action.get_if<A::Alert>()) return {{"kind", "alert"}, {"message", a->message}};
    if (const auto* s = action.get_if<A::SubmitForm>()) return {{"kind", "submit_form"}, {"target", s->target}};
    if (action.holds<A::ImportIcon>()) return {{"kind", "import_icon"}};
    return {{"kind", "javascript"}, {"script", action.get_if<A::JavaScript>()->script}};
}

json widget_json(const FieldWidget& w) {
    return {{"id", id_json(w.id)},
            {"page", optional_json(w.page)},
            {"on_state", optional_json(w.on_state)},
            {"appearance_state", optional_json(w.appearance_state)},
            {"rect", {w.rect.x0, w.rect.y0, w.rect.x1, w.rect.y1}},
            {"tab_order", optional_json(w.tab_order)},
            {"rotation", w.rotation},
            {"locked", w.locked},
            {"hidden", w.hidden}};
}

json field_json(const FormField& f) {
    json options = json::array();
    for (const FieldOption& o : f.options) options.push_back({{"export_value", o.export_value}, {"label", o.label}});
    json widgets = json::array();
    for (const FieldWidget& w : f.widgets) widgets.push_back(widget_json(w));
    return {{"name", f.name},
            {"id", id_json(f.id)},
            {"kind", field_kind_name(f.kind)},
            {"value", f.value},
            {"default_value", f.default_value},
            {"flags", f.flags},
            {"max_len", optional_json(f.max_len)},
            {"options", options},
            {"default_appearance", f.default_appearance},
            {"quadding", f.quadding},
            {"alternate_name", optional_json(f.alternate_name)},
            {"widgets", widgets},
            {"scripts", scripts_json(f.scripts)},
            {"button_action", f.button_action ? button_action_json(*f.button_action) : json(nullptr)}};
}

}  // namespace

json form_json(const Form& form, bool need_appearances) {
    json fields = json::array();
    for (const FormField& f : form.fields) fields.push_back(field_json(f));
    return {{"fields", fields}, {"unlisted_count", form.unlisted_count}, {"need_appearances", need_appearances}};
}

std::string form_text(const Form& form, bool need_appearances) {
    std::string out;
    const json dump = form_json(form, need_appearances);
    for (const json& field : dump["fields"]) {
        out += field["name"].dump() + "\n";
        for (const auto& [key, value] : field.items()) {
            if (key == "name") continue;
            if (key == "widgets") {
                for (const json& widget : value) out += "  widget: " + widget.dump() + "\n";
                continue;
            }
            out += "  " + key + ": " + value.dump() + "\n";
        }
    }
    out += "fields: " + std::to_string(form.fields.size()) + ", only in page annotations: " +
           std::to_string(form.unlisted_count) + ", NeedAppearances: " + (need_appearances ? "true" : "false") + "\n";
    return out;
}

}  // namespace ztforms
