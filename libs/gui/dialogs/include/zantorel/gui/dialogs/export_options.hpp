// The export dialog's choices, kept by the App while the program runs (never stored):
// the resolution and file format of page pictures, the pages, and the smallest image
// an export of all images keeps; the texts the dialog shows for them; and its body.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/widgets/page_range.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::dialogs {

enum class ImageKind : std::uint8_t { Png = 0, Jpeg = 1, Tiff = 2 };
inline constexpr std::array<ImageKind, 3> kImageKinds{ImageKind::Png, ImageKind::Jpeg, ImageKind::Tiff};
inline constexpr std::uint8_t kDefaultJpegQuality = 85;
inline constexpr std::uint8_t kMinJpegQuality = 10;
inline constexpr std::uint8_t kMaxJpegQuality = 100;

// A picture file format: the kind and, for JPEG only, the quality 10..100.
struct ImageFormat {
    ImageKind kind = ImageKind::Png;
    std::uint8_t quality = kDefaultJpegQuality;
    friend bool operator==(const ImageFormat&, const ImageFormat&) = default;
};
// "PNG", "JPEG", "TIFF" (never translated) and "png", "jpg", "tif".
std::string_view image_kind_name(ImageKind kind);
std::string_view image_kind_extension(ImageKind kind);
// The format after choosing `kind` in the list: JPEG keeps the current quality while
// the format already is JPEG and starts from 85 otherwise.
ImageFormat chosen_format(const ImageFormat& current, ImageKind kind);

struct ExportOptions {
    double dpi = 150;
    PageRangeChoice pages;
    std::uint32_t min_image_size = 0;  // pixels of the smaller side; 0 keeps every image
    ImageFormat format;
};

inline constexpr std::array<double, 5> kExportDpiChoices{72, 96, 150, 300, 600};
inline constexpr std::array<std::uint32_t, 6> kMinImageChoices{0, 16, 32, 64, 128, 256};

// "{dpi} pixels/inch" with the resolution written without a fraction when it has none.
std::string export_dpi_text(double dpi);
// "No limit" for 0, else "{n} pixel" / "{n} pixels" by the language's plural rule.
std::string min_image_text(std::uint32_t pixels);
// "Export to Image", "Export to Text", "Export All Images" (English).
std::string_view export_title(settings::ExportKind mode);

struct ExportDialogAnswer {
    bool export_pressed = false;
    bool cancel = false;
};
// The dialog's body in the mode; Export is enabled only while the pages chosen in a
// document of `page_count` pages are not none (0 without a document).
ExportDialogAnswer export_dialog_body(Context& ctx, ExportOptions& options, settings::ExportKind mode,
                                      std::uint64_t page_count);

}  // namespace zantorel::gui::dialogs
