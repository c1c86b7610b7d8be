// Natural sizes of template nodes, with the measure cache and the step counter.
#include "layout/measure.hpp"

#include "layout/measure_memo.hpp"
#include "layout/white_space.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>

#include "data/data_lookup.hpp"
#include "template/som_steps.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/pictures.hpp"
#include "zantorel/xfa/text_layout.hpp"

namespace zantorel::xfa {

namespace {

// Sums and maxima that keep the other operand when one is not a number.
double fmax0(double a, double b) { return std::fmax(a, b); }

bool is_positioned(LayoutKind kind) { return kind == LayoutKind::Position; }

TextStyle style_of(const XfaFont& font) { return TextStyle::from_font(font); }

double inner(double width, const XfaMargin& margin) { return std::fmax(width - margin.left - margin.right, 1.0); }

TextParagraphs paragraphs_of(const XfaValue& value) {
    if (const XfaValue::Rich* rich = value.as_rich()) return *rich;
    return plain_text_paragraphs(value.text().value_or(""));
}

bool blank(std::string_view text) { return trim_white_space_fast(text).empty(); }

// A caption value that shows nothing: blank text, no value, rich text without text or references.
bool empty_caption_value(const XfaValue& value) {
    if (const std::string* text = value.as_text()) return blank(*text);
    if (const XfaValue::Rich* rich = value.as_rich()) {
        for (const RichParagraph& paragraph : *rich)
            for (const RichRun& run : paragraph.runs)
                if (run.embed || !blank(run.text)) return false;
        return true;
    }
    return value.is_none();
}

// A multi-line text field without a height grows with the text it is bound to.
bool grows_with_its_text(const FieldNode& field) {
    return field.widget == WidgetKind::TextEdit && field.multi_line && !field.common.h && field.common.name;
}

// Whether measuring the node looks up data by its path: containers do (their children's
// occurrences and texts), a field only when it grows with its text, a draw never.
bool reads_data_below(const LayoutState& state, NodeRef node) {
    if (!state.data_root) return false;
    if (const FieldNode* field = node.field()) return grows_with_its_text(*field);
    return !node.draw();
}

// The text a growing field is measured with: its bound data, else its own non-blank value.
std::optional<std::string> growing_field_text(const LayoutState& state, const FieldNode& field,
                                              std::string_view som_path) {
    std::optional<std::string> text = state.data_root ? bound_text(state, som_path) : std::nullopt;
    if (!text) {
        std::optional<std::string> own = field.value.text();
        if (own && !blank(*own)) text = std::move(own);
    }
    return text;
}

struct Measurer {
    LayoutState& state;

    MeasuredSize child(NodeRef node, double available, const LayoutContext& context, std::size_t depth) {
        return measure_node(state, node, available, context, depth);
    }

    template <class Each>
    void for_shown(std::span<const TemplateNode> children, Each&& each) {
        for (std::size_t i = 0; i < children.size(); ++i)
            if (NodeRef ref = NodeRef::of(children[i]); ref.shown()) each(i, ref);
    }

    template <class Each>
    void for_shown(std::span<const FieldNode> members, Each&& each) {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (NodeRef ref = NodeRef::of(members[i]); ref.shown()) each(i, ref);
    }

    template <class Children>
    double natural_width(const Children& children, LayoutKind layout, const std::vector<double>* columns, double u,
                         const LayoutContext& ctx, std::size_t depth) {
        if (layout == LayoutKind::Table && columns && !columns->empty()) {
            double sum = 0;
            for (double w : *columns) sum += w;
            return std::fmin(sum, u);
        }
        double sum = 0, largest = 0;
        for_shown(children, [&](std::size_t, NodeRef ref) {
            const MeasuredSize size = child(ref, u, ctx, depth + 1);
            if (layout == LayoutKind::LrTb || layout == LayoutKind::RlTb || layout == LayoutKind::Row) {
                sum += size.width;
            } else if (layout == LayoutKind::Tb || layout == LayoutKind::Table) {
                largest = fmax0(largest, size.width);
            } else {
                const TemplateCommon& common = ref.common();
                const double x = common.x.value_or(0);
                largest = fmax0(largest, x - common.anchor.horizontal * size.width + size.width);
            }
        });
        if (layout == LayoutKind::LrTb || layout == LayoutKind::RlTb || layout == LayoutKind::Row)
            return sum <= u + kWrapTolerance ? sum : u;
        return std::fmin(largest, u);
    }

    template <class Children>
    double positioned_height(const Children& children, double u, const LayoutContext& ctx, std::size_t depth) {
        double bottom = 0;
        for_shown(children, [&](std::size_t, NodeRef ref) {
            const TemplateCommon& common = ref.common();
            const double x = common.x.value_or(0);
            const MeasuredSize size = child(ref, std::fmax(u - x, 1.0), ctx, depth + 1);
            bottom = fmax0(bottom, common.y.value_or(0) - common.anchor.vertical * size.height + size.height);
        });
        return bottom;
    }

    double subform_height(const SubformNode& subform, double u, const LayoutContext& ctx, std::size_t depth) {
        switch (subform.layout) {
        case LayoutKind::Position: return positioned_height(std::span(subform.children), u, ctx, depth);
        case LayoutKind::Tb: {
            double sum = 0;
            for_shown(std::span(subform.children), [&](std::size_t, NodeRef ref) {
                const double h = child(ref, u, ctx, depth + 1).height;
                sum += h * static_cast<double>(occurrence_count(state, ref, ctx.som_path));
            });
            return sum;
        }
        case LayoutKind::LrTb:
        case LayoutKind::RlTb: return flow_line_children(state, subform.children, u, ctx, depth).height;
        case LayoutKind::Table: {
            const std::vector<double> columns = table_column_widths(subform, u);
            double sum = 0;
            for_shown(std::span(subform.children), [&](std::size_t, NodeRef ref) {
                const SubformNode* row = ref.subform();
                sum += row && row->layout == LayoutKind::Row ? row_height(state, *row, columns, u, ctx, depth + 1)
                                                             : child(ref, u, ctx, depth + 1).height;
            });
            return sum;
        }
        case LayoutKind::Row: {
            const std::vector<double> columns = table_column_widths(subform, u);
            // The row's own height, measured from its cells in this context.
            return lay_out_row_cells(state, subform, columns, u, ctx, depth).height -
                   subform.common.margin.top - subform.common.margin.bottom;
        }
        }
        return 0;
    }

    double excl_group_height(const ExclGroupNode& group, double u, const LayoutContext& ctx, std::size_t depth) {
        if (is_positioned(group.layout)) return positioned_height(std::span(group.fields), u, ctx, depth);
        if (group.layout == LayoutKind::Tb) {
            double sum = 0;
            for_shown(std::span(group.fields),
                      [&](std::size_t, NodeRef ref) { sum += child(ref, u, ctx, depth + 1).height; });
            return sum;
        }
        return flow_line_members(state, group.fields, u, ctx, depth).height;
    }

    double field_height(const FieldNode& field, double u, const LayoutContext& ctx) {
        const double size = ctx.font.size;
        const double line = 1.15 * size;
        double content = 0;
        const std::optional<CaptionReserve> reserve = caption_reserve(field, u, ctx);
        if (field.widget != WidgetKind::CheckButton) {
            double text_height = 0;
            if (grows_with_its_text(field)) {
                if (const std::optional<std::string> text = growing_field_text(state, field, ctx.som_path)) {
                    const double side = reserve && (reserve->placement == CaptionPlacement::Left ||
                                                    reserve->placement == CaptionPlacement::Right)
                                            ? reserve->room
                                            : 0;
                    const double margins = field.widget_margin.left + field.widget_margin.right;
                    text_height = text_block_height(plain_text_paragraphs(*text), std::fmax(u - side - margins - 4, 1.0),
                                                    ctx.para, style_of(ctx.font), text_resolver(state));
                }
            }
            const double lines = field.multi_line ? 3 : 1;
            content = field.widget_margin.top + field.widget_margin.bottom + fmax0(lines * line, text_height) + 4;
        } else {
            content = fmax0(field.button_size.value_or(10), line);
        }
        if (!reserve) return content;
        if (reserve->placement == CaptionPlacement::Top || reserve->placement == CaptionPlacement::Bottom)
            return content + reserve->room;
        const XfaCaption& caption = *field.caption;
        const XfaFont font = XfaFont::apply(ctx.font, caption.font);
        const XfaPara para = XfaPara::apply(ctx.para, caption.para);
        const double caption_height = text_block_height(paragraphs_of(caption.value), std::fmax(u - reserve->room, 1.0),
                                                        para, style_of(font), text_resolver(state));
        return fmax0(content, caption_height);
    }

    double draw_height(const DrawNode& draw, double u, const LayoutContext& ctx) {
        if (draw.value.as_text() || draw.value.as_rich())
            return text_block_height(paragraphs_of(draw.value), u, ctx.para, style_of(ctx.font), text_resolver(state));
        if (const XfaImage* image = draw.value.as_image()) {
            const std::optional<PictureSize> size = picture_size_within_limits(image->data.view());
            if (size && size->width > 0) return u * size->height / size->width;
            return u;
        }
        return 0;
    }
};

}  // namespace

NodeRef NodeRef::of(const TemplateNode& node) {
    return std::visit([&](const auto& record) { return NodeRef{node.kind(), &record}; }, node.node);
}

const TemplateCommon& NodeRef::common() const {
    switch (kind) {
    case TemplateNodeKind::Subform: return subform()->common;
    case TemplateNodeKind::Area: return area()->common;
    case TemplateNodeKind::Field: return field()->common;
    case TemplateNodeKind::Draw: return draw()->common;
    case TemplateNodeKind::ExclGroup: return excl_group()->common;
    }
    return field()->common;
}

const SubformNode* NodeRef::subform() const {
    return kind == TemplateNodeKind::Subform ? static_cast<const SubformNode*>(record) : nullptr;
}
const AreaNode* NodeRef::area() const {
    return kind == TemplateNodeKind::Area ? static_cast<const AreaNode*>(record) : nullptr;
}
const FieldNode* NodeRef::field() const {
    return kind == TemplateNodeKind::Field ? static_cast<const FieldNode*>(record) : nullptr;
}
const DrawNode* NodeRef::draw() const {
    return kind == TemplateNodeKind::Draw ? static_cast<const DrawNode*>(record) : nullptr;
}
const ExclGroupNode* NodeRef::excl_group() const {
    return kind == TemplateNodeKind::ExclGroup ? static_cast<const ExclGroupNode*>(record) : nullptr;
}
bool NodeRef::shown() const {
    const Presence presence = common().presence;
    return presence != Presence::Hidden && presence != Presence::Inactive;
}

LayoutContext context_over(const LayoutContext& context, NodeRef node, std::uint64_t occurrence_index) {
    const TemplateCommon& common = node.common();
    LayoutContext child;
    child.font = XfaFont::apply(context.font, common.font);
    child.para = XfaPara::apply(context.para, common.para);
    child.som_path = child_som_path(context.som_path, common.name, occurrence_index);
    return child;
}

namespace {

// A caption or text value as far as its measure goes; false for values whose shown text
// depends on the run (embedded references) or is too long to remember.
bool write_value(MemoKey& key, const XfaValue& value) {
    key.count(value.content.index());
    if (const std::string* text = value.as_text()) {
        if (text->size() > kMaxMemoText) return false;
        key.text(*text);
    } else if (const XfaValue::Rich* rich = value.as_rich()) {
        std::size_t length = 0;
        key.count(rich->size());
        for (const RichParagraph& paragraph : *rich) {
            key.flag(paragraph.align.has_value());
            if (paragraph.align) key.choice(*paragraph.align);
            key.count(paragraph.runs.size());
            for (const RichRun& run : paragraph.runs) {
                if (run.embed) return false;
                length += run.text.size();
                key.number(run.style.size).flag(run.style.bold).flag(run.style.italic).flag(run.style.underline).text(run.text);
            }
        }
        if (length > kMaxMemoText) return false;
    }
    return true;
}

void write_common(MemoKey& key, const TemplateCommon& common, const LayoutContext& context) {
    key.number(common.w).number(common.h).number(common.min_w).number(common.max_w).number(common.min_h).number(
        common.max_h);
    key.margin(common.margin).font(context.font).para(context.para).font_settings(common.font).para_settings(
        common.para);
}

// Everything a field's size follows from: its box, margins and fonts, its widget, its
// caption and, when it grows with its text, that text. False when it is not remembered.
bool write_field_key(const LayoutState& state, MemoKey& key, const FieldNode& field, double available,
                     const LayoutContext& context) {
    key.clear();
    key.choice(TemplateNodeKind::Field).number(available);
    write_common(key, field.common, context);
    key.choice(field.widget).flag(field.multi_line).number(field.button_size).margin(field.widget_margin);
    key.flag(field.caption.has_value());
    if (const std::optional<XfaCaption>& caption = field.caption) {
        key.number(caption->reserve).choice(caption->placement).choice(caption->presence);
        key.font_settings(caption->font).para_settings(caption->para);
        if (!write_value(key, caption->value)) return false;
    }
    key.flag(grows_with_its_text(field));
    if (grows_with_its_text(field)) {
        const std::string path = child_som_path(context.som_path, field.common.name, 0);
        const std::optional<std::string> text = growing_field_text(state, field, path);
        if (text && text->size() > kMaxMemoText) return false;
        key.maybe_text(text);
    }
    return true;
}

// A subform or area is remembered by the node itself, the width and depth it is measured
// at, the settings it inherits and, when data is bound, the path its children read data by.
void write_container_key(const LayoutState& state, MemoKey& key, NodeRef node, double available,
                         const LayoutContext& context, std::size_t depth) {
    key.clear();
    key.choice(node.kind).count(reinterpret_cast<std::uintptr_t>(node.record)).count(depth).number(available);
    key.font(context.font).para(context.para);
    if (state.data_root) key.text(context.som_path);
}

// A node whose width and height are both given: its size follows from them and its limits
// alone, as measure_afresh would find it.
MeasuredSize fixed_size(const TemplateCommon& common) {
    double width = *common.w;
    if (common.min_w) width = std::fmax(width, *common.min_w);
    if (common.max_w && *common.max_w > 0) width = std::fmin(width, *common.max_w);
    double height = *common.h;
    if (common.min_h) height = std::fmax(height, *common.min_h);
    if (common.max_h && *common.max_h > 0) height = std::fmin(height, *common.max_h);
    return {std::fmax(width, 0.0), std::fmax(height, 0.0)};
}

MeasuredSize measure_afresh(LayoutState& state, NodeRef node, double available, const LayoutContext& context,
                            std::size_t depth) {
    const TemplateCommon& common = node.common();
    const LayoutContext ctx = reads_data_below(state, node) ? context_over(context, node, 0) : settings_over(context, node);
    Measurer measurer{state};
    const XfaMargin& margin = common.margin;

    double width = 0;
    if (common.w) {
        width = *common.w;
    } else if (node.field() || node.draw()) {
        width = available;
    } else {
        const double u = std::fmax(available - margin.left - margin.right, 1.0);
        double natural = 0;
        if (const SubformNode* subform = node.subform())
            natural = measurer.natural_width(std::span(subform->children), subform->layout, &subform->column_widths, u,
                                             ctx, depth);
        else if (const AreaNode* area = node.area())
            natural = measurer.natural_width(std::span(area->children), LayoutKind::Position, nullptr, u, ctx, depth);
        else if (const ExclGroupNode* group = node.excl_group())
            natural = measurer.natural_width(std::span(group->fields), group->layout, nullptr, u, ctx, depth);
        width = std::fmin(available, natural + margin.left + margin.right);
    }
    if (common.min_w) width = std::fmax(width, *common.min_w);
    if (common.max_w && *common.max_w > 0) width = std::fmin(width, *common.max_w);
    width = std::fmax(width, 0.0);

    double height = 0;
    if (common.h) {
        height = *common.h;
    } else {
        const double u = inner(width, margin);
        double content = 0;
        if (const SubformNode* subform = node.subform())
            content = measurer.subform_height(*subform, u, ctx, depth);
        else if (const AreaNode* area = node.area())
            content = measurer.positioned_height(std::span(area->children), u, ctx, depth);
        else if (const ExclGroupNode* group = node.excl_group())
            content = measurer.excl_group_height(*group, u, ctx, depth);
        else if (const FieldNode* field = node.field())
            content = measurer.field_height(*field, u, ctx);
        else if (const DrawNode* draw = node.draw())
            content = measurer.draw_height(*draw, u, ctx);
        height = margin.top + margin.bottom + content;
    }
    const bool flowing = node.subform() && node.subform()->layout != LayoutKind::Position && !common.h;
    if (common.min_h && !flowing) height = std::fmax(height, *common.min_h);
    if (common.max_h && *common.max_h > 0) height = std::fmin(height, *common.max_h);
    height = std::fmax(height, 0.0);

    return {width, height};
}

}  // namespace

MeasureMemo* measure_memo(const LayoutState& state) {
    if (!state.reuse_measures) return nullptr;
    if (!state.measure_memo) state.measure_memo = std::make_shared<MeasureMemo>();
    return state.measure_memo.get();
}

LayoutContext settings_over(const LayoutContext& context, NodeRef node) {
    const TemplateCommon& common = node.common();
    LayoutContext child;
    child.font = XfaFont::apply(context.font, common.font);
    child.para = XfaPara::apply(context.para, common.para);
    return child;
}

MeasuredSize measure_node(LayoutState& state, NodeRef node, double available, const LayoutContext& context,
                          std::size_t depth) {
    if (state.measure_steps < UINT64_MAX) ++state.measure_steps;
    const TemplateCommon& common = node.common();
    if (depth > kMaxMeasureDepth || state.measure_steps > kMaxMeasureSteps)
        return {common.w.value_or(available), common.h.value_or(0)};
    if (common.w && common.h) return fixed_size(common);
    MeasureMemo* memo = measure_memo(state);
    Memo<MeasuredSize>* kept_in = nullptr;
    std::string key;
    if (memo) {
        if (const FieldNode* field = node.field()) {
            if (write_field_key(state, memo->key, *field, available, context)) kept_in = &memo->fields;
        } else if (node.subform() || node.area()) {
            write_container_key(state, memo->key, node, available, context, depth);
            kept_in = &memo->containers;
        }
        if (kept_in) {
            if (const MeasuredSize* found = kept_in->find(memo->key.bytes())) {
                ++state.measure_cache_hits;
                return *found;
            }
            // Measuring the children writes their own keys.
            key = memo->key.bytes();
        }
    }
    const MeasuredSize size = measure_afresh(state, node, available, context, depth);
    if (kept_in) kept_in->keep(key, size);
    return size;
}

namespace {

template <class Children>
LineFlow flow_line(LayoutState& state, const Children& children, double available, const LayoutContext& context,
                   std::size_t depth, bool repeat) {
    LineFlow flow;
    double x = 0, top = 0, line_height = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const NodeRef ref = NodeRef::of(children[i]);
        if (!ref.shown()) continue;
        const MeasuredSize size = measure_node(state, ref, available, context, depth + 1);
        const std::uint64_t count = repeat ? occurrence_count(state, ref, context.som_path) : 1;
        for (std::uint64_t j = 0; j < count; ++j) {
            if (x > 0 && x + size.width > available + kWrapTolerance) {
                top += line_height;
                x = 0;
                line_height = 0;
            }
            flow.placements.push_back({i, j, x, top, size.width, std::fmax(size.height, 0.0)});
            x += size.width;
            line_height = std::fmax(line_height, size.height);
        }
    }
    flow.height = top + line_height;
    return flow;
}

}  // namespace

LineFlow flow_line_children(LayoutState& state, std::span<const TemplateNode> children, double available,
                            const LayoutContext& context, std::size_t depth) {
    return flow_line(state, children, available, context, depth, true);
}

LineFlow flow_line_members(LayoutState& state, std::span<const FieldNode> members, double available,
                           const LayoutContext& context, std::size_t depth) {
    return flow_line(state, members, available, context, depth, false);
}

std::vector<double> table_column_widths(const SubformNode& subform, double available) {
    if (!subform.column_widths.empty()) return subform.column_widths;
    std::size_t columns = 0;
    for (const TemplateNode& child : subform.children)
        if (const SubformNode* row = child.as_subform()) columns = std::max(columns, row->children.size());
    if (columns == 0) columns = 1;
    return std::vector<double>(columns, available / static_cast<double>(columns));
}

RowLayout lay_out_row_cells(LayoutState& state, const SubformNode& row, std::span<const double> columns,
                            double available, const LayoutContext& context, std::size_t depth) {
    LayoutContext cells_context = context;
    cells_context.font = XfaFont::apply(context.font, row.common.font);
    cells_context.para = XfaPara::apply(context.para, row.common.para);
    RowLayout layout;
    std::size_t column = 0;
    double x = 0, content = 0;
    for (std::size_t i = 0; i < row.children.size(); ++i) {
        const NodeRef ref = NodeRef::of(row.children[i]);
        if (!ref.shown()) continue;
        const std::size_t span = std::max<std::size_t>(ref.common().col_span, 1);
        double width = 0;
        if (column < columns.size()) {
            for (std::size_t c = column; c < std::min(column + span, columns.size()); ++c) width += columns[c];
        } else {
            width = ref.common().w.value_or(std::fmax(available - x, 1.0));
        }
        const double h = measure_node(state, ref, width, cells_context, depth + 1).height;
        layout.cells.push_back({i, x, 0, width, std::fmax(h, 0.0)});
        column += span;
        x += width;
        content = std::fmax(content, h);
    }
    const TemplateCommon& common = row.common;
    double height = common.h ? *common.h : content + common.margin.top + common.margin.bottom;
    if (common.min_h) height = std::fmax(height, *common.min_h);
    if (common.max_h && *common.max_h > 0) height = std::fmin(height, *common.max_h);
    layout.height = std::fmax(height, 0.0);
    return layout;
}

double row_height(LayoutState& state, const SubformNode& row, std::span<const double> columns, double available,
                  const LayoutContext& context, std::size_t depth) {
    return lay_out_row_cells(state, row, columns, available, context, depth).height;
}

std::optional<CaptionReserve> caption_reserve(const FieldNode& field, double available, const LayoutContext& context) {
    if (!field.caption || field.widget == WidgetKind::Button) return std::nullopt;
    const XfaCaption& caption = *field.caption;
    if (caption.presence == Presence::Hidden || caption.presence == Presence::Inactive) return std::nullopt;
    if (!caption.reserve && empty_caption_value(caption.value)) return std::nullopt;
    CaptionReserve reserve;
    reserve.placement = caption.placement == CaptionPlacement::Inline ? CaptionPlacement::Left : caption.placement;
    if (caption.reserve) {
        reserve.room = *caption.reserve;
        return reserve;
    }
    const XfaFont font = XfaFont::apply(context.font, caption.font);
    if (reserve.placement == CaptionPlacement::Left || reserve.placement == CaptionPlacement::Right) {
        reserve.room = text_run_width(style_of(font), caption.value.text().value_or(""));
    } else {
        reserve.room = text_block_height(paragraphs_of(caption.value), available,
                                         XfaPara::apply(context.para, caption.para), style_of(font), {});
    }
    return reserve;
}

// A container's SOM path as one run resolved it: its data path with the template children
// of its next step, and the data node it reaches (none when it reaches nothing).
struct BoundContainer {
    SomResolution resolution;
    const DataNode* data = nullptr;
};

struct BoundPathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

struct BoundContainers {
    std::unordered_map<std::string, BoundContainer, BoundPathHash, std::equal_to<>> by_path;
    // The last one asked for and its parent: the fields of a row ask for the same container
    // in turn, and a new row for the parent of the last.
    const std::string* last_path = nullptr;
    const BoundContainer* last = nullptr;
    const std::string* last_parent_path = nullptr;
    const BoundContainer* last_parent = nullptr;
    // Where the last container found its data among its parent's children: the next
    // occurrence of the same name is looked for after it (the data stays unchanged for the run).
    const DataNode* found_in = nullptr;
    std::string found_name;
    std::uint64_t found_occurrence = 0;
    std::size_t found_at = 0;
};

namespace {

// The path split at its last ".": the container's path and the last part.
std::pair<std::string_view, std::string_view> split_last_part(std::string_view som_path) {
    const std::size_t dot = som_path.rfind('.');
    if (dot == std::string_view::npos) return {std::string_view(), som_path};
    return {som_path.substr(0, dot), som_path.substr(dot + 1)};
}

// The last part of a path as one step of its container ("name[index]", read as
// som_path_steps reads a step); none when it gives no step.
struct LastStep {
    std::string_view name;
    std::uint64_t occurrence = 0;
};

std::uint64_t step_index(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return std::min(value, kMaxPathIndex);
}

std::optional<LastStep> last_step(std::string_view part) {
    part = trim_white_space_fast(part);
    if (part.empty() || part.front() == '#' || part.front() == '$') return std::nullopt;
    const std::size_t open = part.find('[');
    if (open == std::string_view::npos) return LastStep{part, 0};
    std::string_view index = part.substr(open + 1);
    if (const std::size_t close = index.find(']'); close != std::string_view::npos) index = index.substr(0, close);
    return LastStep{part.substr(0, open), step_index(index)};
}

// Paths with more parts than this are resolved step by step from the root.
constexpr std::size_t kMaxContainerChain = 64;

const BoundContainer& bound_container(const LayoutState& state, std::string_view som_path);

// The (occurrence+1)-th child of that name, as child_named finds it; a later occurrence
// than the last one found in the same node is looked for after that one.
const DataNode* next_child_named(BoundContainers& containers, const DataNode& node, std::string_view name,
                                 std::uint64_t occurrence) {
    const std::vector<DataNode>& children = node.children;
    std::size_t from = 0;
    std::uint64_t skip = occurrence;
    if (containers.found_in == &node && occurrence > containers.found_occurrence && containers.found_name == name) {
        from = containers.found_at + 1;
        skip = occurrence - containers.found_occurrence - 1;
    }
    for (std::size_t i = from; i < children.size(); ++i) {
        if (children[i].name != name || skip-- != 0) continue;
        containers.found_in = &node;
        containers.found_name = name;
        containers.found_occurrence = occurrence;
        containers.found_at = i;
        return &children[i];
    }
    return nullptr;
}

void resolve_step(const LayoutState& state, BoundContainer& container, DataStep step) {
    const std::size_t before = container.resolution.path.size();
    resolve_som_step(*state.form, container.resolution, std::move(step));
    if (container.data && container.resolution.path.size() != before) {
        const DataStep& kept = container.resolution.path.back();
        container.data = next_child_named(*state.bound_containers, *container.data, kept.name, kept.occurrence);
    }
}

// A container is its parent container, resolved once, and one step more.
BoundContainer resolve_container(const LayoutState& state, std::string_view som_path) {
    if (som_path.find('.') != std::string_view::npos &&
        static_cast<std::size_t>(std::ranges::count(som_path, '.')) <= kMaxContainerChain) {
        const auto [parent, part] = split_last_part(som_path);
        const BoundContainer& parent_container = bound_container(state, parent);
        BoundContainer container;
        // Room for the step to come, so that taking it does not move the path.
        container.resolution.path.reserve(parent_container.resolution.path.size() + 1);
        container.resolution.path = parent_container.resolution.path;
        container.resolution.children = parent_container.resolution.children;
        container.data = parent_container.data;
        if (const std::optional<LastStep> step = last_step(part))
            resolve_step(state, container, DataStep{std::string(step->name), step->occurrence});
        return container;
    }
    BoundContainer container;
    container.data = state.data_root;
    for (DataStep& step : som_path_steps(som_path)) resolve_step(state, container, std::move(step));
    return container;
}

const BoundContainer& bound_container(const LayoutState& state, std::string_view som_path) {
    if (!state.bound_containers) state.bound_containers = std::make_shared<BoundContainers>();
    BoundContainers& containers = *state.bound_containers;
    if (containers.last && *containers.last_path == som_path) return *containers.last;
    // The rows of one container come in turn: each asks for the parent the last one had.
    if (containers.last_parent && *containers.last_parent_path == som_path) return *containers.last_parent;
    const auto [at, added] = containers.by_path.try_emplace(std::string(som_path));
    // Iterators go stale as others are added, the entries themselves stay where they are.
    auto& [path, container] = *at;
    if (added) {
        container = resolve_container(state, som_path);
        // Resolving asked for the parent last (when it went by the parent).
        containers.last_parent_path = containers.last_path;
        containers.last_parent = containers.last;
    }
    containers.last_path = &path;
    containers.last = &container;
    return container;
}

}  // namespace

const DataNode* bound_data(const LayoutState& state, std::string_view som_path) {
    if (!state.data_root || !state.form) return nullptr;
    const auto [parent, part] = split_last_part(som_path);
    const BoundContainer& container = bound_container(state, parent);
    const std::optional<LastStep> step = last_step(part);
    if (!step || !container.data) return container.data;
    if (!som_step_outcome(*state.form, container.resolution, step->name).kept) return container.data;
    return child_named(*container.data, step->name, step->occurrence);
}

DataPath bound_data_path(const LayoutState& state, std::string_view som_path) {
    if (!state.form) return som_path_steps(som_path);
    const auto [parent, part] = split_last_part(som_path);
    SomResolution resolution = bound_container(state, parent).resolution;
    if (const std::optional<LastStep> step = last_step(part))
        resolve_som_step(*state.form, resolution, DataStep{std::string(step->name), step->occurrence});
    return std::move(resolution.path);
}

std::uint64_t occurrence_count(const LayoutState& state, NodeRef node, std::string_view parent_path) {
    const SubformNode* subform = node.subform();
    if (!subform) return 1;
    std::uint64_t count = subform->occur_initial;
    const bool bound = state.data_root && state.form && subform->common.name && subform->occur_max != std::uint64_t{1};
    if (bound) {
        // The instances are the container's children named as the subform's first
        // instance's last data step.
        const std::string first = child_som_path(parent_path, *subform->common.name, 0);
        const auto [container_path, part] = split_last_part(first);
        const BoundContainer& container = bound_container(state, container_path);
        const std::optional<LastStep> step = last_step(part);
        if (step && som_step_outcome(*state.form, container.resolution, step->name).kept) {
            const std::uint64_t found = container.data ? count_named(*container.data, step->name) : 0;
            if (found > 0) count = found;
        } else if (DataPath path = bound_data_path(state, first); !path.empty()) {
            const std::string name = path.back().name;
            path.pop_back();
            const std::uint64_t found = state.data_root->count_at(path, name);
            if (found > 0) count = found;
        }
    }
    if (subform->occur_max) count = std::min(count, *subform->occur_max);
    return std::clamp<std::uint64_t>(count, 1, kMaxOccurrences);
}

namespace {

// Printable ASCII without dots: a name that cleaning leaves as it is.
bool clean_already(std::string_view name) {
    return std::ranges::all_of(name, [](char c) { return c >= 0x20 && c <= 0x7E && c != '.'; });
}

}  // namespace

std::string unique_field_name(LayoutState& state, std::string_view name) {
    std::string cleaned;
    const bool clean = clean_already(name);
    if (!clean) {
        base::for_each_utf8(name, [&](char32_t c) {
            if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return;
            if (c == '.') c = '_';
            base::append_utf8(cleaned, c);
        });
    }
    std::string_view trimmed = trim_white_space_fast(clean ? name : std::string_view(cleaned));
    if (trimmed.empty()) trimmed = "field";
    auto found = state.field_name_uses.find(trimmed);
    if (found == state.field_name_uses.end()) found = state.field_name_uses.emplace(std::string(trimmed), 0).first;
    const std::uint64_t uses = ++found->second;
    if (uses == 1) return std::string(trimmed);
    char digits[20];
    const char* const digits_end = std::to_chars(std::begin(digits), std::end(digits), uses).ptr;
    std::string unique;
    unique.reserve(trimmed.size() + 1 + static_cast<std::size_t>(digits_end - digits));
    unique.append(trimmed).push_back('_');
    unique.append(digits, static_cast<std::size_t>(digits_end - digits));
    return unique;
}

std::optional<std::string> bound_text(const LayoutState& state, std::string_view som_path) {
    const DataNode* node = bound_data(state, som_path);
    if (!node) return std::nullopt;
    const std::string text = field_text(*node);
    if (blank(text)) return std::nullopt;
    return std::string(trim_white_space_fast(text));
}

}  // namespace zantorel::xfa
