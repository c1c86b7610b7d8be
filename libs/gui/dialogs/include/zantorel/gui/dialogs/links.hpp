// The confirmations before anything outside the program opens: a web or e-mail
// address ("link_prompt") and a local PDF file ("remote_link_prompt"). Only an explicit
// "Open link", "Open email app" or "Allow" opens anything; "Cancel" is the default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/dialogs/prompts.hpp"

namespace zantorel::gui {

// The first seven characters are "mailto:" in ASCII letters of either case.
bool is_email_address(std::string_view address);

// What the link prompt shows about a web address's host.
struct WebAddressCheck {
    std::string host;
    bool other_alphabet = false;   // a label of the host is internationalised
    bool mixed_alphabets = false;  // the host can't be turned into Unicode, or a label mixes scripts
};
// The host of an http or https address as the engine's link checks describe it; none
// for an e-mail address or an address without a host.
std::optional<WebAddressCheck> check_web_address(std::string_view address);

inline constexpr std::string_view mixed_alphabets_warning =
    "This web address mixes letters from different alphabets, a common way to imitate another site's name.";
inline constexpr std::string_view other_alphabet_warning =
    "This web address uses letters from another alphabet, which can look like familiar ones.";

// The bodies of the two cards, 460 points wide; each answers Deny, Allow or None.
LinkAnswer link_prompt_body(Context& ctx, const PendingLink& link);
LinkAnswer local_link_prompt_body(Context& ctx, const PendingLocalLink& link);

}  // namespace zantorel::gui
