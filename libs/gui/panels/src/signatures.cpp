#include "zantorel/gui/panels/signatures.hpp"

#include <algorithm>
#include <numeric>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/sign/store.hpp"

namespace zantorel::gui::panels {

std::vector<std::size_t> signature_row_order(std::span<const sign::SignatureReport> reports) {
    std::vector<std::size_t> order(reports.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        const auto& x = reports[a];
        const auto& y = reports[b];
        if (x.has_signature != y.has_signature) return x.has_signature;
        return x.revision < y.revision;
    });
    return order;
}

std::string signature_row_text(const sign::SignatureReport& r) {
    using i18n::fill_placeholders;
    using i18n::tr;
    if (!r.has_signature) return fill_placeholders(tr("Unsigned signature field: {name}"), {{"name", r.field_name}});
    const std::string rev = std::to_string(r.revision);
    if (!r.signer_name)
        return fill_placeholders(tr(r.certified ? "Rev. {rev}: Certified by an unknown signer"
                                                : "Rev. {rev}: Signed by an unknown signer"),
                                 {{"rev", rev}});
    return fill_placeholders(tr(r.certified ? "Rev. {rev}: Certified by {name}" : "Rev. {rev}: Signed by {name}"),
                             {{"rev", rev}, {"name", *r.signer_name}});
}

SignatureMark signature_mark(const sign::SignatureReport& r) {
    if (!r.has_signature) return {"pen-line", {128, 128, 128, 255}};
    switch (r.status) {
        case sign::SignatureStatus::Valid: return {"circle-check", {45, 157, 120, 255}};
        case sign::SignatureStatus::Unknown: return {"triangle-alert", {230, 134, 25, 255}};
        case sign::SignatureStatus::Invalid: break;
    }
    return {"circle-x", {215, 55, 63, 255}};
}

std::string_view verdict_heading(sign::SignatureStatus status) {
    switch (status) {
        case sign::SignatureStatus::Valid: return "Signature is valid:";
        case sign::SignatureStatus::Unknown: return "Signature validity is UNKNOWN:";
        case sign::SignatureStatus::Invalid: break;
    }
    return "Signature is INVALID:";
}

std::string trust_question(const sign::Certificate& c) {
    return "Trust this certificate for every document?\nSubject: " + c.subject.full_text() +
           "\nIssued by: " + c.issuer.full_text() + "\nSHA-256: " + sign::store_fingerprint_text(c.der);
}

std::vector<sign::Certificate> signature_certificates(const sign::SignatureReport& report) {
    std::vector<sign::Certificate> list;
    if (!report.certificate) return list;
    list.push_back(*report.certificate);
    for (const sign::Certificate& c : report.chain)
        if (c != *report.certificate) list.push_back(c);
    return list;
}

void toggle_signature_row(std::vector<std::string>& expanded, const std::string& field) {
    if (std::erase(expanded, field) == 0) expanded.push_back(field);
}

}  // namespace zantorel::gui::panels
