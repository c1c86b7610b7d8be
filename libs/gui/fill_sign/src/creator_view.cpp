// The signature and initials creator: heading, the four tabs, the tab's content and
// Clear / Apply / Cancel. The Scan tab's frame is dragged over the photo here and its
// scans are started through the draft's scan state.
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "zantorel/gui/fill_sign/creator.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/fill_sign/typed_signature.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::fill_sign {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr float kAreaWidth = 460;
constexpr float kPreviewHeight = 150;
constexpr int kTypedPreviewWidth = 920, kTypedPreviewHeight = 300;
constexpr float kPhotoAreaHeight = 230;
constexpr float kResultHeight = 110;
constexpr float kPadStep = 0.002f;
constexpr Color32 kMessageColour{138, 90, 0, 255};

ImU32 im(Color32 c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 im(Vec2 v) { return ImVec2(v.x, v.y); }

std::string with_what(std::string_view english, const FillSignDraft& draft) {
    return fill_placeholders(tr(english), {{"what", tr(draft.for_initials ? "initials" : "signature")}});
}

// A white area with rounded corners and a thin outline, as wide as the creator.
void paint_area(const ThemePalette& palette, Rect r, ImU32 fill) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(im(r.min), im(r.max), fill, 6.0f);
    list->AddRect(im(r.min), im(r.max), im(colour(palette, Swatch::Border)), 6.0f, 0, 1.0f);
}

Rect item_rect() { return {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}}; }

Rect shrunk(Rect r, float by) { return r.expanded(-by); }

// One texture kept between frames with what it was made from.
struct KeptTexture {
    std::string text;              // typed previews
    base::SharedBytes pixels;      // pictures: held so the key stays their own
    std::uint64_t photo_id = 0;    // photos
    bool made = false;
    std::optional<ToolkitTexture> texture;
    Vec2 size;
};

void replace_texture(KeptTexture& kept, TextureHost& host, int width, int height, std::span<const std::uint8_t> rgba) {
    if (kept.texture) host.destroy(*kept.texture);
    kept.texture.reset();
    kept.made = true;
    kept.size = {float(width), float(height)};
    if (width > 0 && height > 0 && width <= host.max_texture_size() && height <= host.max_texture_size())
        kept.texture = host.create_rgba(width, height, rgba);
}

// The creator's one preview texture: the typed text or a picture, made again when the
// text or the picture changes.
KeptTexture& creator_preview(Context& ui) { return ui.memory().get_or_insert_default<KeptTexture>(id_of("creator-preview")); }

void draw_texture(const KeptTexture& kept, Rect into) {
    if (!kept.texture) return;
    const Rect at = fitted_rect(into, kept.size);
    ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(*kept.texture), im(at.min), im(at.max));
}

void draw_picture(Context& ui, const engine::SignatureImage& picture, Rect into) {
    TextureHost* host = ui.texture_host();
    if (!host) return;
    KeptTexture& kept = creator_preview(ui);
    if (!kept.made || !kept.text.empty() || !kept.pixels.same_buffer(picture.rgba())) {
        const auto [w, h] = picture.size();
        replace_texture(kept, *host, int(w), int(h), picture.rgba().view());
        kept.text.clear();
        kept.pixels = picture.rgba();
    }
    draw_texture(kept, into);
}

Rect preview_area(const ThemePalette& palette, float height, std::string_view id) {
    ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(kAreaWidth, height));
    const Rect r = item_rect();
    paint_area(palette, r, IM_COL32(255, 255, 255, 255));
    return r;
}

// --- Type ------------------------------------------------------------------------------------

int keep_to_limit(ImGuiInputTextCallbackData* data) {
    const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    const std::string_view kept = first_chars(text, kTypedSignatureLimit);
    if (kept.size() < text.size()) data->DeleteChars(int(kept.size()), int(text.size() - kept.size()));
    return 0;
}

void type_tab(Context& ui, const ThemePalette& palette, FillSignDraft& draft) {
    wrapped_label(with_what("Type your {what}.", draft), colour(palette, Swatch::TextSecondary));
    const std::string hint(tr(draft.for_initials ? "Initials" : "Your name"));
    ImGui::SetNextItemWidth(kAreaWidth);
    ImGui::InputTextWithHint("##typed-signature", hint.c_str(), &draft.text, ImGuiInputTextFlags_CallbackEdit,
                             keep_to_limit);
    report_text_field(ui, last_item_response().id, true, draft.text, hint, false);
    const Rect area = preview_area(palette, kPreviewHeight, "typed-preview");
    TextureHost* host = ui.texture_host();
    if (!host) return;
    KeptTexture& kept = creator_preview(ui);
    if (!kept.made || kept.pixels.identity() || kept.text != draft.text) {
        const std::vector<std::uint8_t> rgba =
            render_typed_signature(draft.text, kTypedPreviewWidth, kTypedPreviewHeight);
        replace_texture(kept, *host, kTypedPreviewWidth, kTypedPreviewHeight, rgba);
        kept.text = draft.text;
        kept.pixels = {};
    }
    if (kept.texture)
        ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(*kept.texture), im(shrunk(area, 4).min),
                                             im(shrunk(area, 4).max));
}

// --- Draw ------------------------------------------------------------------------------------

void draw_tab(Context& ui, const ThemePalette& palette, FillSignDraft& draft) {
    wrapped_label(with_what("Draw your {what} below.", draft), colour(palette, Swatch::TextSecondary));
    ImGui::InvisibleButton("signature-pad", ImVec2(kAreaWidth, kPreviewHeight));
    const Rect pad = item_rect();
    report_widget(ui, last_item_response(), WidgetRole::Other, with_what("Draw your {what} below.", draft));
    const float W = pad.width();
    if (ImGui::IsItemActivated()) draft.strokes.emplace_back();
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (ImGui::IsItemActive() && ImGui::IsMousePosValid(&mouse) && !draft.strokes.empty()) {
        const float x = std::clamp(mouse.x, pad.min.x, pad.max.x), y = std::clamp(mouse.y, pad.min.y, pad.max.y);
        const settings::Point p{(x - pad.min.x) / W, (pad.max.y - y) / W};
        auto& stroke = draft.strokes.back();
        if (stroke.empty() || std::abs(p[0] - stroke.back()[0]) + std::abs(p[1] - stroke.back()[1]) > kPadStep)
            stroke.push_back(p);
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    paint_area(palette, pad, IM_COL32(255, 255, 255, 255));
    list->AddLine(ImVec2(pad.min.x + 24, pad.max.y - 34), ImVec2(pad.max.x - 24, pad.max.y - 34),
                  im(colour(palette, Swatch::Separator)), 1.0f);
    for (const auto& stroke : draft.strokes) {
        std::vector<ImVec2> points;
        points.reserve(stroke.size());
        for (const settings::Point& p : stroke) points.emplace_back(pad.min.x + p[0] * W, pad.max.y - p[1] * W);
        if (points.size() >= 2)
            list->AddPolyline(points.data(), int(points.size()), IM_COL32(0, 0, 0, 255), ImDrawFlags_None, 2.0f);
    }
}

// --- Image -----------------------------------------------------------------------------------

void image_tab(Context& ui, const ThemePalette& palette, FillSignDraft& draft, CreatorActions& actions) {
    wrapped_label(tr("Choose a PNG or JPEG image (up to 4 MiB). Transparency is preserved."),
                  colour(palette, Swatch::TextSecondary));
    if (icon_label_button(ui, "folder", tr("Browse…"), 30).clicked) actions.browse = true;
    const Rect area = preview_area(palette, kPreviewHeight, "image-preview");
    if (draft.picture) draw_picture(ui, *draft.picture, shrunk(area, 8));
}

// --- Scan ------------------------------------------------------------------------------------

PointerShape shape_of(FramePointer pointer) {
    switch (pointer) {
        case FramePointer::ResizeNwSe: return PointerShape::ResizeFalling;
        case FramePointer::ResizeNeSw: return PointerShape::ResizeRising;
        case FramePointer::Grab: return PointerShape::OpenHand;
        case FramePointer::Crosshair: return PointerShape::Crosshair;
    }
    return PointerShape::Arrow;
}

void paint_frame(const ThemePalette& palette, const PhotoPlacement& at, Rect photo, const ScanFrame& f) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float l = float(at.left + f.x * at.scale), t = float(at.top + f.y * at.scale);
    const float r = float(at.left + (double(f.x) + f.width) * at.scale);
    const float b = float(at.top + (double(f.y) + f.height) * at.scale);
    const ImU32 shade = IM_COL32(0, 0, 0, 120);
    list->AddRectFilled(im(photo.min), ImVec2(photo.max.x, t), shade);
    list->AddRectFilled(ImVec2(photo.min.x, b), im(photo.max), shade);
    list->AddRectFilled(ImVec2(photo.min.x, t), ImVec2(l, b), shade);
    list->AddRectFilled(ImVec2(r, t), ImVec2(photo.max.x, b), shade);
    const ImU32 accent = im(colour(palette, Swatch::Accent));
    list->AddRect(ImVec2(l, t), ImVec2(r, b), accent, 0, 0, 2.0f);
    for (const ImVec2 c : {ImVec2(l, t), ImVec2(r, t), ImVec2(l, b), ImVec2(r, b)}) {
        list->AddRectFilled(ImVec2(c.x - 4.5f, c.y - 4.5f), ImVec2(c.x + 4.5f, c.y + 4.5f), IM_COL32(255, 255, 255, 255), 2);
        list->AddRect(ImVec2(c.x - 4.5f, c.y - 4.5f), ImVec2(c.x + 4.5f, c.y + 4.5f), accent, 2, 0, 1.5f);
    }
}

// The photo's texture, made again when the photo id changes, from the reduced copy
// the scan keeps (reduced here only when it has none).
void draw_photo(Context& ui, const PhotoScan& scan, Rect at) {
    TextureHost* host = ui.texture_host();
    if (!host) return;
    KeptTexture& kept = ui.memory().get_or_insert_default<KeptTexture>(id_of("signature-photo"));
    if (!kept.made || kept.photo_id != scan.photo_id) {
        const engine::SharedSignaturePhoto shown = scan.shown ? scan.shown : turned_photo(scan.photo, scan.turns);
        const engine::DecodedPicture preview = engine::signature_photo_preview(*shown, kPhotoTextureSide);
        replace_texture(kept, *host, int(preview.width), int(preview.height), preview.rgba.view());
        kept.photo_id = scan.photo_id;
    }
    if (kept.texture) ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(*kept.texture), im(at.min), im(at.max));
}

void photo_area(Context& ui, const ThemePalette& palette, FillSignDraft& draft, ScanPlace& place) {
    PhotoScan& scan = draft.scan;
    ImGui::InvisibleButton("signature-photo-area", ImVec2(kAreaWidth, kPhotoAreaHeight));
    const Rect area = item_rect();
    const bool activated = ImGui::IsItemActivated(), active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated(), hovered = ImGui::IsItemHovered();
    paint_area(palette, area, im(colour(palette, Swatch::Canvas)));
    if (!scan.loaded()) {
        const std::string none(tr("No photo chosen"));
        const FontId font{13};
        const Vec2 size = measure(ui, font, none);
        paint_text(ui, ImGui::GetWindowDrawList(),
                   {area.min.x + (area.width() - size.x) / 2, area.min.y + (area.height() - size.y) / 2}, font,
                   colour(palette, Swatch::TextSecondary), none);
        return;
    }
    const Rect inner = shrunk(area, 8);
    const double W = std::max(scan.size().first, 1u), H = std::max(scan.size().second, 1u);
    const double O = std::min(inner.height() / H, inner.width() / W);
    PhotoPlacement at{(inner.min.x + inner.max.x) / 2 - W * O / 2, (inner.min.y + inner.max.y) / 2 - H * O / 2, O};
    const Rect photo{{float(at.left), float(at.top)}, {float(at.left + W * O), float(at.top + H * O)}};
    draw_photo(ui, scan, photo);

    const ImVec2 mouse = ImGui::GetIO().MousePos;
    if (activated) begin_frame_drag(scan, at, mouse.x, mouse.y);
    if (active && ImGui::IsMousePosValid(&mouse) && drag_frame(scan, at, mouse.x, mouse.y)) start_scan(scan, place, false);
    if (deactivated && end_frame_drag(scan)) start_scan(scan, place, true);
    if (hovered && !active) request_pointer_shape(shape_of(frame_pointer(scan, at, mouse.x, mouse.y)));
    paint_frame(palette, at, photo, scan.frame);

    // The photo and the frame as nodes of their own for the accessibility tree (hover
    // only, after the area, so they never take its drags).
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    report_widget(ui, interact(ui, photo, Sense::Hover, scoped_id("signature-photo")), WidgetRole::Other,
                  tr("Signature photo"));
    const Rect framed{{float(at.left + scan.frame.x * O), float(at.top + scan.frame.y * O)},
                      {float(at.left + (double(scan.frame.x) + scan.frame.width) * O),
                       float(at.top + (double(scan.frame.y) + scan.frame.height) * O)}};
    report_widget(ui, interact(ui, framed, Sense::Hover, scoped_id("signature-frame")), WidgetRole::Other,
                  tr("Signature frame"));
    ImGui::SetCursorScreenPos(cursor);
}

void sensitivity_row(Context& ui, PhotoScan& scan, ScanPlace& place) {
    toolkit_label(ui, tr("Ink sensitivity"));
    ImGui::SameLine();
    int value = scan.sensitivity;
    ImGui::SetNextItemWidth(std::max(kAreaWidth - ImGui::GetCursorPosX() + ImGui::GetWindowContentRegionMin().x, 80.0f));
    const bool changed = ImGui::SliderInt("##ink-sensitivity", &value, 0, 100, "%d", ImGuiSliderFlags_AlwaysClamp);
    report_last_item(ui, WidgetRole::Slider, tr("Ink sensitivity"), true, std::nullopt, double(value));
    const bool dragging = ImGui::IsItemActive();
    if (changed) {
        scan.sensitivity = static_cast<std::uint8_t>(std::clamp(value, 0, 100));
        start_scan(scan, place, !dragging);
    }
    if (ImGui::IsItemDeactivated()) start_scan(scan, place, true);
}

void result_area(Context& ui, const ThemePalette& palette, const FillSignDraft& draft) {
    const Rect area = preview_area(palette, kResultHeight, "scan-result");
    if (draft.picture) return draw_picture(ui, *draft.picture, shrunk(area, 8));
    if (!draft.scan.message) return;
    const Rect inside = shrunk(area, 12);
    ImGui::GetWindowDrawList()->AddText(nullptr, 0, im(inside.min), im(kMessageColour), draft.scan.message->c_str(),
                                        nullptr, inside.width());
}

void scan_tab(Context& ui, const ThemePalette& palette, FillSignDraft& draft, ScanPlace& place, CreatorActions& actions) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kAreaWidth);
    wrapped_label(tr("Sign a sheet of white paper and take a photo of it in bright, even light (use the flash). "
                     "Choose the photo or drop it here: Zantorel finds the signature and removes the paper."),
                  colour(palette, Swatch::TextSecondary));
    ImGui::PopTextWrapPos();
    if (icon_label_button(ui, "camera", tr("Choose photo"), 30).clicked) actions.browse = true;
    if (draft.scan.loaded()) {
        ImGui::SameLine(0, 8);
        if (icon_button(ui, "rotate-ccw", 28, false, tr("Rotate counterclockwise")).clicked)
            turn_scan_photo(draft.scan, place, true);
        ImGui::SameLine();
        if (icon_button(ui, "rotate-cw", 28, false, tr("Rotate clockwise")).clicked)
            turn_scan_photo(draft.scan, place, false);
    }
    if (draft.scan.loaded()) poll_scan(draft.scan, place);
    photo_area(ui, palette, draft, place);
    if (!draft.scan.loaded()) return;
    vertical_space(6);
    sensitivity_row(ui, draft.scan, place);
    vertical_space(4);
    result_area(ui, palette, draft);
}

// --- the frame of the dialog ---------------------------------------------------------------

void tab_row(Context& ui, FillSignDraft& draft, ScanPlace& place) {
    const CreatorTab shown = draft.tab();
    const struct {
        CreatorTab tab;
        std::string_view label;
    } tabs[] = {{CreatorTab::Type, i18n::tr_ctx("signature pad", "Type")},
                {CreatorTab::Draw, tr("Draw")},
                {CreatorTab::Image, tr("Image")},
                {CreatorTab::Scan, tr("Scan")}};
    for (std::size_t i = 0; i < std::size(tabs); ++i) {
        if (i > 0) ImGui::SameLine();
        if (!action_button(ui, tabs[i].label, shown == tabs[i].tab).clicked) continue;
        const bool scan_shown = shown == CreatorTab::Scan;
        draft.show_tab(tabs[i].tab);
        if (tabs[i].tab == CreatorTab::Scan && !scan_shown && draft.scan.loaded()) start_scan(draft.scan, place, true);
    }
}

void bottom_row(Context& ui, FillSignDraft& draft, CreatorActions& actions) {
    if (action_button(ui, tr("Clear"), false).clicked) draft.clear();
    const std::string_view apply = tr("Apply"), cancel = tr("Cancel");
    const float width = action_button_width(ui, apply) + ImGui::GetStyle().ItemSpacing.x + action_button_width(ui, cancel);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetCursorStartPos().x + kAreaWidth - width));
    if (action_button(ui, apply, true, draft.is_ready()).clicked && draft.is_ready()) actions.apply = true;
    ImGui::SameLine();
    if (action_button(ui, cancel, false).clicked) actions.close = true;
}

}  // namespace

CreatorActions signature_creator(Context& ui, const ThemePalette& palette, FillSignDraft& draft, ScanStarter& starter,
                                 std::function<void()> repaint) {
    CreatorActions actions;
    ScanPlace place{draft.picture, starter, std::move(repaint)};
    painted_label(ui, with_what(draft.changing ? "Change {what}" : "Create {what}", draft), semibold_font(18),
                  colour(palette, Swatch::Text));
    tab_row(ui, draft, place);
    vertical_space(6);
    switch (draft.tab()) {
        case CreatorTab::Type: type_tab(ui, palette, draft); break;
        case CreatorTab::Draw: draw_tab(ui, palette, draft); break;
        case CreatorTab::Image: image_tab(ui, palette, draft, actions); break;
        case CreatorTab::Scan: scan_tab(ui, palette, draft, place, actions); break;
    }
    vertical_space(10);
    bottom_row(ui, draft, actions);
    return actions;
}

}  // namespace zantorel::gui::fill_sign
