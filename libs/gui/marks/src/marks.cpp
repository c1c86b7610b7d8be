#include "zantorel/gui/marks/marks.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::marks {

namespace edits = engine::edits;

MarginUnit margin_unit(settings::Unit unit) {
    switch (unit) {
        case settings::Unit::Inches: return {"in", 1.0 / 72.0, 0.01f, 2};
        case settings::Unit::Millimetres: return {"mm", 0.35277777777777775, 0.5f, 1};
        case settings::Unit::Centimetres: return {"cm", 0.035277777777777776, 0.01f, 2};
        case settings::Unit::Points: break;
    }
    return {"pt", 1.0, 0.5f, 1};
}

namespace {

constexpr std::size_t kRightFooter = 5;

void open_bates(MarksDialog& dialog) {
    dialog.update = false;
    auto& texts = dialog.header_footer.texts;
    const bool has_bates = std::any_of(texts.begin(), texts.end(),
                                       [](const std::string& t) { return t.find("<<Bates") != std::string::npos; });
    if (!has_bates) texts[kRightFooter] = std::string(kBatesPlaceholder);
    dialog.active_box = kRightFooter;
}

void append_to_active_box(MarksDialog& dialog, std::string_view text) {
    dialog.header_footer.texts[std::min(dialog.active_box, kMarkBoxes - 1)] += text;
}

std::optional<engine::ArtworkFile> artwork_of(const MarksDialog& dialog) {
    if (!dialog.source_is_file || !dialog.file) return std::nullopt;
    return engine::ArtworkFile{dialog.file->name, dialog.file->bytes, dialog.file_page == 0 ? 0 : dialog.file_page - 1};
}

// The watermark's font size as the mark takes it: 0 (fitted to the page) with "Fit to page".
double sent_watermark_size(const MarksDialog& dialog) { return dialog.fit_to_page ? 0 : dialog.watermark.font_size; }

}  // namespace

std::optional<MarkKind> open_marks_command(MarksDialog& dialog, std::string_view id) {
    if (id == "edit.bates") {
        open_bates(dialog);
        return MarkKind::HeaderFooter;
    }
    std::optional<MarkKind> kind;
    if (id.starts_with("edit.header_footer"))
        kind = MarkKind::HeaderFooter;
    else if (id.starts_with("edit.watermark"))
        kind = MarkKind::Watermark;
    else if (id.starts_with("edit.background"))
        kind = MarkKind::Background;
    if (kind) dialog.update = id.ends_with(".update");
    return kind;
}

void note_page_count(MarksDialog& dialog, std::uint64_t page_count) {
    if (dialog.range_page_count == page_count) return;
    dialog.range_page_count = page_count;
    widen_single_page_range(dialog.range, page_count);
}

void insert_page_number(MarksDialog& dialog) {
    append_to_active_box(dialog, kPageNumberFormats[std::min(dialog.page_format, kPageNumberFormats.size() - 1)]);
}
void insert_date(MarksDialog& dialog) {
    append_to_active_box(dialog, kDateFormats[std::min(dialog.date_format, kDateFormats.size() - 1)]);
}

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

std::vector<std::uint64_t> mark_pages(const MarksDialog& dialog, std::uint64_t page_count) {
    return page_range_list(dialog.range, page_count);
}

bool marks_ok_allowed(const MarksDialog& dialog, MarkKind kind, std::uint64_t page_count) {
    if (mark_pages(dialog, page_count).empty()) return false;
    switch (kind) {
        case MarkKind::HeaderFooter: {
            const auto& texts = dialog.header_footer.texts;
            return std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return !is_blank(t); });
        }
        case MarkKind::Watermark:
            return dialog.source_is_file ? dialog.file.has_value() : !is_blank(dialog.watermark.text);
        case MarkKind::Background: return !dialog.source_is_file || dialog.file.has_value();
    }
    return false;
}

bool file_is_pdf(const MarkFile& file) {
    const base::ByteView bytes = file.bytes.view();
    static constexpr std::string_view kMagic = "%PDF";
    return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

void ready_watermark_size(MarksDialog& dialog) {
    if (dialog.watermark.font_size == 0) dialog.watermark.font_size = 72;
}

engine::Edit marks_edit(const MarksDialog& dialog, MarkKind kind, std::uint64_t page_count) {
    engine::PageList pages = mark_pages(dialog, page_count);
    switch (kind) {
        case MarkKind::HeaderFooter:
            return edits::SetHeaderFooter{std::move(pages), dialog.header_footer, dialog.update};
        case MarkKind::Watermark: {
            engine::WatermarkSettings settings = dialog.watermark;
            settings.font_size = sent_watermark_size(dialog);
            return edits::SetWatermark{std::move(pages), std::move(settings), dialog.update, artwork_of(dialog)};
        }
        case MarkKind::Background: break;
    }
    return edits::SetBackground{std::move(pages), dialog.background, dialog.update, artwork_of(dialog)};
}

std::optional<MarkFile> read_mark_file(const std::string& path) {
    auto bytes = base::read_regular_file(path, kArtworkFileLimit);
    if (!bytes) return std::nullopt;
    return MarkFile{std::filesystem::path(path).filename().string(), base::SharedBytes(std::move(*bytes))};
}

bool take_picked_file(MarksDialog& dialog, std::uint64_t token, std::optional<MarkFile> file) {
    if (token != dialog.browse_token) return false;
    dialog.file = std::move(file);
    return true;
}

// --- the preview ------------------------------------------------------------------------------

MarksPreviewSnapshot marks_preview_snapshot(const MarksDialog& dialog, MarkKind kind, std::uint64_t current_page,
                                            std::uint64_t page_count) {
    MarksPreviewSnapshot s;
    s.kind = kind;
    s.current_page = current_page;
    s.page_count = page_count;
    s.header_footer = dialog.header_footer;
    s.watermark = dialog.watermark;
    s.watermark.font_size = sent_watermark_size(dialog);
    s.background = dialog.background;
    if (dialog.source_is_file && dialog.file) s.file_name = dialog.file->name;
    s.range = dialog.range;
    s.update = dialog.update;
    return s;
}

PreviewPage preview_page(double width, double height) {
    const double w = std::max(width, 1.0);
    const double h = std::max(height, 1.0);
    PreviewPage p;
    p.scale = static_cast<float>(kPreviewLongSide / std::max(w, h));
    p.width = static_cast<float>(w) * p.scale;
    p.height = static_cast<float>(h) * p.scale;
    p.x = (kPreviewArea - p.width) / 2;
    p.y = (kPreviewArea - p.height) / 2;
    return p;
}

std::array<double, 2> preview_page_size(std::uint64_t current_page, const std::vector<std::array<double, 2>>& sizes) {
    if (current_page >= sizes.size()) return {612, 792};
    return sizes[current_page];
}

std::optional<std::string> preview_mark_text(std::string_view text) {
    if (is_blank(text)) return std::nullopt;
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i + 1 < text.size() && ((text[i] == '<' && text[i + 1] == '<') || (text[i] == '>' && text[i + 1] == '>'))) {
            ++i;
            continue;
        }
        shown += text[i];
    }
    return shown;
}

std::string preview_watermark_text(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos) return "CONFIDENTIAL";
    const auto last = text.find_last_not_of(" \t\n\v\f\r");
    return std::string(text.substr(first, last - first + 1));
}

float fitted_watermark_size(float diagonal, std::size_t text_bytes) {
    const float size = (diagonal / 2) / (static_cast<float>(std::max<std::size_t>(text_bytes, 1)) * 0.55f);
    return std::clamp(size, 6.0f, 80.0f);
}

float preview_text_size(double font_size, float scale) {
    return std::max(5.0f, static_cast<float>(font_size) * scale);
}

namespace {

std::uint8_t channel_byte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0) * 255));
}

std::uint8_t scaled_byte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 255.0));
}

}  // namespace

std::array<std::uint8_t, 4> preview_colour(const MarkColour& colour, double opacity) {
    const double o = std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0);
    return {scaled_byte(channel_byte(colour[0]) * o + 0.5), scaled_byte(channel_byte(colour[1]) * o + 0.5),
            scaled_byte(channel_byte(colour[2]) * o + 0.5), scaled_byte(o * 255 + 0.5)};
}

std::array<float, 2> rotated_text_origin(std::array<float, 2> centre, float hw, float hh, double rotation_degrees) {
    const double a = -rotation_degrees * std::numbers::pi / 180;
    const float c = static_cast<float>(std::cos(a));
    const float s = static_cast<float>(std::sin(a));
    return {centre[0] - (c * hw - s * hh), centre[1] - (s * hw + c * hh)};
}

std::vector<std::string> marks_caption_lines(std::uint64_t current_page, std::uint64_t page_count,
                                             std::size_t pages_listed, bool update) {
    std::vector<std::string> lines;
    lines.push_back(i18n::fill_placeholders(i18n::tr("Preview: page {p} of {n}"),
                                            {{"p", std::to_string(current_page + 1)}, {"n", std::to_string(page_count)}}));
    if (pages_listed == 1)
        lines.emplace_back(i18n::tr("Applies to 1 page"));
    else
        lines.push_back(i18n::fill_placeholders(i18n::tr("Applies to {n} pages"), {{"n", std::to_string(pages_listed)}}));
    if (update) lines.emplace_back(i18n::tr("Replaces the existing one on those pages."));
    return lines;
}

}  // namespace zantorel::gui::marks
