// A small, bounds-checked reader of one sfnt font file (TrueType or OpenType):
// the table directory, the name table, the Unicode character map and the global
// metrics. It holds a view of the bytes and no other state; the caller keeps the
// bytes alive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::fonts::detail {

constexpr std::uint32_t tag(const char (&t)[5]) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

inline std::uint16_t be16(base::ByteView b, std::size_t at) {
    if (at > b.size() || b.size() - at < 2) return 0;
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
inline std::int16_t be16s(base::ByteView b, std::size_t at) { return static_cast<std::int16_t>(be16(b, at)); }
inline std::uint32_t be32(base::ByteView b, std::size_t at) {
    if (at > b.size() || b.size() - at < 4) return 0;
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           std::uint32_t(b[at + 3]);
}

struct NameRecord {
    std::uint16_t platform = 0;
    std::uint16_t encoding = 0;
    std::uint16_t language = 0;
    std::uint16_t name_id = 0;
    std::string text;      // UTF-8
    std::string language_tag;  // "en" for US English records, else a tag of its own or empty
};

// The Unicode subtable of a cmap table.
class UnicodeCmap {
public:
    UnicodeCmap() = default;
    UnicodeCmap(base::ByteView subtable, std::uint16_t format) : sub_(subtable), format_(format) {}

    bool present() const noexcept { return format_ != 0xFFFF; }
    // The glyph of a character; 0 when unmapped.
    std::uint32_t lookup(char32_t c) const;
    // Calls f(code point, glyph) for every mapping to a glyph other than 0, in
    // ascending code-point order (overlapping ranges are read once); stops when f
    // returns false.
    template <class F>
    void for_each(F&& f) const;

private:
    base::ByteView sub_;
    std::uint16_t format_ = 0xFFFF;
};

class Sfnt {
public:
    // Accepts one sfnt font (version 0x00010000, 'OTTO' or 'true') whose table
    // directory lies inside the bytes; refuses collections and everything else.
    static std::optional<Sfnt> open(base::ByteView bytes);

    base::ByteView bytes() const noexcept { return bytes_; }
    // The table's bytes, or none when the font has no such table.
    std::optional<base::ByteView> table(std::uint32_t tag) const;
    bool has_table(std::uint32_t t) const { return table(t).has_value(); }

    std::uint16_t units_per_em() const;  // head offset 18; 0 when missing
    std::uint32_t glyph_count() const;   // maxp offset 4 (table of at least 6 bytes); 0 otherwise
    // The hmtx advance of a glyph in font units, or none.
    std::optional<std::uint16_t> advance(std::uint32_t glyph) const;
    double ascender() const;   // font units
    double descender() const;  // font units, normally negative
    // OS/2 sCapHeight (version 2 or later), or none.
    std::optional<std::int16_t> cap_height() const;
    double italic_angle() const;  // post, 16.16
    std::uint16_t os2_fs_type() const;

    // Decodable name records of one name ID, in table order.
    std::vector<NameRecord> names(std::uint16_t name_id) const;
    UnicodeCmap unicode_cmap() const;

private:
    struct Entry {
        std::uint32_t tag;
        std::uint32_t offset;
        std::uint32_t length;
    };
    base::ByteView bytes_;
    std::vector<Entry> tables_;
};

// The glyph of code c in segment i of a format 4 subtable (segment arrays of
// seg2 bytes each).
std::uint32_t format4_glyph(base::ByteView s, std::size_t seg2, std::size_t i, std::uint32_t c);

// Whether the CFF table's header and its first INDEX structures (Name and Top DICT)
// can be read.
bool cff_header_readable(base::ByteView cff);

template <class F>
void UnicodeCmap::for_each(F&& f) const {
    const auto& s = sub_;
    switch (format_) {
        case 0: {
            for (std::uint32_t c = 0; c < 256 && 6 + c < s.size(); ++c) {
                std::uint32_t g = s[6 + c];
                if (g != 0 && !f(char32_t(c), g)) return;
            }
            return;
        }
        case 4: {
            std::size_t seg2 = be16(s, 6);
            std::size_t segs = seg2 / 2;
            if (s.size() < 16 + 4 * seg2) return;
            std::uint32_t next_free = 0;
            for (std::size_t i = 0; i < segs; ++i) {
                std::uint32_t end = be16(s, 14 + 2 * i);
                std::uint32_t start = be16(s, 16 + seg2 + 2 * i);
                if (start < next_free) start = next_free;
                for (std::uint32_t c = start; c <= end; ++c) {
                    std::uint32_t g = format4_glyph(s, seg2, i, c);
                    if (g != 0 && !f(char32_t(c), g)) return;
                }
                if (end + 1 > next_free) next_free = end + 1;
            }
            return;
        }
        case 6: {
            std::uint32_t first = be16(s, 6);
            std::uint32_t count = be16(s, 8);
            for (std::uint32_t k = 0; k < count && 10 + 2 * std::size_t(k) + 2 <= s.size(); ++k) {
                std::uint32_t g = be16(s, 10 + 2 * k);
                if (first + k > 0xFFFF) return;
                if (g != 0 && !f(char32_t(first + k), g)) return;
            }
            return;
        }
        case 12:
        case 13: {
            std::uint64_t groups = be32(s, 12);
            std::uint64_t fit = s.size() >= 16 ? (s.size() - 16) / 12 : 0;
            if (groups > fit) groups = fit;
            std::uint64_t next_free = 0;
            for (std::uint64_t i = 0; i < groups; ++i) {
                std::size_t at = 16 + 12 * i;
                std::uint64_t start = be32(s, at);
                std::uint64_t end = be32(s, at + 4);
                std::uint64_t glyph = be32(s, at + 8);
                if (end > 0x10FFFF) end = 0x10FFFF;
                if (start < next_free) start = next_free;
                for (std::uint64_t c = start; c <= end; ++c) {
                    if (c >= 0xD800 && c <= 0xDFFF) continue;
                    std::uint64_t g = format_ == 12 ? glyph + (c - be32(s, at)) : glyph;
                    if (g > 0xFFFFFFFFu) break;
                    if (g != 0 && !f(char32_t(c), std::uint32_t(g))) return;
                }
                if (end + 1 > next_free) next_free = end + 1;
            }
            return;
        }
        default: return;
    }
}

}  // namespace zantorel::fonts::detail
