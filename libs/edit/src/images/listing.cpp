// Finding the images and Form artwork of a page: the graphics state walked through
// the content with its clips, the placement of each Do, the hit test, and the three
// listings (direct, deep through forms, and without the added items' streams).
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "../lib/objects.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

bool all_finite(std::initializer_list<double> values) {
    return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
}

// Exactly N direct Integer or Real elements.
template <std::size_t N>
std::optional<std::array<double, N>> direct_numbers(const cos::Document& document, const Object& value) {
    const cos::ObjectRef resolved = document.resolve(value);
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array || array->size() != N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const cos::ObjectKind kind = (*array)[i].kind();
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        out[i] = *(*array)[i].as_f64();
    }
    return out;
}

geom::Matrix matrix_of(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

bool is_path_end(std::string_view k) {
    static constexpr std::string_view kEnds[] = {"B", "B*", "b", "b*", "f", "F", "f*", "S", "s", "n"};
    return std::ranges::find(kEnds, k) != std::end(kEnds);
}

std::uint32_t pixel_extent(const Dictionary& dict, std::string_view key) {
    const std::optional<std::int64_t> value = dict.get_integer(key);
    if (!value || *value < 1) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(*value, 4'294'967'295));
}

std::string utf8_name(std::string_view name) { return base::utf8_lossy(name); }

// The fields every listing fills the same way at a Do.
void note_state(ImagePlacement& placed, const ImageWalkState& state, std::string_view name, const Object* entry,
                std::size_t stream, std::size_t operation) {
    placed.ctm = state.ctm;
    placed.clip = state.clip;
    placed.clip_paths = state.clip_paths;
    placed.visible = rect_intersection(state.clip, placed.bounds);
    placed.name = utf8_name(name);
    placed.object = entry ? entry->as_reference() : std::nullopt;
    placed.stream_index = stream;
    placed.operation_index = operation;
}

// What a Do of the direct listing draws, or none when it draws nothing listable.
std::optional<ImagePlacement> placement_at_do(const cos::Document& document, const Dictionary& xobjects,
                                              std::string_view name, const ImageWalkState& state) {
    const Object* entry = xobjects.get(name);
    if (!entry) return std::nullopt;
    const cos::ObjectRef object = document.resolve(*entry);
    const cos::Stream* stream = object ? object->as_stream() : nullptr;
    if (!stream) return std::nullopt;
    const std::optional<std::string_view> subtype = stream->dict.get_name("Subtype");
    ImagePlacement placed;
    geom::Rect own{0, 0, 1, 1};
    if (subtype == "Form") {
        const Object* bbox = stream->dict.get("BBox");
        const auto box = bbox ? direct_numbers<4>(document, *bbox) : std::nullopt;
        if (!box) return std::nullopt;
        own = {(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
        geom::Matrix form;
        if (const Object* matrix = stream->dict.get("Matrix")) {
            const auto values = direct_numbers<6>(document, *matrix);
            if (!values) return std::nullopt;
            form = matrix_of(*values);
        }
        placed.form_artwork = true;
        placed.placement = geom::Matrix::multiply(form, state.ctm);
    } else if (subtype == "Image") {
        placed.placement = state.ctm;
        placed.width = pixel_extent(stream->dict, "Width");
        placed.height = pixel_extent(stream->dict, "Height");
    } else {
        return std::nullopt;
    }
    const geom::Matrix& m = placed.placement;
    if (!all_finite({own.x0, own.y0, own.x1, own.y1, m.a, m.b, m.c, m.d, m.e, m.f}) || !(own.x0 < own.x1) ||
        !(own.y0 < own.y1))
        return std::nullopt;
    placed.bounds = own.transform(m);
    const geom::Rect& b = placed.bounds;
    if (!all_finite({b.x0, b.y0, b.x1, b.y1}) || !(b.x0 < b.x1) || !(b.y0 < b.y1)) return std::nullopt;
    return placed;
}

struct PageStart {
    content::PageRef entry;
    std::vector<ContentPiece> pieces;
    ImageWalkState state;
};

EditResult<PageStart> start_page_walk(const cos::Document& document, std::uint64_t page) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    PageStart start{*entry, page_content_pieces(document, entry->dict), {}};
    start.state.clip = content::page_crop_box(entry->dict, document);
    return start;
}

// The deep walk: forms entered where a walk may enter them, each decoded and parsed
// once for the page.
class DeepWalk {
public:
    explicit DeepWalk(const cos::Document& document) : document_(document) {}

    std::vector<ImagePlacement> found;

    EditResult<void> walk(std::span<const content::Operation> operations, ImageWalkState& state,
                          const Dictionary& resources, std::size_t stream) {
        const Dictionary xobjects = detail::dictionary_copy(document_, resources.get("XObject"));
        for (std::size_t i = 0; i < operations.size(); ++i) {
            const content::Operation& op = operations[i];
            if (auto applied = state.apply(op); !applied) return applied;
            if (!op.is("Do")) continue;
            const std::optional<std::string_view> name = op.name_operand(0);
            if (!name) continue;
            std::optional<FormXObjectTarget> form =
                find_form_xobject(document_, resources, *name, state.ctm, open_, entered_);
            if (form) {
                if (auto inner = enter(*form, state, stream); !inner) return inner;
            } else {
                record_image(xobjects, *name, state, stream, i);
            }
        }
        return {};
    }

private:
    const cos::Document& document_;
    std::vector<cos::ObjectId> open_;
    std::size_t entered_ = 0;
    std::unordered_map<cos::ObjectId, std::shared_ptr<const std::vector<content::Operation>>> parsed_;

    std::shared_ptr<const std::vector<content::Operation>> operations_of(const FormXObjectTarget& form) {
        if (form.form)
            if (auto known = parsed_.find(*form.form); known != parsed_.end()) return known->second;
        std::vector<content::Operation> operations;
        if (auto data = form.stream->as_stream()->decoded_data_strict_limited(document_.decode_limit()))
            operations = content::parse_content(base::ByteView(*data)).operations;
        auto shared = std::make_shared<const std::vector<content::Operation>>(std::move(operations));
        if (form.form) parsed_.emplace(*form.form, shared);
        return shared;
    }

    EditResult<void> enter(const FormXObjectTarget& form, const ImageWalkState& outer, std::size_t stream) {
        ImageWalkState inner;
        inner.clip_paths = outer.clip_paths;
        inner.ctm = form.ctm;
        inner.clip = outer.clip;
        const Object* bbox = form.stream->as_stream()->dict.get("BBox");
        if (const auto box = bbox ? direct_numbers<4>(document_, *bbox) : std::nullopt) {
            const geom::Rect mapped = geom::Rect{(*box)[0], (*box)[1], (*box)[2], (*box)[3]}.transform(form.ctm);
            inner.clip = rect_intersection(mapped, outer.clip).value_or(geom::Rect{0, 0, 0, 0});
        }
        if (form.form) open_.push_back(*form.form);
        const auto operations = operations_of(form);
        auto walked = walk(*operations, inner, form.resources, stream);
        if (form.form) open_.pop_back();
        return walked;
    }

    void record_image(const Dictionary& xobjects, std::string_view name, const ImageWalkState& state,
                      std::size_t stream, std::size_t operation) {
        const Object* entry = xobjects.get(name);
        const std::optional<cos::ObjectId> id = entry ? entry->as_reference() : std::nullopt;
        if (!id) return;
        const cos::ObjectRef object = document_.get_object(id->number);
        const cos::Stream* image = object ? object->as_stream() : nullptr;
        if (!image || image->dict.get_name("Subtype") != "Image") return;
        ImagePlacement placed;
        placed.placement = state.ctm;
        placed.bounds = geom::Rect{0, 0, 1, 1}.transform(state.ctm);
        placed.width = pixel_extent(image->dict, "Width");
        placed.height = pixel_extent(image->dict, "Height");
        note_state(placed, state, name, entry, stream, operation);
        found.push_back(std::move(placed));
    }
};

}  // namespace

std::optional<geom::Rect> rect_intersection(const geom::Rect& a, const geom::Rect& b) {
    auto larger = [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::max(x, y); };
    auto smaller = [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::min(x, y); };
    const geom::Rect r{larger(a.x0, b.x0), larger(a.y0, b.y0), smaller(a.x1, b.x1), smaller(a.y1, b.y1)};
    if (!all_finite({r.x0, r.y0, r.x1, r.y1}) || !(r.x0 < r.x1) || !(r.y0 < r.y1)) return std::nullopt;
    return r;
}

EditResult<void> ImageWalkState::apply(const content::Operation& op) {
    const std::string_view k = op.op;
    static constexpr std::string_view kCoordinateOps[] = {"c", "l", "m", "v", "y", "cm", "re"};
    if (std::ranges::find(kCoordinateOps, k) != std::end(kCoordinateOps))
        for (const Object& operand : op.operands)
            if (const auto x = operand.as_f64(); x && !(std::isfinite(*x) && std::fabs(*x) <= kMaxImageCoordinate))
                return edit_failure("the image path contains invalid coordinates");
    if (path.size() > kMaxImagePathElements || saved.size() > kMaxImageSavedStates ||
        clip_paths.size() > kMaxImageClipPaths)
        return edit_failure("the image clip or graphics state exceeds its complexity budget");
    auto at = [&](double x, double y) { return ctm.transform_point(x, y); };
    if (k == "q") {
        saved.push_back({clip_paths, ctm, clip});
    } else if (k == "Q") {
        if (!saved.empty()) {
            clip_paths = std::move(saved.back().clip_paths);
            ctm = saved.back().ctm;
            clip = saved.back().clip;
            saved.pop_back();
        }
    } else if (k == "cm") {
        if (auto m = content::read_matrix_operands(op)) ctm = geom::Matrix::multiply(matrix_of(*m), ctm);
    } else if (k == "m" || k == "l") {
        if (auto p = content::read_point_operands(op)) {
            if (k == "m") path.move_to(at((*p)[0], (*p)[1]));
            else path.line_to(at((*p)[0], (*p)[1]));
        }
    } else if (k == "c") {
        if (auto p = content::read_matrix_operands(op))
            path.cubic_to(at((*p)[0], (*p)[1]), at((*p)[2], (*p)[3]), at((*p)[4], (*p)[5]));
    } else if (k == "v") {
        const std::optional<geom::Point> last = path.last_point();
        if (auto p = content::read_rect_operands(op); p && last)
            path.cubic_to(*last, at((*p)[0], (*p)[1]), at((*p)[2], (*p)[3]));
    } else if (k == "y") {
        if (auto p = content::read_rect_operands(op)) {
            const geom::Point end = at((*p)[2], (*p)[3]);
            path.cubic_to(at((*p)[0], (*p)[1]), end, end);
        }
    } else if (k == "re") {
        if (auto r = content::read_rect_operands(op)) {
            const auto [x, y, w, h] = *r;
            path.move_to(at(x, y));
            path.line_to(at(x + w, y));
            path.line_to(at(x + w, y + h));
            path.line_to(at(x, y + h));
            path.close();
        }
    } else if (k == "h") {
        path.close();
    } else if (k == "W") {
        pending_clip = geom::FillRule::NonZero;
    } else if (k == "W*") {
        pending_clip = geom::FillRule::EvenOdd;
    } else if (is_path_end(k)) {
        if (pending_clip) {
            const std::optional<geom::Rect> box = path.bounds();
            const std::optional<geom::Rect> narrowed = box ? rect_intersection(clip, *box) : std::nullopt;
            clip = narrowed.value_or(geom::Rect{0, 0, 0, 0});
            clip_paths.push_back(std::make_shared<const ClipPath>(ClipPath{std::move(path), *pending_clip}));
            pending_clip.reset();
        }
        path.clear();
    }
    return {};
}

bool ImagePlacement::hit_test(geom::Point point) const {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    if (!visible || point.x < visible->x0 || point.x > visible->x1 || point.y < visible->y0 || point.y > visible->y1)
        return false;
    if (!form_artwork) {
        const std::optional<geom::Matrix> inverse = placement.inverse();
        if (!inverse) return false;
        const geom::Point uv = inverse->transform_point(point);
        if (!(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1)) return false;
    }
    return std::ranges::all_of(clip_paths, [&](const SharedClipPath& clip) { return clip->path.contains(point, clip->rule); });
}

EditResult<std::vector<ImagePlacement>> list_page_images(const cos::Document& document, std::uint64_t page) {
    auto start = start_page_walk(document, page);
    if (!start) return std::unexpected(start.error());
    const Dictionary resources = detail::page_resources_copy(document, start->entry.dict);
    const Dictionary xobjects = detail::dictionary_copy(document, resources.get("XObject"));
    ImageWalkState& state = start->state;
    std::vector<ImagePlacement> placements;
    for (std::size_t s = 0; s < start->pieces.size(); ++s) {
        const content::ParsedContent parsed = content::parse_content(base::ByteView(start->pieces[s].data));
        for (std::size_t i = 0; i < parsed.operations.size(); ++i) {
            const content::Operation& op = parsed.operations[i];
            if (auto applied = state.apply(op); !applied) return std::unexpected(applied.error());
            if (!op.is("Do")) continue;
            const std::optional<std::string_view> name = op.name_operand(0);
            if (!name) continue;
            if (auto placed = placement_at_do(document, xobjects, *name, state)) {
                note_state(*placed, state, *name, xobjects.get(*name), s, i);
                placements.push_back(std::move(*placed));
            }
        }
    }
    return placements;
}

EditResult<std::vector<ImagePlacement>> list_page_images_deep(const cos::Document& document, std::uint64_t page) {
    auto start = start_page_walk(document, page);
    if (!start) return std::unexpected(start.error());
    const Dictionary resources = detail::page_resources_copy(document, start->entry.dict);
    DeepWalk deep(document);
    for (std::size_t s = 0; s < start->pieces.size(); ++s) {
        const content::ParsedContent parsed = content::parse_content(base::ByteView(start->pieces[s].data));
        if (auto walked = deep.walk(parsed.operations, start->state, resources, s); !walked)
            return std::unexpected(walked.error());
    }
    return std::move(deep.found);
}

EditResult<std::vector<PositionedImage>> page_object_images(const cos::Document& document, std::uint64_t page,
                                                            const std::unordered_set<cos::ObjectId>& excluded) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);
    auto placements = list_page_images(document, page);
    if (!placements) return std::unexpected(placements.error());
    std::vector<PositionedImage> kept;
    for (std::size_t i = 0; i < placements->size(); ++i) {
        ImagePlacement& p = (*placements)[i];
        if (p.stream_index < pieces.size()) {
            const std::optional<cos::ObjectId> id = pieces[p.stream_index].entry.as_reference();
            if (id && excluded.contains(*id)) continue;
        }
        kept.push_back({i, std::move(p)});
    }
    return kept;
}

}  // namespace zantorel::edit
