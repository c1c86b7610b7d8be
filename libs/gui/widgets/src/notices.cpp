#include "zantorel/gui/widgets/notices.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

constexpr float bottom_margin = 28;
constexpr float bar_seconds = 0.3f;

struct OverlayColours {
    Color32 background;
    Color32 text;
};

// Inverted with respect to the theme.
OverlayColours overlay_colours(Context& ctx) {
    const std::optional<ThemePalette> p = theme_palette(ctx);
    if (p && p->dark) return {Color32::rgb(236, 236, 239), Color32::rgb(34, 34, 38)};
    return {Color32::rgb(42, 42, 47), Color32::rgb(255, 255, 255)};
}

Color32 rgb_scaled(Color32 c, float factor) {
    const Color32 s = scale_channels(c, factor);
    return {s.r, s.g, s.b, c.a};
}

// A value that moves linearly towards its target over `seconds`; instant with motion off.
struct AnimatedValue {
    float from = 0;
    float to = 0;
    double start = 0;
};

float animate_value(Context& ctx, WidgetId id, float target, float seconds) {
    const double now = ctx.time();
    AnimatedValue* a = ctx.memory().peek<AnimatedValue>(id) ? &ctx.memory().get_or_insert_default<AnimatedValue>(id) : nullptr;
    const float motion = ctx.style().animation_time > 0 ? seconds : 0;
    if (!a) {
        ctx.memory().insert(id, AnimatedValue{target, target, now});
        return target;
    }
    auto current = [&] {
        if (motion <= 0) return a->to;
        const float t = std::clamp(static_cast<float>((now - a->start) / motion), 0.0f, 1.0f);
        return a->from + (a->to - a->from) * t;
    };
    if (a->to != target) {
        const float shown = current();
        *a = {shown, target, now};
    }
    const float value = current();
    if (value != a->to) ctx.request_repaint();
    return value;
}

// An overlay window on top of everything, fixed with its bottom centre at `anchor`.
bool begin_overlay(const char* name, Vec2 anchor, Vec2 padding, float rounding, Color32 background) {
    ImGui::SetNextWindowPos(to_toolkit(anchor), ImGuiCond_Always, ImVec2(0.5f, 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, to_toolkit(padding));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit_vec4(background));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoMove;
    const bool open = ImGui::Begin(name, nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    // Above windows and menus, as the tooltip layer is.
    if (ImGuiWindow* w = ImGui::GetCurrentWindow()) ImGui::BringWindowToDisplayFront(w);
    return open;
}

}  // namespace

float notice_content_width(float screen_width) { return std::max(std::min(screen_width - 64, 340.0f), 160.0f); }

float clamp_fraction(float fraction) { return std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f); }

float toast_bottom_distance(bool notice_present, std::optional<float> notice_height) {
    if (notice_present && notice_height && *notice_height > 0) return *notice_height + bottom_margin + 10;
    return bottom_margin;
}

bool progress_notice_bar(Context& ctx, const std::optional<ProgressNotice>& notice) {
    if (!notice) return false;
    const ThemePalette palette = palette_or_light(ctx);
    const Rect screen = ctx.input().screen_rect;
    const OverlayColours c = overlay_colours(ctx);
    const float target = clamp_fraction(notice->fraction);
    const float shown = animate_value(ctx, id_of("progress-notice-bar"), target, bar_seconds);
    bool cancelled = false;

    const Vec2 anchor{(screen.min.x + screen.max.x) / 2, screen.max.y - bottom_margin};
    if (begin_overlay("progress-notice", anchor, {16, 12}, 10, c.background)) {
        const float width = notice_content_width(screen.width());
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Vec2 origin = from_toolkit(ImGui::GetCursorScreenPos());
        // Header: the label on the left, the percentage on the right.
        const FontId label_font = ctx.style().text_font(TextStyle::Body);
        const FontId percent_font{12, "medium"};
        const std::string percent = std::to_string(static_cast<int>(std::lround(shown * 100))) + "%";
        const Vec2 percent_size = measure(ctx, percent_font, percent);
        const float label_width = std::max(0.0f, width - percent_size.x - 8);
        const std::string label = elide_to_width(ctx, label_font, notice->text, label_width).value_or("");
        const float header = std::max(line_height(ctx, label_font), percent_size.y);
        paint_text(ctx, list, origin, label_font, c.text, label);
        paint_text(ctx, list, {origin.x + width - percent_size.x, origin.y + (header - percent_size.y) / 2}, percent_font,
                   rgb_scaled(c.text, 0.7f), percent);
        ImGui::Dummy(ImVec2(width, header));
        ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
        // The bar: its track, the filled part and, with motion on, a moving shine.
        Response track = allocate(ctx, {width, 6}, Sense::Hover, id_of("progress-notice-track"));
        report_widget(ctx, track, WidgetRole::ProgressIndicator, notice->text, std::nullopt, target * 100.0);
        const Rect t = track.rect;
        list->AddRectFilled(to_toolkit(t.min), to_toolkit(t.max), to_toolkit(scale_channels(c.text, 0.18f)), 3);
        const float filled = t.width() * shown;
        if (filled > 0.5f) {
            const Rect fill{t.min, {t.min.x + filled, t.max.y}};
            list->AddRectFilled(to_toolkit(fill.min), to_toolkit(fill.max), to_toolkit(colour(palette, Swatch::Accent)), 3);
            if (ctx.style().animation_time > 0) {
                const float offset = std::fmod(static_cast<float>(ctx.time()) * 160.0f, filled + 48);
                const float opacity[3] = {0.10f, 0.22f, 0.10f};
                list->PushClipRect(to_toolkit(fill.min), to_toolkit(fill.max), true);
                for (int i = 0; i < 3; ++i) {
                    const float x = t.min.x - 48 + offset + 16.0f * static_cast<float>(i);
                    list->AddRectFilled(ImVec2(x, t.min.y), ImVec2(x + 16, t.max.y),
                                        to_toolkit(Color32::rgb(255, 255, 255).scaled_alpha(opacity[i])));
                }
                list->PopClipRect();
            }
        }
        if (notice->cancellable) {
            ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
            const FontId cancel_font{12.5f, "medium"};
            const std::string_view cancel_text = i18n::tr("Cancel");
            const Vec2 size = measure(ctx, cancel_font, cancel_text);
            ImGui::SetCursorScreenPos(ImVec2(origin.x + width - size.x, ImGui::GetCursorScreenPos().y));
            Response cancel = allocate(ctx, size, Sense::Click, id_of("progress-notice-cancel"));
            report_widget(ctx, cancel, WidgetRole::Button, cancel_text);
            paint_text(ctx, list, cancel.rect.min, cancel_font, c.text, cancel_text);
            hand_cursor_on_hover(cancel);
            if (cancel.clicked) {
                cancelled = true;
                if (notice->cancel) notice->cancel->store(true);
            }
        }
        ctx.memory().insert(id_of("progress-notice-height"), ImGui::GetWindowHeight());
    }
    ImGui::End();
    ctx.request_repaint_after(std::chrono::milliseconds(33));
    return cancelled;
}

void toast_overlay(Context& ctx, ToastState& toast, bool notice_present) {
    if (!toast.text) return;
    const double now = ctx.time();
    if (toast.first_drawn == 0) toast.first_drawn = now;
    if (now - toast.first_drawn > toast_seconds) {
        toast.text.reset();
        toast.first_drawn = 0;
        return;
    }
    const Rect screen = ctx.input().screen_rect;
    const OverlayColours c = overlay_colours(ctx);
    const float distance = toast_bottom_distance(notice_present, ctx.memory().get<float>(id_of("progress-notice-height")));
    const Vec2 anchor{(screen.min.x + screen.max.x) / 2, screen.max.y - distance};
    if (begin_overlay("toast", anchor, {16, 10}, 8, c.background)) {
        const float width = std::clamp(screen.width() - 64, 1.0f, 560.0f);
        ctx.note_text(*toast.text);
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(c.text));
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(toast.text->data(), toast.text->data() + toast.text->size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    }
    ImGui::End();
    ctx.request_repaint_after(std::chrono::milliseconds(100));
}

}  // namespace zantorel::gui
