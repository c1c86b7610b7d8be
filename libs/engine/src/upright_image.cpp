#include "upright_image.hpp"

#include <cstring>

#include "zantorel/create/image_codec.hpp"

namespace zantorel::engine {

namespace {

namespace codec = create::image_codec;

constexpr long kDecoderMemory = 536'870'912;
constexpr std::uint64_t kMaxPixels = 67'108'864;
constexpr int kQuality = 92;

// The density of the file's JFIF segment, when it states one per inch or per
// centimetre; the walk stops at the start of scan or the first malformed segment.
std::optional<codec::JfifDensity> jfif_density(base::ByteView bytes) {
    std::size_t at = 2;
    while (bytes.size() - at >= 4 && at < bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (marker == 0xDA || length < 2 || length > bytes.size() - at - 2) return std::nullopt;
        const base::ByteView data = bytes.subspan(at + 4, length - 2);
        if (marker == 0xE0 && data.size() >= 5 && std::memcmp(data.data(), "JFIF\0", 5) == 0) {
            if (data.size() < 12 || (data[7] != 1 && data[7] != 2)) return std::nullopt;
            return codec::JfifDensity{data[7], static_cast<std::uint16_t>((data[8] << 8) | data[9]),
                                      static_cast<std::uint16_t>((data[10] << 8) | data[11])};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

base::SharedBytes upright_jpeg(const base::SharedBytes& bytes) {
    const base::ByteView view = bytes.view();
    if (view.size() < 2 || view[0] != 0xFF || view[1] != 0xD8) return bytes;
    std::optional<codec::OrientedJpeg> photo = codec::decode_jpeg_needing_turn(view, kDecoderMemory, kMaxPixels);
    if (!photo) return bytes;
    std::optional<codec::JfifDensity> density = jfif_density(view);
    if (density && photo->orientation >= 5) std::swap(density->x, density->y);
    const codec::Samples upright = codec::turn_samples(std::move(photo->samples), photo->orientation);
    std::optional<base::ByteVec> encoded = codec::encode_jpeg(upright, kQuality, density);
    if (!encoded) return bytes;
    return base::SharedBytes(std::move(*encoded));
}

}  // namespace zantorel::engine
