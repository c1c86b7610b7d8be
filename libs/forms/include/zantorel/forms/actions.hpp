// The mouse and focus actions of a field's widgets: read into a small model,
// described in one line, and written back. Actions are never performed here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/forms/error.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/one_of.hpp"

namespace zantorel::forms {

enum class ActionTrigger : std::uint8_t { MouseUp, MouseDown, MouseEnter, MouseExit, OnFocus, OnBlur };
inline constexpr ActionTrigger kActionTriggers[] = {ActionTrigger::MouseUp,    ActionTrigger::MouseDown,
                                                    ActionTrigger::MouseEnter, ActionTrigger::MouseExit,
                                                    ActionTrigger::OnFocus,    ActionTrigger::OnBlur};
// "Mouse Up", "Mouse Down", "Mouse Enter", "Mouse Exit", "On Focus", "On Blur".
std::string_view action_trigger_label(ActionTrigger trigger) noexcept;

namespace field_action {
struct JavaScript {
    std::string script;
    friend bool operator==(const JavaScript&, const JavaScript&) = default;
};
struct Uri {
    std::string address;
    friend bool operator==(const Uri&, const Uri&) = default;
};
struct ResetForm {
    std::vector<std::string> fields;  // empty: every field
    friend bool operator==(const ResetForm&, const ResetForm&) = default;
};
struct Named {
    std::string name;  // the menu item: Print, NextPage, ...
    friend bool operator==(const Named&, const Named&) = default;
};
struct GoTo {
    std::size_t page = 0;  // 0-based
    friend bool operator==(const GoTo&, const GoTo&) = default;
};
struct Hide {
    std::vector<std::string> fields;
    bool hide = true;  // false shows them
    friend bool operator==(const Hide&, const Hide&) = default;
};
struct SubmitForm {
    std::string address;
    friend bool operator==(const SubmitForm&, const SubmitForm&) = default;
};
// Any other action type, kept as it is stored.
struct Other {
    std::string type;
    friend bool operator==(const Other&, const Other&) = default;
};
}  // namespace field_action

struct FieldAction : OneOf<field_action::JavaScript, field_action::Uri, field_action::ResetForm, field_action::Named,
                           field_action::GoTo, field_action::Hide, field_action::SubmitForm, field_action::Other> {
    using JavaScript = field_action::JavaScript;
    using Uri = field_action::Uri;
    using ResetForm = field_action::ResetForm;
    using Named = field_action::Named;
    using GoTo = field_action::GoTo;
    using Hide = field_action::Hide;
    using SubmitForm = field_action::SubmitForm;
    using Other = field_action::Other;
    using OneOf::OneOf;
};

struct FieldActionEntry {
    ActionTrigger trigger = ActionTrigger::MouseUp;
    FieldAction action;
    friend bool operator==(const FieldActionEntry&, const FieldActionEntry&) = default;
};

// One line for the interface: "Run a JavaScript", "Open a web link: ...", ...
std::string describe_action(const FieldAction& action);
// The first widget's actions in trigger order, at most one per trigger.
FormResult<std::vector<FieldActionEntry>> list_field_actions(const cos::Document& document, std::string_view name);
// The same for a field already read from `document` (its widgets name the objects read).
std::vector<FieldActionEntry> list_field_actions(const cos::Document& document, const FormField& field);
// Rewrites the actions of every widget: the first entry of a trigger is written as a
// new action, an Other entry leaves its trigger untouched, a trigger without an
// entry loses its action. Chains (Next) are not kept.
FormResult<void> set_field_actions(cos::Document& document, std::string_view name,
                                   const std::vector<FieldActionEntry>& entries);

// The field names an object gives: a text string, or the text strings of an array.
std::vector<std::string> field_name_list(const cos::Document& document, const cos::Object& object);
// The file name of a file reference: a text string, or a dictionary's F.
std::optional<std::string> file_spec_name(const cos::Document& document, const cos::Object* object);

}  // namespace zantorel::forms
