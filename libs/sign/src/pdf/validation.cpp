#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "zantorel/annot/pages.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/xref.hpp"
#include "zantorel/sign/chain.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/known_reading.hpp"
#include "zantorel/sign/pdf_lookups.hpp"
#include "zantorel/sign/revocation.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/timestamp.hpp"
#include "zantorel/sign/validation.hpp"

#include "written_signature.hpp"

namespace zantorel::sign {

namespace {

constexpr std::string_view kUnsupported = "Zantorel can't check this signature yet: {}.";

bool is_white(Byte b) { return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' '; }

bool only_white_after(base::ByteView file, std::uint64_t end) {
    if (end >= file.size()) return true;
    return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(end), file.end(), is_white);
}

ValidationMessage line(std::string_view text) { return ValidationMessage(text); }
ValidationMessage detail_line(std::string_view text, std::string detail) {
    return ValidationMessage::with_args(text, MessageArgs::detail(std::move(detail)));
}

// The byte range of a signature or timestamp as checked against the file.
struct ByteRange {
    std::uint64_t b = 0;  // length of the first range
    std::uint64_t c = 0;  // start of the second
    std::uint64_t end = 0;
    ByteVec contents;
};

struct RangeTexts {
    std::string_view no_range;
    std::string_view mismatch;
    std::string_view not_exact;
    std::string_view not_hex;
};

constexpr RangeTexts kSignatureRangeTexts = {
    "The signature has no valid byte range.", "The signature's byte range does not match the file.",
    "The signature's byte range does not exclude exactly its contents.", "The signature contents are not hexadecimal."};
constexpr RangeTexts kTimestampRangeTexts = {
    "The timestamp has no valid byte range.", "The timestamp's byte range does not match the file.",
    "The timestamp's byte range does not exclude exactly its contents.", "The timestamp contents are not hexadecimal."};

std::uint64_t to_u64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

// The range checks, in order; the first failure is the report's and ends the checks.
std::optional<ByteRange> check_byte_range(const std::optional<std::vector<double>>& numbers, base::ByteView file,
                                          SignatureReport& report, const RangeTexts& texts) {
    if (!numbers || numbers->size() != 4 ||
        std::any_of(numbers->begin(), numbers->end(), [](double n) { return n < 0 || std::isnan(n); })) {
        report.add_failure(line(texts.no_range));
        return std::nullopt;
    }
    const std::uint64_t a = to_u64((*numbers)[0]);
    ByteRange range{to_u64((*numbers)[1]), to_u64((*numbers)[2]), 0, {}};
    const std::uint64_t d = to_u64((*numbers)[3]);
    const bool overflow = range.c > UINT64_MAX - d;
    range.end = overflow ? UINT64_MAX : range.c + d;
    if (a != 0 || range.c < range.b || range.c - range.b < 2 || overflow || range.end > file.size()) {
        report.add_failure(line(texts.mismatch));
        return std::nullopt;
    }
    if (file[range.b] != '<' || file[range.c - 1] != '>') {
        report.add_failure(line(texts.not_exact));
        return std::nullopt;
    }
    ByteVec digits;
    digits.reserve(range.c - range.b);
    for (std::uint64_t i = range.b + 1; i + 1 < range.c; ++i)
        if (!is_white(file[i]) || file[i] == 0) digits.push_back(file[i]);
    auto decoded = decode_hex_text(digits);
    if (!decoded) {
        report.add_failure(line(texts.not_hex));
        return std::nullopt;
    }
    range.contents = std::move(*decoded);
    return range;
}

std::optional<ByteRange> check_byte_range(const cos::Document& document, const cos::Dictionary& dictionary,
                                          base::ByteView file, SignatureReport& report, const RangeTexts& texts) {
    return check_byte_range(number_array(document, dictionary, "ByteRange"), file, report, texts);
}

// The revision a signature was written in: the cross-reference sections of the file as
// it stood at the end of the byte range. Damage can hide some of them from the reader
// (a broken older table makes it rebuild the index, which keeps no sections), so the
// sections the update chain of those bytes names count too: damage never renumbers a
// signature, and text that merely looks like the end of an update never does either.
std::uint64_t revision_of(const std::optional<cos::Document>& version, const cos::Document& document,
                          base::ByteView file, std::uint64_t end) {
    const std::uint64_t sections = version ? version->xref_sections().size() : 0;
    if (sections > 0 && !version->xref_chain_stopped()) return sections;
    const base::ByteView signed_bytes = file.first(static_cast<std::size_t>(std::min<std::uint64_t>(end, file.size())));
    const std::uint64_t named = cos::named_xref_sections(signed_bytes, document.decode_limit(), document.header_offset());
    return std::max<std::uint64_t>({1, sections, named});
}

std::optional<cos::Dictionary> dss_dictionary(const cos::Document& document) {
    const cos::Object* root = document.trailer().get("Root");
    if (!root) return std::nullopt;
    const cos::ObjectRef catalog = document.resolve(*root);
    const cos::Dictionary* dictionary = catalog ? catalog->as_dictionary() : nullptr;
    const cos::Object* dss = dictionary ? dictionary->get("DSS") : nullptr;
    if (!dss) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*dss);
    const cos::Dictionary* out = resolved ? resolved->as_dictionary() : nullptr;
    if (!out) return std::nullopt;
    return *out;
}

ChangeVerdict judge_changes(const ValidationInput& input, std::uint64_t signed_end, bool docmdp, int level) {
    if (only_white_after(input.file.view(), signed_end)) return {};
    const auto version = input.cache.open_signed_version(input.file, signed_end, input.password);
    return classify_changes_since_signing(input.document, version ? &*version : nullptr, docmdp, level);
}

struct ChangeTexts {
    std::string_view unchanged;
    std::string_view permitted;
    std::string_view not_permitted;
};

constexpr ChangeTexts kSignatureChangeTexts = {
    "This document has not been modified since this signature was applied.",
    "The document has been modified since this signature was applied, but the changes are permitted ({}).",
    "The document has been altered since this signature was applied in ways it does not permit ({})."};
constexpr ChangeTexts kTimestampChangeTexts = {
    "This document has not been modified since this timestamp was applied.",
    "The document has been modified since this timestamp was applied, but the changes are permitted ({}).",
    "The document has been altered since this timestamp was applied in ways it does not permit ({})."};

// The one line on the report's change verdict; the caller settles the status.
void add_change_line(SignatureReport& report, const ChangeTexts& texts) {
    const MessageArgs categories = MessageArgs::list(report.changes.categories);
    switch (report.changes.kind) {
    case ChangeVerdict::Kind::Unchanged: report.add_note(line(texts.unchanged)); break;
    case ChangeVerdict::Kind::Permitted:
        report.add_note(ValidationMessage::with_args(texts.permitted, categories));
        break;
    case ChangeVerdict::Kind::NotPermitted:
        report.add_note(ValidationMessage::with_args(texts.not_permitted, categories));
        break;
    }
}

// The revocation lines; whether the status was decided (revoked).
bool check_revocation(const ValidationInput& input, SignatureReport& report, const Certificate& signer,
                      const Certificate& issuer, const UtcTime& time) {
    const auto dss = dss_dictionary(input.document);
    if (!dss) return false;
    std::vector<std::string> sources;
    bool good = false;
    std::optional<DerTime> revoked;
    for (const ByteVec& data : dss_stream_data(*dss, input.document, "CRLs")) {
        auto crl = parse_crl(data);
        if (!crl) continue;
        sources.emplace_back("CRL");
        const RevocationStatus status = crl_status(*crl, signer, issuer, time);
        if (status.kind() == RevocationStatus::Kind::Good) good = true;
        if (status.kind() == RevocationStatus::Kind::Revoked) {
            revoked = status.revocation_time();
            break;
        }
    }
    if (!revoked) {
        for (const ByteVec& data : dss_stream_data(*dss, input.document, "OCSPs")) {
            auto response = parse_ocsp_response(data);
            if (!response) continue;
            sources.emplace_back("OCSP");
            const RevocationStatus status = ocsp_status(*response, signer, issuer, time);
            if (status.kind() == RevocationStatus::Kind::Good) good = true;
            if (status.kind() == RevocationStatus::Kind::Revoked) {
                revoked = status.revocation_time();
                break;
            }
        }
    }
    if (revoked) {
        std::string text;
        for (const std::string& source : sources) text += source + ", ";
        text += report_time_text(*revoked);
        report.add_failure(ValidationMessage::with_args("The signer's certificate has been revoked ({}).",
                                                        MessageArgs::text(std::move(text))));
        return true;
    }
    if (good)
        report.add_note(line("The document's embedded revocation information shows that the signer's certificate "
                             "has not been revoked."));
    return false;
}

// The widget page table: annotation id to the last page whose /Annots lists it.
struct PageTable {
    std::vector<cos::ObjectId> pages;
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::uint32_t> annotations;
};

PageTable page_table(const cos::Document& document) {
    PageTable table;
    auto pages = annot::annot_page_ids(document);
    if (!pages) return table;
    table.pages = std::move(*pages);
    for (std::uint32_t i = 0; i < table.pages.size(); ++i) {
        const cos::ObjectRef page = document.get_object(table.pages[i].number);
        const cos::Dictionary* dictionary = page ? page->as_dictionary() : nullptr;
        const cos::Object* annots = dictionary ? dictionary->get("Annots") : nullptr;
        if (!annots) continue;
        const cos::ObjectRef array = document.resolve(*annots);
        if (!array || !array->as_array()) continue;
        for (const cos::Object& element : *array->as_array())
            if (auto id = element.as_reference()) table.annotations[{id->number, id->generation}] = i;
    }
    return table;
}

void place_report(const cos::Document& document, const PageTable& table, const SignatureField& field,
                  SignatureReport& report) {
    if (field.widgets.empty()) return;
    const SignatureWidget& widget = field.widgets.front();
    if (widget.id) {
        if (auto hit = table.annotations.find({widget.id->number, widget.id->generation});
            hit != table.annotations.end())
            report.page = hit->second;
    }
    if (!report.page) {
        if (auto page = widget.dictionary.get_reference("P")) {
            auto at = std::find(table.pages.begin(), table.pages.end(), *page);
            if (at != table.pages.end()) report.page = static_cast<std::uint32_t>(at - table.pages.begin());
        }
    }
    const auto rect = dict_numbers(document, widget.dictionary, "Rect");
    if (rect && rect->size() == 4) {
        const auto& r = *rect;
        report.rectangle = std::array<double, 4>{std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]),
                                                 std::max(r[1], r[3])};
        report.visible = (*report.rectangle)[2] - (*report.rectangle)[0] > 0.5 &&
                         (*report.rectangle)[3] - (*report.rectangle)[1] > 0.5;
    }
}

// A text entry of the signature dictionary; blank reads as absent.
std::optional<std::string> text_entry(const cos::Document& document, const cos::Dictionary& dictionary,
                                      std::string_view key) {
    auto text = signature_text_entry(document, dictionary, key);
    if (!text || base::trim_white_space(*text).empty()) return std::nullopt;
    return text;
}

void read_texts(const cos::Document& document, const cos::Dictionary& dictionary, SignatureReport& report) {
    report.signing_time_text = text_entry(document, dictionary, "M");
    report.reason = text_entry(document, dictionary, "Reason");
    report.location = text_entry(document, dictionary, "Location");
    report.contact_info = text_entry(document, dictionary, "ContactInfo");
    report.signer_name = text_entry(document, dictionary, "Name");
    if (auto sub_filter = dictionary.get_name("SubFilter"))
        report.sub_filter = base::utf8_lossy(*sub_filter);
}

void read_certification(const cos::Document& document, const cos::Dictionary& dictionary, SignatureReport& report) {
    const cos::Object* reference = dictionary.get("Reference");
    if (!reference) return;
    const cos::ObjectRef array = document.resolve(*reference);
    if (!array || !array->as_array()) return;
    for (const cos::Object& element : *array->as_array()) {
        const cos::ObjectRef resolved = document.resolve(element);
        const cos::Dictionary* entry = resolved ? resolved->as_dictionary() : nullptr;
        if (!entry) continue;
        report.certified = true;
        report.permission_level = 2;
        const cos::Object* params = entry->get("TransformParams");
        const cos::ObjectRef resolved_params = params ? document.resolve(*params) : nullptr;
        const cos::Dictionary* p = resolved_params ? resolved_params->as_dictionary() : nullptr;
        if (p) {
            if (auto level = p->get_integer("P"))
                report.permission_level = *level < 2 ? 1 : *level > 3 ? 3 : static_cast<int>(*level);
        }
        return;
    }
}

void validate_legacy_rsa_sha1(const ValidationInput& input, const cos::Dictionary& dictionary, SignatureReport& report,
                              const ByteRange& range) {
    std::vector<Certificate> pool;
    if (const cos::Object* cert = dictionary.get("Cert")) {
        const cos::ObjectRef value = input.document.resolve(*cert);
        const auto take = [&](const cos::Object& element) {
            const cos::ObjectRef resolved = input.document.resolve(element);
            const cos::PdfString* string = resolved ? resolved->as_string() : nullptr;
            if (!string) return;
            const std::string& bytes = string->bytes;
            if (auto parsed = Certificate::from_der(ByteView(reinterpret_cast<const Byte*>(bytes.data()), bytes.size())))
                pool.push_back(std::move(*parsed));
        };
        if (value && value->as_string()) take(*value);
        else if (value && value->as_array())
            for (const cos::Object& element : *value->as_array()) take(element);
    }
    if (pool.empty()) {
        report.add_failure(line("The signer's certificate is not in the signature."));
        return;
    }
    const Certificate signer = pool.front();
    // The placeholder's zero padding follows the value.
    auto element = read_der_element(range.contents, true);
    SignResult<DerOctets> value = element ? read_octet_string(element->element, "signature")
                                          : SignResult<DerOctets>(std::unexpected(element.error()));
    if (!value) {
        report.add_failure(detail_line("The signature could not be read ({}).", value.error().message()));
        return;
    }
    report.algorithm = signer.public_key.name() + " with SHA-1";
    report.signer_name = signer.subject.display_name();
    // Only an RSA key can make this kind of value; any other would merely fail to
    // verify and read as a corrupted document.
    if (signer.public_key.kind() != KeyAlgorithm::Kind::Rsa) {
        report.certificate = signer;
        report.mark_unsupported("a legacy adbe.x509.rsa_sha1 signature with a " + signer.public_key.name() + " key");
        return;
    }
    const ByteVec digest = input.cache.range_digest(DigestAlgorithm::Sha1, input.file, range.b, range.c, range.end);
    Notes notes;
    SignatureAlgorithm scheme;
    scheme.scheme = SignatureAlgorithm::Scheme::RsaPkcs1v15;
    scheme.digest = DigestAlgorithm::Sha1;
    auto verified = verify_digest_signature(signer.public_key, scheme, DigestAlgorithm::Sha1, digest, value->view(), notes);
    if (!verified || !*verified) report.certificate = signer;
    if (!verified) {
        if (verified.error().kind() == SignError::Kind::NotSupported) report.mark_unsupported(verified.error().text());
        else report.add_failure(detail_line("The signature could not be verified ({}).", verified.error().message()));
        return;
    }
    if (!*verified) {
        report.add_failure(line("The document has been altered or corrupted since the signature was applied."));
        return;
    }
    for (const std::string& note : notes) report.add_note(line(note));
    report.add_note(line("The signature uses the legacy adbe.x509.rsa_sha1 format."));
    report.add_note(line(kSha1Note));
    finish_signature_report(input, report, range.end, signer, pool, std::nullopt, std::nullopt);
}

void validate_document_timestamp(const ValidationInput& input, const cos::Dictionary& dictionary,
                                 SignatureReport& report) {
    report.signing_time_text = signature_text_entry(input.document, dictionary, "M");
    const auto range = check_byte_range(input.document, dictionary, input.file.view(), report, kTimestampRangeTexts);
    if (!range) return;
    report.signed_length = range->end;
    const auto version = input.cache.open_signed_version(input.file, range->end, input.password);
    report.revision = revision_of(version, input.document, input.file.view(), range->end);
    auto info = verify_timestamp_token(range->contents);
    if (!info) {
        report.add_failure(detail_line("The timestamp token could not be read ({}).", info.error().message()));
        return;
    }
    report.digest_algorithm = info->imprint_algorithm;
    report.timestamp_time = info->generation_time;
    report.algorithm = "RFC 3161 timestamp (" + std::string(info->imprint_algorithm.name()) + ")";
    const ByteVec digest = input.cache.range_digest(info->imprint_algorithm, input.file, range->b, range->c, range->end);
    if (digest != info->imprint_digest) {
        report.add_failure(line("The document has been altered or corrupted since the timestamp was applied."));
        return;
    }
    const std::optional<Certificate> authority = cms_signer_certificate(info->token);
    if (authority) {
        report.signer_name = authority->subject.display_name();
        report.certificate = *authority;
        if (!authority->valid_at(info->generation_time)) {
            report.status = SignatureStatus::Unknown;
            report.add_note(line("The timestamp authority's certificate was not valid at the time of timestamping."));
        }
    }
    if (only_white_after(input.file.view(), range->end)) {
        report.changes = {};
    } else {
        report.changes = classify_changes_since_signing(input.document, version ? &*version : nullptr, false, 3);
    }
    add_change_line(report, kTimestampChangeTexts);
    if (report.changes.kind == ChangeVerdict::Kind::NotPermitted) report.status = SignatureStatus::Invalid;
    if (report.status == SignatureStatus::Invalid) return;
    std::vector<Certificate> pool = cms_certificates(info->token);
    pool.insert(pool.end(), input.trusted.begin(), input.trusted.end());
    if (!tsa_chain_trusted(authority, pool, info->generation_time, input.trusted)) {
        report.status = SignatureStatus::Unknown;
        report.add_note(line("The timestamp token is valid, but the timestamp authority is not in your list of "
                             "trusted certificates."));
    } else if (tsa_certificate_valid_at(authority, info->generation_time)) {
        report.status = SignatureStatus::Valid;
        report.add_note(line("The timestamp token is valid and its authority is trusted."));
    } else {
        report.status = SignatureStatus::Unknown;
    }
}

// An ordinary (CMS) signature from its contents to the hand-over.
void validate_cms_signature(const ValidationInput& input, SignatureReport& report, const ByteRange& range) {
    auto parsed = parse_signed_data(range.contents);
    if (!parsed) {
        if (parsed.error().kind() == SignError::Kind::NotSupported) report.mark_unsupported(parsed.error().text());
        else report.add_failure(detail_line("The signature could not be read ({}).", parsed.error().message()));
        return;
    }
    const SignedData& signed_data = *parsed;
    const SignerInfo& signer = signed_data.signer;
    for (const std::string& note : signed_data.notes) report.add_note(line(note));
    report.digest_algorithm = signer.digest_algorithm;
    report.embedded_timestamp = signer.has_timestamp_attribute;

    std::optional<UtcTime> untrusted_time;
    if (signer.has_timestamp_attribute) {
        auto info = signer.timestamp_token ? verify_timestamp_token(*signer.timestamp_token)
                                           : SignResult<TimestampInfo>(std::unexpected(
                                                 SignError::malformed("the timestamp attribute holds no token")));
        if (!info) {
            report.add_note(
                detail_line("The signature's timestamp token could not be verified ({}).", info.error().message()));
        } else if (info->imprint_algorithm.digest({ByteView(signer.signature)}) != info->imprint_digest) {
            report.add_note(line("The signature's timestamp token does not cover the signature value."));
        } else {
            std::vector<Certificate> pool = cms_certificates(info->token);
            pool.insert(pool.end(), input.trusted.begin(), input.trusted.end());
            const auto authority = cms_signer_certificate(info->token);
            if (timestamp_authority_trusted(authority, info->generation_time, pool, input.trusted))
                report.timestamp_time = info->generation_time;
            else
                untrusted_time = info->generation_time;
        }
    }

    ByteVec to_sign;
    if (signed_data.content) {
        const ByteVec sha1 = input.cache.range_digest(DigestAlgorithm::Sha1, input.file, range.b, range.c, range.end);
        if (sha1 != *signed_data.content) {
            report.add_failure(line("The document has been altered or corrupted since the signature was applied."));
            return;
        }
        to_sign = signer.digest_algorithm.digest({ByteView(*signed_data.content)});
    } else {
        to_sign = input.cache.range_digest(signer.digest_algorithm, input.file, range.b, range.c, range.end);
    }
    if (signer.message_digest && *signer.message_digest != to_sign) {
        report.add_failure(line("The document has been altered or corrupted since the signature was applied."));
        return;
    }
    const Certificate* certificate = find_signer_certificate(signed_data);
    if (!certificate) {
        report.add_failure(line("The signer's certificate is not in the signature."));
        return;
    }
    const DigestAlgorithm named = signer.signature_algorithm.digest.value_or(signer.digest_algorithm);
    report.algorithm = certificate->public_key.name() + " with " + std::string(named.name());
    report.signer_name = certificate->subject.display_name();
    Notes notes;
    auto verified = verify_signer(signer, *certificate, to_sign, notes);
    if (!verified || !*verified) {
        report.certificate = *certificate;
        if (!verified && verified.error().kind() == SignError::Kind::NotSupported)
            report.mark_unsupported(verified.error().text());
        else if (!verified)
            report.add_failure(detail_line("The signature could not be checked ({}).", verified.error().message()));
        else
            report.add_failure(
                line("The signature value does not match the signer's certificate: the signature is corrupt."));
        return;
    }
    for (const std::string& note : notes) report.add_note(line(note));
    std::optional<UtcTime> signing_time;
    if (signer.signing_time) signing_time = *signer.signing_time;
    finish_signature_report(input, report, range.end, *certificate, signed_data.certificates, signing_time,
                            untrusted_time);
}

// The signed length and the revision of a signature whose byte range checked out.
void record_signed_range(const ValidationInput& input, const ByteRange& range, SignatureReport& report) {
    report.signed_length = range.end;
    report.revision = revision_of(input.cache.open_signed_version(input.file, range.end, input.password),
                                  input.document, input.file.view(), range.end);
}

void validate_signature_dictionary(const ValidationInput& input, const cos::Dictionary& dictionary,
                                   SignatureReport& report) {
    read_texts(input.document, dictionary, report);
    read_certification(input.document, dictionary, report);
    const auto range = check_byte_range(input.document, dictionary, input.file.view(), report, kSignatureRangeTexts);
    if (!range) return;
    record_signed_range(input, *range, report);
    if (report.sub_filter == "adbe.x509.rsa_sha1") {
        validate_legacy_rsa_sha1(input, dictionary, report, *range);
        return;
    }
    validate_cms_signature(input, report, *range);
}

// A signature whose dictionary could not be read: judged from its byte range and
// contents as the file holds them.
void validate_unreadable_signature(const ValidationInput& input, const WrittenSignature& written,
                                   SignatureReport& report) {
    const auto range = check_byte_range(written.byte_range, input.file.view(), report, kSignatureRangeTexts);
    if (!range) return;
    record_signed_range(input, *range, report);
    validate_cms_signature(input, report, *range);
}

SignatureReport document_timestamp_report(std::string name) {
    SignatureReport report;
    report.field_name = std::move(name);
    report.has_signature = true;
    report.sub_filter = "ETSI.RFC3161";
    report.document_timestamp = true;
    report.embedded_timestamp = true;
    return report;
}

}  // namespace

std::string_view status_name(SignatureStatus status) noexcept {
    switch (status) {
    case SignatureStatus::Valid: return "valid";
    case SignatureStatus::Unknown: return "unknown";
    case SignatureStatus::Invalid: return "invalid";
    }
    return "unknown";
}

void SignatureReport::add_failure(ValidationMessage message) {
    messages.push_back(std::move(message));
    status = SignatureStatus::Invalid;
}

void SignatureReport::add_note(ValidationMessage message) { messages.push_back(std::move(message)); }

void SignatureReport::mark_unsupported(std::string detail) {
    status = SignatureStatus::Unknown;
    messages.push_back(ValidationMessage::with_args(kUnsupported, MessageArgs::detail(std::move(detail))));
}

std::string report_time_text(const UtcTime& t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04u.%02u.%02u %02u:%02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

bool tsa_certificate_valid_at(const std::optional<Certificate>& certificate, const UtcTime& time) {
    return certificate && certificate->valid_at(time);
}

bool tsa_chain_trusted(const std::optional<Certificate>& certificate, std::span<const Certificate> pool,
                       const UtcTime& time, std::span<const Certificate> trusted) {
    if (!certificate) return false;
    const IssuerChain chain = build_chain(*certificate, pool, time);
    return std::any_of(chain.chain.begin(), chain.chain.end(), [&](const Certificate& c) {
        return std::any_of(trusted.begin(), trusted.end(), [&](const Certificate& t) { return t.der == c.der; });
    });
}

bool timestamp_authority_trusted(const std::optional<Certificate>& certificate, const UtcTime& time,
                                 std::span<const Certificate> pool, std::span<const Certificate> trusted) {
    return tsa_certificate_valid_at(certificate, time) && tsa_chain_trusted(certificate, pool, time, trusted);
}

std::vector<ByteVec> dss_stream_data(const cos::Dictionary& dss, const cos::Document& document, std::string_view key) {
    std::vector<ByteVec> out;
    const cos::Object* entry = dss.get(key);
    if (!entry) return out;
    const cos::ObjectRef array = document.resolve(*entry);
    if (!array || !array->as_array()) return out;
    std::uint64_t total = 0;
    std::size_t streams = 0;
    for (const cos::Object& element : *array->as_array()) {
        if (streams >= kMaxDssStreams || total >= kMaxDssBytesPerKey) break;
        const cos::ObjectRef resolved = document.resolve(element);
        const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream) continue;
        ++streams;
        const std::uint64_t limit = std::min(kMaxDssStreamBytes, kMaxDssBytesPerKey - total);
        auto data = stream->decoded_data_limited(limit);
        if (!data) continue;
        total += data->size();
        out.push_back(std::move(*data));
    }
    return out;
}

void finish_signature_report(const ValidationInput& input, SignatureReport& report, std::uint64_t signed_end,
                             const Certificate& signer, std::span<const Certificate> signature_certificates,
                             std::optional<UtcTime> signing_time, std::optional<UtcTime> unverified_timestamp) {
    if (!signing_time && report.signing_time_text) signing_time = pdf_date_to_der_time(*report.signing_time_text);
    report.claimed_time = signing_time;
    const std::optional<UtcTime> check_time = report.timestamp_time ? report.timestamp_time : signing_time;

    std::vector<Certificate> pool(signature_certificates.begin(), signature_certificates.end());
    pool.insert(pool.end(), input.trusted.begin(), input.trusted.end());
    IssuerChain chain = build_chain(signer, pool, check_time);
    const bool trusted = std::any_of(chain.chain.begin(), chain.chain.end(), [&](const Certificate& c) {
        return std::any_of(input.trusted.begin(), input.trusted.end(), [&](const Certificate& t) { return t.der == c.der; });
    });
    report.chain = chain.chain;
    report.certificate = signer;
    if (chain.last_rejection && !trusted) report.add_note(*chain.last_rejection);

    bool decided = false;
    if (check_time) {
        const Certificate& issuer = report.chain.size() >= 2 ? report.chain[1] : signer;
        decided = check_revocation(input, report, signer, issuer, *check_time);
    }

    report.changes = judge_changes(input, signed_end, report.certified, report.permission_level);
    add_change_line(report, kSignatureChangeTexts);
    if (report.changes.kind == ChangeVerdict::Kind::NotPermitted) {
        report.status = SignatureStatus::Invalid;
        decided = true;
    }

    if (check_time && !signer.valid_at(*check_time)) {
        report.add_note(line("The signer's certificate was not valid at the time of signing."));
        if (!decided) report.status = SignatureStatus::Unknown;
        decided = true;
    }
    if (auto unfit = check_signer_certificate(signer)) {
        report.add_note(*unfit);
        if (!decided) report.status = SignatureStatus::Unknown;
        decided = true;
    }
    if (trusted) {
        report.add_note(line("The signer's identity is valid."));
    } else {
        report.add_note(line("The signer's identity is unknown because it has not been included in your list of "
                             "trusted certificates and none of its parent certificates are trusted certificates."));
    }
    if (!decided) report.status = trusted ? SignatureStatus::Valid : SignatureStatus::Unknown;

    report.add_note(line(report.embedded_timestamp ? "The signature includes an embedded timestamp."
                                                   : "Signing time is from the clock on the signer's computer."));
    if (report.timestamp_time) {
        report.add_note(ValidationMessage::with_args(
            "The embedded timestamp token is valid and its authority is trusted; trusted time is {}.",
            MessageArgs::text(report_time_text(*report.timestamp_time))));
    } else if (unverified_timestamp) {
        report.add_note(ValidationMessage::with_args(
            "The signature carries an unverified timestamp ({}): the timestamp authority is not in your list of "
            "trusted certificates, so the signing time claimed by the signer is used instead.",
            MessageArgs::text(report_time_text(*unverified_timestamp))));
    }
}

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& file,
                                                 std::span<const Certificate> trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password) {
    return validate_signatures(document, file, trusted, cache, password, KnownReading{});
}

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& file,
                                                 std::span<const Certificate> trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password,
                                                 const KnownReading& known) {
    const ValidationInput input{document, file, trusted, cache, password};
    std::vector<SignatureReport> reports;
    // The fields and the objects that may be document timestamps are read side by
    // side: the object scan reads every object of the document. The page table only
    // places the fields' reports.
    std::optional<PageTable> table;
    std::vector<SignatureField> fields;
    std::vector<cos::ObjectId> timestamps;
    const auto read_fields = [&] {
        fields = known.loaded ? signature_fields(document, *known.loaded) : signature_fields(document);
        if (!fields.empty()) table = page_table(document);
    };
    if (known.document_timestamps) {
        read_fields();
        timestamps = known.document_timestamps();
    } else {
        base::run_beside(2, [&](std::size_t part) {
            if (part == 0)
                read_fields();
            else
                timestamps = cache.discover_document_timestamps(document);
        });
    }
    std::set<std::pair<std::uint32_t, std::uint16_t>> referenced;
    for (const SignatureField& field : fields) {
        if (auto v = field.dictionary.get_reference("V")) referenced.insert({v->number, v->generation});
        SignatureReport report;
        report.field_name = field.name;
        place_report(document, *table, field, report);
        const auto dictionary = field_signature_dictionary(document, field);
        const auto unreadable = dictionary ? std::nullopt : unreadable_signature(document, field);
        report.has_signature = dictionary || unreadable;
        if (unreadable) {
            validate_unreadable_signature(input, *unreadable, report);
        } else if (dictionary) {
            if (is_document_timestamp(*dictionary)) {
                report.sub_filter = "ETSI.RFC3161";
                report.document_timestamp = true;
                report.embedded_timestamp = true;
                validate_document_timestamp(input, *dictionary, report);
            } else {
                validate_signature_dictionary(input, *dictionary, report);
            }
        }
        reports.push_back(std::move(report));
    }
    for (const cos::ObjectId& id : timestamps) {
        if (referenced.contains({id.number, id.generation})) continue;
        auto loaded = document.load_object(id.number);
        if (!loaded || !*loaded) continue;
        const cos::Dictionary* dictionary = (*loaded)->as_dictionary();
        if (!dictionary || !is_document_timestamp(*dictionary) || !dictionary->contains_key("ByteRange")) continue;
        SignatureReport report = document_timestamp_report("DocumentTimestamp");
        validate_document_timestamp(input, *dictionary, report);
        reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace zantorel::sign
