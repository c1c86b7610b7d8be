// Flowing a form into pages and placing its nodes.
#include "layout/engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/data_lookup.hpp"
#include "layout/field_content.hpp"
#include "layout/white_space.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/text_layout.hpp"

namespace zantorel::xfa {

namespace {

constexpr double kFit = 0.01;


bool flows(const SubformNode& subform) {
    return (subform.layout == LayoutKind::Tb || subform.layout == LayoutKind::Table) && !subform.common.h;
}

void enter_content_area(LayoutState& state, std::size_t index) {
    const PageArea& page_area = (*state.page_set)[state.page_area_index];
    state.content_area_index = index;
    if (index < page_area.content_areas.size()) {
        const ContentArea& area = page_area.content_areas[index];
        state.area = {area.x, area.y, area.w, area.h};
    } else {
        state.area = {0, 0, page_area.width, std::fmax(page_area.height, 0.0)};
    }
    state.cursor_y = state.area.y;
    state.phase = LayoutPhase::Fresh;
}

// The next content area of the page, else a new page.
XfaResult<void> next_area(LayoutState& state) {
    if (state.page_set && state.page_area_index < state.page_set->size() &&
        state.content_area_index + 1 < (*state.page_set)[state.page_area_index].content_areas.size()) {
        enter_content_area(state, state.content_area_index + 1);
        return {};
    }
    return start_page(state);
}

void mark_used(LayoutState& state) {
    if (!state.pages.empty()) state.phase = LayoutPhase::Used;
}

// ---------------------------------------------------------------------------
// Splitting a block

struct Span {
    double top = 0;
    double bottom = 0;
};

std::optional<Span> unbreakable_span(const PageItem& item, const std::optional<Span>& kept) {
    if (kept) return kept;
    if (const auto* text = item.as_text()) return Span{text->y - 0.8 * text->style.size, text->y + 0.2 * text->style.size};
    if (const auto* image = item.as_image()) return Span{image->y, image->y + image->h};
    if (const auto* field = item.as_field())
        if (field->widget) return Span{field->widget->y, field->widget->y + field->widget->h};
    return std::nullopt;
}

double item_bottom_for_fit(const PageItem& item) {
    if (const auto* text = item.as_text()) return text->y + 0.2 * text->style.size;
    if (const auto* image = item.as_image()) return image->y + image->h;
    if (const auto* field = item.as_field())
        if (field->widget) return field->widget->y + field->widget->h;
    return -std::numeric_limits<double>::infinity();
}

struct Pending {
    PageItem item;
    std::optional<Span> kept;
};

// Deals the items between those that stay above the cut and those that move on.
void split_at(std::vector<Pending>& items, double cut, std::vector<PageItem>& stay, std::vector<Pending>& move) {
    for (Pending& pending : items) {
        PageItem& item = pending.item;
        bool stays = false;
        if (pending.kept) {
            // A kept span that ends at the cut stays: moved on, it would land above the
            // next area's top.
            stays = pending.kept->bottom <= cut + kFit;
        } else if (const auto* text = item.as_text()) {
            stays = text->y - 0.8 * text->style.size < cut - kFit;
        } else if (const auto* image = item.as_image()) {
            stays = image->y < cut - kFit;
        } else if (const auto* field = item.as_field()) {
            stays = field->widget && field->widget->y < cut - kFit;
        } else if (const auto* fill = item.as_fill()) {
            if (fill->y + fill->h <= cut + kFit) {
                stays = true;
            } else if (fill->y < cut - kFit) {
                PageItem::Fill upper = *fill, lower = *fill;
                upper.h = std::fmax(cut - fill->y, 0.0);
                lower.y = cut;
                lower.h = std::fmax(fill->y + fill->h - cut, 0.0);
                stay.push_back({upper});
                move.push_back({{lower}, std::nullopt});
                continue;
            }
        } else if (const auto* line = item.as_line()) {
            const double upper_y = std::fmin(line->y0, line->y1), lower_y = std::fmax(line->y0, line->y1);
            if (upper_y >= cut) {
                stays = false;
            } else if (lower_y <= cut) {
                stays = true;
            } else {
                const double t = (cut - line->y0) / (line->y1 - line->y0);
                const double cut_x = line->x0 + (line->x1 - line->x0) * t;
                PageItem::Line first = *line, second = *line;
                // The piece above the cut stays; the end below it moves on.
                if (line->y0 < line->y1) {
                    first.x1 = cut_x, first.y1 = cut;
                    second.x0 = cut_x, second.y0 = cut;
                } else {
                    first.x0 = cut_x, first.y0 = cut;
                    second.x1 = cut_x, second.y1 = cut;
                }
                stay.push_back({first});
                move.push_back({{second}, std::nullopt});
                continue;
            }
        }
        if (stays)
            stay.push_back(std::move(item));
        else
            move.push_back(std::move(pending));
    }
}

double cut_line(const std::vector<Pending>& items, double cut) {
    std::vector<Span> spans;
    for (const Pending& pending : items)
        if (auto span = unbreakable_span(pending.item, pending.kept); span && span->top < cut - kFit)
            spans.push_back(*span);
    std::ranges::sort(spans, {}, &Span::top);
    for (const Span& span : spans)
        if (span.top < cut - kFit && span.bottom > cut + kFit) cut = span.top;
    return cut;
}

XfaResult<void> split_block(LayoutState& state, std::size_t first_item, double start_y, double fit_bottom) {
    std::vector<PageItem>& page_items = state.pages.back().items;
    const double area_height = state.current_area().h;
    std::vector<Pending> items;
    items.reserve(page_items.size() - first_item);
    for (std::size_t i = first_item; i < page_items.size(); ++i) items.push_back({std::move(page_items[i]), std::nullopt});
    page_items.erase(page_items.begin() + static_cast<std::ptrdiff_t>(first_item), page_items.end());
    for (const KeepSpan& span : state.keep_spans) {
        if (span.first < first_item || span.bottom - span.top > area_height + kFit) continue;
        for (std::size_t i = span.first; i < span.end && i - first_item < items.size(); ++i)
            items[i - first_item].kept = Span{span.top, span.bottom};
    }
    double offset = 0, dx = 0, dy = 0, slice_start = start_y;
    bool first_slice = true;
    const double start_x = state.current_area().x;
    while (true) {
        const LayoutRect area = state.current_area();
        double cut = area.h < 1 ? std::numeric_limits<double>::infinity() : area.y + area.h + offset;
        cut = cut_line(items, cut);
        if (cut <= slice_start + kFit) {
            const bool moves_whole = first_slice && !state.pages.empty() && state.phase == LayoutPhase::Used &&
                                     slice_start > area.y + kFit;
            cut = moves_whole ? slice_start : area.y + area.h + offset;
        }
        std::vector<PageItem> stay;
        std::vector<Pending> move;
        split_at(items, cut, stay, move);
        for (PageItem& item : stay) state.pages.back().items.push_back(item.moved_by(dx, dy));
        if (move.empty()) {
            state.cursor_y = std::fmax(state.cursor_y, std::fmin(fit_bottom - offset, area.y + area.h));
            mark_used(state);
            return {};
        }
        if (auto moved = next_area(state); !moved) return moved;
        const LayoutRect next = state.current_area();
        slice_start = cut;
        offset = cut - next.y;
        dx = next.x - start_x;
        dy = -offset;
        first_slice = false;
        items = std::move(move);
    }
}

// ---------------------------------------------------------------------------
// Placing

XfaResult<void> place_children_tb(LayoutState& state, std::span<const TemplateNode> children, LayoutRect box,
                                  const LayoutContext& ctx, std::size_t depth) {
    double y = box.y;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const NodeRef child = NodeRef::of(children[i]);
        if (!child.shown()) continue;
        const MeasuredSize size = measure_node(state, child, box.w, ctx, depth + 1);
        const std::uint64_t count = occurrence_count(state, child, ctx.som_path);
        const std::uint64_t index = sibling_occurrence_index(children, i);
        for (std::uint64_t j = 0; j < count; ++j) {
            if (auto placed = place_node(state, child, {box.x, y, size.width, std::fmax(size.height, 0.0)}, ctx,
                                         depth + 1, index + j);
                !placed)
                return placed;
            y += size.height;
        }
    }
    return {};
}

XfaResult<void> place_subform(LayoutState& state, const SubformNode& subform, NodeRef node, LayoutRect rect,
                              const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index) {
    if (subform.common.border)
        if (auto drawn = draw_border(state, *subform.common.border, rect); !drawn) return drawn;
    const LayoutContext ctx = context_over(context, node, occurrence_index);
    const LayoutRect box = inset_by(rect, subform.common.margin);
    std::span<const TemplateNode> children = subform.children;
    switch (subform.layout) {
    case LayoutKind::Position:
        for (std::size_t i = 0; i < children.size(); ++i)
            if (auto placed = place_positioned_child(state, NodeRef::of(children[i]), box, ctx, depth + 1,
                                                     sibling_occurrence_index(children, i));
                !placed)
                return placed;
        return {};
    case LayoutKind::Tb: return place_children_tb(state, children, box, ctx, depth);
    case LayoutKind::LrTb:
    case LayoutKind::RlTb: {
        const LineFlow flow = flow_line_children(state, children, box.w, ctx, depth);
        for (const LinePlacement& p : flow.placements) {
            const double x = subform.layout == LayoutKind::LrTb ? box.x + p.x : box.x + box.w - p.x - p.w;
            if (auto placed = place_node(state, NodeRef::of(children[p.child]), {x, box.y + p.y, p.w, std::fmax(p.h, 0.0)},
                                         ctx, depth + 1, sibling_occurrence_index(children, p.child) + p.occurrence);
                !placed)
                return placed;
        }
        return {};
    }
    case LayoutKind::Table: {
        const std::vector<double> columns = table_column_widths(subform, box.w);
        double y = box.y;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const NodeRef child = NodeRef::of(children[i]);
            if (!child.shown()) continue;
            const std::uint64_t index = sibling_occurrence_index(children, i);
            if (const SubformNode* row = child.subform(); row && row->layout == LayoutKind::Row) {
                const double rh = row_height(state, *row, columns, box.w, ctx, depth + 1);
                if (auto placed = place_row(state, *row, columns, {box.x, y, box.w, std::fmax(rh, 0.0)}, ctx, depth + 1, index);
                    !placed)
                    return placed;
                y += rh;
                continue;
            }
            const MeasuredSize size = measure_node(state, child, box.w, ctx, depth + 1);
            if (auto placed = place_node(state, child, {box.x, y, size.width, std::fmax(size.height, 0.0)}, ctx, depth + 1, index);
                !placed)
                return placed;
            y += size.height;
        }
        return {};
    }
    case LayoutKind::Row: {
        const std::vector<double> columns = table_column_widths(subform, box.w);
        return place_row(state, subform, columns, rect, context, depth, occurrence_index);
    }
    }
    return {};
}

XfaResult<void> place_draw(LayoutState& state, const DrawNode& draw, NodeRef node, LayoutRect rect,
                           const LayoutContext& context) {
    const std::size_t first = state.pages.empty() ? 0 : state.pages.back().items.size();
    if (draw.common.border)
        if (auto drawn = draw_border(state, *draw.common.border, rect); !drawn) return drawn;
    const LayoutContext ctx = context_over(context, node, 0);
    const LayoutRect box = inset_by(rect, draw.common.margin);
    const XfaValue& value = draw.value;
    if (const XfaRectangle* rectangle = value.as_rectangle()) return draw_border(state, rectangle->border, box);
    if (const XfaLine* line = value.as_line()) {
        const XfaEdge& edge = line->edge;
        if (edge.presence != Presence::Visible || !(edge.thickness > 0)) return {};
        PageItem::Line item{box.x, box.y, box.x + box.w, box.y + box.h, std::clamp(edge.thickness, 0.1, 20.0),
                            edge.color.red, edge.color.green, edge.color.blue, edge.stroke == StrokeKind::Dashed};
        if (line->rising) item.y0 = box.y + box.h, item.y1 = box.y;
        return push_page_item(state, {item});
    }
    if (value.as_text() || value.as_rich()) {
        if (auto placed = place_text(state, value, box, ctx.font, ctx.para); !placed) return placed;
    } else if (const XfaImage* image = value.as_image()) {
        if (auto placed = place_picture(state, image->data, image->content_type, box); !placed) return placed;
    } else {
        return {};
    }
    record_keep_span(state, first, rect);
    return {};
}

XfaResult<void> place_excl_group(LayoutState& state, const ExclGroupNode& group, NodeRef node, LayoutRect rect,
                                 const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index) {
    if (group.common.border)
        if (auto drawn = draw_border(state, *group.common.border, rect); !drawn) return drawn;
    const LayoutContext ctx = context_over(context, node, occurrence_index);
    std::optional<std::string> bound;
    if (const DataNode* data = bound_data(state, ctx.som_path))
        if (auto trimmed = trim_white_space_fast(data->value); !trimmed.empty()) bound = std::string(trimmed);
    const LayoutRect box = inset_by(rect, group.common.margin);
    const std::string group_name = unique_field_name(state, group.common.name.value_or("group"));
    std::vector<LinePlacement> places;
    if (group.layout == LayoutKind::Position || group.layout == LayoutKind::Tb) {
        double y = 0;
        for (std::size_t i = 0; i < group.fields.size(); ++i) {
            const NodeRef member = NodeRef::of(group.fields[i]);
            if (!member.shown()) continue;
            const TemplateCommon& common = member.common();
            if (group.layout == LayoutKind::Position) {
                const double x = common.x.value_or(0);
                const MeasuredSize size = measure_node(state, member, std::fmax(box.w - x, 1.0), ctx, depth + 1);
                places.push_back({i, 0, x - common.anchor.horizontal * size.width,
                                  common.y.value_or(0) - common.anchor.vertical * size.height, size.width,
                                  std::fmax(size.height, 0.0)});
            } else {
                const MeasuredSize size = measure_node(state, member, box.w, ctx, depth + 1);
                places.push_back({i, 0, 0, y, size.width, std::fmax(size.height, 0.0)});
                y += size.height;
            }
        }
    } else {
        places = flow_line_members(state, group.fields, box.w, ctx, depth).placements;
    }
    for (const LinePlacement& place : places) {
        const FieldNode& member = group.fields[place.child];
        GroupMemberFacts facts;
        facts.tool_tip = member.tool_tip ? member.tool_tip : group.tool_tip;
        facts.group_name = group_name;
        facts.on_value = !member.display_items.empty() && !trim_white_space_fast(member.display_items[0]).empty()
                             ? member.display_items[0]
                             : std::to_string(place.child + 1);
        facts.selected = bound && *bound == facts.on_value;
        const std::uint64_t index = member_occurrence_index(group.fields, place.child);
        const std::size_t first = state.pages.empty() ? 0 : state.pages.back().items.size();
        const LayoutRect member_rect{box.x + place.x, box.y + place.y, place.w, place.h};
        if (auto laid = lay_out_field(state, member, member_rect, ctx, index, &facts); !laid) return laid;
        record_keep_span(state, first, member_rect);
    }
    return {};
}

}  // namespace

XfaResult<void> start_page(LayoutState& state) {
    if (state.pages.size() >= kMaxLayoutPages)
        return std::unexpected(
            XfaError::message_text("the form lays out to more than " + std::to_string(kMaxLayoutPages) + " pages"));
    if (!state.page_set || state.page_set->empty())
        return std::unexpected(XfaError::template_error("the template has no page area"));
    const std::vector<PageArea>& page_set = *state.page_set;
    state.page_area_uses.resize(page_set.size(), 0);
    std::size_t chosen = page_set.size() - 1;
    for (std::size_t i = 0; i < page_set.size(); ++i) {
        if (!page_set[i].occur_max || state.page_area_uses[i] < *page_set[i].occur_max) {
            chosen = i;
            break;
        }
    }
    const PageArea& page_area = page_set[chosen];
    ++state.page_area_uses[chosen];
    // Pages of one form tend to hold alike numbers of items: a new page has room for an
    // eighth more than the last one held, so one a few items longer does not grow twice as large.
    const std::size_t last = state.pages.empty() ? 0 : state.pages.back().items.size();
    const std::size_t expected = last + last / 8;
    state.pages.push_back({{}, page_area.width, page_area.height});
    state.pages.back().items.reserve(expected);
    state.page_area_index = chosen;
    enter_content_area(state, 0);
    LayoutContext fixed = LayoutContext::root();
    if (page_area.name) fixed.som_path = *page_area.name + "[0]";
    const LayoutRect page{0, 0, page_area.width, page_area.height};
    for (std::size_t i = 0; i < page_area.nodes.size(); ++i)
        if (auto placed = place_positioned_child(state, NodeRef::of(page_area.nodes[i]), page, fixed, 1,
                                                 sibling_occurrence_index(page_area.nodes, i));
            !placed)
            return placed;
    return {};
}

XfaResult<bool> ensure_room(LayoutState& state, double height) {
    if (state.phase != LayoutPhase::Used) return false;
    if (!(state.cursor_y + height > state.area.y + state.area.h + kFit)) return false;
    if (auto moved = next_area(state); !moved) return std::unexpected(moved.error());
    return true;
}

void warn_truncated_rows(LayoutState& state, NodeRef node, const LayoutContext& context, std::uint64_t laid_out) {
    const SubformNode* subform = node.subform();
    if (!subform || !state.data_root || !state.form || !subform->common.name || subform->occur_max == std::uint64_t{1})
        return;
    const DataNode* data = bound_data(state, context.som_path);
    const std::uint64_t count = data ? count_named(*data, *subform->common.name) : 0;
    if (count <= laid_out) return;
    add_warning(state, *subform->common.name + ": the data holds " + std::to_string(count) + " rows; only the first " +
                           std::to_string(laid_out) + " are laid out (calculations see those)");
}

XfaResult<void> flow_subform(LayoutState& state, NodeRef node, std::optional<PlacementOrigin> origin,
                             const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index) {
    const SubformNode* subform = node.subform();
    if (!subform || depth > kMaxFlowDepth) return {};
    if (auto checked = check_layout_steps(state); !checked) return checked;
    if (subform->break_before && !state.pages.empty() &&
        (state.phase == LayoutPhase::Used || state.content_area_index != 0))
        if (auto started = start_page(state); !started) return started;
    const std::uint64_t count = occurrence_count(state, node, context.som_path);
    warn_truncated_rows(state, node, context, count);
    const TemplateCommon& common = subform->common;
    for (std::uint64_t k = 0; k < count; ++k) {
        const LayoutContext ctx = context_over(context, node, occurrence_index + k);
        const LayoutRect area = state.current_area();
        const double available = origin ? origin->width : area.w;
        // Left edges are kept relative to the content area, so a flow that moves on to an
        // area at another x follows it.
        const double left = origin ? origin->x : 0;
        double width = common.w.value_or(available);
        if (common.min_w) width = std::fmax(width, *common.min_w);
        if (common.max_w && *common.max_w > 0) width = std::fmin(width, *common.max_w);
        width = std::fmin(std::fmax(width, 0.0), std::fmax(available, 1.0));
        if (!flows(*subform)) {
            const double h = measure_node(state, node, width, context, depth).height;
            if (auto placed = place_block(state, node, left, width, h, context, depth, occurrence_index + k); !placed)
                return placed;
            continue;
        }
        const bool paged = !state.pages.empty();
        if (paged) state.cursor_y += std::fmax(common.margin.top, 0.0);
        const double inner_w = std::fmax(width - (common.margin.left + common.margin.right), 1.0);
        const double inner_x = left + common.margin.left;
        const std::span<const TemplateNode> children = subform->children;
        std::vector<double> columns;
        const SubformNode* leader = nullptr;
        std::uint64_t leader_index = 0;
        if (subform->layout == LayoutKind::Table) {
            columns = table_column_widths(*subform, inner_w);
            if (subform->overflow_leader)
                for (std::size_t i = 0; i < children.size(); ++i)
                    if (const SubformNode* row = children[i].as_subform();
                        row && row->layout == LayoutKind::Row && row->common.name == *subform->overflow_leader) {
                        leader = row;
                        leader_index = sibling_occurrence_index(children, i);
                        break;
                    }
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            const NodeRef child = NodeRef::of(children[i]);
            if (!child.shown()) continue;
            const std::uint64_t index = sibling_occurrence_index(children, i);
            const SubformNode* child_subform = child.subform();
            if (child_subform && flows(*child_subform)) {
                if (auto flowed = flow_subform(state, child, PlacementOrigin{inner_x, inner_w}, ctx, depth + 1, index);
                    !flowed)
                    return flowed;
                continue;
            }
            if (subform->layout == LayoutKind::Table && child_subform && child_subform->layout == LayoutKind::Row) {
                const std::uint64_t rows = occurrence_count(state, child, ctx.som_path);
                warn_truncated_rows(state, child, ctx, rows);
                for (std::uint64_t j = 0; j < rows; ++j) {
                    const double rh = lay_out_row_cells(state, *child_subform, columns, inner_w, ctx, depth + 1).height;
                    const XfaResult<bool> moved = ensure_room(state, rh);
                    if (!moved) return std::unexpected(moved.error());
                    if (*moved && leader && leader != child_subform) {
                        const double lh = lay_out_row_cells(state, *leader, columns, inner_w, ctx, depth + 1).height;
                        if (auto placed = place_row(state, *leader, columns,
                                                    {state.current_area().x + inner_x, state.cursor_y, inner_w, std::fmax(lh, 0.0)},
                                                    ctx, depth + 1, leader_index);
                            !placed)
                            return placed;
                        if (!state.pages.empty()) state.cursor_y += std::fmax(lh, 0.0);
                        mark_used(state);
                    }
                    const double y = state.pages.empty() ? 0 : state.cursor_y;
                    if (auto placed = place_row(state, *child_subform, columns,
                                                {state.current_area().x + inner_x, y, inner_w, std::fmax(rh, 0.0)},
                                                ctx, depth + 1, index + j);
                        !placed)
                        return placed;
                    if (!state.pages.empty()) state.cursor_y += std::fmax(rh, 0.0);
                    mark_used(state);
                }
                continue;
            }
            const MeasuredSize size = measure_node(state, child, inner_w, ctx, depth + 1);
            if (auto placed = place_block(state, child, inner_x, size.width, size.height, ctx, depth + 1, index); !placed)
                return placed;
        }
        if (!state.pages.empty()) state.cursor_y += std::fmax(common.margin.bottom, 0.0);
    }
    if (subform->break_after)
        if (auto started = start_page(state); !started) return started;
    return {};
}

XfaResult<void> place_block(LayoutState& state, NodeRef node, double x, double w, double h,
                            const LayoutContext& context, std::size_t depth, std::uint64_t occurrence_index) {
    {
        const LayoutRect area = state.current_area();
        if (h <= area.h + kFit && state.cursor_y + h > state.area_bottom())
            if (auto moved = ensure_room(state, h); !moved) return std::unexpected(moved.error());
    }
    x += state.current_area().x;
    const std::size_t first = state.pages.empty() ? 0 : state.pages.back().items.size();
    const double top = state.pages.empty() ? 0 : state.cursor_y;
    state.keep_spans.clear();
    if (auto placed = place_node(state, node, {x, top, w, std::fmax(h, 0.0)}, context, depth, occurrence_index); !placed)
        return placed;
    if (state.pages.empty()) return {};
    double bottom = top + h;
    const std::vector<PageItem>& items = state.pages.back().items;
    for (std::size_t i = first; i < items.size(); ++i) bottom = std::fmax(bottom, item_bottom_for_fit(items[i]));
    const LayoutRect area = state.current_area();
    if (top + h <= area.y + area.h + kFit && bottom <= state.pages.back().height + kFit) {
        state.cursor_y += std::fmax(h, 0.0);
        mark_used(state);
        return {};
    }
    return split_block(state, first, top, bottom);
}

XfaResult<void> place_node(LayoutState& state, NodeRef node, LayoutRect rect, const LayoutContext& context,
                           std::size_t depth, std::uint64_t occurrence_index) {
    if (depth >= kMaxPlaceDepth || node.common().presence == Presence::Invisible) return {};
    switch (node.kind) {
    case TemplateNodeKind::Subform:
        return place_subform(state, *node.subform(), node, rect, context, depth, occurrence_index);
    case TemplateNodeKind::Area: {
        const LayoutContext ctx = context_over(context, node, occurrence_index);
        const std::span<const TemplateNode> children = node.area()->children;
        for (std::size_t i = 0; i < children.size(); ++i)
            if (auto placed = place_positioned_child(state, NodeRef::of(children[i]), rect, ctx, depth + 1,
                                                     sibling_occurrence_index(children, i));
                !placed)
                return placed;
        return {};
    }
    case TemplateNodeKind::Field: {
        const std::size_t first = state.pages.empty() ? 0 : state.pages.back().items.size();
        if (auto laid = lay_out_field(state, *node.field(), rect, context, occurrence_index); !laid) return laid;
        record_keep_span(state, first, rect);
        return {};
    }
    case TemplateNodeKind::Draw: return place_draw(state, *node.draw(), node, rect, context);
    case TemplateNodeKind::ExclGroup:
        return place_excl_group(state, *node.excl_group(), node, rect, context, depth, occurrence_index);
    }
    return {};
}

XfaResult<void> place_positioned_child(LayoutState& state, NodeRef node, LayoutRect parent,
                                       const LayoutContext& context, std::size_t depth,
                                       std::uint64_t occurrence_index) {
    if (!node.shown()) return {};
    const TemplateCommon& common = node.common();
    const double x = common.x.value_or(0), y = common.y.value_or(0);
    const MeasuredSize size = measure_node(state, node, std::fmax(parent.w - x, 1.0), context, depth + 1);
    return place_node(state, node,
                      {parent.x + x - common.anchor.horizontal * size.width,
                       parent.y + y - common.anchor.vertical * size.height, size.width, std::fmax(size.height, 0.0)},
                      context, depth + 1, occurrence_index);
}

XfaResult<void> place_row(LayoutState& state, const SubformNode& row, std::span<const double> columns,
                          LayoutRect rect, const LayoutContext& context, std::size_t depth,
                          std::uint64_t occurrence_index) {
    if (depth >= kMaxPlaceDepth) return {};
    if (row.common.border)
        if (auto drawn = draw_border(state, *row.common.border, rect); !drawn) return drawn;
    const NodeRef node{TemplateNodeKind::Subform, &row};
    const LayoutContext ctx = context_over(context, node, occurrence_index);
    const XfaMargin& margin = row.common.margin;
    const RowLayout cells =
        lay_out_row_cells(state, row, columns, std::fmax(rect.w - margin.left - margin.right, 0.0), ctx, depth);
    const double inner_h = std::fmax(rect.h - (margin.top + margin.bottom), 0.0);
    for (const RowCell& cell : cells.cells)
        if (auto placed = place_node(state, NodeRef::of(row.children[cell.cell]),
                                     {rect.x + margin.left + cell.x, rect.y + margin.top, cell.w, inner_h}, ctx,
                                     depth + 1, sibling_occurrence_index(row.children, cell.cell));
            !placed)
            return placed;
    return {};
}

}  // namespace zantorel::xfa
