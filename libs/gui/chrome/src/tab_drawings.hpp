// The tab strip's tabs as drawn in an earlier frame, one kept drawing per tab (by the
// tab's own key), replayed while nothing the tab's drawing depends on has changed: the
// fonts, the tab font, the theme's colours, the display scale, the icon textures and the
// draw list's flags for all tabs; the tab's place, label, icon, hover and press progress
// of its body and close square, and whether it is active, edited or under the pointer
// for each. Tabs not drawn in a frame are forgotten at the next one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/widgets/draw_replay.hpp"

namespace zantorel::gui::chrome {

class TabDrawings {
public:
    // What every tab's drawing depends on.
    struct Shared {
        std::uint64_t fonts_generation = 0;
        const void* font = nullptr;
        ThemePalette palette;
        float pixels_per_point = 1;
        std::size_t icon_textures = 0;
        int list_flags = 0;
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    // What one tab's drawing depends on.
    struct Look {
        Rect rect;
        std::string_view label;
        std::string_view icon;
        float hover = 0;
        float press = 0;
        float close_hover = 0;
        float close_press = 0;
        bool active = false;
        bool edited = false;
        bool hovered = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    // Starts a frame's tabs: every kept tab is dropped when `shared` changed, and the
    // tabs the last frame did not draw are dropped too.
    void start(const Shared& shared) {
        if (shared_ != shared) {
            shared_ = shared;
            tabs_.clear();
        }
        std::erase_if(tabs_, [&](const auto& entry) { return entry.second.frame != frame_; });
        ++frame_;
    }

    // Replays the drawing of tab `key` when it was kept with `look`, else runs `draw`
    // and keeps what it drew.
    template <class Draw>
    void draw(ImDrawList* list, std::uint64_t key, const Look& look, Draw draw) {
        Kept& kept = tabs_[key];
        kept.frame = frame_;
        if (kept.look == look && kept.drawing.replay(list)) return;
        kept.drawing.begin(list);
        draw();
        kept.drawing.end(list);  // a drawing that cannot be kept is drawn again next frame
        kept.label = look.label;
        kept.look = look;
        kept.look.label = kept.label;
        ++drawn_;
    }

    // How many tabs were drawn rather than replayed so far.
    std::size_t drawn() const noexcept { return drawn_; }

private:
    struct Kept {
        Look look;  // its label views `label`
        std::string label;
        DrawReplay drawing;
        std::uint64_t frame = 0;
    };
    Shared shared_;
    std::unordered_map<std::uint64_t, Kept> tabs_;
    std::uint64_t frame_ = 0;
    std::size_t drawn_ = 0;
};

}  // namespace zantorel::gui::chrome
