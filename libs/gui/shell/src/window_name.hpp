// The window's name as X11 window managers and tools read it.
#pragma once

#include <string>

struct SDL_Window;

namespace zantorel::gui::shell {

// When the process locale can't convert the title, SDL writes the X11 WM_NAME as STRING
// with the title's UTF-8 bytes, which readers take for Latin-1, and no _NET_WM_NAME at
// all. A title that is not plain ASCII is written again into both as UTF8_STRING,
// without the locale's help. Nothing happens outside X11.
void write_wm_name(SDL_Window* window, const std::string& title);

}  // namespace zantorel::gui::shell
