// The Certificate Viewer: a signer's certificate with the certificates that came with the
// signature, the chain on the left and the selected one's details under three tabs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::gui::sign {

enum class CertificateTab : std::uint8_t { Summary, Details, Trust };

// What the viewer keeps from one "Show certificate…" to the next: the signer's certificate
// first, then the others of the signature in their order (the last is the chain's top).
struct CertificateViewerState {
    std::vector<::zantorel::sign::Certificate> certificates;
    std::size_t selected = 0;
    CertificateTab tab = CertificateTab::Summary;
};

// A new list: the signer's certificate selected, the Summary tab shown.
CertificateViewerState certificate_viewer_state(std::vector<::zantorel::sign::Certificate> certificates);

struct CertificateViewerAction {
    enum class Kind : std::uint8_t { AddToTrusted, Export };
    Kind kind;
    ::zantorel::sign::Certificate certificate;  // a copy of the selected one
};

struct CertificateViewerResult {
    bool close = false;  // "OK"
    std::optional<CertificateViewerAction> action;
};

// The translated names of the key-usage bits 0-8 that are set, in bit order; bits 9 to
// 15 have no name.
std::vector<std::string> key_usage_labels(std::uint16_t bits);
// key_usage_labels joined by ", "; the translated "None" when no listed bit is set.
std::string key_usage_names(std::uint16_t bits);

// One label and its value in the Summary or Details grid (the label in English).
using CertificateRow = std::pair<std::string_view, std::string>;
std::vector<CertificateRow> certificate_summary_rows(const ::zantorel::sign::Certificate& c);
std::vector<CertificateRow> certificate_detail_rows(const ::zantorel::sign::Certificate& c);

enum class CertificateTrust : std::uint8_t { InTrustedList, ThroughChain, NotTrusted };
// How the certificate at `index` of the list stands against the trusted list: itself in
// it (same DER bytes), else one after it in the list (drawn above it) in it, else neither.
CertificateTrust certificate_trust(std::span<const ::zantorel::sign::Certificate> certificates, std::size_t index,
                                   std::span<const ::zantorel::sign::Certificate> trusted);
// The Trust tab's sentence (English).
std::string_view trust_sentence(CertificateTrust trust);

// The index of the certificate listed at `row` of the chain list (the last entry first)
// and its indent in points.
std::size_t certificate_at_row(std::size_t count, std::size_t row);
float chain_row_indent(std::size_t row);

// One frame of the dialog's body.
CertificateViewerResult certificate_viewer(Context& ctx, CertificateViewerState& state,
                                           std::span<const ::zantorel::sign::Certificate> trusted,
                                           const ThemePalette& palette);

// The pieces: a row of the chain list (a selectable label indented by depth × 12 pt; a
// click selects it), and the tab row (the shown tab as the primary button).
void certificate_chain_row(Context& ctx, std::size_t depth, std::size_t& selected, std::size_t index,
                           const ::zantorel::sign::Certificate& certificate);
void certificate_view_tabs(Context& ctx, CertificateTab& tab);

}  // namespace zantorel::gui::sign
