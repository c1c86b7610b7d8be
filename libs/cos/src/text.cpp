// PDF text strings <-> UTF-8 text.
#include "zantorel/cos/object.hpp"
#include "utf8.hpp"

namespace zantorel::cos {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding bytes that differ from their code point.
char32_t pdfdoc_char(std::uint8_t b) {
    static constexpr char32_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static constexpr char32_t k80[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC,
    };
    if (b >= 0x18 && b <= 0x1F) return k18[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) return k80[b - 0x80];
    return b;
}

}  // namespace

PdfString encode_text_string(std::string_view utf8_text) {
    bool plain = true;
    for (unsigned char c : utf8_text) {
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r')) {
            plain = false;
            break;
        }
    }
    if (plain) return PdfString::literal(utf8_text);
    std::string out;
    out.reserve(2 + utf8_text.size() * 2);
    out.push_back(static_cast<char>(0xFE));
    out.push_back(static_cast<char>(0xFF));
    auto put16 = [&](std::uint32_t u) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    };
    detail::for_each_utf8_char(base::as_bytes(utf8_text), [&](char32_t c) {
        if (c > 0xFFFF) {
            std::uint32_t v = c - 0x10000;
            put16(0xD800 + (v >> 10));
            put16(0xDC00 + (v & 0x3FF));
        } else {
            put16(c);
        }
    });
    return PdfString::literal(out);
}

std::string decode_text_string(base::ByteView bytes) {
    std::string out;
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        const std::size_t units = (bytes.size() - 2) / 2;
        auto unit = [&](std::size_t i) -> std::uint32_t {
            return (std::uint32_t(bytes[2 + 2 * i]) << 8) | bytes[3 + 2 * i];
        };
        for (std::size_t i = 0; i < units; ++i) {
            std::uint32_t u = unit(i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 1 < units) {
                    std::uint32_t lo = unit(i + 1);
                    if (lo >= 0xDC00 && lo <= 0xDFFF) {
                        detail::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                detail::append_utf8(out, kReplacement);
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                detail::append_utf8(out, kReplacement);
            } else {
                detail::append_utf8(out, u);
            }
        }
    } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        out = detail::utf8_lossy(bytes.subspan(3));
    } else {
        bool high = false;
        for (auto b : bytes) high |= b >= 0x80;
        if (high && detail::is_valid_utf8(bytes)) {
            out.assign(base::as_chars(bytes));
        } else {
            out.reserve(bytes.size());
            for (auto b : bytes) detail::append_utf8(out, pdfdoc_char(b));
        }
    }
    // Drop every leading byte-order mark (EF BB BF in UTF-8).
    std::size_t skip = 0;
    while (out.size() - skip >= 3 && static_cast<unsigned char>(out[skip]) == 0xEF &&
           static_cast<unsigned char>(out[skip + 1]) == 0xBB && static_cast<unsigned char>(out[skip + 2]) == 0xBF)
        skip += 3;
    out.erase(0, skip);
    return out;
}

std::string decode_text_string(std::string_view bytes) { return decode_text_string(base::as_bytes(bytes)); }

}  // namespace zantorel::cos
