// The page-view frame: bars, input gate, fitting and layout, the scroll area with the
// page drawing, and what runs after it.
#include "zantorel/gui/canvas/signature_banner.hpp"
#include "zantorel/gui/canvas/page_view.hpp"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "comment_layer.hpp"
#include "organise_view.hpp"
#include "page_pass.hpp"
#include "page_rows.hpp"
#include "palette_buttons.hpp"
#include "zantorel/gui/canvas/bars.hpp"
#include "zantorel/gui/canvas/frame_counters.hpp"
#include "zantorel/gui/canvas/layout.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/canvas/tool_keys.hpp"
#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/arrows_wheel.hpp"
#include "zantorel/gui/input/painter.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::canvas {

namespace {

using i18n::fill_placeholders;
using i18n::tr;
using std::chrono::milliseconds;

constexpr float kMinScrolledSide = 64;
constexpr float kShadowOffset = 3;
constexpr float kShadowBlur = 14;
constexpr float kBorderWidth = 0.5f;
constexpr float kBorderShade = 0.8f;
const FontId kPlaceholderFont{12, "proportional"};
constexpr float kErrorFontSize = 12.5f;
constexpr Color32 kErrorFill = Color32::rgb(251, 244, 244);
constexpr Color32 kErrorIconTint = Color32::rgb(200, 58, 58);
constexpr Color32 kErrorText = Color32::rgb(106, 42, 42);

// ---------------------------------------------------------------------------
// Small toolkit helpers

Rect available_rect() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::GetContentRegionAvail();
    return {from_toolkit(at), {at.x + std::max(size.x, 0.0f), at.y + std::max(size.y, 0.0f)}};
}

bool ui_enabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

bool has_area(const Rect& r) { return r.width() > 0 && r.height() > 0; }

Rect intersection(const Rect& a, const Rect& b) {
    return {{std::max(a.min.x, b.min.x), std::max(a.min.y, b.min.y)}, {std::min(a.max.x, b.max.x), std::min(a.max.y, b.max.y)}};
}

bool pointer_over(const FrameInput& in, const Rect& r) { return in.pointer.latest && r.contains(*in.pointer.latest); }

// The stroke colour darkened for the page border: each premultiplied channel times 0.8.
Color32 border_colour(Color32 stroke) {
    auto shade = [](std::uint8_t c) {
        return static_cast<std::uint8_t>(std::clamp(0.5f + static_cast<float>(c) * kBorderShade, 0.0f, 255.0f));
    };
    return {shade(stroke.r), shade(stroke.g), shade(stroke.b), shade(stroke.a)};
}

// ---------------------------------------------------------------------------
// Before drawing: fitting, wheel zoom, gestures, layout, page turning, wheel scrolling
// and the raster scale.

using Prepared = PreparedView;

void zoom_by_wheel(Context& ui, PageViewRecord& view, const PageViewState& state, const Rect& view_rect) {
    const FrameInput& in = ui.input();
    const float factor = frame_zoom_factor(ui);
    if (!std::isfinite(factor) || !(factor > 0) || factor == 1) return;
    if (!wheel_zoom_allowed(state, ui_enabled(), in.window_focused)) return;
    const Rect hover = has_area(view.viewport) ? intersection(view.viewport, view_rect) : view_rect;
    if (!pointer_over(in, hover)) return;
    view.zoom_to(factor * view.zoom, in.pointer.latest->x, in.pointer.latest->y);
}

// Page-by-page reading turns pages on the wheel while the shown pages fit; whether it does.
bool turn_pages_by_wheel(Context& ui, PageViewRecord& view, const PageViewLayout& layout, bool allowed,
                         const Rect& view_rect) {
    if (view.continuous) return false;
    FrameInput& in = ui.input();
    const bool turn = shown_pages_fit(layout, view_rect.height()) && !view.gesture.middle_in_use && allowed &&
                      pointer_over(in, view_rect);
    feed_wheel_to_page_turner(
        in,
        [&view](WheelUnit unit, float dy, TouchPhase phase, double time, bool at_edge) {
            view.turn_page_on_scroll(unit, dy, phase, time, at_edge);
        },
        turn);
    if (turn) clear_vertical_scroll_delta(in);
    return turn;
}

// The wheel movement the view applies itself; while it does, the toolkit layer's own
// wheel scrolling is taken away.
Vec2 view_wheel_delta(Context& ui, PageViewRecord& view, bool turn, const Rect& view_rect) {
    FrameInput& in = ui.input();
    Vec2 delta;
    if (pointer_over(in, view_rect)) {
        const WheelSum sum = sum_view_wheel(in);
        if (sum.zoom_seen) view.wheel_scroll_until = 0;
        delta = sum.delta;
        if (delta.x != 0 || delta.y != 0) view.wheel_scroll_until = in.time + kWheelScrollSeconds;
    }
    if (turn) delta.y = 0;
    if (in.time < view.wheel_scroll_until) {
        clear_scroll_delta(in);
        return delta;
    }
    return {};
}

Prepared prepare(Context& ui, PageViewRecord& view, std::span<const PageGeometry> pages, const PageViewState& state,
                 bool allowed) {
    Prepared p;
    p.view_rect = available_rect();
    p.view_size = {p.view_rect.width(), p.view_rect.height()};
    view.viewport_size = p.view_size;
    apply_fitted_zoom(view, fitted_zoom(view.fit, view.layout, reference_page_size(view, pages), p.view_size, view.zoom),
                      p.view_size);
    zoom_by_wheel(ui, view, state, p.view_rect);
    view.viewport = p.view_rect;
    if (allowed)
        p.pan = middle_button_pan(view.gesture, ui, p.view_rect);
    else
        view.gesture.reset();
    p.layout = lay_out_pages(view, pages, p.view_size.x);
    const std::size_t page_before = view.current_page;
    // A list open over the pages (a drop-down, a long menu) scrolls under the wheel itself.
    const bool wheel_here = allowed && !wheel_taken_by_window_above();
    const bool turn = turn_pages_by_wheel(ui, view, p.layout, wheel_here, p.view_rect);
    // A page turned by the wheel shows its own spread in this very frame.
    if (view.current_page != page_before) p.layout = lay_out_pages(view, pages, p.view_size.x);
    if (wheel_here) p.wheel_delta = view_wheel_delta(ui, view, turn, p.view_rect);
    p.pixels_per_point = pixels_per_point(ui);
    p.raster_scale = raster_scale_of(p.pixels_per_point, view.zoom);
    if (update_raster_scale(view, p.raster_scale, ui.time()))
        ui.request_repaint_after(milliseconds(static_cast<int>(kZoomSettleRepaintSeconds * 1000)));
    return p;
}

// ---------------------------------------------------------------------------
// The page drawing

struct DrawContext {
    const Prepared& prepared;
    std::span<const PageGeometry> pages;
    const ThemePalette& palette;
    const PageViewState& state;
    const engine::OpenDocument& document;
    std::optional<engine::Edit>& edit;  // the frame's one-edit slot
    PageViewRecord& view;               // what of the tab the view changes
    PageToolRecord& tools;
    bool allowed = true;
    double now = 0;
};

struct PassResult {
    std::vector<RasterWant> wants;
    std::vector<std::size_t> on_screen;
    PagePassOut tools;
};

void paint_page_frame(ImDrawList* painter, const Rect& rect, const ThemePalette& palette) {
    paint_soft_shadow_around(painter, rect, Shadow{{0, kShadowOffset}, kShadowBlur, 0, role(palette, Role::Shadow)});
    painter->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), IM_COL32_WHITE);
}

void paint_page_border(ImDrawList* painter, const Rect& rect, const ThemePalette& palette) {
    const Rect outside = rect.expanded(kBorderWidth / 2);
    painter->AddRect(to_toolkit(outside.min), to_toolkit(outside.max),
                     to_toolkit(border_colour(role(palette, Role::Stroke))), 0, 0, kBorderWidth);
}

void paint_error_tile(Context& ui, ImDrawList* painter, const Rect& rect, const std::string& message) {
    painter->AddRectFilled(to_toolkit(rect.min), to_toolkit(rect.max), to_toolkit(kErrorFill));
    const Vec2 centre = (rect.min + rect.max) * 0.5f;
    const Vec2 icon_centre{centre.x, centre.y - 26};
    paint_icon(ui, painter, {icon_centre - Vec2{14, 14}, icon_centre + Vec2{14, 14}}, "triangle-alert", 26,
               kErrorIconTint);
    const std::string text = fill_placeholders(tr("This page couldn't be displayed.\n{e}"), {{"e", message}});
    ImFont* font = font_of(ui, {kErrorFontSize, "proportional"});
    const float wrap = std::max(80.0f, rect.width() - 40);
    const ImVec2 size = font->CalcTextSizeA(kErrorFontSize, FLT_MAX, wrap, text.c_str());
    if (size.y <= 0) return;
    painter->AddText(font, kErrorFontSize, ImVec2(centre.x - size.x / 2, centre.y), to_toolkit(kErrorText),
                     text.c_str(), nullptr, wrap);
}

// A notice over the top of a drawn page: the error tile's colours, icon and font.
void paint_page_notice(Context& ui, ImDrawList* painter, const Rect& rect, std::string_view english) {
    const std::string_view text = tr(english);
    ImFont* font = font_of(ui, {kErrorFontSize, "proportional"});
    const float wrap = std::max(80.0f, rect.width() - 56);
    const ImVec2 size =
        font->CalcTextSizeA(kErrorFontSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
    if (size.y <= 0) return;
    const Vec2 band_max{rect.max.x, std::min(rect.max.y, rect.min.y + size.y + 16)};
    painter->AddRectFilled(to_toolkit(rect.min), to_toolkit(band_max), to_toolkit(kErrorFill));
    const Vec2 icon_centre{rect.min.x + 20, rect.min.y + 8 + kErrorFontSize / 2};
    paint_icon(ui, painter, {icon_centre - Vec2{9, 9}, icon_centre + Vec2{9, 9}}, "triangle-alert", 16,
               kErrorIconTint);
    painter->AddText(font, kErrorFontSize, ImVec2(rect.min.x + 36, rect.min.y + 8), to_toolkit(kErrorText),
                     text.data(), text.data() + text.size(), wrap);
}

void paint_placeholder(Context& ui, ImDrawList* painter, const Rect& rect, std::string_view english,
                       const ThemePalette& palette) {
    const std::string_view text = tr(english);
    ImFont* font = font_of(ui, kPlaceholderFont);
    const ImVec2 size = font->CalcTextSizeA(kPlaceholderFont.size, FLT_MAX, 0, text.data(), text.data() + text.size());
    const Vec2 centre = (rect.min + rect.max) * 0.5f;
    painter->AddText(font, kPlaceholderFont.size, ImVec2(centre.x - size.x / 2, centre.y - size.y / 2),
                     to_toolkit(role(palette, Role::MutedText)), text.data(), text.data() + text.size());
}

void show_page_rasters(Context& ui, ImDrawList* painter, const DocumentTab& tab, PageViewRecord& view,
                       const PageRasterInput& in, const ThemePalette& palette, std::vector<RasterWant>& wants) {
    const PagePaint paint = plan_page_rasters(tab, view, in, wants);
    if (paint.error) {
        paint_error_tile(ui, painter, in.drawn.rect, *paint.error);
        return;
    }
    for (const TexturePaint& t : paint.textures)
        paint_rotated_texture(t.target, painter, t.texture, t.fractions[0], t.fractions[1], t.fractions[2],
                              t.fractions[3]);
    if (paint.placeholder) paint_placeholder(ui, painter, in.drawn.rect, *paint.placeholder, palette);
    if (paint.notice) paint_page_notice(ui, painter, in.drawn.rect, *paint.notice);
    if (in.page == 0 && paint.exact_page_raster) frame_counters().first_page_exact = true;
}

// The Hand tool drags the view with the primary button.
void drag_with_hand(const PageViewState& state, ContentPoint& offset) {
    if (!state.hand_tool) return;
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
        const ImVec2 moved = ImGui::GetIO().MouseDelta;
        offset.x -= moved.x;
        offset.y -= moved.y;
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    } else if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
}

ContentPoint clamped(ContentPoint offset, ContentPoint limit) {
    return {std::clamp(offset.x, 0.0, limit.x), std::clamp(offset.y, 0.0, limit.y)};
}

void update_current_page(Context& ui, PageViewRecord& view, std::size_t chosen) {
    if (!view.continuous) return;
    view.current_page = chosen;
    if (!has_focus(ui, page_input_id())) view.page_field = std::to_string(chosen + 1);
}

// The pages of the current layout near the visible part `visible` of the view,
// placed for the scroll offset `offset` (which the Hand tool may move).
PassResult draw_pages(Context& ui, const DocumentTab& tab, DrawContext& dc, ContentPoint& offset, const Rect& visible,
                      ContentPoint limit) {
    PassResult result;
    const Prepared& p = dc.prepared;
    PageViewRecord& view = dc.view;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const bool blocked = view.gesture.middle_in_use;
    if (blocked) {
        ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, ImGui::GetStyle().Alpha);
        ImGui::BeginDisabled();
    }
    ImGui::SetCursorScreenPos(to_toolkit(visible.min));
    ImGui::InvisibleButton("page-area", ImVec2(std::max(visible.width(), 1.0f), std::max(visible.height(), 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    drag_with_hand(dc.state, offset);
    offset = clamped(offset, limit);
    const PageFrame frame{dc.state,    dc.document, dc.pages, read_page_area(view, dc.tools, ui.input()),
                          read_pointer(ui), dc.allowed && !blocked, dc.now, &ui, dc.edit, view, dc.tools};
    begin_page_pass(frame);

    const Rect margin = visible.expanded(kDrawMargin);
    const ContentPoint origin{visible.min.x - offset.x, visible.min.y - offset.y};
    CurrentPageChooser chooser(view.current_page);
    view.drawn_pages.clear();
    view.pages_on_screen.clear();
    for (std::size_t page : p.layout.candidate_pages) {
        if (page >= p.layout.page_rects.size() || page >= dc.pages.size()) continue;
        const Rect rect = place_page(p.layout.page_rects[page], origin, p.layout.content_top, p.pixels_per_point);
        if (!rects_meet(rect, margin)) continue;
        const PageGeometry& g = dc.pages[page];
        const DrawnPage drawn{rect, std::max(g.size[0], 1.0f), std::max(g.size[1], 1.0f), view.rotation};
        if (rects_meet(rect, visible)) {
            result.on_screen.push_back(page);
            view.drawn_pages.emplace_back(page, rect);
            view.pages_on_screen.emplace_back(page, drawn);
        }
        const PageRasterInput in{page,        drawn,  p.raster_scale, view.tile_key, p.pixels_per_point,
                                 dc.state.max_texture_side, dc.now, visible};
        const Rect paper = paper_rect(in);
        paint_page_frame(painter, paper, dc.palette);
        show_page_rasters(ui, painter, tab, view, in, dc.palette, result.wants);
        paint_page_border(painter, paper, dc.palette);
        run_page_pass(painter, tab, frame, page, drawn, result.tools);
        chooser.add(page, rect, visible);
    }
    update_current_page(ui, view, chooser.chosen());
    if (blocked) {
        ImGui::EndDisabled();
        ImGui::PopStyleVar();
    }
    object_context_menu(ui, tab, frame, result.tools);
    return result;
}

// The scroll bars of the page view float over the pages: thin while the pointer is
// elsewhere, wider while it is over one or drags it. They work on the double offset.
enum class BarShow : std::uint8_t { Never, WhenNeeded, Always };

struct ScrollBar {
    bool vertical = true;
    bool shown = false;
    bool hot = false;     // hovered or dragged
    bool active = false;  // dragged
    Rect track;
    Rect handle;
};

constexpr float kBarMargin = 2;
constexpr float kMinHandle = 24;

ScrollBar scroll_bar(bool vertical, const Rect& visible, double content, double& offset, double limit, BarShow show,
                     bool other_shown) {
    const Style& style = current_context()->style();
    ScrollBar bar;
    bar.vertical = vertical;
    bar.shown = show == BarShow::Always || (show == BarShow::WhenNeeded && limit > 0.5);
    if (!bar.shown) return bar;
    const float width = style.scroll.bar_width;
    const float corner = other_shown ? width + kBarMargin : 0;
    bar.track = vertical ? Rect{{visible.max.x - kBarMargin - width, visible.min.y + kBarMargin},
                                {visible.max.x - kBarMargin, visible.max.y - kBarMargin - corner}}
                         : Rect{{visible.min.x + kBarMargin, visible.max.y - kBarMargin - width},
                                {visible.max.x - kBarMargin - corner, visible.max.y - kBarMargin}};
    const double track_len = vertical ? bar.track.height() : bar.track.width();
    const double view_len = vertical ? visible.height() : visible.width();
    if (track_len <= 0) {
        bar.shown = false;
        return bar;
    }
    const double handle_len = std::clamp(track_len * view_len / std::max(content, 1.0), double{kMinHandle}, track_len);
    const double travel = track_len - handle_len;
    ImGui::SetCursorScreenPos(to_toolkit(bar.track.min));
    ImGui::InvisibleButton(vertical ? "scroll-y" : "scroll-x",
                           ImVec2(std::max(bar.track.width(), 1.0f), std::max(bar.track.height(), 1.0f)));
    bar.active = ImGui::IsItemActive();
    bar.hot = bar.active || ImGui::IsItemHovered();
    const double start = vertical ? bar.track.min.y : bar.track.min.x;
    if (travel > 0 && limit > 0) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        const double along = vertical ? mouse.y : mouse.x;
        const double handle_at = start + travel * offset / limit;
        if (ImGui::IsItemActivated() && (along < handle_at || along > handle_at + handle_len)) {
            // A press on the track beside the handle brings the handle's middle there.
            offset = std::clamp((along - start - handle_len / 2) / travel, 0.0, 1.0) * limit;
        } else if (bar.active) {
            const ImVec2 moved = ImGui::GetIO().MouseDelta;
            offset = std::clamp(offset + (vertical ? moved.y : moved.x) * limit / travel, 0.0, limit);
        }
    }
    const double at = start + (limit > 0 ? travel * offset / limit : 0);
    bar.handle = vertical ? Rect{{bar.track.min.x, static_cast<float>(at)},
                                 {bar.track.max.x, static_cast<float>(at + handle_len)}}
                          : Rect{{static_cast<float>(at), bar.track.min.y},
                                 {static_cast<float>(at + handle_len), bar.track.max.y}};
    return bar;
}

void paint_scroll_bar(ImDrawList* painter, const ScrollBar& bar) {
    if (!bar.shown) return;
    const Style& style = current_context()->style();
    const float thickness = bar.hot ? style.scroll.bar_width : style.scroll.floating_width;
    Rect r = bar.handle;
    if (bar.vertical)
        r.min.x = r.max.x - thickness;
    else
        r.min.y = r.max.y - thickness;
    const ImGuiCol colour = bar.active ? ImGuiCol_ScrollbarGrabActive
                                       : (bar.hot ? ImGuiCol_ScrollbarGrabHovered : ImGuiCol_ScrollbarGrab);
    painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), ImGui::GetColorU32(colour), thickness / 2);
}

// The scroll area "page-view": its offsets, the correction of this frame, its scroll
// bars and the page drawing inside. The offset is the tab's, in double; the toolkit
// scrolls nothing here.
PassResult page_scroll_area(Context& ui, const DocumentTab& tab, DrawContext& dc, float scroll_delta, Rect& visible,
                            ContentPoint& offset) {
    const Prepared& p = dc.prepared;
    offset = dc.view.last_scroll_offset;
    const InitialOffsets initial = take_initial_offsets(dc.view, p.layout, p.view_size);
    if (initial.x) offset.x = *initial.x;
    if (initial.y) offset.y = *initial.y;
    offset.x -= p.pan.x + p.wheel_delta.x;
    offset.y -= p.pan.y + p.wheel_delta.y - scroll_delta;

    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoNavInputs;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild(salted(id_of("page-view"), tab.doc_id.value), to_toolkit(p.view_size), false, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    visible = rect_from_toolkit(window->InnerRect.Min, window->InnerRect.Max);
    const double content_w = std::max(p.layout.content_width, double{kMinScrolledSide});
    const double content_h = std::max(p.layout.content_height, double{kMinScrolledSide});
    const ContentPoint limit{std::max(content_w - visible.width(), 0.0), std::max(content_h - visible.height(), 0.0)};
    offset = clamped(offset, limit);
    const BarShow show = dc.view.gesture.middle_in_use ? BarShow::Never
                         : dc.state.hand_tool     ? BarShow::Always
                                                  : BarShow::WhenNeeded;
    const bool both = show == BarShow::Always || (show == BarShow::WhenNeeded && limit.x > 0.5 && limit.y > 0.5);
    const ScrollBar vertical = scroll_bar(true, visible, content_h, offset.y, limit.y, show, both);
    const ScrollBar horizontal = scroll_bar(false, visible, content_w, offset.x, limit.x, show, both);
    PassResult result = draw_pages(ui, tab, dc, offset, visible, limit);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    paint_scroll_bar(painter, vertical);
    paint_scroll_bar(painter, horizontal);
    ImGui::EndChild();
    return result;
}

// ---------------------------------------------------------------------------
// After the scroll area

// The bar above the pages, drawn from the tab; what it was asked for comes back.
NoticeAnswer show_document_notices(Context& ui, const ThemePalette& palette, const DocumentTab& tab,
                                   const engine::OpenDocument& document) {
    const auto& reports = document.signature_reports();
    const NoticeFacts facts =
        notice_facts(tab, document, reports ? signature_banner(*reports) : std::nullopt);
    DocumentBarChoice choice = choose_document_bar(facts, tab, role(palette, Role::StrongAccent));
    NoticeAnswer answer;
    switch (choice.kind) {
        case DocumentBarKind::FileChanged: {
            bool dismiss = false, reload = false;
            bar_frame(ui, palette, [&] { file_changed_bar(ui, palette, dismiss, reload); });
            answer.file_changed_dismissed = dismiss;
            if (reload) answer.request = NoticeRequest{NoticeRequest::Kind::Reload};
            break;
        }
        case DocumentBarKind::Signature:
            bar_frame(ui, palette, [&] { show_signature_bar(ui, palette, *choice.signature); });
            if (choice.signature->panel_requested) answer.request = NoticeRequest{NoticeRequest::Kind::SignaturesPanel};
            break;
        case DocumentBarKind::Notice:
            bar_frame(ui, palette, [&] { show_notice_bar(ui, palette, *choice.notice); });
            answer.highlight_fields = choice.notice->highlight_fields;
            answer.notices_dismissed = choice.notice->dismissed;
            answer.request = notice_bar_request(*choice.notice);
            break;
        case DocumentBarKind::None: break;
    }
    return answer;
}

// The keys of the link tool and of form preparation; another tool drops the selected link.
void run_tool_keys(Context& ui, PageToolRecord& tools, const PageViewState& state, std::optional<engine::Edit>& edit) {
    const bool focus = any_widget_has_focus(ui);
    if (state.tool == PageTool::Link)
        link_tool_keys(ui.input(), focus, tools, edit);
    else
        tools.selected_link.reset();
    if (state.form_preparation) form_field_keys(ui.input(), focus, tools, edit);
}

void note_frame_counters(const DocumentTab& tab) {
    FrameCounters& counters = frame_counters();
    counters.page = tab.current_page;
    counters.zoom = tab.zoom;
    counters.raster_memory = tab.raster_memory();
}

}  // namespace

void apply_view_requests(DocumentTab& tab, PageViewRequests& requests) {
    tab.pending_edit = std::exchange(requests.edit, std::nullopt);
    if (requests.page_command) tab.page_command = *std::exchange(requests.page_command, std::nullopt);
    if (requests.leave_organise) tab.organize = false;
    drop_tiles(tab, requests.dropped_tiles);
    if (requests.print_previews_unused) tab.print_previews.clear();
    if (requests.find_to_bar && tab.find) tab.find->in_search_panel = false;
    if (requests.camera.result) tab.camera_result = *requests.camera.result;
    if (requests.camera.command) tab.page_command = *requests.camera.command;
    if (!requests.find) return;
    apply_find_bar(tab, *requests.find);
    // A changed query is searched again; the search panel runs its own.
    if (tab.find && !tab.find->in_search_panel && tab.find->query != tab.find->searched_query) tab.run_find();
}

void no_pages_message(Context&) {
    const std::string_view text = tr("This document has no pages.");
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

PageViewStart begin_page_view(PageViewApp& app, std::size_t tab_index, Context& ui) {
    PageViewStart start;
    PageViewRequests& requests = start.requests;
    const DocumentTab* tab_ptr = app.tab(tab_index);
    const ViewParts parts = app.view_parts(tab_index);
    if (!tab_ptr || !parts.view || !parts.tools) return start;
    // The view reads the tab and changes only its own record and the pointer tools'
    // state; what it asks of the rest of the tab comes back in the requests.
    const DocumentTab& tab = *tab_ptr;
    PageViewRecord& view = *parts.view;
    requests.edit = tab.pending_edit;
    requests.page_command = tab.page_command;
    const ThemePalette palette = palette_or_light(ui);
    start.scroll_delta = std::exchange(view.scroll_delta, 0.0f);
    start.state = app.state();
    const PageViewState& state = start.state;
    requests.find_to_bar = tab.find && tab.find->in_search_panel && !state.search_panel_shown;
    const engine::OpenDocument* document = app.document(tab.doc_id);
    if (!document) return start;
    const std::span<const PageGeometry> pages = app.page_geometry(tab.doc_id);
    if (pages.empty()) {
        view.gesture.reset();
        no_pages_message(ui);
        return start;
    }
    requests.print_previews_unused = !state.print_dialog_open;
    ImGui::PushID(static_cast<int>(salted(id_of("document"), tab.doc_id.value)));
    requests.notices = show_document_notices(ui, palette, tab, *document);
    const bool allowed = input_allowed(state);
    if (tab.organize) {
        organise_view(ui, view,
                      OrganiseInput{tab, *document, pages, palette, state, requests.edit, *requests.page_command,
                                    requests.leave_organise, allowed});
        note_frame_counters(tab);
        ImGui::PopID();
        return start;
    }
    start.prepared = prepare(ui, view, pages, state, allowed);
    start.first_layout = !view.laid_out;
    start.pages_follow = true;
    ImGui::PopID();
    return start;
}

PageViewRequests draw_view_pages(PageViewApp& app, std::size_t tab_index, Context& ui, PageViewStart start) {
    PageViewRequests requests = std::move(start.requests);
    const DocumentTab* tab_ptr = app.tab(tab_index);
    const ViewParts parts = app.view_parts(tab_index);
    const engine::OpenDocument* document = tab_ptr ? app.document(tab_ptr->doc_id) : nullptr;
    if (!start.pages_follow || !document || !parts.view || !parts.tools) return requests;
    const DocumentTab& tab = *tab_ptr;
    PageViewRecord& view = *parts.view;
    PageToolRecord& tools = *parts.tools;
    const std::span<const PageGeometry> pages = app.page_geometry(tab.doc_id);
    const ThemePalette palette = palette_or_light(ui);
    const PageViewState& state = start.state;
    const bool allowed = input_allowed(state);
    const Prepared& prepared = start.prepared;
    ImGui::PushID(static_cast<int>(salted(id_of("document"), tab.doc_id.value)));
    DrawContext dc{prepared, pages, palette, state, *document, requests.edit, view, tools, allowed, ui.time()};
    Rect visible;
    ContentPoint offset;
    PassResult pass = page_scroll_area(ui, tab, dc, start.scroll_delta, visible, offset);

    record_edge_state(view, prepared.layout, offset.y, visible.height(),
                      pass.on_screen.empty() ? std::nullopt : std::optional(pass.on_screen.front()));
    view.viewport = visible;
    show_pan_pointer(view.gesture, ui, prepared.view_rect);
    if (record_scroll_motion(view, offset, ui.time()))
        ui.request_repaint_after(milliseconds(static_cast<int>(kScrollSettleRepaintSeconds * 1000)));
    RasterDemand demand = demand_rasters(
        tab, view, DemandFrame{std::move(pass.wants), std::move(pass.on_screen), ui.time(), state.hand_tool, pages.size()});
    requests.dropped_tiles = std::move(demand.dropped_tiles);
    // The frame that asks for the held-back pages; an earlier request for a frame (the
    // start of a zoom that went on) may be all that was pending.
    if (demand.held_until)
        ui.request_repaint_after(
            milliseconds(static_cast<int>(std::ceil((*demand.held_until - ui.time()) * 1000.0)) + 1));
    run_tool_keys(ui, tools, state, requests.edit);
    if (pass.tools.repaint) ui.request_repaint_after(milliseconds(16));
    show_pointer_shape(pass.tools.shape);
    if (pass.tools.note) show_hover_note(*pass.tools.note);
    requests.find = find_bar_area(ui, palette, tab, state.search_panel_shown, prepared.view_rect);
    if (state.quick_bar && allowed) requests.quick_bar = quick_bar_area(ui, palette, *state.quick_bar, prepared.view_rect);
    requests.comments = std::move(pass.tools.comments);
    comments_after_pages(ui, tab, tools, state, *document, pages, prepared.view_rect, allowed, requests.comments,
                         requests.edit);
    if (state.camera_corners_tool)
        requests.camera = camera_bar_area(ui, palette, tab, prepared.view_rect, allowed && document->can_modify());
    const bool annotate = document->can_annotate() && !document->comments_hidden();
    if (allowed) requests.selection_action = selection_row_area(ui, palette, tab, annotate, prepared.view_rect);
    note_frame_counters(tab);
    ImGui::PopID();
    requests.link_to_follow = std::move(pass.tools.follow);
    requests.hover_note = std::move(pass.tools.note);
    requests.edit_queued = pass.tools.edit_queued;
    requests.field_properties = std::move(pass.tools.field_properties);
    requests.tools = std::move(pass.tools.asked);
    requests.menu = std::move(pass.tools.menu);
    return requests;
}

PageViewRequests page_view(PageViewApp& app, std::size_t tab_index, Context& ui) {
    return draw_view_pages(app, tab_index, ui, begin_page_view(app, tab_index, ui));
}

}  // namespace zantorel::gui::canvas
