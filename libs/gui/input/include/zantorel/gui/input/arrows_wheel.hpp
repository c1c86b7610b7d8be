// Arrow-key, focus and wheel operations run while drawing, and two small lookups.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/input/events.hpp"

namespace zantorel::gui {

class Context;

// Lets the focused widget `id` keep the arrow keys (Tab and Escape stay with focus
// navigation). Takes effect only when `id` holds the focus now and held it in the
// previous frame.
void keep_arrow_keys(Context& ctx, WidgetId id);
// Moves (x, y) by 8 points per arrow key pressed with neither Ctrl nor Command;
// several presses of one key count once.
void step_with_arrow_keys(FrameInput& in, float& x, float& y);
// The step the arrow keys ask for in screen directions: 10 with Shift, else 1.
Vec2 nudge_with_arrow_keys(FrameInput& in);
// Moves the keyboard focus to the tab button of a dock surface, whose id is the
// surface id salted with ("tab", tab key).
void focus_dock_tab(Context& ctx, WidgetId surface, std::uint64_t tab_key);

// Hands every wheel event of the frame to a page turner: its unit, its vertical
// delta (0 while Ctrl, Command or Shift is held), its phase, the frame time and `flag`.
using PageTurner = std::function<void(WheelUnit, float dy, TouchPhase, double time, bool flag)>;
void feed_wheel_to_page_turner(const FrameInput& in, const PageTurner& turner, bool flag);
// Adds the frame's point-unit wheel movement (without Ctrl or Command) to `sum`;
// sets `lines` when a wheel event in lines or pages arrived.
void sum_wheel_scroll(const FrameInput& in, Vec2& sum, bool& lines);
void set_scroll_delta(FrameInput& in, Vec2 delta);
void clear_vertical_scroll_delta(FrameInput& in);
void clear_scroll_delta(FrameInput& in);

// "Choice" followed by the smallest n from 1 that is not among `names`.
std::string next_choice_name(std::span<const std::string> names);
// `folder` joined with the first name that is an existing file there.
std::optional<std::filesystem::path> first_existing_file(const std::filesystem::path& folder,
                                                         std::span<const std::string> names);

}  // namespace zantorel::gui
