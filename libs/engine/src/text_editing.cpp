// The text tools' questions about a document: a page's paragraphs (read once for a
// revision), the fonts a page offers, the page without a paragraph and the area a
// rewrite would draw, and the colours around and of a paragraph's text.
#include <algorithm>
#include <cmath>

#include "changed_copy.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/measured_cover.hpp"
#include "zantorel/engine/page_text_reading.hpp"
#include "zantorel/render/geometry.hpp"
#include "zantorel/render/page_renderer.hpp"

namespace zantorel::engine {

namespace {

const std::string kCantRead = "the document can't be read";

struct Sample {
    double r = 0, g = 0, b = 0;
    double luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

double luminance(const Colour& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

render::PageGeometry geometry_of(const PageRecord& record) {
    render::PageGeometry g;
    g.page_box = {static_cast<float>(record.box.x0), static_cast<float>(record.box.y0), static_cast<float>(record.box.x1),
                  static_cast<float>(record.box.y1)};
    g.size = {static_cast<float>(record.width), static_cast<float>(record.height)};
    g.rotation = static_cast<std::uint16_t>(record.rotation);
    return g;
}

// The paragraph's box on the page as displayed, or none when it is not finite or empty.
std::optional<geom::Rect> displayed_box(const PageRecord& record, const geom::Rect& box) {
    const render::PageGeometry g = geometry_of(record);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [x, y] : {std::pair{box.x0, box.y0}, std::pair{box.x1, box.y0}, std::pair{box.x0, box.y1},
                               std::pair{box.x1, box.y1}}) {
        const auto [vx, vy] = g.pdf_to_view(static_cast<float>(x), static_cast<float>(y));
        if (!std::isfinite(vx) || !std::isfinite(vy)) return std::nullopt;
        x0 = std::min<double>(x0, vx), y0 = std::min<double>(y0, vy), x1 = std::max<double>(x1, vx), y1 = std::max<double>(y1, vy);
    }
    if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
    return geom::Rect{x0, y0, x1, y1};
}

Colour mean_of(std::span<const Sample> samples) {
    Colour c;
    for (const Sample& s : samples) c.r += s.r, c.g += s.g, c.b += s.b;
    const double n = static_cast<double>(samples.size());
    return Colour{c.r / n, c.g / n, c.b / n};
}

}  // namespace

std::optional<ParagraphColours> measure_paragraph_colours(const cos::Document& document, const PageRecord& record,
                                                          std::uint64_t page, const edit::Paragraph& paragraph) {
    if (!paragraph.editable) return std::nullopt;
    const std::optional<geom::Rect> box = displayed_box(record, paragraph.bbox);
    if (!box) return std::nullopt;
    const geom::Rect region{box->x0 - 4, box->y0 - 4, box->x1 + 4, box->y1 + 4};
    double scale = 3;
    const double area = region.width() * region.height();
    if (9 * area > 4'000'000) scale = 3 * std::sqrt(4'000'000 / (9 * area));
    const auto pixel = [&](double v, double extent) { return std::clamp(std::floor(v * scale), 0.0, extent * scale); };
    const double px0 = pixel(region.x0, record.width), px1 = pixel(region.x1, record.width);
    const double py0 = pixel(region.y0, record.height), py1 = pixel(region.y1, record.height);
    if (!(px1 > px0) || !(py1 > py0)) return std::nullopt;

    base::SharedBytes bytes = document.file_bytes();
    if (document.is_modified()) {
        auto saved = document.save(cos::SaveOptions::defaults());
        if (!saved) return std::nullopt;
        bytes = base::SharedBytes(std::move(*saved));
    }
    render::PageRenderer renderer(bytes, render::RenderConfig{});
    render::RasterRequest request;
    request.page = page;
    request.scale = static_cast<float>(scale);
    request.tile = render::Tile{static_cast<std::uint32_t>(px0), static_cast<std::uint32_t>(py0),
                                static_cast<std::uint32_t>(px1 - px0), static_cast<std::uint32_t>(py1 - py0)};
    const render::RenderOutput drawn = renderer.render_page(request);
    if (drawn.error || drawn.pixels.size() < std::size_t{drawn.width} * drawn.height * 4) return std::nullopt;

    const double margin = std::clamp(box->height() / 10, 0.5, 2.0);
    std::vector<Sample> text, background;
    for (std::uint32_t row = 0; row < drawn.height; ++row)
        for (std::uint32_t column = 0; column < drawn.width; ++column) {
            const double x = (px0 + column + 0.5) / scale, y = (py0 + row + 0.5) / scale;
            const std::uint8_t* p = &drawn.pixels[(std::size_t{row} * drawn.width + column) * 4];
            const Sample s{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
            const bool inside = x >= box->x0 && x <= box->x1 && y >= box->y0 && y <= box->y1;
            const bool near = x >= box->x0 - margin && x <= box->x1 + margin && y >= box->y0 - margin &&
                              y <= box->y1 + margin;
            if (inside) text.push_back(s);
            else if (near) background.push_back(s);
        }
    const auto by_luminance = [](const Sample& a, const Sample& b) { return a.luminance() < b.luminance(); };
    std::ranges::sort(text, by_luminance);
    std::ranges::sort(background, by_luminance);
    ParagraphColours out{Colour{1, 1, 1}, Colour{0, 0, 0}};
    if (!background.empty()) {
        const Sample& s = background[background.size() / 2];
        out.background = Colour{s.r, s.g, s.b};
    }
    if (!text.empty()) out.text = mean_of(std::span(text).first((text.size() + 7) / 8));
    if (luminance(out.background) - luminance(out.text) < 0.25) out.text = Colour{0, 0, 0};
    return out;
}

std::optional<edit::ParagraphStyle> style_with_measured_cover(const cos::Document& document, const PageRecord& record,
                                                              std::uint64_t page, std::uint64_t paragraph,
                                                              const edit::ParagraphStyle& style) {
    if (style.cover_colour) return std::nullopt;
    auto paragraphs = edit::page_paragraphs(document, page);
    if (!paragraphs || paragraph >= paragraphs->size()) return std::nullopt;
    const edit::Paragraph& measured = (*paragraphs)[paragraph];
    if (!measured.invisible) return std::nullopt;
    const std::optional<ParagraphColours> colours = measure_paragraph_colours(document, record, page, measured);
    if (!colours) return std::nullopt;
    edit::ParagraphStyle completed = style;
    completed.cover_colour = edit::Rgb{colours->background.r, colours->background.g, colours->background.b};
    if (!completed.colour) completed.colour = edit::Rgb{colours->text.r, colours->text.g, colours->text.b};
    return completed;
}

std::expected<RenderSnapshot, std::string> page_without_paragraph(const TextEditSnapshot& snapshot, std::uint64_t page,
                                                                  std::uint64_t paragraph) {
    return changed_copy_snapshot(*snapshot.tree, snapshot.pages, snapshot.params, [&](cos::Document& copy) {
        return edit::hide_paragraph_text(copy, page, paragraph);
    });
}

std::expected<edit::RewritePreview, std::string> edited_paragraph_extent(const TextEditSnapshot& snapshot,
                                                                         std::uint64_t page, std::uint64_t paragraph,
                                                                         std::optional<std::string_view> text,
                                                                         const ParagraphStyle& style) {
    auto guarded = run_guarded([&] { return edit::preview_paragraph_rewrite(*snapshot.tree, page, paragraph, text, style); });
    if (guarded.crashed()) return std::unexpected(guarded.crash_message());
    auto preview = std::move(guarded.result());
    if (!preview) return std::unexpected(preview.error().message());
    return *preview;
}

std::vector<edit::Paragraph> DocumentState::page_paragraphs(std::uint64_t page) const {
    if (!editor) return {};
    // An edit waiting for its refresh may have changed the tree under this revision.
    const bool cacheable = !pending_edit;
    if (cacheable) {
        std::lock_guard lock(paragraph_cache->mutex);
        if (paragraph_cache->paragraphs && paragraph_cache->revision == revision && paragraph_cache->page == page)
            return *paragraph_cache->paragraphs;
    }
    auto guarded = run_guarded([&] { return edit::page_paragraphs(editor->document, page); });
    if (guarded.crashed() || !guarded.result()) return {};
    auto read = std::make_shared<const std::vector<edit::Paragraph>>(std::move(*guarded.result()));
    if (cacheable) {
        std::lock_guard lock(paragraph_cache->mutex);
        paragraph_cache->revision = revision;
        paragraph_cache->page = page;
        paragraph_cache->paragraphs = read;
    }
    return *read;
}

std::vector<edit::PageFontEntry> DocumentState::page_fonts(std::uint64_t page) const {
    if (!editor) return {};
    auto guarded = run_guarded([&] { return edit::page_fonts_for_editing(editor->document, page); });
    if (guarded.crashed() || !guarded.result()) return {};
    return std::move(*guarded.result());
}

PageTextReading read_page_text(const TextEditSnapshot& snapshot, std::uint64_t page) {
    PageTextReading reading;
    if (!snapshot.tree) return reading;
    const cos::Document& tree = *snapshot.tree;
    auto paragraphs = run_guarded([&] { return edit::page_paragraphs(tree, page); });
    if (!paragraphs.crashed() && paragraphs.result()) reading.paragraphs = std::move(*paragraphs.result());
    auto runs = run_guarded([&] { return edit::read_text_runs(tree, page); });
    if (!runs.crashed() && runs.result()) reading.runs = std::move(*runs.result());
    reading.rises = read_text_rises(snapshot, page);
    auto images = run_guarded([&] { return edit::list_page_images(tree, page); });
    if (!images.crashed() && images.result()) reading.images = std::move(*images.result());
    auto fonts = run_guarded([&] { return edit::page_fonts_for_editing(tree, page); });
    if (!fonts.crashed() && fonts.result()) reading.fonts = std::move(*fonts.result());
    return reading;
}

std::vector<std::vector<edit::TextRise>> read_text_rises(const TextEditSnapshot& snapshot, std::uint64_t page) {
    if (!snapshot.tree) return {};
    auto rises = run_guarded([&] { return edit::read_text_rises(*snapshot.tree, page); });
    if (rises.crashed() || !rises.result()) return {};
    return std::move(*rises.result());
}

std::vector<std::vector<edit::TextRise>> read_text_rises(const OpenDocument& document, std::uint64_t page) {
    const std::optional<TextEditSnapshot> snapshot = document.text_edit_snapshot();
    return snapshot ? read_text_rises(*snapshot, page) : std::vector<std::vector<edit::TextRise>>{};
}

std::optional<TextEditSnapshot> DocumentState::text_edit_snapshot() const {
    if (!editor) return std::nullopt;
    return TextEditSnapshot{std::make_shared<const cos::Document>(editor->document), summary.pages, render_params};
}

std::expected<RenderSnapshot, std::string> DocumentState::page_without_paragraph(std::uint64_t page,
                                                                                 std::uint64_t paragraph) const {
    const std::optional<TextEditSnapshot> snapshot = text_edit_snapshot();
    if (!snapshot) return std::unexpected(kCantRead);
    return engine::page_without_paragraph(*snapshot, page, paragraph);
}

std::expected<edit::RewritePreview, std::string> DocumentState::edited_paragraph_extent(
    std::uint64_t page, std::uint64_t paragraph, std::optional<std::string_view> text, const ParagraphStyle& style) const {
    const std::optional<TextEditSnapshot> snapshot = text_edit_snapshot();
    if (!snapshot) return std::unexpected(kCantRead);
    return engine::edited_paragraph_extent(*snapshot, page, paragraph, text, style);
}

}  // namespace zantorel::engine
