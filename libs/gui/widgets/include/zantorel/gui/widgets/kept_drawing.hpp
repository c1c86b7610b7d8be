// A widget's drawing kept under its id from one frame to the next and replayed while
// everything it depends on is the same: the fonts, the theme's colours, the display
// scale, the icon textures and the draw list's flags, and the widget's own look (its
// place, hover and press progress, state flags and the texts and icon it shows).
// The widget still takes its place and senses the pointer in every frame: only the
// drawing is replayed.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/draw_replay.hpp"
#include "zantorel/gui/widgets/icons.hpp"

namespace zantorel::gui {

// What a widget's drawing depends on besides its texts.
struct LookSettings {
    std::uint64_t fonts_generation = 0;
    ThemePalette palette;
    float pixels_per_point = 1;
    std::size_t icon_textures = 0;
    int list_flags = 0;
    Rect rect;
    float hover = 0;
    float press = 0;
    std::uint32_t flags = 0;  // the widget's own state bits (selected, enabled, focus ring...)
    friend bool operator==(const LookSettings&, const LookSettings&) = default;

    // Compared field by field, the cheapest first: most widgets differ, if at all, in
    // their place or progress.
    bool same_as(const LookSettings& o) const {
        return rect == o.rect && hover == o.hover && press == o.press && flags == o.flags &&
               fonts_generation == o.fonts_generation && icon_textures == o.icon_textures &&
               list_flags == o.list_flags && pixels_per_point == o.pixels_per_point && palette == o.palette;
    }
};

// What a widget's drawing depends on.
struct WidgetLook {
    LookSettings settings;
    std::string_view text;
    std::string_view detail;
    std::string_view icon;
    friend bool operator==(const WidgetLook&, const WidgetLook&) = default;
};

// The look of a widget on `rect` drawn into `list` in this frame, with the widget's own
// state and texts.
inline WidgetLook widget_look(Context& ctx, const ImDrawList* list, Rect rect, float hover, float press,
                              std::uint32_t flags, std::string_view text = {}, std::string_view detail = {},
                              std::string_view icon = {}) {
    return {{ctx.fonts_generation(), palette_or_light(ctx), ctx.pixels_per_point(), icon_textures_made(ctx),
             static_cast<int>(list->Flags), rect, hover, press, flags},
            text, detail, icon};
}

namespace kept_detail {

// What a kept drawing was drawn with: the look, with its texts owned.
struct Kept {
    LookSettings settings;
    std::string text, detail, icon;
    DrawReplay drawing;

    bool drawn_with(const WidgetLook& look) const {
        return settings.same_as(look.settings) && text == look.text && detail == look.detail && icon == look.icon;
    }
    void keep(const WidgetLook& look) {
        settings = look.settings;
        text = look.text;
        detail = look.detail;
        icon = look.icon;
    }
};

}  // namespace kept_detail

// Replays the drawing kept under `id` when it was kept with `look`, else runs `draw`
// and keeps what it drew.
template <class Draw>
void draw_kept(Context& ctx, ImDrawList* list, WidgetId id, const WidgetLook& look, Draw draw) {
    kept_detail::Kept& kept = ctx.memory().get_or_insert_default<kept_detail::Kept>(id);
    if (kept.drawn_with(look) && kept.drawing.replay(list)) return;
    kept.drawing.begin(list);
    draw();
    kept.drawing.end(list);  // a drawing that cannot be kept is drawn again next frame
    kept.keep(look);
}

}  // namespace zantorel::gui
