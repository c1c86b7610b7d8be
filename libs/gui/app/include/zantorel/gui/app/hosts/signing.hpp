// Signing with a digital ID from the window: the "Sign with a Digital ID" dialog's
// openings, the list of digital IDs (adding an ID file, making a new self-signed ID,
// removing an entry, the certificate folder's identities), and the signing itself:
// the ID unlocked off the frame, the new file's name asked for, the document signed and
// saved on a job and read again from the signed file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/render/geometry.hpp"

#include "zantorel/gui/app/jobs/id_work.hpp"
#include "zantorel/gui/sign/certificate_viewer.hpp"
#include "zantorel/gui/sign/dialog_view.hpp"
#include "zantorel/gui/sign/signature_rect.hpp"

namespace zantorel::gui::app {

class App;

// What the App keeps of signing between frames.
struct SigningState {
    // The open dialog; none while it is closed.
    std::optional<::zantorel::gui::sign::SignDialog> dialog;
    // The dialog's work off the frame.
    IdWork work;
    // The signature-rectangle drag of the active tab.
    std::optional<::zantorel::gui::sign::RectDrag> rect_drag;
    // The certificate folder's identities join the list when the dialog opens; the
    // program's start turns this on, a test App lists none.
    bool list_store = false;
    // The document the running unlock signs.
    std::optional<engine::DocId> document;
    // What the dialog's body asked for in this frame, carried out after the drawing.
    ::zantorel::gui::sign::SignDialogActions actions;
    // The Certificate Viewer's list, from the first "Show certificate…" on; it stays when
    // the dialog closes.
    std::optional<::zantorel::gui::sign::CertificateViewerState> certificate_viewer;
};

// Opens the dialog (replacing one that is open) for a page, a drawn area or a field.
void open_sign_dialog(App& app, ::zantorel::gui::sign::SignOpening opening);
// Closes the dialog; its passwords are wiped.
void close_sign_dialog(App& app);
// "Save" or "Continue" of the Configure page: makes the new ID or adds the ID file.
void configure_digital_id(App& app);
// Removes a file entry (the file stays); false for a store entry or an index past the end.
bool remove_digital_id(App& app, std::size_t index);
// "Sign": unlocks the chosen ID, then asks where the signed copy goes.
void sign_with_selected_id(App& app);
// "Browse…" of the ID-file form and "Choose image…" of the Sign page.
void browse_digital_id_file(App& app);
void choose_signature_image(App& app);
// The frame's step: the result of the dialog's work.
void take_signing_work(App& app);
// The step after the drawing: what the dialog's body asked for; a dialog whose card
// was dismissed is closed.
void apply_sign_dialog_actions(App& app, const ::zantorel::gui::sign::SignDialogActions& actions);
void apply_signing_step(App& app);
// A signature field clicked on a page: an empty one is signed, a signed one shows in
// the Signatures panel.
void sign_field_clicked(App& app, const std::string& name, bool signed_already);
// The certificate joins the trusted certificates unless one of the same encoding is
// there; every open document's signatures are judged again either way.
void trust_certificate(App& app, const ::zantorel::sign::Certificate& certificate);
// "View signed version": the first `length` bytes of the active document (all of them
// when it is shorter), opened as a document of its own with the document's password.
void open_signed_version(App& app, std::uint64_t length);
// "Show certificate…": the list replaces any earlier one, the signer's certificate and
// the Summary tab are shown, and the Certificate Viewer opens.
void show_certificates(App& app, std::vector<::zantorel::sign::Certificate> certificates);
// The Certificate Viewer's card and what its buttons ask for: OK closes it, "Add to
// Trusted Certificates" trusts the selected certificate, "Export…" writes it as PEM text
// into a chosen folder (sign_dialog_view.cpp).
void draw_certificate_viewer_card(App& app, Context& ctx);
// The dialog's card, drawn while the dialog is open (sign_dialog_view.cpp).
void draw_sign_dialog_card(App& app, Context& ctx);
// The rectangle tool over the active tab's drawn pages (sign_dialog_view.cpp).
void draw_signature_rect_tool(App& app, Context& ctx, canvas::DocumentTab& tab,
                              std::span<const render::PageGeometry> pages, bool input_allowed);

}  // namespace zantorel::gui::app
