// ASCIIHexDecode and ASCII85Decode.
#include <array>

#include "internal.hpp"

namespace zantorel::filters {

using namespace detail;

namespace {

constexpr bool is_white(Byte b) noexcept {
    return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

constexpr int kWhite = -2;
constexpr int kOther = -1;

// Digit values; kWhite for white space, kOther for every other byte.
constexpr auto kHexValue = [] {
    std::array<std::int8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = is_white(static_cast<Byte>(b)) ? kWhite : kOther;
        if (b >= '0' && b <= '9') t[b] = static_cast<std::int8_t>(b - '0');
        if (b >= 'a' && b <= 'f') t[b] = static_cast<std::int8_t>(b - 'a' + 10);
        if (b >= 'A' && b <= 'F') t[b] = static_cast<std::int8_t>(b - 'A' + 10);
    }
    return t;
}();

std::string hex2(Byte b) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

}  // namespace

DecodeResult ascii_hex_decode(ByteView data, std::uint64_t limit) {
    // Every pair of digits gives one byte, so half the input (rounded up) always
    // suffices and the output never grows: bytes go straight into the buffer.
    Output out(limit, data.size() / 2 + 1);
    const std::size_t room = std::min(data.size() / 2 + 1, out.limit());
    Byte* dst = out.reserve_tail(room);
    std::size_t len = 0;
    auto finish = [&] {
        out.commit(len);
        return out.take();
    };
    int high = -1;
    const Byte* p = data.data();
    for (std::size_t i = 0, n = data.size(); i < n; ++i) {
        const int v = kHexValue[p[i]];
        if (v < 0) {
            if (v == kWhite) continue;
            if (p[i] == '>') break;
            const std::string msg = "invalid character 0x" + hex2(p[i]) + " at offset " + std::to_string(i);
            return corrupt(kHexName, msg, finish());
        }
        if (high < 0) {
            high = v;
        } else {
            if (len == room) return limit_failure(limit);
            dst[len++] = static_cast<Byte>(high << 4 | v);
            high = -1;
        }
    }
    if (high >= 0) {
        if (len == room) return limit_failure(limit);
        dst[len++] = static_cast<Byte>(high << 4);
    }
    return finish();
}

DecodeResult ascii85_decode(ByteView data, std::uint64_t limit) {
    std::size_t start = 0;
    while (start < data.size() && is_white(data[start])) ++start;
    if (data.size() - start >= 2 && data[start] == '<' && data[start + 1] == '~') start += 2;
    const ByteView in = data.subspan(start);

    Output out(limit, in.size() / 5 * 4 + 4);
    auto put4 = [&](std::uint32_t v, std::size_t count) {
        const Byte bytes[4] = {static_cast<Byte>(v >> 24), static_cast<Byte>(v >> 16), static_cast<Byte>(v >> 8),
                               static_cast<Byte>(v)};
        out.append(bytes, count);
    };

    std::uint64_t value = 0;
    unsigned digits = 0;
    std::size_t i = 0;
    for (; i < in.size(); ++i) {
        const Byte b = in[i];
        if (b >= '!' && b <= 'u') {
            value = value * 85 + (b - 33);
            if (++digits == 5) {
                if (value > 0xFFFFFFFFull)
                    return corrupt(kA85Name, "group ending at " + std::to_string(i) + " exceeds 2^32", out.take());
                if (!out.fits(4)) return limit_failure(limit);
                put4(static_cast<std::uint32_t>(value), 4);
                value = 0;
                digits = 0;
            }
        } else if (b == 'z') {
            if (digits != 0)
                return corrupt(kA85Name, "'z' inside a group at " + std::to_string(i), out.take());
            if (!out.fits(4)) return limit_failure(limit);
            out.append_fill(0, 4);
        } else if (is_white(b)) {
            continue;
        } else if (b == '~') {
            break;
        } else {
            return corrupt(kA85Name, "invalid character 0x" + hex2(b) + " at " + std::to_string(i), out.take());
        }
    }
    if (digits == 1) return corrupt(kA85Name, "final group has a single character", out.take());
    if (digits > 1) {
        for (unsigned k = digits; k < 5; ++k) value = value * 85 + 84;
        if (value > 0xFFFFFFFFull) return corrupt(kA85Name, "final group exceeds 2^32", out.take());
        if (!out.fits(digits - 1)) return limit_failure(limit);
        put4(static_cast<std::uint32_t>(value), digits - 1);
    }
    return out.take();
}

}  // namespace zantorel::filters
