#include "xdnd.hpp"

#include <SDL_syswm.h>

#include <array>

namespace zantorel::gui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

constexpr long kMoreThanThreeTypes = 1;
constexpr const char* kUriList = "text/uri-list";

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The types a drag offers: up to three in the message itself, else the source's
// XdndTypeList property.
bool offers_uri_list(const XClientMessageEvent& enter) {
    Display* display = enter.display;
    const Atom uri_list = atom(display, kUriList);
    if (!(enter.data.l[1] & kMoreThanThreeTypes)) {
        for (int i = 2; i < 5; ++i)
            if (static_cast<Atom>(enter.data.l[i]) == uri_list) return true;
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Window source = static_cast<Window>(enter.data.l[0]);
    if (XGetWindowProperty(display, source, atom(display, "XdndTypeList"), 0, 1024, False, XA_ATOM, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return false;
    bool found = false;
    if (format == 32) {
        const auto* types = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = types[i] == uri_list;
    }
    XFree(data);
    return found;
}

// The pointer's place in the window from the root position a position message carries.
std::optional<Vec2> window_position(const XClientMessageEvent& position) {
    const long packed = position.data.l[2];
    const int root_x = static_cast<int>((packed >> 16) & 0xffff), root_y = static_cast<int>(packed & 0xffff);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(position.display, DefaultRootWindow(position.display), position.window, root_x, root_y,
                               &x, &y, &child))
        return std::nullopt;
    return Vec2{static_cast<float>(x), static_cast<float>(y)};
}

}  // namespace

std::optional<FilesHoverEvent> files_hover_from_window_system(const SDL_SysWMmsg& msg, bool& offers_files) {
    if (msg.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& event = msg.msg.x11.event;
    if (event.type != ClientMessage) return std::nullopt;
    const XClientMessageEvent& client = event.xclient;
    Display* display = client.display;
    if (client.message_type == atom(display, "XdndEnter")) {
        offers_files = offers_uri_list(client);
        return std::nullopt;
    }
    if (!offers_files) return std::nullopt;
    if (client.message_type == atom(display, "XdndPosition")) {
        const std::optional<Vec2> pos = window_position(client);
        if (!pos) return std::nullopt;
        return FilesHoverEvent{FilesHover::Moved, *pos};
    }
    if (client.message_type == atom(display, "XdndLeave")) {
        offers_files = false;
        return FilesHoverEvent{FilesHover::Left, {}};
    }
    if (client.message_type == atom(display, "XdndDrop")) {
        offers_files = false;
        return FilesHoverEvent{FilesHover::Dropped, {}};
    }
    return std::nullopt;
}
#else
std::optional<FilesHoverEvent> files_hover_from_window_system(const SDL_SysWMmsg&, bool&) { return std::nullopt; }
#endif

}  // namespace zantorel::gui
