#include "zantorel/engine/office_export.hpp"

#include <cmath>
#include <unordered_map>

#include "zantorel/base/text.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/edit/page_objects.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::engine {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// A box given by two opposite corners in page space, in the displayed page's points
// with y upwards.
struct ShownBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

ShownBox shown_box(const render::PageGeometry& g, double height, double xa, double ya, double xb, double yb) {
    const auto [ax, ay] = g.pdf_to_view(static_cast<float>(xa), static_cast<float>(ya));
    const auto [bx, by] = g.pdf_to_view(static_cast<float>(xb), static_cast<float>(yb));
    return ShownBox{std::min<double>(ax, bx), height - std::max<double>(ay, by), std::max<double>(ax, bx),
                    height - std::min<double>(ay, by)};
}

std::vector<exports::TextItem> page_texts(const cos::Document& tree, std::uint64_t index, const PageRecord& page,
                                          const render::PageGeometry& g, double scale) {
    auto guarded = run_guarded([&] { return edit::deep_page_paragraphs(tree, index); });
    if (guarded.crashed() || !guarded.result()) return {};
    std::vector<exports::TextItem> texts;
    for (const edit::Paragraph& p : *guarded.result()) {
        if (base::trim_ascii(p.text).empty()) continue;
        const ShownBox box = shown_box(g, page.height, p.bbox.x0, p.bbox.y0, p.bbox.x1, p.bbox.y1);
        texts.push_back(exports::TextItem{p.text, box.x0, box.y0, box.x1, box.y1, p.size * scale,
                                          exports::Colour{p.color[0], p.color[1], p.color[2]},
                                          p.angle - page.rotation, font_name_is_bold(p.base_font),
                                          font_name_is_italic(p.base_font)});
    }
    return texts;
}

// Decoded image objects by number, so that an image drawn on many pages is decoded once.
using DecodedImages = std::unordered_map<std::uint32_t, std::optional<create::ExportedImage>>;

const create::ExportedImage* decoded_image(const cos::Document& tree, std::uint32_t number, DecodedImages& decoded) {
    auto [at, fresh] = decoded.try_emplace(number);
    if (fresh) {
        auto guarded = run_guarded([&] { return create::decode_image_object(tree, number); });
        if (!guarded.crashed() && guarded.result()) at->second = std::move(*guarded.result());
    }
    return at->second ? &*at->second : nullptr;
}

std::vector<exports::ImageItem> page_pictures(const cos::Document& tree, std::uint64_t index, const PageRecord& page,
                                              const render::PageGeometry& g, double scale, DecodedImages& decoded) {
    auto guarded = run_guarded([&] { return edit::list_page_images(tree, index); });
    if (guarded.crashed() || !guarded.result()) return {};
    std::vector<exports::ImageItem> images;
    for (const edit::ImagePlacement& placed : *guarded.result()) {
        if (placed.form_artwork || !placed.object) continue;
        const create::ExportedImage* file = decoded_image(tree, placed.object->number, decoded);
        if (!file) continue;
        const geom::Matrix& m = placed.placement;
        const ShownBox box = shown_box(g, page.height, m.e, m.f, m.a + m.c + m.e, m.b + m.d + m.f);
        const PlacedSize size = placed_image_size(m.a, m.b, m.c, m.d, scale, page.rotation);
        images.push_back(exports::ImageItem{file->bytes, std::string(export_image_extension(file->extension)), box.x0,
                                            box.y0, box.x1, box.y1, size.width, size.height, size.rotation});
    }
    return images;
}

}  // namespace

std::string_view export_extension(ExportFormat format) noexcept {
    switch (format) {
        case ExportFormat::Docx: return "docx";
        case ExportFormat::Pptx: return "pptx";
        case ExportFormat::Html: return "html";
        case ExportFormat::Rtf: return "rtf";
    }
    return "docx";
}

std::string export_title(const std::optional<std::string>& info_title, std::string_view name) {
    if (info_title) return *info_title;
    if (name.ends_with(".pdf")) name.remove_suffix(4);
    return std::string(name);
}

double export_display_scale(const PageRecord& page) {
    const double box_width = page.box.x1 - page.box.x0;
    const bool turned = page.rotation == 90 || page.rotation == 270;
    const double shown = turned ? page.height : page.width;
    if (!std::isfinite(box_width) || box_width <= 0 || !std::isfinite(shown)) return 1;
    return shown / box_width;
}

bool font_name_is_bold(std::string_view font) {
    return contains_any(base::ascii_lower(font), {"bold", "black", "heavy"});
}

bool font_name_is_italic(std::string_view font) { return contains_any(base::ascii_lower(font), {"italic", "oblique"}); }

PlacedSize placed_image_size(double a, double b, double c, double d, double scale, std::int32_t page_rotation) {
    return PlacedSize{std::hypot(a, b) * scale, std::hypot(c, d) * scale,
                      std::atan2(b, a) * kDegreesPerRadian - page_rotation};
}

std::string_view export_image_extension(std::string_view decoded_extension) {
    return decoded_extension == "jpg" ? "jpg" : "png";
}

std::vector<exports::ExportPage> office_export_pages(const cos::Document* tree, std::span<const PageRecord> pages) {
    std::vector<exports::ExportPage> result;
    if (!tree) return result;
    DecodedImages decoded;
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        const PageRecord& page = pages[index];
        const render::PageGeometry g = page_geometry(page, index);
        const double scale = export_display_scale(page);
        result.push_back(exports::ExportPage{page_texts(*tree, index, page, g, scale),
                                             page_pictures(*tree, index, page, g, scale, decoded), page.width,
                                             page.height});
    }
    return result;
}

base::ByteVec write_office(ExportFormat format, const std::vector<exports::ExportPage>& pages,
                           std::string_view title) {
    switch (format) {
        case ExportFormat::Docx: return exports::write_docx(pages, title);
        case ExportFormat::Pptx: return exports::write_pptx(pages, title);
        case ExportFormat::Html: return exports::write_html(pages, title);
        case ExportFormat::Rtf: return exports::write_rtf(pages);
    }
    return exports::write_docx(pages, title);
}

base::ByteVec export_office(const OpenDocument& document, ExportFormat format) {
    const cos::Document* tree = document.editor() ? &document.editor()->document : nullptr;
    return write_office(format, office_export_pages(tree, document.summary().pages),
                        export_title(document.summary().info.title, document.name()));
}

}  // namespace zantorel::engine
