// Our input events from SDL's: logical keys, text, pointer, wheel lines, pinches,
// window focus, drops and files dragged over the window, and copy, cut and paste from their shortcuts. Every event
// carries the modifiers tracked from the key events before it, in order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

std::optional<Key> key_from_sdl(SDL_Keycode sym);

class SdlEventTranslator {
public:
    // `clipboard` gives the clipboard text for paste events: SDL's in the shell, a fixed
    // text in tests/frame_test.cpp.
    explicit SdlEventTranslator(std::function<std::string()> clipboard);

    // Appends the events that `e` stands for to `out`. `points_per_pixel` converts
    // pointer positions from window pixels.
    void translate(const SDL_Event& e, std::vector<Event>& out);

    Modifiers modifiers() const { return modifiers_; }
    int fingers_down() const { return fingers_; }
    float points_per_pixel = 1;

private:
    void track_modifier(SDL_Keycode sym, bool pressed);

    std::function<std::string()> clipboard_;
    Modifiers modifiers_;
    bool left_ctrl_ = false, right_ctrl_ = false, left_shift_ = false, right_shift_ = false;
    bool left_alt_ = false, right_alt_ = false;
    int fingers_ = 0;
    bool drag_offers_files_ = false;  // the drag over the window offers files
};

}  // namespace zantorel::gui
