// LZWDecode.
//
// Every table entry beyond the 256 single bytes is the previous code's string
// followed by the first byte of the next one, and in the output the previous
// string is directly followed by the next one. So each entry is kept as a
// (position, length) window into the output written so far, and emitting a code
// is a single copy from earlier output. The table never exceeds 4,096 entries.
#include <array>

#include "internal.hpp"

namespace zantorel::filters {

using namespace detail;

namespace {

constexpr unsigned kClear = 256;
constexpr unsigned kEnd = 257;
constexpr unsigned kFirstFree = 258;
constexpr unsigned kTableSize = 4096;

struct Entry {
    std::size_t pos;  // start of the string in the output
    std::size_t len;
};

}  // namespace

DecodeResult lzw_decode(ByteView data, bool early_change, std::uint64_t limit) {
    const unsigned early = early_change ? 1 : 0;
    std::array<Entry, kTableSize> table;
    Output out(limit, data.size() > std::numeric_limits<std::size_t>::max() / 2 ? data.size() : data.size() * 2);

    unsigned next = kFirstFree;
    unsigned width = 9;
    bool have_prev = false;
    unsigned prev = 0;
    std::size_t prev_pos = 0;  // where prev's string was written

    std::uint64_t bits = 0;   // bit buffer, most significant bits first
    unsigned nbits = 0;
    std::size_t in = 0;
    const std::size_t n = data.size();

    for (;;) {
        while (nbits < width) {
            if (in == n) return out.take();  // end of data ends decoding
            bits = (bits << 8) | data[in++];
            nbits += 8;
        }
        unsigned c = static_cast<unsigned>(bits >> (nbits - width)) & ((1u << width) - 1);
        nbits -= width;

        if (c == kClear) {
            next = kFirstFree;
            width = 9;
            have_prev = false;
            continue;
        }
        if (c == kEnd) return out.take();

        std::size_t pos = out.size();
        if (!have_prev) {
            if (c > 255)
                return corrupt(kLzwName, "code " + std::to_string(c) + " before any table entry", out.take());
            if (!out.fits(1)) return limit_failure(limit);
            out.push(static_cast<Byte>(c));
        } else {
            const std::size_t prev_len = prev < 256 ? 1 : table[prev].len;
            if (c >= next) {
                if (c != next || next >= kTableSize)
                    return corrupt(kLzwName,
                                   "code " + std::to_string(c) + " not in table (next " + std::to_string(next) + ")",
                                   out.take());
                // The string of prev followed by its own first byte.
                if (!out.fits(prev_len + 1)) return limit_failure(limit);
                Byte* dst = out.reserve_tail(prev_len + 1);
                const Byte* src = out.data() + prev_pos;
                std::memcpy(dst, src, prev_len);
                dst[prev_len] = src[0];
                out.commit(prev_len + 1);
            } else if (c < 256) {
                if (!out.fits(1)) return limit_failure(limit);
                out.push(static_cast<Byte>(c));
            } else {
                const Entry e = table[c];
                if (!out.fits(e.len)) return limit_failure(limit);
                Byte* dst = out.reserve_tail(e.len);
                std::memcpy(dst, out.data() + e.pos, e.len);
                out.commit(e.len);
            }
            if (next < kTableSize) {
                table[next] = Entry{prev_pos, prev_len + 1};
                ++next;
            }
        }
        prev = c;
        prev_pos = pos;
        have_prev = true;
        const unsigned v = next + early;
        width = v < 512 ? 9 : v < 1024 ? 10 : v < 2048 ? 11 : 12;
    }
}

}  // namespace zantorel::filters
