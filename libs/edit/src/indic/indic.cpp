#include "zantorel/edit/indic.hpp"

#include "zantorel/base/utf8.hpp"

namespace zantorel::edit {

namespace {

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool is_consonant(char32_t c) {
    return in(c, 0x0915, 0x0939) || in(c, 0x0958, 0x095F) || in(c, 0x0978, 0x097F) ||  // Devanagari
           in(c, 0x0995, 0x09B9) || in(c, 0x09DC, 0x09DF) ||                          // Bengali
           in(c, 0x0A15, 0x0A39) || in(c, 0x0A59, 0x0A5E) ||                          // Gurmukhi
           in(c, 0x0A95, 0x0AB9) ||                                                   // Gujarati
           in(c, 0x0B15, 0x0B39) || in(c, 0x0B5C, 0x0B5F) ||                          // Oriya
           in(c, 0x0B95, 0x0BB9) ||                                                   // Tamil
           in(c, 0x0C15, 0x0C39) || in(c, 0x0C58, 0x0C5A) ||                          // Telugu
           in(c, 0x0C95, 0x0CB9) || c == 0x0CDE ||                                    // Kannada
           in(c, 0x0D15, 0x0D3A);                                                     // Malayalam
}

bool is_nukta(char32_t c) { return c == 0x093C || c == 0x09BC || c == 0x0A3C || c == 0x0ABC || c == 0x0B3C; }

bool is_virama(char32_t c) {
    switch (c) {
        case 0x094D: case 0x09CD: case 0x0A4D: case 0x0ACD: case 0x0B4D:
        case 0x0BCD: case 0x0C4D: case 0x0CCD: case 0x0D4D: return true;
        default: return false;
    }
}

bool is_joiner(char32_t c) { return c == 0x200C || c == 0x200D; }

bool is_pre_base_sign(char32_t c) {
    switch (c) {
        case 0x093F:
        case 0x09BF: case 0x09C7: case 0x09C8:
        case 0x0A3F:
        case 0x0ABF:
        case 0x0B3F:
        case 0x0BC6: case 0x0BC7: case 0x0BC8:
        case 0x0D46: case 0x0D47: case 0x0D48: return true;
        default: return false;
    }
}

bool is_following_sign(char32_t c) {
    return in(c, 0x0901, 0x0903) || in(c, 0x0981, 0x0983) || in(c, 0x0A01, 0x0A03) || in(c, 0x0A81, 0x0A83) ||
           in(c, 0x0B01, 0x0B03);
}

// The position after the following signs from `from` on.
std::size_t following_signs_end(std::span<const char32_t> chars, std::size_t from) {
    while (from < chars.size() && is_following_sign(chars[from])) ++from;
    return from;
}

void append(std::string& out, std::span<const char32_t> chars, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) base::append_utf8(out, chars[i]);
}

}  // namespace

std::size_t indic_cluster_end(std::span<const char32_t> chars, std::size_t start) {
    std::size_t i = start;
    if (i >= chars.size() || !is_consonant(chars[i])) return i;
    for (;;) {
        ++i;  // the consonant
        if (i < chars.size() && is_nukta(chars[i])) ++i;
        if (i >= chars.size() || !is_virama(chars[i])) return i;
        ++i;  // the virama
        if (i < chars.size() && is_joiner(chars[i])) ++i;
        if (i >= chars.size() || !is_consonant(chars[i])) return i;
    }
}

std::string indic_visual_to_logical(std::string_view text) {
    const std::u32string chars = base::decode_utf8(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < chars.size();) {
        if (!is_pre_base_sign(chars[i])) {
            base::append_utf8(out, chars[i++]);
            continue;
        }
        const std::size_t d = following_signs_end(chars, i + 1);
        const std::size_t e = indic_cluster_end(chars, d);
        if (e > d) {
            append(out, chars, d, e);
            append(out, chars, i, d);
            i = e;
        } else {
            base::append_utf8(out, chars[i++]);
        }
    }
    return out;
}

std::string indic_logical_to_visual(std::string_view text) {
    const std::u32string chars = base::decode_utf8(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t d = 0; d < chars.size();) {
        if (!is_consonant(chars[d])) {
            base::append_utf8(out, chars[d++]);
            continue;
        }
        const std::size_t e = indic_cluster_end(chars, d);
        if (e < chars.size() && is_pre_base_sign(chars[e])) {
            const std::size_t f = following_signs_end(chars, e + 1);
            append(out, chars, e, f);
            append(out, chars, d, e);
            d = f;
        } else {
            append(out, chars, d, e);
            d = e;
        }
    }
    return out;
}

}  // namespace zantorel::edit
