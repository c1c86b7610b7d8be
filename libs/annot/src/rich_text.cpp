#include "zantorel/annot/rich_text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

constexpr std::string_view kXhtmlNamespace = "http://www.w3.org/1999/xhtml";
constexpr std::string_view kXfaDataNamespace = "http://www.xfa.org/schema/xfa-data/1.0/";

std::string colour_text(const Rgb& colour) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "#";
    for (double channel : {colour.r, colour.g, colour.b}) {
        const double clamped = std::isnan(channel) ? 0 : std::clamp(channel, 0.0, 1.0);
        const auto byte = static_cast<unsigned>(std::clamp(std::round(clamped * 255), 0.0, 255.0));
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

std::string_view alignment_text(TextAlignment align) {
    switch (align) {
        case TextAlignment::Centre: return "center";
        case TextAlignment::Right: return "right";
        case TextAlignment::Left: break;
    }
    return "left";
}

bool allowed_in_xml(char32_t c) {
    if (c < 0x20) return c == U'\t' || c == U'\r' || c == U'\n';
    return c != 0xFFFE && c != 0xFFFF;
}

// One paragraph: trailing CRs removed, characters XML can't hold left out, escaped.
void append_paragraph(std::string& out, std::string_view piece) {
    while (piece.ends_with('\r')) piece.remove_suffix(1);
    out += "<p dir=\"ltr\">";
    base::for_each_utf8(piece, [&](char32_t c) {
        if (!allowed_in_xml(c)) return;
        switch (c) {
            case U'&': out += "&amp;"; break;
            case U'<': out += "&lt;"; break;
            case U'>': out += "&gt;"; break;
            case U'"': out += "&quot;"; break;
            default: base::append_utf8(out, c);
        }
    });
    out += "</p>";
}

}  // namespace

void write_rich_text(cos::Dictionary& dict) {
    std::string text;
    if (const cos::Object* contents = dict.get("Contents"))
        if (const cos::PdfString* s = contents->as_string()) text = cos::decode_text_string(s->view());
    const TextAppearance style = parse_default_appearance(dict);
    const std::string colour = colour_text(style.colour);
    const std::string_view align = alignment_text(text_alignment(dict));
    const std::string size = format_number(style.size);

    std::string rc = "<?xml version=\"1.0\"?><body xmlns=\"";
    rc += kXhtmlNamespace;
    rc += "\" xmlns:xfa=\"";
    rc += kXfaDataNamespace;
    rc += "\" xfa:spec=\"2.0.2\" style=\"font-size:" + size + "pt;text-align:" + std::string(align) +
          ";color:" + colour +
          ";font-weight:normal;font-style:normal;font-family:Helvetica;font-stretch:normal\">";
    for (std::string_view piece : base::split_at_any(text, "\n")) append_paragraph(rc, piece);
    rc += "</body>";

    const std::string ds = "font: Helvetica " + size + "pt; text-align:" + std::string(align) + "; color:" + colour;
    dict.set("DS", cos::Object::string(cos::encode_text_string(ds)));
    dict.set("RC", cos::Object::string(cos::encode_text_string(rc)));
}

}  // namespace zantorel::annot
