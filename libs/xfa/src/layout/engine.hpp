// The layout engine: the page and content-area cursor, subforms flowed across areas and
// pages, blocks split where they do not fit, and every node kind placed on its page.
#pragma once

#include <optional>

#include "layout/measure.hpp"

namespace zantorel::xfa {

// Pages are made up to this number.
inline constexpr std::size_t kMaxLayoutPages = 500;
// Subforms deeper than this flow nothing...
inline constexpr std::size_t kMaxFlowDepth = 64;
// ...and nodes this deep or deeper place nothing.
inline constexpr std::size_t kMaxPlaceDepth = 65;

// The left edge (from the current content area's left) and width a flowing parent gives
// its child.
struct PlacementOrigin {
    double x = 0;
    double width = 0;
};

XfaResult<void> start_page(LayoutState& state);
// Moves to the next content area (or page) when a used area has no room for height.
XfaResult<bool> ensure_room(LayoutState& state, double height);
XfaResult<void> flow_subform(LayoutState& state, NodeRef node, std::optional<PlacementOrigin> origin,
                             const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index);
// Places a node of known size at the cursor, x from the content area's left edge.
XfaResult<void> place_block(LayoutState& state, NodeRef node, double x, double w, double h,
                            const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index);
XfaResult<void> place_node(LayoutState& state, NodeRef node, LayoutRect rect, const LayoutContext& context,
                           std::size_t depth, std::uint64_t occurrence_index);
XfaResult<void> place_positioned_child(LayoutState& state, NodeRef node, LayoutRect parent,
                                       const LayoutContext& context, std::size_t depth,
                                       std::uint64_t occurrence_index);
XfaResult<void> place_row(LayoutState& state, const SubformNode& row, std::span<const double> columns,
                          LayoutRect rect, const LayoutContext& context, std::size_t depth,
                          std::uint64_t occurrence_index);
// Whether a run keeps the sizes and broken lines it measured for alike nodes and texts
// (what lay_out_form does), or measures every one afresh.
enum class MeasureReuse : std::uint8_t { Remembered, Afresh };
XfaResult<LaidOutForm> lay_out_form_with(const XfaTemplate& form, const DataNode* data, LayoutCounters& counters,
                                         MeasureReuse reuse);

void warn_truncated_rows(LayoutState& state, NodeRef node, const LayoutContext& context, std::uint64_t laid_out);

}  // namespace zantorel::xfa
