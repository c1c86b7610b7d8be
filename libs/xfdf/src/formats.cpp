#include "zantorel/xfdf/formats.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::xfdf {

namespace {

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0; }

bool is_numeric(char32_t c) {
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// XML 1.0 (fifth edition) name characters, which parsers hold element names to.
bool is_name_start_char(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
    return is_name_start_char(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string quoted_cell(std::string_view text, bool guard) {
    std::string out = "\"";
    if (guard) out += '\'';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

std::optional<FormDataFormat> format_from_extension(std::string_view extension) {
    const std::string e = base::ascii_lower(extension);
    if (e == "xfdf") return FormDataFormat::Xfdf;
    if (e == "fdf") return FormDataFormat::Fdf;
    if (e == "xml") return FormDataFormat::Xml;
    if (e == "csv") return FormDataFormat::Csv;
    if (e == "txt" || e == "tab" || e == "tsv") return FormDataFormat::Txt;
    if (e == "xdp") return FormDataFormat::Xdp;
    return std::nullopt;
}

std::string FormDataError::message() const {
    switch (kind) {
        case Kind::NotFormData: return "this file isn't XFDF, FDF, XML or text form data";
        case Kind::Read: return "the file can't be read: " + text;
        case Kind::NothingMatches: return "nothing in the file matches this document";
        case Kind::Cos: return cos.message();
    }
    return {};
}

std::optional<std::string_view> xfdf_element_of(std::string_view pdf_subtype) {
    for (const SubtypeName& row : XFDF_SUBTYPES)
        if (row.pdf == pdf_subtype) return row.xfdf;
    return std::nullopt;
}

std::optional<std::string_view> pdf_subtype_of(std::string_view element_name) {
    const std::string lower = base::ascii_lower(element_name);
    for (const SubtypeName& row : XFDF_SUBTYPES)
        if (row.xfdf == lower) return row.pdf;
    return std::nullopt;
}

std::string escape_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        i += ch.length;
        switch (ch.c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\r': out += "&#13;"; continue;
            case '\t':
            case '\n': out += static_cast<char>(ch.c); continue;
            default: break;
        }
        if (ch.c < 0x20 || ch.c == 0xFFFE || ch.c == 0xFFFF) continue;
        base::append_utf8(out, ch.valid ? ch.c : char32_t{0xFFFD});
    }
    return out;
}

std::string format_xfdf_number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    std::string text(buffer, result.ptr);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") return "0";
    return text;
}

std::optional<std::string> xfdf_color(std::span<const double> c) {
    double rgb[3];
    if (c.size() == 1) {
        rgb[0] = rgb[1] = rgb[2] = c[0];
    } else if (c.size() == 3) {
        std::copy(c.begin(), c.end(), rgb);
    } else if (c.size() == 4) {
        rgb[0] = (1 - c[0]) * (1 - c[3]);
        rgb[1] = (1 - c[1]) * (1 - c[3]);
        rgb[2] = (1 - c[2]) * (1 - c[3]);
    } else {
        return std::nullopt;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (const double component : rgb) {
        int byte = 0;
        if (!std::isnan(component)) {
            const double scaled = std::round(std::clamp(component, 0.0, 1.0) * 255.0);
            byte = static_cast<int>(std::clamp(scaled, 0.0, 255.0));
        }
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

FormDataResult<void> check_xml_depth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    std::size_t i = 0;
    const auto skip_past = [&](std::string_view end) {
        const std::size_t at = text.find(end, i);
        i = at == std::string_view::npos ? text.size() : at + end.size();
    };
    while (i < text.size()) {
        const std::size_t open = text.find('<', i);
        if (open == std::string_view::npos) break;
        i = open;
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i += 4;
            skip_past("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i += 9;
            skip_past("]]>");
        } else if (rest.starts_with("<?")) {
            i += 2;
            skip_past("?>");
        } else if (rest.starts_with("<!")) {
            i += 2;
            skip_past(">");
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            i += 2;
            skip_past(">");
        } else {
            deepest = std::max(deepest, depth + 1);
            char quote = 0;
            char last = 0;
            std::size_t j = i + 1;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                    continue;
                }
                if (c == '>') break;
                if (c == '"' || c == '\'') {
                    quote = c;
                    continue;
                }
                if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
            }
            if (j >= text.size()) break;
            if (last != '/') ++depth;
            i = j + 1;
        }
    }
    if (deepest > kMaxXmlDepth)
        return std::unexpected(FormDataError::read("the file nests XML elements " + std::to_string(deepest) +
                                                   " deep, past the " + std::to_string(kMaxXmlDepth) +
                                                   " the reader accepts"));
    return {};
}

std::string flat_element_name(std::string_view field_name) {
    std::string out;
    std::optional<char32_t> first;
    for (std::size_t i = 0; i < field_name.size();) {
        const base::Utf8Char ch = base::decode_utf8(field_name, i);
        i += ch.length;
        const char32_t c = ch.valid ? ch.c : char32_t{0xFFFD};
        const bool kept = (is_alphabetic(c) || is_numeric(c) || c == '-' || c == '.' || c == '_') && is_name_char(c);
        if (!first) first = kept ? c : U'_';
        if (kept) base::append_utf8(out, c);
        else out += '_';
    }
    if (!first || (*first != '_' && !(is_alphabetic(*first) && is_name_start_char(*first)))) out.insert(out.begin(), '_');
    return out;
}

std::string csv_cell(std::string_view text) {
    if (text.find_first_of(",\"\n") == std::string_view::npos) return std::string(text);
    return quoted_cell(text, false);
}

std::string merge_cell(std::string_view text) {
    const bool guard = base::reads_as_spreadsheet_formula(text);
    if (!guard && text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
    return quoted_cell(text, guard);
}

std::string tab_cell(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    return out;
}

std::string joined_values(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        out += values[i];
    }
    return out;
}

std::string text_string_literal(std::string_view text) {
    base::ByteVec out;
    cos::write_string(cos::encode_text_string(text), out);
    return std::string(base::as_chars(base::ByteView(out)));
}

}  // namespace zantorel::xfdf
