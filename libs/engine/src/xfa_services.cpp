// The XFA form model's steps of opening and refreshing a document.
#include "services.hpp"

#include <unordered_map>
#include <unordered_set>

#include "zantorel/forms/model.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/script_view.hpp"

namespace zantorel::engine::services {

std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document) {
    return xfa::read_xfa_layout_summary(document);
}

bool needs_xfa_conversion(const cos::Document& document) { return xfa::needs_xfa_conversion(document); }

std::expected<ConvertedXfa, std::string> lay_out_dynamic_xfa(const cos::Document& document) {
    auto guarded = run_guarded([&]() -> std::expected<ConvertedXfa, std::string> {
        cos::Document copy = document;
        auto summary = xfa::convert_xfa(copy);
        if (!summary) return std::unexpected(summary.error().message());
        auto saved = copy.save(cos::SaveOptions::defaults());
        if (!saved) return std::unexpected(saved.error().message());
        return ConvertedXfa{base::SharedBytes(std::move(*saved)), std::move(*summary)};
    });
    if (guarded.crashed()) return std::unexpected("laying it out failed unexpectedly (" + guarded.crash_message() + ")");
    return std::move(guarded.result());
}

namespace {

xfa::XfaFieldState field_state(const forms::FormField& field) {
    xfa::XfaFieldState state;
    state.full_name = field.name;
    state.id = field.id;
    const std::optional<std::string> first =
        field.value.empty() ? std::nullopt : std::optional<std::string>(field.value.front());
    switch (field.kind) {
        case forms::FieldKind::Text:
            state.kind = xfa::XfaFieldState::Kind::Text;
            state.value = first.value_or("");
            break;
        case forms::FieldKind::CheckBox:
        case forms::FieldKind::Radio:
            state.kind = xfa::XfaFieldState::Kind::Check;
            state.checked = first && !first->empty() && *first != "Off";
            state.value = first;
            break;
        case forms::FieldKind::Combo:
        case forms::FieldKind::List: {
            state.kind = xfa::XfaFieldState::Kind::Choice;
            if (!field.value.empty()) {
                std::string joined;
                for (const std::string& v : field.value) joined += (joined.empty() ? "" : "\n") + v;
                state.value = std::move(joined);
            }
            break;
        }
        default: state.kind = xfa::XfaFieldState::Kind::Other; break;
    }
    return state;
}

// Takes the id of the data stream a write stored, to be overwritten by the next write.
void keep_stored(std::optional<cos::ObjectId>& kept, const std::optional<cos::ObjectId>& stored) {
    if (stored) kept = stored;
}

std::string joined_lines(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : "\n") + v;
    return out;
}

// The new value of a field from the data's update, or none when the field already holds it.
std::optional<forms::FieldValue> changed_value(const forms::FormField& field, const xfa::XfaFieldUpdate& update) {
    if (const auto* text = std::get_if<xfa::XfaFieldUpdate::Text>(&update.update)) {
        if (text->text == joined_lines(field.value)) return std::nullopt;
        return forms::FieldValue(forms::FieldValue::Text{text->text});
    }
    if (const auto* check = std::get_if<xfa::XfaFieldUpdate::Check>(&update.update)) {
        const bool on = !field.value.empty() && field.value.front() != "Off";
        if (on == check->checked) return std::nullopt;
        return forms::FieldValue(forms::FieldValue::Check{check->checked});
    }
    const auto& choice = std::get<xfa::XfaFieldUpdate::Choice>(update.update);
    if (field.kind == forms::FieldKind::Radio) {
        const std::optional<std::string> now =
            field.value.empty() || field.value.front() == "Off" ? std::nullopt : std::optional<std::string>(field.value.front());
        if (now == choice.value) return std::nullopt;
        return forms::FieldValue(forms::FieldValue::Radio{choice.value});
    }
    std::vector<std::string> selections;
    if (choice.value) selections.push_back(*choice.value);
    for (std::string& s : selections)
        for (const forms::FieldOption& o : field.options)
            if (o.export_value == s || o.label == s) {
                s = o.export_value;
                break;
            }
    if (selections == field.value) return std::nullopt;
    return forms::FieldValue(forms::FieldValue::Choice{std::move(selections)});
}

// The empty value of a field's kind; none for buttons and signatures.
std::optional<forms::FieldValue> empty_value(forms::FieldKind kind) {
    switch (kind) {
        case forms::FieldKind::Text: return forms::FieldValue(forms::FieldValue::Text{""});
        case forms::FieldKind::CheckBox: return forms::FieldValue(forms::FieldValue::Check{false});
        case forms::FieldKind::Radio: return forms::FieldValue(forms::FieldValue::Radio{std::nullopt});
        case forms::FieldKind::Combo:
        case forms::FieldKind::List: return forms::FieldValue(forms::FieldValue::Choice{{}});
        default: return std::nullopt;
    }
}

std::vector<xfa::XfaFieldState> field_states(const std::vector<forms::FormField>& fields) {
    std::vector<xfa::XfaFieldState> states;
    states.reserve(fields.size());
    for (const forms::FormField& field : fields) states.push_back(field_state(field));
    return states;
}

// Where each full name is first found in a reading of the form.
std::unordered_map<std::string_view, std::size_t> first_field_of(const std::vector<forms::FormField>& fields) {
    std::unordered_map<std::string_view, std::size_t> first;
    first.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) first.emplace(fields[i].name, i);
    return first;
}

// One value set against `fields`, a reading of the form that each setting brings up to
// date in place: a large form is not read again for every field it fills.
forms::FormResult<void> set_in_reading(cos::Document& document, std::vector<forms::FormField>& fields, std::size_t at,
                                       const forms::FieldValue& value) {
    const std::string name = fields[at].name;
    return forms::set_field_value_in_place(document, fields, name, value, forms::text_for_appearance());
}

void advance(JobControl* progress) {
    if (progress) progress->advance();
}

// The data's values go into the fields of `fields`, which is kept up to date; the
// names of the fields set. `progress` counts each of the data's values and then each
// field, which the emptying of the fields left out goes through.
std::vector<std::string> apply_xfa_data_to(cos::Document& document, std::vector<forms::FormField>& fields,
                                           JobControl* progress) {
    const std::unordered_map<std::string_view, std::size_t> first = first_field_of(fields);
    const std::vector<xfa::XfaFieldUpdate> updates =
        xfa::apply_xfa_data_with_template(document, nullptr, field_states(fields));
    if (progress) progress->set_total(updates.size() + fields.size());
    std::vector<std::string> set;
    for (const xfa::XfaFieldUpdate& update : updates) {
        advance(progress);
        const auto found = first.find(update.full_name);
        if (found == first.end()) continue;
        const std::optional<forms::FieldValue> value = changed_value(fields[found->second], update);
        if (value && set_in_reading(document, fields, found->second, *value)) set.push_back(fields[found->second].name);
    }
    return set;
}

// An imported data file replaces the whole data: the fields it says nothing of are emptied.
void empty_fields_left_out(cos::Document& document, std::vector<forms::FormField>& fields,
                           std::vector<std::string>& notices, JobControl* progress) {
    std::unordered_set<std::string> mentioned;
    for (const xfa::XfaFieldUpdate& update : xfa::apply_xfa_data_with_template(document, nullptr, field_states(fields)))
        mentioned.insert(update.full_name);
    for (std::size_t at = 0; at < fields.size(); ++at) {
        advance(progress);
        if (mentioned.contains(fields[at].name) || fields[at].value.empty()) continue;
        const std::optional<forms::FieldValue> empty = empty_value(fields[at].kind);
        if (!empty) continue;
        if (auto emptied = set_in_reading(document, fields, at, *empty); !emptied)
            notices.push_back(fields[at].name + ": not emptied by the import: " + emptied.error().message());
    }
}

}  // namespace

std::vector<std::string> apply_xfa_data(cos::Document& document) {
    std::vector<forms::FormField> fields = forms::read_form_fields(document);
    return apply_xfa_data_to(document, fields, nullptr);
}

std::expected<std::vector<std::string>, std::string> import_xfa_data_file(cos::Document& document, std::string_view text,
                                                                          std::optional<cos::ObjectId>& kept,
                                                                          JobControl* progress) {
    std::optional<std::string> data_root;
    if (auto form_template = xfa::load_xfa_template(document)) data_root = form_template->root.common.name;
    auto imported = xfa::import_xfa_data(document, text, data_root, kept);
    if (!imported) return std::unexpected(imported.error().message());
    keep_stored(kept, imported->write.stored);
    std::vector<std::string> notices = std::move(imported->write.warnings);
    notices.push_back("Imported XFA data: " + std::to_string(imported->elements) + " node(s)");
    std::vector<forms::FormField> fields = forms::read_form_fields(document);
    if (const std::size_t n = apply_xfa_data_to(document, fields, progress).size(); n > 0)
        notices.push_back(std::to_string(n) + " field value(s) taken from the imported data");
    empty_fields_left_out(document, fields, notices, progress);
    return notices;
}

std::expected<XfaImageWrite, std::string> write_xfa_image(cos::Document& document, std::string_view field,
                                                          std::string_view content_type, base::ByteView bytes,
                                                          std::optional<cos::ObjectId>& kept) {
    const std::unordered_map<std::string, std::string> paths = xfa::collect_som_paths(document);
    const auto found = paths.find(std::string(field));
    const std::string som = found != paths.end() ? found->second : std::string(field);
    auto form_template = xfa::load_xfa_template(document);
    const xfa::DataPath path =
        form_template ? xfa::XfaForm::node_at_path(*form_template, som) : xfa::som_path_steps(som);
    auto written = xfa::write_xfa_picture(document, path, content_type, bytes, kept);
    if (!written) return std::unexpected(written.error().message());
    keep_stored(kept, written->stored);
    return XfaImageWrite{written->changed, std::move(written->warnings)};
}

std::expected<std::vector<std::string>, std::string> write_back_xfa_data(cos::Document& document,
                                                                         std::optional<cos::ObjectId>& kept) {
    std::vector<xfa::XfaFieldState> states;
    for (const forms::FormField& field : forms::read_form_fields(document)) states.push_back(field_state(field));
    auto written = xfa::write_field_values_to_data(document, nullptr, states, kept);
    if (!written) return std::unexpected(written.error().message());
    keep_stored(kept, written->stored);
    return std::move(written->warnings);
}

std::optional<cos::ObjectId> datasets_stream_of(const cos::Document& document) {
    const std::optional<xfa::AcroFormCopy> acroform = xfa::read_acroform(document);
    const cos::Object* entry = acroform ? acroform->dictionary.get("XFA") : nullptr;
    if (!entry) return std::nullopt;
    const cos::ObjectRef xfa = document.resolve(*entry);
    if (const cos::Array* array = xfa->as_array()) {
        if (const auto p = xfa::find_datasets_packet(*array)) return (*array)[*p + 1].as_reference();
        return std::nullopt;
    }
    return entry->as_reference();
}

std::optional<cos::ObjectId> kept_datasets_stream_after_save(std::optional<cos::ObjectId> kept,
                                                             const cos::Document& before, const cos::Document& after,
                                                             bool renumbered) {
    if (!kept || !renumbered) return kept;
    if (datasets_stream_of(before) != kept) return std::nullopt;
    return datasets_stream_of(after);
}

}  // namespace zantorel::engine::services
