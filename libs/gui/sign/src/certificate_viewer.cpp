#include "zantorel/gui/sign/certificate_viewer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zantorel::gui::sign {

namespace zs = ::zantorel::sign;

namespace {

constexpr std::array<std::string_view, 9> kKeyUsageNames{
    "Digital Signature", "Non-Repudiation",     "Key Encipherment", "Data Encipherment", "Key Agreement",
    "Certificate Signing", "CRL Signing", "Encipher Only", "Decipher Only"};

constexpr float kChainIndent = 12;

std::string time_display(const zs::DerTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Each byte as two upper-case hexadecimal digits, joined by single blanks.
std::string spaced_hex(std::span<const base::Byte> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const base::Byte b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

bool in_list(std::span<const zs::Certificate> trusted, const zs::Certificate& c) {
    return std::ranges::any_of(trusted, [&](const zs::Certificate& t) { return t.der == c.der; });
}

}  // namespace

CertificateViewerState certificate_viewer_state(std::vector<zs::Certificate> certificates) {
    return CertificateViewerState{std::move(certificates), 0, CertificateTab::Summary};
}

std::vector<std::string> key_usage_labels(std::uint16_t bits) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kKeyUsageNames.size(); ++i)
        if (bits & (1u << i)) out.emplace_back(i18n::tr(kKeyUsageNames[i]));
    return out;
}

std::string key_usage_names(std::uint16_t bits) {
    const std::vector<std::string> labels = key_usage_labels(bits);
    if (labels.empty()) return std::string(i18n::tr("None"));
    std::string out;
    for (const std::string& label : labels) out += (out.empty() ? "" : ", ") + label;
    return out;
}

std::vector<CertificateRow> certificate_summary_rows(const zs::Certificate& c) {
    return {{i18n::tr_noop_ctx("certificate", "Issued to"), c.subject.full_text()},
            {i18n::tr_noop_ctx("certificate", "Issued by"), c.issuer.full_text()},
            {i18n::tr_noop_ctx("certificate", "Valid from"), time_display(c.not_before)},
            {i18n::tr_noop_ctx("certificate", "Valid to"), time_display(c.not_after)},
            {i18n::tr_noop_ctx("certificate", "Intended usage"), c.key_usage ? key_usage_names(*c.key_usage) : std::string(i18n::tr("Any"))}};
}

std::vector<CertificateRow> certificate_detail_rows(const zs::Certificate& c) {
    const zs::DigestAlgorithm sha1(zs::DigestAlgorithm::Sha1), sha256(zs::DigestAlgorithm::Sha256);
    return {{i18n::tr_noop_ctx("certificate", "Version"), "3"},
            {i18n::tr_noop_ctx("certificate", "Serial number"), c.serial_hex()},
            {i18n::tr_noop_ctx("certificate", "Issuer"), c.issuer.full_text()},
            {i18n::tr_noop_ctx("certificate", "Subject"), c.subject.full_text()},
            {i18n::tr_noop_ctx("certificate", "Validity starts"), time_display(c.not_before)},
            {i18n::tr_noop_ctx("certificate", "Validity ends"), time_display(c.not_after)},
            {i18n::tr_noop_ctx("certificate", "Public key"), c.public_key.name()},
            {i18n::tr_noop_ctx("certificate", "Basic constraints"), std::string(i18n::tr(c.is_ca ? "Certificate authority" : "End entity"))},
            {i18n::tr_noop_ctx("certificate", "Key usage"), c.key_usage ? key_usage_names(*c.key_usage) : std::string(i18n::tr("Not present"))},
            {i18n::tr_noop_ctx("certificate", "Self-signed"), std::string(i18n::tr(c.is_self_signed() ? "Yes" : "No"))},
            {i18n::tr_noop_ctx("certificate", "SHA-1 digest"), spaced_hex(sha1.digest({base::ByteView(c.der)}))},
            {i18n::tr_noop_ctx("certificate", "SHA-256 digest"), spaced_hex(sha256.digest({base::ByteView(c.der)}))}};
}

CertificateTrust certificate_trust(std::span<const zs::Certificate> certificates, std::size_t index,
                                   std::span<const zs::Certificate> trusted) {
    if (index >= certificates.size()) return CertificateTrust::NotTrusted;
    if (in_list(trusted, certificates[index])) return CertificateTrust::InTrustedList;
    for (std::size_t above = index + 1; above < certificates.size(); ++above)
        if (in_list(trusted, certificates[above])) return CertificateTrust::ThroughChain;
    return CertificateTrust::NotTrusted;
}

std::string_view trust_sentence(CertificateTrust trust) {
    switch (trust) {
        case CertificateTrust::InTrustedList: return "This certificate is in your list of trusted certificates.";
        case CertificateTrust::ThroughChain: return "This certificate is trusted through a certificate above it in the chain.";
        case CertificateTrust::NotTrusted: break;
    }
    return "This certificate is not trusted. Signatures made with it show an unknown identity.";
}

std::size_t certificate_at_row(std::size_t count, std::size_t row) { return count - 1 - row; }

float chain_row_indent(std::size_t row) { return kChainIndent * static_cast<float>(row); }

}  // namespace zantorel::gui::sign
