// The page model handed to the Word, PowerPoint, HTML and RTF writers: every page's
// displayed size, its text runs and its image placements in displayed (rotated,
// top-down) coordinates; and the pure steps that build it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

enum class ExportFormat : std::uint8_t { Docx, Pptx, Html, Rtf };

// "docx", "pptx", "html" or "rtf".
std::string_view export_extension(ExportFormat format) noexcept;

struct ExportText {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double size = 0;
    std::string font;
    double rotation = 0;
    bool bold = false;
    bool italic = false;
};

struct ExportImage {
    base::SharedBytes data;
    std::string extension;  // "jpg" or "png"
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width = 0, height = 0;
    double rotation = 0;
};

struct ExportPage {
    std::vector<ExportText> texts;
    std::vector<ExportImage> images;
    float width = 0, height = 0;
};

// The Info title when there is one, else the display name without a trailing ".pdf".
std::string export_title(const std::optional<std::string>& info_title, std::string_view name);
// Displayed size over the page box width (the displayed height on pages turned by 90
// or 270 degrees); 1 when either is not usable.
double export_display_scale(const PageRecord& page);
// Style read from a font name: "bold", "black" or "heavy"; "italic" or "oblique".
bool font_name_is_bold(std::string_view font);
bool font_name_is_italic(std::string_view font);
// The size and angle of an image placed by the matrix [a b c d e f] on a page shown
// at `scale` and turned by `page_rotation` degrees.
struct PlacedSize {
    double width = 0, height = 0, rotation = 0;
};
PlacedSize placed_image_size(double a, double b, double c, double d, double scale, std::int32_t page_rotation);
// "jpg" for a decoded JPEG, else "png".
std::string_view export_image_extension(std::string_view decoded_extension);

}  // namespace zantorel::engine
