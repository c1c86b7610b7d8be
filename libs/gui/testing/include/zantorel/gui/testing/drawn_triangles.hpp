// The triangles a frame drew into the draw lists of chosen windows, with the pixels of
// the textures they read, so that two frames' drawings compare by what they show.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::testing {

// One drawn triangle corner: where, from which texture pixels, in which colour.
struct Corner {
    float x = 0, y = 0, u = 0, v = 0;
    ImU32 colour = 0;
    std::size_t texture = 0;  // the texture's pixels, as an index into `Drawing::textures`
    friend bool operator==(const Corner&, const Corner&) = default;
};

struct Drawing {
    std::vector<Corner> corners;
    std::vector<std::vector<std::uint8_t>> textures;  // pixels of the textures in order of first use
    bool operator==(const Drawing& o) const {
        if (corners.size() != o.corners.size()) return false;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            Corner a = corners[i], b = o.corners[i];
            if (textures[a.texture] != o.textures[b.texture]) return false;
            a.texture = b.texture = 0;
            if (a != b) return false;
        }
        return true;
    }
};

// The last frame's triangles, in drawing order, of the windows whose names `window` accepts.
inline Drawing drawn_triangles(Harness& h, const std::function<bool(std::string_view)>& window) {
    Drawing out;
    const ImDrawData* data = h.draw_data();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        if (!window(list->_OwnerName ? list->_OwnerName : "")) continue;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            std::vector<std::uint8_t> pixels{1};  // the font atlas
            if (const auto* t = h.textures().find(cmd.TextureId)) pixels = t->rgba;
            out.textures.push_back(pixels);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const ImDrawVert& v = list->VtxBuffer[static_cast<int>(
                    cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)])];
                out.corners.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col, out.textures.size() - 1});
            }
        }
    }
    return out;
}

}  // namespace zantorel::gui::testing
