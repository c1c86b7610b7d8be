// ztsign: the signing library's readers and checks from the command line, for shell
// checks against openssl, and signing a document. Every answer is JSON on standard
// output; an error is one line on standard error and the exit code 1, a bad word of the
// command line (a number or a time that is none) that line, the usage and exit code 2.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "args.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/sign/calendar.hpp"
#include "zantorel/sign/chain.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/identity.hpp"
#include "zantorel/sign/revocation.hpp"
#include "zantorel/sign/signing.hpp"
#include "zantorel/sign/store.hpp"
#include "zantorel/sign/timestamp.hpp"
#include "zantorel/sign/validation.hpp"
#include "zantorel/sign/verify.hpp"
#include "zantorel/sign/x509.hpp"

using namespace zantorel;
using namespace zantorel::sign;
using json = nlohmann::ordered_json;

namespace {

constexpr std::uint64_t kMaxInput = 64ull * 1024 * 1024;
// A document to sign may be large; the object layer reads up to 1 GiB of it at a time.
constexpr std::uint64_t kMaxDocument = 8ull * 1024 * 1024 * 1024;

struct Failure {
    std::string message;
    // A word of the command line that is not what its place takes: the usage follows.
    bool usage = false;
};

template <class T>
T or_fail(SignResult<T> r, const std::string& what) {
    if (!r) throw Failure{what + ": " + r.error().message()};
    return std::move(*r);
}

base::ByteVec read_input(const std::string& path, std::uint64_t limit = kMaxInput) {
    auto bytes = base::read_regular_file(path, limit);
    if (!bytes) throw Failure{path + ": " + bytes.error().message()};
    return std::move(*bytes);
}

std::string hex(ByteView bytes, const char* separator = "") {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += separator;
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return out;
}

std::string time_text(const DerTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

bool is_pdf_date(std::string_view text);

// A word that is not a time: refused like every other bad word of the command line.
Failure not_a_time(const std::string& text) { return Failure{"not a time: " + text, true}; }

// "2024-01-02T03:04:05Z", or a PDF date ("D:20240102030405+01'00'", the "D:" optional);
// a day the month does not have (31 April, 29 February 2023) is no time.
DerTime parse_time(const std::string& text) {
    // The digits of each field at their places, read whole and within their ranges.
    const auto field = [&](std::size_t at, std::size_t digits, std::uint32_t low,
                           std::uint32_t high) -> std::optional<std::uint32_t> {
        const std::string_view part = std::string_view(text).substr(at, digits);
        if (part.size() != digits || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        const auto value = tools::parse_value<std::uint32_t>(part);
        if (!value || *value < low || *value > high) return std::nullopt;
        return value;
    };
    if (text.size() == 20 && text[4] == '-' && text[7] == '-' && text[10] == 'T' && text[13] == ':' &&
        text[16] == ':' && text[19] == 'Z') {
        const auto y = field(0, 4, 1, 9999), mo = field(5, 2, 1, 12), d = field(8, 2, 1, 31), h = field(11, 2, 0, 23),
                   mi = field(14, 2, 0, 59), s = field(17, 2, 0, 60);
        if (y && mo && d && h && mi && s && *d <= days_in_month(*y, *mo)) return DerTime{*y, *mo, *d, *h, *mi, *s};
    }
    if (is_pdf_date(text.starts_with("D:") ? text : "D:" + text))
        if (auto pdf = pdf_date_to_der_time(text)) return *pdf;
    throw not_a_time(text);
}

// Whether the text is a PDF date: D:YYYY, then MM, DD, HH, mm and SS each optional
// (a later field only after the earlier ones) and within its range (the day one that
// its month has in that year), then nothing, Z, or a zone +HH'mm' or -HH'mm' (the
// minutes and the closing quote optional).
bool is_pdf_date(std::string_view text) {
    if (!text.starts_with("D:")) return false;
    text.remove_prefix(2);
    std::size_t digits = 0;
    while (digits < text.size() && digits < 14 && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits < 4 || digits % 2 != 0) return false;
    const auto field = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const std::pair<int, int> ranges[] = {{1, 12}, {1, 31}, {0, 23}, {0, 59}, {0, 59}};
    for (std::size_t at = 4, i = 0; at < digits; at += 2, ++i)
        if (field(at) < ranges[i].first || field(at) > ranges[i].second) return false;
    const int year = field(0) * 100 + field(2);
    if (year == 0) return false;
    if (digits >= 8 && field(6) > static_cast<int>(days_in_month(static_cast<std::uint32_t>(year),
                                                                 static_cast<std::uint32_t>(field(4)))))
        return false;
    std::string_view zone = text.substr(digits);
    if (zone.empty() || zone == "Z") return true;
    if (zone[0] != '+' && zone[0] != '-') return false;
    zone.remove_prefix(1);
    const auto two_digits = [](std::string_view part, int high) {
        return part.size() >= 2 && part[0] >= '0' && part[0] <= '9' && part[1] >= '0' && part[1] <= '9' &&
               (part[0] - '0') * 10 + (part[1] - '0') <= high;
    };
    if (!two_digits(zone, 23)) return false;
    zone.remove_prefix(2);
    if (zone.empty()) return true;
    if (zone[0] != '\'') return false;
    zone.remove_prefix(1);
    if (zone.empty()) return true;
    if (!two_digits(zone, 59)) return false;
    zone.remove_prefix(2);
    return zone.empty() || zone == "'";
}

constexpr std::string_view kSignUsage = "usage: ztsign sign IN OUT --id FILE | --store KEY [options] [--time D:...]";

// The signing time as the signature's /M text: a PDF date as given, or the
// 2024-01-02T03:04:05Z form written as one. Anything else is refused before any file
// is read: it would stand in the signature as the time of signing.
std::string signing_time_text(const std::string& text) {
    if (is_pdf_date(text)) return text;
    if (text.size() != 20 || text[10] != 'T' || text.back() != 'Z') throw not_a_time(text);
    const DerTime t = parse_time(text);
    char buf[32];
    std::snprintf(buf, sizeof buf, "D:%04u%02u%02u%02u%02u%02uZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

DerTime now() { return time_from_unix_seconds(static_cast<std::int64_t>(std::time(nullptr))); }

json name_json(const DistinguishedName& name) {
    json attributes = json::array();
    for (const auto& [oid, value] : name.attributes) attributes.push_back({{"oid", oid}, {"value", value}});
    return {{"display", name.display_name()}, {"text", name.full_text()}, {"attributes", attributes}};
}

const char* const kKeyUsageNames[] = {"digitalSignature", "nonRepudiation", "keyEncipherment",
                                      "dataEncipherment", "keyAgreement",   "keyCertSign",
                                      "cRLSign",          "encipherOnly",   "decipherOnly"};

json certificate_json(const Certificate& c) {
    json out;
    out["version"] = c.version + 1;
    out["serial"] = c.serial_hex();
    out["issuer"] = name_json(c.issuer);
    out["subject"] = name_json(c.subject);
    out["not_before"] = time_text(c.not_before);
    out["not_after"] = time_text(c.not_after);
    out["public_key"] = c.public_key.name();
    if (auto algorithm = parse_der_element(c.signature_algorithm)) {
        auto parts = read_children(*algorithm);
        if (parts && !parts->empty())
            if (auto oid = read_der_oid(parts->front())) out["signature_algorithm"] = *oid;
    }
    if (c.key_usage) {
        json usages = json::array();
        for (unsigned bit = 0; bit < 9; ++bit)
            if (*c.key_usage & (1u << bit)) usages.push_back(kKeyUsageNames[bit]);
        out["key_usage"] = usages;
    } else {
        out["key_usage"] = nullptr;
    }
    if (c.has_basic_constraints)
        out["basic_constraints"] = {{"ca", c.is_ca}, {"path_len", c.path_len ? json(*c.path_len) : json(nullptr)}};
    else
        out["basic_constraints"] = nullptr;
    out["extended_key_usage"] = c.extended_key_usage ? json(*c.extended_key_usage) : json(nullptr);
    out["subject_key_id"] = c.subject_key_id ? json(hex(*c.subject_key_id, ":")) : json(nullptr);
    out["unrecognized_critical_extensions"] = c.unrecognized_critical_extensions;
    out["self_signed"] = c.is_self_signed();
    const auto signer = check_signer_certificate(c);
    out["signer_check"] = signer ? json(signer->text()) : json(nullptr);
    return out;
}

std::vector<Certificate> certificates_of(const std::string& path) {
    return or_fail(read_certificates(read_input(path)), path);
}

// cert FILE [--pem]
int cert_command(const std::vector<std::string>& args) {
    if (args.empty()) throw Failure{"usage: ztsign cert FILE [--pem]"};
    const bool pem = args.size() > 1 && args[1] == "--pem";
    json out = json::array();
    for (const Certificate& c : certificates_of(args[0])) {
        if (pem) std::cout << c.to_pem();
        else out.push_back(certificate_json(c));
    }
    if (!pem) std::cout << out.dump(2) << "\n";
    return 0;
}

// Takes "--time T" out of the arguments.
std::optional<DerTime> take_time(std::vector<std::string>& args) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--time") continue;
        const DerTime t = parse_time(args[i + 1]);
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        return t;
    }
    return std::nullopt;
}

// chain CERT [POOL...] [--time T]
int chain_command(std::vector<std::string> args) {
    const std::optional<DerTime> time = take_time(args);
    if (args.empty()) throw Failure{"usage: ztsign chain CERT [POOL...] [--time T]"};
    const Certificate leaf = certificates_of(args[0]).front();
    std::vector<Certificate> pool;
    for (std::size_t i = 1; i < args.size(); ++i)
        for (Certificate& c : certificates_of(args[i])) pool.push_back(std::move(c));
    const IssuerChain chain = build_chain(leaf, pool, time);
    json names = json::array();
    for (const Certificate& c : chain.chain) names.push_back({{"subject", c.subject_name()}, {"serial", c.serial_hex()}});
    const auto signer = check_signer_certificate(leaf);
    std::cout << json{{"chain", names},
                      {"complete", chain.chain.back().is_self_signed()},
                      {"last_rejection", chain.last_rejection ? json(chain.last_rejection->text()) : json(nullptr)},
                      {"signer_check", signer ? json(signer->text()) : json(nullptr)}}
                     .dump(2)
              << "\n";
    return 0;
}

json status_json(const RevocationStatus& s) {
    switch (s.kind()) {
        case RevocationStatus::Kind::Good: return {{"status", "good"}};
        case RevocationStatus::Kind::Revoked: return {{"status", "revoked"}, {"revoked_at", time_text(s.revocation_time())}};
        case RevocationStatus::Kind::Unknown: return {{"status", "unknown"}};
    }
    return {};
}

// crl CRL [CERT ISSUER] [--time T]
int crl_command(std::vector<std::string> args) {
    const std::optional<DerTime> time = take_time(args);
    if (args.size() != 1 && args.size() != 3) throw Failure{"usage: ztsign crl CRL [CERT ISSUER] [--time T]"};
    const Crl crl = or_fail(parse_crl(read_input(args[0])), args[0]);
    json revoked = json::array();
    for (const RevokedEntry& e : crl.revoked) revoked.push_back({{"serial", hex(e.serial)}, {"date", time_text(e.revocation_date)}});
    json out = {{"this_update", time_text(crl.this_update)},
                {"next_update", crl.next_update ? json(time_text(*crl.next_update)) : json(nullptr)},
                {"revoked", revoked}};
    if (args.size() == 3)
        out["answer"] = status_json(crl_status(crl, certificates_of(args[1]).front(), certificates_of(args[2]).front(),
                                               time.value_or(now())));
    std::cout << out.dump(2) << "\n";
    return 0;
}

// ocsp RESPONSE [CERT ISSUER] [--time T]
int ocsp_command(std::vector<std::string> args) {
    const std::optional<DerTime> time = take_time(args);
    if (args.size() != 1 && args.size() != 3) throw Failure{"usage: ztsign ocsp RESPONSE [CERT ISSUER] [--time T]"};
    const OcspResponse response = or_fail(parse_ocsp_response(read_input(args[0])), args[0]);
    json singles = json::array();
    for (const SingleResponse& s : response.responses) {
        json entry = status_json(s.status);
        entry["serial"] = hex(s.serial);
        entry["hash"] = s.hash_algorithm.name();
        entry["this_update"] = time_text(s.this_update);
        entry["next_update"] = s.next_update ? json(time_text(*s.next_update)) : json(nullptr);
        singles.push_back(entry);
    }
    const bool by_key = response.responder_id.kind == ResponderId::Kind::ByKey;
    json out = {{"responder", by_key ? "key " + hex(response.responder_id.value) : std::string("name")},
                {"responder_certificate",
                 response.responder_certificate ? json(response.responder_certificate->subject_name()) : json(nullptr)},
                {"produced_at", time_text(response.produced_at)},
                {"responses", singles}};
    if (args.size() == 3)
        out["answer"] = status_json(ocsp_status(response, certificates_of(args[1]).front(), certificates_of(args[2]).front(),
                                                time.value_or(now())));
    std::cout << out.dump(2) << "\n";
    return 0;
}

// The public key of a certificate file, a PEM PUBLIC KEY block or a DER
// SubjectPublicKeyInfo.
KeyAlgorithm key_of(const std::string& path) {
    const base::ByteVec bytes = read_input(path);
    const std::string text = base::to_string(bytes);
    const std::string begin = "-----BEGIN PUBLIC KEY-----", end = "-----END PUBLIC KEY-----";
    if (const auto at = text.find(begin); at != std::string::npos) {
        const auto stop = text.find(end, at);
        std::string body;
        for (char c : text.substr(at + begin.size(), stop - at - begin.size()))
            if (c != '\n' && c != '\r' && c != ' ') body += c;
        auto der = base::decode_base64(body);
        if (!der) throw Failure{path + ": " + der.error()};
        return or_fail(KeyAlgorithm::from_spki(or_fail(parse_der_element(*der), path)), path);
    }
    if (auto spki = parse_der_element(bytes); spki && !Certificate::from_der(bytes))
        if (auto key = KeyAlgorithm::from_spki(*spki)) return *key;
    return certificates_of(path).front().public_key;
}

std::optional<DigestAlgorithm> digest_named(const std::string& name) {
    for (std::size_t i = 0; i < DigestAlgorithm::kCount; ++i) {
        const DigestAlgorithm d(static_cast<DigestAlgorithm::Id>(i));
        if (base::ascii_lower(d.name()) == base::ascii_lower(name)) return d;
    }
    return std::nullopt;
}

// verify KEY SIGNATURE DATA --scheme pkcs1|pss|ecdsa|ed25519 [--digest D] [--mgf1 D]
//        [--salt N] [--prehashed]
int verify_command(std::vector<std::string> args) {
    std::string scheme_name = "pkcs1", digest_name = "SHA-256", mgf1_name;
    std::optional<std::uint64_t> salt;
    bool prehashed = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Failure{args[i] + " needs a value"};
            return args[++i];
        };
        if (args[i] == "--scheme") scheme_name = value();
        else if (args[i] == "--digest") digest_name = value();
        else if (args[i] == "--mgf1") mgf1_name = value();
        else if (args[i] == "--salt") {
            const std::string text = value();
            salt = tools::parse_value<std::uint64_t>(text);
            if (!salt) throw Failure{"--salt needs a whole number of bytes, not \"" + text + "\"", true};
        }
        else if (args[i] == "--prehashed") prehashed = true;
        else files.push_back(args[i]);
    }
    if (files.size() != 3)
        throw Failure{"usage: ztsign verify KEY SIGNATURE DATA --scheme pkcs1|pss|ecdsa|ed25519 [--digest D] "
                      "[--mgf1 D] [--salt N] [--prehashed]"};
    const KeyAlgorithm key = key_of(files[0]);
    const base::ByteVec signature = read_input(files[1]), data = read_input(files[2]);
    const auto digest_algorithm = digest_named(digest_name);
    if (!digest_algorithm) throw Failure{"unknown digest " + digest_name};
    SignatureAlgorithm algorithm;
    algorithm.digest = *digest_algorithm;
    if (scheme_name == "pkcs1") {
        algorithm.scheme = SignatureAlgorithm::Scheme::RsaPkcs1v15;
    } else if (scheme_name == "pss") {
        algorithm.scheme = SignatureAlgorithm::Scheme::RsaPss;
        algorithm.salt_length = salt;
        const auto mgf1 = digest_named(mgf1_name.empty() ? digest_name : mgf1_name);
        if (!mgf1) throw Failure{"unknown digest " + mgf1_name};
        algorithm.mgf1_digest = *mgf1;
    } else if (scheme_name == "ecdsa") {
        algorithm.scheme = SignatureAlgorithm::Scheme::Ecdsa;
    } else if (scheme_name == "ed25519") {
        algorithm.scheme = SignatureAlgorithm::Scheme::Ed25519;
        algorithm.digest.reset();
    } else {
        throw Failure{"unknown scheme " + scheme_name};
    }
    Notes notes;
    SignResult<bool> verdict = false;
    if (algorithm.scheme == SignatureAlgorithm::Scheme::Ed25519) {
        verdict = verify_message_signature(key, algorithm, data, signature);
    } else {
        const base::ByteVec digest = prehashed ? data : digest_algorithm->digest({data});
        verdict = verify_digest_signature(key, algorithm, *digest_algorithm, digest, signature, notes);
    }
    const bool verified = or_fail(std::move(verdict), "verify");
    std::cout << json{{"key", key.name()}, {"verified", verified}, {"notes", notes}}.dump(2) << "\n";
    return verified ? 0 : 2;
}

// A CMS SignedData: its notes and certificates, and the signer checked against the
// content (the encapsulated one, or the file given for a detached signature).
int cms_command(std::vector<std::string> args) {
    if (args.empty() || args.size() > 2) throw Failure{"usage: ztsign cms SIGNATURE [CONTENT]"};
    const base::ByteVec bytes = read_input(args[0]);
    const SignedData data = or_fail(parse_signed_data(bytes), "cms");
    json certificates = json::array();
    for (const Certificate& c : data.certificates) certificates.push_back(c.subject_name());
    json out = {{"notes", data.notes},
                {"certificates", certificates},
                {"digest", data.signer.digest_algorithm.name()},
                {"signed_attributes", data.signer.signed_attributes.has_value()},
                {"timestamp_token", data.signer.timestamp_token.has_value()}};
    const Certificate* signer = find_signer_certificate(data);
    out["signer"] = signer ? json(signer->subject_name()) : json(nullptr);
    std::optional<base::ByteVec> content = data.content;
    if (args.size() == 2) content = read_input(args[1]);
    int code = 0;
    if (signer && content) {
        const base::ByteVec digest = data.signer.digest_algorithm.digest({base::ByteView(*content)});
        Notes notes;
        const bool digest_matches = !data.signer.message_digest || *data.signer.message_digest == digest;
        const bool verified = digest_matches && or_fail(verify_signer(data.signer, *signer, digest, notes), "cms");
        out["verified"] = verified;
        out["verify_notes"] = notes;
        code = verified ? 0 : 2;
    }
    std::cout << out.dump(2) << "\n";
    return code;
}

json timestamp_json(const TimestampInfo& info) {
    return {{"policy", info.policy},
            {"serial", hex(info.serial)},
            {"time", time_text(info.generation_time)},
            {"imprint_algorithm", info.imprint_algorithm.name()},
            {"imprint", hex(info.imprint_digest)}};
}

// An RFC 3161 token, or with --request the response that answers a request file.
int timestamp_command(std::vector<std::string> args) {
    if (args.size() == 1) {
        std::cout << timestamp_json(or_fail(verify_timestamp_token(read_input(args[0])), "token")).dump(2) << "\n";
        return 0;
    }
    if (args.size() != 3 || args[1] != "--request") throw Failure{"usage: ztsign timestamp TOKEN | RESPONSE --request TSQ"};
    const base::ByteVec request_bytes = read_input(args[2]);
    auto element = or_fail(parse_der_element(request_bytes), "request");
    auto fields = or_fail(read_children(element), "request");
    if (fields.size() < 2) throw Failure{"request: no message imprint"};
    auto imprint = or_fail(read_children(fields[1]), "request");
    if (imprint.size() < 2) throw Failure{"request: no message imprint"};
    auto algorithm = or_fail(read_children(imprint[0]), "request");
    if (algorithm.empty()) throw Failure{"request: no digest algorithm"};
    const DigestAlgorithm digest = or_fail(imprint_algorithm_from_oid(or_fail(read_der_oid(algorithm[0]), "request")), "request");
    const TimestampRequest request = or_fail(new_timestamp_request(digest, imprint[1].contents), "request");
    std::cout << timestamp_json(or_fail(read_timestamp_response(read_input(args[0]), request), "response")).dump(2) << "\n";
    return 0;
}

json identity_json(const SigningIdentity& identity) {
    json chain = json::array();
    for (const Certificate& c : identity.chain) chain.push_back(c.subject_name());
    return {{"name", identity.name ? json(*identity.name) : json(nullptr)},
            {"certificate", identity.certificate.subject_name()},
            {"key", identity.key.public_key().name()},
            {"chain", chain}};
}

// A digital-ID file; the password is the first line of standard input, so that it
// never shows in the process list.
int identity_command(std::vector<std::string> args) {
    if (args.size() != 1) throw Failure{"usage: ztsign identity FILE < PASSWORD"};
    std::string password;
    std::getline(std::cin, password);
    const base::ByteVec bytes = read_input(args[0]);
    auto identity = load_identity_file(bytes, password);
    std::fill(password.begin(), password.end(), '\0');
    std::cout << identity_json(or_fail(std::move(identity), "identity")).dump(2) << "\n";
    return 0;
}

// The certificate store's identities and unusable certificates.
int store_command(std::vector<std::string> args) {
    if (!args.empty()) throw Failure{"usage: ztsign store"};
    const StoreIdentities listing = or_fail(list_store_identities(), "store");
    json identities = json::array(), unusable = json::array();
    for (const SigningIdentity& identity : listing.identities) {
        json entry = identity_json(identity);
        entry["key_text"] = windows_identity_key(identity.certificate);
        identities.push_back(entry);
    }
    for (const UnusableCertificate& u : listing.unusable)
        unusable.push_back({{"name", u.name}, {"reason", u.reason}, {"fingerprint", u.fingerprint}});
    std::cout << json{{"folder", certificate_folder().string()}, {"identities", identities}, {"unusable", unusable}}.dump(2)
              << "\n";
    return 0;
}

// The next line of standard input, with its line break removed.
std::string stdin_line() {
    std::string line;
    std::getline(std::cin, line);
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

std::uint64_t number_of(const std::string& option, const std::string& text) {
    const std::optional<std::uint64_t> value = tools::parse_value<std::uint64_t>(text);
    if (!value) throw Failure{option + " needs a number: " + text, true};
    return *value;
}

// "X0,Y0,X1,Y1" in points.
geom::Rect rect_of(const std::string& text) {
    const std::optional<std::vector<double>> v = tools::parse_numbers(text, 4);
    if (!v) throw Failure{"--rect needs four finite numbers X0,Y0,X1,Y1: " + text, true};
    return {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::vector<GraphicPath> paths_of(const json& list) {
    std::vector<GraphicPath> paths;
    for (const json& path : list) {
        GraphicPath points;
        for (const json& point : path) points.push_back({point.at(0).get<double>(), point.at(1).get<double>()});
        paths.push_back(std::move(points));
    }
    return paths;
}

// A picture file (PNG or JPEG), or JSON {"strokes": [[[x, y], ...], ...]} or
// {"outlines": [...]} in points with y up.
SignatureGraphic graphic_of(const std::string& path) {
    const base::ByteVec bytes = read_input(path);
    if (!bytes.empty() && bytes.front() == '{') {
        try {
            const json drawing = json::parse(bytes.begin(), bytes.end());
            if (drawing.contains("strokes")) return SignatureStrokes{paths_of(drawing.at("strokes"))};
            if (drawing.contains("outlines")) return SignatureOutlines{paths_of(drawing.at("outlines"))};
        } catch (const json::exception& e) {
            throw Failure{path + ": " + e.what()};
        }
        throw Failure{path + ": neither strokes nor outlines"};
    }
    auto picture = engine::decode_signature_image(bytes);
    if (!picture) throw Failure{path + ": " + picture.error().message()};
    auto rgba = std::make_shared<const base::ByteVec>(picture->rgba.view().begin(), picture->rgba.view().end());
    return SignatureImage{picture->width, picture->height, std::move(rgba)};
}

SigningIdentity identity_for(const std::optional<std::string>& id_file, const std::optional<std::string>& store_key) {
    if (store_key) return or_fail(open_store_identity(*store_key), "store");
    std::string password = stdin_line();
    const base::ByteVec bytes = read_input(*id_file);
    auto identity = load_identity_file(bytes, password);
    std::fill(password.begin(), password.end(), '\0');
    return or_fail(std::move(identity), *id_file);
}

// sign IN OUT --id FILE | --store KEY [--field NAME | --page N --rect X0,Y0,X1,Y1 [--name NAME]]
//      [--certify P] [--reason T] [--location T] [--contact T] [--graphic FILE] [--time D:...]
//      [--doc-password]
int sign_command(std::vector<std::string> args) {
    std::optional<std::string> id_file, store_key;
    bool doc_password = false;
    SignOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string option = args[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Failure{option + " needs a value"};
            return args[++i];
        };
        if (option == "--id") id_file = value();
        else if (option == "--store") store_key = value();
        else if (option == "--field") options.field_name = value();
        else if (option == "--name") options.new_field_name = value();
        else if (option == "--page") {
            const std::uint64_t page = number_of(option, value());
            if (page == 0) throw Failure{"pages count from 1", true};
            options.page = page - 1;
        } else if (option == "--rect") options.rect = rect_of(value());
        else if (option == "--certify") {
            options.certify = true;
            // The levels of changes a certification allows: 1 none, 2 form filling and
            // signing, 3 those and comments.
            const std::uint64_t level = number_of(option, value());
            if (level < 1 || level > 3) throw Failure{"--certify needs 1, 2 or 3, not " + std::to_string(level), true};
            options.permission = static_cast<std::uint8_t>(level);
        } else if (option == "--reason") options.reason = value();
        else if (option == "--location") options.location = value();
        else if (option == "--contact") options.contact_info = value();
        else if (option == "--graphic") options.graphic = graphic_of(value());
        else if (option == "--time") options.signing_time = signing_time_text(value());
        else if (option == "--doc-password") doc_password = true;
        else if (option.starts_with("--")) throw Failure{"unknown option " + option};
        else files.push_back(option);
    }
    if (files.size() != 2 || id_file.has_value() == store_key.has_value())
        throw Failure{std::string(kSignUsage)};
    if (options.field_name && (options.rect || options.new_field_name))
        throw Failure{"--field signs an existing field; --page, --rect and --name make a new one"};
    options.show_reason = options.reason.has_value();
    options.show_location = options.location.has_value();
    const SigningIdentity identity = identity_for(id_file, store_key);
    std::optional<std::string> password;
    if (doc_password) password = stdin_line();
    auto document = cos::Document::open(base::SharedBytes(read_input(files[0], kMaxDocument)), password);
    if (!document) throw Failure{files[0] + ": " + document.error().message()};
    if (options.signing_time.empty()) options.signing_time = engine::Engine().signing_date();
    auto signed_file = sign_pdf(*document, identity, options);
    if (!signed_file) throw Failure{"signing " + files[0] + ": " + signed_file.error().message()};
    if (auto written = base::write_file_atomically(files[1], *signed_file); !written)
        throw Failure{files[1] + ": " + written.error().message()};
    std::cout << json{{"signed", files[1]}, {"bytes", signed_file->size()}, {"signer", identity.certificate.subject_name()}}
                     .dump(2)
              << "\n";
    return 0;
}

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

const char* change_kind_name(ChangeVerdict::Kind kind) {
    switch (kind) {
    case ChangeVerdict::Kind::Unchanged: return "unchanged";
    case ChangeVerdict::Kind::Permitted: return "permitted";
    case ChangeVerdict::Kind::NotPermitted: return "not permitted";
    }
    return "unchanged";
}

json report_json(const SignatureReport& r) {
    json messages = json::array();
    for (const ValidationMessage& m : r.messages) messages.push_back(m.text());
    json out;
    out["field"] = r.field_name;
    out["status"] = status_name(r.status);
    out["signed"] = r.has_signature;
    out["document_timestamp"] = r.document_timestamp;
    out["embedded_timestamp"] = r.embedded_timestamp;
    out["certified"] = r.certified;
    out["permission_level"] = r.certified ? json(r.permission_level) : json(nullptr);
    out["page"] = r.page ? json(*r.page + 1) : json(nullptr);
    out["rect"] = r.rectangle ? json(*r.rectangle) : json(nullptr);
    out["visible"] = r.visible;
    out["signer"] = optional_text(r.signer_name);
    out["signing_time"] = optional_text(r.signing_time_text);
    out["reason"] = optional_text(r.reason);
    out["location"] = optional_text(r.location);
    out["contact_info"] = optional_text(r.contact_info);
    out["sub_filter"] = optional_text(r.sub_filter);
    out["algorithm"] = optional_text(r.algorithm);
    out["signed_length"] = r.signed_length;
    out["whole_file"] = false;
    out["revision"] = r.revision;
    out["timestamp_time"] = r.timestamp_time ? json(report_time_text(*r.timestamp_time)) : json(nullptr);
    out["changes"] = {{"verdict", change_kind_name(r.changes.kind)}, {"categories", r.changes.categories}};
    json chain = json::array();
    for (const Certificate& c : r.chain) chain.push_back(c.subject_name());
    out["chain"] = chain;
    out["messages"] = messages;
    return out;
}

// validate FILE [--trust CERT]... [--json]: every signature of the file checked; the
// document's password, when it needs one, is the first line of standard input.
int validate_command(std::vector<std::string> args) {
    std::vector<Certificate> trusted;
    bool as_json = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--trust") {
            if (i + 1 >= args.size()) throw Failure{"--trust needs a certificate file"};
            for (Certificate& c : certificates_of(args[++i])) trusted.push_back(std::move(c));
        } else if (args[i] == "--json") {
            as_json = true;
        } else if (args[i].starts_with("--")) {
            throw Failure{"unknown option " + args[i]};
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) throw Failure{"usage: ztsign validate FILE [--trust CERT]... [--json]"};
    const base::SharedBytes file(read_input(files[0], kMaxDocument));
    std::optional<std::string> password;
    auto document = cos::Document::open(file, std::nullopt);
    if (!document && document.error().kind == cos::CosError::Kind::PasswordRequired) {
        password = stdin_line();
        document = cos::Document::open(file, password);
    }
    if (!document) throw Failure{files[0] + ": " + document.error().message()};
    ValidationCache cache;
    const std::vector<SignatureReport> reports = validate_signatures(*document, file, trusted, cache, password);
    if (password) std::fill(password->begin(), password->end(), '\0');
    if (as_json) {
        json out = json::array();
        for (const SignatureReport& r : reports) {
            json entry = report_json(r);
            entry["whole_file"] = r.signed_length == file.size();
            out.push_back(entry);
        }
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    for (const SignatureReport& r : reports) {
        std::cout << r.field_name << ": " << status_name(r.status);
        if (!r.has_signature) std::cout << " (not signed)";
        if (r.signer_name) std::cout << ", " << *r.signer_name;
        std::cout << "\n";
        for (const ValidationMessage& m : r.messages) std::cout << "  " << m.text() << "\n";
    }
    return 0;
}

void usage() {
    std::fputs(
        "usage: ztsign COMMAND ...\n"
        "  cert FILE [--pem]                      the certificates of a DER or PEM file as JSON (or as PEM)\n"
        "  chain CERT [POOL...] [--time T]        the issuer chain of CERT over the certificates of POOL\n"
        "  crl CRL [CERT ISSUER] [--time T]       a CRL, and whether it revokes CERT\n"
        "  ocsp RESPONSE [CERT ISSUER] [--time T] an OCSP response, and what it says of CERT\n"
        "  verify KEY SIGNATURE DATA --scheme pkcs1|pss|ecdsa|ed25519 [--digest D] [--mgf1 D] [--salt N]\n"
        "         [--prehashed]                   a signature over DATA (exit code 2 when it does not verify)\n"
        "  cms SIGNATURE [CONTENT]                a CMS SignedData and its signer checked (exit code 2 when not)\n"
        "  timestamp TOKEN | RESPONSE --request TSQ  an RFC 3161 token, or a response checked against its request\n"
        "  identity FILE < PASSWORD               a PKCS #12 digital ID (password on standard input)\n"
        "  store                                  the identities of the certificate folder\n"
        "  sign IN OUT --id FILE | --store KEY    IN signed into OUT (written only when signing succeeds); the\n"
        "       [--field NAME | --page N --rect X0,Y0,X1,Y1 [--name NAME]]   ID's password on standard input,\n"
        "       [--certify P] [--reason T] [--location T] [--contact T]      then with --doc-password the\n"
        "       [--graphic FILE] [--time D:...] [--doc-password]             document's; pages count from 1\n"
        "  validate FILE [--trust CERT]... [--json]  every signature of FILE checked (a password on standard\n"
        "                                         input when the document needs one)\n"
        "Times are 2024-01-02T03:04:05Z or PDF dates; the default is now.\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    const std::pair<const char*, std::function<int(std::vector<std::string>)>> commands[] = {
        {"cert", cert_command}, {"chain", chain_command}, {"crl", crl_command},
        {"ocsp", ocsp_command}, {"verify", verify_command}, {"cms", cms_command},
        {"timestamp", timestamp_command}, {"identity", identity_command}, {"store", store_command},
        {"sign", sign_command}, {"validate", validate_command},
    };
    try {
        for (const auto& [name, run] : commands)
            if (command == name) return run(std::move(args));
    } catch (const Failure& f) {
        std::fprintf(stderr, "ztsign: %s\n", f.message.c_str());
        if (!f.usage) return 1;
        usage();
        return 2;
    }
    usage();
    return 2;
}
