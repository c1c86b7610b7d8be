// Packet bytes as text and back: UTF-8 or UTF-16 of either byte order, with or without a
// byte order mark.
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/packets.hpp"

#include "packets/packet_text.hpp"

namespace zantorel::xfa {

namespace {

bool starts_with(base::ByteView bytes, std::initializer_list<base::Byte> prefix) {
    if (bytes.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (base::Byte b : prefix)
        if (bytes[i++] != b) return false;
    return true;
}

bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// UTF-16 of one byte order; strict decoding refuses an odd length and unpaired
// surrogates, lenient decoding drops an odd last byte and reads them as U+FFFD.
std::optional<std::string> decode_utf16(base::ByteView bytes, bool big_endian, bool strict) {
    if (bytes.size() % 2 != 0) {
        if (strict) return std::nullopt;
        bytes = bytes.first(bytes.size() - 1);
    }
    const auto unit = [&](std::size_t i) -> char32_t {
        const base::Byte a = bytes[2 * i], b = bytes[2 * i + 1];
        return big_endian ? (char32_t(a) << 8) | b : (char32_t(b) << 8) | a;
    };
    const std::size_t units = bytes.size() / 2;
    std::string text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (is_high_surrogate(u) && i + 1 < units && is_low_surrogate(unit(i + 1))) {
            base::append_utf8(text, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            if (strict) return std::nullopt;
            base::append_utf8(text, 0xFFFD);
        } else {
            base::append_utf8(text, u);
        }
    }
    return text;
}

std::optional<std::string> decode_utf8(base::ByteView bytes) {
    if (!base::is_valid_utf8(bytes)) return std::nullopt;
    return base::to_string(bytes);
}

}  // namespace

std::string encoding_name(TextEncoding encoding) {
    std::string name = encoding.kind == TextEncodingKind::Utf8      ? "UTF-8"
                       : encoding.kind == TextEncodingKind::Utf16Le ? "UTF-16LE"
                                                                     : "UTF-16BE";
    if (encoding.bom) name += " BOM";
    return name;
}

std::optional<PacketText> decode_packet_text(base::ByteView bytes) {
    const auto decoded = [](std::optional<std::string> text, TextEncoding encoding) -> std::optional<PacketText> {
        if (!text) return std::nullopt;
        return PacketText{std::move(*text), encoding};
    };
    if (starts_with(bytes, {0xFE, 0xFF}))
        return decoded(decode_utf16(bytes.subspan(2), true, true), {TextEncodingKind::Utf16Be, true});
    if (starts_with(bytes, {0xFF, 0xFE}))
        return decoded(decode_utf16(bytes.subspan(2), false, true), {TextEncodingKind::Utf16Le, true});
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) return decoded(decode_utf8(bytes.subspan(3)), {TextEncodingKind::Utf8, true});
    if (starts_with(bytes, {0x00, 0x3C})) return decoded(decode_utf16(bytes, true, true), {TextEncodingKind::Utf16Be, false});
    if (starts_with(bytes, {0x3C, 0x00})) return decoded(decode_utf16(bytes, false, true), {TextEncodingKind::Utf16Le, false});
    return decoded(decode_utf8(bytes), {TextEncodingKind::Utf8, false});
}

bool append_packet_text(base::ByteView bytes, std::string& out) {
    const bool utf16 = starts_with(bytes, {0xFE, 0xFF}) || starts_with(bytes, {0xFF, 0xFE}) ||
                       starts_with(bytes, {0x00, 0x3C}) || starts_with(bytes, {0x3C, 0x00});
    if (!utf16) {
        // UTF-8 goes on as it is, without a decoded copy of its own.
        if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
        if (!base::is_valid_utf8(bytes)) return false;
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }
    std::optional<PacketText> text = decode_packet_text(bytes);
    if (!text) return false;
    out.append(text->text);
    return true;
}

std::string decode_packet_text_lenient(base::ByteView bytes) {
    if (starts_with(bytes, {0x00, 0x3C})) return *decode_utf16(bytes, true, false);
    if (starts_with(bytes, {0x3C, 0x00})) return *decode_utf16(bytes, false, false);
    if (starts_with(bytes, {0xFE, 0xFF})) return *decode_utf16(bytes.subspan(2), true, false);
    if (starts_with(bytes, {0xFF, 0xFE})) return *decode_utf16(bytes.subspan(2), false, false);
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
    return base::utf8_lossy(bytes);
}

base::ByteVec encode_packet_text(std::string_view text, TextEncoding encoding) {
    base::ByteVec out;
    if (encoding.kind == TextEncodingKind::Utf8) {
        out.reserve(text.size() + 3);
        if (encoding.bom) {
            out.push_back(0xEF);
            out.push_back(0xBB);
            out.push_back(0xBF);
        }
        out.insert(out.end(), text.begin(), text.end());
        return out;
    }
    const bool big_endian = encoding.kind == TextEncodingKind::Utf16Be;
    out.reserve(text.size() * 2 + 2);
    const auto put = [&](char16_t unit) {
        const auto high = static_cast<base::Byte>(unit >> 8), low = static_cast<base::Byte>(unit & 0xFF);
        out.push_back(big_endian ? high : low);
        out.push_back(big_endian ? low : high);
    };
    if (encoding.bom) put(0xFEFF);
    base::for_each_utf8(text, [&](char32_t c) {
        const base::Utf16Units units = base::utf16_units(c);
        for (std::uint8_t k = 0; k < units.count; ++k) put(units.unit[k]);
    });
    return out;
}

}  // namespace zantorel::xfa
