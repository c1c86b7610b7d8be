// The Signatures panel's rows and the banner over the pages, from validation reports.
#include <gtest/gtest.h>

#include "zantorel/gui/canvas/signature_banner.hpp"
#include "zantorel/gui/panels/signatures.hpp"
#include "zantorel/sign/new_identity.hpp"

namespace zantorel::gui::panels {
namespace {

using Status = sign::SignatureStatus;

sign::SignatureReport report(std::string field, bool has_signature, std::uint64_t revision, Status status = Status::Valid,
                             bool certified = false) {
    sign::SignatureReport r;
    r.field_name = std::move(field);
    r.has_signature = has_signature;
    r.revision = revision;
    r.status = status;
    r.certified = certified;
    if (has_signature) r.signer_name = "Signer of " + r.field_name;
    return r;
}

sign::Certificate certificate_of(std::string_view name, std::string_view organisation) {
    auto key = sign::PrivateKey::generate_ec();
    EXPECT_TRUE(key);
    const auto subject = sign::DistinguishedName::for_new_identity(name, organisation, "", "", "");
    const std::uint8_t serial[] = {1};
    auto made = sign::create_self_signed_certificate(subject, *key, {2026, 1, 1, 0, 0, 0}, 1, serial);
    EXPECT_TRUE(made);
    return *made;
}

TEST(SignaturesPanel, RowsListSignedFieldsByRevisionThenEmptyFields) {
    const std::vector<sign::SignatureReport> reports{report("Empty", false, 0), report("Late", true, 3),
                                                     report("Early", true, 1)};
    EXPECT_EQ(signature_row_order(reports), (std::vector<std::size_t>{2, 1, 0}));
    EXPECT_EQ(signature_row_text(reports[2]), "Rev. 1: Signed by Signer of Early");
    EXPECT_EQ(signature_row_text(reports[0]), "Unsigned signature field: Empty");
    sign::SignatureReport unknown_certifier = report("C", true, 2, Status::Valid, true);
    unknown_certifier.signer_name.reset();
    EXPECT_EQ(signature_row_text(unknown_certifier), "Rev. 2: Certified by an unknown signer");
    EXPECT_EQ(signature_mark(reports[0]).icon, "pen-line");
    EXPECT_EQ(signature_mark(report("U", true, 1, Status::Unknown)).colour, (Color32{230, 134, 25, 255}));
    EXPECT_EQ(signature_mark(report("I", true, 1, Status::Invalid)).icon, "circle-x");
    EXPECT_EQ(verdict_heading(Status::Unknown), "Signature validity is UNKNOWN:");

    std::vector<std::string> expanded{"A"};
    toggle_signature_row(expanded, "B");
    toggle_signature_row(expanded, "A");
    EXPECT_EQ(expanded, (std::vector<std::string>{"B"}));
}

TEST(SignatureBanner, OneLineSumsUpTheSignatures) {
    using canvas::signature_banner;
    EXPECT_FALSE(signature_banner({}));
    EXPECT_FALSE(signature_banner(std::vector{report("Empty", false, 0)})) << "no signed field, no banner";

    struct Case {
        const char* what;
        std::vector<sign::SignatureReport> reports;
        std::string text;
    };
    const Case cases[] = {
        {"all valid", {report("A", true, 1), report("B", true, 2)}, "Signed and all signatures are valid."},
        {"one unknown", {report("A", true, 1), report("B", true, 2, Status::Unknown)},
         "At least one signature has problems."},
        {"one invalid", {report("A", true, 1, Status::Unknown), report("B", true, 2, Status::Invalid)},
         "At least one signature is invalid."},
        {"an invalid later signature wins over a valid certification",
         {report("C", true, 1, Status::Valid, true), report("B", true, 2, Status::Invalid)},
         "At least one signature is invalid."},
        {"a certification that is not valid falls through",
         {report("C", true, 1, Status::Unknown, true), report("B", true, 2)}, "At least one signature has problems."},
        {"a valid certification", {report("C", true, 1, Status::Valid, true), report("B", true, 2, Status::Unknown)},
         "Certified by {by}"},
    };
    for (const Case& c : cases) {
        const auto banner = signature_banner(c.reports);
        ASSERT_TRUE(banner) << c.what;
        EXPECT_EQ(banner->message_template, c.text) << c.what;
    }

    std::vector<sign::SignatureReport> certified{report("C", true, 1, Status::Valid, true)};
    certified[0].certificate = certificate_of("Ann", "Varnell");
    const auto banner = signature_banner(certified);
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->icon, "badge-check");
    EXPECT_EQ(banner->signer, "Ann, Varnell, certificate issued by Ann.");
}

}  // namespace
}  // namespace zantorel::gui::panels
