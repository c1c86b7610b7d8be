// libjpeg reports errors by longjmp. The jump targets live in frames that hold only
// plain C data and call only C functions, so a jump never skips a C++ destructor;
// buffers are sized by the caller between the codec's stages.
#include "jpeg.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace zantorel::optimize::jpeg {

namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

extern "C" void trap_error(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    std::longjmp(trap->jump, 1);
}

extern "C" void quiet_message(j_common_ptr, int) {}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Reads the header of `data` into `header`; false when it is no JPEG.
bool read_header(jpeg_decompress_struct* info, ErrorTrap* trap, const unsigned char* data, unsigned long size,
                 J_COLOR_SPACE out_space, Header* header) {
    if (setjmp(trap->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, size);
    jpeg_read_header(info, TRUE);
    info->out_color_space = out_space;
    header->width = info->image_width;
    header->height = info->image_height;
    return true;
}

// Decodes every row into `out` (width * height * components bytes); the info is
// destroyed either way.
bool read_rows(jpeg_decompress_struct* info, ErrorTrap* trap, unsigned char* out, std::size_t row_bytes,
               int components) {
    if (setjmp(trap->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_start_decompress(info);
    if (info->output_components != components || info->output_width * static_cast<std::size_t>(components) != row_bytes) {
        jpeg_destroy_decompress(info);
        return false;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out + static_cast<std::size_t>(info->output_scanline) * row_bytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    return true;
}

bool write_rows(jpeg_compress_struct* info, ErrorTrap* trap, const unsigned char* samples, std::uint32_t width,
                std::uint32_t height, int components, int quality, unsigned char** out, unsigned long* out_size) {
    if (setjmp(trap->jump)) {
        jpeg_destroy_compress(info);
        return false;
    }
    jpeg_create_compress(info);
    jpeg_mem_dest(info, out, out_size);
    info->image_width = width;
    info->image_height = height;
    info->input_components = components;
    info->in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    jpeg_start_compress(info, TRUE);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * components;
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<unsigned char*>(samples) + static_cast<std::size_t>(info->next_scanline) * row_bytes;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    return true;
}

// Starts the decoder; the info is destroyed on an error.
bool start_rows(jpeg_decompress_struct* info, ErrorTrap* trap, int components) {
    if (setjmp(trap->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    jpeg_start_decompress(info);
    if (info->output_components != components) {
        jpeg_destroy_decompress(info);
        return false;
    }
    return true;
}

// Decodes the next row into `out`; the info is destroyed on an error.
bool next_row(jpeg_decompress_struct* info, ErrorTrap* trap, unsigned char* out) {
    if (setjmp(trap->jump)) {
        jpeg_destroy_decompress(info);
        return false;
    }
    JSAMPROW row = out;
    return jpeg_read_scanlines(info, &row, 1) == 1;
}

}  // namespace

struct RowReader::Codec {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    bool live = false;  // the info holds a decoder that is still to be destroyed
};

RowReader::RowReader(std::unique_ptr<Codec> codec) : codec_(std::move(codec)) {}

RowReader::~RowReader() {
    if (codec_ && codec_->live) jpeg_destroy_decompress(&codec_->info);
}

std::unique_ptr<RowReader> RowReader::open(base::ByteView data, int components, std::uint64_t max_memory) {
    if (data.empty() || (components != 1 && components != 3)) return nullptr;
    auto codec = std::make_unique<Codec>();
    codec->info.err = jpeg_std_error(&codec->trap.mgr);
    codec->trap.mgr.error_exit = trap_error;
    codec->trap.mgr.emit_message = quiet_message;
    Header header;
    if (!read_header(&codec->info, &codec->trap, reinterpret_cast<const unsigned char*>(data.data()),
                     static_cast<unsigned long>(data.size()), components == 1 ? JCS_GRAYSCALE : JCS_RGB, &header))
        return nullptr;
    const std::uint64_t bytes = std::uint64_t{header.width} * header.height * static_cast<std::uint64_t>(components);
    if (header.width == 0 || header.height == 0 || bytes > max_memory) {
        jpeg_destroy_decompress(&codec->info);
        return nullptr;
    }
    codec->info.mem->max_memory_to_use = static_cast<long>(max_memory);
    if (!start_rows(&codec->info, &codec->trap, components)) return nullptr;
    codec->live = true;
    std::unique_ptr<RowReader> reader(new RowReader(std::move(codec)));
    reader->width_ = reader->codec_->info.output_width;
    reader->height_ = reader->codec_->info.output_height;
    return reader;
}

bool RowReader::read_row(base::Byte* out) {
    if (!codec_->live || codec_->info.output_scanline >= codec_->info.output_height) return false;
    if (!next_row(&codec_->info, &codec_->trap, reinterpret_cast<unsigned char*>(out))) {
        // An error destroyed the decoder already; a row it did not give ends the reading.
        if (codec_->info.global_state != 0) jpeg_destroy_decompress(&codec_->info);
        codec_->live = false;
        return false;
    }
    return true;
}

std::optional<Decoded> decode(base::ByteView data, int components, std::uint64_t max_memory) {
    if (data.empty() || (components != 1 && components != 3)) return std::nullopt;
    jpeg_decompress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trap_error;
    trap.mgr.emit_message = quiet_message;
    Header header;
    if (!read_header(&info, &trap, reinterpret_cast<const unsigned char*>(data.data()),
                     static_cast<unsigned long>(data.size()), components == 1 ? JCS_GRAYSCALE : JCS_RGB, &header))
        return std::nullopt;
    const std::uint64_t bytes = std::uint64_t{header.width} * header.height * static_cast<std::uint64_t>(components);
    if (header.width == 0 || header.height == 0 || bytes > max_memory) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.mem->max_memory_to_use = static_cast<long>(max_memory);
    Decoded out;
    out.width = header.width;
    out.height = header.height;
    out.samples.resize(static_cast<std::size_t>(bytes));
    if (!read_rows(&info, &trap, reinterpret_cast<unsigned char*>(out.samples.data()),
                   static_cast<std::size_t>(header.width) * components, components))
        return std::nullopt;
    return out;
}

std::optional<base::ByteVec> encode(base::ByteView samples, int components, std::uint32_t width,
                                    std::uint32_t height, int quality) {
    if ((components != 1 && components != 3) || width == 0 || height == 0) return std::nullopt;
    if (samples.size() < std::uint64_t{width} * height * static_cast<std::uint64_t>(components)) return std::nullopt;
    quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    jpeg_compress_struct info;
    ErrorTrap trap;
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = trap_error;
    trap.mgr.emit_message = quiet_message;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
    const bool ok = write_rows(&info, &trap, reinterpret_cast<const unsigned char*>(samples.data()), width, height,
                               components, quality, &out, &out_size);
    std::optional<base::ByteVec> result;
    if (ok && out) {
        const auto* begin = reinterpret_cast<const base::Byte*>(out);
        result = base::ByteVec(begin, begin + out_size);
    }
    std::free(out);
    return result;
}

}  // namespace zantorel::optimize::jpeg
