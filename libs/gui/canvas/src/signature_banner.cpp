#include "zantorel/gui/canvas/signature_banner.hpp"

#include <algorithm>

namespace zantorel::gui::canvas {

namespace {

using Status = sign::SignatureStatus;

// "{who}, certificate issued by {issuer}.": the subject's name and organisation.
std::string certifier_text(const sign::Certificate& c) {
    std::string who = c.subject_name();
    if (auto organisation = c.subject.organization()) who += ", " + *organisation;
    if (auto issuer = c.issuer.common_name()) return who + ", certificate issued by " + *issuer + ".";
    return who + ", certificate issued by an unknown issuer.";
}

}  // namespace

std::optional<SignatureStatus> signature_banner(std::span<const sign::SignatureReport> reports) {
    std::vector<const sign::SignatureReport*> signed_reports;
    for (const sign::SignatureReport& r : reports)
        if (r.has_signature) signed_reports.push_back(&r);
    if (signed_reports.empty()) return std::nullopt;
    const auto any = [&](auto&& test) { return std::ranges::any_of(signed_reports, test); };
    if (any([](const auto* r) { return r->status == Status::Invalid; }))
        return SignatureStatus{"circle-x", "At least one signature is invalid.", {215, 55, 63, 255}, {}};
    const auto certified = std::ranges::find_if(signed_reports, [](const auto* r) { return r->certified; });
    if (certified != signed_reports.end() && (*certified)->status == Status::Valid)
        return SignatureStatus{"badge-check", "Certified by {by}", {20, 115, 230, 255},
                               (*certified)->certificate ? certifier_text(*(*certified)->certificate) : std::string()};
    if (any([](const auto* r) { return r->status != Status::Valid; }))
        return SignatureStatus{"triangle-alert", "At least one signature has problems.", {230, 134, 25, 255}, {}};
    return SignatureStatus{"circle-check", "Signed and all signatures are valid.", {45, 157, 120, 255}, {}};
}

}  // namespace zantorel::gui::canvas
