// Checking the signatures of a document: every signature field and every document
// timestamp outside the fields becomes one report with its status and its lines. The
// run never fails: each problem is a sentence in the report of the signature concerned.
//
// Only what the file holds is used: the byte ranges, the CMS values, the certificates
// that travel with them and the document security store. Trust comes from the caller's
// list of certificates alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/algorithms.hpp"
#include "zantorel/sign/validation_message.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

using UtcTime = DerTime;

enum class SignatureStatus : std::uint8_t { Valid, Unknown, Invalid };
std::string_view status_name(SignatureStatus status) noexcept;  // "valid", "unknown", "invalid"

struct ChangeVerdict {
    enum class Kind : std::uint8_t { Unchanged, Permitted, NotPermitted };
    Kind kind = Kind::Unchanged;
    std::vector<std::string> categories;  // in the order found, each once

    friend bool operator==(const ChangeVerdict&, const ChangeVerdict&) = default;
};

// The change categories, in the words of the report lines.
inline constexpr std::string_view kPageContent = "page content";
inline constexpr std::string_view kPagesAddedOrRemoved = "pages added or removed";
inline constexpr std::string_view kLinks = "links";
inline constexpr std::string_view kFormFill = "form fill";
inline constexpr std::string_view kMetadata = "metadata";
inline constexpr std::string_view kDocumentStructure = "document structure";
inline constexpr std::string_view kComments = "comments";
inline constexpr std::string_view kSignatureChange = "signature";
inline constexpr std::string_view kSecurityStore = "document security store";
inline constexpr std::string_view kOtherChanges = "other changes";
inline constexpr std::string_view kSignedVersionUnreadable = "the signed version could not be read";

struct SignatureReport {
    std::string field_name;  // "DocumentTimestamp" for a timestamp outside any field
    std::optional<std::uint32_t> page;
    std::optional<std::array<double, 4>> rectangle;  // x0 y0 x1 y1, normalised
    bool visible = false;
    bool has_signature = false;
    bool document_timestamp = false;
    bool embedded_timestamp = false;
    bool certified = false;
    int permission_level = 2;
    std::optional<std::string> signer_name;
    std::optional<std::string> signing_time_text;
    std::optional<std::string> reason;
    std::optional<std::string> location;
    std::optional<std::string> contact_info;
    std::optional<std::string> sub_filter;
    std::optional<std::string> algorithm;
    std::optional<DigestAlgorithm> digest_algorithm;
    std::uint64_t signed_length = 0;
    std::uint64_t revision = 0;
    std::optional<Certificate> certificate;
    std::vector<Certificate> chain;
    std::optional<UtcTime> claimed_time;
    std::optional<UtcTime> timestamp_time;
    ChangeVerdict changes;
    std::vector<ValidationMessage> messages;
    SignatureStatus status = SignatureStatus::Unknown;

    void add_failure(ValidationMessage message);
    void add_note(ValidationMessage message);
    // Status Unknown and "Zantorel can't check this signature yet: {}." with the text.
    void mark_unsupported(std::string detail);
};

// Kept by the engine for one open document and handed to each of its validations, on
// any thread: digests of signed byte ranges, the signed versions opened, and the list
// of document timestamps outside fields. Each store has a lock of its own, none held
// while hashing or parsing; a store whose holder threw is bypassed from then on.
class ValidationCache {
public:
    static constexpr std::size_t kMaxDigests = 64;
    static constexpr std::size_t kMaxVersions = 8;
    static constexpr std::size_t kMaxMemoIds = 4096;

    ValidationCache();
    ~ValidationCache();
    ValidationCache(const ValidationCache&) = delete;
    ValidationCache& operator=(const ValidationCache&) = delete;

    // Digest of file[0, b) then file[c, e); e within the file.
    ByteVec range_digest(DigestAlgorithm algorithm, const base::SharedBytes& file, std::uint64_t b, std::uint64_t c,
                         std::uint64_t e);
    // The document opened from the first n bytes (with the password given, which
    // does not enter the key); none when they can't be opened.
    std::optional<cos::Document> open_signed_version(const base::SharedBytes& file, std::uint64_t n,
                                                     const std::optional<std::string>& password = std::nullopt);
    // Ascending candidate ids of document timestamps outside the fields. A scan of every
    // object takes those in `loaded` (an earlier walk's) as they are.
    std::vector<cos::ObjectId> discover_document_timestamps(const cos::Document& document,
                                                            const LoadedObjects* loaded = nullptr);

    // What the stores did, for tests and benches.
    struct Counts {
        std::size_t digests_computed = 0;
        std::size_t versions_opened = 0;
        std::size_t fingerprints_computed = 0;
        std::size_t full_scans = 0;
        std::size_t objects_examined = 0;
        std::size_t digest_entries = 0;
        std::size_t version_entries = 0;
        bool memo_stored = false;
    };
    Counts counts() const;

private:
    struct State;
    ByteVec fingerprint(const base::SharedBytes& file, std::uint64_t n);
    std::unique_ptr<State> state_;
};

// The whole run: reports of the fields in form order, then of the document timestamps
// outside fields in ascending object number. `password` opens signed versions of an
// encrypted file.
std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& file,
                                                 std::span<const Certificate> trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password = std::nullopt);

// --- the steps, for their own tests -------------------------------------------------

// Whether a timestamp authority is trusted at the time it states: a certificate valid
// then whose issuer chain from the pool holds a certificate whose DER is trusted.
bool tsa_certificate_valid_at(const std::optional<Certificate>& certificate, const UtcTime& time);
bool tsa_chain_trusted(const std::optional<Certificate>& certificate, std::span<const Certificate> pool,
                       const UtcTime& time, std::span<const Certificate> trusted);
bool timestamp_authority_trusted(const std::optional<Certificate>& certificate, const UtcTime& time,
                                 std::span<const Certificate> pool, std::span<const Certificate> trusted);

// Limits of the revocation streams read from a document security store.
inline constexpr std::uint64_t kMaxDssStreamBytes = 2 * 1024 * 1024 + 1;
inline constexpr std::size_t kMaxDssStreams = 1000;
inline constexpr std::uint64_t kMaxDssBytesPerKey = 64ull * 1024 * 1024;
// The decoded streams under /CRLs or /OCSPs, in order; streams that can't be decoded
// within the limits and elements that are not streams are passed over.
std::vector<ByteVec> dss_stream_data(const cos::Dictionary& dss, const cos::Document& document, std::string_view key);

// What the revisions after a signature changed, and whether the signature permits it.
ChangeVerdict classify_changes_since_signing(const cos::Document& current, const cos::Document* signed_version,
                                             bool docmdp_applies, int permission_level);

// "2024.03.07 09:05:00 UTC"
std::string report_time_text(const UtcTime& time);

// Everything the run needs for one signature.
struct ValidationInput {
    const cos::Document& document;
    const base::SharedBytes& file;
    std::span<const Certificate> trusted;
    ValidationCache& cache;
    const std::optional<std::string>& password;
};

// The chain, revocation, changes, validity, fitness, identity and time lines of a
// signature whose value verified, and its final status.
void finish_signature_report(const ValidationInput& input, SignatureReport& report, std::uint64_t signed_end,
                             const Certificate& signer, std::span<const Certificate> signature_certificates,
                             std::optional<UtcTime> signing_time, std::optional<UtcTime> unverified_timestamp);

}  // namespace zantorel::sign
