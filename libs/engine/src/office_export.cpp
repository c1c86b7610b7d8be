#include "zantorel/engine/office_export.hpp"

#include <cmath>

#include "zantorel/base/text.hpp"

namespace zantorel::engine {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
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

}  // namespace zantorel::engine
