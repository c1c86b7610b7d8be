// What pressing a push button does, as the form model reads it from the button's
// action: the common behaviours the form-filling interface carries out natively,
// and any other script kept as its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/cos/object.hpp"
#include "zantorel/forms/one_of.hpp"

namespace zantorel::forms {

enum class OcgStateChange : std::uint8_t { On, Off, Toggle };

namespace button_action {
// Resets the named fields (all of them when the list is empty), or with `exclude`
// every field except those named.
struct ResetForm {
    std::vector<std::string> fields;
    bool exclude = false;
    friend bool operator==(const ResetForm&, const ResetForm&) = default;
};
// A named page command such as NextPage, PrevPage, FirstPage or Print.
struct Named {
    std::string name;
    friend bool operator==(const Named&, const Named&) = default;
};
struct Uri {
    std::string uri;
    friend bool operator==(const Uri&, const Uri&) = default;
};
// 0-based index in the form's page list.
struct GoToPage {
    std::size_t page = 0;
    friend bool operator==(const GoToPage&, const GoToPage&) = default;
};
// Hides (or with `hide` false shows) the targets: names as written in the action,
// or the full names of referenced fields.
struct Hide {
    std::vector<std::string> targets;
    bool hide = true;
    friend bool operator==(const Hide&, const Hide&) = default;
};
struct SetOcgState {
    std::vector<std::pair<OcgStateChange, cos::ObjectId>> entries;
    bool preserve_rb = true;
    friend bool operator==(const SetOcgState&, const SetOcgState&) = default;
};
struct Alert {
    std::string message;
    friend bool operator==(const Alert&, const Alert&) = default;
};
// Read with its target only; the program never submits.
struct SubmitForm {
    std::string target;
    friend bool operator==(const SubmitForm&, const SubmitForm&) = default;
};
// Lets the user choose an image for the button's icon.
struct ImportIcon {
    friend bool operator==(const ImportIcon&, const ImportIcon&) = default;
};
// A button script that matched none of the simple forms, trimmed.
struct JavaScript {
    std::string script;
    friend bool operator==(const JavaScript&, const JavaScript&) = default;
};
}  // namespace button_action

struct ButtonAction
    : OneOf<button_action::ResetForm, button_action::Named, button_action::Uri, button_action::GoToPage,
            button_action::Hide, button_action::SetOcgState, button_action::Alert, button_action::SubmitForm,
            button_action::ImportIcon, button_action::JavaScript> {
    using ResetForm = button_action::ResetForm;
    using Named = button_action::Named;
    using Uri = button_action::Uri;
    using GoToPage = button_action::GoToPage;
    using Hide = button_action::Hide;
    using SetOcgState = button_action::SetOcgState;
    using Alert = button_action::Alert;
    using SubmitForm = button_action::SubmitForm;
    using ImportIcon = button_action::ImportIcon;
    using JavaScript = button_action::JavaScript;
    using OneOf::OneOf;
};

// The plain action a button script stands for: printing, resetting fields, a
// message, a web address, page navigation or the icon import; any other script
// as JavaScript with the trimmed text.
ButtonAction classify_button_script(std::string_view script);

}  // namespace zantorel::forms
