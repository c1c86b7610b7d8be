// The eraser: every part of a drawing's strokes within the radius of the eraser's
// path is cut away.
#include <algorithm>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/geometry.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/threads.hpp"
#include "zantorel/annot/updates.hpp"

namespace zantorel::annot {

namespace {

bool ok(double v) { return std::isfinite(v) && std::abs(v) < 10'000'000; }

std::size_t segment_samples(Point p, Point q, double step) {
    const double n = std::ceil(std::hypot(q.x - p.x, q.y - p.y) / step);
    if (!(n >= 1)) return 1;
    return n >= static_cast<double>(kMaxSamplesPerSegment) ? kMaxSamplesPerSegment : static_cast<std::size_t>(n);
}

std::uint64_t sample_count(const std::vector<PointList>& strokes, double step) {
    std::uint64_t total = 0;
    for (const PointList& stroke : strokes) {
        if (stroke.empty()) continue;
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) total += segment_samples(stroke[i], stroke[i + 1], step);
        total += 1;
    }
    return total;
}

// The stroke's points at most `step` apart (and at most kMaxSamplesPerSegment between
// two of its points), ending in its last point.
PointList samples_of(const PointList& stroke, double step) {
    PointList out;
    if (stroke.empty()) return out;
    for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
        const Point p = stroke[i], q = stroke[i + 1];
        const std::size_t n = segment_samples(p, q, step);
        for (std::size_t k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(n);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    out.push_back(stroke.back());
    return out;
}

double distance_to_segment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool is_hit(Point p, const PointList& path, double radius) {
    if (path.size() == 1) return std::hypot(p.x - path[0].x, p.y - path[0].y) <= radius;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        if (distance_to_segment(p, path[i], path[i + 1]) <= radius) return true;
    return false;
}

double margin_of(const cos::Dictionary& dict) {
    if (const cos::Dictionary* bs = dict.get_dictionary("BS"))
        if (const cos::Object* w = bs->get("W"))
            if (const auto v = w->as_f64()) return 0.5 * *v + 1;
    return 1.5;
}

}  // namespace

AnnotResult<bool> erase_ink(cos::Document& doc, std::size_t page, std::size_t position, const PointList& path,
                            double radius, const CommentMeta& meta) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    if (auto unlocked = ensure_unlocked(doc, located->comment); !unlocked) return std::unexpected(unlocked.error());
    const cos::Dictionary dict = dictionary_of(doc, located->comment.number);
    if (dict.get_name("Subtype") != "Ink") return std::unexpected(AnnotError::message_text("only drawings can be erased"));
    const bool path_ok = !path.empty() && std::ranges::all_of(path, [](Point p) { return ok(p.x) && ok(p.y); });
    if (!path_ok || !(radius > 0) || !std::isfinite(radius))
        return std::unexpected(AnnotError::message_text("invalid eraser path"));

    std::vector<PointList> strokes;
    if (const cos::Object* list = dict.get("InkList")) {
        const cos::ObjectRef resolved = doc.resolve(*list);
        if (const auto items = resolved_array_items(resolved.get())) strokes = read_ink_strokes(doc, *items);
    }
    const double step = radius / 2;
    if (sample_count(strokes, step) > kMaxEraseSamples)
        return std::unexpected(AnnotError::message_text("the drawing is too large to erase"));

    bool touched = false;
    std::vector<PointList> kept;
    for (const PointList& stroke : strokes) {
        PointList run;
        for (const Point& sample : samples_of(stroke, step)) {
            if (is_hit(sample, path, radius)) {
                touched = true;
                if (run.size() >= 2) kept.push_back(std::move(run));
                run.clear();
            } else {
                run.push_back(sample);
            }
        }
        if (run.size() >= 2) kept.push_back(std::move(run));
    }
    if (!touched) return false;
    if (kept.empty()) {
        if (auto deleted = delete_comments(doc, page, position); !deleted) return std::unexpected(deleted.error());
        return true;
    }
    const double margin = margin_of(dict);
    const Rect b = bbox_of_point_groups(std::nullopt, {}, kept, {}).value_or(Rect{});
    const Rect rect{b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin};
    if (auto written = write_ink_strokes(doc, located->comment, kept, rect, meta); !written)
        return std::unexpected(written.error());
    if (auto redrawn = regenerate_appearance(doc, located->comment); !redrawn) return std::unexpected(redrawn.error());
    return true;
}

}  // namespace zantorel::annot
