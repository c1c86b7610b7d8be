// Reading the CMap streams of page fonts: the embedded encoding CMap of a Type0 font
// (codespace and CID ranges) and the ToUnicode CMap of any font (into a UnicodeMap).
//
// The reader is lenient: it looks only for the sections it understands, passes over
// everything else, and drops malformed entries one by one. It never fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::fonts {

// At most this many codespace ranges, and this many CID ranges, are taken from one CMap.
inline constexpr std::size_t kMaxCmapRanges = 65536;

struct CmapToken {
    enum class Kind { Word, HexString, ArrayStart, ArrayEnd, Invalid, End };

    Kind kind = Kind::End;
    base::ByteView word;  // Word: a window into the CMap data
    base::ByteVec bytes;  // HexString: the decoded bytes

    bool is(Kind k) const noexcept { return kind == k; }
    bool is_word(std::string_view text) const noexcept {
        return kind == Kind::Word && base::as_chars(word) == text;
    }
};

// The six whitespace bytes of CMap syntax.
bool is_cmap_whitespace(std::uint8_t byte) noexcept;
// The ten delimiters % ( ) / < > [ ] { }.
bool is_cmap_delimiter(std::uint8_t byte) noexcept;

class CmapLexer {
public:
    explicit CmapLexer(base::ByteView data) : data_(data) {}
    CmapToken next_token();
    std::size_t position() const noexcept { return pos_; }

private:
    base::ByteView data_;
    std::size_t pos_ = 0;
};

// The next entry of a section: two (or three) tokens, or none when the data ends or
// the section's end keyword comes first (the tokens of that half entry are dropped).
std::optional<std::array<CmapToken, 2>> read_cmap_pairs(CmapLexer& lexer, std::string_view end_keyword);
std::optional<std::array<CmapToken, 3>> read_cmap_triples(CmapLexer& lexer, std::string_view end_keyword);

// The big-endian value of a code's bytes in 32 bits (the last four bytes count).
std::uint32_t cmap_code_value(base::ByteView bytes) noexcept;
// A CID written as a Word: an optional '+' and decimal digits that fit in 32 bits.
std::optional<std::uint32_t> token_to_u32(const CmapToken& token);

struct CodespaceRange {
    base::ByteVec low;
    std::uint64_t byte_count = 0;
    base::ByteVec high;

    // Whether the bytes (exactly byte_count of them) lie in the range.
    bool contains(base::ByteView bytes) const noexcept;
    friend bool operator==(const CodespaceRange&, const CodespaceRange&) = default;
};

struct CidRange {
    std::uint32_t first_code = 0;
    std::uint32_t last_code = 0;
    std::uint32_t first_cid = 0;

    bool contains(std::uint32_t code) const noexcept { return first_code <= code && code <= last_code; }
    // The CID of a contained code (saturating).
    std::uint32_t cid_of(std::uint32_t code) const noexcept;
    friend bool operator==(const CidRange&, const CidRange&) = default;
};

struct EncodingCmap {
    std::vector<CodespaceRange> codespace_ranges;  // stream order
    std::vector<CidRange> cid_ranges;              // stream order (cidchar and cidrange together)
};

// Reads an encoding CMap from its decoded stream data.
EncodingCmap read_encoding_cmap(base::ByteView data);

// Reads a ToUnicode CMap from its decoded stream data into the map's single entries and
// runs, under the map's remaining budget; call `build_index` afterwards
// (load does) before looking codes up.
void read_to_unicode_cmap(base::ByteView data, UnicodeMap& map);

}  // namespace zantorel::fonts
