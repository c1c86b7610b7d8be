#include "zantorel/gui/widgets/logo.hpp"

#include <cmath>
#include <map>
#include <utility>

#include <imgui.h>

#include "compiled_logo.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::gui {

namespace {

// The logo's textures by pixel size.
struct LogoTextures {
    std::map<std::pair<int, int>, std::optional<ImTextureID>> textures;
};
constexpr std::size_t max_logo_textures = 8;

LogoTextures& logo_textures(Context& ctx) {
    static const WidgetId id = id_of("zantorel-logo-textures");
    return ctx.memory().get_or_insert_default<LogoTextures>(id);
}

std::optional<ImTextureID> logo_texture(Context& ctx, int width, int height) {
    TextureHost* host = ctx.texture_host();
    if (!host || width <= 0 || height <= 0 || width > host->max_texture_size() ||
        height > host->max_texture_size())
        return std::nullopt;
    LogoTextures& cache = logo_textures(ctx);
    if (auto it = cache.textures.find({width, height}); it != cache.textures.end()) return it->second;
    if (cache.textures.size() >= max_logo_textures) {
        for (auto& [size, texture] : cache.textures)
            if (texture) host->destroy(*texture);
        cache.textures.clear();
    }
    std::optional<ImTextureID> texture;
    if (std::optional<std::vector<std::uint8_t>> drawn =
            render::draw_picture(logo_png(), render::PictureFormat::Image, {width, height})) {
        std::vector<std::uint8_t>& rgba = *drawn;
        // The renderer blends straight alpha.
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            const unsigned a = rgba[i + 3];
            if (a == 0 || a == 255) continue;
            for (std::size_t k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
        }
        texture = host->create_rgba(width, height, rgba);
    }
    cache.textures.emplace(std::make_pair(width, height), texture);
    return texture;
}

}  // namespace

base::ByteView logo_png() { return detail::logo_png_file(); }

void release_logo_textures(Context& ctx, TextureHost& host) {
    LogoTextures& cache = logo_textures(ctx);
    for (auto& [size, texture] : cache.textures)
        if (texture) host.destroy(*texture);
    cache.textures.clear();
}

std::optional<LogoSize> logo_size() {
    static const std::optional<LogoSize> size = []() -> std::optional<LogoSize> {
        const std::optional<render::PictureSize> s = render::picture_size(logo_png());
        if (!s) return std::nullopt;
        return LogoSize{s->width, s->height};
    }();
    return size;
}

void paint_logo(Context& ctx, ImDrawList* list, Rect rect) {
    const float p = ctx.pixels_per_point();
    const int w = static_cast<int>(std::lround(rect.width() * p));
    const int h = static_cast<int>(std::lround(rect.height() * p));
    if (auto texture = logo_texture(ctx, w, h))
        list->AddImage(*texture, to_toolkit(rect.min), to_toolkit(rect.max));
}

}  // namespace zantorel::gui
