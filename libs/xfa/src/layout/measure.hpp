// How large template nodes are: widths at an available width, heights that grow with
// content, line flow, table rows, caption room, occurrences and unique field names.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/xfa/layout.hpp"

namespace zantorel::xfa {

// Measuring stops descending here: deeper nodes measure their own w and h only.
inline constexpr std::size_t kMaxMeasureDepth = 64;
inline constexpr std::uint64_t kMaxOccurrences = 50;
// Line wrapping and natural widths allow this much over.
inline constexpr double kWrapTolerance = 0.05;

struct MeasuredSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const MeasuredSize&, const MeasuredSize&) = default;
};

// A view of any node the layout measures or places: a template node or an exclusion
// group's member field.
struct NodeRef {
    TemplateNodeKind kind = TemplateNodeKind::Field;
    const void* record = nullptr;

    static NodeRef of(const TemplateNode& node);
    static NodeRef of(const FieldNode& field) { return {TemplateNodeKind::Field, &field}; }
    const TemplateCommon& common() const;
    const SubformNode* subform() const;
    const AreaNode* area() const;
    const FieldNode* field() const;
    const DrawNode* draw() const;
    const ExclGroupNode* excl_group() const;
    bool shown() const;  // neither hidden nor inactive
};

struct LinePlacement {
    std::size_t child = 0;
    std::uint64_t occurrence = 0;
    double x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const LinePlacement&, const LinePlacement&) = default;
};

struct LineFlow {
    std::vector<LinePlacement> placements;
    double height = 0;
};

struct RowCell {
    std::size_t cell = 0;
    double x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const RowCell&, const RowCell&) = default;
};

struct RowLayout {
    std::vector<RowCell> cells;
    double height = 0;
};

struct CaptionReserve {
    CaptionPlacement placement = CaptionPlacement::Left;  // never Inline
    double room = 0;
};

// The context of a node's children over its own font and paragraph settings.
LayoutContext context_over(const LayoutContext& context, NodeRef node, std::uint64_t occurrence_index);
// The same font and paragraph settings without the path, for what looks up no data.
LayoutContext settings_over(const LayoutContext& context, NodeRef node);

MeasuredSize measure_node(LayoutState& state, NodeRef node, double available, const LayoutContext& context,
                          std::size_t depth);
inline MeasuredSize measure_node(LayoutState& state, const TemplateNode& node, double available,
                                 const LayoutContext& context, std::size_t depth) {
    return measure_node(state, NodeRef::of(node), available, context, depth);
}

LineFlow flow_line_children(LayoutState& state, std::span<const TemplateNode> children, double available,
                            const LayoutContext& context, std::size_t depth);
LineFlow flow_line_members(LayoutState& state, std::span<const FieldNode> members, double available,
                           const LayoutContext& context, std::size_t depth);
std::vector<double> table_column_widths(const SubformNode& subform, double available);
RowLayout lay_out_row_cells(LayoutState& state, const SubformNode& row, std::span<const double> columns,
                            double available, const LayoutContext& context, std::size_t depth);
double row_height(LayoutState& state, const SubformNode& row, std::span<const double> columns, double available,
                  const LayoutContext& context, std::size_t depth);
std::optional<CaptionReserve> caption_reserve(const FieldNode& field, double available, const LayoutContext& context);

// How many times a subform repeats, 1..50: its bound data nodes, else its initial count.
std::uint64_t occurrence_count(const LayoutState& state, NodeRef node, std::string_view parent_path);
std::string unique_field_name(LayoutState& state, std::string_view name);

// The data node a SOM path is bound to (none when nothing is bound or the data has no such
// node), and its data path as XfaForm::node_at_path gives it. Containers are resolved once
// a run, so a field resolves only its own last step.
const DataNode* bound_data(const LayoutState& state, std::string_view som_path);
DataPath bound_data_path(const LayoutState& state, std::string_view som_path);

// The data path of a SOM path, and the data text found there (trimmed, none when blank).
std::optional<std::string> bound_text(const LayoutState& state, std::string_view som_path);

}  // namespace zantorel::xfa
