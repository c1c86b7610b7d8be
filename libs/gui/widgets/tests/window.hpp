// A plain window at the top-left corner for widget tests.
#pragma once

#include <functional>

#include <imgui.h>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::testwin {

inline std::function<void(Context&)> in_window(std::function<void(Context&)> body) {
    return [body = std::move(body)](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 600));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoDecoration);
        body(ctx);
        ImGui::End();
    };
}

}  // namespace zantorel::gui::testwin
