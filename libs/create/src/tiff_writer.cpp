// TIFF files written by libtiff into memory: 8-bit grey or RGB samples in one
// uncompressed strip, with the resolution in pixels per inch.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>

#include <tiffio.h>

#include "image_libraries.hpp"
#include "zantorel/create/image_codec.hpp"

namespace zantorel::create::image_codec {

namespace {

// The file growing in memory, with libtiff's place in it.
struct MemoryFile {
    base::ByteVec bytes;
    std::uint64_t at = 0;
    std::string error;
};

MemoryFile& file_of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t read_proc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = file_of(handle);
    if (size < 0 || f.at >= f.bytes.size()) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t(size), f.bytes.size() - f.at));
    std::memcpy(buffer, f.bytes.data() + f.at, n);
    f.at += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t write_proc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& f = file_of(handle);
    if (size < 0) return -1;
    const std::uint64_t end = f.at + static_cast<std::uint64_t>(size);
    if (end > std::numeric_limits<std::uint32_t>::max()) return -1;
    if (end > f.bytes.size()) f.bytes.resize(static_cast<std::size_t>(end));
    std::memcpy(f.bytes.data() + f.at, buffer, static_cast<std::size_t>(size));
    f.at = end;
    return size;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& f = file_of(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = f.at;
    else if (whence == SEEK_END) base = f.bytes.size();
    f.at = base + offset;
    return f.at;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t handle) { return file_of(handle).bytes.size(); }
int map_proc(thandle_t, void**, toff_t*) { return 0; }
void unmap_proc(thandle_t, void*, toff_t) {}

int keep_error(TIFF*, void* user, const char*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (auto* f = static_cast<MemoryFile*>(user); f && f->error.empty()) f->error = text;
    return 1;
}
int ignore_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::optional<base::ByteVec> encode_tiff(const Samples& image, double dpi) {
    auto library = detail::tiff_library();
    if (!library) return std::nullopt;
    const detail::TiffLibrary& tiff = **library;
    const unsigned channels = image.channels == 1 ? 1 : 3;
    const std::uint64_t strip = std::uint64_t{image.width} * image.height * channels;
    if (image.width == 0 || image.height == 0 || image.pixels.size() < strip || strip > 0xFFFF'0000u)
        return std::nullopt;
    MemoryFile file;
    file.bytes.reserve(static_cast<std::size_t>(strip + 1024));
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(tiff.TIFFOpenOptionsAlloc(),
                                                                          tiff.TIFFOpenOptionsFree);
    if (!options) return std::nullopt;
    tiff.TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, &file);
    tiff.TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_warning, &file);
    TIFF* out = tiff.TIFFClientOpenExt("TIFF", "w", &file, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                       map_proc, unmap_proc, options.get());
    if (!out) return std::nullopt;
    const float per_inch = static_cast<float>(std::clamp(dpi, 1.0, 1e6));
    tiff.TIFFSetField(out, TIFFTAG_IMAGEWIDTH, image.width);
    tiff.TIFFSetField(out, TIFFTAG_IMAGELENGTH, image.height);
    tiff.TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, channels);
    tiff.TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    tiff.TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    tiff.TIFFSetField(out, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    tiff.TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    tiff.TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, image.height);
    tiff.TIFFSetField(out, TIFFTAG_XRESOLUTION, per_inch);
    tiff.TIFFSetField(out, TIFFTAG_YRESOLUTION, per_inch);
    tiff.TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const bool written =
        tiff.TIFFWriteEncodedStrip(out, 0, const_cast<std::uint8_t*>(image.pixels.data()), static_cast<tmsize_t>(strip)) ==
        static_cast<tmsize_t>(strip);
    tiff.TIFFClose(out);
    if (!written || !file.error.empty()) return std::nullopt;
    return std::move(file.bytes);
}

}  // namespace zantorel::create::image_codec
