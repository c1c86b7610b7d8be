// Form filling on the active tab's drawn pages with the default tool: the field clicks
// and painted states per page and the field editor once a frame, run right after the
// page view; what the clicks asked for (notices, button actions, signature fields) is
// carried out after the drawing.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/fill_sign/placing.hpp"
#include "zantorel/gui/fill_sign/signature_drag.hpp"
#include "zantorel/gui/forms/filling.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::app {

class App;
struct FieldAction;

// The clicks of one frame that need the App.
struct FormRequests {
    std::vector<forms_ui::FieldClick> clicks;
    std::vector<fill_sign::FillSignClick> placed;  // what the Fill & Sign tools could not place
};

// Runs the form steps over the drawn pages of `tab`; `link_taken`: a link took the click.
FormRequests fill_forms_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                                 std::span<const canvas::PageGeometry> pages, bool input_allowed, bool link_taken);
// The Fill & Sign tool's clicks over the drawn pages of `tab` and its text box.
void fill_sign_on_pages(App& app, Context& ui, canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                        std::span<const canvas::PageGeometry> pages, bool input_allowed, FormRequests& out);
// While a placed signature or initials picture of `tab` is moved or resized, the page
// behind it without the stamp and the picture under the pointer; `drag` is the view's.
void drag_signature_on_pages(Context& ui, const canvas::DocumentTab& tab, const engine::OpenDocument& doc,
                             std::span<const canvas::PageGeometry> pages, fill_sign::SignatureDrag& drag);
// Carries out what the clicks asked for on tab `index`.
void carry_out_form_requests(App& app, std::size_t index, FormRequests requests);

// A push button's action as the App carries it out.
FieldAction field_action_of(const ::zantorel::forms::ButtonAction& action);

}  // namespace zantorel::gui::app
