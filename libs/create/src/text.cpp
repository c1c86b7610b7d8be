#include "zantorel/create/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::create {

namespace {

constexpr double kMargin = 72;

// --- decoding ------------------------------------------------------------------------------

// windows-1252 at 0x80..0x9F as the Encoding Standard maps it (the five unassigned
// bytes to the C1 controls of the same value).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t windows_1252(base::Byte b) { return b >= 0x80 && b <= 0x9F ? kWindows1252High[b - 0x80] : b; }

// windows-1254 differs from windows-1252 in two unassigned bytes and six Turkish letters.
char32_t windows_1254(base::Byte b) {
    switch (b) {
        case 0x8E: return 0x008E;
        case 0x9E: return 0x009E;
        case 0xD0: return 0x011E;
        case 0xDD: return 0x0130;
        case 0xDE: return 0x015E;
        case 0xF0: return 0x011F;
        case 0xFD: return 0x0131;
        case 0xFE: return 0x015F;
        default: return windows_1252(b);
    }
}

bool looks_turkish(base::ByteView bytes) {
    bool turkish = false;
    for (const base::Byte b : bytes) {
        switch (b) {
            case 0xD0: case 0xDD: case 0xDE: case 0xF0: case 0xFD: case 0xFE: turkish = true; break;
            case 0xC1: case 0xCD: case 0xD3: case 0xDA: case 0xE1: case 0xED: case 0xF3: case 0xFA: return false;
            default: break;
        }
    }
    return turkish;
}

std::string decode_utf16(base::ByteView bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) -> char16_t {
        return big_endian ? static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1])
                          : static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                base::append_utf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        base::append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : char32_t{u});
    }
    if (i < bytes.size()) base::append_utf8(out, 0xFFFD);
    return out;
}

// --- layout --------------------------------------------------------------------------------

struct Layout {
    double size = 11;
    double leading = 13.75;
    double text_width = 36;
    std::uint64_t lines_per_page = 1;
    double baseline = 0;
};

Layout layout_for(double width, double height, double requested) {
    Layout l;
    l.size = std::isfinite(requested) && requested > 0 ? std::clamp(requested, 4.0, 72.0) : 11.0;
    l.leading = 1.25 * l.size;
    l.text_width = std::max(width - 2 * kMargin, 36.0);
    const double fit = std::floor((height - 2 * kMargin) / l.leading);
    // Saturating: below zero and not-a-number give 0, too many the largest count.
    std::uint64_t lines = 0;
    if (fit >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) lines = std::numeric_limits<std::uint64_t>::max();
    else if (fit > 0) lines = static_cast<std::uint64_t>(fit);
    l.lines_per_page = std::max<std::uint64_t>(lines, 1);
    l.baseline = height - kMargin - l.size;
    return l;
}

std::string shortest(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

std::string three_decimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i).starts_with(from)) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// The lines of every page chunk, a page break (none) between chunks.
std::vector<std::optional<std::string>> wrapped_lines(std::string_view text, const Layout& layout) {
    std::vector<std::optional<std::string>> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\f', start);
        const std::string_view chunk = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        for (std::string& line : fonts::wrap_standard_font_text(chunk, layout.size, layout.text_width))
            lines.emplace_back(std::move(line));
        if (end == std::string_view::npos) return lines;
        lines.emplace_back(std::nullopt);
        start = end + 1;
    }
}

std::string page_content(const Layout& layout, const std::vector<std::string>& lines) {
    std::string content = "BT /F1 " + shortest(layout.size) + " Tf " + three_decimals(layout.leading) + " TL " +
                          shortest(kMargin) + " " + three_decimals(layout.baseline) + " Td\n";
    for (const std::string& line : lines) {
        const base::ByteVec literal = content::content_literal_string(fonts::encode_win_ansi(line));
        content.append(base::as_chars(literal));
        content += " Tj T*\n";
    }
    content += "ET\n";
    return content;
}

cos::Dictionary page_resources(cos::ObjectId font) {
    cos::Dictionary fonts;
    fonts.set("F1", cos::Object::reference(font));
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    return resources;
}

}  // namespace

std::string decode_text_bytes(base::ByteView bytes) {
    const std::string_view chars = base::as_chars(bytes);
    if (chars.starts_with("\xEF\xBB\xBF")) return base::utf8_lossy(chars.substr(3));
    if (chars.starts_with("\xFF\xFE")) return decode_utf16(bytes.subspan(2), false);
    if (chars.starts_with("\xFE\xFF")) return decode_utf16(bytes.subspan(2), true);
    if (base::is_valid_utf8(chars)) return std::string(chars);
    const bool turkish = looks_turkish(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const base::Byte b : bytes) base::append_utf8(out, turkish ? windows_1254(b) : windows_1252(b));
    return out;
}

CreateResult<cos::Document> text_to_pdf(std::string_view title, std::string_view text, double page_width,
                                        double page_height, double font_size) {
    std::size_t start = 0;
    for (std::uint64_t number = 1;; ++number) {
        const std::size_t end = text.find('\n', start);
        std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        std::erase(line, '\f');
        if (const std::optional<char32_t> c = fonts::first_non_win_ansi_char(line))
            return std::unexpected(CreateError::plain(
                fonts::standard_font_char_error("the text (line " + std::to_string(number) + ")", *c)));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return layout_text_pages(title, text, page_width, page_height, font_size);
}

CreateResult<TextReport> text_report_to_pdf(std::string_view title, std::string_view text, double page_width,
                                            double page_height, double font_size) {
    std::string built;
    built.reserve(text.size());
    std::uint64_t replaced = 0;
    base::for_each_utf8(text, [&](char32_t c) {
        if (c == '\n' || c == '\f' || c == '\r' || fonts::is_win_ansi_char(c)) {
            base::append_utf8(built, c);
            return;
        }
        char code[16];
        std::snprintf(code, sizeof code, "[U+%04X]", static_cast<unsigned>(c));
        built += code;
        if (replaced != std::numeric_limits<std::uint64_t>::max()) ++replaced;
    });
    if (replaced != 0)
        built = "Characters Helvetica can't draw are written as [U+XXXX] code points.\n\n" + built;
    auto document = layout_text_pages(title, built, page_width, page_height, font_size);
    if (!document) return std::unexpected(std::move(document.error()));
    return TextReport{std::move(*document), replaced};
}

CreateResult<cos::Document> layout_text_pages(std::string_view title, std::string_view text, double page_width,
                                              double page_height, double font_size) {
    const Layout layout = layout_for(page_width, page_height, font_size);
    const std::string normalised = replace_all(replace_all(text, "\r\n", "\n"), "\t", "    ");
    const std::vector<std::optional<std::string>> lines = wrapped_lines(normalised, layout);

    cos::Document document = cos::Document::create();
    cos::Dictionary font;
    font.set("Type", cos::Object::name("Font"));
    font.set("Subtype", cos::Object::name("Type1"));
    font.set("BaseFont", cos::Object::name("Helvetica"));
    font.set("Encoding", cos::Object::name("WinAnsiEncoding"));
    const cos::ObjectId font_id = *document.add_dictionary(std::move(font));

    std::vector<std::vector<std::string>> pages(1);
    for (const std::optional<std::string>& line : lines) {
        if (!line) {
            pages.emplace_back();
            continue;
        }
        if (pages.back().size() >= layout.lines_per_page) pages.emplace_back();
        pages.back().push_back(*line);
    }
    auto assembly = PageAssembly::start(document);
    if (!assembly) return std::unexpected(std::move(assembly.error()));
    for (const std::vector<std::string>& page : pages) {
        const std::string content = page_content(layout, page);
        assembly->add_page(page_width, page_height, page_resources(font_id), base::as_bytes(content));
    }
    assembly->finish();
    set_document_info(document, title);
    return document;
}

}  // namespace zantorel::create
