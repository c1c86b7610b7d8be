#include "zantorel/gui/widgets/shared_controls.hpp"

#include <charconv>

#include <imgui.h>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

// One decimal, the nearest value (an exact tie to the even digit), a full stop as the
// decimal point whatever the locale.
std::string one_decimal(double value, std::string_view unit) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, ec == std::errc() ? end : buffer) + std::string(unit);
}

// Each channel (alpha included) times `t`, plus 0.5, clamped and truncated.
Color32 faded(Color32 c, float t) {
    auto f = [t](std::uint8_t v) {
        const float x = static_cast<float>(v) * t + 0.5f;
        return static_cast<std::uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x);
    };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

}  // namespace

Response selectable_tab(Context& ctx, std::string_view text, bool selected) {
    const ThemePalette p = palette_or_light(ctx);
    const FontId font{13.5f, selected ? "semibold" : "medium"};
    const Vec2 size = measure(ctx, font, text);
    const WidgetId id = scoped_id("selectable-tab", text);
    Response r = allocate(ctx, {size.x + 22, 48}, Sense::Click, id);
    report_widget(ctx, r, WidgetRole::SelectableLabel, text, selected);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const Rect back{{r.rect.min.x + 2, r.rect.min.y + 9}, {r.rect.max.x - 2, r.rect.max.y - 9}};
        if (!selected) {
            paint_chrome_fill(ctx, list, progress, back, control_radius, false);
        } else if (progress.press > 0.01f) {
            list->AddRectFilled(to_toolkit(back.min), to_toolkit(back.max),
                                to_toolkit(faded(colour(p, Swatch::Pressed), progress.press)), control_radius);
        }
        const Vec2 centre{(r.rect.min.x + r.rect.max.x) / 2, (r.rect.min.y + r.rect.max.y) / 2 + progress.press};
        paint_text(ctx, list, {centre.x - size.x / 2, centre.y - size.y / 2}, font,
                   colour(p, selected ? Swatch::Text : Swatch::TextSecondary), text);
        if (selected) {
            const Rect line{{r.rect.min.x + 10, r.rect.max.y - 2}, {r.rect.max.x - 10, r.rect.max.y}};
            list->AddRectFilled(to_toolkit(line.min), to_toolkit(line.max), to_toolkit(colour(p, Swatch::Accent)), 1,
                                ImDrawFlags_RoundCornersTop);
        }
    }
    hand_cursor_on_hover(r);
    return r;
}

FontId semibold_font(float size) { return {size, "semibold"}; }

std::string format_byte_size(std::uint64_t bytes) {
    if (bytes < 1024) return i18n::tr_plural(i18n::current_language(), bytes, "{n} byte", "{n} bytes");
    if (bytes < 1'048'576) return one_decimal(static_cast<double>(bytes) / 1024.0, " KB");
    return one_decimal(static_cast<double>(bytes) / 1'048'576.0, " MB");
}

std::optional<engine::DocId> find_open_document_by_path(std::span<const engine::DocId> tabs,
                                                        const engine::Engine& engine, std::string_view path) {
    for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
        const engine::OpenDocument* doc = engine.document(*it);
        if (doc && doc->path() && *doc->path() == path) return *it;
    }
    return std::nullopt;
}

void revert_confirmation_buttons(Context& ctx, bool& confirm, bool& close) {
    if (action_button(ctx, i18n::tr("Revert"), true).clicked) confirm = close = true;
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Cancel"), false).clicked) close = true;
}

}  // namespace zantorel::gui
