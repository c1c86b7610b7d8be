// Applying a typed value to a field by the rules of its kind, the button states,
// the custom scripts through the hook, and the appearance refresh.
#include <algorithm>
#include <array>
#include <span>

#include "field_faces.hpp"
#include "unicode.hpp"
#include "writes.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/calculation.hpp"
#include "zantorel/forms/formats.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

constexpr std::array<std::string_view, 6> kOnWords = {"yes", "true", "on", "1", "x", "checked"};
constexpr std::array<std::string_view, 5> kOffWords = {"no", "false", "off", "0", "unchecked"};
constexpr std::string_view kOff = "Off";

class TextForAppearance final : public FieldTextHook {
public:
    FieldScriptResult run_field_script(FieldScriptKind, std::string_view, const FormField&, std::string_view value,
                                       const std::vector<FormField>&) override {
        return FieldScriptResult{std::string(value), {}, std::nullopt, true};
    }
};

FormError refusal(const FormField& field, std::string_view rest) {
    return FormError::message_text(base::debug_string(field.name) + std::string(rest));
}

FormError wrong_variant(const FormField& field, const FieldValue& value) {
    return refusal(field, " is a " + std::string(field_kind_variant_name(field.kind)) + " field and can't take " +
                              field_value_debug(value));
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
    return out;
}

bool is_one_of(std::string_view word, std::span<const std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

cos::Object state_name(std::string_view state) { return cos::Object::name(decode_name_escapes(state)); }

// --- text fields --------------------------------------------------------------

FormResult<void> set_text_value(cos::Document& document, const FormField& field, const std::string& text) {
    // A password is never stored: the widget shows its asterisks and V stays empty.
    const bool stored = !text.empty() && !field.has_flag(FieldFlag::Password);
    return detail::edit_object(document, field.id, [&](cos::Dictionary& dict) {
        if (stored) dict.set("V", detail::text_string(text));
        else dict.remove("V");
        dict.remove("RV");
    });
}

FormResult<void> apply_text(cos::Document& document, const FormField& field, const FieldValue& value,
                            FieldTextHook& hook) {
    const auto* text = value.get_if<FieldValue::Text>();
    if (!text) return std::unexpected(wrong_variant(field, value));
    if (field.max_len && detail::char_count(text->text) > *field.max_len)
        return std::unexpected(refusal(field, " takes at most " + std::to_string(*field.max_len) + " characters"));
    FormResult<std::string> checked = check_entered_value(field.scripts.format, field.name, text->text);
    if (!checked) return std::unexpected(checked.error());
    if (std::optional<std::string> outside = validate_range(field.scripts.validation, *checked))
        return std::unexpected(FormError::message_text(std::move(*outside)));
    FormResult<std::string> entered = run_entry_scripts(document, field, *checked, hook);
    if (!entered) return std::unexpected(entered.error());
    if (auto set = set_text_value(document, field, *entered); !set) return set;
    return refresh_field_appearances(document, field, {*entered}, hook);
}

// --- check boxes and radio groups --------------------------------------------------

std::string first_on_state(const FormField& field) {
    for (const FieldWidget& widget : field.widgets)
        if (widget.on_state) return *widget.on_state;
    return "Yes";
}

FormResult<bool> check_box_is_on(const FormField& field, const FieldValue& value, const std::string& on_name) {
    const FormError refused = refusal(field, " is a check box: use true or false");
    if (const auto* check = value.get_if<FieldValue::Check>()) return check->on;
    std::string_view word;
    if (const auto* radio = value.get_if<FieldValue::Radio>()) {
        if (!radio->state) return false;
        word = *radio->state;
    } else if (const auto* text = value.get_if<FieldValue::Text>()) {
        word = text->text;
    } else {
        return std::unexpected(refused);
    }
    const std::string_view trimmed = base::trim_white_space(word);
    if (trimmed == on_name || button_state_for_value(field, trimmed)) return true;
    const std::string lower = detail::lower_case(trimmed);
    if (is_one_of(lower, kOnWords)) return true;
    if (trimmed.empty() || is_one_of(lower, kOffWords)) return false;
    return std::unexpected(refused);
}

FormResult<void> apply_check_box(cos::Document& document, const FormField& field, const FieldValue& value) {
    const std::string on_name = first_on_state(field);
    FormResult<bool> on = check_box_is_on(field, value, on_name);
    if (!on) return std::unexpected(on.error());
    return set_button_state(document, field, *on ? std::optional<std::string>(on_name) : std::nullopt);
}

// The options a radio group offers, as its messages list them.
std::vector<std::string> radio_options(const FormField& field) {
    std::vector<std::string> options;
    const bool exported = field.options.size() == field.widgets.size();
    for (std::size_t i = 0; i < field.widgets.size(); ++i) {
        const FieldWidget& widget = field.widgets[i];
        if (!widget.on_state) continue;
        options.push_back(exported ? field.options[i].export_value : *widget.on_state);
    }
    return options;
}

FormResult<void> apply_radio(cos::Document& document, const FormField& field, const FieldValue& value) {
    std::optional<std::string> requested;
    if (const auto* text = value.get_if<FieldValue::Text>()) {
        if (!text->text.empty()) requested = text->text;
    } else if (const auto* radio = value.get_if<FieldValue::Radio>()) {
        requested = radio->state;
    } else if (const auto* check = value.get_if<FieldValue::Check>(); check && !check->on) {
        requested.reset();
    } else {
        return std::unexpected(refusal(field, " is a radio group: choose one of its options"));
    }
    if (requested) {
        if (std::optional<std::string> state = button_state_for_value(field, *requested)) requested = std::move(state);
        const bool offered = std::any_of(field.widgets.begin(), field.widgets.end(),
                                         [&](const FieldWidget& w) { return w.on_state == requested; });
        if (!offered)
            return std::unexpected(refusal(field, " has no option " + base::debug_string(*requested) + " (options: " +
                                                      joined(radio_options(field)) + ")"));
    } else if (field.has_flag(FieldFlag::NoToggleToOff) && !field.value.empty()) {
        return std::unexpected(refusal(field, " must keep one option selected"));
    }
    return set_button_state(document, field, requested);
}

// --- combo and list boxes ------------------------------------------------------

FormResult<void> set_choice_value(cos::Document& document, const FormField& field,
                                  const std::vector<std::string>& values, const std::vector<std::int64_t>& indices) {
    return detail::edit_object(document, field.id, [&](cos::Dictionary& dict) {
        if (values.empty()) {
            dict.remove("V");
        } else if (values.size() == 1) {
            dict.set("V", detail::text_string(values.front()));
        } else {
            cos::Array list;
            for (const std::string& v : values) list.push_back(detail::text_string(v));
            dict.set("V", cos::Object::array(std::move(list)));
        }
        if (indices.empty()) {
            dict.remove("I");
        } else {
            cos::Array list;
            for (std::int64_t i : indices) list.push_back(cos::Object::from_i64(i));
            dict.set("I", cos::Object::array(std::move(list)));
        }
    });
}

FormResult<void> apply_choice(cos::Document& document, const FormField& field, const FieldValue& value,
                              FieldTextHook& hook) {
    std::vector<std::string> requested;
    if (const auto* text = value.get_if<FieldValue::Text>()) {
        if (!text->text.empty()) requested.push_back(text->text);
    } else if (const auto* choice = value.get_if<FieldValue::Choice>()) {
        requested = choice->values;
    } else {
        return std::unexpected(wrong_variant(field, value));
    }
    const bool multiple = field.kind == FieldKind::List && field.has_flag(FieldFlag::MultiSelect);
    if (requested.size() > 1 && !multiple) return std::unexpected(refusal(field, " takes a single value"));
    const bool restricted = field.kind == FieldKind::List || !field.has_flag(FieldFlag::Edit);

    std::vector<std::string> stored;
    for (const std::string& text : requested) {
        const auto found = std::find_if(field.options.begin(), field.options.end(), [&](const FieldOption& o) {
            return o.export_value == text || o.label == text;
        });
        if (found != field.options.end()) {
            stored.push_back(found->export_value);
        } else if (restricted && !field.options.empty()) {
            std::vector<std::string> labels;
            for (const FieldOption& option : field.options) labels.push_back(option.label);
            return std::unexpected(refusal(field, " has no option " + base::debug_string(text) + " (options: " +
                                                      joined(labels) + ")"));
        } else {
            stored.push_back(text);
        }
    }
    std::vector<std::int64_t> indices;
    for (const std::string& v : stored) {
        const auto found = std::find_if(field.options.begin(), field.options.end(),
                                        [&](const FieldOption& o) { return o.export_value == v; });
        if (found != field.options.end()) indices.push_back(found - field.options.begin());
    }
    std::sort(indices.begin(), indices.end());
    if (auto set = set_choice_value(document, field, stored, indices); !set) return set;
    return refresh_field_appearances(document, field, stored, hook);
}

// --- custom scripts -----------------------------------------------------------------

struct EntryEvent {
    FieldScriptKind kind;
    const std::optional<std::string>& script;
    std::string_view default_message;
};

}  // namespace

std::string field_value_debug(const FieldValue& value) {
    if (const auto* text = value.get_if<FieldValue::Text>()) return "Text(" + base::debug_string(text->text) + ")";
    if (const auto* check = value.get_if<FieldValue::Check>()) return check->on ? "Check(true)" : "Check(false)";
    if (const auto* radio = value.get_if<FieldValue::Radio>())
        return radio->state ? "Radio(Some(" + base::debug_string(*radio->state) + "))" : "Radio(None)";
    std::string out = "Choice([";
    const auto& values = value.get_if<FieldValue::Choice>()->values;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + base::debug_string(values[i]);
    return out + "])";
}

std::string_view field_kind_variant_name(FieldKind kind) noexcept {
    switch (kind) {
        case FieldKind::Text: return "Text";
        case FieldKind::CheckBox: return "CheckBox";
        case FieldKind::Radio: return "Radio";
        case FieldKind::PushButton: return "PushButton";
        case FieldKind::Combo: return "Combo";
        case FieldKind::List: return "List";
        case FieldKind::Signature: return "Signature";
    }
    return "Text";
}

FieldTextHook& text_for_appearance() {
    static TextForAppearance hook;
    return hook;
}

FormResult<void> apply_field_value(cos::Document& document, const FormField& field, const FieldValue& value,
                                   FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    switch (field.kind) {
        case FieldKind::Text: return apply_text(document, field, value, hook);
        case FieldKind::CheckBox: return apply_check_box(document, field, value);
        case FieldKind::Radio: return apply_radio(document, field, value);
        case FieldKind::PushButton: return std::unexpected(refusal(field, " is a button; it has no value"));
        case FieldKind::Signature:
            return std::unexpected(refusal(field, " is a signature field; sign it with Fill & Sign or a digital ID"));
        case FieldKind::Combo:
        case FieldKind::List: return apply_choice(document, field, value, hook);
    }
    return {};
}

std::optional<std::string> button_state_for_value(const FormField& field, std::string_view text) {
    for (const FieldWidget& widget : field.widgets)
        if (widget.on_state == text) return widget.on_state;
    const bool checkable = field.kind == FieldKind::CheckBox || field.kind == FieldKind::Radio;
    if (!checkable || field.options.size() != field.widgets.size()) return std::nullopt;
    for (std::size_t i = 0; i < field.widgets.size(); ++i)
        if (field.widgets[i].on_state && field.options[i].export_value == text) return field.widgets[i].on_state;
    return std::nullopt;
}

FormResult<void> set_button_state(cos::Document& document, const FormField& field,
                                  const std::optional<std::string>& state) {
    const std::string field_state = state.value_or(std::string(kOff));
    if (auto set = detail::edit_object(document, field.id,
                                       [&](cos::Dictionary& dict) { dict.set("V", state_name(field_state)); });
        !set)
        return set;
    // A form that asks readers to build its appearances may carry faces that draw nothing
    // (an empty on state, as some writers leave them): the widgets are given ours at once,
    // as a save would, so that the page shows the state the field now holds.
    const bool build_faces = need_appearances(document);
    for (const FieldWidget& widget : field.widgets) {
        // A widget given its faces here takes the name they were built with as its on state.
        std::optional<std::string> on_state = widget.on_state;
        if (build_faces || !detail::dictionary_of(document, widget.id).contains_key("AP")) {
            const std::string on_name = widget.on_state.value_or(state.value_or("Yes"));
            on_state = on_name;
            FormResult<cos::Dictionary> faces = build_checkable_appearances(document, widget, field.kind, on_name);
            if (!faces) return std::unexpected(faces.error());
            if (auto set = detail::edit_object(document, widget.id,
                                               [&](cos::Dictionary& dict) {
                                                   dict.set("AP", cos::Object::from_dictionary(std::move(*faces)));
                                               });
                !set)
                return set;
        }
        const std::string shown = state && on_state == state ? *state : std::string(kOff);
        if (auto set = detail::edit_object(document, widget.id,
                                           [&](cos::Dictionary& dict) { dict.set("AS", state_name(shown)); });
            !set)
            return set;
    }
    return {};
}

FormResult<std::string> run_entry_scripts(cos::Document& document, const FormField& field, std::string_view text,
                                          FieldTextHook& hook) {
    std::string current(text);
    const EntryEvent events[] = {
        {FieldScriptKind::Keystroke, field.scripts.custom_keystroke,
         "The value entered does not match the format of the field"},
        {FieldScriptKind::Validate, field.scripts.custom_validate, "The value entered is not valid for the field"},
    };
    for (const EntryEvent& event : events) {
        if (!event.script) continue;
        const std::vector<FormField> fields = read_form_fields(document);
        FieldScriptResult result = hook.run_field_script(event.kind, *event.script, field, current, fields);
        if (auto applied = apply_script_field_changes(document, result.changes, field.name); !applied)
            return std::unexpected(applied.error());
        if (!result.accepted)
            return std::unexpected(FormError::message_text(
                result.message.value_or(std::string(event.default_message) + " [ " + field.name + " ]")));
        current = std::move(result.value);
    }
    return current;
}

std::optional<std::string> custom_format_text(const cos::Document& document, const FormField& field,
                                              std::string_view text, FieldTextHook& hook) {
    if (!field.scripts.custom_format) return std::nullopt;
    const std::vector<FormField> fields = read_form_fields(document);
    return hook.run_field_script(FieldScriptKind::Format, *field.scripts.custom_format, field, text, fields).value;
}

std::vector<TextAppearance> detail::build_field_faces(const cos::Document& document, const FormField& field,
                                                      const std::vector<std::string>& values,
                                                      const std::optional<std::string>& display) {
    std::vector<TextAppearance> faces;
    faces.reserve(field.widgets.size());
    for (const FieldWidget& widget : field.widgets)
        faces.push_back(display ? build_text_appearance(document, field, widget, {*display}, false)
                                : build_text_appearance(document, field, widget, values, true));
    return faces;
}

namespace {

thread_local detail::FaceSharing* current_sharing = nullptr;

// A reference to the face's stream: one stored alike in the current sharing scope,
// else the face stored anew.
FormResult<cos::Object> face_reference(cos::Document& document, cos::Stream face) {
    cos::Object stream = cos::Object::stream(std::move(face));
    detail::FaceSharing* sharing = current_sharing;
    if (!sharing) return detail::add_new_reference(document, std::move(stream));
    base::ByteVec text;
    cos::write_object(stream, text);
    std::string key(base::as_chars(text));
    if (const std::optional<cos::ObjectId> alike = sharing->find(document, key)) return cos::Object::reference(*alike);
    FormResult<cos::ObjectId> id = detail::add_new_object(document, std::move(stream));
    if (!id) return std::unexpected(id.error());
    sharing->keep(document, *id, std::move(key));
    return cos::Object::reference(*id);
}

}  // namespace

detail::FaceSharing::FaceSharing() : outer_(current_sharing) {
    if (!outer_) current_sharing = this;
}

detail::FaceSharing::~FaceSharing() {
    if (!outer_) current_sharing = nullptr;
}

std::optional<cos::ObjectId> detail::FaceSharing::find(const cos::Document& document, const std::string& text) const {
    const auto found = faces_.find(text);
    if (found == faces_.end() || found->second.document != &document) return std::nullopt;
    const Stored& stored = found->second;
    const auto held = document.overlay().find(stored.id.number);
    if (held == document.overlay().end() || held->second.object != stored.object ||
        held->second.generation != stored.id.generation)
        return std::nullopt;
    return stored.id;
}

void detail::FaceSharing::keep(const cos::Document& document, cos::ObjectId id, std::string text) {
    const auto held = document.overlay().find(id.number);
    if (held == document.overlay().end()) return;
    faces_.insert_or_assign(std::move(text), Stored{&document, id, held->second.object});
}

FormResult<void> detail::store_field_faces(cos::Document& document, const FormField& field,
                                           std::vector<TextAppearance> faces) {
    bool undrawn = false;
    for (std::size_t i = 0; i < faces.size() && i < field.widgets.size(); ++i) {
        const FieldWidget& widget = field.widgets[i];
        TextAppearance& face = faces[i];
        FormResult<cos::Object> stream = face_reference(document, std::move(face.stream));
        if (!stream) return std::unexpected(stream.error());
        cos::Dictionary appearance;
        appearance.set("N", std::move(*stream));
        cos::Dictionary combined = carry_over_appearances(document, widget.id, appearance);
        if (auto stored = detail::edit_object(document, widget.id,
                                              [&](cos::Dictionary& dict) {
                                                  dict.set("AP", cos::Object::from_dictionary(std::move(combined)));
                                                  dict.remove("AS");
                                                  fonts::record_undrawn_char(dict, face.undrawn_char);
                                              });
            !stored)
            return stored;
        undrawn = undrawn || face.undrawn_char.has_value();
    }
    if (undrawn) return set_need_appearances(document);
    return {};
}

FormResult<void> refresh_field_appearances(cos::Document& document, const FormField& field,
                                           const std::vector<std::string>& values, FieldTextHook& hook) {
    std::optional<std::string> display;
    if (values.size() == 1 && (field.kind == FieldKind::Text || field.kind == FieldKind::Combo))
        display = custom_format_text(document, field, values.front(), hook);
    return detail::store_field_faces(document, field, detail::build_field_faces(document, field, values, display));
}

cos::Dictionary carry_over_appearances(const cos::Document& document, cos::ObjectId widget,
                                       const cos::Dictionary& appearance) {
    const cos::Dictionary widget_dict = detail::dictionary_of(document, widget);
    cos::Dictionary combined = detail::entry_dictionary(document, widget_dict, "AP").value_or(cos::Dictionary{});
    const cos::Object* new_normal = appearance.get("N");
    const cos::ObjectRef normal = new_normal ? document.resolve(*new_normal) : cos::ObjectRef();
    const bool states = normal && normal->kind() == cos::ObjectKind::Dictionary;
    for (std::string_view key : {"D", "R"}) {
        if (appearance.contains_key(key)) continue;
        const cos::Object* old = combined.get(key);
        const cos::ObjectRef old_states = old ? document.resolve(*old) : cos::ObjectRef();
        if (!states || !old_states || old_states->kind() != cos::ObjectKind::Dictionary) {
            combined.remove(key);
            continue;
        }
        cos::Dictionary kept;
        for (const auto& [state, face] : old_states->as_dictionary()->iter())
            if (normal->as_dictionary()->contains_key(state)) kept.set(state, face);
        if (kept.empty()) combined.remove(key);
        else combined.set(std::string(key), cos::Object::from_dictionary(std::move(kept)));
    }
    for (const auto& [key, value] : appearance.iter()) combined.set(key, value);
    return combined;
}

}  // namespace zantorel::forms
