// Child windows begun through our layer against the toolkit's own BeginChild.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

// What a frame leaves of the child windows it began, in the order they were begun.
struct Child {
    std::string name;
    ImGuiID id = 0, child_id = 0;
    ImGuiWindowFlags flags = 0;
    ImVec2 pos, size, parent_cursor;
    int auto_fit = 0;
    float border = 0;
    bool visible = false;
    bool operator==(const Child& o) const {
        return name == o.name && id == o.id && child_id == o.child_id && flags == o.flags && pos.x == o.pos.x &&
               pos.y == o.pos.y && size.x == o.size.x && size.y == o.size.y && parent_cursor.x == o.parent_cursor.x &&
               parent_cursor.y == o.parent_cursor.y && auto_fit == o.auto_fit && border == o.border &&
               visible == o.visible;
    }
};

// A child to begin: by text, or by id when `text` is empty.
struct Begin {
    std::string text;
    ImGuiID id = 0;
    ImVec2 size;
    bool border = false;
    ImGuiWindowFlags flags = 0;
};

using Beginner = std::function<bool(const Begin&)>;

std::vector<Child> frame(Harness& h, const std::vector<std::vector<Begin>>& parents, const Beginner& begin) {
    std::vector<Child> out;
    h.frame([&](Context&) {
        for (std::size_t p = 0; p < parents.size(); ++p) {
            ImGui::SetNextWindowPos(ImVec2(10.0f * p, 20.0f * p));
            ImGui::SetNextWindowSize(ImVec2(600, 400));
            ImGui::Begin(("parent " + std::to_string(p)).c_str(), nullptr,
                         p % 2 ? ImGuiWindowFlags_NoMove : ImGuiWindowFlags_None);
            for (const Begin& b : parents[p]) {
                Child c;
                c.visible = begin(b);
                ImGuiWindow* w = ImGui::GetCurrentWindow();
                c.name = w->Name;
                c.id = w->ID;
                c.child_id = w->ChildId;
                c.flags = w->Flags;
                c.pos = w->Pos;
                c.size = w->Size;
                c.auto_fit = w->AutoFitChildAxises;
                c.border = w->WindowBorderSize;
                ImGui::Text("inside");
                ImGui::EndChild();
                c.parent_cursor = ImGui::GetCurrentWindow()->DC.CursorPos;
                out.push_back(c);
            }
            ImGui::End();
        }
    });
    return out;
}

TEST(ChildWindow, BegunUnderTheNameIdAndShapeTheToolkitGivesIt) {
    const Beginner ours = [](const Begin& b) {
        return b.text.empty() ? begin_child(b.id, b.size, b.border, b.flags)
                              : begin_child(b.text.c_str(), b.size, b.border, b.flags);
    };
    const Beginner toolkit = [](const Begin& b) {
        return b.text.empty() ? ImGui::BeginChild(b.id, b.size, b.border, b.flags)
                              : ImGui::BeginChild(b.text.c_str(), b.size, b.border, b.flags);
    };
    // The same texts and ids under two parents, a child begun twice in one frame, sizes
    // that fill the room left, and more children than names are kept for.
    std::vector<Begin> first = {
        {"tabs", 0, {200, 30}},
        {"", 0x1234ABCD, {0, 0}, true},
        {"tabs", 0, {-20, 50}, false, ImGuiWindowFlags_NoScrollbar},
        {"body", 0, {120, -100}, true, ImGuiWindowFlags_NoBackground},
    };
    std::vector<Begin> second = {{"tabs", 0, {300, 40}}, {"", 0x1234ABCD, {50, 60}}};
    std::vector<Begin> many;
    for (int i = 0; i < 80; ++i) many.push_back({i % 2 ? "" : "row " + std::to_string(i), 0x100u + i, {40, 10}});
    const std::vector<std::vector<Begin>> layouts[] = {{first, second}, {first, second, many}, {second, first}};
    Harness a, b;
    for (const auto& parents : layouts) {
        for (int i = 0; i < 3; ++i) {
            const std::vector<Child> got = frame(a, parents, ours);
            const std::vector<Child> want = frame(b, parents, toolkit);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t c = 0; c < got.size(); ++c) EXPECT_TRUE(got[c] == want[c]) << want[c].name;
        }
    }
}

}  // namespace
}  // namespace zantorel::gui
