// The binding between our `Context` and the toolkit (Dear ImGui): creating the pair,
// running a frame, conversions, focus and text measuring.
#pragma once

#include <string_view>
#include <vector>

#include <imgui.h>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/queries.hpp"

namespace zantorel::gui {

inline ImVec2 to_toolkit(Vec2 v) { return {v.x, v.y}; }
inline Vec2 from_toolkit(ImVec2 v) { return {v.x, v.y}; }
inline Rect rect_from_toolkit(ImVec2 min, ImVec2 max) { return {{min.x, min.y}, {max.x, max.y}}; }
// Our premultiplied colour as the toolkit's straight-alpha colour.
ImU32 to_toolkit(Color32 c);
ImVec4 to_toolkit_vec4(Color32 c);

// The text-field callback that grows the std::string given as the field's user data,
// for fields drawn with ImGuiInputTextFlags_CallbackResize.
int resize_string_callback(ImGuiInputTextCallbackData* data);

// Creates a toolkit context bound to `ctx` and makes it current: no ini file (the shell
// keeps the toolkit's settings in its storage), our key map, wheel handling off.
ImGuiContext* create_toolkit_context(Context& ctx);
void destroy_toolkit_context(ImGuiContext* toolkit);

struct FrameSetup {
    Vec2 display_size{1440, 920};  // the window's size in points at zoom factor 1
    double time = 0;               // seconds since start
    WindowFacts facts;
};

// Starts a frame: lets the frame hooks add to `batch`, builds this frame's input from it
// (see `split_at_quick_release` for what a caller should hold back), applies the keyboard
// zoom, writes the style in use, gives the toolkit what is left of the input with the
// frame's accessibility action requests and calls its NewFrame.
void begin_frame(Context& ctx, std::vector<Event> batch, const FrameSetup& setup);
// Ends a frame: wheel movement that no scroll area took scrolls the hovered toolkit
// window, themed modals not shown in this frame close, a pending keyboard focus request
// asks for the next frame (typed text waits for the field taking the focus), the
// toolkit renders, and the frame hooks get the frame's output.
void end_frame(Context& ctx);
// Whether the pointer is over a toolkit window standing above the current one, outside
// its own window tree, that scrolls under the wheel itself (an open drop-down list, a
// long menu): the wheel is that window's, not the area's under it.
bool wheel_taken_by_window_above();

// Keyboard focus: `has_focus`, `any_widget_has_focus` and `request_focus` (queries.hpp).

// The size of `text` laid out on one line in the given face and size, in points.
Vec2 text_size(Context& ctx, const FontId& font, std::string_view text);
// Whether the last drawn item has been hovered for the style's tooltip delay.
bool tooltip_due(Context& ctx);

// `ImGui::BeginChild` with a text or an id: the same child window, under the same name
// and id, begun the same way; the window name the toolkit would format is kept from the
// last frame the child was begun in. End it with `ImGui::EndChild`.
bool begin_child(const char* str_id, ImVec2 size, bool border = false, ImGuiWindowFlags flags = 0);
bool begin_child(ImGuiID id, ImVec2 size, bool border = false, ImGuiWindowFlags flags = 0);

}  // namespace zantorel::gui
