// A kept drawing added again to a later frame: the same triangles with the same
// textures wherever the list stands, and refused where it would come out differently.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "window.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/draw_replay.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;
using testwin::in_window;

const ImTextureID icon_texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(0x77));

// The triangle corners drawn since index `from`, each with its command's texture.
using Corner = std::tuple<float, float, float, float, ImU32, ImTextureID>;
std::vector<Corner> corners_since(const ImDrawList* list, int from) {
    std::vector<Corner> out;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const int at = static_cast<int>(cmd.IdxOffset + i);
            if (at < from) continue;
            const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[at])];
            out.emplace_back(v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col, cmd.TextureId);
        }
    return out;
}

// Text, an image in its own texture and a rounded fill, as a row of a list draws them.
void draw_row(ImDrawList* list) {
    list->AddRectFilled(ImVec2(10, 10), ImVec2(200, 40), IM_COL32(200, 200, 220, 255), 6);
    list->AddImage(icon_texture, ImVec2(14, 16), ImVec2(30, 32), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
    list->AddText(ImVec2(40, 18), IM_COL32(20, 20, 20, 255), "Rotate pages \xE2\x80\xA6");
}

TEST(DrawReplay, AddsTheSameTrianglesAndTexturesWhereverTheListStands) {
    Harness h;
    DrawReplay kept;
    std::vector<Corner> recorded, replayed;
    int commands_drawn = 0, commands_replayed = 0;
    h.frame(in_window([&](Context&) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int from = list->IdxBuffer.Size, commands = list->CmdBuffer.Size;
        kept.begin(list);
        draw_row(list);
        EXPECT_TRUE(kept.end(list));
        recorded = corners_since(list, from);
        commands_drawn = list->CmdBuffer.Size - commands;
    }));
    h.frame(in_window([&](Context&) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddLine(ImVec2(0, 100), ImVec2(300, 120), IM_COL32(255, 0, 0, 255), 3);  // the list stands elsewhere
        const int from = list->IdxBuffer.Size, commands = list->CmdBuffer.Size;
        EXPECT_TRUE(kept.replay(list));
        replayed = corners_since(list, from);
        commands_replayed = list->CmdBuffer.Size - commands;
        list->AddRectFilled(ImVec2(0, 200), ImVec2(10, 210), IM_COL32_WHITE);  // drawing goes on after it
        EXPECT_EQ(list->_CmdHeader.TextureId, ImGui::GetIO().Fonts->TexID);
    }));
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(replayed, recorded);
    EXPECT_EQ(commands_replayed, commands_drawn) << "the image breaks the commands as drawing it did";
    EXPECT_GT(kept.vertices(), 0u);
}

// The triangle corners drawn since index `from`, each with its command's clip rectangle
// and texture.
using ClippedCorner = std::tuple<float, float, ImU32, float, float, float, float, ImTextureID>;
std::vector<ClippedCorner> clipped_corners_since(const ImDrawList* list, int from) {
    std::vector<ClippedCorner> out;
    for (const ImDrawCmd& cmd : list->CmdBuffer)
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const int at = static_cast<int>(cmd.IdxOffset + i);
            if (at < from) continue;
            const ImDrawVert& v = list->VtxBuffer[static_cast<int>(cmd.VtxOffset + list->IdxBuffer[at])];
            out.emplace_back(v.pos.x, v.pos.y, v.col, cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w,
                             cmd.TextureId);
        }
    return out;
}

TEST(DrawReplay, PartsUnderClipRectanglesOfTheirOwnComeBackUnderThem) {
    // A field's fill, its text cut at the field's end (a rectangle narrowed to the
    // window's) with an icon inside it, then a shortcut under a second rectangle.
    auto draw = [](ImDrawList* list) {
        list->AddRectFilled(ImVec2(10, 10), ImVec2(300, 42), IM_COL32(240, 240, 240, 255), 16);
        list->PushClipRect(ImVec2(40, 10), ImVec2(120, 42), true);
        list->AddText(ImVec2(44, 18), IM_COL32(90, 90, 90, 255), "Find tools and commands");
        list->AddImage(icon_texture, ImVec2(100, 16), ImVec2(116, 32));
        list->PopClipRect();
        list->PushClipRect(ImVec2(250, 10), ImVec2(400, 42), true);
        list->AddText(ImVec2(254, 18), IM_COL32(90, 90, 90, 255), "Ctrl+K");
        list->PopClipRect();
    };
    Harness h;
    DrawReplay kept;
    std::vector<ClippedCorner> recorded, replayed;
    h.frame(in_window([&](Context&) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int from = list->IdxBuffer.Size;
        kept.begin(list);
        draw(list);
        ASSERT_TRUE(kept.end(list));
        recorded = clipped_corners_since(list, from);
    }));
    h.frame(in_window([&](Context&) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddImage(icon_texture, ImVec2(0, 0), ImVec2(8, 8));  // the list stands elsewhere
        const ImVec4 clip = list->_CmdHeader.ClipRect;
        const int clips = list->_ClipRectStack.Size, from = list->IdxBuffer.Size;
        ASSERT_TRUE(kept.replay(list));
        replayed = clipped_corners_since(list, from);
        const ImVec4 after = list->_CmdHeader.ClipRect;
        EXPECT_TRUE(after.x == clip.x && after.y == clip.y && after.z == clip.z && after.w == clip.w)
            << "the list's own clip rectangle is back after the replay";
        EXPECT_EQ(list->_ClipRectStack.Size, clips);
    }));
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(replayed, recorded);
    // The text was cut at the field's end, which lies inside the window: its rectangle
    // is not the window's.
    const auto narrowed = std::count_if(recorded.begin(), recorded.end(), [](const ClippedCorner& c) {
        return std::get<3>(c) == 40 && std::get<5>(c) == 120;
    });
    EXPECT_GT(narrowed, 0);
}

TEST(DrawReplay, RefusesWhatWouldComeOutDifferently) {
    struct Case {
        const char* name;
        void (*draw)(ImDrawList*);
        bool kept;
    };
    const Case cases[] = {
        {"plain drawing", [](ImDrawList* l) { draw_row(l); }, true},
        {"nothing drawn", [](ImDrawList*) {}, true},
        {"a callback", [](ImDrawList* l) { l->AddCallback([](const ImDrawList*, const ImDrawCmd*) {}, nullptr); }, false},
        {"a clip rectangle of its own",
         [](ImDrawList* l) {
             l->PushClipRect(ImVec2(0, 0), ImVec2(50, 50));
             draw_row(l);
             l->PopClipRect();
         },
         true},
        {"a texture left pushed", [](ImDrawList* l) { l->PushTextureID(icon_texture); }, false},
        {"a clip rectangle left pushed", [](ImDrawList* l) { l->PushClipRect(ImVec2(0, 0), ImVec2(50, 50)); }, false},
    };
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.frame(in_window([&](Context&) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int textures = list->_TextureIdStack.Size, clips = list->_ClipRectStack.Size;
            DrawReplay kept;
            kept.begin(list);
            c.draw(list);
            EXPECT_EQ(kept.end(list), c.kept);
            EXPECT_EQ(kept.kept(), c.kept);
            while (list->_TextureIdStack.Size > textures) list->PopTextureID();
            while (list->_ClipRectStack.Size > clips) list->PopClipRect();
            const int before = list->IdxBuffer.Size;
            EXPECT_EQ(kept.replay(list), c.kept);
            if (!c.kept) {
                EXPECT_EQ(list->IdxBuffer.Size, before) << "a refused replay adds nothing";
            }
        }));
    }
    // A kept drawing is not replayed under another clip rectangle.
    h.frame(in_window([&](Context&) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        DrawReplay kept;
        kept.begin(list);
        draw_row(list);
        ASSERT_TRUE(kept.end(list));
        list->PushClipRect(ImVec2(0, 0), ImVec2(20, 20));
        const int before = list->IdxBuffer.Size;
        EXPECT_FALSE(kept.replay(list));
        EXPECT_EQ(list->IdxBuffer.Size, before);
        list->PopClipRect();
        EXPECT_TRUE(kept.replay(list));
    }));
}

}  // namespace
}  // namespace zantorel::gui
