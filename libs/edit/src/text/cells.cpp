// Table cells from the ruling lines a page draws, and the text frames that marked
// content carries.
#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

bool usable_coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxFrameCoordinate; }

bool usable_box(const geom::Rect& r) {
    for (double v : {r.x0, r.y0, r.x1, r.y1})
        if (!usable_coordinate(v)) return false;
    return r.x0 < r.x1 && r.y0 < r.y1 && r.width() <= kMaxFrameSize && r.height() <= kMaxFrameSize;
}

std::optional<std::array<double, 6>> first_six_finite(const Operation& op) {
    if (op.operands.size() < 6) return std::nullopt;
    std::array<double, 6> v{};
    for (std::size_t i = 0; i < 6; ++i) {
        auto n = op.number_operand(i);
        if (!n || !std::isfinite(*n)) return std::nullopt;
        v[i] = *n;
    }
    return v;
}

std::optional<geom::Point> first_point(const Operation& op, std::size_t count) {
    if (op.operands.size() < count) return std::nullopt;
    auto x = op.number_operand(0), y = op.number_operand(1);
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return geom::Point{*x, *y};
}

struct Segment {
    geom::Point a, b;
};

// The walk of collect_rulings and painted_shapes: the path under construction, the
// rulings found and the box each painted path covers.
class RulingWalk {
public:
    RulingWalk() = default;
    explicit RulingWalk(Grounds grounds) : grounds_kept_(grounds) {}
    explicit RulingWalk(const FormExtents* forms) : forms_(forms) {}

    std::vector<Ruling> run(std::span<const Operation> operations) {
        if (!walk(operations)) return {};
        keep_lined_up_grounds();
        return std::move(found_);
    }

    std::vector<PaintedShape> shapes(std::span<const Operation> operations) {
        if (!walk(operations)) return {};
        return std::move(shapes_);
    }

private:
    // What q saves and Q restores of the graphics state here.
    struct Saved {
        geom::Matrix ctm;
        double line_width = 1;
        std::optional<geom::Rect> clip;
    };

    bool walk(std::span<const Operation> operations) {
        for (std::size_t i = 0; i < operations.size(); ++i)
            if (!step(operations[i], i)) return false;
        return true;
    }

    // False when the walk gives up.
    bool step(const Operation& op, std::size_t index) {
        const std::string_view name = op.op;
        if (name == "q") {
            if (saved_.size() >= kMaxRulingSaves) return false;
            saved_.push_back({ctm_, line_width_, clip_});
        } else if (name == "Q") {
            if (!saved_.empty()) {
                ctm_ = saved_.back().ctm;
                line_width_ = saved_.back().line_width;
                clip_ = saved_.back().clip;
                saved_.pop_back();
            }
        } else if (name == "cm") {
            if (auto v = first_six_finite(op)) ctm_ = geom::Matrix::multiply({(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]}, ctm_);
        } else if (name == "w") {
            if (auto w = op.number_operand(0); w && std::isfinite(*w)) line_width_ = std::fabs(*w);
        } else if (name == "m") {
            if (auto p = first_point(op, 2)) {
                current_ = start_ = pen_ = ctm_.transform_point(*p);
                reach(*current_);
            } else {
                current_.reset();
                start_.reset();
                pen_.reset();
            }
        } else if (name == "l") {
            if (auto p = first_point(op, 2)) {
                const geom::Point q = ctm_.transform_point(*p);
                if (current_) path_.push_back({*current_, q});
                if (pen_) stroke_piece(box_of({*pen_, q}));
                current_ = pen_ = q;
                reach(q);
            } else {
                current_.reset();
                pen_.reset();
            }
        } else if (name == "h") {
            close();
        } else if (name == "re") {
            rectangle(op);
        } else if (name == "c" || name == "v" || name == "y") {
            curve(op);
        } else if (name == "BI") {
            image(index);
        } else if (name == "Do") {
            drawn_object(op, index);
        } else if (name == "sh") {
            // A shading paints all the clip lets show, without a clip the whole page.
            constexpr double kEverywhere = 1e6;
            keep_shape(index, clip_.value_or(geom::Rect{-kEverywhere, -kEverywhere, kEverywhere, kEverywhere}));
        } else if (name == "W" || name == "W*") {
            clips_ = true;
        } else if (is_painting(name)) {
            return paint(name, index);
        }
        return true;
    }

    // A curve lies inside the box of its points; its control points reach the box.
    void curve(const Operation& op) {
        std::vector<geom::Point> points;
        if (pen_) points.push_back(*pen_);
        for (std::size_t i = 0; i + 1 < op.operands.size(); i += 2) {
            auto x = op.number_operand(i), y = op.number_operand(i + 1);
            if (x && y && std::isfinite(*x) && std::isfinite(*y)) {
                points.push_back(ctm_.transform_point(*x, *y));
                reach(points.back());
            }
        }
        if (points.size() > 1) stroke_piece(box_of(points));
        if (!points.empty()) pen_ = points.back();
        current_.reset();
    }

    static geom::Rect box_of(std::initializer_list<geom::Point> points) {
        return box_of(std::span<const geom::Point>(points.begin(), points.size()));
    }
    static geom::Rect box_of(std::span<const geom::Point> points) {
        geom::Rect box = point_box(points.front());
        for (const geom::Point& p : points.subspan(1))
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        return box;
    }

    // A piece of the path under construction as a stroke paints it; past kMaxRulings
    // pieces a stroke is taken by the box of its whole path.
    void stroke_piece(const geom::Rect& box) {
        if (!many_pieces_ && stroked_.size() < kMaxRulings) stroked_.push_back(box);
        else many_pieces_ = true;
    }

    // A form known by its name paints its box under its own matrix and the current one;
    // anything else drawn by Do is taken for an image.
    void drawn_object(const Operation& op, std::size_t index) {
        const std::optional<std::string_view> name = op.name_operand(0);
        const auto form = forms_ && name ? forms_->find(*name) : FormExtents::const_iterator{};
        if (!forms_ || !name || form == forms_->end()) return image(index);
        const geom::Rect box = form->second.box.transform(geom::Matrix::multiply(form->second.matrix, ctm_));
        if (std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1))
            keep_shape(index, box);
    }

    // An image fills the unit square of the current matrix.
    void image(std::size_t index) {
        geom::Rect box = point_box(ctm_.transform_point(0, 0));
        for (const geom::Point& p : {ctm_.transform_point(1, 0), ctm_.transform_point(1, 1), ctm_.transform_point(0, 1)})
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        keep_shape(index, box);
    }

    // What shows of a box under the clip; none where the clip hides it wholly.
    std::optional<geom::Rect> shown(const geom::Rect& box) const {
        if (!clip_) return box;
        const geom::Rect part{std::max(box.x0, clip_->x0), std::max(box.y0, clip_->y0), std::min(box.x1, clip_->x1),
                              std::min(box.y1, clip_->y1)};
        if (part.x0 < part.x1 && part.y0 < part.y1) return part;
        return std::nullopt;
    }

    // What shows of a painted box under the clip; a shape the clip hides wholly is left out.
    void keep_shape(std::size_t index, const geom::Rect& box, std::vector<geom::Rect> pieces = {}) {
        if (shapes_.size() >= kMaxRulings) return;
        if (auto part = shown(box)) shapes_.push_back({index, *part, std::move(pieces)});
    }

    static geom::Rect point_box(const geom::Point& p) { return {p.x, p.y, p.x, p.y}; }

    void reach(const geom::Point& p) {
        extent_ = extent_ ? geom::Rect{std::min(extent_->x0, p.x), std::min(extent_->y0, p.y), std::max(extent_->x1, p.x),
                                       std::max(extent_->y1, p.y)}
                          : point_box(p);
    }

    // The part of a ruling inside the clip, if any: a picture's grid clipped to its frame
    // draws no lines over the text around it.
    std::optional<Ruling> clipped(Ruling r) const {
        if (!clip_) return r;
        const double across_low = r.vertical ? clip_->x0 : clip_->y0, across_high = r.vertical ? clip_->x1 : clip_->y1;
        const double along_low = r.vertical ? clip_->y0 : clip_->x0, along_high = r.vertical ? clip_->y1 : clip_->x1;
        if (r.position < across_low || r.position > across_high) return std::nullopt;
        r.low = std::max(r.low, along_low);
        r.high = std::min(r.high, along_high);
        if (!(r.high - r.low > 0.25)) return std::nullopt;
        return r;
    }

    void push_clipped(const Segment& s) {
        std::vector<Ruling> one;
        push_ruling(one, s.a.x, s.a.y, s.b.x, s.b.y);
        for (const Ruling& r : one)
            if (auto kept = clipped(r); kept && found_.size() < kMaxRulings) found_.push_back(*kept);
    }

    // The clip a painting operator sets takes effect after it paints: what shows of later
    // paths lies inside the box of its path (and of the clips before it).
    void narrow_clip() {
        if (!clips_) return;
        clips_ = false;
        geom::Rect box = extent_.value_or(geom::Rect{0, 0, 0, 0});
        if (clip_)
            box = {std::max(box.x0, clip_->x0), std::max(box.y0, clip_->y0), std::min(box.x1, clip_->x1),
                   std::min(box.y1, clip_->y1)};
        clip_ = box;
    }

    static bool is_painting(std::string_view name) {
        static constexpr std::string_view kOps[] = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
        return std::ranges::find(kOps, name) != std::end(kOps);
    }

    void close() {
        if (current_ && start_) {
            path_.push_back({*current_, *start_});
            current_ = start_;
        }
        if (pen_ && start_) {
            stroke_piece(box_of({*pen_, *start_}));
            pen_ = start_;
        }
    }

    void rectangle(const Operation& op) {
        if (op.operands.size() < 4) return;
        std::array<double, 4> v{};
        for (std::size_t i = 0; i < 4; ++i) {
            auto n = op.number_operand(i);
            if (!n || !std::isfinite(*n)) return;
            v[i] = *n;
        }
        const auto [x, y, w, h] = v;
        const geom::Point corners[] = {ctm_.transform_point(x, y), ctm_.transform_point(x + w, y),
                                       ctm_.transform_point(x + w, y + h), ctm_.transform_point(x, y + h)};
        geom::Rect box = point_box(corners[0]);
        for (std::size_t i = 0; i < 4; ++i) {
            edges_.push_back({corners[i], corners[(i + 1) % 4]});
            stroke_piece(box_of({corners[i], corners[(i + 1) % 4]}));
            reach(corners[i]);
            box = {std::min(box.x0, corners[i].x), std::min(box.y0, corners[i].y), std::max(box.x1, corners[i].x),
                   std::max(box.y1, corners[i].y)};
        }
        const bool upright =
            std::fabs(corners[0].x - corners[1].x) < 0.01 || std::fabs(corners[0].y - corners[1].y) < 0.01;
        rectangles_.push_back(upright ? std::optional<geom::Rect>(box) : std::nullopt);
        current_ = start_ = pen_ = corners[0];
    }

    // A filled box wider and taller than any rule: a ground painted under words (a
    // highlight, a coloured box), not a pair of rules, unless cells line up at its edges.
    static bool ground(const geom::Rect& box) {
        constexpr double kThickestRule = 3;  // points
        return box.width() > kThickestRule && box.height() > kThickestRule;
    }

    // The edges of the rectangles of the path just filled, each ground set aside.
    void push_filled_edges() {
        for (std::size_t i = 0; i < rectangles_.size() && 4 * i + 3 < edges_.size(); ++i) {
            const std::optional<geom::Rect>& box = rectangles_[i];
            if (grounds_kept_ == Grounds::LinedUp && box && ground(*box)) {
                if (auto part = shown(*box); part && grounds_.size() < kMaxRulings) grounds_.push_back(*part);
                continue;
            }
            for (std::size_t e = 4 * i; e < 4 * i + 4; ++e) push_clipped(edges_[e]);
        }
    }

    // Whether another ground than the one at `own` or a vertical rule of `rules` has an edge at x.
    bool edge_lined_up(double x, std::size_t own, std::span<const Ruling> rules) const {
        constexpr double kSlack = 0.25;
        const auto near = [&](double v) { return std::fabs(v - x) <= kSlack; };
        for (std::size_t i = 0; i < grounds_.size(); ++i)
            if (i != own && (near(grounds_[i].x0) || near(grounds_[i].x1))) return true;
        return std::ranges::any_of(rules, [&](const Ruling& r) { return r.vertical && near(r.position); });
    }

    // A ground parts cells as its four edges where another ground or a rule lines up at its
    // left or right edge: a table's coloured cells.
    void keep_lined_up_grounds() {
        const std::vector<Ruling> rules = found_;
        for (std::size_t i = 0; i < grounds_.size(); ++i) {
            const geom::Rect& g = grounds_[i];
            if (!edge_lined_up(g.x0, i, rules) && !edge_lined_up(g.x1, i, rules)) continue;
            push_ruling(found_, g.x0, g.y0, g.x1, g.y0);
            push_ruling(found_, g.x1, g.y0, g.x1, g.y1);
            push_ruling(found_, g.x1, g.y1, g.x0, g.y1);
            push_ruling(found_, g.x0, g.y1, g.x0, g.y0);
        }
    }

    bool paint(std::string_view name, std::size_t index) {
        if (name == "s" || name == "b" || name == "b*") close();
        const bool stroked = name == "S" || name == "s" || name == "B" || name == "B*" || name == "b" || name == "b*";
        if (stroked)
            for (const Segment& s : edges_) push_clipped(s);
        else if (name != "n")
            push_filled_edges();
        if (stroked)
            for (const Segment& s : path_) push_clipped(s);
        if (found_.size() > kMaxRulings - 1) return false;
        if (name != "n" && extent_) {
            // A stroke reaches half its width past the path (the width measured along x).
            const double half = stroked ? 0.5 * line_width_ * std::hypot(ctm_.a, ctm_.b) : 0;
            const auto widened = [&](const geom::Rect& r) {
                return geom::Rect{r.x0 - half, r.y0 - half, r.x1 + half, r.y1 + half};
            };
            // A path only stroked paints along its pieces (a frame, not what it frames).
            std::vector<geom::Rect> pieces;
            if ((name == "S" || name == "s") && !many_pieces_)
                for (const geom::Rect& piece : stroked_)
                    if (auto part = shown(widened(piece))) pieces.push_back(*part);
            keep_shape(index, widened(*extent_), std::move(pieces));
        }
        narrow_clip();
        edges_.clear();
        rectangles_.clear();
        path_.clear();
        stroked_.clear();
        many_pieces_ = false;
        current_.reset();
        start_.reset();
        pen_.reset();
        extent_.reset();
        return true;
    }

    Grounds grounds_kept_ = Grounds::AsRules;
    const FormExtents* forms_ = nullptr;  // the page's forms, by name
    geom::Matrix ctm_;
    double line_width_ = 1;
    std::optional<geom::Rect> clip_;  // on the page; none where nothing clips
    std::vector<Saved> saved_;
    std::optional<geom::Point> current_, start_;
    std::optional<geom::Point> pen_;    // where the path's last piece ended, curves too
    std::vector<geom::Rect> stroked_;   // the box of each piece of the path (stroke_piece)
    bool many_pieces_ = false;
    std::optional<geom::Rect> extent_;  // the box of the path under construction
    bool clips_ = false;                // the path under construction clips once painted
    std::vector<Segment> path_, edges_;
    std::vector<std::optional<geom::Rect>> rectangles_;  // the box of each upright rectangle of edges_
    std::vector<geom::Rect> grounds_;
    std::vector<Ruling> found_;
    std::vector<PaintedShape> shapes_;
};

// The eight numbers of a text frame property: finite, within range.
std::optional<std::array<double, 8>> frame_numbers(const Operation& op) {
    if (!op.is("BDC") || op.operands.size() < 2) return std::nullopt;
    const cos::Dictionary* properties = op.operands[1].as_dictionary();
    const cos::Object* value = properties ? properties->get(kTextFrameKey) : nullptr;
    const cos::Array* array = value ? value->as_array() : nullptr;
    if (!array || array->size() != 8) return std::nullopt;
    std::array<double, 8> out{};
    for (std::size_t i = 0; i < 8; ++i) {
        auto v = (*array)[i].as_f64();
        if (!v || !usable_coordinate(*v)) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

}  // namespace

std::vector<Ruling> collect_rulings(std::span<const content::Operation> operations, Grounds grounds) {
    return RulingWalk(grounds).run(operations);
}

bool PaintedShape::paints_at(const geom::Point& p) const {
    const auto inside = [&](const geom::Rect& r) { return r.x0 < p.x && p.x < r.x1 && r.y0 < p.y && p.y < r.y1; };
    return inside(box) && (strokes.empty() || std::ranges::any_of(strokes, inside));
}

std::vector<PaintedShape> painted_shapes(std::span<const content::Operation> operations, const FormExtents& forms) {
    return RulingWalk(&forms).shapes(operations);
}

void push_ruling(std::vector<Ruling>& rulings, double x0, double y0, double x1, double y1) {
    if (rulings.size() >= kMaxRulings) return;
    for (double v : {x0, y0, x1, y1})
        if (!usable_coordinate(v)) return;
    const double dx = std::fabs(x0 - x1), dy = std::fabs(y0 - y1);
    if (dx < 0.01 && dy > 0.25)
        rulings.push_back({x0, std::min(y0, y1), std::max(y0, y1), true});
    else if (dx > 0.25 && dy < 0.01)
        rulings.push_back({y0, std::min(x0, x1), std::max(x0, x1), false});
}

std::optional<geom::Rect> table_cell_around(std::span<const Ruling> rulings, const geom::Rect& box) {
    constexpr double kSlack = 0.25;
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    enum Side { Left, Right, Bottom, Top };
    const Ruling* nearest[4] = {nullptr, nullptr, nullptr, nullptr};
    for (const Ruling& r : rulings) {
        const double across = r.vertical ? cx : cy;
        const double along = r.vertical ? cy : cx;
        if (along < r.low - kSlack || along > r.high + kSlack) continue;
        const Side side = r.vertical ? (cx > r.position ? Left : Right) : (cy > r.position ? Bottom : Top);
        const Ruling*& kept = nearest[side];
        if (!kept || std::fabs(across - r.position) < std::fabs(across - kept->position)) kept = &r;
    }
    for (const Ruling* r : nearest)
        if (!r) return std::nullopt;
    const double left = nearest[Left]->position, right = nearest[Right]->position;
    const double bottom = nearest[Bottom]->position, top = nearest[Top]->position;
    const auto spans = [&](const Ruling* r, double from, double to) {
        return r->low <= from + kSlack && r->high >= to - kSlack;
    };
    if (!spans(nearest[Left], bottom, top) || !spans(nearest[Right], bottom, top) ||
        !spans(nearest[Bottom], left, right) || !spans(nearest[Top], left, right))
        return std::nullopt;
    // Part of a grid: some ruling on an edge of the cell runs past one of its ends.
    const auto runs_past = [&](const Ruling& r, double near, double far) {
        return r.low <= far + kSlack && r.high >= near - kSlack && (r.low < near - kSlack || r.high > far + kSlack);
    };
    for (const Ruling& r : rulings) {
        if (r.vertical && (std::fabs(r.position - left) <= kSlack || std::fabs(r.position - right) <= kSlack) &&
            runs_past(r, bottom, top))
            return geom::Rect{left, bottom, right, top};
        if (!r.vertical && (std::fabs(r.position - bottom) <= kSlack || std::fabs(r.position - top) <= kSlack) &&
            runs_past(r, left, right))
            return geom::Rect{left, bottom, right, top};
    }
    return std::nullopt;
}

std::optional<Ruling> rule_over(std::span<const Ruling> rulings, const geom::Rect& box, double reach) {
    constexpr double kSlack = 0.25;
    std::optional<Ruling> lowest;
    for (const Ruling& r : rulings) {
        if (r.vertical || !(r.position >= box.y1) || !(r.position - box.y1 <= reach) || !(r.low <= box.x0 + kSlack) ||
            !(r.high >= box.x1 - kSlack))
            continue;
        if (!lowest || r.position < lowest->position) lowest = r;
    }
    return lowest;
}

void assign_text_frames(std::span<const content::Operation> operations, std::vector<TextRun>& runs) {
    std::unordered_map<std::size_t, std::size_t> run_at;
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!runs[i].ops.empty()) run_at[runs[i].ops.front()] = i;
    if (run_at.empty()) return;
    std::vector<std::optional<std::array<double, 8>>> frames;
    std::uint64_t overflow = 0;
    for (std::size_t index = 0; index < operations.size(); ++index) {
        const Operation& op = operations[index];
        if (op.is("BDC") || op.is("BMC")) {
            if (overflow > 0 || frames.size() >= kMaxMarkedContentDepth) {
                ++overflow;
            } else if (auto numbers = frame_numbers(op)) {
                frames.push_back(numbers);
            } else {
                frames.push_back(frames.empty() ? std::nullopt : frames.back());
            }
        } else if (op.is("EMC")) {
            if (overflow > 0)
                --overflow;
            else if (!frames.empty())
                frames.pop_back();
        }
        auto it = run_at.find(index);
        if (it == run_at.end() || overflow > 0 || frames.empty() || !frames.back()) continue;
        TextRun& run = runs[it->second];
        const std::array<double, 8>& n = *frames.back();
        geom::Rect box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (std::size_t k = 0; k < 8; k += 2) {
            const geom::Point p = run.ctm.transform_point(n[k], n[k + 1]);
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        }
        run.frame = usable_box(box) ? std::optional(box) : std::nullopt;
    }
}

}  // namespace zantorel::edit
