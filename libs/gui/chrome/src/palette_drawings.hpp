// The command palette's rows as drawn in an earlier frame, one kept drawing per row,
// replayed while nothing the row's drawing depends on has changed: the rows (a new
// filtering), the fonts, the theme's colours, the display scale, the icon textures and
// the draw list's flags for all rows; the row's place, hover and press progress and
// whether it is selected for each.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/gui/widgets/draw_replay.hpp"

namespace zantorel::gui::chrome {

class PaletteRowDrawings {
public:
    // A row is drawn in two parts: its fill and texts in the font atlas, its icon in
    // the icon's own texture.
    enum class Part : std::uint8_t { FillAndTexts, Icon };
    // What every row's drawing depends on.
    struct Shared {
        std::size_t filtering = 0;
        std::uint64_t fonts_generation = 0;
        const void* label_font = nullptr;
        const void* detail_font = nullptr;
        ThemePalette palette;
        float pixels_per_point = 1;
        std::size_t icon_textures = 0;
        int list_flags = 0;
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    // What one row's drawing depends on besides its texts.
    struct Look {
        Rect rect;
        float hover = 0;
        float press = 0;
        bool selected = false;
        friend bool operator==(const Look&, const Look&) = default;
    };

    // Starts a frame's rows: every kept row is dropped when `shared` changed.
    void start(const Shared& shared, std::size_t rows) {
        if (shared_ != shared) {
            shared_ = shared;
            rows_.clear();
        }
        rows_.resize(rows);
    }

    // Replays the part of row `i` when it was kept with `look`, else runs `draw` and
    // keeps what it drew.
    template <class Draw>
    void draw(ImDrawList* list, std::size_t i, Part part, const Look& look, Draw draw) {
        Kept& kept = rows_[i].parts[static_cast<std::size_t>(part)];
        if (kept.look == look && kept.drawing.replay(list)) return;
        kept.drawing.begin(list);
        draw();
        kept.drawing.end(list);  // a drawing that cannot be kept is drawn again next frame
        kept.look = look;
        ++drawn_;
    }

    // How many row parts were drawn rather than replayed so far.
    std::size_t drawn() const noexcept { return drawn_; }

private:
    struct Kept {
        Look look;
        DrawReplay drawing;
    };
    struct Row {
        std::array<Kept, 2> parts;
    };
    Shared shared_;
    std::vector<Row> rows_;
    std::size_t drawn_ = 0;
};

}  // namespace zantorel::gui::chrome
