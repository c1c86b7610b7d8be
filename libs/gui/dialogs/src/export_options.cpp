#include "zantorel/gui/dialogs/export_options.hpp"

#include <cmath>
#include <cstdio>

#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::dialogs {

std::string_view image_kind_name(ImageKind kind) {
    switch (kind) {
        case ImageKind::Png: return "PNG";
        case ImageKind::Jpeg: return "JPEG";
        case ImageKind::Tiff: return "TIFF";
    }
    return "PNG";
}

std::string_view image_kind_extension(ImageKind kind) {
    switch (kind) {
        case ImageKind::Png: return "png";
        case ImageKind::Jpeg: return "jpg";
        case ImageKind::Tiff: return "tif";
    }
    return "png";
}

ImageFormat chosen_format(const ImageFormat& current, ImageKind kind) {
    if (kind == ImageKind::Jpeg && current.kind == ImageKind::Jpeg) return current;
    return ImageFormat{kind, kDefaultJpegQuality};
}

std::string export_dpi_text(double dpi) {
    std::string number;
    if (std::isfinite(dpi) && dpi == std::trunc(dpi) && std::fabs(dpi) < 1e15) {
        number = std::to_string(static_cast<long long>(dpi));
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%g", dpi);
        number = text;
    }
    return i18n::fill_placeholders(i18n::tr("{dpi} pixels/inch"), {{"dpi", number}});
}

std::string min_image_text(std::uint32_t pixels) {
    if (pixels == 0) return std::string(i18n::tr("No limit"));
    return i18n::tr_plural(i18n::current_language(), pixels, "{n} pixel", "{n} pixels");
}

std::string_view export_title(settings::ExportKind mode) {
    switch (mode) {
        case settings::ExportKind::Image: return "Export to Image";
        case settings::ExportKind::Text: return "Export to Text";
        case settings::ExportKind::AllImages: return "Export All Images";
    }
    return "Export to Image";
}

}  // namespace zantorel::gui::dialogs
