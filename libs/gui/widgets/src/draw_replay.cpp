#include "zantorel/gui/widgets/draw_replay.hpp"

#include <algorithm>

namespace zantorel::gui {

namespace {

bool same_clip(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

}  // namespace

void DrawReplay::clear() {
    recording_ = false;
    kept_ = false;
    vertices_.clear();
    indices_.clear();
    placed_.clear();
    placed_base_.reset();
    runs_.clear();
}

void DrawReplay::begin(const ImDrawList* list) {
    clear();
    start_ = {list->CmdBuffer.Size, list->IdxBuffer.Size, list->VtxBuffer.Size, list->_CmdHeader.ClipRect,
              list->_CmdHeader.TextureId, list->_CmdHeader.VtxOffset};
    recording_ = true;
}

bool DrawReplay::end(const ImDrawList* list) {
    if (!recording_) return false;
    recording_ = false;
    const ImDrawCmdHeader& now = list->_CmdHeader;
    const bool unchanged_state = same_clip(now.ClipRect, start_.clip) && now.TextureId == start_.texture &&
                                 now.VtxOffset == start_.vertex_offset;
    const int first_vertex = start_.vertices;
    const int vertex_count = list->VtxBuffer.Size - first_vertex;
    if (!unchanged_state || vertex_count < 0 || vertex_count >= (1 << 16) || list->IdxBuffer.Size < start_.indices)
        return false;
    // The commands the drawing added to: the one open at `begin` and every later one.
    for (int c = std::max(start_.commands - 1, 0); c < list->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = list->CmdBuffer[c];
        if (cmd.UserCallback) {
            clear();
            return false;
        }
        const unsigned from = std::max<unsigned>(cmd.IdxOffset, static_cast<unsigned>(start_.indices));
        const unsigned to = cmd.IdxOffset + cmd.ElemCount;
        if (to <= from) continue;
        if (cmd.VtxOffset != start_.vertex_offset) {
            clear();
            return false;
        }
        for (unsigned i = from; i < to; ++i) {
            const long long vertex = static_cast<long long>(cmd.VtxOffset) + list->IdxBuffer[static_cast<int>(i)] -
                                     first_vertex;
            if (vertex < 0 || vertex >= vertex_count) {
                clear();
                return false;
            }
            indices_.push_back(static_cast<unsigned>(vertex));
        }
        if (!runs_.empty() && runs_.back().texture == cmd.TextureId && same_clip(runs_.back().clip, cmd.ClipRect))
            runs_.back().indices += to - from;
        else
            runs_.push_back({cmd.TextureId, cmd.ClipRect, to - from});
    }
    vertices_.assign(list->VtxBuffer.Data + first_vertex, list->VtxBuffer.Data + list->VtxBuffer.Size);
    kept_ = true;
    return true;
}

bool DrawReplay::replay(ImDrawList* list) {
    if (!kept_ || !same_clip(list->_CmdHeader.ClipRect, start_.clip) || list->_CmdHeader.TextureId != start_.texture)
        return false;
    if (vertices_.empty()) return true;
    // The vertices first, so that every run's indices count from the same base; a
    // drawing of one run takes its indices in the same reservation.
    const bool one_run = runs_.size() == 1 && runs_[0].texture == list->_CmdHeader.TextureId &&
                         same_clip(runs_[0].clip, list->_CmdHeader.ClipRect);
    list->PrimReserve(one_run ? static_cast<int>(runs_[0].indices) : 0, static_cast<int>(vertices_.size()));
    std::copy(vertices_.begin(), vertices_.end(), list->_VtxWritePtr);
    list->_VtxWritePtr += vertices_.size();
    const unsigned base = list->_VtxCurrentIdx;
    list->_VtxCurrentIdx += static_cast<unsigned>(vertices_.size());
    // A drawing replayed where it was last replayed copies the indices placed then.
    if (!placed_base_ || *placed_base_ != base) {
        placed_.resize(indices_.size());
        for (std::size_t i = 0; i < indices_.size(); ++i) placed_[i] = static_cast<ImDrawIdx>(base + indices_[i]);
        placed_base_ = base;
    }
    const ImDrawIdx* next = placed_.data();
    if (one_run) {
        std::copy(next, next + runs_[0].indices, list->_IdxWritePtr);
        list->_IdxWritePtr += runs_[0].indices;
        return true;
    }
    for (const Run& run : runs_) {
        // A run under a clip rectangle of its own gets that rectangle as it was, already
        // narrowed to the one around it.
        const bool other_clip = !same_clip(run.clip, list->_CmdHeader.ClipRect);
        if (other_clip) list->PushClipRect(ImVec2(run.clip.x, run.clip.y), ImVec2(run.clip.z, run.clip.w), false);
        const bool other_texture = run.texture != list->_CmdHeader.TextureId;
        if (other_texture) list->PushTextureID(run.texture);
        list->PrimReserve(static_cast<int>(run.indices), 0);
        std::copy(next, next + run.indices, list->_IdxWritePtr);
        list->_IdxWritePtr += run.indices;
        next += run.indices;
        if (other_texture) list->PopTextureID();
        if (other_clip) list->PopClipRect();
    }
    return true;
}

}  // namespace zantorel::gui
