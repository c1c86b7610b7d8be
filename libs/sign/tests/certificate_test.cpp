// Certificates made by openssl read as openssl shows them; the reader's rules on
// hand-made certificates; names; certificate files.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "cert_builder.hpp"
#include "openssl_certs.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

SignResult<Certificate> read(const ByteVec& der) { return Certificate::from_der(der); }

std::string error_of(const ByteVec& der) {
    auto c = read(der);
    return c ? "" : c.error().message();
}

std::string trim_ascii_copy(std::string_view s) { return std::string(base::trim_ascii(s)); }

std::string iso(const DerTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02uZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// "OID=value" lines of a name as openssl prints them, one attribute a line.
std::vector<std::string> openssl_name(const std::filesystem::path& pem, const char* which) {
    auto out = run("openssl x509 -in " + q(pem) + " -noout -" + which + " -nameopt sep_multiline,oid,utf8,esc_ctrl");
    EXPECT_TRUE(out);
    std::vector<std::string> lines;
    for (const std::string& line : lines_of(out.value_or(""))) {
        if (line.ends_with("=") || line.find('=') == std::string::npos) continue;
        lines.push_back(std::string(trim_ascii_copy(line)));
    }
    return lines;
}

std::vector<std::string> our_name(const DistinguishedName& name) {
    std::vector<std::string> lines;
    for (const auto& [oid, value] : name.attributes) lines.push_back(oid + "=" + value);
    return lines;
}

const std::map<std::string, std::string, std::less<>> kEkuNames = {
    {"E-mail Protection", "1.3.6.1.5.5.7.3.4"},      {"TLS Web Client Authentication", "1.3.6.1.5.5.7.3.2"},
    {"TLS Web Server Authentication", "1.3.6.1.5.5.7.3.1"}, {"Code Signing", "1.3.6.1.5.5.7.3.3"},
    {"OCSP Signing", "1.3.6.1.5.5.7.3.9"},           {"Time Stamping", "1.3.6.1.5.5.7.3.8"},
    {"Any Extended Key Usage", "2.5.29.37.0"},
};
const char* const kKeyUsageNames[] = {"Digital Signature", "Non Repudiation", "Key Encipherment",
                                      "Data Encipherment", "Key Agreement",   "Certificate Sign",
                                      "CRL Sign",          "Encipher Only",   "Decipher Only"};

std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) out.push_back(trim_ascii_copy(item));
    return out;
}

// The fields of a certificate compared with what `openssl x509` prints of it.
void expect_fields_as_openssl(const std::filesystem::path& pem, const std::string& what) {
    auto certs = read_certificates(read_bytes(pem));
    ASSERT_TRUE(certs) << what << ": " << certs.error().message();
    ASSERT_EQ(certs->size(), 1u);
    const Certificate& c = certs->front();

    const auto serial = run("openssl x509 -in " + q(pem) + " -noout -serial");
    std::string ours = c.serial_hex();
    if (ours.size() > 2 && ours.starts_with("00")) ours.erase(0, 2);
    EXPECT_EQ("serial=" + ours + "\n", serial.value_or("")) << what;
    EXPECT_FALSE(openssl_name(pem, "subject").empty()) << what;
    EXPECT_EQ(our_name(c.subject), openssl_name(pem, "subject")) << what;
    EXPECT_EQ(our_name(c.issuer), openssl_name(pem, "issuer")) << what;
    EXPECT_EQ(run("openssl x509 -in " + q(pem) + " -noout -dates -dateopt iso_8601").value_or(""),
              "notBefore=" + iso(c.not_before) + "\nnotAfter=" + iso(c.not_after) + "\n")
        << what;
    const auto text = run("openssl x509 -in " + q(pem) + " -noout -text").value_or("");
    const auto version_at = text.find("Version: ");
    ASSERT_NE(version_at, std::string::npos);
    EXPECT_EQ(std::stoul(text.substr(version_at + 9)), c.version + 1) << what;

    const auto ext = lines_of(run("openssl x509 -in " + q(pem) +
                                  " -noout -ext basicConstraints,keyUsage,extendedKeyUsage,subjectKeyIdentifier 2>/dev/null")
                                  .value_or(""));
    std::map<std::string, std::string> shown;
    for (std::size_t i = 0; i + 1 < ext.size(); ++i)
        if (ext[i].starts_with("X509v3 ")) shown[ext[i].substr(7, ext[i].find(':') - 7)] = trim_ascii_copy(ext[i + 1]);
    EXPECT_EQ(c.has_basic_constraints, shown.contains("Basic Constraints")) << what;
    if (c.has_basic_constraints) {
        std::string expected = c.is_ca ? "CA:TRUE" : "CA:FALSE";
        if (c.path_len) expected += ", pathlen:" + std::to_string(*c.path_len);
        EXPECT_EQ(shown["Basic Constraints"], expected) << what;
    }
    EXPECT_EQ(c.key_usage.has_value(), shown.contains("Key Usage")) << what;
    if (c.key_usage) {
        std::vector<std::string> names;
        for (unsigned bit = 0; bit < 9; ++bit)
            if (*c.key_usage & (1u << bit)) names.push_back(kKeyUsageNames[bit]);
        EXPECT_EQ(names, comma_list(shown["Key Usage"])) << what;
    }
    EXPECT_EQ(c.extended_key_usage.has_value(), shown.contains("Extended Key Usage")) << what;
    if (c.extended_key_usage) {
        std::vector<std::string> oids;
        for (const std::string& name : comma_list(shown["Extended Key Usage"]))
            oids.push_back(kEkuNames.contains(name) ? kEkuNames.at(name) : name);
        EXPECT_EQ(*c.extended_key_usage, oids) << what;
    }
    EXPECT_EQ(c.subject_key_id.has_value(), shown.contains("Subject Key Identifier")) << what;
    if (c.subject_key_id) {
        std::string hex;
        for (Byte b : *c.subject_key_id) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%s%02X", hex.empty() ? "" : ":", b);
            hex += buf;
        }
        EXPECT_EQ(hex, shown["Subject Key Identifier"]) << what;
    }
    EXPECT_EQ(c.to_pem(), run("openssl x509 -in " + q(pem) + " -outform PEM").value_or("")) << what;
}

class OpensslCertificates : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_openssl()) GTEST_SKIP() << "openssl is not installed";
        maker_.emplace("certs");
    }

    std::filesystem::path file(const std::string& name) const { return maker_->file(name); }
    std::filesystem::path make(const std::string& name, const std::string& key, const std::string& subject,
                               const std::string& ext, const std::string& extra = "", const std::string& ca = "") {
        return maker_->make(name, key, subject, ext, extra, ca);
    }

    std::optional<CertMaker> maker_;
};

TEST_F(OpensslCertificates, FieldsAsOpensslShowsThem) {
    const std::pair<std::filesystem::path, std::string> certs[] = {
        {make("v1root", "ec-P-256", "/C=DE/O=Acme/CN=Root One", ""), "v1 root"},
        {make("ca", "rsa2048", "/O=Acme/CN=Policy CA",
              "basicConstraints=critical,CA:TRUE,pathlen:2\nkeyUsage=critical,keyCertSign,cRLSign\n"
              "subjectKeyIdentifier=hash\n"),
         "path length 2"},
        {make("nokcs", "ec-P-384", "/CN=No cert sign",
              "basicConstraints=critical,CA:TRUE\nkeyUsage=digitalSignature,nonRepudiation,decipherOnly\n", "", "ca"),
         "key usage without keyCertSign"},
        {make("ekus", "ec-P-256", "/CN=EKU/emailAddress=e@x.org",
              "extendedKeyUsage=emailProtection,clientAuth,1.2.840.113583.1.1.5,OCSPSigning,timeStamping,codeSigning,"
              "serverAuth,anyExtendedKeyUsage\nkeyUsage=keyEncipherment,dataEncipherment,keyAgreement,encipherOnly\n",
              "-set_serial 0x00ff00", "ca"),
         "extended key usages"},
        {make("unknown", "ed25519", "/CN=Critical", "1.2.3.4=critical,DER:05:00\nbasicConstraints=CA:FALSE\n", "", "ca"),
         "critical unknown extension"},
        {make("strings", "ec-P-256", "/O=Acme \xC3\xA9/CN=\xE5\x90\x8D\xE5\xAD\x97/OU=plain", ""), "T61, BMP, Printable"},
        {make("negative", "ec-P-256", "/CN=Negative", "", "-set_serial -5"), "negative serial"},
    };
    for (const auto& [pem, what] : certs) {
        if (what == "negative serial") continue;
        expect_fields_as_openssl(pem, what);
    }
    const Certificate negative = read_certificates(read_bytes(file("negative.pem")))->front();
    EXPECT_EQ(tohex(negative.serial), "fb");
    EXPECT_EQ(negative.serial_hex(), "FB");
    EXPECT_EQ(run("openssl x509 -in " + q(file("negative.pem")) + " -noout -serial").value_or(""), "serial=-05\n");
    const Certificate unknown = read_certificates(read_bytes(file("unknown.pem")))->front();
    EXPECT_EQ(unknown.unrecognized_critical_extensions, std::vector<std::string>{"1.2.3.4"});
    EXPECT_EQ(unknown.public_key.name(), "Ed25519");
    EXPECT_TRUE(unknown.is_signed_by(read_certificates(read_bytes(file("ca.pem")))->front()));
    const Certificate v1 = read_certificates(read_bytes(file("v1root.pem")))->front();
    EXPECT_EQ(v1.version, 0u);
    EXPECT_TRUE(v1.is_self_signed());
    EXPECT_EQ(v1.subject_name(), "Root One");
    const Certificate strings = read_certificates(read_bytes(file("strings.pem")))->front();
    EXPECT_EQ(strings.subject.display_name(), "\xE5\x90\x8D\xE5\xAD\x97");
    EXPECT_EQ(strings.subject.full_text(), "Acme \xC3\xA9, \xE5\x90\x8D\xE5\xAD\x97, plain");
    EXPECT_EQ(read_certificates(read_bytes(file("ekus.pem")))->front().subject.email(), "e@x.org");
}

TEST_F(OpensslCertificates, SignaturesSelfSignatureAndSubjects) {
    make("root", "rsa2048", "/CN=Root", "basicConstraints=critical,CA:TRUE\n");
    make("leaf", "ec-P-521", "/CN=Leaf", "keyUsage=digitalSignature\n", "", "root");
    const Certificate root = read_certificates(read_bytes(file("root.pem")))->front();
    const Certificate leaf = read_certificates(read_bytes(file("leaf.pem")))->front();
    EXPECT_TRUE(root.is_self_signed());
    EXPECT_TRUE(leaf.is_signed_by(root));
    EXPECT_FALSE(leaf.is_signed_by(leaf));
    EXPECT_FALSE(leaf.is_self_signed());
    EXPECT_FALSE(root.is_signed_by(leaf));
    EXPECT_EQ(certificate_subject(leaf.der), leaf.subject);
    EXPECT_EQ(certificate_subject(root.der)->der, root.subject.der);
    // Cut at every byte, the certificate is refused cleanly.
    for (std::size_t n = 0; n < leaf.der.size(); ++n) {
        const ByteView cut = ByteView(leaf.der).first(n);
        EXPECT_FALSE(Certificate::from_der(cut)) << n;
        (void)certificate_subject(cut);
        (void)read_certificates(cut);
    }
    // A flipped bit of the signed part breaks the signature, not the reading.
    ByteVec tampered = leaf.der;
    tampered[tampered.size() / 3] ^= 0x01;
    if (auto other = Certificate::from_der(tampered)) { EXPECT_FALSE(other->is_signed_by(root)); }
}

TEST(CertificateReader, StructureErrorsInOrder) {
    const ByteVec good = CertParts().build();
    ASSERT_EQ(error_of(good), "");
    ByteVec longer = good;
    longer.push_back(0);
    EXPECT_EQ(error_of(longer), "malformed data: trailing bytes after DER element");
    ByteVec ber = good;
    ber[1] = 0x80;
    ber.erase(ber.begin() + 2, ber.begin() + 2 + (good[1] & 0x7F));
    ber.insert(ber.end(), {0x00, 0x00});
    EXPECT_EQ(error_of(ber), "malformed data: indefinite lengths are not allowed in DER");
    EXPECT_EQ(error_of(der_tlv(0x31, ByteVec{})), "malformed data: Certificate: expected tag 0x30, found 0x31");
    const ByteVec two = der_sequence({ByteView(CertParts().tbs()), ByteView(der_algorithm_identifier("1.3.101.112"))});
    EXPECT_EQ(error_of(two), "malformed data: Certificate");

    // A tbsCertificate cut after each field names the first field missing; the skipped
    // inner algorithm does not count as missing.
    const auto cut_after = [](std::size_t keep) {
        const CertParts parts;
        const std::vector<ByteVec> fields = {*parts.version, parts.serial,  parts.inner_algorithm,
                                             parts.issuer,   parts.validity, parts.subject};
        const ByteVec tbs = der_sequence(std::span<const ByteVec>(fields.data(), keep));
        return der_sequence({ByteView(tbs), ByteView(parts.outer_algorithm), ByteView(der_bit_string(parts.signature))});
    };
    EXPECT_EQ(error_of(cut_after(1)), "malformed data: serial");
    EXPECT_EQ(error_of(cut_after(2)), "malformed data: issuer");
    EXPECT_EQ(error_of(cut_after(3)), "malformed data: issuer");
    EXPECT_EQ(error_of(cut_after(4)), "malformed data: validity");
    EXPECT_EQ(error_of(cut_after(5)), "malformed data: subject");
    EXPECT_EQ(error_of(cut_after(6)), "malformed data: public key");

    const auto with = [](auto change) {
        CertParts p;
        change(p);
        return error_of(p.build());
    };
    EXPECT_EQ(with([](CertParts& p) { p.serial = der_tlv(0x04, ByteVec{1}); }), "malformed data: serial: expected tag 0x02, found 0x04");
    EXPECT_EQ(with([](CertParts& p) { p.validity = der_sequence({ByteView(der_time({2024, 1, 1, 0, 0, 0}))}); }),
              "malformed data: validity");
    EXPECT_EQ(with([](CertParts& p) { p.issuer = der_tlv(0x31, ByteVec{}); }), "malformed data: Name: expected tag 0x30, found 0x31");
    EXPECT_EQ(with([](CertParts& p) { p.subject = name_of({{"2.5.4.3", utf8("x")}}); p.subject[10] |= 0x80; }),
              "malformed data: truncated OID");
    EXPECT_EQ(with([](CertParts& p) { p.spki = der_sequence({ByteView(der_algorithm_identifier("1.3.101.112"))}); }),
              "malformed data: SubjectPublicKeyInfo");
    EXPECT_EQ(with([](CertParts& p) { p.extensions = {extension("2.5.29.15", std::nullopt, {})}; p.extensions[0][1] += 1; }),
              "malformed data: DER element runs past the end");
    EXPECT_EQ(with([](CertParts& p) { p.signature.clear(); p.outer_algorithm = der_tlv(0x05, ByteVec{}); }), "");
    EXPECT_EQ(with([](CertParts& p) {
                  p.validity = der_sequence({ByteView(der_tlv(0x17, base::as_bytes("2401010000+0100"))),
                                             ByteView(der_time({2034, 1, 1, 0, 0, 0}))});
              }),
              "malformed data: times must be in UTC (Z)");
    // The signature is read before the validity times.
    EXPECT_EQ(error_of([] {
                  CertParts p;
                  p.validity = der_sequence({ByteView(der_tlv(0x17, base::as_bytes("x"))), ByteView(der_tlv(0x17, base::as_bytes("y")))});
                  const ByteVec t = p.tbs();
                  return der_sequence({ByteView(t), ByteView(p.outer_algorithm), ByteView(unhex("03020701"))});
              }()),
              "malformed data: expected a whole-byte BIT STRING");
}

TEST(CertificateReader, VersionSerialAndAlgorithms) {
    CertParts v1;
    v1.version.reset();
    v1.extensions = {extension("2.5.29.19", kTrue, der_sequence({ByteView(kTrue)}))};
    const Certificate c1 = read(v1.build()).value();
    EXPECT_EQ(c1.version, 0u);
    EXPECT_TRUE(c1.is_ca);  // extensions are read whatever the version says
    CertParts negative;
    negative.version = der_tlv(0xA0, unhex("0201ff"));
    EXPECT_EQ(read(negative.build())->version, 2u);
    negative.version = der_tlv(0xA0, unhex("020100 0500"));
    EXPECT_EQ(read(negative.build())->version, 2u);
    CertParts serial;
    serial.serial = unhex("02020080");
    serial.inner_algorithm = der_algorithm_identifier("1.2.840.113549.1.1.11");
    const Certificate c2 = read(serial.build()).value();
    EXPECT_EQ(c2.serial_hex(), "0080");
    EXPECT_EQ(c2.signature_algorithm, serial.outer_algorithm);
    EXPECT_EQ(c2.tbs, serial.tbs());
    EXPECT_EQ(tohex(c2.signature), tohex(serial.signature));
    CertParts empty_serial;
    empty_serial.serial = unhex("0200");
    EXPECT_EQ(read(empty_serial.build())->serial_hex(), "");
    // Unique identifiers and other fields after the key are passed over.
    CertParts extra;
    extra.extra_fields = {der_tlv(0x81, ByteVec{0x00, 0x01}), der_tlv(0x82, ByteVec{0x00, 0x02})};
    EXPECT_TRUE(read(extra.build()));
}

TEST(CertificateReader, ExtensionRules) {
    const auto cert_with = [](std::vector<ByteVec> extensions) {
        CertParts p;
        p.extensions = std::move(extensions);
        return read(p.build()).value();
    };
    const ByteVec ff_false = unhex("010100");
    const ByteVec one = unhex("010101");
    const ByteVec empty_bool = unhex("0100");
    const Certificate critical = cert_with({
        extension("1.2.3.4", one, {0x05, 0x00}),
        extension("1.2.3.5", kTrue, {}),
        extension("1.2.3.6", ff_false, {}),
        extension("1.2.3.7", empty_bool, {}),
        extension("2.5.29.17", kTrue, {0x30, 0x00}),
        der_sequence({ByteView(der_oid("1.2.3.8")), ByteView(kTrue), ByteView(der_tlv(0x03, ByteVec{0x00}))}),
        der_sequence({ByteView(unhex("0601ff")), ByteView(kTrue), ByteView(der_tlv(0x04, ByteVec{}))}),
        der_sequence({}),
    });
    EXPECT_EQ(critical.unrecognized_critical_extensions, (std::vector<std::string>{"1.2.3.4", "1.2.3.5", "1.2.3.7"}));

    const auto bc = [&](const ByteVec& value) { return cert_with({extension("2.5.29.19", kTrue, value)}); };
    const Certificate minus_one = bc(der_sequence({ByteView(kTrue), ByteView(unhex("0201ff"))}));
    EXPECT_TRUE(minus_one.is_ca);
    EXPECT_EQ(minus_one.path_len, 0u);
    const Certificate huge = bc(der_sequence({ByteView(der_integer(unhex("012a05f200")))}));
    EXPECT_FALSE(huge.is_ca);
    EXPECT_EQ(huge.path_len, 4294967295u);
    ByteVec trailing = der_sequence({ByteView(kTrue), ByteView(unhex("020103"))});
    trailing.push_back(0);
    const Certificate bc_trailing = bc(trailing);
    EXPECT_TRUE(bc_trailing.has_basic_constraints);
    EXPECT_FALSE(bc_trailing.is_ca);
    EXPECT_FALSE(bc_trailing.path_len);
    const Certificate later = cert_with({extension("2.5.29.19", std::nullopt, der_sequence({ByteView(kTrue), ByteView(unhex("020101"))})),
                                         extension("2.5.29.19", std::nullopt, der_sequence({}))});
    EXPECT_FALSE(later.is_ca);
    EXPECT_FALSE(later.path_len);
    // The INTEGER wherever it stands.
    EXPECT_EQ(bc(der_sequence({ByteView(unhex("020107")), ByteView(kTrue)})).path_len, 7u);

    const auto ku = [&](const ByteVec& value) { return cert_with({extension("2.5.29.15", kTrue, value)}).key_usage; };
    EXPECT_EQ(ku(unhex("030206c0")), 0x0003);
    EXPECT_EQ(ku(unhex("0303078080")), 0x0101);
    EXPECT_EQ(ku(unhex("030206c0 00")), 0x0000);  // not one element: present, nothing allowed
    EXPECT_EQ(ku(unhex("0400")), 0x0000);
    EXPECT_EQ(ku(unhex("0404 00 01 02 04")), 0x4080);  // the tag is not checked; two octets at most

    const auto eku = [&](const ByteVec& value) {
        return cert_with({extension("2.5.29.37", std::nullopt, value)}).extended_key_usage;
    };
    EXPECT_EQ(eku(der_sequence({ByteView(der_oid("1.3.6.1.5.5.7.3.4")), ByteView(unhex("0500")),
                                ByteView(der_oid("2.5.29.37.0"))})),
              (std::vector<std::string>{"1.3.6.1.5.5.7.3.4", "2.5.29.37.0"}));
    EXPECT_EQ(eku(der_sequence({ByteView(unhex("0500"))})), std::vector<std::string>{});
    EXPECT_EQ(eku(unhex("3003 0405aa")), std::nullopt);
    EXPECT_EQ(eku(unhex("3000 00")), std::nullopt);  // not one element: unchanged

    EXPECT_EQ(cert_with({extension("2.5.29.14", std::nullopt, unhex("0403010203"))}).subject_key_id, unhex("010203"));
    EXPECT_EQ(cert_with({extension("2.5.29.14", std::nullopt, unhex("040301"))}).subject_key_id, std::nullopt);

    // 100,000 SEQUENCEs inside one another in an extension are not walked.
    const ByteVec inner = nested_sequences(100000);
    const Certificate deep_cert = cert_with({extension("2.5.29.37", std::nullopt, inner), extension("2.5.29.19", std::nullopt, inner)});
    EXPECT_EQ(deep_cert.extended_key_usage, std::vector<std::string>{});
    EXPECT_TRUE(deep_cert.has_basic_constraints);
}

TEST(CertificateReader, NameAttributes) {
    CertParts p;
    p.subject = name_of({{"2.5.4.3", der_tlv(0x1A, base::as_bytes("visible"))}, {"2.5.4.10", utf8("Org")}});
    // An attribute SEQUENCE of three children is dropped.
    const ByteVec three = der_sequence({ByteView(der_oid("2.5.4.11")), ByteView(utf8("a")), ByteView(utf8("b"))});
    const ByteVec rdn = der_set(std::span<const ByteVec>(&three, 1));
    ByteVec contents(p.subject.begin() + 2, p.subject.end());
    contents.insert(contents.end(), rdn.begin(), rdn.end());
    p.subject = der_tlv(0x30, contents);
    const Certificate c = read(p.build()).value();
    EXPECT_EQ(c.subject.attributes,
              (std::vector<std::pair<std::string, std::string>>{{"2.5.4.3", ""}, {"2.5.4.10", "Org"}}));
    EXPECT_EQ(c.subject.der, p.subject);
    EXPECT_EQ(c.subject.display_name(), "");  // an empty common name still wins
}

TEST(CertificateReader, PemLinesSubjectsAndValidity) {
    // Certificates padded to 960 and 961 octets with an unknown extension.
    const auto of_size = [](std::size_t size) {
        CertParts p;
        for (std::size_t pad = 0; pad < 1000; ++pad) {
            p.extensions = {extension("1.2.3.9", std::nullopt, ByteVec(pad, 0x41))};
            if (p.build().size() == size) return p.build();
        }
        return ByteVec{};
    };
    const ByteVec c960 = of_size(960), c961 = of_size(961);
    ASSERT_EQ(c960.size(), 960u);
    ASSERT_EQ(c961.size(), 961u);
    const auto pem_lines = [](const ByteVec& der) { return lines_of(read(der)->to_pem()); };
    const auto l960 = pem_lines(c960), l961 = pem_lines(c961);
    EXPECT_EQ(l960.size(), 22u);
    EXPECT_EQ(l960.front(), "-----BEGIN CERTIFICATE-----");
    EXPECT_EQ(l960.back(), "-----END CERTIFICATE-----");
    EXPECT_EQ(l960[20].size(), 64u);
    EXPECT_EQ(l961.size(), 23u);
    EXPECT_EQ(l961[21].size(), 4u);
    EXPECT_TRUE(l961[21].ends_with("=="));
    EXPECT_EQ(read(c961)->to_pem().back(), '\n');
    EXPECT_EQ(read_certificates(base::as_bytes(read(c961)->to_pem()))->front().der, c961);

    CertParts v1;
    v1.version.reset();
    v1.subject = cn("Five");
    EXPECT_EQ(certificate_subject(v1.build())->display_name(), "Five");
    EXPECT_EQ(certificate_subject(CertParts().build())->display_name(), "Test");
    for (const ByteVec& bad : {ByteVec{}, unhex("0500"), unhex("3000"), unhex("3003300100"), cn("x")})
        EXPECT_FALSE(certificate_subject(bad));

    const Certificate c = read(CertParts().build()).value();
    EXPECT_TRUE(c.valid_at({2024, 1, 1, 0, 0, 0}));
    EXPECT_TRUE(c.valid_at({2034, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(c.valid_at({2023, 12, 31, 23, 59, 59}));
    EXPECT_FALSE(c.valid_at({2034, 1, 1, 0, 0, 1}));

    // Self-issued with a signature that does not verify: not self-signed.
    CertParts self;
    self.subject = self.issuer;
    EXPECT_TRUE(read(self.build())->is_self_issued());
    EXPECT_FALSE(read(self.build())->is_self_signed());
    CertParts types;
    types.issuer = name_of({{"2.5.4.3", printable("Same")}});
    types.subject = name_of({{"2.5.4.3", utf8("Same")}});
    EXPECT_FALSE(read(types.build())->is_self_issued());
}

TEST(DistinguishedNames, DisplayNames) {
    const auto name = [](std::initializer_list<std::pair<std::string_view, ByteVec>> attributes) {
        return DistinguishedName::from_der(parse_der_element(name_of(attributes)).value()).value();
    };
    EXPECT_EQ(name({{"2.5.4.3", utf8("Alice")}, {"2.5.4.10", utf8("Acme")}}).display_name(), "Alice");
    EXPECT_EQ(name({{"2.5.4.10", utf8("Acme")}, {"2.5.4.6", printable("DE")}}).display_name(), "Acme");
    EXPECT_EQ(name({{"2.5.4.6", printable("DE")}, {"2.5.4.7", utf8("Berlin")}}).display_name(), "DE, Berlin");
    EXPECT_EQ(name({{"2.5.4.3", utf8("First")}, {"2.5.4.3", utf8("Second")}}).display_name(), "First");
    EXPECT_EQ(name({}).display_name(), "");
    EXPECT_EQ(name({{"2.5.4.10", utf8("A")}, {"2.5.4.10", utf8("B")}}).organization(), "A");
    EXPECT_FALSE(name({{"2.5.4.10", utf8("A")}}).common_name());
    EXPECT_FALSE(name({{"2.5.4.10", utf8("A")}}).email());
}

TEST(DistinguishedNames, NewIdentities) {
    const DistinguishedName n = DistinguishedName::for_new_identity(" Alice ", "Acme", "", " de ", "alice@acme.example");
    EXPECT_EQ(n.attributes, (std::vector<std::pair<std::string, std::string>>{
                                {"2.5.4.6", "DE"}, {"2.5.4.10", "Acme"}, {"2.5.4.3", "Alice"},
                                {"1.2.840.113549.1.9.1", "alice@acme.example"}}));
    EXPECT_EQ(n.der, name_of({{"2.5.4.6", printable("DE")},
                              {"2.5.4.10", utf8("Acme")},
                              {"2.5.4.3", utf8("Alice")},
                              {"1.2.840.113549.1.9.1", der_tlv(0x16, base::as_bytes("alice@acme.example"))}}));
    EXPECT_EQ(DistinguishedName::from_der(parse_der_element(n.der).value()).value(), n);
    // Only two ASCII letters make a country; "é" is two bytes but no letter.
    for (const char* country : {"Germany", "D", "\xC3\xA9", "1A", ""})
        EXPECT_EQ(DistinguishedName::for_new_identity("Bob", "", "", country, "").attributes.size(), 1u) << country;
    const DistinguishedName empty = DistinguishedName::for_new_identity("   ", "", " \t", "", "");
    EXPECT_TRUE(empty.attributes.empty());
    EXPECT_EQ(tohex(empty.der), "3000");
    const DistinguishedName unit = DistinguishedName::for_new_identity("C", "O", "Unit", "fr", "");
    EXPECT_EQ(unit.full_text(), "FR, O, Unit, C");
}

TEST(CertificateFiles, DerAndPemForms) {
    const Certificate a = read(CertParts().build()).value();
    CertParts other;
    other.subject = cn("Other");
    const Certificate b = read(other.build()).value();
    const auto read_text = [](const std::string& text) { return read_certificates(base::as_bytes(text)); };

    EXPECT_EQ(read_certificates({}).error().message(), "malformed data: no certificate found (expected DER or PEM)");
    EXPECT_EQ(read_certificates(a.der)->front(), a);
    ByteVec longer = a.der;
    longer.push_back(0x0A);
    EXPECT_EQ(read_certificates(longer).error().message(), "malformed data: trailing bytes after DER element");

    std::string crlf;
    for (const std::string& line : lines_of(a.to_pem())) crlf += "  " + line + "\r\n";
    EXPECT_EQ(read_text(crlf)->front(), a);
    const std::string key_block = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    auto two = read_text("Bag Attributes\n" + a.to_pem() + key_block + b.to_pem());
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<Certificate>{a, b}));

    std::string star = a.to_pem();
    star.insert(star.find('\n') + 5, "*");
    EXPECT_EQ(read_text(star).error().message(), "malformed data: PEM base64");
    // Padding is not checked, nor a length that is not a multiple of four.
    std::string unpadded = a.to_pem();
    while (unpadded.find('=') != std::string::npos) unpadded.erase(unpadded.find('='), 1);
    EXPECT_EQ(read_text(unpadded)->front(), a);

    EXPECT_EQ(read_text("-----BEGIN CERTIFICATE-----\nAAAA\n" + b.to_pem())->front(), b);
    std::string two_spaces = a.to_pem();
    two_spaces.replace(0, 27, "-----BEGIN  CERTIFICATE-----");
    EXPECT_EQ(read_text(two_spaces).error().message(), "malformed data: no certificate found (expected DER or PEM)");
    std::string tabs = a.to_pem();
    tabs.insert(0, " \t");
    EXPECT_EQ(read_text(tabs)->front(), a);
    EXPECT_EQ(read_text(a.to_pem() + "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n").error().message(),
              "malformed data: Certificate");
    EXPECT_EQ(read_text("-----END CERTIFICATE-----\n" + a.to_pem())->size(), 1u);
    EXPECT_EQ(read_text("text \xFF\n" + a.to_pem())->front(), a);
}

}  // namespace
}  // namespace zantorel::sign
