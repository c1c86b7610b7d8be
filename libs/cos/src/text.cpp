// PDF text strings <-> UTF-8 text.
#include "zantorel/cos/object.hpp"
#include "utf8.hpp"
#include "zantorel/crypt/password.hpp"

namespace zantorel::cos {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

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
    base::for_each_utf8(utf8_text, [&](char32_t c) { base::append_utf16be(out, c); });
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
            for (auto b : bytes) detail::append_utf8(out, crypt::pdf_doc_decode_byte(b));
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
