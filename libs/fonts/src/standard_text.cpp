#include "zantorel/fonts/standard_text.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "standard_widths.hpp"
#include "zantorel/fonts/unicode_map.hpp"
#include "utf8_text.hpp"

namespace zantorel::fonts {

namespace {

// Characters of code page 1252 at 0x80..0x9F; 0 where the code has none.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool needs_unicode_escape(char32_t c) {
    if (c > 0x10FFFF) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK: return true;
        default: return false;
    }
}

std::string hex(std::uint32_t v, int min_digits, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    while (v != 0 || static_cast<int>(out.size()) < min_digits) {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
        if (v == 0 && static_cast<int>(out.size()) >= min_digits) break;
    }
    return out;
}

std::uint16_t width_of(StandardFont font, std::uint8_t code) {
    auto row = static_cast<std::size_t>(font);
    return row < detail::kStandardWidths.size() ? detail::kStandardWidths[row][code] : 0;
}

// The width of a Latin glyph code page 1252 has no code for (the ligature fi), by name.
std::uint16_t named_glyph_width(StandardFont font, std::string_view glyph) {
    const auto row = static_cast<std::size_t>(font);
    if (row >= detail::kNamedGlyphWidths.size()) return 0;
    const auto found = std::ranges::lower_bound(detail::kNamedGlyphs, glyph);
    if (found == detail::kNamedGlyphs.end() || *found != glyph) return 0;
    return detail::kNamedGlyphWidths[row][static_cast<std::size_t>(found - detail::kNamedGlyphs.begin())];
}

double width_sum(StandardFont font, std::string_view text, double size) {
    double sum = 0;
    for (char b : encode_win_ansi(text)) sum += width_of(font, static_cast<std::uint8_t>(b));
    return size * sum / 1000.0;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool full_width(char32_t c) {
    return in(c, 0x1100, 0x115F) || in(c, 0x2E80, 0x303E) || in(c, 0x3041, 0x33FF) || in(c, 0x3400, 0x4DBF) ||
           in(c, 0x4E00, 0x9FFF) || in(c, 0xA000, 0xA4CF) || in(c, 0xAC00, 0xD7A3) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFE30, 0xFE4F) || in(c, 0xFF00, 0xFF60) || in(c, 0xFFE0, 0xFFE6) || in(c, 0x20000, 0x3FFFD);
}

bool half_width(char32_t c) { return in(c, 0xFF61, 0xFFDC) || in(c, 0xFFE8, 0xFFEE); }

}  // namespace

std::optional<std::uint8_t> win_ansi_code(char32_t c) {
    if (in(c, 0x20, 0x7E) || in(c, 0xA0, 0xFF)) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

bool is_win_ansi_char(char32_t c) { return c == U'\t' || win_ansi_code(c).has_value(); }

std::string encode_win_ansi(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    detail::for_each_char(text, [&](char32_t c) {
        if (c == U'\t') out.push_back(' ');
        else if (auto code = win_ansi_code(c)) out.push_back(static_cast<char>(*code));
        else out.push_back('?');
    });
    return out;
}

std::optional<char32_t> first_non_win_ansi_char(std::string_view text) {
    std::optional<char32_t> found;
    detail::for_each_char(text, [&](char32_t c) {
        if (!found && c != U'\n' && c != U'\r' && !is_win_ansi_char(c)) found = c;
    });
    return found;
}

std::optional<char32_t> first_non_win_ansi_char_in_line(std::string_view text) {
    std::optional<char32_t> found;
    detail::for_each_char(text, [&](char32_t c) {
        if (!found && !is_win_ansi_char(c)) found = c;
    });
    return found;
}

std::string escaped_char(char32_t c) {
    std::string shown;
    switch (c) {
        case 0: shown = "\\0"; break;
        case U'\t': shown = "\\t"; break;
        case U'\n': shown = "\\n"; break;
        case U'\r': shown = "\\r"; break;
        case U'"': shown = "\\\""; break;
        case U'\'': shown = "\\'"; break;
        case U'\\': shown = "\\\\"; break;
        default:
            if (needs_unicode_escape(c)) shown = "\\u{" + hex(static_cast<std::uint32_t>(c), 1, false) + "}";
            else detail::append_utf8(shown, c);
    }
    return shown;
}

std::string quoted_char_with_code(char32_t c) {
    return "\"" + escaped_char(c) + "\" (U+" + hex(static_cast<std::uint32_t>(c), 4, true) + ")";
}

std::string standard_font_char_error(std::string_view font_name, char32_t c) {
    std::string out = "the standard fonts can't draw ";
    out += quoted_char_with_code(c);
    out += " in ";
    out += font_name;
    out += "; only Western European characters can be written there for now";
    return out;
}

std::uint16_t standard_font_code_width(StandardFont font, std::uint8_t code) { return width_of(font, code); }

std::optional<std::int16_t> standard_font_char_top(StandardFont font, char32_t c) {
    const auto row = static_cast<std::size_t>(font);
    if (row >= detail::kGlyphTops.size()) return std::nullopt;
    const auto found = std::ranges::lower_bound(detail::kToppedChars, c);
    if (found == detail::kToppedChars.end() || *found != c) return std::nullopt;
    return detail::kGlyphTops[row][static_cast<std::size_t>(found - detail::kToppedChars.begin())];
}

std::uint16_t standard_font_glyph_width(StandardFont font, std::string_view glyph) {
    if (glyph.empty()) return 0;
    if (font == StandardFont::Symbol || font == StandardFont::ZapfDingbats) {
        const auto& names = detail::kSymbolicGlyphNames[font == StandardFont::Symbol ? 0 : 1];
        for (std::size_t code = 0; code < names.size(); ++code)
            if (names[code] == glyph) return width_of(font, static_cast<std::uint8_t>(code));
        return 0;
    }
    const std::optional<std::u32string> text = glyph_name_to_unicode(glyph);
    if (text && text->size() == 1)
        if (const std::optional<std::uint8_t> code = win_ansi_code((*text)[0])) return width_of(font, *code);
    return named_glyph_width(font, glyph);
}

double helvetica_text_width(std::string_view text, double size) {
    return width_sum(StandardFont::Helvetica, text, size);
}

double standard_font_text_width(StandardFont font, std::string_view text, double size) {
    return width_sum(font, text, size);
}

double estimated_text_width(std::string_view text, double size) {
    double total = 0;
    detail::for_each_char(text, [&](char32_t c) {
        if (half_width(c)) {
            total += size / 2;
        } else if (full_width(c)) {
            total += size;
        } else {
            std::string one;
            detail::append_utf8(one, c);
            total += helvetica_text_width(one, size);
        }
    });
    return total;
}

std::vector<std::string> wrap_standard_font_text(std::string_view text, double size, double max_width) {
    std::vector<std::string> lines;
    auto fits = [&](std::string_view line) { return helvetica_text_width(line, size) <= max_width; };
    std::size_t segment_start = 0;
    while (true) {
        std::size_t segment_end = text.find_first_of("\n\r", segment_start);
        std::string_view segment = text.substr(segment_start, segment_end == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : segment_end - segment_start);
        std::string current;
        std::size_t word_start = 0;
        while (true) {
            std::size_t word_end = segment.find(' ', word_start);
            std::string_view word = segment.substr(word_start, word_end == std::string_view::npos
                                                                 ? std::string_view::npos
                                                                 : word_end - word_start);
            std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
            if (fits(candidate)) {
                current = std::move(candidate);
            } else {
                if (!current.empty()) {
                    lines.push_back(std::move(current));
                    current.clear();
                }
                for (std::size_t i = 0; i < word.size();) {
                    std::size_t len = 1;
                    detail::decode_utf8_at(word, i, len);
                    std::string_view ch = word.substr(i, len);
                    if (!current.empty() && !fits(current + std::string(ch))) {
                        lines.push_back(std::move(current));
                        current.clear();
                    }
                    current.append(ch);
                    i += len;
                }
            }
            if (word_end == std::string_view::npos) break;
            word_start = word_end + 1;
        }
        lines.push_back(std::move(current));
        if (segment_end == std::string_view::npos) break;
        segment_start = segment_end + 1;
    }
    return lines;
}

cos::Object standard_font_dict(std::string_view base_font) {
    cos::Dictionary font;
    font.set("Type", cos::Object::name("Font"));
    font.set("Subtype", cos::Object::name("Type1"));
    font.set("BaseFont", cos::Object::name(base_font));
    font.set("Encoding", cos::Object::name("WinAnsiEncoding"));
    return cos::Object::from_dictionary(std::move(font));
}

std::optional<char32_t> recorded_undrawn_char(const cos::Dictionary& dict) {
    const cos::Object* value = dict.get(kUndrawnKey);
    if (!value) return std::nullopt;
    const cos::PdfString* s = value->as_string();
    if (!s) return std::nullopt;
    std::string text = cos::decode_text_string(s->view());
    if (text.empty()) return std::nullopt;
    std::size_t len = 1;
    return detail::decode_utf8_at(text, 0, len);
}

bool has_undrawn_record(const cos::Dictionary& dict) {
    const cos::Object* value = dict.get(kUndrawnKey);
    return value && value->as_string();
}

void record_undrawn_char(cos::Dictionary& dict, std::optional<char32_t> c) {
    if (!c) {
        dict.remove(kUndrawnKey);
        return;
    }
    std::string text;
    detail::append_utf8(text, *c);
    dict.set(std::string(kUndrawnKey), cos::Object::string(cos::encode_text_string(text)));
}

std::optional<char32_t> first_char_outside_bmp(CodeForm form, std::string_view text) {
    if (form != CodeForm::Ucs2) return std::nullopt;
    std::optional<char32_t> found;
    detail::for_each_char(text, [&](char32_t c) {
        if (!found && c > 0xFFFF) found = c;
    });
    return found;
}

std::string encode_code_units(CodeForm form, std::string_view text) {
    std::string out;
    auto put16 = [&](std::uint32_t u) {
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
        out.push_back(static_cast<char>(u & 0xFF));
    };
    detail::for_each_char(text, [&](char32_t c) {
        if (c == U'\t') c = U' ';
        switch (form) {
            case CodeForm::Ucs2: put16(c > 0xFFFF ? 0x3F : c); break;
            case CodeForm::Utf16Be: base::append_utf16be(out, c); break;
            case CodeForm::Utf8: detail::append_utf8(out, c); break;
            case CodeForm::Ucs4:
                put16(c >> 16);
                put16(c & 0xFFFF);
                break;
        }
    });
    return out;
}

}  // namespace zantorel::fonts
