#include "zantorel/gui/prepare/arrange.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

#include "zantorel/gui/prepare/canvas_input.hpp"

namespace zantorel::gui::prepare {

namespace {

constexpr double kUnchanged = 1e-6;

double width(const geom::Rect& r) { return r.x1 - r.x0; }
double height(const geom::Rect& r) { return r.y1 - r.y0; }

geom::Rect aligned(geom::Rect r, const geom::Rect& a, ArrangeOp op) {
    const double w = width(r), h = height(r);
    switch (op) {
        case ArrangeOp::Left: r.x0 = a.x0, r.x1 = a.x0 + w; break;
        case ArrangeOp::Right: r.x1 = a.x1, r.x0 = a.x1 - w; break;
        case ArrangeOp::Top: r.y1 = a.y1, r.y0 = a.y1 - h; break;
        case ArrangeOp::Bottom: r.y0 = a.y0, r.y1 = a.y0 + h; break;
        case ArrangeOp::CenterHorizontally:
            r.x0 = (a.x0 + a.x1) / 2 - w / 2, r.x1 = (a.x0 + a.x1) / 2 + w / 2;
            break;
        case ArrangeOp::CenterVertically:
            r.y0 = (a.y0 + a.y1) / 2 - h / 2, r.y1 = (a.y0 + a.y1) / 2 + h / 2;
            break;
        case ArrangeOp::SameWidth: r.x1 = r.x0 + width(a); break;
        case ArrangeOp::SameHeight: r.y0 = r.y1 - height(a); break;
        case ArrangeOp::SameSize:
            r.x1 = r.x0 + width(a);
            r.y0 = r.y1 - height(a);
            break;
        case ArrangeOp::DistributeHorizontally:
        case ArrangeOp::DistributeVertically: break;
    }
    return r;
}

// Left to right (or top down) with equal gaps; the first and last keep their place.
void distribute(std::vector<WidgetRect>& entries, bool horizontally) {
    std::ranges::stable_sort(entries, [&](const WidgetRect& a, const WidgetRect& b) {
        if (horizontally) return std::strong_order(a.rect.x0, b.rect.x0) < 0;
        return std::strong_order(b.rect.y1, a.rect.y1) < 0;
    });
    double sizes = 0;
    for (const WidgetRect& e : entries) sizes += horizontally ? width(e.rect) : height(e.rect);
    const double span = horizontally ? entries.back().rect.x1 - entries.front().rect.x0
                                     : entries.front().rect.y1 - entries.back().rect.y0;
    const double gap = (span - sizes) / static_cast<double>(entries.size() - 1);
    double at = horizontally ? entries.front().rect.x0 : entries.front().rect.y1;
    for (WidgetRect& e : entries) {
        if (horizontally) {
            const double w = width(e.rect);
            e.rect.x0 = at, e.rect.x1 = at + w;
            at += w + gap;
        } else {
            const double h = height(e.rect);
            e.rect.y1 = at, e.rect.y0 = at - h;
            at -= h + gap;
        }
    }
}

bool moved(const geom::Rect& a, const geom::Rect& b) {
    return std::abs(a.x0 - b.x0) > kUnchanged || std::abs(a.y0 - b.y0) > kUnchanged ||
           std::abs(a.x1 - b.x1) > kUnchanged || std::abs(a.y1 - b.y1) > kUnchanged;
}

}  // namespace

std::string_view arrange_undo_label(ArrangeOp op) {
    switch (op) {
        case ArrangeOp::DistributeHorizontally:
        case ArrangeOp::DistributeVertically: return "Distribute fields";
        case ArrangeOp::SameWidth:
        case ArrangeOp::SameHeight:
        case ArrangeOp::SameSize: return "Match field sizes";
        default: return "Align fields";
    }
}

std::vector<WidgetRect> selected_widget_rects(std::span<const canvas::FieldKey> keys,
                                              std::span<const forms::FormField> fields) {
    std::vector<WidgetRect> out;
    for (const canvas::FieldKey& key : keys) {
        const forms::FormField* field = find_field_by_name(fields, key.name);
        if (field && key.widget < field->widgets.size())
            out.push_back({key.name, key.widget, field->widgets[key.widget].rect});
    }
    return out;
}

std::optional<engine::Edit> arrange_fields(std::span<const forms::FormField> fields, const canvas::FieldKey& anchor,
                                           std::span<const canvas::FieldKey> others, ArrangeOp op) {
    const std::vector<WidgetRect> found = selected_widget_rects(std::span(&anchor, 1), fields);
    if (found.empty()) return std::nullopt;
    const WidgetRect& a = found.front();
    std::vector<WidgetRect> entries = selected_widget_rects(others, fields);
    if (entries.empty()) return std::nullopt;
    if (op == ArrangeOp::DistributeHorizontally || op == ArrangeOp::DistributeVertically) {
        entries.push_back(a);
        if (entries.size() < 3) return std::nullopt;
        distribute(entries, op == ArrangeOp::DistributeHorizontally);
    } else {
        for (WidgetRect& e : entries) e.rect = aligned(e.rect, a.rect, op);
    }
    std::vector<engine::Edit> changes;
    for (const WidgetRect& e : entries) {
        const canvas::FieldKey key{e.name, e.widget};
        const std::vector<WidgetRect> now = selected_widget_rects(std::span(&key, 1), fields);
        if (now.empty() || !moved(now.front().rect, e.rect)) continue;
        forms::FieldPropertyEdit change;
        change.rect = std::pair{e.widget, e.rect};
        changes.emplace_back(engine::edits::SetFieldProperties{e.name, std::move(change)});
    }
    if (changes.empty()) return std::nullopt;
    return engine::Edit(engine::edits::Batch{std::string(arrange_undo_label(op)), std::move(changes)});
}

}  // namespace zantorel::gui::prepare
