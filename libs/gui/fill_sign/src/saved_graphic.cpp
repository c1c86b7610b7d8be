#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/fill_sign/checks.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/fill_sign/typed_signature.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::fill_sign {

namespace {

constexpr int kTypedWidth = 480, kTypedHeight = 104;
constexpr std::uint32_t kTypedStyle = 0;  // the one handwriting font

// The texture of one painted graphic and what it was made from.
struct SavedTexture {
    std::optional<AppliedTypedSignature> typed;  // the typed text it was made from
    base::SharedBytes png;   // the picture (held, so its address stays its own)
    bool made = false;
    std::optional<ToolkitTexture> texture;
    Vec2 size;
};

bool made_from(const SavedTexture& cache, const settings::SavedSig& saved) {
    if (!cache.made) return false;
    if (const auto* typed = std::get_if<settings::Typed>(&saved))
        return !typed_signature_changed(cache.typed, typed->text, kTypedStyle);
    const auto* picture = std::get_if<settings::SignatureImage>(&saved);
    return picture && !cache.typed && cache.png.data() == picture->png.data() && cache.png.size() == picture->png.size();
}

std::optional<ToolkitTexture> upload(TextureHost& host, int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 || width > host.max_texture_size() || height > host.max_texture_size())
        return std::nullopt;
    return host.create_rgba(width, height, rgba);
}

void remake(SavedTexture& cache, TextureHost& host, const settings::SavedSig& saved) {
    if (cache.texture) host.destroy(*cache.texture);
    cache = SavedTexture{};
    cache.made = true;
    if (const auto* typed = std::get_if<settings::Typed>(&saved)) {
        cache.typed = AppliedTypedSignature{typed->text, kTypedStyle};
        const std::vector<std::uint8_t> rgba = render_typed_signature(typed->text, kTypedWidth, kTypedHeight);
        cache.texture = upload(host, kTypedWidth, kTypedHeight, rgba);
        cache.size = {float(kTypedWidth), float(kTypedHeight)};
        return;
    }
    const auto& picture = std::get<settings::SignatureImage>(saved);
    cache.png = picture.png;
    auto decoded = engine::decode_signature_image(picture.png.view());
    if (!decoded) return;
    cache.texture = upload(host, int(decoded->width), int(decoded->height), decoded->rgba.view());
    cache.size = {float(decoded->width), float(decoded->height)};
}

void paint_strokes(Rect rect, const settings::Strokes& strokes) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (const auto& line : fit_strokes(strokes, rect)) {
        std::vector<ImVec2> points;
        points.reserve(line.size());
        for (const Vec2& p : line) points.emplace_back(p.x, p.y);
        list->AddPolyline(points.data(), int(points.size()), IM_COL32(0, 0, 0, 255), ImDrawFlags_None, 1.5f);
    }
}

}  // namespace

Rect fitted_rect(Rect rect, Vec2 size) {
    const Vec2 c{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2};
    if (!(size.x > 0) || !(size.y > 0)) return {c, c};
    const float scale = std::min(rect.width() / size.x, rect.height() / size.y);
    const Vec2 half{size.x * scale / 2, size.y * scale / 2};
    return {{c.x - half.x, c.y - half.y}, {c.x + half.x, c.y + half.y}};
}

std::optional<GraphicTexture> saved_graphic_texture(Context& ui, const settings::SavedSig& saved,
                                                    std::string_view texture_name) {
    TextureHost* host = ui.texture_host();
    if (!host || std::holds_alternative<settings::Drawn>(saved)) return std::nullopt;
    SavedTexture& cache = ui.memory().get_or_insert_default<SavedTexture>(id_of(texture_name));
    if (!made_from(cache, saved)) remake(cache, *host, saved);
    if (!cache.texture) return std::nullopt;
    return GraphicTexture{*cache.texture, cache.size};
}

void paint_saved_signature(Context& ui, Rect rect, const settings::SavedSig& saved, std::string_view texture_name) {
    if (const auto* drawn = std::get_if<settings::Drawn>(&saved)) return paint_strokes(rect, drawn->strokes);
    const std::optional<GraphicTexture> made = saved_graphic_texture(ui, saved, texture_name);
    if (!made) return;
    const Rect at = fitted_rect(rect, made->size);
    ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(made->texture), to_toolkit(at.min), to_toolkit(at.max));
}

}  // namespace zantorel::gui::fill_sign
