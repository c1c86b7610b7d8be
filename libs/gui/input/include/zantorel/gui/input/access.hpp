// Widgets describing themselves to assistive technology.
//
// The toolkit keeps no accessibility tree of its own, so the toolkit layer records one: a
// description per widget id, written after the widget is drawn. Output is off unless turned
// on (tests do); while it is off no description is even built.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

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
    std::optional<double> value;   // sliders and progress indicators
    std::optional<std::string> label;
    std::string text;  // text fields: the current text and a hint
    std::string hint;
    friend bool operator==(const WidgetDescription&, const WidgetDescription&) = default;
};

// The recorded tree: the latest description of each widget id.
struct AccessTree {
    std::map<WidgetId, WidgetDescription> nodes;
};

// Turns recording on (an empty tree) or off (the tree is dropped).
void set_access_output(Context& ctx, bool on);
// The recorded tree, or null while output is off.
const AccessTree* access_tree(Context& ctx);
// The node of a widget: recording on and the widget described.
const WidgetDescription* access_node(Context& ctx, WidgetId id);

namespace access_detail {
AccessTree* tree(Context& ctx);
}

// Writes the description that `build` makes into the widget's node; `build` is called only
// while output is on.
template <class Build>
void describe_widget(Context& ctx, WidgetId id, Build&& build) {
    if (AccessTree* tree = access_detail::tree(ctx)) tree->nodes[id] = build();
}

}  // namespace zantorel::gui
