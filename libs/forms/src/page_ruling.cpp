// The ruling of a page: boxes and horizontal lines its own content draws, found by
// following the path operators under the current transformation.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/forms/detection.hpp"

namespace zantorel::forms {

namespace {

using geom::Matrix;
using geom::Point;
using geom::Rect;

constexpr std::size_t kMaxSubpathPoints = 5;
constexpr double kSameCoordinate = 1e-6;

// The page's content streams decoded and joined, a line feed after each; a stream
// that cannot be decoded adds nothing.
base::ByteVec page_content_bytes(const cos::Document& document, const cos::Dictionary& page) {
    base::ByteVec bytes;
    const cos::Object* contents = page.get("Contents");
    if (!contents) return bytes;
    const cos::ObjectRef resolved = document.resolve(*contents);
    const auto add = [&](const cos::Object& element) {
        const cos::ObjectRef stream_object = document.resolve(element);
        const cos::Stream* stream = stream_object->as_stream();
        if (!stream) return;
        if (auto data = stream->decoded_data()) bytes.insert(bytes.end(), data->begin(), data->end());
        bytes.push_back('\n');
    };
    if (const cos::Array* array = resolved->as_array()) {
        for (const cos::Object& element : *array) add(element);
    } else if (resolved->as_stream()) {
        add(*resolved);
    }
    return bytes;
}

struct Subpath {
    std::vector<Point> points;
    std::vector<Rect> segments;
    bool irregular = false;
    bool closed = false;
};

bool is_horizontal(const Point& a, const Point& b) { return std::fabs(a.y - b.y) < kSameCoordinate; }
bool is_vertical(const Point& a, const Point& b) { return std::fabs(a.x - b.x) < kSameCoordinate; }

// Horizontal (0) or vertical (1) edge; none when it is both or neither.
std::optional<int> edge_direction(const Point& a, const Point& b) {
    const bool horizontal = is_horizontal(a, b), vertical = is_vertical(a, b);
    if (horizontal == vertical) return std::nullopt;
    return horizontal ? 0 : 1;
}

bool ends_coincide(const std::vector<Point>& points) {
    return std::fabs(points.front().x - points.back().x) < kSameCoordinate &&
           std::fabs(points.front().y - points.back().y) < kSameCoordinate;
}

bool passes_box_test(const Subpath& path, bool fills) {
    const std::size_t n = path.points.size();
    if (n != 4 && n != 5) return false;
    const bool coincide = ends_coincide(path.points);
    if (n == 5 ? !coincide : coincide) return false;
    if (!fills && !coincide && !path.closed) return false;
    std::array<int, 4> directions{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<int> direction = edge_direction(path.points[i], path.points[(i + 1) % 4]);
        if (!direction) return false;
        directions[i] = *direction;
    }
    for (std::size_t i = 0; i < 4; ++i)
        if (directions[i] == directions[(i + 1) % 4]) return false;
    return true;
}

bool all_finite(const std::vector<Point>& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

Rect corner_box(const std::vector<Point>& points) {
    Rect box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (std::size_t i = 1; i < 4; ++i) {
        box.x0 = std::min(box.x0, points[i].x);
        box.y0 = std::min(box.y0, points[i].y);
        box.x1 = std::max(box.x1, points[i].x);
        box.y1 = std::max(box.y1, points[i].y);
    }
    return box;
}

// Follows the path operators of one page's content.
class RulingReader {
public:
    void apply(const content::Operation& op) {
        const std::string& name = op.op;
        if (name == "q") saved_.push_back(ctm_);
        else if (name == "Q") restore();
        else if (name == "cm") concatenate(op);
        else if (name == "m") move_to(op);
        else if (name == "l") line_to(op);
        else if (name == "c") curve_to(content::read_matrix_operands(op));
        else if (name == "v" || name == "y") curve_to(content::read_rect_operands(op));
        else if (name == "h") close_path();
        else if (name == "re") rectangle(op);
        else if (name == "n") discard();
        else if (is_paint(name)) paint(name);
    }

    PageRuling take() { return std::move(ruling_); }

private:
    static bool is_paint(const std::string& name) {
        static constexpr std::array<std::string_view, 9> kPaints{"S", "s", "f", "F", "B", "b", "f*", "B*", "b*"};
        return std::find(kPaints.begin(), kPaints.end(), name) != kPaints.end();
    }

    Point to_page(double x, double y) const { return ctm_.transform_point(x, y); }

    void restore() {
        if (saved_.empty()) return;
        ctm_ = saved_.back();
        saved_.pop_back();
    }

    void concatenate(const content::Operation& op) {
        if (const auto m = content::read_matrix_operands(op))
            ctm_ = Matrix::multiply(Matrix{(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}, ctm_);
    }

    void finish_subpath() {
        const bool keep = !current_.segments.empty() || (!current_.irregular && current_.points.size() > 3);
        if (keep) finished_.push_back(std::move(current_));
        current_ = Subpath{};
    }

    void move_to(const content::Operation& op) {
        finish_subpath();
        point_.reset();
        if (const auto p = content::read_point_operands(op)) {
            point_ = to_page((*p)[0], (*p)[1]);
            current_.points.push_back(*point_);
        }
    }

    void line_to(const content::Operation& op) {
        const auto operands = content::read_point_operands(op);
        if (!point_ || !operands) return;
        const Point p = to_page((*operands)[0], (*operands)[1]);
        if (current_.closed) current_.irregular = true;
        if (!current_.irregular) {
            if (current_.points.size() < kMaxSubpathPoints) {
                if (current_.points.empty()) current_.points.push_back(*point_);
                current_.points.push_back(p);
            } else {
                current_.irregular = true;
            }
        }
        if (std::fabs(p.y - point_->y) < 0.5 && std::fabs(p.x - point_->x) > 1)
            current_.segments.push_back({std::min(p.x, point_->x), point_->y, std::max(p.x, point_->x), point_->y});
        point_ = p;
    }

    template <std::size_t N>
    void curve_to(const std::optional<std::array<double, N>>& operands) {
        current_.irregular = true;
        if (operands) point_ = to_page((*operands)[N - 2], (*operands)[N - 1]);
    }

    void close_path() {
        current_.closed = true;
        if (!current_.points.empty()) point_ = current_.points.front();
    }

    void rectangle(const content::Operation& op) {
        finish_subpath();
        point_.reset();
        const auto r = content::read_rect_operands(op);
        if (!r) return;
        const auto [x, y, w, h] = *r;
        const Rect rect{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
        pending_.push_back(rect.transform(ctm_));
        point_ = to_page(x, y);
        current_.points.push_back(*point_);
        current_.irregular = true;
    }

    void discard() {
        pending_.clear();
        finished_.clear();
        current_ = Subpath{};
        point_.reset();
    }

    void paint(const std::string& name) {
        if (name == "s" || name == "b" || name == "b*") current_.closed = true;
        finish_subpath();
        const bool fills = name != "S" && name != "s";
        std::vector<Rect> set_aside;
        for (const Subpath& path : finished_) {
            if (!path.irregular && all_finite(path.points) && passes_box_test(path, fills))
                pending_.push_back(corner_box(path.points));
            else
                set_aside.insert(set_aside.end(), path.segments.begin(), path.segments.end());
        }
        for (const Rect& rect : pending_) {
            if (rect.height() < 1.5 && rect.width() > 1) {
                const double y = (rect.y0 + rect.y1) / 2;
                ruling_.lines.push_back({rect.x0, y, rect.x1, y});
            } else {
                ruling_.boxes.push_back(rect);
            }
        }
        ruling_.lines.insert(ruling_.lines.end(), set_aside.begin(), set_aside.end());
        pending_.clear();
        finished_.clear();
        point_.reset();
    }

    Matrix ctm_;
    std::vector<Matrix> saved_;
    Subpath current_;
    std::optional<Point> point_;
    std::vector<Subpath> finished_;
    std::vector<Rect> pending_;
    PageRuling ruling_;
};

}  // namespace

PageRuling detect_fields(const cos::Document& document, std::size_t page_index) {
    const std::optional<content::PageRef> page = content::page_at(document, page_index);
    if (!page) return {};
    const base::ByteVec bytes = page_content_bytes(document, page->dict);
    RulingReader reader;
    for (const content::Operation& op : content::parse_content(base::ByteView(bytes)).operations) reader.apply(op);
    return reader.take();
}

}  // namespace zantorel::forms
