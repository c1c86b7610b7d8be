// Questions about the last frame's draw data: which colours were drawn and where.
#pragma once

#include <algorithm>
#include <cfloat>
#include <optional>

#include <imgui.h>

#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::probe {

// The bounds of the vertices of colour `c` (the toolkit's straight form of a palette
// colour), or none when nothing was drawn in it.
inline std::optional<Rect> colour_bounds(Color32 c) {
    const ImU32 want = to_toolkit(c);
    const ImDrawData* d = ImGui::GetDrawData();
    if (!d || !d->Valid) return std::nullopt;
    Rect r{{FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}};
    bool any = false;
    for (int l = 0; l < d->CmdListsCount; ++l)
        for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
            if (v.col == want) {
                any = true;
                r.min.x = std::min(r.min.x, v.pos.x);
                r.min.y = std::min(r.min.y, v.pos.y);
                r.max.x = std::max(r.max.x, v.pos.x);
                r.max.y = std::max(r.max.y, v.pos.y);
            }
    if (!any) return std::nullopt;
    return r;
}

inline bool drawn(Color32 c) { return colour_bounds(c).has_value(); }

}  // namespace zantorel::gui::probe
