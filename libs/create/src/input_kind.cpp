#include "zantorel/create/input_kind.hpp"

#include <algorithm>
#include <array>

#include "zantorel/base/text.hpp"

namespace zantorel::create {

namespace {

constexpr std::size_t kPdfSearchBytes = 1024;
constexpr std::size_t kBmpHeaderEnd = 18;

constexpr std::array<std::string_view, 10> kImageSignatures = {
    std::string_view("\xFF\xD8", 2),                                      // JPEG
    std::string_view("\x89PNG\r\n\x1A\n", 8),                             // PNG
    std::string_view("II*\0", 4),                                         // TIFF, little-endian
    std::string_view("MM\0*", 4),                                         // TIFF, big-endian
    std::string_view("II+\0", 4),                                         // BigTIFF, little-endian
    std::string_view("MM\0+", 4),                                         // BigTIFF, big-endian
    std::string_view("GIF87a", 6),
    std::string_view("GIF89a", 6),
    std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12),                     // JPEG 2000 (JP2)
    std::string_view("\xFF\x4F\xFF\x51", 4),                              // JPEG 2000 codestream
};

constexpr std::array<std::uint32_t, 6> kBmpHeaderSizes = {12, 40, 52, 56, 108, 124};

bool is_pdf(std::string_view head) { return head.find("%PDF-") != std::string_view::npos; }

bool is_bmp(base::ByteView bytes) {
    if (bytes.size() < kBmpHeaderEnd || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const std::uint32_t header_size =
        bytes[14] | (std::uint32_t{bytes[15]} << 8) | (std::uint32_t{bytes[16]} << 16) | (std::uint32_t{bytes[17]} << 24);
    return std::find(kBmpHeaderSizes.begin(), kBmpHeaderSizes.end(), header_size) != kBmpHeaderSizes.end();
}

bool is_image(base::ByteView bytes) {
    const std::string_view text = base::as_chars(bytes);
    return std::any_of(kImageSignatures.begin(), kImageSignatures.end(),
                       [&](std::string_view signature) { return text.starts_with(signature); }) ||
           is_bmp(bytes);
}

bool is_text_name(std::string_view name) {
    const std::string lower = base::ascii_lower(name);
    return lower.ends_with(".txt") || lower.ends_with(".text");
}

}  // namespace

std::optional<InputKind> detect_input_kind(std::string_view name, base::ByteView bytes) {
    if (is_pdf(base::as_chars(bytes.first(std::min(bytes.size(), kPdfSearchBytes))))) return InputKind::Pdf;
    if (is_image(bytes)) return InputKind::Image;
    if (is_text_name(name)) return InputKind::Text;
    return std::nullopt;
}

}  // namespace zantorel::create
