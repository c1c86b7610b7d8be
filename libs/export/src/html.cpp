// The HTML writer.
#include "zantorel/base/base64.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

constexpr std::string_view kStyleSheet =
    "body{max-width:46em;margin:2em auto;font-family:sans-serif;line-height:1.45}img{max-width:100%}"
    "hr{border:0;border-top:1px solid #ccc;margin:2em 0}table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #999;padding:2px 6px;vertical-align:top}";

std::string style_attribute(const Colour& colour) {
    const auto hex = hex_color(colour);
    return hex ? " style=\"color:#" + *hex + "\"" : std::string();
}

std::string content(std::string_view text, bool bold, bool italic) {
    std::string html = xml_escape(text);
    if (italic) html = "<em>" + html + "</em>";
    if (bold) html = "<strong>" + html + "</strong>";
    return html;
}

// A paragraph's content, a stretch in a style of its own in its own weight, slant
// and, where it differs from the paragraph's, colour. Headings are never strong.
std::string paragraph_content(const TextItem& item, bool heading) {
    const auto runs = styled_text(item);
    if (runs.size() == 1) return content(item.text, !heading && item.bold, item.italic);
    std::string html;
    for (const auto& run : runs) {
        std::string part = content(run.text, !heading && run.bold, run.italic);
        const auto hex = hex_color(run.color);
        if (hex != hex_color(item.color)) part = "<span style=\"color:#" + hex.value_or("000000") + "\">" + part + "</span>";
        html += part;
    }
    return html;
}

void write_paragraph(std::string& out, const ParagraphBlock& p) {
    const auto& item = *p.item;
    if (p.level == HeadingLevel::Body) {
        out += "<p" + style_attribute(item.color) + ">" + paragraph_content(item, false) + "</p>\n";
        return;
    }
    const std::string level = std::to_string(static_cast<int>(p.level));
    out += "<h" + level + style_attribute(item.color) + ">" + paragraph_content(item, true) + "</h" + level + ">\n";
}

void write_table(std::string& out, const DetectedTable& table) {
    out += "<table>\n";
    for (const auto& row : table.rows) {
        out += "<tr>";
        for (const auto& cell : row) {
            out += "<td";
            if (cell.span > 1) out += " colspan=\"" + std::to_string(cell.span) + "\"";
            out += style_attribute(cell.color) + ">" + content(cell.text, cell.bold, cell.italic) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
}

void write_image(std::string& out, const ImageItem& image) {
    out += "<p><img alt=\"\" src=\"data:";
    out += image.ext == "jpg" ? "image/jpeg" : "image/png";
    out += ";base64,";
    out += base::encode_base64(image.data);
    out += "\"></p>\n";
}

}  // namespace

base::ByteVec write_html(const std::vector<ExportPage>& pages, std::string_view title) {
    std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + xml_escape(title) +
                      "</title>\n<style>" + std::string(kStyleSheet) + "</style>\n</head>\n<body>\n";
    for (const auto& block : layout_flow(pages)) {
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) write_paragraph(out, *p);
        else if (const auto* t = std::get_if<TableBlock>(&block)) write_table(out, t->table);
        else if (const auto* i = std::get_if<ImageBlock>(&block)) write_image(out, *i->item);
        else if (std::holds_alternative<PageBreakBlock>(block)) out += "<hr>\n";
    }
    out += "</body>\n</html>\n";
    return base::ByteVec(out.begin(), out.end());
}

}  // namespace zantorel::exports
