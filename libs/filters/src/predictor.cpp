// The PNG and TIFF predictors that may follow FlateDecode and LZWDecode.
// Both work in place on the decoder's output.
#include "internal.hpp"

namespace zantorel::filters {

using namespace detail;

namespace {

struct RowLayout {
    std::uint64_t samples;    // samples per row
    std::size_t row_bytes;    // bytes per row
    std::size_t pixel_bytes;  // bytes per pixel, at least 1
    unsigned bpc;
    unsigned colors;
};

std::expected<RowLayout, std::string> row_layout(const FilterSpec& filter_step) {
    const std::int64_t bpc = filter_step.bits_per_component, colors = filter_step.colors, columns = filter_step.columns;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return std::unexpected("invalid BitsPerComponent " + std::to_string(bpc));
    if (colors < 1 || colors > 255) return std::unexpected("invalid Colors " + std::to_string(colors));
    if (columns < 1) return std::unexpected("invalid Columns " + std::to_string(columns));
    std::uint64_t samples = 0, bits = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(colors), static_cast<std::uint64_t>(columns), &samples) ||
        __builtin_mul_overflow(samples, static_cast<std::uint64_t>(bpc), &bits))
        return std::unexpected("Columns " + std::to_string(columns) + " too large");
    RowLayout l;
    l.samples = samples;
    l.row_bytes = static_cast<std::size_t>(bits / 8 + (bits % 8 != 0));
    const unsigned pixel_bits = static_cast<unsigned>(bpc * colors);
    l.pixel_bytes = pixel_bits / 8 + (pixel_bits % 8 != 0);
    l.bpc = static_cast<unsigned>(bpc);
    l.colors = static_cast<unsigned>(colors);
    return l;
}

void tiff_row(Byte* row, std::size_t len, const RowLayout& l) {
    const std::uint64_t fit = static_cast<std::uint64_t>(len) * 8 / l.bpc;
    const std::size_t count = static_cast<std::size_t>(std::min(l.samples, fit));
    const std::size_t colors = l.colors;
    switch (l.bpc) {
    case 8:
        for (std::size_t i = colors; i < count; ++i) row[i] = static_cast<Byte>(row[i] + row[i - colors]);
        break;
    case 16:
        for (std::size_t i = colors; i < count; ++i) {
            Byte* cur = row + 2 * i;
            const Byte* left = row + 2 * (i - colors);
            const unsigned v = ((cur[0] << 8) | cur[1]) + ((left[0] << 8) | left[1]);
            cur[0] = static_cast<Byte>(v >> 8);
            cur[1] = static_cast<Byte>(v);
        }
        break;
    default: {  // 1, 2 or 4 bits, most significant bits first
        const unsigned bpc = l.bpc;
        const unsigned mask = (1u << bpc) - 1;
        auto get = [&](std::size_t i) {
            const std::size_t bit = i * bpc;
            const unsigned shift = 8 - bpc - static_cast<unsigned>(bit % 8);
            return (row[bit / 8] >> shift) & mask;
        };
        for (std::size_t i = colors; i < count; ++i) {
            const std::size_t bit = i * bpc;
            const unsigned shift = 8 - bpc - static_cast<unsigned>(bit % 8);
            const unsigned v = (get(i) + get(i - colors)) & mask;
            Byte& b = row[bit / 8];
            b = static_cast<Byte>((b & ~(mask << shift)) | (v << shift));
        }
        break;
    }
    }
}

inline Byte paeth(int a, int b, int c) noexcept {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return static_cast<Byte>(a);
    if (pb <= pc) return static_cast<Byte>(b);
    return static_cast<Byte>(c);
}

// Decodes one PNG row from src into dst (dst never runs ahead of src, so both
// may share a buffer). `up` is the previous decoded row, or null for the first.
void png_row(unsigned type, const Byte* src, Byte* dst, const Byte* up, std::size_t len, std::size_t bpp) {
    const std::size_t head = std::min(bpp, len);
    switch (type) {
    case 0:
        if (dst != src) std::memmove(dst, src, len);
        break;
    case 1:
        for (std::size_t j = 0; j < head; ++j) dst[j] = src[j];
        for (std::size_t j = bpp; j < len; ++j) dst[j] = static_cast<Byte>(src[j] + dst[j - bpp]);
        break;
    case 2:
        if (!up) {
            if (dst != src) std::memmove(dst, src, len);
        } else {
            for (std::size_t j = 0; j < len; ++j) dst[j] = static_cast<Byte>(src[j] + up[j]);
        }
        break;
    case 3:
        if (!up) {
            for (std::size_t j = 0; j < head; ++j) dst[j] = src[j];
            for (std::size_t j = bpp; j < len; ++j) dst[j] = static_cast<Byte>(src[j] + (dst[j - bpp] >> 1));
        } else {
            for (std::size_t j = 0; j < head; ++j) dst[j] = static_cast<Byte>(src[j] + (up[j] >> 1));
            for (std::size_t j = bpp; j < len; ++j)
                dst[j] = static_cast<Byte>(src[j] + ((dst[j - bpp] + up[j]) >> 1));
        }
        break;
    case 4:
        if (!up) {  // with nothing above, Paeth picks the left byte
            for (std::size_t j = 0; j < head; ++j) dst[j] = src[j];
            for (std::size_t j = bpp; j < len; ++j) dst[j] = static_cast<Byte>(src[j] + dst[j - bpp]);
        } else {
            for (std::size_t j = 0; j < head; ++j) dst[j] = static_cast<Byte>(src[j] + up[j]);
            for (std::size_t j = bpp; j < len; ++j)
                dst[j] = static_cast<Byte>(src[j] + paeth(dst[j - bpp], up[j], up[j - bpp]));
        }
        break;
    }
}

}  // namespace

DecodeResult apply_predictor(const FilterSpec& filter_step, ByteVec bytes, std::string_view filter_name) {
    const std::int64_t p = filter_step.predictor;
    if (p == 1) return bytes;
    if (p != 2 && (p < 10 || p > 15)) return corrupt(filter_name, "invalid Predictor " + std::to_string(p), {});
    auto layout = row_layout(filter_step);
    if (!layout) return corrupt(filter_name, std::move(layout.error()), {});
    const RowLayout& l = *layout;

    if (p == 2) {
        Byte* b = bytes.data();
        const std::size_t n = bytes.size();
        for (std::size_t pos = 0; pos < n;) {
            const std::size_t len = std::min(l.row_bytes, n - pos);
            tiff_row(b + pos, len, l);
            pos += len;
        }
        return bytes;
    }

    // PNG: rows of one type byte and row_bytes data bytes; the decoded rows are
    // packed to the front of the same buffer.
    Byte* b = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t in = 0, out = 0;
    const Byte* up = nullptr;
    while (in < n) {
        const unsigned type = b[in];
        const std::size_t len = std::min(l.row_bytes, n - in - 1);
        if (type > 4) {
            bytes.resize(out);
            return corrupt(filter_name, "invalid PNG filter type " + std::to_string(type), std::move(bytes));
        }
        png_row(type, b + in + 1, b + out, up, len, l.pixel_bytes);
        up = b + out;
        in += 1 + len;
        out += len;
    }
    bytes.resize(out);
    return bytes;
}

}  // namespace zantorel::filters
