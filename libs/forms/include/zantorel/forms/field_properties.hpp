// Changing an existing field from the field properties: name, tooltip, flags,
// limit, options, default value, alignment, look, check style, position, rotation
// and its format, validate and calculate scripts, in one call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/actions.hpp"
#include "zantorel/forms/af.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/look.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

// An entry left as it is, removed, or set to a value.
template <class T>
struct EntryEdit {
    enum class Action : std::uint8_t { Keep, Remove, Set };
    Action action = Action::Keep;
    T value{};

    static EntryEdit remove() { return {Action::Remove, {}}; }
    static EntryEdit set(T v) { return {Action::Set, std::move(v)}; }
    bool keeps() const noexcept { return action == Action::Keep; }
    bool removes() const noexcept { return action == Action::Remove; }
    bool sets() const noexcept { return action == Action::Set; }
    friend bool operator==(const EntryEdit&, const EntryEdit&) = default;
};

// Further Ff bits set (on) or cleared.
struct FlagChange {
    std::uint32_t mask = 0;
    bool on = false;
    friend bool operator==(const FlagChange&, const FlagChange&) = default;
};

// What changed; every member left empty keeps the field as it is.
struct FieldPropertyEdit {
    std::optional<std::string> name;     // the new last component of the full name
    std::optional<std::string> tooltip;  // TU; empty removes it
    std::optional<bool> read_only;
    std::optional<bool> required;
    std::optional<bool> multiline;  // text fields only
    EntryEdit<std::uint64_t> max_len;
    std::optional<std::vector<std::string>> options;
    std::optional<double> font_size;  // 0: sized to fit
    std::optional<std::pair<std::size_t, geom::Rect>> rect;  // widget number, rectangle
    std::optional<WidgetLook> look;
    std::optional<AppearancePatch> patch;
    std::optional<AfFormat> format;
    EntryEdit<RangeValidation> validation;
    std::optional<FieldCalculation> calculation;
    std::vector<FlagChange> flag_changes;
    std::optional<std::uint64_t> alignment;  // Q
    EntryEdit<std::string> default_value;
    std::optional<bool> locked;
    std::optional<std::vector<FieldActionEntry>> actions;  // the mouse and focus actions
    std::optional<CheckStyle> check_style;
    std::optional<std::pair<std::size_t, std::int64_t>> rotation;  // widget number, degrees
};

// Checks the edit against the field, writes it and rebuilds the field's
// appearances (recalculating the form when the calculation changed); the field's
// full name after the edit.
FormResult<std::string> update_field_properties(cos::Document& document, std::string_view name,
                                                const FieldPropertyEdit& edit);

// Every widget of each named field (full names, as the form lists them) hidden, or
// shown again: the annotation's Hidden flag set, or Hidden and NoView cleared. A name
// the form does not have is passed over; nothing else of the widgets changes.
FormResult<void> set_fields_hidden(cos::Document& document, std::span<const std::string> names, bool hidden);

// "/Helv 12 Tf 0 0 0 rg": the DA of a complete look, the size kept within 0 to 100.
std::string look_default_appearance(FontChoice font, double size, const RgbColor& text_color);

}  // namespace zantorel::forms
