#include "wide_glyphs.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "zantorel/fonts/system_fonts.hpp"
#include "zantorel/gui/input/id_memory.hpp"

namespace zantorel::gui::detail {

namespace {

// A FreeType library and one face of it, released together.
struct OpenFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    OpenFace() = default;
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
    ~OpenFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::optional<WideGlyphBitmap> rasterise_from(const fonts::SystemFace& system_face, char32_t c, int px) {
    OpenFace open;
    if (FT_Init_FreeType(&open.library) != 0) return std::nullopt;
    if (FT_New_Face(open.library, system_face.path.c_str(), static_cast<FT_Long>(system_face.face_index), &open.face) != 0) {
        open.face = nullptr;
        return std::nullopt;
    }
    FT_Face face = open.face;
    if (FT_Get_Char_Index(face, c) == 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px)) != 0) return std::nullopt;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return std::nullopt;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    // Grey coverage only: colour bitmaps (emoji faces) are not drawn by this path.
    if (bitmap.width > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return std::nullopt;
    WideGlyphBitmap out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = static_cast<float>(face->glyph->bitmap_left);
    out.top = -static_cast<float>(face->glyph->bitmap_top);
    out.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::copy_n(row, out.width, out.coverage.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

// What a window keeps of the wide glyphs it drew, by character and size.
struct WideGlyphCache {
    struct Entry {
        std::shared_future<std::optional<WideGlyphBitmap>> coming;
        std::optional<WideGlyph> made;
        bool settled = false;  // made, or known to have no face
    };
    std::map<std::pair<char32_t, int>, Entry> entries;
};

// Most glyphs kept before the cache starts afresh (their textures are let go).
constexpr std::size_t kMaxWideGlyphs = 512;

WideGlyphCache& cache_of(Context& ui) {
    static const WidgetId id = id_of("zantorel-wide-glyphs");
    auto& kept = ui.memory().get_or_insert_default<std::shared_ptr<WideGlyphCache>>(id);
    if (!kept) kept = std::make_shared<WideGlyphCache>();
    return *kept;
}

std::optional<WideGlyph> texture_of(Context& ui, const WideGlyphBitmap& bitmap) {
    WideGlyph glyph{std::nullopt, static_cast<float>(bitmap.width), static_cast<float>(bitmap.height), bitmap.left,
                    bitmap.top, bitmap.advance};
    TextureHost* host = ui.texture_host();
    if (!host || bitmap.width == 0 || bitmap.height == 0) return glyph;
    std::vector<std::uint8_t> rgba(bitmap.coverage.size() * 4, 255);
    for (std::size_t i = 0; i < bitmap.coverage.size(); ++i) rgba[i * 4 + 3] = bitmap.coverage[i];
    glyph.texture = host->create_rgba(bitmap.width, bitmap.height, rgba);
    return glyph;
}

void forget_all(Context& ui, WideGlyphCache& cache) {
    if (TextureHost* host = ui.texture_host())
        for (auto& [key, entry] : cache.entries)
            if (entry.made && entry.made->texture) host->destroy(*entry.made->texture);
    cache.entries.clear();
}

}  // namespace

std::optional<WideGlyphBitmap> rasterise_wide_glyph(char32_t c, int px) {
    if (px <= 0 || px > 1024) return std::nullopt;
    for (const fonts::SystemFace& face : fonts::faces_covering("en", c, 4))
        if (std::optional<WideGlyphBitmap> drawn = rasterise_from(face, c, px)) return drawn;
    return std::nullopt;
}

const WideGlyph* wide_glyph(Context& ui, char32_t c, float px) {
    const int size = std::clamp(static_cast<int>(std::lround(px)), 1, 1024);
    WideGlyphCache& cache = cache_of(ui);
    const std::pair key{c, size};
    auto found = cache.entries.find(key);
    if (found == cache.entries.end()) {
        if (cache.entries.size() >= kMaxWideGlyphs) forget_all(ui, cache);
        WideGlyphCache::Entry entry;
        entry.coming = std::async(std::launch::async, [c, size] { return rasterise_wide_glyph(c, size); }).share();
        found = cache.entries.emplace(key, std::move(entry)).first;
    }
    WideGlyphCache::Entry& entry = found->second;
    if (!entry.settled) {
        if (entry.coming.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ui.request_repaint_after(std::chrono::milliseconds(15));
            return nullptr;
        }
        if (const std::optional<WideGlyphBitmap>& bitmap = entry.coming.get()) entry.made = texture_of(ui, *bitmap);
        entry.coming = {};
        entry.settled = true;
    }
    return entry.made ? &*entry.made : nullptr;
}

}  // namespace zantorel::gui::detail
