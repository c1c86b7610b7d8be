// The first frame of a GIF file on its logical screen, as RGBA pixels: giflib reads
// the records one by one, so later frames are never read, and the canvas is checked
// against the limit before it is reserved.
#include <cstring>
#include <memory>

#include <gif_lib.h>

#include "decoders.hpp"
#include "image_libraries.hpp"

namespace zantorel::create::detail {

namespace {

// The loaded library: the entry below asks `gif_library()` first and answers its error, and
// everything else here runs after it.
const GifLibrary& giflib() { return *gif_library().value(); }

struct GifSource {
    base::ByteView bytes;
    std::size_t position = 0;
};

int read_gif(GifFileType* gif, GifByteType* out, int size) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (size <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), source->bytes.size() - source->position);
    std::memcpy(out, source->bytes.data() + source->position, n);
    source->position += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        giflib().DGifCloseFile(gif, &error);
    }
};

std::string gif_error(int code) {
    const char* text = giflib().GifErrorString(code);
    return text ? std::string(text) : "the GIF file could not be read";
}

// The transparent colour index a graphic control extension names, if any.
std::optional<int> transparent_index(const GifByteType* block) {
    if (!block || block[0] < 4 || !(block[1] & 0x01)) return std::nullopt;
    return block[4];
}

}  // namespace

std::expected<RgbaPicture, std::string> decode_gif(base::ByteView bytes) {
    if (auto library = gif_library(); !library) return std::unexpected(library.error());
    GifSource source{bytes, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(giflib().DGifOpen(&source, read_gif, &error));
    if (!gif) return std::unexpected(gif_error(error));
    const auto failed = [&] { return std::unexpected(gif_error(gif->Error)); };
    std::optional<int> transparent;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (giflib().DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failed();
        if (record == TERMINATE_RECORD_TYPE) return std::unexpected(std::string("the GIF file holds no image"));
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (giflib().DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return failed();
            if (code == GRAPHICS_EXT_FUNC_CODE) transparent = transparent_index(block);
            while (block)
                if (giflib().DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return failed();
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (giflib().DGifGetImageDesc(gif.get()) == GIF_ERROR) return failed();
        break;
    }
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors) return std::unexpected(std::string("the GIF image has no colour table"));
    if (frame.Width <= 0 || frame.Height <= 0) return std::unexpected(std::string("the GIF image has no size"));
    RgbaPicture picture;
    picture.width = static_cast<std::uint32_t>(gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width);
    picture.height = static_cast<std::uint32_t>(gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height);
    const std::optional<std::uint64_t> size = image_bytes(picture.width, picture.height, 4);
    if (!size) return std::unexpected(std::string(kImageTooLarge));
    std::optional<base::ByteVec> pixels = reserve_bytes(*size);
    std::optional<base::ByteVec> line = pixels ? reserve_bytes(static_cast<std::uint64_t>(frame.Width)) : std::nullopt;
    if (!pixels || !line) return std::unexpected(std::string(kNoMemory));
    // Interlaced frames come in four passes over every 8th, 8th, 4th and 2nd row.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
        for (int row = start; row < frame.Height; row += step) {
            if (giflib().DGifGetLine(gif.get(), line->data(), frame.Width) == GIF_ERROR) return failed();
            const std::int64_t y = std::int64_t{frame.Top} + row;
            if (y < 0 || y >= picture.height) continue;
            for (int col = 0; col < frame.Width; ++col) {
                const std::int64_t x = std::int64_t{frame.Left} + col;
                if (x < 0 || x >= picture.width) continue;
                const int index = (*line)[static_cast<std::size_t>(col)];
                if (transparent == index || index >= map->ColorCount) continue;
                base::Byte* p = &(*pixels)[(static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)) * 4];
                p[0] = map->Colors[index].Red;
                p[1] = map->Colors[index].Green;
                p[2] = map->Colors[index].Blue;
                p[3] = 255;
            }
        }
    }
    picture.pixels = std::move(*pixels);
    return picture;
}

}  // namespace zantorel::create::detail
