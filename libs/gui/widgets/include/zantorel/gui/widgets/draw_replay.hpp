// A piece of drawing kept from one frame and added again to a later frame's draw list
// as it was: its vertices, indices and texture changes copied, without measuring,
// laying out or rasterising anything again. The caller decides when it is stale (a
// change of text, fonts, colours, position or state); the kept drawing only checks
// that the list draws with the same clip rectangle and base texture. Parts drawn under
// clip rectangles or textures of their own get them again when replayed.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace zantorel::gui {

class DrawReplay {
public:
    // Starts keeping what is added to `list` from now on (what was kept is dropped).
    void begin(const ImDrawList* list);
    // Ends keeping; answers whether the drawing since `begin` can be replayed (it added
    // no callback, no change of vertex offset, and left the list's texture and clip
    // rectangle as it found them). Nothing is kept when it answers false.
    bool end(const ImDrawList* list);
    // Adds the kept drawing to `list`; answers false, adding nothing, when nothing is
    // kept or the list's clip rectangle or texture differs from the recording's. The
    // indices as placed are kept too, so that the next replay at the same place in a
    // list copies them as they are.
    bool replay(ImDrawList* list);
    void clear();
    bool kept() const noexcept { return kept_; }
    std::size_t vertices() const noexcept { return vertices_.size(); }

private:
    // A run of indices drawn with one texture under one clip rectangle.
    struct Run {
        ImTextureID texture{};
        ImVec4 clip{};
        unsigned indices = 0;
    };
    struct Mark {
        int commands = 0;
        int indices = 0;
        int vertices = 0;
        ImVec4 clip{};
        ImTextureID texture{};
        unsigned vertex_offset = 0;
    };
    Mark start_{};
    bool recording_ = false;
    bool kept_ = false;
    std::vector<ImDrawVert> vertices_;
    std::vector<unsigned> indices_;  // relative to the first kept vertex
    std::vector<ImDrawIdx> placed_;  // `indices_` from `placed_base_` on
    std::optional<unsigned> placed_base_;
    std::vector<Run> runs_;
};

}  // namespace zantorel::gui
