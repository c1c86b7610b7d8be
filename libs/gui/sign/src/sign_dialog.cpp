#include "zantorel/gui/sign/sign_dialog.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/open/file_names.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::sign {

namespace {

constexpr std::array<KeyAlgorithmRow, 4> kKeyRows{{
    {"2048-bit RSA", "rsa2048"},
    {"3072-bit RSA", "rsa3072"},
    {"4096-bit RSA", "rsa4096"},
    {"256-bit ECDSA (P-256)", "p256"},
}};

constexpr std::array<PermissionRow, 3> kPermissions{{
    {1, i18n::tr_noop("No changes allowed")},
    {2, i18n::tr_noop("Form fill-in and digital signatures")},
    {3, i18n::tr_noop("Annotations, form fill-in, and digital signatures")},
}};

std::optional<std::string> trimmed_or_none(std::string_view text) {
    const std::string_view t = base::trim_white_space(text);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

std::size_t char_count(std::string_view text) {
    std::size_t n = 0;
    base::for_each_utf8(text, [&](char32_t) { ++n; });
    return n;
}

}  // namespace

std::span<const KeyAlgorithmRow> key_algorithm_rows() { return kKeyRows; }

const KeyAlgorithmRow& key_algorithm_row(std::size_t index) { return kKeyRows[std::min(index, kKeyRows.size() - 1)]; }

std::span<const PermissionRow> permission_rows() { return kPermissions; }

bool is_store_entry(const DigitalIdEntry& entry) {
    return entry.path.starts_with("keychain:") || entry.path.starts_with("windows:");
}

std::optional<std::size_t> first_usable(std::span<const DigitalIdEntry> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].unusable) return i;
    return std::nullopt;
}

SignDialog new_sign_dialog(const SignOpening& opening, std::span<const DigitalIdEntry> entries) {
    SignDialog d;
    d.placement = opening.placement;
    d.field_name = opening.field_name;
    d.page_index = opening.page_index;
    d.selected = first_usable(entries);
    d.page = entries.empty() ? SignPage::Configure : SignPage::Choose;
    if (opening.certify) d.certify = std::clamp<std::uint8_t>(opening.permission, 1, 3);
    return d;
}

void drop_store_entries(std::vector<DigitalIdEntry>& entries) { std::erase_if(entries, is_store_entry); }

std::size_t upsert_entry(std::vector<DigitalIdEntry>& entries, DigitalIdEntry entry) {
    const auto same = std::ranges::find(entries, entry.path, &DigitalIdEntry::path);
    if (same != entries.end()) {
        *same = std::move(entry);
        return static_cast<std::size_t>(same - entries.begin());
    }
    entries.push_back(std::move(entry));
    return entries.size() - 1;
}

bool remove_entry(std::vector<DigitalIdEntry>& entries, SignDialog* dialog, std::size_t index) {
    if (index >= entries.size() || is_store_entry(entries[index])) return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (!dialog) return true;
    dialog->pending_removal.reset();
    if (dialog->selected) {
        if (*dialog->selected > index)
            --*dialog->selected;
        else if (*dialog->selected == index)
            dialog->selected = first_usable(entries);
    }
    if (entries.empty()) go_to_page(*dialog, SignPage::Configure);
    return true;
}

void configure_succeeded(SignDialog& d, std::size_t index) {
    d.selected = index;
    go_to_page(d, SignPage::Choose);
    for (std::string* text : {&d.id_name, &d.organizational_unit, &d.organization_name, &d.email, &d.country,
                              &d.file_path})
        text->clear();
    d.new_password.clear();
    d.confirm_password.clear();
    d.file_password.clear();
    d.create_new = true;
}

void go_to_page(SignDialog& d, SignPage page) {
    d.page = page;
    d.error.reset();
}

void wipe_secrets(SignDialog& d) {
    d.password.clear();
    d.new_password.clear();
    d.confirm_password.clear();
    d.file_password.clear();
}

settings::SignGraphic usable_graphic(const settings::SignGraphic& graphic, bool has_saved_signature) {
    if (std::holds_alternative<settings::FillSignSignature>(graphic) && !has_saved_signature)
        return settings::SignerName{};
    return graphic;
}

std::vector<std::string> preview_lines(const SignDialog& d, std::string_view name) {
    const bool labels = d.appearance.show_labels;
    std::vector<std::string> lines;
    if (d.appearance.show_name) lines.push_back(labels ? "Digitally signed by " + std::string(name) : std::string(name));
    const auto add = [&](bool on, std::string_view label, std::string_view text) {
        if (!on) return;
        const std::string_view t = base::trim_white_space(text);
        if (t.empty()) return;
        lines.push_back(labels ? std::string(label) + std::string(t) : std::string(t));
    };
    add(d.appearance.show_reason, "Reason: ", d.reason);
    add(d.appearance.show_location, "Location: ", d.location);
    if (d.appearance.show_date) lines.push_back(labels ? "Date: (the signing time)" : "(the signing time)");
    return lines;
}

std::string entry_detail_text(const DigitalIdEntry& entry) {
    std::string out;
    if (entry.path.starts_with("keychain:")) out = "Keychain  \u00b7  ";
    if (entry.path.starts_with("windows:")) out = "Certificate folder  \u00b7  ";
    if (entry.unusable) return out + *entry.unusable;
    if (!entry.email.empty()) out += entry.email + "  \u00b7  ";
    return out + "Issued by: " + entry.issuer + ", Expires: " + entry.expires;
}

std::string expiry_text(const zs::DerTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u.%02u.%02u", t.year, t.month, t.day);
    return text;
}

DigitalIdEntry entry_from_certificate(std::string path, const zs::Certificate& certificate) {
    DigitalIdEntry e;
    e.path = std::move(path);
    e.name = certificate.subject_name();
    e.issuer = certificate.issuer.common_name().value_or(certificate.issuer.full_text());
    e.email = certificate.subject.email().value_or("");
    e.expires = expiry_text(certificate.not_after);
    return e;
}

std::optional<std::string> new_id_form_problem(const SignDialog& d) {
    if (base::trim_white_space(d.id_name).empty()) return "Enter a name.";
    if (char_count(d.new_password.view()) < 6) return "The password must have at least 6 characters.";
    if (d.new_password.view() != d.confirm_password.view()) return "The passwords do not match.";
    return std::nullopt;
}

std::string id_file_stem(std::string_view name) { return open::identity_file_name(base::trim_white_space(name)); }

bool signs_visibly(const SignDialog& d) { return d.placement.has_value() || d.field_name.has_value(); }

zs::SignOptions sign_options_of(const SignDialog& d, std::optional<zs::SignatureGraphic> graphic) {
    zs::SignOptions o;
    o.certify = d.certify.has_value();
    o.permission = d.certify.value_or(2);
    o.reason = trimmed_or_none(d.reason);
    o.location = trimmed_or_none(d.location);
    o.page = d.page_index;
    if (d.field_name)
        o.field_name = d.field_name;
    else if (d.placement)
        o.rect = geom::Rect{(*d.placement)[0], (*d.placement)[1], (*d.placement)[2], (*d.placement)[3]};
    o.set_appearance(d.appearance);
    o.set_labels(zs::AppearanceLabels{});
    if (signs_visibly(d)) o.graphic = std::move(graphic);
    return o;
}

}  // namespace zantorel::gui::sign
