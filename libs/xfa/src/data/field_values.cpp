// The converted AcroForm fields and the XFA data: the fields' values as values for their
// data nodes, and the data's values for the fields.
#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/dates.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/static_form.hpp"

namespace zantorel::xfa {

namespace {

DataPath data_path_of(const XfaTemplate* form_template, std::string_view som) {
    return form_template ? XfaForm::node_at_path(*form_template, som) : som_path_steps(som);
}

constexpr std::int64_t kRadioFlag = 32768;

// The on values of a radio group's members (from their ZTItems), by the state names the
// members are shown under; none for a field that is no radio group parent.
std::optional<std::vector<std::pair<std::string, std::string>>> radio_members(const cos::Document& document,
                                                                               cos::ObjectId id) {
    const cos::ObjectRef object = document.get_object(id.number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict || dict->contains_key("ZTItems") || !(dict->get_integer("Ff").value_or(0) & kRadioFlag)) return std::nullopt;
    const cos::Object* kids_entry = dict->get("Kids");
    const cos::ObjectRef kids = document.resolve(kids_entry ? *kids_entry : cos::Object());
    if (!kids->as_array()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> members;
    for (const cos::Object& kid : *kids->as_array()) {
        const auto kid_dict = document.resolved_dictionary(kid);
        const cos::Array* items = kid_dict ? kid_dict->get_array("ZTItems") : nullptr;
        if (!items || items->empty() || !items->front().as_string()) continue;
        const std::string on = cos::decode_text_string(items->front().as_string()->view());
        members.emplace_back(on_state_name(on), on);
    }
    return members;
}

// A radio group's data value: the selected member's on value.
std::string radio_value(const std::vector<std::pair<std::string, std::string>>& members, const XfaFieldState& state) {
    for (const auto& [state_name, on] : members)
        if (state.value == state_name) return on;
    return "";
}

}  // namespace

std::string field_som_path(const cos::Document& document, const XfaFieldState& state) {
    const cos::ObjectRef object = document.get_object(state.id.number);
    if (const cos::Dictionary* dict = object->as_dictionary())
        if (auto som = cos::dictionary_text(document, *dict, "ZTSom")) return *som;
    return state.full_name;
}

std::pair<std::string, std::string> check_box_values(const cos::Document& document, const XfaFieldState& state) {
    std::vector<std::string> items;
    const cos::ObjectRef object = document.get_object(state.id.number);
    if (const cos::Dictionary* dict = object->as_dictionary())
        if (const cos::Object* entry = dict->get("ZTItems")) {
            const cos::ObjectRef resolved = document.resolve(*entry);
            if (const cos::Array* array = resolved->as_array())
                for (const cos::Object& item : *array)
                    if (const cos::PdfString* s = item.as_string()) items.push_back(cos::decode_text_string(s->view()));
        }
    return {items.empty() ? "1" : items[0], items.size() < 2 ? "" : items[1]};
}

std::vector<XfaFieldValue> collect_xfa_field_values(const cos::Document& document, const std::vector<XfaFieldState>& states,
                                                    const XfaTemplate* form_template) {
    std::vector<XfaFieldValue> out;
    for (const XfaFieldState& state : states) {
        if (state.kind == XfaFieldState::Kind::Other) continue;
        const std::string som = field_som_path(document, state);
        DataPath path = data_path_of(form_template, som);
        if (path.empty()) continue;
        std::string value;
        switch (state.kind) {
            case XfaFieldState::Kind::Text: {
                value = state.value.value_or("");
                if (auto pattern = field_date_pattern(document, state.id))
                    if (auto parsed = parse_display_date(value, *pattern)) value = std::move(*parsed);
                break;
            }
            case XfaFieldState::Kind::Check: {
                if (auto members = radio_members(document, state.id)) {
                    value = radio_value(*members, state);
                    break;
                }
                auto [on, off] = check_box_values(document, state);
                value = state.checked ? on : off;
                break;
            }
            case XfaFieldState::Kind::Choice: value = state.value.value_or(""); break;
            case XfaFieldState::Kind::Other: break;
        }
        out.push_back({som, std::move(path), std::move(value), false});
    }
    return out;
}

std::vector<XfaFieldUpdate> apply_xfa_data_to_fields(const cos::Document& document, const XfaTemplate* form_template,
                                                     const std::vector<XfaFieldState>& states) {
    std::vector<XfaFieldUpdate> out;
    auto packets = read_xfa_packets(document);
    if (!packets || !*packets) return out;
    const std::optional<DataNode> data = read_xfa_data((*packets)->text);
    if (!data) return out;
    for (const XfaFieldState& state : states) {
        if (state.kind == XfaFieldState::Kind::Other) continue;
        const DataPath path = data_path_of(form_template, field_som_path(document, state));
        std::optional<std::string> text = data->text_at(path);
        if (!text) continue;
        switch (state.kind) {
            case XfaFieldState::Kind::Text: {
                if (auto pattern = field_date_pattern(document, state.id)) *text = format_data_date(*text, *pattern);
                out.push_back({state.full_name, XfaFieldUpdate::Text{std::move(*text)}});
                break;
            }
            case XfaFieldState::Kind::Check:
                if (auto members = radio_members(document, state.id)) {
                    // The member whose on value the data holds is selected: its state name.
                    std::optional<std::string> selected;
                    for (const auto& [state_name, on] : *members)
                        if (is_checked_value(*text, on)) {
                            selected = state_name;
                            break;
                        }
                    out.push_back({state.full_name, XfaFieldUpdate::Choice{std::move(selected)}});
                    break;
                }
                out.push_back({state.full_name, XfaFieldUpdate::Check{is_checked_value(*text, check_box_values(document, state).first)}});
                break;
            case XfaFieldState::Kind::Choice: {
                const std::string_view trimmed = base::trim_white_space(*text);
                out.push_back({state.full_name, XfaFieldUpdate::Choice{trimmed.empty() ? std::nullopt
                                                                                       : std::optional<std::string>(trimmed)}});
                break;
            }
            case XfaFieldState::Kind::Other: break;
        }
    }
    return out;
}

namespace {

// The packets' text without the datasets packet, which the template never needs: a fill
// of a large form parses its data once, not twice.
std::optional<std::string> text_without_data(const cos::Document& document) {
    const std::optional<AcroFormCopy> acroform = read_acroform(document);
    const cos::Object* entry = acroform ? acroform->dictionary.get("XFA") : nullptr;
    if (!entry) return std::nullopt;
    const cos::ObjectRef xfa = document.resolve(*entry);
    const cos::Array* array = xfa->as_array();
    if (!array || !find_datasets_packet(*array)) return std::nullopt;
    std::string text;
    std::uint64_t budget = kMaxPacketBytes;
    for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
        const cos::PdfString* name = (*array)[i].as_string();
        if (!name || cos::decode_text_string(name->view()) == "datasets") continue;
        const cos::ObjectRef packet = document.resolve((*array)[i + 1]);
        const cos::Stream* stream = packet->as_stream();
        if (!stream) return std::nullopt;
        auto bytes = stream->decoded_data_limited(budget);
        if (!bytes) return std::nullopt;
        budget -= std::min<std::uint64_t>(budget, bytes->size());
        if (auto strict = decode_packet_text(*bytes))
            text += strict->text;
        else
            text += decode_packet_text_lenient(*bytes);
        text.push_back('\n');
    }
    if (text.find("<template") == std::string::npos) return std::nullopt;
    return text;
}

}  // namespace

XfaResult<XfaTemplate> load_xfa_template(const cos::Document& document) {
    if (std::optional<std::string> text = text_without_data(document)) return parse_template(*text);
    auto packets = read_xfa_packets(document);
    if (!packets) return std::unexpected(packets.error());
    if (!*packets) return std::unexpected(XfaError::not_xfa());
    if (base::trim_white_space((*packets)->text).empty())
        return std::unexpected(XfaError::template_error("the XFA packets hold no template"));
    return parse_template((*packets)->text);
}

std::vector<XfaFieldUpdate> apply_xfa_data_with_template(const cos::Document& document, const XfaTemplate* form_template,
                                                         const std::vector<XfaFieldState>& states) {
    if (form_template) return apply_xfa_data_to_fields(document, form_template, states);
    auto loaded = load_xfa_template(document);
    return apply_xfa_data_to_fields(document, loaded ? &*loaded : nullptr, states);
}

XfaResult<XfaWriteResult> write_field_values_to_data(cos::Document& document, const XfaTemplate* form_template,
                                                     const std::vector<XfaFieldState>& states,
                                                     std::optional<cos::ObjectId> reuse) {
    std::optional<XfaTemplate> loaded;
    if (!form_template)
        if (auto read = load_xfa_template(document)) loaded = std::move(*read);
    std::vector<XfaFieldValue> values = collect_xfa_field_values(document, states, form_template ? form_template
                                                                                                 : (loaded ? &*loaded : nullptr));
    return write_xfa_data(document, {XfaDataEdit{XfaDataEdit::WriteValues{std::move(values)}}}, reuse);
}

}  // namespace zantorel::xfa
