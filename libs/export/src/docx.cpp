// The DOCX writer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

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

// Rotated text, a picture over text or large text over other text: the page keeps
// its look only with positioned shapes. The pairs tested are bounded; a page
// whose budget runs out is written as flow.
bool needs_positions(const ExportPage& page, double body) {
    for (const auto& t : page.texts)
        if (std::abs(t.rotation) > 0.1) return true;
    std::uint64_t pairs = 0;
    for (const auto& image : page.images)
        for (const auto& t : page.texts) {
            if (++pairs > kOverlapBudget) return false;
            if (overlaps(box_of(image), box_of(t))) return true;
        }
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (!is_large(page.texts[i], body)) continue;
        for (std::size_t j = 0; j < page.texts.size(); ++j) {
            if (++pairs > kOverlapBudget) return false;
            if (i != j && overlaps(box_of(page.texts[i]), box_of(page.texts[j]))) return true;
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

// How a section of a page begins (its first on a new page, the others below what
// comes before), and in how many columns its text runs, with the space between them.
struct SectionLayout {
    bool continuous = false;
    std::optional<std::int64_t> column_space;  // twips; set for two columns
};

std::string section_xml(const ExportPage& page, const SectionLayout& layout) {
    const auto m = margins_of(page);
    const auto v = std::to_string(m.vertical), h = std::to_string(m.horizontal), half = std::to_string(m.vertical / 2);
    std::string columns;
    if (layout.column_space) columns = "<w:cols w:num=\"2\" w:space=\"" + std::to_string(*layout.column_space) + "\"/>";
    return std::string("<w:sectPr><w:type w:val=\"") + (layout.continuous ? "continuous" : "nextPage") +
           "\"/><w:pgSz w:w=\"" + std::to_string(m.width) + "\" w:h=\"" + std::to_string(m.height) +
           "\"/><w:pgMar w:top=\"" + v + "\" w:right=\"" + h + "\" w:bottom=\"" + v + "\" w:left=\"" + h +
           "\" w:header=\"" + half + "\" w:footer=\"" + half + "\" w:gutter=\"0\"/>" + columns + "</w:sectPr>";
}

// A paragraph of one point that ends a section.
std::string section_end(const ExportPage& page, const SectionLayout& layout) {
    return "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/>" +
           section_xml(page, layout) + "</w:pPr></w:p>";
}

PageColumn column_of(const FlowBlock& block) {
    if (const auto* p = std::get_if<ParagraphBlock>(&block)) return p->column;
    if (const auto* t = std::get_if<TableBlock>(&block)) return t->column;
    if (const auto* i = std::get_if<ImageBlock>(&block)) return i->column;
    return PageColumn::Whole;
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

// The space the page leaves between its two text columns, in twips: from the left
// column's widest block to the right column's first start, a quarter inch at least.
std::int64_t column_space(const std::vector<FlowBlock>& flow) {
    double left_end = -std::numeric_limits<double>::infinity(), right_start = std::numeric_limits<double>::infinity();
    for (const auto& block : flow) {
        const auto span = span_of(block);
        if (!span) continue;
        if (column_of(block) == PageColumn::Left) left_end = std::max(left_end, span->x1);
        if (column_of(block) == PageColumn::Right) right_start = std::min(right_start, span->x0);
    }
    const double gap = right_start - left_end;
    return round_to_i64(std::clamp(std::isfinite(gap) ? gap : 0.0, 18.0, 72.0) * 20);
}

// The index of the page's last block in the column, if any.
std::optional<std::size_t> last_block_in(const std::vector<FlowBlock>& flow, PageColumn column) {
    for (std::size_t b = flow.size(); b > 0; --b)
        if (column_of(flow[b - 1]) == column) return b - 1;
    return std::nullopt;
}

// Writes the page as flow. A page set in two text columns keeps them: its columns
// become a section of two, the left column's blocks, a column break and the right
// column's, between sections of one column for what reaches across the page. What
// reaches across below which the two columns do not go on side by side (a
// footnote, the page number) ends the right column instead: a section of columns
// that a section on the same page follows is balanced by LibreOffice, which then
// moves a long right column's table into the left one.
// Returns whether the last block is a table and the layout of the page's last
// section, which the caller ends.
std::pair<bool, SectionLayout> write_flow_page(DocxState& s, const ExportPage& page, double content_width) {
    bool last_table = false;
    const auto flow = layout_flow(std::span<const ExportPage>(&page, 1));
    const auto last_left = last_block_in(flow, PageColumn::Left), last_right = last_block_in(flow, PageColumn::Right);
    SectionLayout section;
    bool in_columns = false, in_right = false, written = false;
    for (std::size_t b = 0; b < flow.size(); ++b) {
        const auto& block = flow[b];
        const PageColumn column = column_of(block);
        const bool columns_go_on = last_left && last_right && b < std::min(*last_left, *last_right);
        if (column != PageColumn::Whole && !in_columns) {
            if (written) {
                s.body += section_end(page, section);
                section = SectionLayout{true, std::nullopt};
            }
            section.column_space = column_space(flow);
            in_columns = true;
            in_right = false;
        } else if (column == PageColumn::Whole && in_columns && columns_go_on &&
                   !std::holds_alternative<PageBreakBlock>(block)) {
            s.body += section_end(page, section);
            section = SectionLayout{true, std::nullopt};
            in_columns = false;
        }
        if (column == PageColumn::Right && !in_right) {
            s.body += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr>"
                      "<w:r><w:br w:type=\"column\"/></w:r></w:p>";
            in_right = true;
            last_table = false;
        }
        written = true;
        if (const auto* p = std::get_if<ParagraphBlock>(&block)) {
            const auto& item = *p->item;
            s.body += "<w:p>";
            if (p->level == HeadingLevel::One) s.body += "<w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>";
            else if (p->level == HeadingLevel::Two) s.body += "<w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr>";
            else if (const auto after = space_after(item, b + 1 < flow.size() ? top_of(flow[b + 1]) : std::nullopt))
                s.body += "<w:pPr><w:spacing w:after=\"" + std::to_string(after) + "\"/></w:pPr>";
            s.body += docx_run_xml(item.text, item.size, item.bold, item.italic, item.color) + "</w:p>";
            last_table = false;
        } else if (const auto* t = std::get_if<TableBlock>(&block)) {
            if (last_table) s.body += "<w:p/>";
            write_table(s, t->table);
            last_table = true;
        } else if (const auto* i = std::get_if<ImageBlock>(&block)) {
            write_inline_picture(s, *i->item, content_width);
            last_table = false;
        } else {
            s.body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
            last_table = false;
        }
    }
    return {last_table, section};
}

std::string shape_style(double left, double top, double w, double h, double r, int z) {
    return "position:absolute;margin-left:" + points3(left) + "pt;margin-top:" + points3(top) + "pt;width:" + points3(w) +
           "pt;height:" + points3(h) + "pt;rotation:" + points3(r) + ";z-index:" + std::to_string(z) +
           ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page";
}

void write_text_box(DocxState& s, const TextItem& item, double page_height, double body) {
    const double r = clockwise(item.rotation);
    const double X = as_size(item.x1 - item.x0), Y = as_size(item.y1 - item.y0);
    double w = X, h = Y;
    if (std::abs(item.rotation) > 0.1) {
        h = as_size(item.size);
        const double radians = r * M_PI / 180.0;
        const double S = std::abs(std::sin(radians)), C = std::abs(std::cos(radians));
        w = C >= S ? (X - h * S) / C : (Y - C * h) / S;
    }
    w = as_size(w);
    const double left = as_position(item.x0 + 0.5 * (X - w));
    const double top = as_position(page_height - item.y1 + 0.5 * (Y - h));
    const int z = is_large(item, body) ? -2 : 1;
    s.body += "<w:r><w:pict><v:rect id=\"Text" + std::to_string(s.next_shape()) + "\" style=\"" +
              shape_style(left, top, w, h, r, z) +
              "\" filled=\"f\" stroked=\"f\"><v:textbox inset=\"0,0,0,0\" style=\"mso-fit-shape-to-text:t\"><w:txbxContent>"
              "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\"/></w:pPr>" +
              docx_run_xml(item.text, item.size, item.bold, item.italic, item.color) +
              "</w:p></w:txbxContent></v:textbox><w10:wrap type=\"none\"/></v:rect></w:pict></w:r>";
}

void write_positioned_picture(DocxState& s, const ImageItem& image, double page_height) {
    const std::size_t n = s.add_picture(image);
    const double w = as_size(image.width), h = as_size(image.height);
    const double left = as_position(0.5 * (image.x0 + image.x1 - w));
    const double top = as_position(page_height - 0.5 * (image.y0 + image.y1) - 0.5 * h);
    s.body += "<w:r><w:pict><v:rect id=\"Image" + std::to_string(s.next_shape()) + "\" style=\"" +
              shape_style(left, top, w, h, clockwise(image.rotation), -1) + "\" stroked=\"f\"><v:imagedata r:id=\"rIdImg" +
              std::to_string(n) + "\"/><w10:wrap type=\"none\"/></v:rect></w:pict></w:r>";
}

void write_positioned_page(DocxState& s, const ExportPage& page, double body) {
    s.body += "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr>";
    for (const auto& t : page.texts) write_text_box(s, t, page.height, body);
    for (const auto& i : page.images) write_positioned_picture(s, i, page.height);
    s.body += "</w:p>";
}

std::string document_part(const std::string& body) {
    return std::string(kXmlDeclaration) +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\"><w:body>" +
           body + "</w:body></w:document>";
}

std::string content_types() {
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
           "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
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

std::string document_relationships(const std::vector<Media>& media) {
    std::string out = std::string(kXmlDeclaration) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rIdStyles\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                      "Target=\"styles.xml\"/>";
    for (std::size_t i = 0; i < media.size(); ++i)
        out += "<Relationship Id=\"rIdImg" + std::to_string(i + 1) +
               "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/" +
               media[i].name + "\"/>";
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

std::string docx_section_xml(const ExportPage& page) { return section_xml(page, SectionLayout{}); }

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
        bool last_table = false;
        SectionLayout last_section;
        if (needs_positions(page, body)) write_positioned_page(s, page, body);
        else std::tie(last_table, last_section) = write_flow_page(s, page, content_width);
        if (p + 1 < pages.size()) {
            s.body += section_end(page, last_section);
            continue;
        }
        if (last_table || (page.texts.empty() && page.images.empty()))
            s.body += "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"20\" w:lineRule=\"exact\"/></w:pPr></w:p>";
        s.body += section_xml(page, last_section);
    }
    ZipWriter zip;
    zip.add("[Content_Types].xml", view(content_types()), true);
    zip.add("_rels/.rels", view(package_relationships()), true);
    zip.add("docProps/core.xml", view(core_properties(title)), true);
    zip.add("word/document.xml", view(document_part(s.body)), true);
    zip.add("word/styles.xml", view(styles()), true);
    zip.add("word/_rels/document.xml.rels", view(document_relationships(s.media)), true);
    for (const auto& m : s.media) zip.add("word/media/" + m.name, m.item->data, false);
    return std::move(zip).finish();
}

}  // namespace zantorel::exports
