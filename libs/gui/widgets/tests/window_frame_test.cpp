// A window's background and border drawn and kept by us against the toolkit's own.
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/window_frame.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

// A window's draw list as plain values: every vertex, index and command.
std::vector<std::string> list_of(const char* window) {
    std::vector<std::string> out;
    const ImDrawList* list = ImGui::FindWindowByName(window)->DrawList;
    char line[256];
    for (const ImDrawCmd& c : list->CmdBuffer) {
        std::snprintf(line, sizeof line, "cmd %g %g %g %g tex %p vtx %u idx %u n %u", c.ClipRect.x, c.ClipRect.y,
                      c.ClipRect.z, c.ClipRect.w, c.TextureId, c.VtxOffset, c.IdxOffset, c.ElemCount);
        out.push_back(line);
    }
    for (const ImDrawVert& v : list->VtxBuffer) {
        std::snprintf(line, sizeof line, "v %a %a %a %a %08X", v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col);
        out.push_back(line);
    }
    for (ImDrawIdx i : list->IdxBuffer) out.push_back("i " + std::to_string(i));
    return out;
}

TEST(KeptWindowFrame, DrawsWhatTheToolkitDrawsForTheWindowFrameByFrame) {
    // Frames of one window: its place, rounding, border, background colour and the
    // style's alpha; equal frames in a row replay the kept drawing.
    struct Shape {
        ImVec2 pos;
        float rounding, border;
        ImVec4 fill;
        float alpha;
    };
    const ImVec4 white(1, 1, 1, 1), tinted(0.9f, 0.95f, 1, 0.97f);
    const Shape frames[] = {
        {{100, 50}, 12, 1, white, 1},  {{100, 50}, 12, 1, white, 1},  {{100, 50}, 12, 1, white, 1},
        {{130.5f, 70}, 12, 1, white, 1}, {{130.5f, 70}, 12, 1, white, 1}, {{130.5f, 70}, 0, 1, white, 1},
        {{130.5f, 70}, 6, 0, white, 1}, {{130.5f, 70}, 6, 0, white, 1}, {{130.5f, 70}, 6, 2, tinted, 1},
        {{130.5f, 70}, 6, 2, tinted, 0.5f}, {{130.5f, 70}, 6, 2, tinted, 0.5f},
    };
    Harness ours, toolkit;
    KeptWindowFrame kept;
    auto window = [&](const Shape& s, bool by_us) {
        return [&, by_us](Context&) {
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, s.alpha);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, s.rounding);
            ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, s.border);
            ImGui::PushStyleColor(ImGuiCol_WindowBg, s.fill);
            ImGui::SetNextWindowPos(s.pos);
            ImGui::SetNextWindowSize(ImVec2(400, 0));
            ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize;
            ImGui::Begin("framed", nullptr, by_us ? flags | ImGuiWindowFlags_NoBackground : flags);
            if (by_us) kept.draw();
            ImGui::PopStyleColor();
            ImGui::PopStyleVar(3);
            ImGui::Button("inside", ImVec2(380, 30));
            ImGui::Separator();
            ImGui::Text("and below");
            ImGui::End();
        };
    };
    int n = 0;
    for (const Shape& s : frames) {
        SCOPED_TRACE(n++);
        ours.frame(window(s, true));
        const std::vector<std::string> got = list_of("framed");
        toolkit.frame(window(s, false));
        EXPECT_EQ(got, list_of("framed"));
    }
}

}  // namespace
}  // namespace zantorel::gui
