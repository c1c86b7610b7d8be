// BMP files as RGBA pixels: the core header and the five info headers, 1 to 32 bits a
// pixel, palettes, bit-field masks, RLE4 and RLE8, bottom-up and top-down rows. Every
// read is bounds-checked and the canvas is checked against the limit before it is
// reserved.
#include <array>
#include <bit>
#include <cstring>

#include "decoders.hpp"

namespace zantorel::create::detail {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

struct Reader {
    base::ByteView bytes;
    std::optional<std::uint32_t> u32(std::size_t at) const {
        if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
        const base::Byte* p = bytes.data() + at;
        return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    }
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
        return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
};

using Failure = std::unexpected<std::string>;
Failure truncated() { return Failure("the BMP file ends early"); }

// One channel of a bit-field mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    static Channel of(std::uint32_t mask) {
        Channel c{mask};
        if (mask == 0) return c;
        c.shift = std::countr_zero(mask);
        c.max = (std::uint64_t{mask} >> c.shift);
        return c;
    }
    base::Byte get(std::uint32_t pixel, base::Byte absent) const {
        if (mask == 0) return absent;
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<base::Byte>((v * 255 + max / 2) / max);
    }
};

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0, height = 0;
    std::uint16_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    bool has_masks = false;
};

std::expected<Header, std::string> read_header(const Reader& r) {
    Header h;
    const auto size = r.u32(14);
    if (!size) return truncated();
    h.size = *size;
    if (h.size == 12) {
        const auto w = r.u16(18), ht = r.u16(20), bits = r.u16(24);
        if (!w || !ht || !bits) return truncated();
        h.width = *w;
        h.height = *ht;
        h.bits = *bits;
        return h;
    }
    if (h.size != 40 && h.size != 52 && h.size != 56 && h.size != 108 && h.size != 124)
        return Failure("unsupported BMP header size " + std::to_string(h.size));
    const auto w = r.u32(18), ht = r.u32(22), compression = r.u32(30), used = r.u32(46);
    const auto bits = r.u16(28);
    if (!w || !ht || !bits || !compression || !used) return truncated();
    h.width = static_cast<std::int32_t>(*w);
    h.height = static_cast<std::int32_t>(*ht);
    h.bits = *bits;
    h.compression = *compression;
    h.colours_used = *used;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // Masks inside the longer headers, after the 40-byte one otherwise.
        const unsigned count = h.size >= 56 || h.compression == kAlphaBitFields ? 4 : 3;
        for (unsigned i = 0; i < count; ++i) {
            const auto mask = r.u32(14 + 40 + i * 4);
            if (!mask) return truncated();
            h.masks[i] = *mask;
        }
        h.has_masks = true;
    }
    // Without bit fields the masks of a longer header don't count: the fourth byte of
    // a 32-bit BI_RGB pixel is padding.
    return h;
}

struct Canvas {
    std::uint32_t width = 0, height = 0;
    bool top_down = false;
    base::ByteVec pixels;
    base::Byte* at(std::uint32_t x, std::uint32_t row) {
        const std::uint32_t y = top_down ? row : height - 1 - row;
        return &pixels[(std::size_t{y} * width + x) * 4];
    }
};

void put(base::Byte* p, const std::array<base::Byte, 4>& c) { std::memcpy(p, c.data(), 4); }

std::optional<std::string> read_rle(const Reader& r, std::size_t at, Canvas& canvas, bool four,
                                    const std::vector<std::array<base::Byte, 4>>& palette) {
    const auto colour = [&](unsigned index) -> std::array<base::Byte, 4> {
        return index < palette.size() ? palette[index] : std::array<base::Byte, 4>{0, 0, 0, 255};
    };
    std::uint64_t x = 0, row = 0;
    const base::ByteView b = r.bytes;
    const auto set = [&](unsigned index) {
        if (x < canvas.width && row < canvas.height)
            put(canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row)), colour(index));
        ++x;
    };
    while (row < canvas.height) {
        if (at > b.size() || b.size() - at < 2) return std::nullopt;  // the data ends: the rest stays as it is
        const unsigned count = b[at], value = b[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i) set(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return std::nullopt;
        } else if (value == 2) {
            if (b.size() - at < 2) return std::nullopt;
            x += b[at];
            row += b[at + 1];
            at += 2;
        } else {
            const std::size_t run_bytes = four ? (value + 1) / 2 : value;
            if (b.size() - at < run_bytes) return truncated().error();
            for (unsigned i = 0; i < value; ++i) {
                const unsigned byte = b[at + (four ? i / 2 : i)];
                set(four ? (i % 2 ? byte & 0x0F : byte >> 4) : byte);
            }
            at += run_bytes + (run_bytes % 2);
        }
    }
    return std::nullopt;
}

}  // namespace

std::expected<RgbaPicture, std::string> decode_bmp(base::ByteView bytes) {
    const Reader r{bytes};
    if (bytes.size() < 18 || bytes[0] != 'B' || bytes[1] != 'M') return Failure("not a BMP file");
    auto header = read_header(r);
    if (!header) return std::unexpected(std::move(header.error()));
    const Header& h = *header;
    const bool top_down = h.height < 0;
    const std::uint64_t width = h.width > 0 ? static_cast<std::uint64_t>(h.width) : 0;
    const std::uint64_t height = h.height < 0 ? static_cast<std::uint64_t>(-std::int64_t{h.height})
                                              : static_cast<std::uint64_t>(h.height);
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
        return Failure("invalid BMP image size");
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const bool fields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    const std::uint16_t bits = h.bits;
    if (!(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return Failure("unsupported BMP bit depth " + std::to_string(bits));
    if ((h.compression == kRle8 && bits != 8) || (h.compression == kRle4 && bits != 4) ||
        (fields && bits != 16 && bits != 32) || (!rle && !fields && h.compression != kRgb))
        return Failure("unsupported BMP compression " + std::to_string(h.compression));
    if (rle && top_down) return Failure("a top-down BMP file can't be compressed");

    // The palette after the header and any masks that follow a 40-byte header.
    std::vector<std::array<base::Byte, 4>> palette;
    if (bits <= 8) {
        const std::size_t entry = h.size == 12 ? 3 : 4;
        const std::size_t start = 14 + std::size_t{h.size} + (h.size == 40 && h.has_masks ? (h.compression == kAlphaBitFields ? 16 : 12) : 0);
        std::uint64_t count = h.colours_used == 0 ? (1u << bits) : std::min<std::uint64_t>(h.colours_used, 1u << bits);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::size_t at = start + i * entry;
            if (at > bytes.size() || bytes.size() - at < 3) break;
            palette.push_back({bytes[at + 2], bytes[at + 1], bytes[at], 255});
        }
    }
    const auto offset = r.u32(10);
    if (!offset || *offset >= bytes.size()) return truncated();

    const std::optional<std::uint64_t> size = image_bytes(width, height, 4);
    if (!size) return Failure(std::string(kImageTooLarge));
    std::optional<base::ByteVec> pixels = reserve_bytes(*size);
    if (!pixels) return Failure(std::string(kNoMemory));
    Canvas canvas{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), top_down, std::move(*pixels)};
    for (std::size_t i = 3; i < canvas.pixels.size(); i += 4) canvas.pixels[i] = 255;

    if (rle) {
        if (auto problem = read_rle(r, *offset, canvas, h.compression == kRle4, palette)) return Failure(*problem);
    } else {
        const std::uint64_t stride = (width * bits + 31) / 32 * 4;
        if (stride > (bytes.size() - *offset) / height) return Failure("the BMP pixel data ends early");
        std::array<Channel, 4> channel;
        if (bits == 16 || bits == 32) {
            std::array<std::uint32_t, 4> masks = h.masks;
            if (!h.has_masks)
                masks = bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                   : std::array<std::uint32_t, 4>{0x00FF0000, 0x0000FF00, 0x000000FF, 0};
            for (int c = 0; c < 4; ++c) channel[c] = Channel::of(masks[c]);
        }
        for (std::uint32_t row = 0; row < canvas.height; ++row) {
            const base::Byte* src = bytes.data() + *offset + row * stride;
            for (std::uint32_t x = 0; x < canvas.width; ++x) {
                base::Byte* p = canvas.at(x, row);
                if (bits <= 8) {
                    const std::uint64_t bit = std::uint64_t{x} * bits;
                    const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    put(p, index < palette.size() ? palette[index] : std::array<base::Byte, 4>{0, 0, 0, 255});
                } else if (bits == 24) {
                    put(p, {src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 255});
                } else {
                    const base::Byte* q = src + x * (bits / 8);
                    const std::uint32_t v = bits == 16 ? std::uint32_t{q[0]} | (std::uint32_t{q[1]} << 8)
                                                       : std::uint32_t{q[0]} | (std::uint32_t{q[1]} << 8) |
                                                             (std::uint32_t{q[2]} << 16) | (std::uint32_t{q[3]} << 24);
                    put(p, {channel[0].get(v, 0), channel[1].get(v, 0), channel[2].get(v, 0), channel[3].get(v, 255)});
                }
            }
        }
    }
    return RgbaPicture{canvas.width, canvas.height, std::move(canvas.pixels)};
}

}  // namespace zantorel::create::detail
