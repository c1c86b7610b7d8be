// The PDF side of signatures: small readers of signature dictionaries and fields, and
// the lookups and conversions that signing and validation share. None of them fails:
// a missing or malformed entry reads as none, an unreadable object as not matching.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/validation_message.hpp"

namespace zantorel::sign {

// --- signature dictionaries ----------------------------------------------------------

// /SubFilter /ETSI.RFC3161 with /Type /Sig or /DocTimeStamp (a missing /Type is not one).
bool is_document_timestamp(const cos::Dictionary& dictionary);
// The document timestamp dictionaries with a /ByteRange among at most 4,096 candidate
// objects, in their order; none when a candidate can't be read, is null although its
// cross-reference entry is in use, or is neither null nor a dictionary.
std::optional<std::vector<cos::ObjectId>> document_timestamps_among(const cos::Document& document,
                                                                    const std::vector<std::uint32_t>& numbers);
// The entry, resolved, as an array of numbers (each element resolved); none otherwise.
std::optional<std::vector<double>> number_array(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key);
// The entry, resolved, as display text: a text string decoded, a name's bytes as UTF-8;
// leading NULs removed; none when empty, missing or of another kind.
std::optional<std::string> signature_text_entry(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key);

// The entry, resolved, as numbers: the Integers and Reals of an array (each element
// resolved), others skipped; none when the entry is missing or not an array.
std::optional<std::vector<double>> dict_numbers(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key);
// The entry, resolved, as text: a text string decoded, a name's bytes as UTF-8; NULs
// and white space removed at both ends; none when empty, missing or of another kind.
std::optional<std::string> dict_text(const cos::Document& document, const cos::Dictionary& dictionary,
                                     std::string_view key);

// --- lookups and conversions ---------------------------------------------------------

// The first free "Signature{n}" counting from `first`.
std::string next_free_signature_name(const std::set<std::string, std::less<>>& existing, std::int32_t first);

struct FieldKids {
    cos::Array fields;   // elements resolving to a dictionary with /T
    cos::Array widgets;  // all others
};
FieldKids split_field_kids(const cos::Document& document, const cos::Array& kids);

// The document timestamp dictionaries with a /ByteRange among the objects, in their
// order, each read once past the document's object cache; a long list is read in slices
// side by side. An object that can't be loaded is skipped and clears `all_read`. Objects
// in `loaded` (an earlier walk's, of this document as it stands) are taken from there
// instead of being parsed again.
std::vector<cos::ObjectId> find_document_timestamps(const cos::Document& document,
                                                    const std::vector<std::uint32_t>& numbers, bool& all_read,
                                                    const LoadedObjects* loaded = nullptr);

// A copy of the /Reference element's dictionary when its /TransformMethod is /DocMDP.
std::optional<cos::Dictionary> docmdp_transform(const cos::Document& document, const cos::Object& reference);

// Hexadecimal digits two by two, an odd last one as a high half; none for any other
// character, white space included.
std::optional<base::ByteVec> decode_hex_text(base::ByteView text);

inline constexpr std::size_t kFingerprintWindows = 64;
inline constexpr std::size_t kFingerprintWindowBytes = 1024;
// 64 windows of up to 1 KiB spread evenly from the file's start to its end.
std::vector<base::ByteView> fingerprint_windows(base::ByteView file);
// SHA-256 of the windows followed by the file length as 64-bit big-endian.
base::ByteVec document_fingerprint(base::ByteView file);

using ReportLine = std::pair<std::string, ValidationMessage>;
std::vector<ReportLine> report_lines(const std::vector<std::string_view>& templates);

struct ResolvedDictionary {
    std::optional<cos::ObjectId> id;  // the element's reference; none for a direct dictionary
    cos::Dictionary dictionary;
};
std::vector<ResolvedDictionary> resolved_dictionaries(const cos::Document& document, const cos::Array& elements);

// The ids whose number is not in the ascending list, order kept.
std::vector<cos::ObjectId> ids_not_in(const std::vector<cos::ObjectId>& ids, const std::vector<std::uint32_t>& sorted);

}  // namespace zantorel::sign
