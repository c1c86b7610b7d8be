// Signing with a digital ID in the interface: the state of the "Sign with a Digital
// ID" dialog, the rules of the list of digital IDs it shows, the appearance preview's
// lines and the options a signing is made with. Plain records and functions; the
// dialog's drawing (dialog_view.cpp) edits the state and returns what was asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::gui::sign {

namespace zs = ::zantorel::sign;
using settings::DigitalIdEntry;

enum class SignPage : std::uint8_t { Choose, Configure, Sign };

// A row of the new ID's key choice: what it shows and the id the key is made by.
struct KeyAlgorithmRow {
    std::string_view label;
    std::string_view id;
};
std::span<const KeyAlgorithmRow> key_algorithm_rows();
// The row of an index; an index past the end is the last row.
const KeyAlgorithmRow& key_algorithm_row(std::size_t index);

// What the document allows after a certifying signature, by its DocMDP level.
struct PermissionRow {
    std::uint8_t level;
    std::string_view text;
};
std::span<const PermissionRow> permission_rows();

// A rectangle in PDF user space: x0, y0, x1, y1.
using PdfRect = std::array<double, 4>;

struct SignDialog {
    std::optional<PdfRect> placement;  // a new visible field's area on `page_index`
    std::optional<std::size_t> selected;
    std::optional<std::size_t> pending_removal;
    settings::SignGraphic graphic = settings::SignerName{};
    SecretText password;  // of the chosen ID file
    std::string reason;
    std::string location;
    // The new-ID form.
    std::string id_name, organizational_unit, organization_name, email, country;
    SecretText new_password, confirm_password;
    std::size_t key_algorithm = 0;
    // The ID-file form.
    std::string file_path;
    SecretText file_password;
    bool create_new = true;
    std::optional<std::string> field_name;  // an existing unsigned field to sign
    std::optional<std::string> error;       // English; translated when drawn
    std::uint64_t page_index = 0;
    std::optional<settings::SignatureImage> chosen_image;
    std::optional<std::uint8_t> certify;  // the DocMDP level of a certifying signature
    zs::AppearanceSwitches appearance;
    SignPage page = SignPage::Choose;
    // A job of the dialog runs (loading or making an ID, unlocking it): the buttons
    // that start work are disabled until its result lands.
    bool busy = false;
};

// What opens the dialog.
struct SignOpening {
    std::uint64_t page_index = 0;
    std::optional<PdfRect> placement;
    std::optional<std::string> field_name;
    bool certify = false;
    std::uint8_t permission = 2;
};

bool is_store_entry(const DigitalIdEntry& entry);
std::optional<std::size_t> first_usable(std::span<const DigitalIdEntry> entries);

// The state of a newly opened dialog over the list (the graphic is the caller's).
SignDialog new_sign_dialog(const SignOpening& opening, std::span<const DigitalIdEntry> entries);

// Drops the entries of the system's stores; file entries keep their order.
void drop_store_entries(std::vector<DigitalIdEntry>& entries);
// Replaces the entry with the same path in place, or appends it; its index.
std::size_t upsert_entry(std::vector<DigitalIdEntry>& entries, DigitalIdEntry entry);
// Removes a file entry and mends the open dialog's selection; false for an index past
// the end or a store entry.
bool remove_entry(std::vector<DigitalIdEntry>& entries, SignDialog* dialog, std::size_t index);

// After an ID was added or made: it is selected, the Choose page shows, the forms are
// emptied (the key choice stays).
void configure_succeeded(SignDialog& dialog, std::size_t index);
// Goes to a page; every page change clears the error.
void go_to_page(SignDialog& dialog, SignPage page);
// Empties every password the dialog holds.
void wipe_secrets(SignDialog& dialog);

// The dialog's graphic as the settings keep it, given whether a Fill & Sign signature
// is saved: a Fill & Sign choice without one is the signer's name.
settings::SignGraphic usable_graphic(const settings::SignGraphic& graphic, bool has_saved_signature);

// The preview's text lines for the signer's name, in order.
std::vector<std::string> preview_lines(const SignDialog& dialog, std::string_view name);

// The list's second line of an entry.
std::string entry_detail_text(const DigitalIdEntry& entry);
// The year, month and day of a certificate time as "2031.04.07".
std::string expiry_text(const zs::DerTime& time);
// An entry for a file's certificate.
DigitalIdEntry entry_from_certificate(std::string path, const zs::Certificate& certificate);

// The first reason the new-ID form can't be used, in the order the form is checked.
std::optional<std::string> new_id_form_problem(const SignDialog& dialog);
// The file stem of a new ID: the trimmed name with every character other than a
// letter, a digit, "-" or a space replaced by "_".
std::string id_file_stem(std::string_view name);

// The options the signing is made with; `graphic` only for a visible signature.
zs::SignOptions sign_options_of(const SignDialog& dialog, std::optional<zs::SignatureGraphic> graphic);
bool signs_visibly(const SignDialog& dialog);

}  // namespace zantorel::gui::sign

namespace zantorel::gui::sign {

// A saved Fill & Sign signature as a signature's picture: drawn strokes turned y up,
// typed text as its outlines in the handwriting font, a picture as its pixels.
// "The saved signature has nothing to draw." when there is nothing to draw.
std::expected<zs::SignatureGraphic, std::string> to_signing_graphic(const settings::SavedSig& saved);

}  // namespace zantorel::gui::sign
