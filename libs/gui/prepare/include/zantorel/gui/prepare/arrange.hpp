// Arranging the selected field widgets on the primary one: aligning their edges or
// centres, spacing them evenly, giving them its size. One edit with a fixed undo label, so
// that one Undo takes the whole arrangement back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/gui/canvas/field_selection.hpp"

namespace zantorel::gui::prepare {

enum class ArrangeOp : std::uint8_t {
    Left, Right, Top, Bottom, CenterHorizontally, CenterVertically, DistributeHorizontally, DistributeVertically,
    SameWidth, SameHeight, SameSize,
};
inline constexpr std::size_t kArrangeOps = 11;

// "Align fields", "Distribute fields" or "Match field sizes".
std::string_view arrange_undo_label(ArrangeOp op);

// One selected widget and its rectangle now.
struct WidgetRect {
    std::string name;
    std::size_t widget = 0;
    geom::Rect rect;
    friend bool operator==(const WidgetRect&, const WidgetRect&) = default;
};

// The rectangles of the keys whose field and widget exist, in order.
std::vector<WidgetRect> selected_widget_rects(std::span<const canvas::FieldKey> keys,
                                              std::span<const forms::FormField> fields);

// The others arranged on the anchor: a batch of rectangle changes, one per widget that
// moves by more than a millionth of a point; none when nothing moves, the anchor is gone,
// or fewer than three widgets are distributed.
std::optional<engine::Edit> arrange_fields(std::span<const forms::FormField> fields, const canvas::FieldKey& anchor,
                                           std::span<const canvas::FieldKey> others, ArrangeOp op);

}  // namespace zantorel::gui::prepare
