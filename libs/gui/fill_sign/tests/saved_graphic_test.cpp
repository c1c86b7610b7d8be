// Typed signatures drawn as pictures, and the saved graphics painted into the cards from
// textures made once per text or picture; a saved picture under the pointer in its place.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "small_picture.hpp"
#include "zantorel/gui/fill_sign/placing.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/fill_sign/typed_signature.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::fill_sign {
namespace {

struct Ink {
    std::size_t pixels = 0;
    std::uint32_t min_x = UINT32_MAX, max_x = 0, min_y = UINT32_MAX, max_y = 0;
};

Ink ink_of(const std::vector<std::uint8_t>& rgba, std::uint32_t width) {
    Ink ink;
    for (std::size_t i = 0; i * 4 < rgba.size(); ++i) {
        const std::uint8_t* px = &rgba[i * 4];
        if (px[3] == 0) continue;
        EXPECT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0 && px[3] == 255) << "opaque black or nothing";
        ++ink.pixels;
        const auto x = std::uint32_t(i % width), y = std::uint32_t(i / width);
        ink.min_x = std::min(ink.min_x, x), ink.max_x = std::max(ink.max_x, x);
        ink.min_y = std::min(ink.min_y, y), ink.max_y = std::max(ink.max_y, y);
    }
    return ink;
}

TEST(TypedSignaturePicture, TheTextIsCentredAndFitted) {
    const std::vector<std::uint8_t> rgba = render_typed_signature("Ada Lovelace", 480, 104);
    ASSERT_EQ(rgba.size(), 480u * 104 * 4);
    const Ink ink = ink_of(rgba, 480);
    ASSERT_GT(ink.pixels, 1000u);
    // A wide name fills 95 % of the width, centred; its height stays within 90 %.
    EXPECT_NEAR(double(ink.max_x + 1 - ink.min_x), 0.95 * 480, 3);
    EXPECT_NEAR(double(ink.min_x) + ink.max_x + 1, 480, 3);
    EXPECT_LE(ink.max_y + 1 - ink.min_y, 94u);
    EXPECT_NEAR(double(ink.min_y) + ink.max_y + 1, 104, 3);

    // A short text is bounded by the height instead.
    const Ink tall = ink_of(render_typed_signature("l", 480, 104), 480);
    EXPECT_NEAR(double(tall.max_y + 1 - tall.min_y), 0.9 * 104, 2);

    // Holes stay open: the even-odd rule leaves the inside of an "o" clear.
    const std::vector<std::uint8_t> o = render_typed_signature("o", 200, 200);
    const Ink o_ink = ink_of(o, 200);
    const std::uint32_t cx = (o_ink.min_x + o_ink.max_x) / 2, cy = (o_ink.min_y + o_ink.max_y) / 2;
    EXPECT_EQ(o[(std::size_t(cy) * 200 + cx) * 4 + 3], 0);

    EXPECT_EQ(ink_of(render_typed_signature("   ", 48, 10), 48).pixels, 0u);
    EXPECT_EQ(render_typed_signature("", 48, 10).size(), 48u * 10 * 4);
    EXPECT_TRUE(render_typed_signature("Ada", 0, 10).empty());
}

TEST(SavedGraphicPainting, TexturesAreMadeOncePerTextOrPicture) {
    testing::Harness h;
    std::optional<settings::SavedSig> saved = settings::Typed{"Ada"};
    const auto paint = [&] {
        h.frame([&](Context& ui) {
            ImGui::Begin("cards");
            paint_saved_signature(ui, {{10, 10}, {130, 54}}, *saved, "saved-signature");
            ImGui::End();
        });
    };
    paint();
    paint();
    EXPECT_EQ(h.textures().created(), 1);
    EXPECT_EQ(h.textures().live(), 1u);
    saved = settings::Typed{"Ada L."};
    paint();
    EXPECT_EQ(h.textures().created(), 2);
    EXPECT_EQ(h.textures().live(), 1u) << "the old text's texture is given back";
    saved = settings::Drawn{{{{0, 0}, {1, 1}}}};
    paint();
    EXPECT_EQ(h.textures().created(), 2) << "strokes are drawn as lines";
    saved = small_picture();
    paint();
    paint();
    EXPECT_EQ(h.textures().created(), 3);
    ASSERT_EQ(h.textures().live(), 1u);
    saved = settings::SignatureImage{base::SharedBytes::copy_of("not a picture")};
    paint();
    paint();
    EXPECT_EQ(h.textures().live(), 0u) << "a picture that doesn't decode paints nothing";
    EXPECT_EQ(h.textures().created(), 3);
}

TEST(SavedGraphicPainting, ASavedPictureFollowsThePointerOverThePage) {
    testing::Harness h;
    const canvas::DrawnPage drawn{{{100, 100}, {712, 892}}, 612, 792, 0};
    canvas::PageGeometry geometry;
    geometry.page_box = {0, 0, 612, 792};
    geometry.size = {612, 792};
    const std::optional<settings::SavedSig> picture = small_picture(), typed = settings::Typed{"Ada"};
    edits::TypedInput input;
    const std::optional<settings::SavedSig> broken = settings::SignatureImage{base::SharedBytes::copy_of("not a picture")};
    struct Hovered {
        int vertices = 0;  // drawn under the pointer
        std::optional<PointerShape> shape;
        bool toolkit_pointer_hidden = false;
    };
    const auto hover = [&](FillTool tool, const std::optional<settings::SavedSig>& saved) {
        PlacingInputs inputs;
        inputs.signature = &saved;
        inputs.initials = &saved;
        h.move_to({300, 300});
        Hovered seen;
        (void)take_pointer_shape();
        h.frame([&](Context& ui) {
            fill_sign_click(ui, tool, 0, drawn, geometry, true, inputs, input);
            // Painted on the layer over the pages, under what is drawn over them.
            const ImGuiWindow* layer = ImGui::FindWindowByName("page-tools-layer");
            seen.vertices = layer && layer->Active ? layer->DrawList->VtxBuffer.Size : 0;
            seen.toolkit_pointer_hidden = ImGui::GetMouseCursor() == ImGuiMouseCursor_None;
            seen.shape = take_pointer_shape();
        });
        return seen;
    };
    const Hovered signature = hover(FillTool::Signature, picture);
    EXPECT_EQ(signature.vertices, 4) << "one textured quad";
    EXPECT_EQ(signature.shape, PointerShape::Hidden) << "the picture stands in for the pointer";
    EXPECT_TRUE(signature.toolkit_pointer_hidden);
    EXPECT_EQ(h.textures().created(), 1);
    const Hovered initials = hover(FillTool::Initials, picture);
    EXPECT_EQ(initials.vertices, 4);
    EXPECT_EQ(initials.shape, PointerShape::Hidden);
    EXPECT_EQ(h.textures().created(), 1) << "the same picture keeps its texture";
    const struct {
        const char* what;
        FillTool tool;
        const std::optional<settings::SavedSig>& saved;
        PointerShape shape;
    } pointers[] = {
        {"a typed signature", FillTool::Signature, typed, PointerShape::Crosshair},
        {"a picture that doesn't decode", FillTool::Initials, broken, PointerShape::Crosshair},
        {"a mark", FillTool::Check, picture, PointerShape::Crosshair},
        {"text", FillTool::Text, picture, PointerShape::Text},
    };
    for (const auto& p : pointers) {
        const Hovered seen = hover(p.tool, p.saved);
        EXPECT_EQ(seen.vertices, 0) << p.what << ": only pictures are shown under the pointer";
        EXPECT_EQ(seen.shape, p.shape) << p.what;
        EXPECT_FALSE(seen.toolkit_pointer_hidden) << p.what;
    }
}

TEST(SavedGraphicPainting, FittedRectangles) {
    const Rect r{{0, 0}, {200, 100}};
    EXPECT_EQ(fitted_rect(r, {480, 104}), (Rect{{0, 50 - 200 * 104 / 480.0f / 2}, {200, 50 + 200 * 104 / 480.0f / 2}}));
    EXPECT_EQ(fitted_rect(r, {10, 10}), (Rect{{50, 0}, {150, 100}}));
    EXPECT_EQ(fitted_rect(r, {0, 10}), (Rect{{100, 50}, {100, 50}}));
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
