// Field values: the typed value a caller sets, the hook through which a field's
// custom scripts reach whoever can run them, applying a value to a field with the
// checks of its kind, the changes a script reports for other fields, setting by
// name, recalculation in calculation order, and reset to default values.
//
// Every operation reads the field model afresh and writes as it goes: checks that
// can be made before writing come first; after the first write a failure leaves
// the writes before it in place (the caller's undoable edit decides what stays).
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/one_of.hpp"
#include "zantorel/forms/scripts.hpp"

namespace zantorel::forms {

// ---------------------------------------------------------------------------
// Values

namespace field_value {
struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
};
struct Check {
    bool on = false;
    friend bool operator==(const Check&, const Check&) = default;
};
// A radio state (export value); none switches the group off.
struct Radio {
    std::optional<std::string> state;
    friend bool operator==(const Radio&, const Radio&) = default;
};
struct Choice {
    std::vector<std::string> values;
    friend bool operator==(const Choice&, const Choice&) = default;
};
}  // namespace field_value

struct FieldValue : OneOf<field_value::Text, field_value::Check, field_value::Radio, field_value::Choice> {
    using Text = field_value::Text;
    using Check = field_value::Check;
    using Radio = field_value::Radio;
    using Choice = field_value::Choice;
    using OneOf::OneOf;
};

// Text("12"), Check(true), Radio(None), Radio(Some("a")), Choice(["a", "b"]).
std::string field_value_debug(const FieldValue& value);
// "Text", "CheckBox", "Radio", "PushButton", "Combo", "List", "Signature".
std::string_view field_kind_variant_name(FieldKind kind) noexcept;

// ---------------------------------------------------------------------------
// What scripts report

// The script host's display constants.
enum class FieldDisplay : std::uint8_t { Visible, Hidden, NoPrint, NoView };

// What a script did to one field other than the one whose event it served.
struct ScriptFieldChange {
    std::string name;
    // A check box counts as checked by a list with at least one text.
    std::optional<std::vector<std::string>> value;
    std::optional<FieldDisplay> display;
    std::optional<bool> read_only;
    std::optional<bool> required;
    friend bool operator==(const ScriptFieldChange&, const ScriptFieldChange&) = default;
};

struct FieldScriptResult {
    // The event's value after the script (for Format the text to display).
    std::string value;
    std::vector<ScriptFieldChange> changes;
    std::optional<std::string> message;  // given with a refusal
    bool accepted = true;
    friend bool operator==(const FieldScriptResult&, const FieldScriptResult&) = default;
};

// Whoever can run a field's custom (unrecognised) scripts. Called synchronously on
// the caller's thread, possibly several times per operation.
class FieldTextHook {
public:
    virtual ~FieldTextHook() = default;
    // `fields` is the form as read just before the call.
    virtual FieldScriptResult run_field_script(FieldScriptKind event, std::string_view script, const FormField& field,
                                               std::string_view value, const std::vector<FormField>& fields) = 0;
};

// The hook without a script host: every value comes back unchanged and accepted.
FieldTextHook& text_for_appearance();

// ---------------------------------------------------------------------------
// Applying values to a field record

// Applies the value to the given field (a record of the current model or an
// adjusted copy) by the rules of its kind; no look-up, no read-only test, no
// recalculation.
FormResult<void> apply_field_value(cos::Document& document, const FormField& field, const FieldValue& value,
                                   FieldTextHook& hook);
// Writes V and every widget's AS of a check box or radio group (none: off),
// building the appearances of widgets that have none.
FormResult<void> set_button_state(cos::Document& document, const FormField& field,
                                  const std::optional<std::string>& state);
// The widget on-state a text names: an on-state itself, or the export value of the
// option at a widget's position when options and widgets are as many.
std::optional<std::string> button_state_for_value(const FormField& field, std::string_view text);
// The field's custom keystroke and validate scripts run through the hook; the text to store.
FormResult<std::string> run_entry_scripts(cos::Document& document, const FormField& field, std::string_view text,
                                          FieldTextHook& hook);
// The display text of the field's custom format script; none without one.
std::optional<std::string> custom_format_text(const cos::Document& document, const FormField& field,
                                              std::string_view text, FieldTextHook& hook);
// New normal appearances for every widget of a text or choice field showing the values.
FormResult<void> refresh_field_appearances(cos::Document& document, const FormField& field,
                                           const std::vector<std::string>& values, FieldTextHook& hook);
// The AP to store for a widget given its new appearance dictionary: the old AP with
// its down and rollover appearances kept for the states the new N still names.
cos::Dictionary carry_over_appearances(const cos::Document& document, cos::ObjectId widget,
                                       const cos::Dictionary& appearance);

// Applies the changes of one script run, all matched against one reading of the
// form. A value change for the field named `ignored` is left out (its flags and
// display still apply); fields without such a name are skipped.
FormResult<void> apply_script_field_changes(cos::Document& document, const std::vector<ScriptFieldChange>& changes,
                                            std::string_view ignored);

// ---------------------------------------------------------------------------
// By name, recalculation, reset

// Looks the field up by its full name, refuses read-only fields, applies the value
// and recalculates the form.
FormResult<void> set_field_value(cos::Document& document, std::string_view name, const FieldValue& value);
FormResult<void> set_field_value_with(cos::Document& document, std::string_view name, const FieldValue& value,
                                      FieldTextHook& hook);
// The same against `fields`, a reading of the document as it stands, which saves
// reading the form again: after the value and after the recalculation only the values
// of the fields whose objects changed are read again, so the hook's scripts must
// change no other field's record (text_for_appearance changes none). The answer is
// the reading brought up to date: what read_form_fields gives for the document now.
FormResult<std::vector<FormField>> set_field_value_in(cos::Document& document, const std::vector<FormField>& fields,
                                                      std::string_view name, const FieldValue& value,
                                                      FieldTextHook& hook);
// A reading to share between the holders of one state of a document. Once the last
// holder lets it go, its fields are kept for the next set_field_value_in to copy its
// reading into: copying over fields reuses their storage, where a new copy allocates
// all of it and the reading let go frees all of it.
std::shared_ptr<const std::vector<FormField>> shared_reading(std::vector<FormField> fields);
// set_field_value_in for a caller that sets many values one after another: `fields`
// itself is brought up to date, and also when the setting fails (then it is left as
// the document stands after what was applied). No copy of the reading is made.
FormResult<void> set_field_value_in_place(cos::Document& document, std::vector<FormField>& fields,
                                          std::string_view name, const FieldValue& value, FieldTextHook& hook);
// Makes, on a kept thread, what the recalculation of the form read as `fields` from
// `document` makes before its first pass (the calculation order and the fields each
// calculation reads), and keeps it for that pass: the first fill after opening a large
// form then finds it made. Nothing for a form without calculations or one whose pass
// runs field scripts; without a thread to be had the first pass makes it as before.
// A pass over a form that changed meanwhile (names, kinds, calculations, CO) does not
// take it. The answer is ready once the plan is kept (at once when none is made).
std::future<void> prepare_recalculation(const cos::Document& document,
                                        std::shared_ptr<const std::vector<FormField>> fields);
// Recomputes every calculated field once, in calculation order (the AcroForm's CO,
// then the other calculated fields in form order); the number of values changed.
FormResult<std::size_t> recalculate_fields(cos::Document& document, FieldTextHook& hook);
FormResult<std::size_t> recalculate_form(cos::Document& document);
// Restores every field (none given) or the named ones to their default values and
// recalculates; the number of fields reset.
FormResult<std::size_t> reset_fields(cos::Document& document, const std::optional<std::vector<std::string>>& names);
// The changes of a free-standing script run, then recalculation.
FormResult<void> apply_field_changes(cos::Document& document, const std::vector<ScriptFieldChange>& changes,
                                     FieldTextHook& hook);

}  // namespace zantorel::forms
