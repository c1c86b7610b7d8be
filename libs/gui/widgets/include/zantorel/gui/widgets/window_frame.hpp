// A toolkit window's background and outer border, drawn by us and kept between frames.
// The toolkit draws them for every window in every frame, rounded corners and all; for a
// window begun with ImGuiWindowFlags_NoBackground it draws neither and changes nothing
// else. Right after such a window's Begin, `draw` adds what the toolkit would have added,
// where it would have: first in the window's list, under the screen's clip rectangle.
// Only for windows without a title bar, collapsing or resize borders, which draw nothing
// else among those decorations.
#pragma once

#include <imgui.h>

#include "zantorel/gui/widgets/draw_replay.hpp"

namespace zantorel::gui {

class KeptWindowFrame {
public:
    void draw();

private:
    struct Look {
        ImVec2 pos, size;
        float rounding = 0, border = 0;
        ImU32 fill = 0, outline = 0;
        ImVec4 screen{};
        int list_flags = 0;
        bool operator==(const Look& o) const;
    };
    Look look_;
    DrawReplay drawing_;
};

}  // namespace zantorel::gui
