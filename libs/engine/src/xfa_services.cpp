// The XFA form model's steps of opening and refreshing a document.
#include "services.hpp"

#include "zantorel/forms/model.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"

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

// The data stream an earlier write-back of this session stored: overwritten again rather
// than adding an object each time; a stream that came with the file is never one.
std::optional<cos::ObjectId> data_stream_to_reuse(const cos::Document& document) {
    const std::optional<xfa::AcroFormCopy> acroform = xfa::read_acroform(document);
    const cos::Object* entry = acroform ? acroform->dictionary.get("XFA") : nullptr;
    if (!entry) return std::nullopt;
    const cos::ObjectRef xfa = document.resolve(*entry);
    std::optional<cos::ObjectId> packet;
    if (const cos::Array* array = xfa->as_array()) {
        if (const auto p = xfa::find_datasets_packet(*array)) packet = (*array)[*p + 1].as_reference();
    } else {
        packet = entry->as_reference();
    }
    if (packet && document.is_object_changed(packet->number) && !document.xref_entry(packet->number)) return packet;
    return std::nullopt;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> write_back_xfa_data(cos::Document& document) {
    std::vector<xfa::XfaFieldState> states;
    for (const forms::FormField& field : forms::read_form_fields(document)) states.push_back(field_state(field));
    auto written = xfa::write_field_values_to_data(document, nullptr, states, data_stream_to_reuse(document));
    if (!written) return std::unexpected(written.error().message());
    return std::move(written->warnings);
}

}  // namespace zantorel::engine::services
