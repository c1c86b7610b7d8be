// CRLs from `openssl ca -gencrl` and OCSP responses from `openssl ocsp`, answered as
// openssl answers them; the readers' limits and errors on hand-made structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

#include "cert_builder.hpp"
#include "openssl_ca.hpp"
#include "zantorel/sign/revocation.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;
using Kind = RevocationStatus::Kind;

DerTime now() { return time_from_unix_seconds(static_cast<std::int64_t>(std::time(nullptr))); }

// A structure's to-be-signed part signed by an EC key with SHA-256 through `openssl
// pkeyutl`: SEQUENCE { tbs, ecdsa-with-SHA256, BIT STRING }.
ByteVec signed_structure(const std::filesystem::path& dir, const std::filesystem::path& key, const ByteVec& tbs) {
    const ByteVec digest = DigestAlgorithm(DigestAlgorithm::Sha256).digest({tbs});
    const ByteVec sig = pkeyutl_sign(dir, key, digest, "");
    EXPECT_FALSE(sig.empty());
    return der_sequence({ByteView(tbs), ByteView(der_algorithm_identifier("1.2.840.10045.4.3.2")),
                         ByteView(der_bit_string(sig))});
}

// The encoding that `build` gives for some padding length and that is exactly `size`
// bytes long (empty when none is).
template <class Build>
ByteVec of_size(std::size_t size, Build build) {
    const std::size_t overhead = build(size - 1000).size() - (size - 1000);
    for (std::size_t pad = size - overhead - 2; pad <= size - overhead + 2; ++pad)
        if (ByteVec der = build(pad); der.size() == size) return der;
    return {};
}

class Revocation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(have_openssl()) << "openssl is not installed";
        maker_.emplace("revocation");
    }
    std::optional<CertMaker> maker_;
};

TEST_F(Revocation, CrlsFromOpensslCa) {
    for (const bool v2 : {false, true}) {
        maker_.emplace(v2 ? "crl2" : "crl1");
        OpensslCa ca(*maker_, v2);
        const Certificate revoked = ca.issue("revoked"), kept = ca.issue("kept");
        // A reason code is an entry extension, which makes a version 2 list.
        ca.revoke("revoked", v2 ? "-crl_reason keyCompromise" : "");
        const ByteVec der = ca.crl();
        auto crl = parse_crl(der);
        ASSERT_TRUE(crl) << crl.error().message();
        const auto text = run("openssl crl -inform DER -in " + q(maker_->file("crl.der")) + " -noout -text").value_or("");
        EXPECT_NE(text.find(v2 ? "Version 2 (0x1)" : "Version 1 (0x0)"), std::string::npos);
        EXPECT_NE(text.find("Serial Number: " + revoked.serial_hex()), std::string::npos);
        ASSERT_EQ(crl->revoked.size(), 1u);
        EXPECT_EQ(crl->revoked[0].serial, revoked.serial);
        ASSERT_TRUE(crl->next_update);
        EXPECT_EQ(crl->issuer, ca.ca().subject.der);
        const DerTime at = crl->this_update;
        const RevocationStatus status = crl_status(*crl, revoked, ca.ca(), at);
        EXPECT_EQ(status, RevocationStatus::revoked(crl->revoked[0].revocation_date));
        EXPECT_EQ(crl_status(*crl, kept, ca.ca(), at), RevocationStatus::good());
        EXPECT_FALSE(ca.openssl_crl_accepts("revoked"));
        EXPECT_TRUE(ca.openssl_crl_accepts("kept"));
        // Inside from thisUpdate to nextUpdate, both included.
        EXPECT_EQ(crl_status(*crl, kept, ca.ca(), *crl->next_update).kind(), Kind::Good);
        EXPECT_EQ(crl_status(*crl, kept, ca.ca(), time_add_seconds(*crl->next_update, 1)).kind(), Kind::Unknown);
        EXPECT_EQ(crl_status(*crl, kept, ca.ca(), time_add_seconds(at, -1)).kind(), Kind::Unknown);
        // A revocation dated after the time asked about still revokes.
        EXPECT_EQ(crl_status(*crl, revoked, ca.ca(), *crl->next_update).kind(), Kind::Revoked);
        // Another issuer's CRL, a CRL whose issuer differs only in string type, a
        // broken signature.
        EXPECT_EQ(crl_status(*crl, kept, kept, at).kind(), Kind::Unknown);
        Crl retyped = *crl;
        const auto utf8_at = std::ranges::find(retyped.issuer, der_tag::kUtf8String);
        ASSERT_NE(utf8_at, retyped.issuer.end());
        *utf8_at = der_tag::kPrintableString;
        EXPECT_EQ(crl_status(retyped, kept, ca.ca(), at).kind(), Kind::Unknown);
        Crl broken = *crl;
        broken.tbs[broken.tbs.size() - 1] ^= 1;
        EXPECT_EQ(crl_status(broken, kept, ca.ca(), at).kind(), Kind::Unknown);
    }
}

TEST_F(Revocation, HandMadeCrls) {
    OpensslCa ca(*maker_, true);
    const Certificate ca_cert = ca.ca();
    const Certificate leaf = ca.issue("leaf");
    const DerTime this_update = now();
    const ByteVec algorithm = der_algorithm_identifier("1.2.840.10045.4.3.2");
    // serial 00 85 in the list, a certificate with serial 85 and one with 00 85.
    const ByteVec entry = der_sequence({ByteView(unhex("02020085")), ByteView(der_time(this_update))});
    const auto tbs_with = [&](std::vector<ByteVec> fields) { return der_sequence(std::span<const ByteVec>(fields)); };
    const ByteVec no_next = tbs_with({unhex("020101"), algorithm, ca_cert.subject.der, der_time(this_update), der_sequence({ByteView(entry)})});
    const ByteVec der = signed_structure(maker_->dir(), maker_->file("ca.key"), no_next);
    auto crl = parse_crl(der);
    ASSERT_TRUE(crl) << crl.error().message();
    EXPECT_FALSE(crl->next_update);
    EXPECT_EQ(tohex(crl->revoked[0].serial), "85");
    write_bytes(maker_->file("hand.der"), der);
    EXPECT_EQ(run("openssl crl -inform DER -in " + q(maker_->file("hand.der")) + " -CAfile " + q(maker_->file("ca.pem")) +
                  " -noout 2>&1"),
              "verify OK\n");
    Certificate c85 = leaf, c0085 = leaf;
    c85.serial = unhex("85");
    c0085.serial = unhex("0085");
    for (const Certificate& c : {c85, c0085}) {
        EXPECT_EQ(crl_status(*crl, c, ca_cert, {9999, 1, 1, 0, 0, 0}).kind(), Kind::Revoked);
        EXPECT_EQ(crl_status(*crl, c, ca_cert, time_add_seconds(this_update, -1)).kind(), Kind::Unknown);
    }
    EXPECT_EQ(crl_status(*crl, leaf, ca_cert, this_update).kind(), Kind::Good);

    // Without revokedCertificates every certificate is Good.
    const ByteVec empty_list = signed_structure(maker_->dir(), maker_->file("ca.key"),
                                                tbs_with({algorithm, ca_cert.subject.der, der_time(this_update)}));
    EXPECT_EQ(crl_status(parse_crl(empty_list).value(), leaf, ca_cert, this_update).kind(), Kind::Good);

    // Signed with Ed25519: the signature is sound but has no digest, so Unknown.
    OpensslCa ed(*maker_, true, "ed25519");
    const Certificate ed_ca = ed.ca();
    const ByteVec ed_tbs = tbs_with({der_algorithm_identifier("1.3.101.112"), ed_ca.subject.der, der_time(this_update)});
    const ByteVec ed_sig = pkeyutl_sign(maker_->dir(), maker_->file("ca.key"), ed_tbs, "-rawin");
    const ByteVec ed_crl = der_sequence({ByteView(ed_tbs), ByteView(der_algorithm_identifier("1.3.101.112")),
                                         ByteView(der_bit_string(ed_sig))});
    Certificate under_ed = leaf;
    under_ed.issuer = ed_ca.subject;
    EXPECT_EQ(crl_status(parse_crl(ed_crl).value(), under_ed, ed_ca, this_update).kind(), Kind::Unknown);
}

TEST(CrlReader, LimitsAndErrors) {
    const ByteVec algorithm = der_algorithm_identifier("1.2.840.10045.4.3.2");
    const ByteVec issuer = cn("Issuer");
    const ByteVec t = der_time({2024, 1, 1, 0, 0, 0});
    const auto crl_of = [&](const ByteVec& tbs, std::size_t extra_elements = 0) {
        std::vector<ByteVec> parts = {tbs, algorithm, der_bit_string(ByteVec(4, 1))};
        for (std::size_t i = 0; i < extra_elements; ++i) parts.push_back(unhex("0500"));
        return der_sequence(std::span<const ByteVec>(parts));
    };
    const auto tbs_of = [](std::vector<ByteVec> fields) { return der_sequence(std::span<const ByteVec>(fields)); };
    const auto error = [](const ByteVec& der) {
        auto r = parse_crl(der);
        return r ? std::string() : r.error().message();
    };
    // Exactly 2 MiB is read; one byte more and the empty input are refused first.
    const auto padded = [&](std::size_t size) {
        return of_size(size, [&](std::size_t pad) {
            return crl_of(tbs_of({algorithm, issuer, t, der_tlv(0xA0, der_tlv(0x04, ByteVec(pad, 0)))}));
        });
    };
    const ByteVec max = padded(kMaxRevocationBytes), over = padded(kMaxRevocationBytes + 1);
    ASSERT_EQ(max.size(), kMaxRevocationBytes);
    ASSERT_EQ(over.size(), kMaxRevocationBytes + 1);
    EXPECT_EQ(error(max), "");
    EXPECT_EQ(error(over), "malformed data: revocation: CRL is empty or exceeds the 2 MiB limit");
    EXPECT_EQ(error({}), "malformed data: revocation: CRL is empty or exceeds the 2 MiB limit");

    ByteVec good = crl_of(tbs_of({algorithm, issuer, t}));
    ByteVec longer = good;
    longer.push_back(0);
    ByteVec ber = good;
    ber[1] = 0x80;
    ber.insert(ber.end(), {0, 0});
    const ByteVec lone_serial = der_sequence({ByteView(unhex("020101"))});
    const std::pair<ByteVec, const char*> cases[] = {
        {longer, "malformed data: trailing bytes after DER element"},
        {ber, "malformed data: indefinite lengths are not allowed in DER"},
        {crl_of(tbs_of({algorithm, issuer, t}), 1), "malformed data: revocation: CertificateList"},
        {der_tlv(0x31, ByteVec{}), "malformed data: CertificateList: expected tag 0x30, found 0x31"},
        {crl_of(tbs_of({unhex("020101"), algorithm, issuer})), "malformed data: revocation: tbsCertList"},
        {crl_of(tbs_of({algorithm})), "malformed data: revocation: tbsCertList"},
        {crl_of(tbs_of({algorithm, issuer, t, der_sequence({ByteView(lone_serial)})})), "malformed data: revocation: revoked entry"},
        {crl_of(tbs_of({algorithm, issuer, t, der_sequence({ByteView(der_sequence({}))})})), "malformed data: revocation: revoked entry"},
        {crl_of(tbs_of({algorithm, issuer, der_tlv(0x17, base::as_bytes("x"))})), "malformed data: times must be in UTC (Z)"},
        {crl_of(tbs_of({algorithm, issuer, t, der_tlv(0x18, base::as_bytes("2024Z"))})), "malformed data: time"},
    };
    for (const auto& [der, message] : cases) EXPECT_EQ(error(der), message) << tohex(ByteView(der).first(std::min<std::size_t>(der.size(), 24)));
    ByteVec bad_bits = crl_of(tbs_of({algorithm, issuer, t}));
    bad_bits[bad_bits.size() - 5] = 0x07;  // unused bits in the signature
    EXPECT_EQ(error(bad_bits), "malformed data: expected a whole-byte BIT STRING");
    EXPECT_FALSE(verify_signed_by({}, unhex("3000"), {}, read_certificates(CertParts().build())->front()));
}

// OCSP with the CA's index: the request of some certificates and the response.
class OpensslOcsp : public Revocation {
protected:
    void SetUp() override {
        Revocation::SetUp();
        if (HasFatalFailure()) return;
        ca_.emplace(*maker_, true);
        revoked_ = ca_->issue("revoked");
        good_ = ca_->issue("good");
        ca_->revoke("revoked");
        // Signed by the CA but not in its index.
        maker_->make("stranger", "new:P-256", "/CN=stranger", "", "", "ca");
        stranger_ = maker_->certificate("stranger");
        ca_cert_ = ca_->ca();
    }

    ByteVec respond(const std::vector<std::string>& names, const std::string& signer, const std::string& options) {
        return ca_->ocsp_response(names, signer, options);
    }

    // What `openssl ocsp -respin` says of one certificate: "good", "revoked", "unknown".
    std::string openssl_says(const std::string& name) {
        const auto out = run("openssl ocsp -no_nonce -respin " + q(maker_->file("resp.der")) + " -issuer " +
                             q(maker_->file("ca.pem")) + " -cert " + q(maker_->file(name + ".pem")) + " -CAfile " +
                             q(maker_->file("ca.pem")) + " 2>/dev/null");
        if (!out) return "refused";
        const std::string prefix = maker_->file(name + ".pem").string() + ": ";
        const auto at = out->find(prefix);
        return at == std::string::npos ? "?" : out->substr(at + prefix.size(), out->find('\n', at) - at - prefix.size());
    }

    std::optional<OpensslCa> ca_;
    Certificate revoked_, good_, stranger_, ca_cert_;
};

std::string status_word(const RevocationStatus& s) {
    switch (s.kind()) {
        case Kind::Good: return "good";
        case Kind::Revoked: return "revoked";
        case Kind::Unknown: return "unknown";
    }
    return "";
}

TEST_F(OpensslOcsp, IssuerSignedByNameAndByKey) {
    for (const char* id : {"", "-resp_key_id"}) {
        const ByteVec der = respond({"revoked", "good", "stranger"}, "ca", std::string("-ndays 1 ") + id);
        auto response = parse_ocsp_response(der);
        ASSERT_TRUE(response) << response.error().message();
        EXPECT_EQ(response->responder_id.kind, *id ? ResponderId::Kind::ByKey : ResponderId::Kind::ByName);
        ASSERT_EQ(response->responses.size(), 3u);
        ASSERT_TRUE(response->responder_certificate);
        EXPECT_EQ(*response->responder_certificate, ca_cert_);
        const DerTime at = response->responses[0].this_update;
        const std::pair<const Certificate*, std::string> checks[] = {{&revoked_, "revoked"}, {&good_, "good"}, {&stranger_, "stranger"}};
        for (const auto& [cert, name] : checks) {
            const RevocationStatus status = ocsp_status(*response, *cert, ca_cert_, at);
            EXPECT_EQ(status_word(status), openssl_says(name)) << name << " " << id;
        }
        EXPECT_EQ(ocsp_status(*response, revoked_, ca_cert_, at).kind(), Kind::Revoked);
        EXPECT_EQ(ocsp_status(*response, good_, ca_cert_, at).kind(), Kind::Good);
        EXPECT_EQ(ocsp_status(*response, stranger_, ca_cert_, at).kind(), Kind::Unknown);
        // The time must lie within the entry's update times.
        const auto& single = response->responses[1];
        ASSERT_TRUE(single.next_update);
        EXPECT_EQ(ocsp_status(*response, good_, ca_cert_, *single.next_update).kind(), Kind::Good);
        EXPECT_EQ(ocsp_status(*response, good_, ca_cert_, time_add_seconds(*single.next_update, 1)).kind(), Kind::Unknown);
        EXPECT_EQ(ocsp_status(*response, good_, ca_cert_, time_add_seconds(single.this_update, -1)).kind(), Kind::Unknown);
        // Issued by the CA itself, the response needs no certificate of its own.
        OcspResponse bare = *response;
        bare.responder_certificate.reset();
        EXPECT_EQ(ocsp_status(bare, good_, ca_cert_, at).kind(), Kind::Good);
        // The wrong issuer, a broken signature.
        EXPECT_EQ(ocsp_status(*response, good_, good_, at).kind(), Kind::Unknown);
        OcspResponse broken = *response;
        broken.tbs[broken.tbs.size() - 3] ^= 1;
        EXPECT_EQ(ocsp_status(broken, good_, ca_cert_, at).kind(), Kind::Unknown);
    }
    // Without -ndays there is no nextUpdate, and any later time is inside.
    const auto open_ended = parse_ocsp_response(respond({"good"}, "ca", "")).value();
    EXPECT_FALSE(open_ended.responses[0].next_update);
    EXPECT_EQ(ocsp_status(open_ended, good_, ca_cert_, {9999, 1, 1, 0, 0, 0}).kind(), Kind::Good);
}

TEST_F(OpensslOcsp, DelegatedResponders) {
    ca_->issue("responder", "extendedKeyUsage=OCSPSigning\n");
    ca_->issue("plain", "extendedKeyUsage=clientAuth\n");
    ca_->issue("expired", "extendedKeyUsage=OCSPSigning\n", "-startdate 20200101000000Z -enddate 20200201000000Z");
    struct Case {
        const char* signer;
        const char* options;
        Kind expected;
    };
    const Case cases[] = {
        {"responder", "-ndays 1", Kind::Good},
        {"responder", "-ndays 1 -resp_key_id", Kind::Good},
        {"plain", "-ndays 1", Kind::Unknown},
        {"expired", "-ndays 1", Kind::Unknown},  // not valid when it produced the response
    };
    for (const Case& c : cases) {
        const auto response = parse_ocsp_response(respond({"good"}, c.signer, c.options)).value();
        ASSERT_TRUE(response.responder_certificate);
        EXPECT_EQ(response.responder_certificate->subject_name(), c.signer);
        const DerTime at = response.responses[0].this_update;
        EXPECT_EQ(ocsp_status(response, good_, ca_cert_, at).kind(), c.expected) << c.signer << " " << c.options;
        if (c.expected == Kind::Good) EXPECT_EQ(openssl_says("good"), "good");
        else EXPECT_EQ(openssl_says("good"), "refused") << c.signer;
    }
    // A responder whose certificate another CA signed.
    const auto response = parse_ocsp_response(respond({"good"}, "responder", "-ndays 1")).value();
    maker_->make("other", "new:P-256", "/O=Revoking Org/CN=Revoking CA", kCa);
    EXPECT_EQ(ocsp_status(response, good_, maker_->certificate("other"), response.responses[0].this_update).kind(), Kind::Unknown);
}

TEST_F(OpensslOcsp, CertificateListsAndRequestDigests) {
    ca_->issue("responder", "extendedKeyUsage=OCSPSigning\n");
    const ByteVec der = respond({"good"}, "responder", "-ndays 1");
    const auto parsed = parse_ocsp_response(der).value();
    // The certificates rebuilt: an unreadable one first, then the responder, then the
    // CA. The signature covers only the response data, so it still holds.
    const DerElement outer = parse_der_element(der).value();
    const auto outer_parts = read_children(outer).value();
    const auto typed = read_children(read_inner_element(outer_parts[1]).value()).value();
    const DerElement basic = parse_der_element(typed[1].contents).value();
    const auto basic_parts = read_children(basic).value();
    const ByteVec certs = der_tlv(0xA0, der_sequence({ByteView(der_sequence({ByteView(unhex("0500"))})),
                                                      ByteView(maker_->certificate("responder").der),
                                                      ByteView(ca_cert_.der)}));
    const ByteVec rebuilt_basic = der_sequence({basic_parts[0].raw, basic_parts[1].raw, basic_parts[2].raw, ByteView(certs)});
    const ByteVec rebuilt = der_sequence(
        {outer_parts[0].raw,
         ByteView(der_tlv(0xA0, der_sequence({typed[0].raw, ByteView(der_tlv(0x04, rebuilt_basic))})))});
    const auto response = parse_ocsp_response(rebuilt).value();
    EXPECT_EQ(response.responder_certificate->subject_name(), "responder");
    EXPECT_EQ(ocsp_status(response, good_, ca_cert_, response.responses[0].this_update).kind(), Kind::Good);
    EXPECT_EQ(response.tbs, parsed.tbs);

    // Three entries, the second matching.
    const auto three = parse_ocsp_response(respond({"stranger", "revoked", "good"}, "ca", "-ndays 1")).value();
    EXPECT_EQ(ocsp_status(three, revoked_, ca_cert_, three.responses[0].this_update).kind(), Kind::Revoked);
    EXPECT_EQ(ocsp_status(three, revoked_, ca_cert_, three.responses[0].this_update).revocation_time(),
              three.responses[1].status.revocation_time());

    // A request with SHA-256 CertIDs gets SHA-256 CertIDs back; MD5 ones fail the response.
    const auto req = maker_->file("req.der");
    ASSERT_TRUE(sh("openssl ocsp -no_nonce -sha256 -issuer " + q(maker_->file("ca.pem")) + " -cert " +
                   q(maker_->file("good.pem")) + " -reqout " + q(req)));
    ASSERT_TRUE(sh("openssl ocsp -index " + q(maker_->file("index.txt")) + " -CA " + q(maker_->file("ca.pem")) +
                   " -rsigner " + q(maker_->file("ca.pem")) + " -rkey " + q(maker_->file("ca.key")) + " -reqin " + q(req) +
                   " -respout " + q(maker_->file("sha256.der"))));
    const auto sha256 = parse_ocsp_response(read_bytes(maker_->file("sha256.der"))).value();
    EXPECT_EQ(sha256.responses[0].hash_algorithm, DigestAlgorithm::Sha256);
    EXPECT_EQ(ocsp_status(sha256, good_, ca_cert_, sha256.responses[0].this_update).kind(), Kind::Good);
    ASSERT_TRUE(sh("openssl ocsp -no_nonce -md5 -issuer " + q(maker_->file("ca.pem")) + " -cert " +
                   q(maker_->file("good.pem")) + " -reqout " + q(req)));
    ASSERT_TRUE(sh("openssl ocsp -index " + q(maker_->file("index.txt")) + " -CA " + q(maker_->file("ca.pem")) +
                   " -rsigner " + q(maker_->file("ca.pem")) + " -rkey " + q(maker_->file("ca.key")) + " -reqin " + q(req) +
                   " -respout " + q(maker_->file("md5.der"))));
    EXPECT_EQ(parse_ocsp_response(read_bytes(maker_->file("md5.der"))).error().message(),
              "malformed data: revocation: unsupported CertID hash");
}

TEST(OcspReader, LimitsAndErrors) {
    const auto error = [](const ByteVec& der) {
        auto r = parse_ocsp_response(der);
        return r ? std::string() : r.error().message();
    };
    const ByteVec ok_status = unhex("0a0100");
    const ByteVec basic_oid = der_oid("1.3.6.1.5.5.7.48.1.1");
    const ByteVec algorithm = der_algorithm_identifier("1.2.840.10045.4.3.2");
    const ByteVec sig = der_bit_string(ByteVec(4, 1));
    const ByteVec t = der_time({2024, 1, 1, 0, 0, 0});
    const ByteVec cert_id = der_sequence({ByteView(der_algorithm_identifier("1.3.14.3.2.26")), ByteView(der_tlv(0x04, ByteVec(20, 1))),
                                          ByteView(der_tlv(0x04, ByteVec(20, 2))), ByteView(unhex("02020085"))});
    ByteVec revoked_contents = t;  // the time, then a reason that is passed over
    const ByteVec reason = der_tlv(0xA0, unhex("0a0101"));
    revoked_contents.insert(revoked_contents.end(), reason.begin(), reason.end());
    const ByteVec revoked_info = der_tlv(0xA1, revoked_contents);
    const auto single = [&](const ByteVec& status) {
        return der_sequence({ByteView(cert_id), ByteView(status), ByteView(t), ByteView(der_tlv(0xA0, t))});
    };
    const auto response_of = [&](std::vector<ByteVec> tbs_fields, std::vector<ByteVec> extra = {}) {
        std::vector<ByteVec> basic = {der_sequence(std::span<const ByteVec>(tbs_fields)), algorithm, sig};
        basic.insert(basic.end(), extra.begin(), extra.end());
        const ByteVec bytes = der_sequence({ByteView(basic_oid), ByteView(der_tlv(0x04, der_sequence(std::span<const ByteVec>(basic))))});
        return der_sequence({ByteView(ok_status), ByteView(der_tlv(0xA0, bytes))});
    };
    const ByteVec by_name = der_tlv(0xA1, cn("Responder"));
    const ByteVec good = response_of({by_name, t, der_sequence({ByteView(single(unhex("8000")))})});
    auto parsed = parse_ocsp_response(good);
    ASSERT_TRUE(parsed) << parsed.error().message();
    EXPECT_EQ(tohex(parsed->responses[0].serial), "85");
    EXPECT_EQ(parsed->responder_id.value, cn("Responder"));
    EXPECT_EQ(parsed->produced_at, (DerTime{2024, 1, 1, 0, 0, 0}));
    const auto revoked = parse_ocsp_response(
        response_of({der_tlv(0xA0, unhex("020100")), der_tlv(0xA2, der_tlv(0x04, ByteVec(20, 3))), t,
                     der_sequence({ByteView(single(unhex("8200"))), ByteView(single(revoked_info))}), der_tlv(0xA1, ByteVec{})}));
    ASSERT_TRUE(revoked) << revoked.error().message();
    EXPECT_EQ(revoked->responder_id, (ResponderId{ResponderId::Kind::ByKey, ByteVec(20, 3)}));
    EXPECT_EQ(revoked->responses[0].status.kind(), Kind::Unknown);
    EXPECT_EQ(revoked->responses[1].status, RevocationStatus::revoked({2024, 1, 1, 0, 0, 0}));

    // Exactly 2 MiB is read; more, or nothing, is refused first.
    const auto padded = [&](std::size_t size) {
        return of_size(size, [&](std::size_t pad) { return response_of({by_name, t, der_sequence({})}, {der_tlv(0x04, ByteVec(pad, 0))}); });
    };
    ASSERT_EQ(padded(kMaxRevocationBytes).size(), kMaxRevocationBytes);
    EXPECT_EQ(error(padded(kMaxRevocationBytes)), "");
    EXPECT_EQ(error(padded(kMaxRevocationBytes + 1)), "malformed data: revocation: OCSP response is empty or exceeds the 2 MiB limit");
    EXPECT_EQ(error({}), "malformed data: revocation: OCSP response is empty or exceeds the 2 MiB limit");

    const ByteVec other_type = der_sequence({ByteView(ok_status),
                                             ByteView(der_tlv(0xA0, der_sequence({ByteView(der_oid("1.3.6.1.5.5.7.48.1.2")), ByteView(unhex("0400"))})))});
    const ByteVec md5_id = der_sequence({ByteView(der_algorithm_identifier("1.2.840.113549.2.5")), ByteView(unhex("0400")),
                                         ByteView(unhex("0400")), ByteView(unhex("020101"))});
    const ByteVec two_part_basic = der_sequence(
        {ByteView(ok_status),
         ByteView(der_tlv(0xA0, der_sequence({ByteView(basic_oid),
                                              ByteView(der_tlv(0x04, der_sequence({ByteView(algorithm), ByteView(sig)})))})))});
    const std::pair<ByteVec, const char*> cases[] = {
        {unhex("3000"), "revocation: missing responseStatus"},
        {unhex("30030a0101"), "revocation: responder reported an error (status 1)"},
        {unhex("30030a0100"), "revocation: successful response has no responseBytes"},
        {unhex("30030a0180"), "expected a small non-negative INTEGER"},
        {unhex("3003020100"), "expected a small non-negative INTEGER"},
        {der_sequence({ByteView(ok_status), ByteView(unhex("a100"))}), "responseBytes: expected tag 0xa0, found 0xa1"},
        {der_sequence({ByteView(ok_status), ByteView(der_tlv(0xA0, der_sequence({ByteView(basic_oid)})))}), "revocation: responseBytes"},
        {other_type, "revocation: unsupported response type"},
        {two_part_basic,
         "revocation: BasicOCSPResponse"},
        {response_of({by_name, t}), "revocation: ResponseData"},
        {response_of({der_tlv(0xA3, ByteVec{}), t, der_sequence({})}), "revocation: responderID"},
        {response_of({der_tlv(0xA2, unhex("0500")), t, der_sequence({})}), "byKey responderID: expected tag 0x04, found 0x05"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({}))})}), "revocation: SingleResponse"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({ByteView(der_sequence({}))}))})}), "revocation: CertID"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({ByteView(md5_id), ByteView(unhex("8000")), ByteView(t)}))})}),
         "revocation: unsupported CertID hash"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({ByteView(cert_id)}))})}), "revocation: certStatus"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({ByteView(cert_id), ByteView(unhex("8300")), ByteView(t)}))})}),
         "revocation: certStatus"},
        {response_of({by_name, t, der_sequence({ByteView(der_sequence({ByteView(cert_id), ByteView(unhex("8000"))}))})}),
         "revocation: SingleResponse"},
        {response_of({by_name, der_tlv(0x18, base::as_bytes("2024Z")), der_sequence({})}), "time"},
    };
    for (const auto& [der, message] : cases) EXPECT_EQ(error(der), std::string("malformed data: ") + message) << message;
}

}  // namespace
}  // namespace zantorel::sign
