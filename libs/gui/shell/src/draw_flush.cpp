#include "draw_flush.hpp"

#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

namespace zantorel::gui::shell {

namespace {

void list_drawn(int index, int count, void*) {
    if (flush_after_draw_list(index, count)) glFlush();
}

}  // namespace

bool flush_after_draw_list(int index, int count) {
    return index >= 0 && index + 1 < count && (index + 1) % draw_lists_per_flush == 0;
}

void use_draw_flush() { ImGui_ImplOpenGL3_SetListDrawn(list_drawn, nullptr); }

}  // namespace zantorel::gui::shell
