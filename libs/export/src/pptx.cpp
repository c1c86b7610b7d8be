// The PPTX writer.
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numeric>

#include "zantorel/base/utf8.hpp"
#include "zantorel/export/writers.hpp"
#include "zantorel/export/zip.hpp"

namespace zantorel::exports {
namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::int64_t kMaxExtent = 1'000'000'000;
constexpr std::string_view kNamespaces =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kGroup =
    "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr><a:xfrm><a:off x=\"0\" "
    "y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>";

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::int64_t>::max() : r;
}

// Points to EMU, rounded and held within 0 .. kMaxExtent.
std::int64_t extent(double points) {
    const double v = points * 12700;
    if (!std::isfinite(v)) return v > 0 ? kMaxExtent : 0;
    return std::clamp<std::int64_t>(round_to_i64(v), 0, kMaxExtent);
}

// A run's size in hundredths of a point.
std::int64_t run_hundredths(double size) {
    return std::isfinite(size) ? std::clamp<std::int64_t>(round_to_i64(size * 100), 100, 400000) : 1200;
}

// A paragraph of one run whose end is as tall as the run: a reader sets the end
// of a paragraph without its own size at 18 points, which heightens its last line.
std::string paragraph_of(const std::string& run, double size) {
    return "<a:p>" + run + "<a:endParaRPr sz=\"" + std::to_string(run_hundredths(size)) + "\"/></a:p>";
}

struct Geometry {
    std::int64_t width, height, hm, vm, content;
};

std::int64_t slide_side(double points, std::int64_t fallback) {
    if (!std::isfinite(points) || points <= 0) return fallback;
    return std::clamp<std::int64_t>(round_to_i64(points * 12700), 914400, 51206400);
}

Geometry geometry_of(const ExportPage& first) {
    Geometry g;
    g.width = slide_side(first.width, 9144000);
    g.height = slide_side(first.height, 6858000);
    g.hm = std::clamp<std::int64_t>(g.width / 16, 360000, 914400);
    g.vm = std::clamp<std::int64_t>(g.height / 16, 360000, 914400);
    g.content = g.width - 2 * g.hm;
    return g;
}

std::string xfrm(std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy) {
    return "<a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) +
           "\" cy=\"" + std::to_string(cy) + "\"/>";
}

std::string text_shape(std::int64_t id, std::string_view name, const Geometry& g, std::int64_t y, std::int64_t height,
                       const std::string& paragraphs) {
    const auto n = std::to_string(id);
    // The box keeps its height and a text that needs more shrinks inside it, so a
    // box never grows over the one below.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + n + "\" name=\"" + std::string(name) + " " + n +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm>" + xfrm(g.hm, y, g.content, height) +
           "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr "
           "wrap=\"square\" rtlCol=\"0\"><a:normAutofit/></a:bodyPr><a:lstStyle/>" +
           paragraphs + "</p:txBody></p:sp>";
}

// A cell's borders, and side insets of 0.05 inch rather than a reader's 0.1, so that a
// narrow column (the line numbers beside a listing) keeps its numbers on one line.
std::string cell_borders() {
    std::string p = "<a:tcPr marL=\"45720\" marR=\"45720\">";
    for (const char* side : {"lnL", "lnR", "lnT", "lnB"})
        p += std::string("<a:") + side + " w=\"12700\" cmpd=\"s\"><a:solidFill><a:srgbClr val=\"999999\"/></a:solidFill></a:" +
             side + ">";
    return p + "</a:tcPr>";
}

struct Media {
    std::string name;
    const ImageItem* item;
};

struct Slide {
    std::string shapes;
    std::int64_t y = 0;
    std::int64_t next_id = 2;
    std::vector<std::size_t> pictures;  // picture numbers, in relationship order
};

// Text set on a slide: a reader's face is wider and its lines taller than most
// pages' (about half an em a character, 1.4 ems a line); a text box and a table
// cell keep 7.2 points left and right and 3.6 above and below for themselves.
constexpr double kCharWidth = 0.55;
constexpr double kLineHeight = 1.4;
constexpr double kSideInsets = 14.4;
constexpr double kEndInsets = 7.2;
constexpr double kGapPoints = 12;
constexpr double kTitleGapPoints = 18;

// How many lines a text of `size` points takes in a width of `width` points.
double lines_of(std::string_view text, double size, double width) {
    const double per_line = std::max(1.0, std::floor(std::max(width - kSideInsets, 1.0) / (kCharWidth * std::max(size, 1.0))));
    return std::max(1.0, std::ceil(static_cast<double>(text.size()) / per_line));
}

double text_box_points(const std::vector<const TextItem*>& items, double width, double scale) {
    double points = kEndInsets;
    for (const auto* t : items) {
        const double size = std::max(t->size, 1.0) * scale;
        points += lines_of(t->text, size, width) * size * kLineHeight;
    }
    return points;
}

std::vector<double> table_row_points(const DetectedTable& table, const std::vector<std::int64_t>& widths, double scale) {
    std::vector<double> rows;
    for (const auto& row : table.rows) {
        double tallest = 0;
        std::size_t column = 0;
        for (const auto& cell : row) {
            const std::size_t span = std::max(1u, cell.span);
            double width = 0;
            for (std::size_t k = column; k < std::min(column + span, widths.size()); ++k)
                width += static_cast<double>(widths[k]) / 12700;
            column += span;
            if (cell.text.empty()) continue;
            const double size = std::max(cell.size, 1.0) * scale;
            tallest = std::max(tallest, lines_of(cell.text, size, width) * size * kLineHeight);
        }
        rows.push_back(std::max(tallest, 10.0 * scale) + kEndInsets);
    }
    return rows;
}

std::vector<std::int64_t> table_widths(const DetectedTable& table, const Geometry& g) {
    auto boundaries = table.columns;
    boundaries.push_back(table.x1);
    return pptx_grid_widths(boundaries, g.content);
}

struct PictureSize {
    std::int64_t cx, cy;
};

PictureSize picture_size(const ImageItem& image, const Geometry& g, double scale) {
    const double w = std::max(image.x1 - image.x0, 1.0);
    double s = std::min(static_cast<double>(g.content) / 12700 / w, 1.0);
    if (std::isnan(s)) s = 1;
    s *= scale;
    return {std::min(extent(w * s), g.content), extent(std::max(image.y1 - image.y0, 1.0) * s)};
}

struct Element {
    const TextItem* text = nullptr;
    const DetectedTable* table = nullptr;
    const ImageItem* image = nullptr;
};

// Runs of text elements share one box; tables and pictures stand alone.
std::vector<std::vector<const Element*>> shape_groups(const std::vector<Element>& elements) {
    std::vector<std::vector<const Element*>> groups;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].text && !groups.empty() && groups.back().front()->text) groups.back().push_back(&elements[i]);
        else groups.push_back({&elements[i]});
    }
    return groups;
}

std::vector<const TextItem*> texts_of(const std::vector<const Element*>& group) {
    std::vector<const TextItem*> items;
    for (const auto* e : group) items.push_back(e->text);
    return items;
}

double title_points(const TextItem& t, double width, double scale) {
    const double size = std::max(t.size, 1.0) * scale;
    return std::max(lines_of(t.text, size, width) * size * kLineHeight + kEndInsets, 36.0 * scale);
}

// The height in points the slide's title and shapes take at a scale of their sizes.
double stack_points(const std::optional<const TextItem*>& title, const std::vector<std::vector<const Element*>>& groups,
                    const Geometry& g, double scale) {
    const double width = static_cast<double>(g.content) / 12700;
    double points = title ? title_points(**title, width, scale) + kTitleGapPoints * scale : 0;
    for (const auto& group : groups) {
        const Element& e = *group.front();
        if (e.text) points += text_box_points(texts_of(group), width, scale);
        else if (e.table) {
            for (const double r : table_row_points(*e.table, table_widths(*e.table, g), scale)) points += r;
        } else points += static_cast<double>(picture_size(*e.image, g, scale).cy) / 12700;
        points += kGapPoints * scale;
    }
    return points;
}

// The largest scale, at most 1, at which the stack fits between the slide's top and
// bottom margins (found to a hundredth; a twentieth at the least).
double fitting_scale(const std::optional<const TextItem*>& title, const std::vector<std::vector<const Element*>>& groups,
                     const Geometry& g) {
    const double room = static_cast<double>(g.height - 2 * g.vm) / 12700;
    if (stack_points(title, groups, g, 1.0) <= room) return 1.0;
    double lo = 0.05, hi = 1.0;
    for (int i = 0; i < 12; ++i) {
        const double mid = (lo + hi) / 2;
        (stack_points(title, groups, g, mid) <= room ? lo : hi) = mid;
    }
    return lo;
}

void place(Slide& slide, std::int64_t height, double scale) {
    ++slide.next_id;
    slide.y = saturating_add(saturating_add(slide.y, height), extent(kGapPoints * scale));
}

void write_text_box(Slide& slide, const Geometry& g, const std::vector<const TextItem*>& items, double scale) {
    std::string paragraphs;
    for (const auto* t : items) {
        std::string runs;
        for (const auto& run : styled_text(*t)) runs += pptx_run_xml(run.text, run.size * scale, run.bold, run.italic, run.color);
        paragraphs += paragraph_of(runs, t->size * scale);
    }
    const std::int64_t height = extent(text_box_points(items, static_cast<double>(g.content) / 12700, scale));
    slide.shapes += text_shape(slide.next_id, "TextBox", g, slide.y, height, paragraphs);
    place(slide, height, scale);
}

void write_table(Slide& slide, const Geometry& g, const DetectedTable& table, double scale) {
    const auto widths = table_widths(table, g);
    std::int64_t width = 0;
    std::string grid;
    for (const auto w : widths) {
        width = saturating_add(width, w);
        grid += "<a:gridCol w=\"" + std::to_string(w) + "\"/>";
    }
    const auto row_points = table_row_points(table, widths, scale);
    std::int64_t height = 0;
    const std::string borders = cell_borders();
    std::string rows;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::int64_t row_height = extent(row_points[r]);
        height = std::min(saturating_add(height, row_height), kMaxExtent);
        rows += "<a:tr h=\"" + std::to_string(row_height) + "\">";
        // An empty cell's line is as tall as the row's text, not the reader's own
        // 18 points, which would stretch every row; and it holds no run, since a
        // reader sets an empty run at its own size whatever size it is given.
        double row_size = 0;
        for (const auto& cell : table.rows[r])
            if (!cell.text.empty()) row_size = std::max(row_size, cell.size);
        if (!(row_size > 0)) row_size = TableCell{}.size;
        const std::string empty = "<a:p><a:endParaRPr sz=\"" + std::to_string(run_hundredths(row_size * scale)) + "\"/></a:p>";
        std::size_t covered = 0;
        for (const auto& cell : table.rows[r]) {
            const std::string paragraph =
                cell.text.empty() ? empty
                                  : paragraph_of(pptx_run_xml(cell.text, cell.size * scale, cell.bold, cell.italic, cell.color),
                                                 cell.size * scale);
            if (cell.span < 2) {
                rows += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>" + paragraph + "</a:txBody>" + borders + "</a:tc>";
                ++covered;
                continue;
            }
            rows += "<a:tc gridSpan=\"" + std::to_string(cell.span) + "\"><a:txBody><a:bodyPr/><a:lstStyle/>" + paragraph +
                    "</a:txBody>" + borders + "</a:tc>";
            for (unsigned k = 1; k < cell.span; ++k)
                rows += "<a:tc hMerge=\"1\"><a:txBody><a:bodyPr/><a:lstStyle/>" + empty + "</a:txBody>" + borders + "</a:tc>";
            covered += cell.span;
        }
        for (; covered < widths.size(); ++covered)
            rows += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>" + empty + "</a:txBody>" + borders + "</a:tc>";
        rows += "</a:tr>";
    }
    const auto n = std::to_string(slide.next_id);
    slide.shapes += "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + n + "\" name=\"Table " + n +
                    "\"/><p:cNvGraphicFramePr><a:graphicFrameLocks noGrp=\"1\"/></p:cNvGraphicFramePr><p:nvPr/>"
                    "</p:nvGraphicFramePr><p:xfrm>" +
                    xfrm(g.hm, slide.y, width, height) +
                    "</p:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\">"
                    "<a:tbl><a:tblPr/><a:tblGrid>" +
                    grid + "</a:tblGrid>" + rows + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    place(slide, height, scale);
}

void write_picture(Slide& slide, const Geometry& g, const ImageItem& image, std::vector<Media>& media, double scale) {
    const std::size_t n = media.size() + 1;
    media.push_back({"image" + std::to_string(n) + "." + image.ext, &image});
    slide.pictures.push_back(n);
    const std::string rel = "rIdImg" + std::to_string(slide.pictures.size());
    const auto [cx, cy] = picture_size(image, g, scale);
    const std::int64_t x = (g.content - cx) / 2 + g.hm;
    const auto id = std::to_string(slide.next_id);
    slide.shapes += "<p:pic><p:nvPicPr><p:cNvPr id=\"" + id + "\" name=\"Picture " + id +
                    "\"/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr><p:nvPr/></p:nvPicPr><p:blipFill>"
                    "<a:blip r:embed=\"" +
                    rel + "\"/><a:stretch><a:fillRect/></a:stretch></p:blipFill><p:spPr><a:xfrm>" + xfrm(x, slide.y, cx, cy) +
                    "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr></p:pic>";
    place(slide, cy, scale);
}

// The page's title: its largest text when that is larger than the page's body
// text (a page of body text alone has none, rather than its last paragraph moved
// to the top); of equal sizes the later.
std::optional<std::size_t> slide_title(const ExportPage& page, const PageOrder& order) {
    const double body = body_font_size(std::span<const ExportPage>(&page, 1));
    std::optional<std::size_t> title;
    for (std::size_t i = 0; i < page.texts.size(); ++i) {
        if (order.tables.used[i] || base::trim_white_space(page.texts[i].text).empty()) continue;
        if (std::find(order.watermarks.begin(), order.watermarks.end(), i) != order.watermarks.end()) continue;
        if (!title || std::strong_order(page.texts[i].size, page.texts[*title].size) >= 0) title = i;
    }
    if (title && !(page.texts[*title].size > body)) return std::nullopt;
    return title;
}

// The paragraphs the page reads before its title that are set smaller than its body
// text (a running head, a chapter's name over its pages): they stay above the title
// that the slide puts first.
std::vector<Element> running_head(const ExportPage& page, const PageOrder& order, std::optional<std::size_t> title) {
    std::vector<Element> head;
    if (!title) return head;
    const double body = body_font_size(std::span<const ExportPage>(&page, 1));
    for (const PagePart& part : order.parts) {
        if (part.kind != PagePartKind::Paragraph || part.index == *title || !(page.texts[part.index].size < body)) break;
        head.push_back({&page.texts[part.index]});
    }
    return head;
}

// A watermark where it stands on the page, at the slide's scale of the page: its
// word stretched over its box (a text warp), turned, without a box of its own.
std::string watermark_shape_xml(Slide& slide, const Geometry& g, const ExportPage& page, const TextItem& item) {
    const auto shape = watermark_shape(item);
    const double sx = std::isfinite(page.width) && page.width > 0 ? static_cast<double>(g.width) / 12700 / page.width : 1.0;
    const double sy = std::isfinite(page.height) && page.height > 0 ? static_cast<double>(g.height) / 12700 / page.height : 1.0;
    const double top = std::isfinite(page.height) ? page.height - shape.cy : shape.cy;
    const auto position = [](double points) {
        return std::clamp<std::int64_t>(round_to_i64(points * 12700), -kMaxExtent, kMaxExtent);
    };
    const auto id = std::to_string(slide.next_id++);
    const std::string xform = "<a:xfrm rot=\"" + std::to_string(round_to_i64(shape.clockwise * 60000) % 21600000) +
                              "\"><a:off x=\"" + std::to_string(position((shape.cx - shape.width / 2) * sx)) + "\" y=\"" +
                              std::to_string(position((top - shape.height / 2) * sy)) + "\"/><a:ext cx=\"" +
                              std::to_string(extent(shape.width * sx)) + "\" cy=\"" + std::to_string(extent(shape.height * sy)) +
                              "\"/></a:xfrm>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + id + "\" name=\"Watermark " + id +
           "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>" + xform +
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></p:spPr><p:txBody><a:bodyPr wrap=\"none\" "
           "lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\" anchor=\"ctr\"><a:prstTxWarp prst=\"textPlain\"><a:avLst/>"
           "</a:prstTxWarp></a:bodyPr><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/>" +
           pptx_run_xml(base::trim_white_space(item.text), item.size * sy, item.bold, item.italic, item.color) +
           "</a:p></p:txBody></p:sp>";
}

Slide build_slide(const ExportPage& page, const Geometry& g, std::vector<Media>& media) {
    const auto order = order_page(page);
    const auto& detection = order.tables;
    const std::optional<std::size_t> title = slide_title(page, order);
    const std::vector<Element> head = running_head(page, order, title);
    std::vector<Element> elements;
    for (std::size_t k = head.size(); k < order.parts.size(); ++k) {
        const PagePart& part = order.parts[k];
        switch (part.kind) {
            case PagePartKind::Paragraph:
                if (title != part.index) elements.push_back({&page.texts[part.index]});
                break;
            case PagePartKind::Table: elements.push_back({nullptr, &detection.tables[part.index]}); break;
            case PagePartKind::Image: elements.push_back({nullptr, nullptr, &page.images[part.index]}); break;
        }
    }
    const auto head_groups = shape_groups(head);
    const auto groups = shape_groups(elements);
    auto all_groups = head_groups;
    all_groups.insert(all_groups.end(), groups.begin(), groups.end());
    const std::optional<const TextItem*> title_item =
        title ? std::optional<const TextItem*>(&page.texts[*title]) : std::nullopt;
    const double scale = fitting_scale(title_item, all_groups, g);

    Slide slide;
    slide.y = g.vm;
    for (const auto& group : head_groups) write_text_box(slide, g, texts_of(group), scale);
    if (title) {
        const auto& t = page.texts[*title];
        const std::int64_t height = extent(title_points(t, static_cast<double>(g.content) / 12700, scale));
        slide.shapes += text_shape(slide.next_id, "Title", g, slide.y, height,
                                   paragraph_of(pptx_run_xml(t.text, t.size * scale, t.bold, t.italic, t.color), t.size * scale));
        ++slide.next_id;
        slide.y = saturating_add(saturating_add(slide.y, height), extent(kTitleGapPoints * scale));
    }
    for (const auto& group : groups) {
        const Element& e = *group.front();
        if (e.text) write_text_box(slide, g, texts_of(group), scale);
        else if (e.table) write_table(slide, g, *e.table, scale);
        else write_picture(slide, g, *e.image, media, scale);
    }
    // Watermarks go first in the shape tree, behind everything else.
    std::string marks;
    for (const auto mark : order.watermarks) marks += watermark_shape_xml(slide, g, page, page.texts[mark]);
    slide.shapes = marks + slide.shapes;
    return slide;
}

std::string slide_part(const Slide& slide) {
    return std::string(kXmlDeclaration) + "<p:sld" + std::string(kNamespaces) + "><p:cSld><p:spTree>" +
           std::string(kGroup) + slide.shapes +
           "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

std::string relationship(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelationships) + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(const std::string& inner) {
    return std::string(kXmlDeclaration) +
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner +
           "</Relationships>";
}

std::string slide_relationships(const Slide& slide, const std::vector<Media>& media) {
    std::string inner = relationship("rIdLayout", "slideLayout", "../slideLayouts/slideLayout1.xml");
    for (std::size_t k = 0; k < slide.pictures.size(); ++k)
        inner += relationship("rIdImg" + std::to_string(k + 1), "image", "../media/" + media[slide.pictures[k] - 1].name);
    return relationships(inner);
}

std::string content_types(std::size_t slides) {
    std::string out = std::string(kXmlDeclaration) +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                      "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
                      "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>";
    const auto override_part = [&](std::string_view part, std::string_view type) {
        out += "<Override PartName=\"" + std::string(part) + "\" ContentType=\"" + std::string(type) + "\"/>";
    };
    override_part("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    override_part("/ppt/presentation.xml", "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
    override_part("/ppt/slideMasters/slideMaster1.xml", "application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
    override_part("/ppt/slideLayouts/slideLayout1.xml", "application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
    override_part("/ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    for (std::size_t i = 1; i <= slides; ++i)
        override_part("/ppt/slides/slide" + std::to_string(i) + ".xml",
                      "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
    return out + "</Types>";
}

std::string core_properties(std::string_view title) {
    return std::string(kXmlDeclaration) +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
           xml_escape(title) + "</dc:title></cp:coreProperties>";
}

std::string presentation(std::size_t slides, const Geometry& g) {
    std::string ids;
    for (std::size_t i = 1; i <= slides; ++i)
        ids += "<p:sldId id=\"" + std::to_string(255 + i) + "\" r:id=\"rIdSld" + std::to_string(i) + "\"/>";
    return std::string(kXmlDeclaration) + "<p:presentation" + std::string(kNamespaces) +
           "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdMaster1\"/></p:sldMasterIdLst><p:sldIdLst>" + ids +
           "</p:sldIdLst><p:sldSz cx=\"" + std::to_string(g.width) + "\" cy=\"" + std::to_string(g.height) +
           "\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
}

std::string presentation_relationships(std::size_t slides) {
    std::string inner = relationship("rIdMaster1", "slideMaster", "slideMasters/slideMaster1.xml");
    for (std::size_t i = 1; i <= slides; ++i)
        inner += relationship("rIdSld" + std::to_string(i), "slide", "slides/slide" + std::to_string(i) + ".xml");
    return relationships(inner);
}

std::string slide_master() {
    return std::string(kXmlDeclaration) + "<p:sldMaster" + std::string(kNamespaces) + "><p:cSld><p:spTree>" +
           std::string(kGroup) +
           "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" "
           "accent2=\"accent2\" accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" "
           "hlink=\"hlink\" folHlink=\"folHlink\"/><p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" "
           "r:id=\"rIdLayout1\"/></p:sldLayoutIdLst></p:sldMaster>";
}

std::string slide_layout() {
    return std::string(kXmlDeclaration) + "<p:sldLayout" + std::string(kNamespaces) +
           " type=\"blank\"><p:cSld name=\"Blank\"><p:spTree>" + std::string(kGroup) +
           "</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

std::string theme() {
    const auto colour = [](const char* name, const char* hex) {
        return std::string("<a:") + name + "><a:srgbClr val=\"" + hex + "\"/></a:" + name + ">";
    };
    std::string fills, lines, effects, backgrounds;
    for (int i = 0; i < 3; ++i) {
        fills += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
        effects += "<a:effectStyle><a:effectLst/></a:effectStyle>";
        backgrounds += "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    }
    for (const char* w : {"9525", "25400", "38100"})
        lines += std::string("<a:ln w=\"") + w + "\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
    return std::string(kXmlDeclaration) +
           "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office Theme\"><a:themeElements>"
           "<a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
           "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
           colour("dk2", "1F497D") + colour("lt2", "EEECE1") + colour("accent1", "4F81BD") + colour("accent2", "C0504D") +
           colour("accent3", "9BBB59") + colour("accent4", "8064A2") + colour("accent5", "4BACC6") +
           colour("accent6", "F79646") + colour("hlink", "0000FF") + colour("folHlink", "800080") +
           "</a:clrScheme><a:fontScheme name=\"Office\"><a:majorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
           "<a:cs typeface=\"\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/>"
           "<a:cs typeface=\"\"/></a:minorFont></a:fontScheme><a:fmtScheme name=\"Office\"><a:fillStyleLst>" +
           fills + "</a:fillStyleLst><a:lnStyleLst>" + lines + "</a:lnStyleLst><a:effectStyleLst>" + effects +
           "</a:effectStyleLst><a:bgFillStyleLst>" + backgrounds +
           "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}

base::ByteView view(const std::string& s) { return base::as_bytes(std::string_view(s)); }

}  // namespace

std::string pptx_run_xml(std::string_view text, double size, bool bold, bool italic, const Colour& colour) {
    const std::int64_t hundredths = run_hundredths(size);
    std::string attributes = " sz=\"" + std::to_string(hundredths) + "\"";
    if (bold) attributes += " b=\"1\"";
    if (italic) attributes += " i=\"1\"";
    std::string fill;
    if (const auto hex = hex_color(colour)) fill = "<a:solidFill><a:srgbClr val=\"" + *hex + "\"/></a:solidFill>";
    return "<a:r><a:rPr" + attributes + ">" + fill + "</a:rPr><a:t>" + xml_escape(text) + "</a:t></a:r>";
}

std::vector<std::int64_t> pptx_grid_widths(const std::vector<double>& boundaries, std::int64_t content_width) {
    std::vector<double> widths;
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        const double d = boundaries[i] - boundaries[i - 1];
        widths.push_back(std::isnan(d) ? 20.0 : std::max(d, 20.0));
    }
    const double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    double scale = 1;
    if (total > 0) {
        const double q = static_cast<double>(content_width) / (total * 12700);
        if (q < 1) scale = q;
    }
    std::vector<std::int64_t> emu;
    for (const double w : widths) emu.push_back(std::max<std::int64_t>(round_to_i64(scale * w * 12700), 127000));
    return emu;
}

base::ByteVec write_pptx(const std::vector<ExportPage>& pages, std::string_view title) {
    const std::vector<ExportPage> blank(1);
    const auto& source = pages.empty() ? blank : pages;
    const Geometry g = geometry_of(source.front());
    std::vector<Media> media;
    std::vector<Slide> slides;
    for (const auto& page : source) slides.push_back(build_slide(page, g, media));

    ZipWriter zip;
    zip.add("[Content_Types].xml", view(content_types(slides.size())), true);
    zip.add("_rels/.rels", view(relationships(relationship("rId1", "officeDocument", "ppt/presentation.xml") +
                                              "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/"
                                              "2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>")),
            true);
    zip.add("docProps/core.xml", view(core_properties(title)), true);
    zip.add("ppt/presentation.xml", view(presentation(slides.size(), g)), true);
    zip.add("ppt/_rels/presentation.xml.rels", view(presentation_relationships(slides.size())), true);
    zip.add("ppt/slideMasters/slideMaster1.xml", view(slide_master()), true);
    zip.add("ppt/slideMasters/_rels/slideMaster1.xml.rels",
            view(relationships(relationship("rIdLayout1", "slideLayout", "../slideLayouts/slideLayout1.xml") +
                               relationship("rIdTheme1", "theme", "../theme/theme1.xml"))),
            true);
    zip.add("ppt/slideLayouts/slideLayout1.xml", view(slide_layout()), true);
    zip.add("ppt/slideLayouts/_rels/slideLayout1.xml.rels",
            view(relationships(relationship("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"))), true);
    zip.add("ppt/theme/theme1.xml", view(theme()), true);
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const auto n = std::to_string(i + 1);
        zip.add("ppt/slides/slide" + n + ".xml", view(slide_part(slides[i])), true);
        zip.add("ppt/slides/_rels/slide" + n + ".xml.rels", view(slide_relationships(slides[i], media)), true);
    }
    for (const auto& m : media) zip.add("ppt/media/" + m.name, m.item->data, false);
    return std::move(zip).finish();
}

}  // namespace zantorel::exports
