#include "zantorel/gui/content/image_handles.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/gui/content/views.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/pointer_shape.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::content_ui {

namespace {

constexpr float kCornerReach = 8;
constexpr std::size_t kOutlineAll = 250;  // more images than this: only the selected and hovered
constexpr const char* kMenu = "image-context-menu";

ImU32 colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return to_toolkit(Color32{r, g, b, a});
}

Vec2 vec(const std::array<float, 2>& p) { return {p[0], p[1]}; }

std::array<Vec2, 4> corners_of(const Rect& r) {
    return {Vec2{r.min.x, r.min.y}, Vec2{r.max.x, r.min.y}, Vec2{r.min.x, r.max.y}, Vec2{r.max.x, r.max.y}};
}

// The corner of `r` within reach of `p`: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
std::optional<std::size_t> corner_at(const Rect& r, Vec2 p) {
    const std::array<Vec2, 4> corners = corners_of(r);
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (std::abs(p.x - corners[i].x) <= kCornerReach && std::abs(p.y - corners[i].y) <= kCornerReach) return i;
    return std::nullopt;
}

PointerShape corner_cursor(std::size_t corner) {
    return corner == 0 || corner == 3 ? PointerShape::ResizeFalling : PointerShape::ResizeRising;
}

float sign(float v) { return v < 0 ? -1.0f : 1.0f; }

bool selected_here(const std::optional<ImageSelection>& s, const ImagePage& page) {
    return s && s->page == page.page && s->index < page.images.size();
}

void draw_selected(ImDrawList* painter, const Rect& r) {
    painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), colour(1, 5, 9, 10));
    painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), colour(20, 115, 230, 255), 0, 0, 1.5f);
    for (const Vec2 c : corners_of(r)) {
        painter->AddRectFilled(ImVec2(c.x - 4, c.y - 4), ImVec2(c.x + 4, c.y + 4), IM_COL32_WHITE);
        painter->AddRect(ImVec2(c.x - 4, c.y - 4), ImVec2(c.x + 4, c.y + 4), colour(20, 115, 230, 255), 0, 0, 1);
    }
}

Rect clipped_to(const Rect& r, const Rect& page) {
    return {{std::max(r.min.x, page.min.x), std::max(r.min.y, page.min.y)},
            {std::min(r.max.x, page.max.x), std::min(r.max.y, page.max.y)}};
}

engine::ImageOperation operation_of(engine::ImageOperation::Kind kind) {
    engine::ImageOperation operation;
    operation.kind = kind;
    return operation;
}

engine::Edit image_edit(const ImagePage& page, std::uint64_t image, engine::ImageOperation operation) {
    return engine::edits::EditImage{page.page, image, std::move(operation)};
}

engine::ImageOperation moved_to(const engine::Rect& rect) {
    engine::ImageOperation operation = operation_of(engine::ImageOperation::Kind::Move);
    operation.rect = rect;
    return operation;
}

// The selected image's rectangle as the drag makes it now.
Rect dragged(const ImageSelection& s, const Rect& start, Vec2 now) {
    if (s.state == ImageSelection::State::Moving) return start.translated(now - vec(s.press));
    return scaled_image_rect(start, vec(s.press), vec(s.anchor), now);
}

}  // namespace

std::array<double, 4> screen_rect_to_pdf(const canvas::DrawnPage& drawn, std::span<const render::PageGeometry> pages,
                                         std::size_t page, const Rect& r) {
    if (page >= pages.size()) return {};
    const Vec2 a = canvas::screen_to_page_point(drawn, r.min), b = canvas::screen_to_page_point(drawn, r.max);
    const std::array<std::pair<double, double>, 2> corners{std::pair<double, double>{a.x, a.y},
                                                           std::pair<double, double>{b.x, b.y}};
    const std::vector<std::pair<float, float>> pdf = canvas::points_to_pdf(corners, page, pages);
    if (pdf.size() != 2) return {};
    return {std::min(pdf[0].first, pdf[1].first), std::min(pdf[0].second, pdf[1].second),
            std::max(pdf[0].first, pdf[1].first), std::max(pdf[0].second, pdf[1].second)};
}

Rect scaled_image_rect(const Rect& start, Vec2 press, Vec2 anchor, Vec2 now) {
    const float w = std::max(start.width(), 1.0f), h = std::max(start.height(), 1.0f);
    const float sx = (now.x - press.x) * sign(press.x - anchor.x) / w;
    const float sy = (now.y - press.y) * sign(press.y - anchor.y) / h;
    const float larger = std::abs(sx) > std::abs(sy) ? sx : sy;
    const float factor = std::max(larger + 1, 0.05f);
    const float nw = w * factor, nh = h * factor;
    const float x0 = press.x < anchor.x ? anchor.x - nw : anchor.x;
    const float y0 = press.y < anchor.y ? anchor.y - nh : anchor.y;
    return {{x0, y0}, {x0 + nw, y0 + nh}};
}

Rect ImagePage::image_rect(std::size_t image) const {
    if (image >= images.size() || page >= pages.size()) return {};
    const geom::Rect& b = images[image].bounds;
    return canvas::page_rect_to_screen(drawn.rect, drawn.rotation, pages, page,
                                       {static_cast<float>(b.x0), static_cast<float>(b.y0), static_cast<float>(b.x1),
                                        static_cast<float>(b.y1)});
}

std::optional<std::size_t> ImagePage::image_at(Vec2 p) const {
    if (page >= pages.size()) return std::nullopt;
    const std::array<double, 4> point = screen_rect_to_pdf(drawn, pages, page, Rect{p, p});
    for (std::size_t i = images.size(); i-- > 0;) {
        const Rect r = image_rect(i);
        if (!(r.width() > 0 && r.height() > 0) || !r.contains(p)) continue;
        if (images[i].hit_test({point[0], point[1]})) return i;
    }
    return std::nullopt;
}

engine::Rect ImagePage::to_pdf(const Rect& r) const {
    const std::array<double, 4> box = screen_rect_to_pdf(drawn, pages, page, r);
    return engine::Rect{box[0], box[1], box[2], box[3]};
}

bool image_corner_claims_pointer(const ImagePage& page, const std::optional<ImageSelection>& selection, Context& ui) {
    if (!selected_here(selection, page)) return false;
    if (selection->state != ImageSelection::State::Selected) return true;
    const FrameInput& in = ui.input();
    const std::optional<Vec2> at =
        in.pointer.is_down(PointerButton::Primary) ? in.pointer.press_origin : in.pointer.latest;
    return at && corner_at(page.image_rect(selection->index), *at).has_value();
}

// GCC 12 at -O3 says the image under the pointer may be read unset; it is read only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
bool image_handles(Context& ui, const ImagePage& page, std::optional<ImageSelection>& selection, bool active,
                   std::optional<engine::Edit>& pending, std::optional<PageImageRequest>& request) {
    const FrameInput& in = ui.input();
    const std::optional<Vec2> hover = in.pointer.latest;
    const std::optional<std::size_t> under = hover && page.drawn.rect.contains(*hover) ? page.image_at(*hover) : std::nullopt;
    const bool here = selected_here(selection, page);
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(page.drawn.rect.min - Vec2{6, 6}), to_toolkit(page.drawn.rect.max + Vec2{6, 6}), true);
    for (std::size_t i = 0; i < page.images.size(); ++i) {
        const bool shown = page.images.size() <= kOutlineAll || (here && selection->index == i) || under == i;
        const Rect r = page.image_rect(i);
        if (shown && r.width() > 0 && r.height() > 0)
            painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), colour(7, 40, 81, 89), 0, 0, 0.75f);
    }
    if (under && !(here && selection->index == *under)) {
        const Rect r = page.image_rect(*under);
        painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), colour(14, 81, 161, 179), 0, 0, 1.5f);
    }
    const auto done = [&](bool claimed) {
        painter->PopClipRect();
        return claimed;
    };
    if (here) {
        const Rect start = page.image_rect(selection->index);
        const Rect shown = selection->state == ImageSelection::State::Selected
                               ? start
                               : clipped_to(dragged(*selection, start, hover.value_or(vec(selection->press))), page.drawn.rect);
        draw_selected(painter, shown);
    }
    if (ImGui::BeginPopup(kMenu)) {
        image_context_menu(ui, page, selection, pending, request);
        ImGui::EndPopup();
    }
    if (!active) return done(false);

    const ImGuiIO& io = ImGui::GetIO();
    const float slop = io.MouseDragThreshold;
    const bool moved = io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] >= slop * slop;
    const bool down = in.pointer.is_down(PointerButton::Primary);
    if (here && selection->state == ImageSelection::State::Selected && down && moved) {
        const Vec2 press = in.pointer.press_origin.value_or(from_toolkit(io.MouseClickedPos[ImGuiMouseButton_Left]));
        const Rect r = page.image_rect(selection->index);
        if (const std::optional<std::size_t> corner = corner_at(r, press)) {
            const std::array<Vec2, 4> corners = corners_of(r);
            const Vec2 anchor = corners[3 - *corner];
            selection->state = ImageSelection::State::Scaling;
            selection->press = {press.x, press.y};
            selection->anchor = {anchor.x, anchor.y};
        } else if (page.image_at(press) == selection->index) {
            selection->state = ImageSelection::State::Moving;
            selection->press = {press.x, press.y};
        }
    }
    if (here && selection->state != ImageSelection::State::Selected) {
        const Rect start = page.image_rect(selection->index);
        const Rect now = dragged(*selection, start, hover.value_or(vec(selection->press)));
        if (down) {
            request_pointer_shape(selection->state == ImageSelection::State::Moving
                                      ? PointerShape::Grabbing
                                      : corner_cursor(corner_at(start, vec(selection->press)).value_or(3)));
            return done(true);
        }
        selection->state = ImageSelection::State::Selected;
        if (!(now == start))
            pending = image_edit(page, selection->index,
                                 moved_to(page.to_pdf(now)));
        return done(true);
    }
    if (here && (key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) && keyboard_free()) {
        const std::uint64_t image = selection->index;
        selection.reset();
        pending = image_edit(page, image, operation_of(engine::ImageOperation::Kind::Delete));
        return done(true);
    }
    if (!under) return done(false);
    const bool on_selected = here && selection->index == *under;
    if (on_selected) {
        const std::optional<std::size_t> corner = corner_at(page.image_rect(*under), *hover);
        request_pointer_shape(corner ? corner_cursor(*corner) : PointerShape::Move);
    } else {
        request_pointer_shape(PointerShape::PointingHand);
    }
    const bool clicked = in.pointer.was_released(PointerButton::Primary) && !moved;
    const bool secondary = in.pointer.was_released(PointerButton::Secondary) &&
                           io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] < slop * slop;
    if (clicked || secondary) {
        if (!on_selected) selection = ImageSelection{page.page, *under};
        if (secondary) ImGui::OpenPopup(kMenu);
    }
    return done(true);
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

void image_context_menu(Context& ui, const ImagePage& page, std::optional<ImageSelection>& selection,
                        std::optional<engine::Edit>& pending, std::optional<PageImageRequest>& request) {
    if (!selected_here(selection, page)) return;
    using Kind = engine::ImageOperation::Kind;
    const std::size_t image = selection->index;
    const bool picture = image < page.images.size() && !page.images[image].form_artwork;
    const auto item = [&](std::string_view label, bool enabled = true) {
        const std::string text(label);
        const bool chosen = ImGui::MenuItem(text.c_str(), nullptr, false, enabled);
        report_last_item(ui, WidgetRole::Button, text, enabled);
        return chosen;
    };
    const auto ask = [&](PageImageRequest::Kind kind) { request = PageImageRequest{kind, page.page, image}; };
    engine::ImageOperation turn = operation_of(Kind::Rotate);
    engine::ImageOperation flip = operation_of(Kind::Flip);
    if (item(i18n::tr("Rotate Clockwise"))) {
        turn.quarter_turns = 1;
        pending = image_edit(page, image, turn);
    }
    if (item(i18n::tr("Rotate Counterclockwise"))) {
        turn.quarter_turns = 3;
        pending = image_edit(page, image, turn);
    }
    if (item(i18n::tr("Flip Horizontal"))) {
        flip.horizontal = true;
        pending = image_edit(page, image, flip);
    }
    if (item(i18n::tr("Flip Vertical"))) {
        flip.horizontal = false;
        pending = image_edit(page, image, flip);
    }
    if (item(i18n::tr("Replace Image\u2026"), picture)) ask(PageImageRequest::Kind::Replace);
    if (item(i18n::tr("Save Image As\u2026"), picture)) ask(PageImageRequest::Kind::Save);
    if (item(i18n::tr("Copy Image"))) ask(PageImageRequest::Kind::Copy);
    if (item(i18n::tr("Copy Image in Original Format"))) ask(PageImageRequest::Kind::CopyOriginal);
    ImGui::Separator();
    if (item(i18n::tr("Delete"))) {
        selection.reset();
        pending = image_edit(page, image, operation_of(Kind::Delete));
    }
}

}  // namespace zantorel::gui::content_ui
