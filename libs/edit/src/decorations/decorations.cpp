// Watermarks, backgrounds and headers and footers written as marked streams, each
// page in its displayed orientation.
#include "zantorel/edit/decorations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr std::uint64_t kLargestPageNumber = std::numeric_limits<std::uint32_t>::max();

std::string numbers(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) {
        if (!out.empty()) out += ' ';
        out += format_number(v);
    }
    return out;
}

double clamped_unit(double v) { return std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0); }

std::string_view trimmed(std::string_view text) {
    static constexpr std::string_view kSpace = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Lines end at line feeds; a carriage return just before one belongs to the break.
std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t feed = text.find('\n');
        if (feed == std::string_view::npos) {
            lines.push_back(text);
            return lines;
        }
        std::string_view line = text.substr(0, feed);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(feed + 1);
    }
}

std::optional<EditError> undrawable_line(std::string_view text) {
    for (std::string_view line : text_lines(text))
        if (const auto c = fonts::first_non_win_ansi_char_in_line(line)) return standard_font_error(*c);
    return std::nullopt;
}

std::optional<EditError> missing_page(std::span<const std::uint64_t> pages, std::uint64_t page_count) {
    for (std::uint64_t index : pages)
        if (index >= page_count) return EditError::page_missing(index);
    return std::nullopt;
}

// A page as decorated: its entry, displayed size and upright matrix.
struct UprightPage {
    content::PageRef ref;
    double width = 0;
    double height = 0;
    geom::Matrix upright;
};

UprightPage upright_page(const cos::Document& document, const content::PageRef& ref) {
    const content::Size size = content::page_display_size(ref.dict, document);
    return {ref, size.width, size.height, content::page_upright_matrix(ref.dict, document)};
}

// The entry with the Resources the page object now holds, after an earlier step
// gave it its own.
content::PageRef with_stored_resources(const cos::Document& document, content::PageRef ref) {
    const cos::ObjectRef stored = document.get_object(ref.id.number);
    if (const cos::Dictionary* dict = stored->as_dictionary())
        if (const cos::Object* resources = dict->get("Resources")) ref.dict.set("Resources", *resources);
    return ref;
}

// Resources (fonts, the opacity state when asked, the artwork) and the stream of one page.
EditResult<void> write_decoration(cos::Document& document, const content::PageRef& page, DecorationKind kind,
                                  std::string_view content, std::optional<double> opacity,
                                  const std::optional<PageArtwork>& artwork, bool behind) {
    if (auto r = ensure_decoration_resources(document, page, opacity.has_value(), opacity.value_or(0), std::nullopt); !r)
        return r;
    if (artwork)
        if (auto r = add_artwork_resource(document, with_stored_resources(document, page), *artwork); !r) return r;
    return append_marked_stream(document, page, decoration_mark_name(kind), base::as_bytes(content), behind);
}

std::string rotation_matrix(double degrees, double cx, double cy) {
    const double r = degrees * kRadiansPerDegree;
    return numbers({std::cos(r), std::sin(r), -std::sin(r), std::cos(r), cx, cy});
}

double opacity_or_opaque(double opacity) { return std::isfinite(opacity) ? clamped_unit(opacity) : 1.0; }

std::string watermark_text_content(const UprightPage& page, const Watermark& w, std::string_view text, double opacity) {
    const std::vector<std::string_view> lines = text_lines(text);
    double widest = 0;
    for (std::string_view line : lines) widest = std::max(widest, fonts::helvetica_text_width(line, 1));
    widest = std::max(widest, 0.01);
    const double size = w.font_size > 0 ? w.font_size
                                        : std::clamp(std::hypot(page.width, page.height) / 2 / widest, 6.0, 300.0);
    std::string out = artifact_prologue(DecorationKind::Watermark, "Watermark", page.upright);
    out += "/" + opacity_state_name(opacity) + " gs\n";
    out += rotation_matrix(w.rotation, page.width / 2 + w.offset_x, page.height / 2 + w.offset_y);
    out += " cm\nBT\n/ZTHelv " + format_number(size) + " Tf\n" + fill_color_op(w.color) + "\n";
    const double k = static_cast<double>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double width = fonts::helvetica_text_width(lines[i], size);
        const double y = 0.575 * size * (k - 1) - 1.15 * size * static_cast<double>(i) - 0.35 * size;
        out += text_line_op(-width / 2, y, lines[i]);
    }
    out += "ET\nEMC\nQ\n";
    return out;
}

std::string watermark_artwork_content(const UprightPage& page, const Watermark& w, double opacity) {
    std::string out = artifact_prologue(DecorationKind::Watermark, "Watermark", page.upright);
    out += "/" + opacity_state_name(opacity) + " gs\n";
    out += artwork_placement(*w.artwork, page.width, page.height, w.scale, w.rotation, w.offset_x, w.offset_y);
    out += "EMC\nQ\n";
    return out;
}

std::string background_content(const UprightPage& page, const Background& b, double opacity) {
    std::string out = artifact_prologue(DecorationKind::Background, "Background", page.upright);
    out += "/" + opacity_state_name(opacity) + " gs\n";
    if (b.artwork)
        out += artwork_placement(*b.artwork, page.width, page.height, b.scale, 0, 0, 0);
    else
        out += fill_color_op(b.color) + "\n0 0 " + numbers({page.width, page.height}) + " re f\n";
    out += "EMC\nQ\n";
    return out;
}

enum class SlotColumn : std::uint8_t { Left, Centre, Right };

SlotColumn column_of(std::size_t slot) { return static_cast<SlotColumn>(slot % 3); }
bool is_header_slot(std::size_t slot) { return slot < 3; }

struct SlotNumbers {
    std::uint32_t page_number = 0;
    std::uint64_t page_count = 0;
    std::uint64_t bates_number = 0;
};

std::string header_footer_content(const UprightPage& page, const HeaderFooter& hf, const SlotNumbers& numbers_of_page,
                                  const CalendarDate& today) {
    const double size = hf.font_size;
    std::string block = "BT\n/ZTHelv " + format_number(size) + " Tf\n" + fill_color_op(hf.color) + "\n";
    std::string underlines;
    for (std::size_t slot = 0; slot < kHeaderFooterSlots; ++slot) {
        if (trimmed(hf.texts[slot]).empty()) continue;
        const std::string expanded = expand_placeholders(hf.texts[slot], numbers_of_page.page_number,
                                                         numbers_of_page.page_count, numbers_of_page.bates_number, today);
        const std::vector<std::string_view> lines = text_lines(expanded);
        const double m = static_cast<double>(lines.size());
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const double w = fonts::helvetica_text_width(lines[j], size);
            const double line = static_cast<double>(j);
            double x = hf.margin_left;
            if (column_of(slot) == SlotColumn::Centre) x = (page.width - w) / 2;
            if (column_of(slot) == SlotColumn::Right) x = page.width - hf.margin_right - w;
            const double y = is_header_slot(slot) ? page.height - hf.margin_top - 0.8 * size - 1.2 * size * line
                                                  : 1.2 * size * (m - 1 - line) + hf.margin_bottom;
            block += text_line_op(x, y, lines[j]);
            if (hf.underline)
                underlines += numbers({x, y - 0.15 * size, w, std::max(0.06 * size, 0.4)}) + " re f\n";
        }
    }
    block += "ET\n";
    if (!underlines.empty()) block += fill_color_op(hf.color) + "\n" + underlines;
    return artifact_prologue(DecorationKind::HeaderFooter, "Header", page.upright) + block + "EMC\nQ\n";
}

std::optional<EditError> header_footer_refusal(const HeaderFooter& hf, std::uint64_t page_total) {
    if (std::all_of(hf.texts.begin(), hf.texts.end(), [](const std::string& t) { return trimmed(t).empty(); }))
        return EditError::message_text("type the header or footer text first");
    for (const std::string& text : hf.texts)
        if (auto refusal = undrawable_line(text)) return refusal;
    const auto bad_margin = [](double m) { return !std::isfinite(m) || m < 0; };
    if (!std::isfinite(hf.font_size) || !(hf.font_size > 0) || hf.font_size > 200 || bad_margin(hf.margin_top) ||
        bad_margin(hf.margin_bottom) || bad_margin(hf.margin_left) || bad_margin(hf.margin_right))
        return EditError::message_text("invalid font size or margins");
    const std::uint64_t last = hf.start_number + (page_total == 0 ? 0 : page_total - 1);
    if (page_total > kLargestPageNumber || last > kLargestPageNumber)
        return EditError::message_text("the header start number " + std::to_string(hf.start_number) +
                                       " leaves no room for " + std::to_string(page_total) +
                                       " pages (page numbers stop at " + std::to_string(kLargestPageNumber) + ")");
    return std::nullopt;
}

}  // namespace

std::string artifact_prologue(DecorationKind kind, std::string_view subtype, const geom::Matrix& m) {
    std::string out = "q\n/Artifact <</Type /Pagination /Subtype /" + std::string(subtype) + " /ZTMark /" +
                      std::string(decoration_mark_name(kind)) + ">> BDC\n";
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f}) out += format_number(v) + " ";
    out += "cm\n";
    return out;
}

std::string fill_color_op(const Rgb& color) {
    return numbers({clamped_unit(color[0]), clamped_unit(color[1]), clamped_unit(color[2])}) + " rg";
}

std::string artwork_placement(const PageArtwork& artwork, double page_width, double page_height, double scale,
                              double rotation, double offset_x, double offset_y) {
    const double w = std::max(artwork.width, 0.01), h = std::max(artwork.height, 0.01);
    const double fit = std::min(page_width / w, page_height / h);
    const double s = fit * (std::isfinite(scale) && scale > 0 ? scale : 1.0);
    const std::string inner = artwork.is_form ? numbers({s, 0, 0, s, -w * s / 2, -h * s / 2})
                                              : numbers({w * s, 0, 0, h * s, -w * s / 2, -h * s / 2});
    return rotation_matrix(rotation, page_width / 2 + offset_x, page_height / 2 + offset_y) + " cm\n" + inner +
           " cm\n/ZTPic" + std::to_string(artwork.id.number) + " Do\n";
}

std::string text_line_op(double x, double y, std::string_view line) {
    const base::ByteVec literal = content::content_literal_string(fonts::encode_win_ansi(line));
    return "1 0 0 1 " + numbers({x, y}) + " Tm " + std::string(base::as_chars(base::ByteView(literal))) + " Tj\n";
}

EditResult<void> apply_watermark(cos::Document& document, std::span<const std::uint64_t> pages,
                                 const Watermark& watermark, bool replace) {
    const std::vector<content::PageRef> all = content::list_pages(document);
    if (auto missing = missing_page(pages, all.size())) return std::unexpected(*missing);
    const std::string_view text = trimmed(watermark.text);
    if (!watermark.artwork) {
        if (text.empty()) return edit_failure("type the watermark text first");
        if (auto refusal = undrawable_line(text)) return std::unexpected(*refusal);
    }
    if (!std::isfinite(watermark.opacity) || !std::isfinite(watermark.rotation) || !std::isfinite(watermark.offset_x) ||
        !std::isfinite(watermark.offset_y) || !std::isfinite(watermark.font_size) || watermark.font_size < 0)
        return edit_failure("invalid watermark settings");
    if (replace)
        if (auto removed = remove_decorations(document, pages, DecorationKind::Watermark); !removed)
            return std::unexpected(removed.error());
    const double opacity = clamped_unit(watermark.opacity);
    for (std::uint64_t index : pages) {
        const UprightPage page = upright_page(document, all[static_cast<std::size_t>(index)]);
        const std::string content = watermark.artwork ? watermark_artwork_content(page, watermark, opacity)
                                                      : watermark_text_content(page, watermark, text, opacity);
        if (auto r = write_decoration(document, with_stored_resources(document, page.ref), DecorationKind::Watermark,
                                      content, opacity, watermark.artwork, watermark.behind);
            !r)
            return r;
    }
    return {};
}

EditResult<void> apply_background(cos::Document& document, std::span<const std::uint64_t> pages,
                                  const Background& background, bool replace) {
    const std::vector<content::PageRef> all = content::list_pages(document);
    if (auto missing = missing_page(pages, all.size())) return std::unexpected(*missing);
    if (replace)
        if (auto removed = remove_decorations(document, pages, DecorationKind::Background); !removed)
            return std::unexpected(removed.error());
    const double opacity = opacity_or_opaque(background.opacity);
    for (std::uint64_t index : pages) {
        const UprightPage page = upright_page(document, all[static_cast<std::size_t>(index)]);
        if (auto r = write_decoration(document, with_stored_resources(document, page.ref), DecorationKind::Background,
                                      background_content(page, background, opacity), opacity, background.artwork, true);
            !r)
            return r;
    }
    return {};
}

EditResult<void> apply_header_footer(cos::Document& document, std::span<const std::uint64_t> pages,
                                     const HeaderFooter& header_footer, bool replace, const CalendarDate& today) {
    const std::vector<content::PageRef> all = content::list_pages(document);
    if (auto missing = missing_page(pages, all.size())) return std::unexpected(*missing);
    if (auto refusal = header_footer_refusal(header_footer, pages.size())) return std::unexpected(*refusal);
    const std::uint64_t bates_start = bates_start_number(header_footer.texts).value_or(1);
    if (!pages.empty() && bates_start > std::numeric_limits<std::uint64_t>::max() - (pages.size() - 1))
        return edit_failure("the Bates numbers are too large");
    if (replace)
        if (auto removed = remove_decorations(document, pages, DecorationKind::HeaderFooter); !removed)
            return std::unexpected(removed.error());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::uint64_t number = header_footer.start_number + static_cast<std::uint64_t>(i);
        if (number > kLargestPageNumber) return edit_failure("the header page numbers are too large");
        const UprightPage page = upright_page(document, all[static_cast<std::size_t>(pages[i])]);
        const SlotNumbers slot_numbers{static_cast<std::uint32_t>(number), all.size(), bates_start + i};
        if (auto r = write_decoration(document, with_stored_resources(document, page.ref), DecorationKind::HeaderFooter,
                                      header_footer_content(page, header_footer, slot_numbers, today), std::nullopt,
                                      std::nullopt, false);
            !r)
            return r;
    }
    return {};
}

}  // namespace zantorel::edit
