// A kept drawing added again to a later frame: the same triangles with the same
// textures wherever the list stands, and refused where it would come out differently.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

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
         false},
        {"a texture left pushed", [](ImDrawList* l) { l->PushTextureID(icon_texture); }, false},
    };
    Harness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.frame(in_window([&](Context&) {
            ImDrawList* list = ImGui::GetWindowDrawList();
            DrawReplay kept;
            kept.begin(list);
            c.draw(list);
            EXPECT_EQ(kept.end(list), c.kept);
            EXPECT_EQ(kept.kept(), c.kept);
            if (list->_TextureIdStack.Size > 1) list->PopTextureID();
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
