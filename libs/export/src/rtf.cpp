// The RTF writer.
#include <algorithm>
#include <array>
#include <cmath>

#include "zantorel/base/utf8.hpp"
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
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) {
            note(p->item->color);
            for (const auto& run : styled_text(*p->item)) note(run.color);
        } else if (const auto* t = std::get_if<TableBlock>(&block))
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

// A table's cell edges are measured from its own left edge, where a reader begins the
// table: at the margin, or at a column's edge in a section of columns. (Measured from
// the page's edge, a table in a right column or read in the frame of turned text
// would stand beyond the column or the page, and its cells' text be lost.)
void write_table(std::string& out, const DetectedTable& table, const std::vector<Rgb>& colours) {
    const double left = table.columns.empty() ? table.x0 : table.columns.front();
    std::vector<std::int64_t> edges;
    for (std::size_t i = 1; i < table.columns.size(); ++i) edges.push_back(round_to_i64((table.columns[i] - left) * 20));
    edges.push_back(round_to_i64((table.x1 - left) * 20));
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

// A paragraph's text, a stretch in a style of its own in a group of its own.
std::string paragraph_text(const TextItem& item, const std::vector<Rgb>& colours) {
    const auto runs = styled_text(item);
    if (runs.size() == 1) return character_words(item.size, item.bold, item.italic, item.color, colours) + " " + rtf_escape(item.text);
    std::string out;
    for (const auto& run : runs)
        out += "{" + character_words(run.size, run.bold, run.italic, run.color, colours) + " " + rtf_escape(run.text) + "}";
    return out;
}

// Word's form of a watermark: a shape of text stretched over its box, turned
// (clockwise, in 65536ths of a degree), behind the text, placed on the page, in a
// paragraph of a point of its own.
std::string watermark(const TextItem& item, double page_height) {
    const auto shape = watermark_shape(item);
    const double w = shape.width, h = shape.height, cx = shape.cx, cy = page_height - shape.cy;
    const auto twips = [](double points) { return std::to_string(round_to_i64(std::clamp(points, -31680.0, 31680.0) * 20)); };
    const Rgb rgb = bytes_of(item.color);
    const auto property = [](std::string_view name, const std::string& value) {
        return "{\\sp{\\sn " + std::string(name) + "}{\\sv " + value + "}}";
    };
    std::string word = rtf_escape(base::trim_white_space(item.text));
    return "{\\pard\\sl-20\\slmult0\\fs2{\\shp{\\*\\shpinst\\shpleft" + twips(cx - w / 2) + "\\shptop" + twips(cy - h / 2) +
           "\\shpright" + twips(cx + w / 2) + "\\shpbottom" + twips(cy + h / 2) +
           "\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz0" + property("shapeType", "136") +
           property("rotation", std::to_string(round_to_i64(shape.clockwise * 65536))) + property("gtextUNICODE", word) +
           property("gtextFont", "Times New Roman") + property("fGtext", "1") +
           property("fillColor", std::to_string(rgb[0] + rgb[1] * 256 + rgb[2] * 65536)) + property("fFilled", "1") +
           property("fLine", "0") + property("fBehindDocument", "1") + "}}\\par}\n";
}

// A band of text columns is a section of its own, each column begun by a column
// break, so that the columns stand side by side as on the page; the text after it
// is a section of one column. A page break where sections meet is the next section's
// beginning on a new page (a reader drops a page break between two section breaks).
constexpr std::int64_t kColumnSpace = 360;  // twips

// The first section of the document begins without a break.
std::string section_break(bool first, bool new_page, std::size_t columns) {
    std::string out = first ? "\\sectd\\sbknone" : new_page ? "\\sect\\sectd\\sbkpage" : "\\sect\\sectd\\sbknone";
    if (columns > 1) out += "\\cols" + std::to_string(columns) + "\\colsx" + std::to_string(kColumnSpace);
    return out + "\n";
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
    std::size_t page = 0;
    const auto bands = column_bands(flow);
    std::size_t band = 0;
    std::size_t column = 0;     // the column of the band being written
    bool band_ended = false;    // the text after a band owes a section of one column
    bool page_owed = false;     // a page break the next section break makes
    for (std::size_t b = 0; b < flow.size(); ++b) {
        const auto& block = flow[b];
        if (std::holds_alternative<PageBreakBlock>(block)) {
            const bool band_next = band < bands.size() && bands[band].begin == b + 1;
            if (band_ended || band_next) page_owed = true;
            else out += "\\page\n";
            ++page;
            continue;
        }
        const bool in_band = band < bands.size() && bands[band].begin <= b;
        if (in_band && bands[band].begin == b) {
            out += section_break(b == 0, page_owed, bands[band].columns);
            column = 0;
        } else if (band_ended) {
            out += section_break(false, page_owed, 1);
        }
        band_ended = page_owed = false;
        if (in_band)
            for (const auto own = column_of_block(block).value_or(column); column < own; ++column) out += "\\column\n";
        if (const auto* mark = std::get_if<WatermarkBlock>(&block)) {
            out += watermark(*mark->item, pages[page].height);
        } else if (const auto* p = std::get_if<ParagraphBlock>(&block)) {
            const auto& item = *p->item;
            out += "{\\pard" + paragraph_text(item, colours) + "\\par}\n";
        } else if (const auto* t = std::get_if<TableBlock>(&block)) {
            write_table(out, t->table, colours);
        }
        if (in_band && bands[band].end == b + 1) {
            band_ended = true;
            ++band;
        }
    }
    out += "}";
    return base::ByteVec(out.begin(), out.end());
}

}  // namespace zantorel::exports
