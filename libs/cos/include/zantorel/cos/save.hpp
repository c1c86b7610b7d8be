// Writing a document back to bytes: the options every save takes, the stamping of
// the modification date, document IDs, the two kinds of cross-reference output, and
// the full rewrite.
//
// `Document::save` (declared in document.hpp) appends an incremental update to the
// bytes a document was loaded from whenever it can, and otherwise returns
// `write_full`. Both leave the document untouched: they work on a private copy.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

// The product's fixed seed for document IDs (the same in every build).
inline constexpr std::uint64_t kDefaultIdSeed = 0x5A54'4944'5345'4544ULL;

// Largest text of one object stream, and most objects in one.
inline constexpr std::size_t kObjectStreamMaxBytes = 8388608;
inline constexpr std::uint32_t kObjectStreamMaxObjects = 100;

struct SaveOptions {
    // Written as /ModDate of the Info dictionary when present (see format_pdf_date).
    std::optional<std::string> mod_date;
    // Mixed into the digest a new /ID is made from.
    std::uint64_t id_seed = kDefaultIdSeed;
    // Object streams: in a full rewrite (with a cross-reference stream, version >= 1.5)
    // and in an incremental update of a file whose newest section is a stream.
    bool object_streams = true;

    static SaveOptions defaults() { return SaveOptions{}; }
};

// Cross-reference entries collected by a save, keyed by object number.
using XrefEntryMap = std::map<std::uint32_t, XrefEntry>;

// A moment as a proleptic Gregorian date and a time of day.
struct CivilTime {
    std::int64_t year = 1970;
    unsigned month = 1;  // 1..12
    unsigned day = 1;    // 1..31
    unsigned hour = 0, minute = 0, second = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// The date and time of seconds since 1970-01-01T00:00:00 UTC (earlier times too).
CivilTime civil_time(std::int64_t seconds) noexcept;
// The day number of a proleptic Gregorian date: days since 1970-01-01 (earlier
// dates negative), for every 64-bit year whose day number fits. Month 1..12; a day
// past the month's length counts on into the following days.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept;

// "D:YYYYMMDDHHMMSSZ" for seconds since 1970-01-01T00:00:00 UTC (earlier times too).
std::string format_pdf_date(std::int64_t seconds);

// Stamps options.mod_date (when present) into the document's Info dictionary. A
// referenced Info object gets the key; a direct Info dictionary becomes a new
// object that keeps all its entries plus the date; without Info a new one is made.
// An Info reference to something that is not a dictionary is left alone.
void update_mod_date(Document& document, const SaveOptions& options);

// Gives the trailer a two-string /ID unless its /ID already is a two-element array.
// The ID is a digest of a sample of `bytes` and the seed; for empty bytes (a
// document that was never loaded) it is random, so no two new documents share one.
void ensure_document_id(Dictionary& trailer, const SaveOptions& options, base::ByteView bytes);

// Appends "xref" and the entries as classic table subsections. With
// `with_free_head` object 0 is written as the head of the free list.
void write_xref_table(base::ByteVec& out, const XrefEntryMap& entries, bool with_free_head);

// Appends a cross-reference stream object numbered `own_number` (never encrypted),
// then startxref and %%EOF. `base_offset` is where `out` starts in the file. The
// trailer's entries go into the stream dictionary; the trailer gets /Size too.
void write_xref_stream(base::ByteVec& out, std::uint64_t base_offset, Dictionary& trailer, XrefEntryMap entries,
                       std::uint32_t own_number);

// Writes the document as a new self-contained file: every object reachable from
// /Root, /Info and /Encrypt, renumbered breadth-first from 1, packed into object
// streams when the options ask, encrypted with the document's save handler.
// Finished object streams are compressed on helper threads (written in order, so
// the bytes do not depend on them); the document is only read.
CosResult<base::ByteVec> write_full(const Document& document, const SaveOptions& options);

// ---------------------------------------------------------------------------
// Steps of the full rewrite, public for the features that reuse them.

// (old number, old generation) to new number.
using RenumberMap = std::unordered_map<ObjectId, std::uint32_t>;

// The new number of the kept object at position `index` (index + 1), or
// "too many objects to save".
CosResult<std::uint32_t> object_number_for_index(std::uint64_t index);

// Reloads a kept object for writing through the snapshot; an object that now reads
// as null, or changed between stream and non-stream, is an error.
CosResult<ObjectRef> get_object_for_writing(const DocumentSnapshot& snapshot, std::uint32_t number,
                                            bool expect_stream);

// A copy of the object with every reference replaced through the map: known ones
// become (new number, 0), unknown ones null. Stream data stays shared.
Object renumber_object(const Object& object, const RenumberMap& numbers);

}  // namespace zantorel::cos
