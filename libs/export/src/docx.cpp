// The DOCX writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "zantorel/base/utf8.hpp"
#include "zantorel/export/writers.hpp"
#include "zantorel/export/zip.hpp"

namespace zantorel::exports {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Most box pairs the layout test of one page looks at.
constexpr std::uint64_t kOverlapBudget = 1'000'000;
constexpr double kMaxPoints = 1584;  // 22 inches

std::int64_t half_points(double size) {
    if (!std::isfinite(size)) return 24;
    return std::clamp<std::int64_t>(round_to_i64(size * 2), 2, 3276);
}

std::int64_t emu(double points) {
    const double v = points * 12700;
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

double as_position(double v) { return std::isfinite(v) ? std::clamp(v, -kMaxPoints, kMaxPoints) : 0.0; }
double as_size(double v) { return std::isfinite(v) ? std::max(std::clamp(v, -kMaxPoints, kMaxPoints), 1.0) : 1.0; }

std::string points3(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// Degrees clockwise, 0 <= r < 360, from a counter-clockwise angle.
double clockwise(double ccw) {
    double r = std::isfinite(ccw) ? std::clamp(-ccw, -kMaxPoints, kMaxPoints) : 0.0;
    r = std::fmod(r, 360.0);
    if (r < 0) r += 360.0;
    return r + 0.0;  // no "-0.000" for an unturned shape
}

struct Box {
    double x0, y0, x1, y1;
};

bool overlaps(const Box& a, Box b) {
    if (std::isnan(b.x0)) b.x0 = a.x0;
    if (std::isnan(b.y0)) b.y0 = a.y0;
    if (std::isnan(b.x1)) b.x1 = a.x1;
    if (std::isnan(b.y1)) b.y1 = a.y1;
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
    const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return std::isfinite(w) && std::isfinite(h) && w > 0.5 && h > 0.5;
}

Box box_of(const TextItem& t) { return {t.x0, t.y0, t.x1, t.y1}; }
Box box_of(const ImageItem& i) { return {i.x0, i.y0, i.x1, i.y1}; }

bool is_large(const TextItem& item, double body) { return item.size >= 2 * std::max(body, 1.0); }

// Whether the page's body is set turned (a landscape page in a portrait document):
// most of its text, and more than a few words, turned by one angle or another. Such
// a page reads as flow; turned text beside upright text (a label along an axis, a
// word in a margin) or alone in a few words keeps its place.
constexpr double kTurnedBodyBytes = 200;

bool turned_body(const ExportPage& page, const std::vector<bool>& marks) {
    double turned = 0, all = 0;
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (marks[i]) continue;
        const auto bytes = static_cast<double>(page.texts[i].text.size());
        all += bytes;
        if (is_turned(page.texts[i].rotation)) turned += bytes;
    }
    return turned >= kTurnedBodyBytes && turned >= 0.5 * all;
}

// Rotated text but a turned body, a picture over text or large text over other
// text: the page keeps its look only with positioned shapes. Watermarks do not
// count: they go behind the text either way. The pairs tested are bounded; a page
// whose budget runs out is written as flow.
bool needs_positions(const ExportPage& page, const std::vector<bool>& marks, double body) {
    const bool body_turned = turned_body(page, marks);
    for (std::size_t i = 0; i < page.texts.size(); ++i)
        if (!marks[i] && !body_turned && is_turned(page.texts[i].rotation)) return true;
    std::uint64_t pairs = 0;
    for (const auto& image : page.images)
        for (std::size_t i = 0; i < page.texts.size(); ++i) {
            if (++pairs > kOverlapBudget) return false;
            if (!marks[i] && overlaps(box_of(image), box_of(page.texts[i]))) return true;
        }
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (marks[i] || !is_large(page.texts[i], body)) continue;
        for (std::size_t j = 0; j < page.texts.size(); ++j) {
            if (++pairs > kOverlapBudget) return false;
            if (i != j && !marks[j] && overlaps(box_of(page.texts[i]), box_of(page.texts[j]))) return true;
        }
    }
    return false;
}

struct Media {
    std::string name;
    const ImageItem* item;
};

struct DocxState {
    std::string body;
    // The header parts: a page's watermarks stand in the header of its section, as
    // a word processor sets them, on every page the section takes. Once a page has
    // one, the sections after it without one take an empty header (the first part),
    // since a section without a header of its own takes the one before it.
    std::vector<std::string> headers;
    std::vector<Media> media;
    std::uint64_t shapes = 0;

    std::size_t add_picture(const ImageItem& image) {
        const std::size_t n = media.size() + 1;
        media.push_back({"image" + std::to_string(n) + "." + image.ext, &image});
        return n;
    }
    std::uint64_t next_shape() {
        if (shapes < std::numeric_limits<std::uint64_t>::max()) ++shapes;
        return shapes;
    }
};

struct Margins {
    std::int64_t width, height, horizontal, vertical;
};

Margins margins_of(const ExportPage& page) {
    const auto m = flow_page_margins(page);
    return {m.width, m.height, m.horizontal, m.vertical};
}

// A paragraph's runs, each stretch in its own style.
std::string docx_runs_xml(const TextItem& item) {
    std::string out;
    for (const auto& run : styled_text(item)) out += docx_run_xml(run.text, run.size, run.bold, run.italic, run.color);
    return out;
}

void write_table(DocxState& s, const DetectedTable& table) {
    auto boundaries = table.columns;
    boundaries.push_back(table.x1);
    const auto widths = docx_grid_widths(boundaries);
    std::string& out = s.body;
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    for (const char* border : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + border + " w:val=\"nil\"/>";
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (const auto w : widths) out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out += "</w:tblGrid>";
    for (const auto& row : table.rows) {
        out += "<w:tr>";
        std::size_t position = 0;
        for (const auto& cell : row) {
            const std::size_t span = std::max(1u, cell.span);
            std::int64_t width = 0;
            for (std::size_t k = position; k < std::min(position + span, widths.size()); ++k) width += widths[k];
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(width) + "\" w:type=\"dxa\"/>";
            if (cell.span >= 2) out += "<w:gridSpan w:val=\"" + std::to_string(cell.span) + "\"/>";
            out += "</w:tcPr><w:p>" + docx_run_xml(cell.text, cell.size, cell.bold, cell.italic, cell.color) + "</w:p></w:tc>";
            position += span;
        }
        for (; position < widths.size(); ++position)
            out += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p/></w:tc>";
        out += "</w:tr>";
    }
    out += "</w:tbl>";
}

void write_inline_picture(DocxState& s, const ImageItem& image, double content_width) {
    const std::size_t n = s.add_picture(image);
    const auto extent = [](double d) { return std::isnan(d) ? 1.0 : std::max(d, 1.0); };
    const double w = extent(image.x1 - image.x0), h = extent(image.y1 - image.y0);
    const double scale = std::min(1.0, content_width / w);
    const std::string cx = std::to_string(emu(w * scale)), cy = std::to_string(emu(h * scale));
    const std::string id = std::to_string(n);
    s.body += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"" + cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + id +
              "\" name=\"Picture " + id +
              "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
              "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
              "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"" +
              id + "\" name=\"" + s.media.back().name +
              "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rIdImg" + id +
              "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
              cx + "\" cy=\"" + cy +
              "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
              "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// The top of a flow block on its page, when it has one.
std::optional<double> top_of(const FlowBlock& block) {
    if (const auto* p = std::get_if<ParagraphBlock>(&block)) return p->item->y1;
    if (const auto* t = std::get_if<TableBlock>(&block)) return t->table.y1;
    if (const auto* i = std::get_if<ImageBlock>(&block)) return i->item->y1;
    return std::nullopt;
}

// The space after a body paragraph in twips: what the page leaves between it and
// the block below beyond a line's own gap, at most 6 points; none before a block
// that is not below it (the next column).
std::int64_t space_after(const TextItem& item, std::optional<double> next_top) {
    if (!next_top) return 0;
    const double gap = item.y0 - *next_top - 0.4 * item.size;
    if (!std::isfinite(gap) || gap <= 0) return 0;
    return round_to_i64(std::min(gap, 6.0) * 20);
}

// The relationship id of a section's header part, when it has one.
std::string header_id(std::size_t header) { return "rIdHeader" + std::to_string(header); }

std::string section_xml(const ExportPage& page, std::optional<std::size_t> header = std::nullopt) {
    const auto m = margins_of(page);
    const auto v = std::to_string(m.vertical), h = std::to_string(m.horizontal), half = std::to_string(m.vertical / 2);
    const std::string reference =
        header ? "<w:headerReference w:type=\"default\" r:id=\"" + header_id(*header) + "\"/>" : std::string();
    return "<w:sectPr>" + reference + "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"" + std::to_string(m.width) + "\" w:h=\"" +
           std::to_string(m.height) + "\"/><w:pgMar w:top=\"" + v + "\" w:right=\"" + h + "\" w:bottom=\"" + v +
           "\" w:left=\"" + h + "\" w:header=\"" + half + "\" w:footer=\"" + half + "\" w:gutter=\"0\"/></w:sectPr>";
}

// A paragraph of one point: it ends a section, or anchors a page's shapes.
constexpr std::string_view kPointParagraph =
    "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>";

std::string section_end(const ExportPage& page, std::optional<std::size_t> header) {
    return std::string(kPointParagraph) + section_xml(page, header) + "</w:pPr></w:p>";
}

struct Span {
    double x0, x1;
};

std::optional<Span> span_of(const FlowBlock& block) {
    if (const auto* p = std::get_if<ParagraphBlock>(&block)) return Span{p->item->x0, p->item->x1};
    if (const auto* t = std::get_if<TableBlock>(&block)) return Span{t->table.x0, t->table.x1};
    if (const auto* i = std::get_if<ImageBlock>(&block)) return Span{i->item->x0, i->item->x1};
    return std::nullopt;
}

// The width in twips of each column of a band and the space the page leaves between
// them: each column from its blocks' left edge to its right one, the spaces between,
// all scaled to the content width.
struct BandGrid {
    std::vector<std::int64_t> widths;
    std::int64_t space = 0;
};

BandGrid band_grid(const std::vector<FlowBlock>& flow, const ColumnBand& band, double content_width) {
    std::vector<std::optional<Span>> spans(band.columns);
    for (std::size_t b = band.begin; b < band.end; ++b) {
        const auto column = column_of_block(flow[b]);
        const auto span = span_of(flow[b]);
        if (!column || !span || !std::isfinite(span->x0) || !std::isfinite(span->x1)) continue;
        auto& c = spans[*column];
        c = c ? Span{std::min(c->x0, span->x0), std::max(c->x1, span->x1)} : *span;
    }
    // A column without blocks of its own takes an even share.
    double used = 0, gaps = 0, gap_count = 0;
    std::optional<double> last_right;
    for (const auto& c : spans) {
        if (!c) continue;
        used += std::max(c->x1 - c->x0, 1.0);
        if (last_right && c->x0 > *last_right) {
            gaps += c->x0 - *last_right;
            ++gap_count;
        }
        last_right = c->x1;
    }
    const double space = std::clamp(gap_count > 0 ? gaps / gap_count : 18.0, 9.0, 36.0);
    const double spare = used / static_cast<double>(band.columns);
    double total = 0;
    std::vector<double> points;
    for (const auto& c : spans) {
        points.push_back((c ? std::max(c->x1 - c->x0, 1.0) : spare) + space);
        total += points.back();
    }
    const double scale = total > 0 ? content_width / total : 1.0;
    BandGrid grid;
    grid.space = round_to_i64(space * scale * 20);
    for (const double w : points) grid.widths.push_back(std::max<std::int64_t>(round_to_i64(w * scale * 20), 144));
    return grid;
}

// Writes one block of the flow; `last_table` tells whether the block written before
// it was a table and is set for this one.
void write_block(DocxState& s, const std::vector<FlowBlock>& flow, std::size_t b, double content_width,
                 bool& last_table) {
    const auto& block = flow[b];
    if (const auto* p = std::get_if<ParagraphBlock>(&block)) {
        const auto& item = *p->item;
        s.body += "<w:p>";
        const auto after = space_after(item, b + 1 < flow.size() ? top_of(flow[b + 1]) : std::nullopt);
        // A heading keeps its style's outline level and stays with what follows, and
        // stands as far from its neighbours as on the page: the gap above it is the
        // paragraph's before it.
        const char* style = p->level == HeadingLevel::One ? "Heading1" : p->level == HeadingLevel::Two ? "Heading2" : nullptr;
        if (style)
            s.body += std::string("<w:pPr><w:pStyle w:val=\"") + style + "\"/><w:spacing w:before=\"0\" w:after=\"" +
                      std::to_string(after) + "\"/></w:pPr>";
        else if (after)
            s.body += "<w:pPr><w:spacing w:after=\"" + std::to_string(after) + "\"/></w:pPr>";
        s.body += docx_runs_xml(item) + "</w:p>";
        last_table = false;
    } else if (const auto* t = std::get_if<TableBlock>(&block)) {
        if (last_table) s.body += "<w:p/>";
        write_table(s, t->table);
        last_table = true;
    } else if (const auto* i = std::get_if<ImageBlock>(&block)) {
        write_inline_picture(s, *i->item, content_width);
        last_table = false;
    } else if (std::holds_alternative<PageBreakBlock>(block)) {
        s.body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
        last_table = false;
    }
}

// Writes a band of columns as a table of one row without borders, a cell a column,
// each holding its column's blocks in order, so that the columns stand side by side
// and read one after the other on the page's one section.
void write_band(DocxState& s, const std::vector<FlowBlock>& flow, const ColumnBand& band, double content_width) {
    const auto grid = band_grid(flow, band, content_width);
    const std::string half = std::to_string(grid.space / 2);
    std::int64_t total = 0;
    for (const auto w : grid.widths) total += w;
    std::string& out = s.body;
    out += "<w:tbl><w:tblPr><w:tblW w:w=\"" + std::to_string(total) +
           "\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/><w:tblBorders>";
    for (const char* border : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + border + " w:val=\"nil\"/>";
    out += "</w:tblBorders><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"" + half +
           "\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"" + half +
           "\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr><w:tblGrid>";
    for (const auto w : grid.widths) out += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out += "</w:tblGrid><w:tr>";
    for (std::size_t c = 0; c < band.columns; ++c) {
        out += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(grid.widths[c]) + "\" w:type=\"dxa\"/></w:tcPr>";
        const double cell_width = static_cast<double>(grid.widths[c] - grid.space) / 20;
        bool last_table = false, written = false;
        for (std::size_t b = band.begin; b < band.end; ++b) {
            if (column_of_block(flow[b]) != c) continue;
            write_block(s, flow, b, cell_width, last_table);
            written = true;
        }
        // A cell ends with a paragraph.
        if (!written || last_table) out += "<w:p/>";
        out += "</w:tc>";
    }
    out += "</w:tr></w:tbl>";
}

// Writes the page as flow: blocks across the page as paragraphs, headings, tables and
// pictures, each band of its text columns as one table of a cell a column. Returns
// whether the last block is a table.
bool write_flow_page(DocxState& s, const std::vector<FlowBlock>& flow, double content_width) {
    bool last_table = false;
    const auto bands = column_bands(flow);
    std::size_t next_band = 0;
    for (std::size_t b = 0; b < flow.size();) {
        if (next_band < bands.size() && bands[next_band].begin == b) {
            if (last_table) s.body += "<w:p/>";
            write_band(s, flow, bands[next_band], content_width);
            last_table = true;
            b = bands[next_band++].end;
            continue;
        }
        write_block(s, flow, b, content_width, last_table);
        ++b;
    }
    return last_table;
}

std::string shape_style(double left, double top, double w, double h, double r, std::string_view z) {
    return "position:absolute;margin-left:" + points3(left) + "pt;margin-top:" + points3(top) + "pt;width:" + points3(w) +
           "pt;height:" + points3(h) + "pt;rotation:" + points3(r) + ";z-index:" + std::string(z) +
           ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page";
}

// A text box; `place` is its place among the page's text boxes in reading order.
// Boxes stack in that order (z-index 1, 2, ...), so that a reader draws them, and a
// reader of the drawing reads them, in that order; large text goes behind the rest.
void write_text_box(DocxState& s, const TextItem& item, double page_height, double body, std::size_t place) {
    const double r = clockwise(item.rotation);
    const double X = as_size(item.x1 - item.x0), Y = as_size(item.y1 - item.y0);
    double w = X, h = Y;
    if (is_turned(item.rotation)) {
        h = as_size(item.size);
        w = unturned_width(X, Y, h, r);
    }
    w = as_size(w);
    const double left = as_position(item.x0 + 0.5 * (X - w));
    const double top = as_position(page_height - item.y1 + 0.5 * (Y - h));
    const std::string z = is_large(item, body) ? "-2" : std::to_string(place + 1);
    s.body += "<w:r><w:pict><v:rect id=\"Text" + std::to_string(s.next_shape()) + "\" style=\"" +
              shape_style(left, top, w, h, r, z) +
              "\" filled=\"f\" stroked=\"f\"><v:textbox inset=\"0,0,0,0\" style=\"mso-fit-shape-to-text:t\"><w:txbxContent>"
              "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>" + docx_runs_xml(item) +
              "</w:p></w:txbxContent></v:textbox><w10:wrap type=\"none\"/></v:rect></w:pict></w:r>";
}

void write_positioned_picture(DocxState& s, const ImageItem& image, double page_height) {
    const std::size_t n = s.add_picture(image);
    const double w = as_size(image.width), h = as_size(image.height);
    const double left = as_position(0.5 * (image.x0 + image.x1 - w));
    const double top = as_position(page_height - 0.5 * (image.y0 + image.y1) - 0.5 * h);
    s.body += "<w:r><w:pict><v:rect id=\"Image" + std::to_string(s.next_shape()) + "\" style=\"" +
              shape_style(left, top, w, h, clockwise(image.rotation), "-1") + "\" stroked=\"f\"><v:imagedata r:id=\"rIdImg" +
              std::to_string(n) + "\"/><w10:wrap type=\"none\"/></v:rect></w:pict></w:r>";
}

// Word's own form of a watermark: a shape of text stretched over its box (WordArt),
// turned, behind the text and in the paragraph it is anchored to.
constexpr std::string_view kWordArtType =
    "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
    "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:formulas><v:f eqn=\"sum #0 0 10800\"/><v:f eqn=\"prod #0 2 1\"/>"
    "<v:f eqn=\"sum 21600 0 @1\"/><v:f eqn=\"sum 0 0 @2\"/><v:f eqn=\"sum 21600 0 @3\"/><v:f eqn=\"if @0 @3 0\"/>"
    "<v:f eqn=\"if @0 21600 @1\"/><v:f eqn=\"if @0 0 @2\"/><v:f eqn=\"if @0 @4 21600\"/><v:f eqn=\"mid @5 @6\"/>"
    "<v:f eqn=\"mid @8 @5\"/><v:f eqn=\"mid @7 @8\"/><v:f eqn=\"mid @6 @7\"/><v:f eqn=\"sum @6 0 @5\"/></v:formulas>"
    "<v:path textpathok=\"t\" o:connecttype=\"custom\" o:connectlocs=\"@9,0;@10,10800;@11,21600;@12,10800\" "
    "o:connectangles=\"270,180,90,0\"/><v:textpath on=\"t\" fitshape=\"t\"/><o:lock v:ext=\"edit\" text=\"t\" "
    "shapetype=\"t\"/></v:shapetype>";

// A watermark as a run of the paragraph that anchors it.
void write_watermark(DocxState& s, const TextItem& item, double page_height) {
    const auto shape = watermark_shape(item);
    const double w = as_size(shape.width), h = as_size(shape.height), r = shape.clockwise;
    const double left = as_position(shape.cx - 0.5 * w), top = as_position(page_height - shape.cy - 0.5 * h);
    const std::string colour = "#" + hex_color(item.color).value_or("000000");
    s.body += "<w:r><w:pict>" + std::string(kWordArtType) + "<v:shape id=\"Watermark" + std::to_string(s.next_shape()) +
              "\" type=\"#_x0000_t136\" style=\"" + shape_style(left, top, w, h, r, "-3") + "\" fillcolor=\"" + colour +
              "\" stroked=\"f\"><v:textpath style=\"font-family:&quot;Times New Roman&quot;;font-size:1pt\" string=\"" +
              xml_escape(base::trim_white_space(item.text)) +
              "\"/><w10:wrap anchorx=\"page\" anchory=\"page\"/></v:shape></w:pict></w:r>";
}

// The header part of a page's watermarks, or of none.
std::string header_part(const std::string& paragraph_content) {
    return std::string(kXmlDeclaration) +
           "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:w10=\"urn:schemas-microsoft-com:office:word\">" +
           std::string(kPointParagraph) + "</w:pPr>" + paragraph_content + "</w:p></w:hdr>";
}

// The header of the page's section: its watermarks' own, the empty one after a page
// with watermarks, or none.
std::optional<std::size_t> page_header(DocxState& s, const ExportPage& page, const std::vector<bool>& marks) {
    if (std::find(marks.begin(), marks.end(), true) == marks.end()) {
        if (s.headers.empty()) return std::nullopt;
        return 1;
    }
    if (s.headers.empty()) s.headers.push_back(header_part(""));
    std::string body;
    std::swap(body, s.body);
    for (std::size_t i = 0; i < page.texts.size(); ++i)
        if (marks[i]) write_watermark(s, page.texts[i], page.height);
    std::swap(body, s.body);
    s.headers.push_back(header_part(body));
    return s.headers.size();
}

void write_positioned_page(DocxState& s, const ExportPage& page, const std::vector<bool>& marks, double body) {
    s.body += std::string(kPointParagraph) + "</w:pPr>";
    for (std::size_t i = 0; i < page.texts.size(); ++i)
        if (!marks[i]) write_text_box(s, page.texts[i], page.height, body, i);
    for (const auto& i : page.images) write_positioned_picture(s, i, page.height);
    s.body += "</w:p>";
}

std::string document_part(const std::string& body) {
    return std::string(kXmlDeclaration) +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
           "xmlns:w10=\"urn:schemas-microsoft-com:office:word\"><w:body>" +
           body + "</w:body></w:document>";
}

std::string content_types(std::size_t headers) {
    std::string header_types;
    for (std::size_t h = 1; h <= headers; ++h)
        header_types += "<Override PartName=\"/word/header" + std::to_string(h) +
                        ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>";
    return std::string(kXmlDeclaration) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Default Extension=\"png\" ContentType=\"image/png\"/>"
           "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
           "<Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
           "<Override PartName=\"/word/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
           "<Override PartName=\"/docProps/core.xml\" "
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>" +
           header_types + "</Types>";
}

std::string package_relationships() {
    return std::string(kXmlDeclaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
           "Target=\"word/document.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
           "Target=\"docProps/core.xml\"/></Relationships>";
}

std::string core_properties(std::string_view title) {
    return std::string(kXmlDeclaration) +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
           xml_escape(title) + "</dc:title></cp:coreProperties>";
}

std::string styles() {
    const auto heading = [](const char* id, const char* name, int before, int outline) {
        return std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + id + "\"><w:name w:val=\"" + name +
               "\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:spacing w:before=\"" +
               std::to_string(before) + "\"/><w:outlineLvl w:val=\"" + std::to_string(outline) +
               "\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>";
    };
    // Body text in a serif face of common metrics: a reader's own default face (a
    // wide sans) sets a page's text on a third more lines than the page had. The
    // space after a paragraph is the page's own (see the body paragraphs).
    return std::string(kXmlDeclaration) +
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
           "w:cs=\"Times New Roman\"/></w:rPr></w:rPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:style>" +
           heading("Heading1", "heading 1", 240, 0) + heading("Heading2", "heading 2", 200, 1) + "</w:styles>";
}

std::string document_relationships(const std::vector<Media>& media, std::size_t headers) {
    std::string out = std::string(kXmlDeclaration) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rIdStyles\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                      "Target=\"styles.xml\"/>";
    for (std::size_t i = 0; i < media.size(); ++i)
        out += "<Relationship Id=\"rIdImg" + std::to_string(i + 1) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/" +
               media[i].name + "\"/>";
    for (std::size_t h = 1; h <= headers; ++h)
        out += "<Relationship Id=\"" + header_id(h) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header" +
               std::to_string(h) + ".xml\"/>";
    return out + "</Relationships>";
}

base::ByteView view(const std::string& s) { return base::as_bytes(std::string_view(s)); }

}  // namespace

std::string docx_run_xml(std::string_view text, double size, bool bold, bool italic, const Colour& colour) {
    std::string properties;
    if (bold) properties += "<w:b/>";
    if (italic) properties += "<w:i/>";
    if (const auto hex = hex_color(colour)) properties += "<w:color w:val=\"" + *hex + "\"/>";
    properties += "<w:sz w:val=\"" + std::to_string(half_points(size)) + "\"/>";
    return "<w:r><w:rPr>" + properties + "</w:rPr><w:t xml:space=\"preserve\">" + xml_escape(text) + "</w:t></w:r>";
}

std::string docx_section_xml(const ExportPage& page) { return section_xml(page); }

std::vector<std::int64_t> docx_grid_widths(const std::vector<double>& boundaries) {
    std::vector<std::int64_t> widths;
    for (std::size_t i = 1; i < boundaries.size(); ++i)
        widths.push_back(
            std::clamp<std::int64_t>(round_to_i64(std::max(boundaries[i] - boundaries[i - 1], 20.0) * 20), 60, 31680));
    return widths;
}

base::ByteVec write_docx(const std::vector<ExportPage>& pages, std::string_view title) {
    DocxState s;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& page = pages[p];
        const double body = body_font_size(std::span<const ExportPage>(&page, 1));
        const auto m = margins_of(page);
        const double content_width = static_cast<double>(m.width - 2 * m.horizontal) / 20;
        const auto marks = watermarks(page);
        bool last_table = false;
        const auto header = page_header(s, page, marks);
        if (needs_positions(page, marks, body)) write_positioned_page(s, page, marks, body);
        else last_table = write_flow_page(s, layout_flow(std::span<const ExportPage>(&page, 1)), content_width);
        if (p + 1 < pages.size()) {
            s.body += section_end(page, header);
            continue;
        }
        if (last_table || (page.texts.empty() && page.images.empty()))
            s.body += "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>";
        s.body += section_xml(page, header);
    }
    ZipWriter zip;
    zip.add("[Content_Types].xml", view(content_types(s.headers.size())), true);
    zip.add("_rels/.rels", view(package_relationships()), true);
    zip.add("docProps/core.xml", view(core_properties(title)), true);
    zip.add("word/document.xml", view(document_part(s.body)), true);
    zip.add("word/styles.xml", view(styles()), true);
    zip.add("word/_rels/document.xml.rels", view(document_relationships(s.media, s.headers.size())), true);
    for (std::size_t h = 0; h < s.headers.size(); ++h)
        zip.add("word/header" + std::to_string(h + 1) + ".xml", view(s.headers[h]), true);
    for (const auto& m : s.media) zip.add("word/media/" + m.name, m.item->data, false);
    return std::move(zip).finish();
}

}  // namespace zantorel::exports
