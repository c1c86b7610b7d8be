#include <memory>

#include "zantorel/engine/signature_image.hpp"
#include "zantorel/fonts/outlines.hpp"
#include "zantorel/gui/sign/sign_dialog.hpp"

namespace zantorel::gui::sign {

namespace {

const std::string kNothingToDraw = "The saved signature has nothing to draw.";

std::expected<zs::SignatureGraphic, std::string> drawn_graphic(const settings::Drawn& drawn) {
    zs::SignatureStrokes strokes;
    for (const auto& stroke : drawn.strokes) {
        if (stroke.empty()) continue;
        zs::GraphicPath path;
        path.reserve(stroke.size());
        // Drawn on the screen with y pointing down; the graphic's y points up.
        for (const settings::Point& p : stroke) path.push_back({p[0], -static_cast<double>(p[1])});
        strokes.strokes.push_back(std::move(path));
    }
    if (strokes.strokes.empty()) return std::unexpected(kNothingToDraw);
    return strokes;
}

std::expected<zs::SignatureGraphic, std::string> typed_graphic(const settings::Typed& typed) {
    fonts::OutlinePaths outline = fonts::outline_text(typed.text);
    if (outline.paths.empty()) return std::unexpected(kNothingToDraw);
    return zs::SignatureOutlines{std::move(outline.paths)};
}

std::expected<zs::SignatureGraphic, std::string> picture_graphic(const settings::SignatureImage& picture) {
    auto image = engine::load_signature_image(picture.png.view());
    if (!image) return std::unexpected(image.error().message());
    const auto [width, height] = image->size();
    if (width == 0 || height == 0) return std::unexpected(kNothingToDraw);
    const base::ByteView pixels = image->rgba().view();
    return zs::SignatureImage{width, height, std::make_shared<const base::ByteVec>(pixels.begin(), pixels.end())};
}

}  // namespace

std::expected<zs::SignatureGraphic, std::string> to_signing_graphic(const settings::SavedSig& saved) {
    if (const auto* drawn = std::get_if<settings::Drawn>(&saved)) return drawn_graphic(*drawn);
    if (const auto* typed = std::get_if<settings::Typed>(&saved)) return typed_graphic(*typed);
    return picture_graphic(std::get<settings::SignatureImage>(saved));
}

}  // namespace zantorel::gui::sign
