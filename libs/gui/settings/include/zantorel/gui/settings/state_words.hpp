// The words under which the control channel's state snapshot reports the interface:
// the enumerators' own names, with carried data in parentheses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::settings {

// "AllTools", "Read", "Edit", "Convert", "Sign".
std::string_view state_word(Mode mode);
// "Comments" ... "Compare".
std::string_view state_word(RightPanel panel);
// "Single" or "TwoUp".
std::string_view page_layout_state_word(bool two_up);
// "AllTools" for the tool catalogue, else Tool("id").
std::string tool_page_state_word(const std::optional<std::string>& tool_page);
// "Print", "Properties(Fonts)", "Marks(HeaderFooter)", "Export(AllImages)" ...; a dialog
// that carries a page or kind and holds none of its own shows its first one.
std::string dialog_state_word(Dialog dialog, const DialogPage& page);

}  // namespace zantorel::gui::settings
