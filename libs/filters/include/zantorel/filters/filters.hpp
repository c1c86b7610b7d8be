// Stream filters: decoding PDF stream data through its filter chain, and the
// zlib encoder used to compress new streams.
//
// Decoded here: FlateDecode and LZWDecode (both with the PNG and TIFF
// predictors), ASCIIHexDecode, ASCII85Decode and RunLengthDecode. Image codecs
// and Crypt are recognised by name but refused as unsupported.
//
// Every decoder is bounded by an output limit: output of exactly the limit is
// accepted, one byte more fails with FilterError::LimitExceeded. Every function
// here is a pure function of its arguments and may run on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/base/bytes.hpp"

namespace zantorel::filters {

// The kind of one filter step. `FilterKind::Flate` and the other enumerators
// convert implicitly, so `filter_step.kind == FilterKind::LZW` reads naturally. A name
// outside the known set is kept as `Other` with its text.
class FilterKind {
public:
    enum Id : std::uint8_t { Flate, LZW, ASCIIHex, ASCII85, RunLength, DCT, JPX, JBIG2, CCITTFax, Crypt, Other };

    constexpr FilterKind(Id id = Flate) noexcept : id_(id) {}  // NOLINT: implicit on purpose
    // A kind for a name outside the known set; `name` is kept as given.
    static FilterKind other(std::string name);

    constexpr Id id() const noexcept { return id_; }
    // The full name ("FlateDecode", "LZWDecode", ..., "Crypt"), or the text of an Other name.
    std::string_view name() const noexcept;
    // Whether this library decodes the kind (Flate, LZW, ASCIIHex, ASCII85, RunLength).
    constexpr bool is_decodable() const noexcept { return id_ <= RunLength; }

    friend bool operator==(const FilterKind&, const FilterKind&) = default;
    friend std::ostream& operator<<(std::ostream& os, const FilterKind& kind);  // its name

private:
    Id id_;
    std::string other_;  // only for Other
};

// The kind a filter name stands for. An optional leading slash is removed; the
// full names and the standard abbreviations (Fl, LZW, AHx, A85, RL, DCT, CCF)
// match exactly and case-sensitively. Any other name gives Other holding the
// name as text, invalid UTF-8 replaced by U+FFFD.
FilterKind parse_filter_name(std::string_view name);

// One step of a filter chain with its decode parameters (only Flate and LZW use
// them; early_change only LZW, where any value other than 0 means early change).
struct FilterSpec {
    FilterKind kind = FilterKind::Flate;
    std::int64_t predictor = 1;
    std::int64_t colors = 1;
    std::int64_t bits_per_component = 8;
    std::int64_t columns = 1;
    std::int64_t early_change = 1;
    // The size a stream states its decoded bytes to be (its /DL), 0 when it states none:
    // a hint the Flate decoder sizes its output by, never trusted past what it checks.
    std::uint64_t stated_size = 0;

    friend bool operator==(const FilterSpec&, const FilterSpec&) = default;
    friend std::ostream& operator<<(std::ostream& os, const FilterSpec& filter_step);  // for test messages
};

// The filters' error: corrupt data, an exceeded output limit or an unsupported filter.
struct FilterError {
    struct Corrupt {
        std::string filter;   // full filter name, e.g. "FlateDecode"
        std::string message;  // e.g. "unexpected end of deflate data"
        friend bool operator==(const Corrupt&, const Corrupt&) = default;
    };
    struct LimitExceeded {
        std::uint64_t limit = 0;
        friend bool operator==(const LimitExceeded&, const LimitExceeded&) = default;
    };
    struct Unsupported {
        std::string name;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };

    std::variant<Corrupt, LimitExceeded, Unsupported> value;

    static FilterError corrupt(std::string filter, std::string message);
    static FilterError limit_exceeded(std::uint64_t limit);
    static FilterError unsupported(std::string name);

    bool is_corrupt() const noexcept { return std::holds_alternative<Corrupt>(value); }
    bool is_limit_exceeded() const noexcept { return std::holds_alternative<LimitExceeded>(value); }
    bool is_unsupported() const noexcept { return std::holds_alternative<Unsupported>(value); }
    const Corrupt* as_corrupt() const noexcept { return std::get_if<Corrupt>(&value); }
    const LimitExceeded* as_limit_exceeded() const noexcept { return std::get_if<LimitExceeded>(&value); }
    const Unsupported* as_unsupported() const noexcept { return std::get_if<Unsupported>(&value); }

    // The display text:
    //   Corrupt:        "<filter>: corrupt data: <message>"
    //   LimitExceeded:  "decoded output exceeds the limit of <limit> bytes"
    //   Unsupported:    "unsupported filter: <name>"
    std::string message() const;

    friend bool operator==(const FilterError&, const FilterError&) = default;
    friend std::ostream& operator<<(std::ostream& os, const FilterError& error);
};

// A single decoder's failure: the error and the bytes decoded before it (empty
// for LimitExceeded and for invalid predictor parameters).
struct FilterFailure {
    FilterError error;
    base::ByteVec partial;
};

using DecodeResult = std::expected<base::ByteVec, FilterFailure>;
using ChainResult = std::expected<base::ByteVec, FilterError>;

// Lenient chain: a step that finds corrupt data hands on what it decoded so far.
// An unsupported step anywhere in the chain is refused before anything is decoded;
// an exceeded limit ends the chain. An empty chain answers a copy of the input.
ChainResult decode_filters(std::span<const FilterSpec> chain, base::ByteView data, std::uint64_t limit);

// Strict chain: the first failure of any step is the answer.
ChainResult decode_filters_strict(std::span<const FilterSpec> chain, base::ByteView data, std::uint64_t limit);

// Single decoders. Each checks the limit before its output would pass it.
DecodeResult flate_decode(base::ByteView data, std::uint64_t limit);
// As above, inflated in one go into `stated_size` bytes when the data inflates to that
// many or fewer (a wrong size costs a second pass, never a different result).
DecodeResult flate_decode(base::ByteView data, std::uint64_t limit, std::uint64_t stated_size);
DecodeResult lzw_decode(base::ByteView data, bool early_change, std::uint64_t limit);
DecodeResult ascii_hex_decode(base::ByteView data, std::uint64_t limit);
DecodeResult ascii85_decode(base::ByteView data, std::uint64_t limit);
DecodeResult run_length_decode(base::ByteView data, std::uint64_t limit);

// Undoes the PNG (10..15) or TIFF (2) predictor of `filter_step` on `bytes` (worked on
// in place); predictor 1 gives the bytes unchanged. Errors are Corrupt under
// `filter_name` (the full name of the filter the predictor follows).
DecodeResult apply_predictor(const FilterSpec& filter_step, base::ByteVec bytes, std::string_view filter_name);

// A zlib stream (header, deflate data, Adler-32) of the bytes at compression level 6.
base::ByteVec flate_encode(base::ByteView bytes);

}  // namespace zantorel::filters
