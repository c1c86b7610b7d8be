// Pattern colours under redaction. A tiling pattern's cell is drawn again and again
// across whatever the path it fills covers, so a cell word can sit under a mark
// while the path only partly does. Such a painting gets a rewritten copy of the
// pattern, its cell without what any tile puts under the covered part, under a fresh
// name that only this painting uses; the pattern itself is never changed in place.
// A pattern colour that no kept operation paints with leaves the output.
#include <algorithm>
#include <array>
#include <cmath>

#include "run.hpp"

namespace zantorel::redact::detail {

namespace {

using content::Operation;
using cos::Object;

constexpr std::array<std::string_view, 7> kFilling = {"f", "F", "f*", "B", "B*", "b", "b*"};
constexpr std::array<std::string_view, 6> kStroking = {"S", "s", "B", "B*", "b", "b*"};
// Tile copies of one area looked at; beyond them the whole cell counts as covered.
constexpr double kMaxTileAreas = 4096;

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view op) {
    return std::ranges::find(list, op) != list.end();
}

}  // namespace

bool painting_uses(const Operation& paint, bool stroke) {
    return stroke ? one_of(kStroking, paint.op) : one_of(kFilling, paint.op);
}

namespace {

std::optional<double> number_entry(const cos::Document& document, const cos::Dictionary& dict, std::string_view key) {
    const Object* value = dict.get(key);
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*value);
    if (resolved->kind() != cos::ObjectKind::Integer && resolved->kind() != cos::ObjectKind::Real) return std::nullopt;
    return resolved->as_f64();
}

std::optional<geom::Rect> intersection(const geom::Rect& a, const geom::Rect& b) {
    const geom::Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (!(r.x0 < r.x1 && r.y0 < r.y1)) return std::nullopt;
    return r;
}

// The covered part (pattern space) seen from the cell: one rectangle per tile whose
// copy of the cell box meets it. The whole cell when the steps are unusable or the
// tiles too many.
void add_tile_areas(std::vector<geom::Rect>& out, const geom::Rect& covered, const geom::Rect& cell, double xstep,
                    double ystep) {
    if (!(xstep > 0 && ystep > 0) || !std::isfinite(xstep) || !std::isfinite(ystep)) {
        out.push_back(kEverywhere);
        return;
    }
    const double i0 = std::floor((covered.x0 - cell.x1) / xstep), i1 = std::ceil((covered.x1 - cell.x0) / xstep);
    const double j0 = std::floor((covered.y0 - cell.y1) / ystep), j1 = std::ceil((covered.y1 - cell.y0) / ystep);
    if (!std::isfinite(i0) || !std::isfinite(i1) || !std::isfinite(j0) || !std::isfinite(j1) ||
        (i1 - i0 + 1) * (j1 - j0 + 1) > kMaxTileAreas) {
        out.push_back(kEverywhere);
        return;
    }
    for (double i = i0; i <= i1; ++i)
        for (double j = j0; j <= j1; ++j) {
            const geom::Rect tile{covered.x0 - i * xstep, covered.y0 - j * ystep, covered.x1 - i * xstep,
                                  covered.y1 - j * ystep};
            if (tile.overlaps(cell, 0)) out.push_back(tile);
        }
}

}  // namespace

void ContentRun::pattern_colour(const Operation& op) {
    emit(op);
    const bool stroke = std::isupper(static_cast<unsigned char>(op.op.front())) != 0;
    std::optional<std::size_t>& slot = stroke ? state_.stroke_pattern : state_.fill_pattern;
    slot.reset();
    (stroke ? state_.inherited_stroke : state_.inherited_fill) = false;
    if ((op.is("scn") || op.is("SCN")) && !op.operands.empty() && op.operands.back().as_name()) {
        pattern_colours_.push_back({piece_, outputs_[piece_].size() - 1, op, false});
        slot = pattern_colours_.size() - 1;
    }
}

void ContentRun::pattern_used(bool fill, bool stroke) {
    if (fill && state_.inherited_fill) result_.paints_inherited_fill = true;
    if (stroke && state_.inherited_stroke) result_.paints_inherited_stroke = true;
    if (fill && state_.fill_pattern) pattern_colours_[*state_.fill_pattern].used = true;
    if (stroke && state_.stroke_pattern) pattern_colours_[*state_.stroke_pattern].used = true;
}

bool ContentRun::repaint_patterns(const Operation& paint, std::vector<Operation>& colours) {
    for (const bool stroke : {false, true}) {
        const std::optional<std::size_t> slot = stroke ? state_.stroke_pattern : state_.fill_pattern;
        if (!slot || !painting_uses(paint, stroke)) continue;
        const PatternRewrite rewritten = rewrite_pattern(pattern_colours_[*slot], *held_box_);
        if (interp_.failed || rewritten.kind == PatternRewrite::Kind::Refused) return false;
        if (rewritten.kind == PatternRewrite::Kind::Unchanged) {
            pattern_colours_[*slot].used = true;
            continue;
        }
        Operation colour = pattern_colours_[*slot].op;
        colour.range = {};
        colour.operands.back() = Object::name(rewritten.name);
        colours.push_back(std::move(colour));
    }
    return true;
}

PatternRewrite ContentRun::rewrite_pattern(const PatternColour& colour, const geom::Rect& painted) {
    using Kind = PatternRewrite::Kind;
    const auto name = colour.op.operands.back().as_name();
    const Object* entry = name ? patterns_.get(*name) : nullptr;
    const auto id = entry ? entry->as_reference() : std::nullopt;
    if (!id) return {};
    const cos::ObjectRef object = document_.get_object(id->number);
    const cos::Stream* pattern = object->as_stream();
    if (!pattern || number_entry(document_, pattern->dict, "PatternType") != 1.0) return {};

    const geom::Matrix to_page = geom::Matrix::multiply(stream_matrix(document_, pattern->dict), base_ctm_);
    const auto to_pattern = to_page.inverse();
    const auto cell = stream_box(document_, pattern->dict);
    if (!to_pattern || !cell) return {Kind::Refused, {}};
    const double xstep = std::abs(number_entry(document_, pattern->dict, "XStep").value_or(0));
    const double ystep = std::abs(number_entry(document_, pattern->dict, "YStep").value_or(0));
    std::vector<geom::Rect> tile_areas;
    for (const geom::Rect& area : interp_.areas)
        if (const auto covered = intersection(area, painted))
            add_tile_areas(tile_areas, covered->transform(*to_pattern), *cell, xstep, ystep);
    if (tile_areas.empty()) return {};

    if (interp_.depth >= kMaxFormDepth || interp_.is_open(*id)) return {Kind::Refused, {}};
    auto decoded = pattern->decoded_data_strict_limited(document_.decode_limit());
    if (!decoded) return {Kind::Refused, {}};
    if (++interp_.forms_entered > kMaxFormsPerRun) {
        interp_.failed = true;
        return {Kind::Refused, {}};
    }
    const Object* own_value = pattern->dict.get("Resources");
    const auto own_resources = own_value ? document_.resolved_dictionary(*own_value) : std::nullopt;
    const cos::Dictionary& resources = own_resources ? *own_resources : resources_;

    auto set_aside_areas = std::exchange(interp_.areas, std::move(tile_areas));
    auto set_aside_fonts = std::move(interp_.font_cache);
    interp_.font_cache.clear();
    const base::ByteVec& content = *decoded;
    interp_.open(*id);
    ContentRewrite nested = interp_.rewrite(document_, std::span(&content, 1), resources, geom::Matrix::identity());
    interp_.close();
    interp_.font_cache = std::move(set_aside_fonts);
    interp_.areas = std::move(set_aside_areas);
    if (interp_.failed || nested.unreadable) return {Kind::Refused, {}};

    result_.hits += nested.hits;
    result_.vertical_text = result_.vertical_text || nested.vertical_text;
    result_.released_objects.insert(result_.released_objects.end(), nested.released_objects.begin(),
                                    nested.released_objects.end());
    const std::optional<base::ByteVec>& new_bytes = nested.pieces.front();
    if (!new_bytes && !nested.changes_resources()) return {};

    cos::Dictionary dict = pattern->dict;
    dict.remove("Length");
    const base::ByteVec& after = new_bytes ? *new_bytes : content;
    if (own_resources || nested.changes_resources())
        dict.set("Resources", Object::from_dictionary(
                                  resources_after_rewrite(document_, resources, nested, std::span(&after, 1))));
    cos::Stream stream = new_bytes ? cos::Stream::new_flate(std::move(dict), base::ByteView(*new_bytes))
                                   : cos::Stream::windowed(std::move(dict), pattern->data, pattern->start, pattern->end);
    const auto new_id = document_.add_object(Object::stream(std::move(stream)));
    if (!new_id) {
        interp_.failed = true;
        return {Kind::Refused, {}};
    }
    std::string fresh = fresh_redacted_name(interp_, patterns_);
    patterns_.set(fresh, Object::reference(*new_id));
    result_.added_patterns.emplace_back(fresh, *new_id);
    mark_changed();
    return {Kind::Replaced, std::move(fresh)};
}

void ContentRun::drop_unused_pattern_colours() {
    if (interp_.count_only || std::ranges::find(changed_, true) == changed_.end()) return;
    for (const PatternColour& colour : pattern_colours_) {
        if (colour.used) continue;
        outputs_[colour.piece][colour.index] = Operation();
        changed_[colour.piece] = true;
    }
}

}  // namespace zantorel::redact::detail
