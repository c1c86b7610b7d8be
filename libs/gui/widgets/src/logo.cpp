#include "zantorel/gui/widgets/logo.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include <imgui.h>

#include "compiled_logo.hpp"
#include "early_logo.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::gui {

namespace {

// The logo's pixels at a size, in the straight alpha the renderer blends.
std::optional<std::vector<std::uint8_t>> logo_pixels(int width, int height) {
    std::optional<std::vector<std::uint8_t>> drawn =
        render::draw_picture(logo_png(), render::PictureFormat::Image, {width, height});
    if (!drawn) return drawn;
    std::vector<std::uint8_t>& rgba = *drawn;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (std::size_t k = 0; k < 3; ++k) rgba[i + k] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + k] * 255u + a / 2) / a));
    }
    return drawn;
}

}  // namespace

class EarlyLogo {
public:
    EarlyLogo(int width, int height, LogoDrawing draw) : width_(width), height_(height), draw_(std::move(draw)) {}

    // Always finishes, whatever the drawing does: the first frame waits for it.
    void draw() noexcept {
        std::optional<std::vector<std::uint8_t>> pixels;
        try {
            pixels = draw_(width_, height_);
        } catch (...) {
            pixels.reset();  // out of memory, say: the frame draws the logo itself
        }
        finish(std::move(pixels));
    }
    // The pixels drawn, or none: the frame then draws the logo itself.
    void finish(std::optional<std::vector<std::uint8_t>> pixels) noexcept {
        {
            std::lock_guard lock(mutex_);
            pixels_ = std::move(pixels);
            drawn_ = true;
        }
        changed_.notify_all();
    }
    // The pixels drawn ahead when they are of this size; none for another size.
    std::optional<std::vector<std::uint8_t>> take(int width, int height) {
        if (width != width_ || height != height_) return std::nullopt;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return drawn_; });
        taken_ = pixels_.has_value();
        return std::exchange(pixels_, std::nullopt);
    }
    bool taken() const {
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    const int width_;
    const int height_;
    const LogoDrawing draw_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool drawn_ = false;
    bool taken_ = false;
    std::optional<std::vector<std::uint8_t>> pixels_;
};

namespace {

// The logo's textures by pixel size.
struct LogoTextures {
    std::map<std::pair<int, int>, std::optional<ImTextureID>> textures;
    std::shared_ptr<EarlyLogo> early;  // until the first texture is made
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
    std::optional<std::vector<std::uint8_t>> pixels;
    if (const std::shared_ptr<EarlyLogo> early = std::exchange(cache.early, nullptr)) pixels = early->take(width, height);
    if (!pixels) pixels = logo_pixels(width, height);
    std::optional<ImTextureID> texture;
    if (pixels) texture = host->create_rgba(width, height, *pixels);
    cache.textures.emplace(std::make_pair(width, height), texture);
    return texture;
}

}  // namespace

base::ByteView logo_png() { return detail::logo_png_file(); }

std::string_view shown_web_address(std::string_view address) {
    for (std::string_view scheme : {"https://", "http://"})
        if (address.starts_with(scheme)) {
            address.remove_prefix(scheme.size());
            break;
        }
    if (address.ends_with('/')) address.remove_suffix(1);
    return address;
}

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

std::optional<Vec2> brand_logo_points(float max_height, float available) {
    const std::optional<LogoSize> logo = logo_size();
    if (!logo || logo->width <= 0 || logo->height <= 0 || !(max_height > 0) || !(available > 0)) return std::nullopt;
    const float aspect = static_cast<float>(logo->width) / static_cast<float>(logo->height);
    const float height = std::min(max_height, available / aspect);
    return Vec2{height * aspect, height};
}

void paint_logo(Context& ctx, ImDrawList* list, Rect rect) {
    const float p = ctx.pixels_per_point();
    const int w = static_cast<int>(std::lround(rect.width() * p));
    const int h = static_cast<int>(std::lround(rect.height() * p));
    if (auto texture = logo_texture(ctx, w, h))
        list->AddImage(*texture, to_toolkit(rect.min), to_toolkit(rect.max));
}

std::shared_ptr<EarlyLogo> begin_early_logo(int width, int height, LogoDrawing draw) {
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return nullptr;
    auto logo = std::make_shared<EarlyLogo>(width, height, std::move(draw));
    try {
        (void)base::run_on_kept_thread([logo] { logo->draw(); });
    } catch (...) {
        // No thread, or no memory to hand it the task: nothing was queued.
        logo->finish(std::nullopt);
    }
    return logo;
}

std::shared_ptr<EarlyLogo> begin_early_logo(int width, int height) {
    return begin_early_logo(width, height, logo_pixels);
}

bool early_logo_taken(const EarlyLogo& logo) { return logo.taken(); }

void use_early_logo(Context& ctx, std::shared_ptr<EarlyLogo> logo) { logo_textures(ctx).early = std::move(logo); }

}  // namespace zantorel::gui
