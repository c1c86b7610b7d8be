// Files dragged over the window, read from the X drag-and-drop messages SDL passes on
// as window-system events (SDL itself reports only the drop).
#pragma once

#include <optional>

#include <SDL.h>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

// What one window-system message says of a drag of files from another program, in
// window pixels; nothing for other messages. `offers_files` carries, from the message
// that starts a drag to the ones that follow, whether it offers files at all.
std::optional<FilesHoverEvent> files_hover_from_window_system(const SDL_SysWMmsg& msg, bool& offers_files);

}  // namespace zantorel::gui
