#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/canvas/picked_image.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/fill_sign/placing.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"

namespace zantorel::gui::fill_sign {

namespace {

constexpr Color32 kBlack = Color32::rgb(0, 0, 0);

std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    base::for_each_utf8(text, [&](char32_t) { ++n; });
    return n;
}

// The saved picture the Signature or Initials tool would place; none for other tools
// and graphics.
const settings::SignatureImage* placed_picture(FillTool tool, const PlacingInputs& inputs) {
    const std::optional<settings::SavedSig>* saved = tool == FillTool::Signature  ? inputs.signature
                                                     : tool == FillTool::Initials ? inputs.initials
                                                                                  : nullptr;
    if (!saved || !*saved) return nullptr;
    return std::get_if<settings::SignatureImage>(&**saved);
}

// The picture drawn where a click would stamp it; whether it was drawn.
bool paint_picture_under_pointer(Context& ui, FillTool tool, const settings::SignatureImage& picture,
                                 const canvas::DrawnPage& drawn, const canvas::PageGeometry& geometry,
                                 std::array<float, 2> point) {
    const std::optional<GraphicTexture> made = saved_graphic_texture(ui, picture, "signature-image");
    if (!made) return false;
    const engine::SignatureImage sized(picture.png, {}, static_cast<std::uint32_t>(made->size.x),
                                       static_cast<std::uint32_t>(made->size.y));
    const std::optional<engine::Rect> rect =
        sized.placement_rect(geometry.rotation, {point[0], point[1]}, tool == FillTool::Initials);
    if (!rect) return false;
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(drawn.rect.min), to_toolkit(drawn.rect.max), true);
    canvas::paint_placed_image(drawn, painter, reinterpret_cast<std::uintptr_t>(made->texture), geometry,
                               {rect->x0, rect->y0, rect->x1, rect->y1}, geometry.rotation, Color32::rgb(255, 255, 255));
    painter->PopClipRect();
    return true;
}

}  // namespace

FillSignClick fill_sign_click(Context& ui, FillTool tool, std::size_t page, const canvas::DrawnPage& drawn,
                              const canvas::PageGeometry& geometry, bool pointer_on_pages, const PlacingInputs& inputs,
                              edits::TypedInput& input) {
    const FrameInput& in = ui.input();
    const std::optional<Vec2> at = in.pointer.latest;
    if (!at || !pointer_on_pages || !drawn.rect.contains(*at)) return {};
    // The picture drawn under the pointer stands in for it; a picture that can't be drawn
    // leaves the crosshair.
    const settings::SignatureImage* picture = placed_picture(tool, inputs);
    const bool previewed =
        picture && paint_picture_under_pointer(ui, tool, *picture, drawn, geometry,
                                               canvas::pointer_on_pdf_page(drawn, geometry, *at));
    request_pointer_shape(previewed                ? PointerShape::Hidden
                          : tool == FillTool::Text ? PointerShape::Text
                                                   : PointerShape::Crosshair);
    const std::optional<Vec2> origin = in.pointer.press_origin;
    const bool clicked = in.pointer.was_released(PointerButton::Primary) && !in.pointer.dragging &&
                         (!origin || drawn.rect.contains(*origin));
    if (!clicked) return {};
    const std::array<float, 2> point = canvas::pointer_on_pdf_page(drawn, geometry, *at);
    return place_item(tool, page, geometry.rotation, point[0], point[1], inputs, input);
}

std::optional<engine::Edit> fill_text_editor(Context& ui, engine::DocId doc, edits::TypedInput& input,
                                             std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                                             std::span<const canvas::PageGeometry> pages, const std::string& author) {
    if (!input.fill_sign_text) return std::nullopt;
    edits::FillSignText& draft = *input.fill_sign_text;
    const auto on = std::ranges::find(drawn, static_cast<std::size_t>(draft.page), &std::pair<std::size_t, canvas::DrawnPage>::first);
    if (on == drawn.end() || draft.page >= pages.size()) return std::nullopt;
    const canvas::DrawnPage& page = on->second;
    const auto x = static_cast<float>(draft.x), y = static_cast<float>(draft.y);
    const Vec2 anchor =
        canvas::page_rect_to_screen(page.rect, page.rotation, pages, static_cast<std::size_t>(draft.page), {x, y, x, y}).min;
    const bool turned = page.rotation == 90 || page.rotation == 270;
    const float zoom = page.rect.width() / std::max(turned ? page.height : page.width, 1.0f);
    const float font_size = std::max(static_cast<float>(draft.size) * zoom, 8.0f);
    const float width = std::clamp(static_cast<float>(draft.size) * zoom * 0.6f *
                                       static_cast<float>(std::max<std::size_t>(characters(draft.text), 8)),
                                   60.0f, 600.0f);
    FrameInput& in = ui.input();
    ImGui::SetNextWindowPos(to_toolkit(anchor));
    if (draft.focus_pending) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(kBlack));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(255, 255, 255, 200));
    const std::string area = "fill-text##" + std::to_string(doc.value);
    ImGui::Begin(area.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize);
    ImFont* font = ui.font_for({font_size, "proportional"});
    if (!font) font = ImGui::GetFont();
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(font_size / std::max(font->FontSize, 1.0f));
    const ImGuiID id = ImGui::GetID("##fill-text-edit");
    const bool escape = ImGui::GetActiveID() == id && key_pressed(in, Key::Escape);
    if (std::exchange(draft.focus_pending, false)) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    const std::string hint(i18n::tr("Type text"));
    ImGui::InputTextWithHint("##fill-text-edit", hint.c_str(), &draft.text);
    report_text_field(ui, static_cast<WidgetId>(id), true, draft.text, hint, false);
    const bool ended = ImGui::IsItemDeactivated();
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    if (escape) {
        input.fill_sign_text.reset();
        return std::nullopt;
    }
    if (!ended) return std::nullopt;
    const edits::FillSignText done = std::move(*input.fill_sign_text);
    input.fill_sign_text.reset();
    const std::string_view text = base::trim_white_space(done.text);
    if (text.empty()) return std::nullopt;
    return edits::fill_sign_text_edit(text, done.page, done.x, done.y, done.size, author);
}

}  // namespace zantorel::gui::fill_sign
