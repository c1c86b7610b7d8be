// What a placed field adds to its page: its border and caption, then either fixed content
// (pictures, barcode text, non-interactive values, texts longer than a page) or the
// record of its widget.
#pragma once

#include <optional>
#include <string>

#include "layout/measure.hpp"

namespace zantorel::xfa {

// What an exclusion group tells each of its members.
struct GroupMemberFacts {
    std::optional<std::string> tool_tip;
    std::string group_name;
    std::string on_value;
    bool selected = false;
};

XfaResult<void> lay_out_field(LayoutState& state, const FieldNode& field, LayoutRect rect,
                              const LayoutContext& context, std::uint64_t occurrence_index,
                              const GroupMemberFacts* member = nullptr);

// The look of a widget from its border; a check box without one is a black box on white.
WidgetLook border_widget_look(const XfaBorder* border, bool check_box);

// The display pattern of a date field's picture, or "yyyy-mm-dd".
std::string widget_date_pattern(const std::optional<std::string>& picture);

// A button's action from its click script.
std::optional<WidgetAction> click_action(const FieldNode& field);

}  // namespace zantorel::xfa
