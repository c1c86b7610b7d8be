#include "zantorel/js/xfa/records.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "zantorel/base/utf8.hpp"

namespace zantorel::js {

std::string_view xfa_class_name(XfaNodeKind kind) {
    switch (kind) {
        case XfaNodeKind::Form: return "form";
        case XfaNodeKind::Field: return "field";
        case XfaNodeKind::ExclGroup: return "exclGroup";
        case XfaNodeKind::Draw: return "draw";
        case XfaNodeKind::Area: return "area";
        case XfaNodeKind::Subform:
        case XfaNodeKind::None: break;
    }
    return "subform";
}

XfaEffect XfaEffect::value_change(std::string som, std::string value) {
    return {XfaEffectKind::ValueChange, std::move(som), std::move(value), {}};
}
XfaEffect XfaEffect::presence_change(std::string som, std::string presence) {
    return {XfaEffectKind::PresenceChange, std::move(som), std::move(presence), {}};
}
XfaEffect XfaEffect::access_change(std::string som, std::string access) {
    return {XfaEffectKind::AccessChange, std::move(som), std::move(access), {}};
}
XfaEffect XfaEffect::instance_added(std::string som) { return {XfaEffectKind::InstanceAdded, std::move(som), {}, {}}; }
XfaEffect XfaEffect::instance_removed(std::string som) {
    return {XfaEffectKind::InstanceRemoved, std::move(som), {}, {}};
}
XfaEffect XfaEffect::message(std::string text) { return {XfaEffectKind::Message, {}, std::move(text), {}}; }
XfaEffect XfaEffect::reset_data(std::vector<std::string> soms) {
    return {XfaEffectKind::ResetData, {}, {}, std::move(soms)};
}
XfaEffect XfaEffect::open_url(std::string address) { return {XfaEffectKind::OpenUrl, {}, std::move(address), {}}; }
XfaEffect XfaEffect::focus(std::string target) { return {XfaEffectKind::Focus, {}, std::move(target), {}}; }
XfaEffect XfaEffect::plain(XfaEffectKind kind) { return {kind, {}, {}, {}}; }

std::string_view xfa_effect_kind_name(XfaEffectKind kind) {
    switch (kind) {
        case XfaEffectKind::ValueChange: return "ValueChange";
        case XfaEffectKind::PresenceChange: return "PresenceChange";
        case XfaEffectKind::AccessChange: return "AccessChange";
        case XfaEffectKind::InstanceAdded: return "InstanceAdded";
        case XfaEffectKind::InstanceRemoved: return "InstanceRemoved";
        case XfaEffectKind::Message: return "Message";
        case XfaEffectKind::ResetData: return "ResetData";
        case XfaEffectKind::Print: return "Print";
        case XfaEffectKind::Save: return "Save";
        case XfaEffectKind::OpenUrl: return "OpenUrl";
        case XfaEffectKind::Focus: return "Focus";
        case XfaEffectKind::Beep: return "Beep";
        case XfaEffectKind::Recalculate: return "Recalculate";
        case XfaEffectKind::Relayout: return "Relayout";
    }
    return "Beep";
}

std::optional<std::uint64_t> script_count(double number) {
    if (!std::isfinite(number) || number < 0) return std::nullopt;
    if (number >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(number);
}

std::uint64_t count_characters(std::string_view text) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < text.size(); i += base::decode_utf8(text, i).length) ++count;
    return count;
}

std::string_view first_characters(std::string_view text, std::uint64_t count) {
    std::size_t end = 0;
    for (std::uint64_t taken = 0; end < text.size() && taken < count; ++taken) end += base::decode_utf8(text, end).length;
    return text.substr(0, end);
}

std::string cut_script_text(std::string_view text) {
    constexpr std::uint64_t kMaxCharacters = 4096;
    const std::string_view kept = first_characters(text, kMaxCharacters);
    if (kept.size() == text.size()) return std::string(text);
    return std::string(kept) + "\u2026";
}

}  // namespace zantorel::js
