// What a click on a form field asks for while the form is filled in: reset fields, run a
// named command, open an address, go to a page, show a message, submit the form, hide
// or show fields, switch layers; the form-filling handler records the click; the frame
// carries it out after the drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/forms/filling.hpp"


namespace zantorel::gui::canvas {
class DocumentTab;
}

namespace zantorel::gui::app {

class App;

struct FieldAction {
    struct ResetForm {
        std::vector<std::string> names;
        bool exclude = false;
    };
    struct Named {
        std::string name;
    };
    struct Uri {
        std::string address;
    };
    struct GoToPage {
        std::size_t page = 0;
    };
    struct HideShow {
        std::vector<std::string> names;
        bool hide = true;
    };
    // The layers to switch on, off or over, and whether a layer switched on hides the
    // others of its radio groups.
    struct Layers {
        std::vector<engine::LayerStateChange> changes;
        bool preserve_radio_groups = true;
    };
    struct Message {
        std::string text;
    };
    struct SubmitForm {
        std::string url;
    };
    struct ImportIcon {};
    struct JavaScript {
        std::string script;
    };
    std::variant<ResetForm, Named, Uri, GoToPage, HideShow, Layers, Message, SubmitForm, ImportIcon, JavaScript>
        value;
};

// Why a click on a field did nothing.
using FieldClickNotice = forms_ui::FormNotice;

// The full names among `all` (in their order) that a listed name matches: the name
// itself and every name that begins with it and a "."; with `exclude`, those matching
// none.
std::vector<std::string> matching_fields(std::span<const std::string> all, std::span<const std::string> listed,
                                         bool exclude);
// A document's text made fit for a toast of the program: one line, without direction
// controls, at most 300 characters.
std::string document_toast_text(std::string_view text);

void show_field_click_notice(App& app, const FieldClickNotice& notice);
// The image picker titled "Select Icon" for button `field` of tab `index`; the picked file
// is read beside the frame.
void pick_button_icon(App& app, std::size_t index, const std::string& field);
// The frame's step: a read icon becomes the button's icon, as one undoable step, or
// "Couldn't read {name}: {e}".
void take_button_icons(App& app);
// The layers of tab `tab`'s document switched as a button or a link asks; every page is
// drawn again when a layer's visibility changed.
void switch_layers(App& app, canvas::DocumentTab& tab, const std::vector<engine::LayerStateChange>& changes,
                   bool preserve_radio_groups);
// Carries out field `field`'s action on tab `index`.
void carry_out_field_action(App& app, std::size_t index, const std::string& field, const FieldAction& action);

}  // namespace zantorel::gui::app
