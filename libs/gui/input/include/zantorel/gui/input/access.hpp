// Widgets describing themselves to assistive technology.
//
// The toolkit keeps no accessibility tree of its own, so the toolkit layer records one: a
// description per widget id, written after the widget is drawn. Output is off unless turned
// on (tests and the control channel do); while it is off no description is even built.
//
// The tree holds the widgets described in the current frame (it starts empty with each
// frame). At the end of a frame the toolkit layer turns it into an `AccessUpdate`: one
// node per described widget, with its rectangle and the actions it supports, grouped
// under a node per toolkit window below one root; frame hooks receive it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

enum class WidgetRole : std::uint8_t {
    Label,
    TextField,
    Button,
    Checkbox,
    RadioButton,
    SelectableLabel,
    ComboBox,
    Slider,
    ProgressIndicator,
    Other,
};

struct WidgetDescription {
    WidgetRole role = WidgetRole::Other;
    bool enabled = true;
    std::optional<bool> selected;  // none for widgets without such a state (not the same as false)
    std::optional<double> value{};   // sliders and progress indicators
    std::optional<std::string> label{};
    std::string text{};  // text fields: the current text and a hint
    std::string hint{};
    friend bool operator==(const WidgetDescription&, const WidgetDescription&) = default;
};

// A toolkit window that holds described widgets.
struct AccessWindow {
    std::string name;  // the toolkit window's name
    Rect rect;
};

// Where a described widget was drawn: its toolkit window (0 outside any) and its
// rectangle in points, when the toolkit knew it.
struct AccessPlace {
    WidgetId window = 0;
    std::optional<Rect> bounds;
    // The part of its window it could be seen in: the window's clipping when it was described.
    std::optional<Rect> visible;
};

// The recorded tree: the description of each widget id described in this frame.
struct AccessTree {
    std::map<WidgetId, WidgetDescription> nodes;
    // Where each described widget was drawn, and the ids in drawing order.
    std::map<WidgetId, AccessPlace> places;
    std::vector<WidgetId> order;
    std::map<WidgetId, AccessWindow> windows;
    std::vector<WidgetId> window_order;
    // A focus request waiting for its widget to be drawn.
    std::optional<WidgetId> focus_request;
};

// --- the frame's accessibility update ---------------------------------------------------

// Roles of the update's nodes, named as in the standard list of accessibility roles.
enum class AccessRole : std::uint8_t {
    Unknown,
    Label,
    GenericContainer,
    CheckBox,
    RadioButton,
    TextInput,
    Button,
    ComboBox,
    ProgressIndicator,
    Slider,
    Window,
};
std::string_view role_name(AccessRole role);

enum class Toggled : std::uint8_t { False, True, Mixed };

struct AccessNode {
    AccessRole role = AccessRole::Unknown;
    std::vector<WidgetId> children;
    bool disabled = false;
    bool click = false;  // supports the click action
    bool focus = false;  // supports the focus action
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> description;
    std::optional<Rect> bounds;  // points, window coordinates
    std::optional<Toggled> toggled;
    std::optional<bool> selected;
    friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

struct AccessUpdate {
    std::map<WidgetId, AccessNode> nodes;
    WidgetId root = 0;
    WidgetId focus = 0;  // the focused widget's node, else the root
};

// The id of the root node of every update.
WidgetId access_root_id();
// The update of the tree as recorded so far, with `focused` as the keyboard focus.
AccessUpdate build_access_update(const AccessTree& tree, WidgetId focused);
// The node a description makes: role, actions, state and texts.
AccessNode access_node_of(const WidgetDescription& description);

// Turns recording on (an empty tree) or off (the tree is dropped).
void set_access_output(Context& ctx, bool on);
// The recorded tree, or null while output is off.
const AccessTree* access_tree(Context& ctx);
// The node of a widget: recording on and the widget described.
const WidgetDescription* access_node(Context& ctx, WidgetId id);

namespace access_detail {
AccessTree* tree(Context& ctx);
// Stores the description with where the widget was drawn, and carries out a focus
// request waiting for it.
void record(Context& ctx, AccessTree& tree, WidgetId id, WidgetDescription description);
}  // namespace access_detail

// Writes the description that `build` makes into the widget's node; `build` is called only
// while output is on.
template <class Build>
void describe_widget(Context& ctx, WidgetId id, Build&& build) {
    if (AccessTree* tree = access_detail::tree(ctx)) access_detail::record(ctx, *tree, id, build());
}

// Called by the frame functions of toolkit.hpp: the start of a frame empties the tree and
// takes the frame's action requests (before the toolkit's NewFrame); the end hands the
// frame's output, with `focused` as the widget holding the keyboard focus, to the frame
// hooks.
void begin_access_frame(Context& ctx);
void end_access_frame(Context& ctx, WidgetId focused);

}  // namespace zantorel::gui
