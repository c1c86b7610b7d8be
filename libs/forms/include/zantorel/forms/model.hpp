// The form field model: a document's interactive form read into a flat list of
// terminal fields, each addressed by its fully qualified name, with its kind,
// flags, values, options, widgets (pages, tab positions), recognised scripts and,
// for push buttons, the button's action. Every form operation reads the model
// afresh; nothing is cached between calls. The reader is lenient and never fails:
// malformed entries are skipped one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/changes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/af.hpp"
#include "zantorel/forms/button_action.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

// Bits of the field flags word (Ff).
struct FieldFlag {
    static constexpr std::uint32_t ReadOnly = 1;
    static constexpr std::uint32_t Required = 2;
    static constexpr std::uint32_t NoExport = 4;
    static constexpr std::uint32_t Multiline = 0x1000;
    static constexpr std::uint32_t Password = 0x2000;
    static constexpr std::uint32_t NoToggleToOff = 0x4000;
    static constexpr std::uint32_t Radio = 0x8000;
    static constexpr std::uint32_t Pushbutton = 0x10000;
    static constexpr std::uint32_t Combo = 0x20000;
    static constexpr std::uint32_t Edit = 0x40000;
    static constexpr std::uint32_t MultiSelect = 0x200000;
    static constexpr std::uint32_t RadiosInUnison = 0x2000000;
};

// Bits of the annotation flags word (F) that the model reads.
struct AnnotationFlag {
    static constexpr std::int64_t Hidden = 2;
    static constexpr std::int64_t NoView = 0x20;
    static constexpr std::int64_t Locked = 0x80;
};

// Most levels of the field tree read (root fields are at level 0).
inline constexpr std::size_t kMaxFieldDepth = 64;
// Decode limits of the streams the model reads: values and scripts, XMP metadata.
inline constexpr std::uint64_t kMaxValueStream = 4'194'304;
inline constexpr std::uint64_t kMaxMetadataStream = 16'777'216;
// The default appearance of a field when no node of its tree names one.
inline constexpr std::string_view kDefaultAppearance = "/Helv 0 Tf 0 g";

enum class FieldKind : std::uint8_t { Text, CheckBox, Radio, PushButton, Combo, List, Signature };

// "text", "checkbox", "radio", "pushbutton", "combo", "list", "signature".
std::string_view field_kind_name(FieldKind kind) noexcept;

// One widget annotation of a field.
struct FieldWidget {
    cos::ObjectId id;  // the field's own id when field and widget are merged
    // 0-based index in the form's page list of the first page whose Annots lists it.
    std::optional<std::size_t> page{};
    // Check boxes and radio buttons: the first key of the normal appearance other than Off.
    std::optional<std::string> on_state{};
    std::optional<std::string> appearance_state{};  // AS
    geom::Rect rect{};                               // normalised; zeros when unreadable
    // Position in the document's tab sequence; none for a widget on no page.
    std::optional<std::size_t> tab_order{};
    unsigned rotation = 0;  // 0, 90, 180 or 270, from MK R
    bool locked = false;
    bool hidden = false;  // Hidden or NoView
    friend bool operator==(const FieldWidget&, const FieldWidget&) = default;
};

// One entry of a choice field's Opt.
struct FieldOption {
    std::string export_value;
    std::string label;
    friend bool operator==(const FieldOption&, const FieldOption&) = default;
};

// What the field's additional actions say about formatting, validation and calculation.
struct FieldScripts {
    AfFormat format;
    std::optional<RangeValidation> validation;
    FieldCalculation calculation;
    // "format", "keystroke", "validate", "calculate": the custom scripts present, in that order.
    std::vector<std::string> custom_kinds;
    // Scripts that are no recognised AF call and not blank.
    std::optional<std::string> custom_format;
    std::optional<std::string> custom_keystroke;
    std::optional<std::string> custom_validate;
    std::optional<std::string> custom_calculate;
    friend bool operator==(const FieldScripts&, const FieldScripts&) = default;
};

// One terminal field.
struct FormField {
    std::string name;  // fully qualified; not made unique
    cos::ObjectId id;
    FieldKind kind = FieldKind::Text;
    std::vector<std::string> value;          // from the effective V
    std::vector<std::string> default_value;  // from the effective DV
    std::uint32_t flags = 0;                 // the effective Ff
    std::optional<std::size_t> max_len{};
    std::vector<FieldOption> options{};  // the field's own Opt
    std::string default_appearance = std::string(kDefaultAppearance);
    std::int64_t quadding = 0;
    std::optional<std::string> alternate_name{};  // TU
    std::vector<FieldWidget> widgets{};
    FieldScripts scripts{};
    std::optional<ButtonAction> button_action{};  // push buttons only

    bool has_flag(std::uint32_t mask) const noexcept { return (flags & mask) != 0; }
    bool is_read_only() const noexcept { return has_flag(FieldFlag::ReadOnly); }
    // Whether any widget is locked.
    bool locked() const noexcept;

    friend bool operator==(const FormField&, const FormField&) = default;
};

// The result of one read.
struct Form {
    std::vector<FormField> fields;  // those reached from Fields first, then those only the pages list
    std::size_t unlisted_count = 0;  // fields at the end found only through page annotations
    friend bool operator==(const Form&, const Form&) = default;
};

// The whole model; never fails.
Form read_form(const cos::Document& document);
std::vector<FormField> read_form_fields(const cos::Document& document);

// The values of a reading brought up to date after edits that changed only values:
// each field's effective V and DV (its own, else the nearest along Parent) and each
// widget's AS and on state are read again; names, kinds, flags, scripts, options and
// places are kept as read.
void reread_field_values(const cos::Document& document, std::vector<FormField>& fields);
// The same after value edits since `mark`, a state of the document the reading was
// right for: only the fields whose own object or a widget's changed are read again,
// unless another object that existed at the mark changed too.
void reread_changed_field_values(const cos::Document& document, const cos::ChangeMark& mark,
                                 std::vector<FormField>& fields);

// The page objects in document order as the form sees them (at most 1,000,000
// page-tree nodes examined; loops visited once). Page indices of the form library
// are positions in this list.
std::vector<cos::ObjectId> form_page_ids(const cos::Document& document);

// A copy of the catalog's AcroForm dictionary (the entry resolved).
std::optional<cos::Dictionary> acroform_dictionary(const cos::Document& document);
// Whether the AcroForm's NeedAppearances, resolved, is the boolean true.
bool need_appearances(const cos::Document& document);
// Sets NeedAppearances true; changes nothing when the document declares PDF/A, the
// flag is already true, there is no catalog, or AcroForm is neither a dictionary in
// the catalog nor a reference to one.
FormResult<void> set_need_appearances(cos::Document& document);
// Removes the AcroForm's NeedAppearances flag, when it is set.
FormResult<void> clear_need_appearances(cos::Document& document);
// Whether the catalog's Metadata stream holds "pdfaid:part" (false when it cannot be decoded).
bool declares_pdfa(const cos::Document& document);

// The script of an action (already resolved): its JS as a text string, or as a
// stream read as UTF-8; nothing for any other JS.
std::optional<std::string> widget_action_script(const cos::Document& document, const cos::Object& action);

// The fully qualified name of a field object, from the T entries up its Parent
// chain (at most 65 objects); nothing when no T was found or an object on the way
// is not a dictionary.
std::optional<std::string> field_full_name(const cos::Document& document, cos::ObjectId id);

// PDF name bytes as text: valid UTF-8 stays, with "#" written "#23"; other bytes
// outside "!" to "~" and "#" itself as "#" and two upper-case hex digits.
std::string encode_name_escapes(std::string_view name);
// The inverse: "#" and two hex digits become that byte; every other byte stays.
std::string decode_name_escapes(std::string_view text);

}  // namespace zantorel::forms
