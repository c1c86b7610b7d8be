// Reading a page's painted paths into its snapping geometry: the content streams
// and the form XObjects they place, with the current transformation, the
// graphics-state stack and the path under construction. Only painted paths count;
// a fill closes every subpath of its path, "s" only the last one.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/snap.hpp"
#include "zantorel/measure/viewports.hpp"

namespace zantorel::measure {

namespace {

using geom::Matrix;

// The state of one content buffer.
struct ContentRun {
    Matrix start;
    Matrix ctm;
    std::vector<Matrix> stack;
    SnapGeometry pending;
    std::optional<Point> current;
    std::optional<Point> subpath_start;
    // (last point, subpath start) of the earlier subpaths that a fill closes.
    std::vector<std::pair<Point, Point>> closings;

    explicit ContentRun(const Matrix& m) : start(m), ctm(m) {}

    Point map(double x, double y) const noexcept { return ctm.transform_point(x, y); }
    void clear_path() {
        pending = SnapGeometry{};
        closings.clear();
        current.reset();
        subpath_start.reset();
    }
};

bool is_fill(std::string_view op) noexcept {
    return op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*";
}

bool all_points_ok(std::initializer_list<Point> points) noexcept {
    return std::all_of(points.begin(), points.end(), [](Point p) { return point_ok(p); });
}

Point bezier_middle(Point p0, Point p1, Point p2, Point p3) noexcept {
    return {(p0.x + 3 * p1.x + 3 * p2.x + p3.x) / 8, (p0.y + 3 * p1.y + 3 * p2.y + p3.y) / 8};
}

class SnapWalker {
public:
    explicit SnapWalker(const cos::Document& doc) : doc_(doc) {}

    SnapGeometry geometry;

    void walk_contents(const cos::Object& value, const cos::Dictionary& resources, const Matrix& matrix,
                       std::uint32_t depth) {
        if (depth > kMaxFormDepth || content_runs_ >= kMaxContentRuns || geometry.truncated) {
            geometry.truncated = true;
            return;
        }
        const cos::ObjectRef resolved = doc_.resolve(value);
        if (const cos::Array* parts = resolved->as_array()) {
            walk_operations(joined_streams(*parts), resources, matrix, depth);
        } else if (const cos::Stream* stream = resolved->as_stream()) {
            if (content_bytes_ >= kMaxSnapContentBytes) {
                geometry.truncated = true;
                return;
            }
            auto data = stream->decoded_data_limited(kMaxSnapContentBytes - content_bytes_);
            if (data)
                walk_operations(*data, resources, matrix, depth);
            else
                geometry.unreadable_streams = base::saturating_add(geometry.unreadable_streams, 1);
        }
    }

private:
    // The decoded streams of a Contents array, each followed by a newline, within
    // what is left of the page's budget.
    base::ByteVec joined_streams(const cos::Array& parts) {
        base::ByteVec buffer;
        for (const cos::Object& part : parts) {
            const cos::ObjectRef item = doc_.resolve(part);
            const cos::Stream* stream = item->as_stream();
            if (!stream) continue;
            const std::uint64_t left = kMaxSnapContentBytes - std::min(content_bytes_, kMaxSnapContentBytes);
            if (left <= buffer.size()) {
                geometry.truncated = true;
                break;
            }
            auto data = stream->decoded_data_limited(left - buffer.size());
            if (!data) {
                geometry.unreadable_streams = base::saturating_add(geometry.unreadable_streams, 1);
                continue;
            }
            buffer.insert(buffer.end(), data->begin(), data->end());
            buffer.push_back('\n');
        }
        return buffer;
    }

    bool limits_reached(const ContentRun& run) const noexcept {
        return geometry.segments.size() + run.pending.segments.size() >= kMaxSnapSegments ||
               geometry.point_count() + run.pending.point_count() >= kMaxSnapPoints;
    }

    // Remembers the subpath that a fill would close; false when the walk must stop.
    bool record_closing(ContentRun& run) {
        if (!run.current || !run.subpath_start || !(point_distance(*run.current, *run.subpath_start) > kMinSegmentLength))
            return true;
        if (run.closings.size() >= kMaxClosingSegments) {
            geometry.truncated = true;
            return false;
        }
        run.closings.emplace_back(*run.current, *run.subpath_start);
        return true;
    }

    void commit(ContentRun& run) {
        SnapGeometry& p = run.pending;
        geometry.segments.insert(geometry.segments.end(), p.segments.begin(), p.segments.end());
        geometry.vertices.insert(geometry.vertices.end(), p.vertices.begin(), p.vertices.end());
        geometry.midpoints.insert(geometry.midpoints.end(), p.midpoints.begin(), p.midpoints.end());
        geometry.truncated = geometry.truncated || p.truncated;
        run.clear_path();
    }

    void close_all_and_commit(ContentRun& run) {
        for (const auto& [from, to] : run.closings) {
            if (limits_reached(run)) {
                run.pending.truncated = true;
                break;
            }
            run.pending.add_line(from, to);
        }
        commit(run);
    }

    void add_curve(ContentRun& run, Point p1, Point p2, Point p3) {
        const Point p0 = *run.current;
        if (!all_points_ok({p0, p1, p2, p3})) return;
        const std::size_t before = run.pending.segments.size();
        run.pending.add_curve(p0, p1, p2, p3, 0);
        if (run.pending.segments.size() > before) {
            if (run.pending.point_count() < kMaxSnapPoints) {
                run.pending.vertices.push_back(p0);
                run.pending.vertices.push_back(p3);
                run.pending.midpoints.push_back(bezier_middle(p0, p1, p2, p3));
            } else {
                run.pending.truncated = true;
            }
        }
        run.current = p3;
    }

    // Carries out one operation; false when the walk must stop.
    bool step(ContentRun& run, const content::Operation& op, const cos::Dictionary& resources,
              std::uint32_t depth) {
        const std::string_view name = op.op;
        if (name == "l") {
            const auto xy = content::read_point_operands(op);
            if (!xy || !run.current) return true;
            const Point to = run.map((*xy)[0], (*xy)[1]);
            run.pending.add_line(*run.current, to);
            run.current = to;
        } else if (name == "m") {
            const auto xy = content::read_point_operands(op);
            if (!xy) return true;
            if (!record_closing(run)) return false;
            run.subpath_start = run.current = run.map((*xy)[0], (*xy)[1]);
        } else if (name == "c") {
            const auto n = content::read_matrix_operands(op);
            if (!n || !run.current) return true;
            add_curve(run, run.map(n->at(0), n->at(1)), run.map(n->at(2), n->at(3)), run.map(n->at(4), n->at(5)));
        } else if (name == "v") {
            const auto n = content::read_rect_operands(op);
            if (!n || !run.current) return true;
            const Point end = run.map(n->at(2), n->at(3));
            add_curve(run, *run.current, run.map(n->at(0), n->at(1)), end);
        } else if (name == "y") {
            const auto n = content::read_rect_operands(op);
            if (!n || !run.current) return true;
            const Point end = run.map(n->at(2), n->at(3));
            add_curve(run, run.map(n->at(0), n->at(1)), end, end);
        } else if (name == "re") {
            const auto n = content::read_rect_operands(op);
            if (!n) return true;
            if (!record_closing(run)) return false;
            const auto [x, y, w, h] = *n;
            const Point a = run.map(x, y), b = run.map(x + w, y), c = run.map(x + w, y + h), d = run.map(x, y + h);
            run.pending.add_line(a, b);
            run.pending.add_line(b, c);
            run.pending.add_line(c, d);
            run.pending.add_line(d, a);
            run.subpath_start = run.current = a;
        } else if (name == "h") {
            if (run.current && run.subpath_start) {
                run.pending.add_line(*run.current, *run.subpath_start);
                run.current = run.subpath_start;
            }
        } else if (name == "S") {
            commit(run);
        } else if (name == "s") {
            if (run.current && run.subpath_start) run.pending.add_line(*run.current, *run.subpath_start);
            commit(run);
        } else if (is_fill(name)) {
            if (!record_closing(run)) return false;
            close_all_and_commit(run);
        } else if (name == "n") {
            geometry.truncated = geometry.truncated || run.pending.truncated;
            run.clear_path();
        } else if (name == "q") {
            if (run.stack.size() >= kMaxGraphicsStates) {
                geometry.truncated = true;
                return false;
            }
            run.stack.push_back(run.ctm);
        } else if (name == "Q") {
            if (run.stack.empty()) {
                run.ctm = run.start;
            } else {
                run.ctm = run.stack.back();
                run.stack.pop_back();
            }
        } else if (name == "cm") {
            if (const auto m = content::matrix_from_operands(op.operands)) run.ctm = Matrix::multiply(*m, run.ctm);
        } else if (name == "Do") {
            place_form(op, resources, run.ctm, depth);
        }
        return true;
    }

    void walk_operations(base::ByteView bytes, const cos::Dictionary& resources, const Matrix& matrix,
                         std::uint32_t depth) {
        content_bytes_ = base::saturating_add(content_bytes_, bytes.size());
        content_runs_ = base::saturating_add(content_runs_, 1);
        const content::ParsedContent parsed = content::parse_content(bytes);
        ContentRun run(matrix);
        for (const content::Operation& op : parsed.operations) {
            if (limits_reached(run)) {
                geometry.truncated = true;
                break;
            }
            if (!step(run, op, resources, depth)) break;
        }
    }
    void walk_operations(const base::ByteVec& bytes, const cos::Dictionary& resources, const Matrix& matrix,
                         std::uint32_t depth) {
        walk_operations(base::ByteView(bytes), resources, matrix, depth);
    }

    void place_form(const content::Operation& op, const cos::Dictionary& resources, const Matrix& ctm,
                    std::uint32_t depth) {
        const auto name = op.name_operand(0);
        const cos::Object* xobjects_entry = resources.get("XObject");
        if (!name || !xobjects_entry) return;
        const cos::ObjectRef xobjects_value = doc_.resolve(*xobjects_entry);
        const cos::Dictionary* xobjects = xobjects_value->as_dictionary();
        const cos::Object* entry = xobjects ? xobjects->get(*name) : nullptr;
        if (!entry) return;
        const auto id = entry->as_reference();
        if (id && std::find(forms_in_progress_.begin(), forms_in_progress_.end(), *id) != forms_in_progress_.end())
            return;
        const cos::ObjectRef form_value = doc_.resolve(*entry);
        const cos::Stream* form = form_value->as_stream();
        if (!form || form->dict.get_name("Subtype") != "Form") return;

        Matrix form_matrix = Matrix::identity();
        if (const cos::Object* m = form->dict.get("Matrix")) {
            const cos::ObjectRef matrix_value = doc_.resolve(*m);
            if (const cos::Array* numbers = matrix_value->as_array())
                form_matrix = content::matrix_from_operands(*numbers).value_or(Matrix::identity());
        }
        cos::ObjectRef form_resources_value;
        const cos::Dictionary* form_resources = &resources;
        if (const cos::Object* r = form->dict.get("Resources")) {
            form_resources_value = doc_.resolve(*r);
            if (const cos::Dictionary* d = form_resources_value->as_dictionary()) form_resources = d;
        }
        if (id) forms_in_progress_.push_back(*id);
        walk_contents(*entry, *form_resources, Matrix::multiply(form_matrix, ctm), depth + 1);
        if (id) forms_in_progress_.pop_back();
    }

    const cos::Document& doc_;
    // The chain of forms from the page to the one being walked (at most 31).
    std::vector<cos::ObjectId> forms_in_progress_;
    std::uint64_t content_bytes_ = 0;  // saturating
    std::uint64_t content_runs_ = 0;   // saturating
};

}  // namespace

MeasureResult<SnapGeometry> page_snap_geometry(const cos::Document& doc, std::size_t page) {
    auto page_ref = measurement_page(doc, page);
    if (!page_ref) return std::unexpected(page_ref.error());
    const cos::Dictionary no_resources;
    cos::ObjectRef resources_value;
    const cos::Dictionary* resources = &no_resources;
    if (const cos::Object* r = page_ref->dict.get("Resources")) {
        resources_value = doc.resolve(*r);
        if (const cos::Dictionary* d = resources_value->as_dictionary()) resources = d;
    }
    SnapWalker walker(doc);
    if (const cos::Object* contents = page_ref->dict.get("Contents"))
        walker.walk_contents(*contents, *resources, Matrix::identity(), 0);
    walker.geometry.build_index();
    return std::move(walker.geometry);
}

}  // namespace zantorel::measure
