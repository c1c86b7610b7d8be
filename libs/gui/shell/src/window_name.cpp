#include "window_name.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace zantorel::gui::shell {

void write_wm_name(SDL_Window* window, const std::string& title) {
    const bool ascii = std::ranges::all_of(title, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !window) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    for (Atom name : {XA_WM_NAME, XInternAtom(display, "_NET_WM_NAME", False)})
        XChangeProperty(display, info.info.x11.window, name, utf8_string, 8, PropModeReplace, bytes, length);
    XFlush(display);
}

}  // namespace zantorel::gui::shell
