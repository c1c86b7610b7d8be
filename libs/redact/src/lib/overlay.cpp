#include "zantorel/redact/overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::redact {

namespace {

struct OverlayFont {
    std::string_view resource;
    fonts::StandardFont face;
};

OverlayFont overlay_font(annot::CommentFont font) {
    switch (font) {
        case annot::CommentFont::TimesRoman: return {"ZTTimes", fonts::StandardFont::TimesRoman};
        case annot::CommentFont::Courier: return {"ZTCour", fonts::StandardFont::Courier};
        case annot::CommentFont::Helvetica: break;
    }
    return {"ZTHelv", fonts::StandardFont::Helvetica};
}

// The text as one line: a line break would show as an undrawable character.
std::string one_line(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\n', ' ');
    std::replace(out.begin(), out.end(), '\r', ' ');
    return out;
}

void append_numbers(std::string& out, std::initializer_list<double> values) {
    for (double v : values) {
        out += format_overlay_number(v);
        out += ' ';
    }
}

void append_fill(std::string& out, const RedactionMark& mark) {
    const auto& c = *mark.fill;
    out += "q ";
    append_numbers(out, {c[0], c[1], c[2]});
    out += "rg\n";
    for (const geom::Rect& area : mark.areas) {
        append_numbers(out, {area.x0, area.y0, area.width(), area.height()});
        out += "re f\n";
    }
    out += "Q\n";
}

// The lines of one area: the text itself, or with repeat copies of it filling the area.
std::vector<std::string> overlay_lines(const std::string& text, const RedactionMark& mark, fonts::StandardFont face,
                                       double size, double width, double height, double leading) {
    if (!mark.repeat) return {text};
    const double unit = fonts::standard_font_text_width(face, text + " ", size);
    const auto copies = static_cast<std::size_t>(std::max(std::floor((width - 2) / std::max(unit, 0.01)), 1.0));
    const auto count = static_cast<std::size_t>(std::max(std::floor(height / leading), 1.0));
    std::string line;
    for (std::size_t i = 0; i < copies; ++i) {
        if (i) line += ' ';
        line += text;
    }
    return std::vector<std::string>(count, line);
}

void append_text_in_area(std::string& out, const RedactionMark& mark, const std::string& text,
                         const geom::Rect& area) {
    const OverlayFont font = overlay_font(mark.font);
    const double w = area.width(), h = area.height();
    double size = mark.font_size > 0 ? mark.font_size : std::min(0.7 * h, 12.0);
    const double measured = fonts::standard_font_text_width(font.face, text, size);
    if (mark.font_size <= 0 && measured > w - 2 && measured > 0) size = size * std::max(w - 2, 0.0) / measured;
    if (size < 2) return;
    const double leading = 1.2 * size;
    const std::vector<std::string> lines = overlay_lines(text, mark, font.face, size, w, h, leading);
    const auto clamp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    out += "q ";
    append_numbers(out, {area.x0, area.y0, w, h});
    out += "re W n BT ";
    append_numbers(out, {clamp(mark.text_color[0]), clamp(mark.text_color[1]), clamp(mark.text_color[2])});
    out += "rg /";
    out += font.resource;
    out += ' ';
    out += format_overlay_number(size);
    out += " Tf ";
    double y = area.y0 + (static_cast<double>(lines.size()) * leading + h) / 2 - 0.95 * size;
    for (const std::string& line : lines) {
        const std::string encoded = fonts::encode_win_ansi(line);
        const double lw = fonts::standard_font_text_width(font.face, line, size);
        const double x = mark.align == 0 ? area.x0 + 1 : mark.align == 2 ? area.x1 - 1 - lw : area.x0 + (w - lw) / 2;
        out += "1 0 0 1 ";
        append_numbers(out, {x, y});
        out += "Tm ";
        const base::ByteVec literal = content::content_literal_string(base::as_bytes(std::string_view(encoded)));
        out += base::as_chars(base::ByteView(literal));
        out += " Tj ";
        y -= leading;
    }
    out += "ET Q\n";
}

}  // namespace

std::string format_overlay_number(double value) {
    if (!std::isfinite(value)) return "0";
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string out(buf);
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out;
}

std::string overlay_content(std::span<const RedactionMark> marks) {
    std::string out;
    for (const RedactionMark& mark : marks) {
        if (mark.fill) append_fill(out, mark);
        if (mark.overlay_text.empty()) continue;
        const std::string text = one_line(mark.overlay_text);
        for (const geom::Rect& area : mark.areas) append_text_in_area(out, mark, text, area);
    }
    return out;
}

}  // namespace zantorel::redact
