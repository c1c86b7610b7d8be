// The RTF writer.
#include <algorithm>
#include <array>

#include "zantorel/export/writers.hpp"

namespace zantorel::exports {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

Rgb bytes_of(const Colour& c) { return {color_byte(c.r), color_byte(c.g), color_byte(c.b)}; }

// The non-black colours of the flow, in order of first use.
std::vector<Rgb> colour_table(const std::vector<FlowBlock>& flow) {
    std::vector<Rgb> table;
    const auto note = [&](const Colour& c) {
        const Rgb rgb = bytes_of(c);
        if (rgb == Rgb{0, 0, 0} || std::find(table.begin(), table.end(), rgb) != table.end()) return;
        table.push_back(rgb);
    };
    for (const auto& block : flow) {
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) note(p->item->color);
        else if (const auto* t = std::get_if<TableBlock>(&block))
            for (const auto& row : t->table.rows)
                for (const auto& cell : row) note(cell.color);
    }
    return table;
}

// "\fsN", "\b", "\i" and "\cfN" for a run of text.
std::string character_words(double size, bool bold, bool italic, const Colour& colour, const std::vector<Rgb>& table) {
    std::string words = "\\fs" + std::to_string(round_to_i64(size * 2));
    if (bold) words += "\\b";
    if (italic) words += "\\i";
    const Rgb rgb = bytes_of(colour);
    const auto at = std::find(table.begin(), table.end(), rgb);
    if (rgb != Rgb{0, 0, 0} && at != table.end()) words += "\\cf" + std::to_string(at - table.begin() + 1);
    return words;
}

void write_table(std::string& out, const DetectedTable& table, const std::vector<Rgb>& colours) {
    std::vector<std::int64_t> edges;
    for (std::size_t i = 1; i < table.columns.size(); ++i) edges.push_back(round_to_i64(table.columns[i] * 20));
    edges.push_back(round_to_i64(table.x1 * 20));
    for (const auto& row : table.rows) {
        out += "\\trowd\\trgaph108";
        std::size_t total = 0;
        for (const auto& cell : row) {
            total += std::max(1u, cell.span);
            out += "\\cellx" + std::to_string(edges[std::min(total, edges.size()) - 1]);
        }
        for (const auto& cell : row)
            out += "{\\intbl" + character_words(cell.size, cell.bold, cell.italic, cell.color, colours) + " " +
                   rtf_escape(cell.text) + "}\\cell";
        out += "\\row\n";
    }
}

}  // namespace

base::ByteVec write_rtf(const std::vector<ExportPage>& pages) {
    const auto flow = layout_flow(pages);
    const auto colours = colour_table(flow);
    std::string out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\n";
    if (!colours.empty()) {
        out += "{\\colortbl;";
        for (const auto& c : colours)
            out += "\\red" + std::to_string(c[0]) + "\\green" + std::to_string(c[1]) + "\\blue" + std::to_string(c[2]) + ";";
        out += "}\n";
    }
    if (!pages.empty()) {
        // The first page's size and margins: without them a reader takes its own
        // paper and an inch and a quarter each side, and a page's text runs on.
        const auto m = flow_page_margins(pages.front());
        out += "\\paperw" + std::to_string(m.width) + "\\paperh" + std::to_string(m.height) + "\\margl" +
               std::to_string(m.horizontal) + "\\margr" + std::to_string(m.horizontal) + "\\margt" +
               std::to_string(m.vertical) + "\\margb" + std::to_string(m.vertical) + "\n";
    }
    for (const auto& block : flow) {
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) {
            const auto& item = *p->item;
            out += "{\\pard" + character_words(item.size, item.bold, item.italic, item.color, colours) + " " +
                   rtf_escape(item.text) + "\\par}\n";
        } else if (const auto* t = std::get_if<TableBlock>(&block)) {
            write_table(out, t->table, colours);
        } else if (std::holds_alternative<PageBreakBlock>(block)) {
            out += "\\page\n";
        }
    }
    out += "}";
    return base::ByteVec(out.begin(), out.end());
}

}  // namespace zantorel::exports
