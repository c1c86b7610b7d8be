// TIFF and BigTIFF files through libtiff, read from memory: strips or tiles, samples
// interleaved or in separate planes, 8-bit samples as they are and 16-bit ones
// reduced to their high byte; JPEG-compressed files decoded as RGB.
//
// libtiff caps single allocations only, so every image directory is walked here
// first and a tag value above 1 MiB refuses the file before libtiff reads it.
// Errors are collected per handle.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <tiffio.h>

#include "decoders.hpp"
#include "image_libraries.hpp"

namespace zantorel::create::detail {

namespace {

// The loaded library: the entry below asks `tiff_library()` first and answers its error, and
// everything else here runs after it.
const TiffLibrary& libtiff() { return *tiff_library().value(); }

constexpr std::uint64_t kMaxTagValueBytes = 1'048'576;
constexpr tmsize_t kMaxIntermediateBytes = 134'217'728;

// --- the walk over the image directories ---------------------------------------------

struct TiffBytes {
    base::ByteView bytes;
    bool little = true;

    std::optional<std::uint64_t> read(std::uint64_t at, unsigned size) const {
        if (at > bytes.size() || bytes.size() - at < size) return std::nullopt;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < size; ++i) {
            const std::uint64_t b = bytes[static_cast<std::size_t>(at) + (little ? size - 1 - i : i)];
            v = (v << 8) | b;
        }
        return v;
    }
};

std::uint64_t type_size(std::uint64_t type) {
    switch (type) {
        case 3: case 8: return 2;
        case 4: case 9: case 11: case 13: return 4;
        case 5: case 10: case 12: case 16: case 17: case 18: return 8;
        default: return 1;
    }
}

// A message when some directory holds a tag value (or a directory) above 1 MiB.
std::optional<std::string> check_directories(base::ByteView bytes) {
    TiffBytes r{bytes, bytes[0] == 'I'};
    const bool big = bytes[2] == '+' || bytes[3] == '+';
    const unsigned offset_size = big ? 8 : 4, count_size = big ? 8 : 2, entry_size = big ? 20 : 12;
    std::optional<std::uint64_t> next = r.read(big ? 8 : 4, offset_size);
    std::unordered_set<std::uint64_t> seen;
    while (next && *next != 0 && seen.insert(*next).second) {
        const std::optional<std::uint64_t> count = r.read(*next, count_size);
        if (!count) return std::nullopt;
        if (*count > kMaxTagValueBytes / entry_size) return "a TIFF image directory is larger than 1 MiB";
        const std::uint64_t entries = *next + count_size;
        for (std::uint64_t i = 0; i < *count; ++i) {
            const std::uint64_t entry = entries + i * entry_size;
            const auto tag = r.read(entry, 2), type = r.read(entry + 2, 2), values = r.read(entry + 4, offset_size);
            if (!tag || !type || !values) return std::nullopt;
            if (*values > kMaxTagValueBytes / type_size(*type))
                return "the value of TIFF tag " + std::to_string(*tag) + " is larger than 1 MiB";
        }
        next = r.read(entries + *count * entry_size, offset_size);
    }
    return std::nullopt;
}

// --- libtiff over memory ----------------------------------------------------------------

struct MemoryFile {
    base::ByteView bytes;
    std::uint64_t position = 0;
    std::string error;  // the last error libtiff reported on this handle
};

tmsize_t read_proc(thandle_t handle, void* out, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->bytes.size()) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file->bytes.size() - file->position);
    std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }
toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base_position = 0;
    if (whence == SEEK_CUR) base_position = file->position;
    else if (whence == SEEK_END) base_position = file->bytes.size();
    if (offset > UINT64_MAX - base_position) return static_cast<toff_t>(-1);
    file->position = base_position + offset;
    return file->position;
}
int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int keep_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<MemoryFile*>(user)->error = text;
    return 1;
}
int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tiff) const { libtiff().TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// --- one directory ------------------------------------------------------------------------

enum class Colour : std::uint8_t { Gray, Rgb, Palette, GrayA, Rgba, Cmyk, Cmyka, YCbCr, Lab, Multiband };

struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t sample_format = SAMPLEFORMAT_UINT;
    bool associated_alpha = false;
    Colour colour = Colour::Gray;
};

Colour colour_of(std::uint16_t photometric, std::uint16_t samples) {
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK: return samples == 1 ? Colour::Gray : samples == 2 ? Colour::GrayA : Colour::Multiband;
        case PHOTOMETRIC_RGB: return samples == 3 ? Colour::Rgb : samples == 4 ? Colour::Rgba : Colour::Multiband;
        case PHOTOMETRIC_PALETTE: return samples == 1 ? Colour::Palette : Colour::Multiband;
        case PHOTOMETRIC_SEPARATED: return samples == 4 ? Colour::Cmyk : samples == 5 ? Colour::Cmyka : Colour::Multiband;
        case PHOTOMETRIC_YCBCR: return samples == 3 ? Colour::YCbCr : Colour::Multiband;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB: return samples == 3 ? Colour::Lab : Colour::Multiband;
        default: return Colour::Multiband;
    }
}

std::string colour_text(const Layout& layout) {
    static constexpr std::string_view kNames[] = {"Gray", "RGB", "Palette", "GrayA", "RGBA",
                                                  "CMYK", "CMYKA", "YCbCr", "Lab"};
    const std::string bits = std::to_string(layout.bits);
    if (layout.colour == Colour::Multiband)
        return "Multiband { bit_depth: " + bits + ", num_samples: " + std::to_string(layout.samples) + " }";
    return std::string(kNames[static_cast<int>(layout.colour)]) + "(" + bits + ")";
}

Layout read_layout(TIFF* tiff) {
    Layout layout;
    libtiff().TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width);
    libtiff().TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.sample_format);
    if (!libtiff().TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    if (libtiff().TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count > 0 && extra)
        layout.associated_alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    std::uint16_t compression = COMPRESSION_NONE;
    libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_JPEG && layout.photometric == PHOTOMETRIC_YCBCR) {
        libtiff().TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        layout.photometric = PHOTOMETRIC_RGB;
    }
    layout.colour = colour_of(layout.photometric, layout.samples);
    return layout;
}

bool supported(const Layout& layout) {
    switch (layout.colour) {
        case Colour::Gray: return layout.bits == 1 || layout.bits == 8 || layout.bits == 16;
        case Colour::Rgb:
        case Colour::Cmyk:
        case Colour::GrayA:
        case Colour::Rgba: return layout.bits == 8 || layout.bits == 16;
        default: return false;
    }
}

double tiff_resolution(TIFF* tiff, ttag_t tag, std::uint16_t unit) {
    float value = 0;
    double dpi = libtiff().TIFFGetField(tiff, tag, &value) ? value : 72.0;
    if (unit == RESUNIT_CENTIMETER) dpi *= 2.54;
    return std::isfinite(dpi) && dpi >= 1 ? dpi : 72.0;
}

// The decoded samples, 8 bits each (1-bit grey stays packed), row by row.
struct Decoder {
    TIFF* tiff;
    MemoryFile& file;
    const Layout& layout;
    base::ByteVec& out;
    std::size_t out_row = 0;  // bytes of one output row
    unsigned out_samples = 0;  // samples of one output pixel

    std::string failure() const { return file.error.empty() ? "the TIFF image could not be decoded" : file.error; }

    // Copies a decoded strip or tile of cw x ch pixels at (x0, y0) into the output:
    // all samples of a pixel, or only `plane` when the planes are separate.
    void place(const base::Byte* chunk, std::uint32_t cw, std::uint32_t ch, std::uint32_t x0, std::uint32_t y0,
               std::optional<unsigned> plane) {
        const unsigned per_pixel = plane ? 1 : layout.samples;
        const std::size_t chunk_row = (std::size_t{cw} * per_pixel * layout.bits + 7) / 8;
        const std::uint32_t rows = std::min(ch, layout.height - y0), cols = std::min(cw, layout.width - x0);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const base::Byte* src = chunk + r * chunk_row;
            base::Byte* dst = out.data() + (y0 + r) * out_row;
            if (layout.bits == 1) {
                std::memcpy(dst + x0 / 8, src, (std::size_t{cols} + 7) / 8);
            } else if (layout.bits == 8 && !plane) {
                std::memcpy(dst + std::size_t{x0} * out_samples, src, std::size_t{cols} * out_samples);
            } else {
                for (std::uint32_t c = 0; c < cols; ++c)
                    for (unsigned s = 0; s < per_pixel; ++s) {
                        const std::size_t at = std::size_t{c} * per_pixel + s;
                        base::Byte v;
                        if (layout.bits == 8) v = src[at];
                        else {
                            std::uint16_t sample;
                            std::memcpy(&sample, src + at * 2, 2);
                            v = static_cast<base::Byte>(sample >> 8);
                        }
                        dst[(std::size_t{x0} + c) * out_samples + (plane ? *plane : s)] = v;
                    }
            }
        }
    }

    std::optional<std::string> run() {
        const bool separate = layout.planar == PLANARCONFIG_SEPARATE && layout.samples > 1;
        const unsigned planes = separate ? layout.samples : 1;
        const bool tiled = libtiff().TIFFIsTiled(tiff);
        const tmsize_t chunk_size = tiled ? libtiff().TIFFTileSize(tiff) : libtiff().TIFFStripSize(tiff);
        if (chunk_size <= 0) return failure();
        if (chunk_size > kMaxIntermediateBytes) return std::string(kImageTooLarge);
        std::optional<base::ByteVec> chunk = reserve_bytes(static_cast<std::uint64_t>(chunk_size));
        if (!chunk) return std::string(kNoMemory);
        if (!tiled) {
            std::uint32_t rows_per_strip = layout.height;
            libtiff().TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
            rows_per_strip = std::clamp<std::uint32_t>(rows_per_strip, 1, layout.height);
            for (unsigned p = 0; p < planes; ++p)
                for (std::uint64_t y = 0; y < layout.height; y += rows_per_strip) {
                    const tstrip_t strip = libtiff().TIFFComputeStrip(tiff, static_cast<std::uint32_t>(y), static_cast<tsample_t>(p));
                    file.error.clear();
                    if (libtiff().TIFFReadEncodedStrip(tiff, strip, chunk->data(), chunk_size) < 0) return failure();
                    place(chunk->data(), layout.width, rows_per_strip, 0, static_cast<std::uint32_t>(y),
                          separate ? std::optional<unsigned>(p) : std::nullopt);
                }
            return std::nullopt;
        }
        std::uint32_t tile_width = 0, tile_height = 0;
        libtiff().TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tile_width);
        libtiff().TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tile_height);
        if (tile_width == 0 || tile_height == 0 || (layout.bits == 1 && tile_width % 8 != 0)) return failure();
        for (unsigned p = 0; p < planes; ++p)
            for (std::uint64_t y = 0; y < layout.height; y += tile_height)
                for (std::uint64_t x = 0; x < layout.width; x += tile_width) {
                    const auto x0 = static_cast<std::uint32_t>(x), y0 = static_cast<std::uint32_t>(y);
                    const ttile_t tile = libtiff().TIFFComputeTile(tiff, x0, y0, 0, static_cast<tsample_t>(p));
                    file.error.clear();
                    if (libtiff().TIFFReadEncodedTile(tiff, tile, chunk->data(), chunk_size) < 0) return failure();
                    place(chunk->data(), tile_width, tile_height, x0, y0,
                          separate ? std::optional<unsigned>(p) : std::nullopt);
                }
        return std::nullopt;
    }
};

// A grey-with-alpha or RGBA image as RGBA pixels, colour taken out of associated
// alpha and grey inverted for white-is-zero images.
std::optional<base::ByteVec> to_rgba(const base::ByteVec& samples, const Layout& layout) {
    const std::size_t pixels = std::size_t{layout.width} * layout.height;
    std::optional<base::ByteVec> reserved = reserve_bytes(std::uint64_t{pixels} * 4);
    if (!reserved) return std::nullopt;
    base::ByteVec& rgba = *reserved;
    const bool grey = layout.colour == Colour::GrayA;
    const bool invert = grey && layout.photometric == PHOTOMETRIC_MINISWHITE;
    for (std::size_t i = 0; i < pixels; ++i) {
        base::Byte* p = &rgba[i * 4];
        if (grey) {
            const base::Byte g = invert ? 255 - samples[i * 2] : samples[i * 2];
            p[0] = p[1] = p[2] = g;
            p[3] = samples[i * 2 + 1];
        } else {
            std::memcpy(p, &samples[i * 4], 4);
        }
        if (layout.associated_alpha && p[3] != 0 && p[3] != 255)
            for (int c = 0; c < 3; ++c) p[c] = static_cast<base::Byte>(std::min(255, p[c] * 255 / p[3]));
    }
    return rgba;
}

CreateResult<PreparedImage> read_directory(std::string_view name, TIFF* tiff, MemoryFile& file) {
    const auto fail = [&](std::string message) { return std::unexpected(CreateError::of_file(std::string(name), std::move(message))); };
    const Layout layout = read_layout(tiff);
    if (layout.width == 0 || layout.height == 0) return fail("the TIFF image has no size");
    if (layout.sample_format != SAMPLEFORMAT_UINT || (layout.bits != 16 && layout.bits > 8))
        return fail("this TIFF sample format isn't supported");
    if (!supported(layout)) return fail(colour_text(layout) + " TIFF images aren't supported yet");

    std::uint16_t unit = RESUNIT_INCH;
    if (!libtiff().TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit)) unit = RESUNIT_INCH;
    const double dpi_x = tiff_resolution(tiff, TIFFTAG_XRESOLUTION, unit);
    const double dpi_y = tiff_resolution(tiff, TIFFTAG_YRESOLUTION, unit);

    // The decoded image is compared with the limit in its own sample size.
    const std::optional<std::uint64_t> row_bits = image_bytes(layout.width, layout.samples, layout.bits);
    if (!row_bits || !image_bytes((*row_bits + 7) / 8, layout.height, 1)) return fail(std::string(kImageTooLarge));
    const unsigned out_samples = layout.bits == 1 ? 1 : layout.samples;
    const std::size_t out_row = layout.bits == 1 ? (std::size_t{layout.width} + 7) / 8
                                                 : std::size_t{layout.width} * out_samples;
    std::optional<base::ByteVec> samples = reserve_bytes(std::uint64_t{out_row} * layout.height);
    if (!samples) return fail(std::string(kNoMemory));
    Decoder decoder{tiff, file, layout, *samples, out_row, out_samples};
    if (auto problem = decoder.run()) return fail(std::move(*problem));

    if (layout.colour == Colour::GrayA || layout.colour == Colour::Rgba) {
        const std::optional<base::ByteVec> rgba = to_rgba(*samples, layout);
        if (!rgba) return fail(std::string(kNoMemory));
        return prepare_rgba_image(name, *rgba, layout.width, layout.height, dpi_x, dpi_y);
    }
    PreparedImage image;
    const std::string_view space = layout.colour == Colour::Gray ? "DeviceGray"
                                   : layout.colour == Colour::Rgb ? "DeviceRGB"
                                                                  : "DeviceCMYK";
    image.dictionary.set("ColorSpace", cos::Object::name(space));
    image.dictionary.set("BitsPerComponent", cos::Object::from_i64(layout.bits == 1 ? 1 : 8));
    if (layout.photometric == PHOTOMETRIC_MINISWHITE)
        image.dictionary.set("Decode", cos::Object::array({cos::Object::from_i64(1), cos::Object::from_i64(0)}));
    image.data = base::SharedBytes(std::move(*samples));
    image.width = layout.width;
    image.height = layout.height;
    image.dpi_x = dpi_x;
    image.dpi_y = dpi_y;
    return image;
}

}  // namespace

CreateResult<std::vector<PreparedImage>> prepare_tiff(std::string_view name, base::ByteView bytes) {
    const auto fail = [&](std::string message) { return std::unexpected(CreateError::of_file(std::string(name), std::move(message))); };
    if (auto problem = check_directories(bytes)) return fail(std::move(*problem));
    if (auto library = tiff_library(); !library) return fail(library.error());
    MemoryFile file{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(libtiff().TIFFOpenOptionsAlloc(), libtiff().TIFFOpenOptionsFree);
    if (!options) return fail(std::string(kNoMemory));
    libtiff().TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxIntermediateBytes);
    libtiff().TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, &file);
    libtiff().TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, &file);
    TiffHandle tiff(libtiff().TIFFClientOpenExt("TIFF", "rm", &file, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                      map_proc, unmap_proc, options.get()));
    if (!tiff) return fail(file.error.empty() ? "not a readable TIFF file" : file.error);
    std::vector<PreparedImage> images;
    for (;;) {
        auto image = read_directory(name, tiff.get(), file);
        if (!image) return std::unexpected(std::move(image.error()));
        images.push_back(std::move(*image));
        if (libtiff().TIFFLastDirectory(tiff.get())) return images;
        file.error.clear();
        if (!libtiff().TIFFReadDirectory(tiff.get())) {
            if (file.error.empty()) return images;
            return fail(file.error);
        }
    }
}

}  // namespace zantorel::create::detail
