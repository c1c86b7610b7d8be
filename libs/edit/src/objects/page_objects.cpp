// Listing what a page holds for group selection: the content read under the group
// limits, where each added item is placed, the images and form artwork the page
// draws, its paragraphs, and all of them together as one list.
#include "zantorel/edit/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "../lib/objects.hpp"
#include "paragraph_groups.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

EditError too_deep() { return EditError::message_text("the page graphics state is nested too deeply"); }
EditError unsupported_placement() { return EditError::message_text("an added item has an unsupported placement"); }
EditError invalid_item_geometry() { return EditError::message_text("an added item has invalid geometry"); }
EditError too_many_objects() { return EditError::message_text("this page has too many objects to select together"); }

// The page's /Contents elements: an array's elements (direct or by reference), else
// the value itself.
EditResult<cos::Array> contents_elements(const cos::Document& document, const Dictionary& page) {
    const Object* contents = page.get("Contents");
    if (!contents) return cos::Array{};
    const cos::ObjectRef resolved = document.resolve(*contents);
    if (const cos::Array* array = resolved ? resolved->as_array() : nullptr) {
        if (array->size() > kMaxGroupStreams)
            return edit_failure("this page has too many content streams to select objects together");
        return *array;
    }
    return cos::Array{*contents};
}

EditResult<cos::Array> page_contents_elements(const cos::Document& document, std::uint64_t page) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    return contents_elements(document, entry->dict);
}

// q and Q across the streams of a page, never below zero.
struct NestingCount {
    std::size_t depth = 0;
    bool step(const content::Operation& op) {
        if (op.is("q")) ++depth;
        else if (op.is("Q") && depth > 0) --depth;
        return depth <= kMaxGroupNesting;
    }
};

bool finite_within(std::span<const double> values, double limit) {
    return std::ranges::all_of(values, [&](double v) { return std::isfinite(v) && std::fabs(v) <= limit; });
}
bool finite_within(const geom::Matrix& m, double limit) {
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    return finite_within(values, limit);
}

// Exactly N direct numbers.
template <std::size_t N>
std::optional<std::array<double, N>> numbers_of(const Object& value) {
    const cos::Array* array = value.as_array();
    if (!array || array->size() != N) return std::nullopt;
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::optional<double> x = (*array)[i].as_f64();
        if (!x) return std::nullopt;
        out[i] = *x;
    }
    return out;
}
geom::Matrix matrix_of(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

bool usable_bounds(const geom::Rect& r) {
    const double values[] = {r.x0, r.y0, r.x1, r.y1};
    return finite_within(values, kMaxObjectCoordinate) && r.x1 > r.x0 && r.y1 > r.y0;
}

std::unordered_set<cos::ObjectId> stream_ids(std::span<const ListedAddedItem> items) {
    std::unordered_set<cos::ObjectId> ids;
    for (const ListedAddedItem& item : items) ids.insert(item.stream);
    return ids;
}

bool is_excluded(const Object& element, const std::unordered_set<cos::ObjectId>& excluded) {
    const std::optional<cos::ObjectId> id = element.as_reference();
    return id && excluded.contains(*id);
}

// The placement an added item's placing cm gives, from its stream's parameters.
EditResult<AddedPlacement> placement_of(const cos::Document& document, const Object& element,
                                        const content::Operation& cm_op, const geom::Matrix& parent_ctm) {
    const auto cm_values = content::read_matrix_operands(cm_op);
    if (!cm_values) return std::unexpected(invalid_item_geometry());
    const geom::Matrix cm = matrix_of(*cm_values);
    const cos::ObjectRef stream = document.resolve(element);
    const Dictionary* dict = stream ? stream->as_dictionary() : nullptr;
    const Object* added = dict ? dict->get(kAddedKey) : nullptr;
    const cos::ObjectRef params_object = added ? document.resolve(*added) : cos::ObjectRef();
    const Dictionary* params = params_object ? params_object->as_dictionary() : nullptr;
    if (!params || params_object->as_stream()) return edit_failure("an added item has no parameters");
    geom::Matrix origin = cm;
    if (const Object* value = params->get("MoveOrigin")) {
        const auto numbers = numbers_of<6>(*document.resolve(*value));
        if (!numbers) return std::unexpected(invalid_item_geometry());
        origin = matrix_of(*numbers);
    }
    const Object* rect_value = params->get("Rect");
    const cos::ObjectRef rect_object = rect_value ? document.resolve(*rect_value) : cos::ObjectRef();
    if (!rect_object || !rect_object->as_array()) return edit_failure("an added item has no rectangle");
    const auto r = numbers_of<4>(*rect_object);
    if (!r) return std::unexpected(invalid_item_geometry());
    if (!finite_within(cm, kMaxPlacementValue) || !finite_within(origin, kMaxPlacementValue) ||
        !finite_within(parent_ctm, kMaxPlacementValue) || !finite_within(*r, kMaxObjectCoordinate) ||
        !((*r)[2] > (*r)[0]) || !((*r)[3] > (*r)[1]))
        return std::unexpected(invalid_item_geometry());
    const geom::Rect rect{(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
    return AddedPlacement{*params, rect.transform(geom::Matrix::multiply(origin, parent_ctm)), rect, origin,
                          parent_ctm, cm, 0, 0};
}

// The matrix-only graphics state of the placement walk.
struct MatrixState {
    geom::Matrix ctm;
    std::vector<geom::Matrix> saved;

    EditResult<void> apply(const content::Operation& op) {
        if (op.is("q")) {
            if (saved.size() >= kMaxGroupNesting) return std::unexpected(too_deep());
            saved.push_back(ctm);
        } else if (op.is("Q")) {
            if (!saved.empty()) {
                ctm = saved.back();
                saved.pop_back();
            }
        } else if (op.is("cm")) {
            if (auto m = content::read_matrix_operands(op)) ctm = geom::Matrix::multiply(matrix_of(*m), ctm);
        }
        return {};
    }
};

// ---------------------------------------------------------------------------
// Images

inline constexpr double kMaxImageCoordinate = 1e12;
inline constexpr std::size_t kMaxImagePathElements = 16'384;
inline constexpr std::size_t kMaxImageSavedStates = 4'096;
inline constexpr std::size_t kMaxImageClips = 256;

std::optional<geom::Rect> rect_intersection(const geom::Rect& a, const geom::Rect& b) {
    auto larger = [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::max(x, y); };
    auto smaller = [](double x, double y) { return std::isnan(x) ? y : std::isnan(y) ? x : std::min(x, y); };
    const geom::Rect r{larger(a.x0, b.x0), larger(a.y0, b.y0), smaller(a.x1, b.x1), smaller(a.y1, b.y1)};
    const double values[] = {r.x0, r.y0, r.x1, r.y1};
    if (!std::ranges::all_of(values, [](double v) { return std::isfinite(v); }) || !(r.x0 < r.x1) || !(r.y0 < r.y1))
        return std::nullopt;
    return r;
}

// The graphics state of the image walk: the matrix, the rectangle every clip in force
// lies in, and the bounds of the path being built (already in page space).
struct ImageWalkState {
    struct Saved {
        geom::Matrix ctm;
        geom::Rect clip;
        std::size_t clips = 0;
    };
    geom::Matrix ctm;
    geom::Rect clip;
    std::size_t clips = 0;
    std::vector<Saved> saved;
    std::size_t path_elements = 0;
    std::optional<geom::Rect> path_bounds;
    std::optional<geom::Point> last_point;
    bool clip_pending = false;

    void add_point(double x, double y) {
        const geom::Point p = ctm.transform_point(x, y);
        path_bounds = path_bounds ? geom::Rect{std::min(path_bounds->x0, p.x), std::min(path_bounds->y0, p.y),
                                               std::max(path_bounds->x1, p.x), std::max(path_bounds->y1, p.y)}
                                  : geom::Rect{p.x, p.y, p.x, p.y};
        last_point = p;
        ++path_elements;
    }

    void end_path() {
        if (clip_pending) {
            const std::optional<geom::Rect> narrowed = path_bounds ? rect_intersection(clip, *path_bounds) : std::nullopt;
            clip = narrowed.value_or(geom::Rect{0, 0, 0, 0});
            ++clips;
            clip_pending = false;
        }
        path_bounds.reset();
        last_point.reset();
        path_elements = 0;
    }

    EditResult<void> apply(const content::Operation& op) {
        static constexpr std::string_view kCoordinateOps[] = {"c", "l", "m", "v", "y", "cm", "re"};
        if (std::ranges::find(kCoordinateOps, op.op) != std::end(kCoordinateOps))
            for (const Object& operand : op.operands)
                if (const auto x = operand.as_f64(); x && !(std::isfinite(*x) && std::fabs(*x) <= kMaxImageCoordinate))
                    return edit_failure("the image path contains invalid coordinates");
        if (path_elements > kMaxImagePathElements || saved.size() > kMaxImageSavedStates || clips > kMaxImageClips)
            return edit_failure("the image clip or graphics state exceeds its complexity budget");
        const std::string_view k = op.op;
        if (k == "q") {
            saved.push_back({ctm, clip, clips});
        } else if (k == "Q") {
            if (!saved.empty()) {
                ctm = saved.back().ctm;
                clip = saved.back().clip;
                clips = saved.back().clips;
                saved.pop_back();
            }
        } else if (k == "cm") {
            if (auto m = content::read_matrix_operands(op)) ctm = geom::Matrix::multiply(matrix_of(*m), ctm);
        } else if (k == "m" || k == "l") {
            if (auto p = content::read_point_operands(op)) add_point((*p)[0], (*p)[1]);
        } else if (k == "c") {
            if (auto p = content::read_matrix_operands(op))
                for (std::size_t i = 0; i < 6; i += 2) add_point((*p)[i], (*p)[i + 1]);
        } else if (k == "v" || k == "y") {
            if (auto p = content::read_rect_operands(op); p && (k == "y" || last_point))
                for (std::size_t i = 0; i < 4; i += 2) add_point((*p)[i], (*p)[i + 1]);
        } else if (k == "re") {
            if (auto r = content::read_rect_operands(op)) {
                const auto [x, y, w, h] = *r;
                add_point(x, y);
                add_point(x + w, y);
                add_point(x + w, y + h);
                add_point(x, y + h);
            }
        } else if (k == "h") {
            ++path_elements;
        } else if (k == "W" || k == "W*") {
            clip_pending = true;
        } else if (k == "B" || k == "B*" || k == "b" || k == "b*" || k == "f" || k == "F" || k == "f*" || k == "S" ||
                   k == "s" || k == "n") {
            end_path();
        }
        return {};
    }
};

std::uint32_t pixel_extent(const Dictionary& dict, std::string_view key) {
    const std::optional<std::int64_t> value = dict.get_integer(key);
    if (!value || *value < 1) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(*value, 4'294'967'295));
}

// The placement a Do draws, or none when it draws nothing that can be listed.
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
        const auto box = bbox ? numbers_of<4>(*document.resolve(*bbox)) : std::nullopt;
        if (!box) return std::nullopt;
        own = {(*box)[0], (*box)[1], (*box)[2], (*box)[3]};
        geom::Matrix form;
        if (const Object* matrix = stream->dict.get("Matrix")) {
            const auto values = numbers_of<6>(*document.resolve(*matrix));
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
    placed.bounds = own.transform(placed.placement);
    const double owns[] = {own.x0, own.y0, own.x1, own.y1};
    const double bounds[] = {placed.bounds.x0, placed.bounds.y0, placed.bounds.x1, placed.bounds.y1};
    auto finite = [](std::span<const double> values) {
        return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
    };
    if (!finite(owns) || !finite(bounds) || !finite_within(placed.placement, INFINITY) || !(own.x0 < own.x1) ||
        !(own.y0 < own.y1) || !(placed.bounds.x0 < placed.bounds.x1) || !(placed.bounds.y0 < placed.bounds.y1))
        return std::nullopt;
    placed.ctm = state.ctm;
    placed.clip = state.clip;
    placed.visible = rect_intersection(state.clip, placed.bounds);
    placed.name = std::string(name);
    placed.object = entry->as_reference();
    return placed;
}

geom::Rect united(const geom::Rect& a, const geom::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

std::vector<std::vector<std::size_t>> detail::paragraph_run_groups(std::span<const TextRun> runs) {
    std::vector<std::vector<std::size_t>> groups;
    const TextRun* previous = nullptr;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const TextRun& run = runs[i];
        if (!(run.bbox.x1 > run.bbox.x0) || !(run.bbox.y1 > run.bbox.y0)) continue;
        const bool same_paragraph = previous && run.block && run.block == previous->block && run.source == previous->source;
        if (same_paragraph)
            groups.back().push_back(i);
        else
            groups.push_back({i});
        previous = &run;
    }
    return groups;
}

EditResult<std::vector<PageStream>> load_page_streams(const cos::Document& document, std::uint64_t page) {
    auto elements = page_contents_elements(document, page);
    if (!elements) return std::unexpected(elements.error());
    std::vector<PageStream> streams;
    std::uint64_t budget = kGroupContentBudget;
    std::size_t operations = 0;
    NestingCount nesting;
    for (const Object& element : *elements) {
        const cos::ObjectRef object = document.resolve(element);
        const cos::Stream* stream = object ? object->as_stream() : nullptr;
        if (!stream) return edit_failure("a page content stream is missing");
        auto bytes = stream->decoded_data_limited(std::min(budget, kGroupStreamLimit));
        if (!bytes) return edit_failure("the page content cannot be decoded within its size limit");
        if (bytes->size() > budget) return edit_failure("the page content is too large for group selection");
        budget -= bytes->size();
        const content::ParsedContent parsed = content::parse_content(base::ByteView(*bytes));
        operations += parsed.operations.size();
        if (operations > kMaxGroupOperations)
            return edit_failure("this page has too many content operations for group selection");
        for (const content::Operation& op : parsed.operations)
            if (!nesting.step(op)) return std::unexpected(too_deep());
        streams.push_back({element, std::move(*bytes)});
    }
    return streams;
}

EditResult<AddedPlacements> find_added_item_placements(const cos::Document& document, std::uint64_t page) {
    const std::vector<ListedAddedItem> items = items_on_page(list_added_items(document), page);
    if (items.empty()) return AddedPlacements{};
    auto streams = load_page_streams(document, page);
    if (!streams) return std::unexpected(streams.error());
    std::vector<base::ByteView> views;
    for (const PageStream& s : *streams) views.emplace_back(s.bytes);
    AddedPlacements out;
    out.content = content::join_lines_with_offsets(std::span<const base::ByteView>(views));
    const std::vector<content::Operation> operations = content::parse_content_from_vec(out.content.bytes).operations;
    const std::unordered_set<cos::ObjectId> ids = stream_ids(items);

    struct Opened {
        std::size_t q_index = 0;
        geom::Matrix ctm;
    };
    std::map<std::size_t, Opened> opened;
    std::map<std::size_t, AddedPlacement> placements;
    MatrixState state;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const content::Operation& op = operations[i];
        const auto [first, last] = out.content.stream_span(op);
        if (first < streams->size() && is_excluded((*streams)[first].object, ids)) {
            const auto open = opened.find(first);
            if (open == opened.end()) {
                if (last != first || !op.is("q")) return std::unexpected(unsupported_placement());
                opened.emplace(first, Opened{i, state.ctm});
            } else if (i == open->second.q_index + 1) {
                if (last != first || !op.is("cm")) return std::unexpected(unsupported_placement());
                auto placed = placement_of(document, (*streams)[first].object, op, open->second.ctm);
                if (!placed) return std::unexpected(placed.error());
                placed->stream_index = first;
                placed->op_index = i;
                placements.insert_or_assign(first, std::move(*placed));
            }
        }
        if (auto applied = state.apply(op); !applied) return std::unexpected(applied.error());
    }
    if (placements.size() != items.size()) return edit_failure("an added item has no placement");
    for (auto& [index, placed] : placements) out.placements.push_back(std::move(placed));
    return out;
}

EditResult<std::vector<ImagePlacement>> list_page_images(const cos::Document& document, std::uint64_t page) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const Dictionary resources = detail::page_resources_copy(document, entry->dict);
    const Dictionary xobjects = detail::dictionary_copy(document, resources.get("XObject"));
    ImageWalkState state;
    state.clip = content::page_crop_box(entry->dict, document);
    std::vector<ImagePlacement> placements;
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);
    for (std::size_t s = 0; s < pieces.size(); ++s) {
        const content::ParsedContent parsed = content::parse_content(base::ByteView(pieces[s].data));
        for (std::size_t i = 0; i < parsed.operations.size(); ++i) {
            const content::Operation& op = parsed.operations[i];
            if (auto applied = state.apply(op); !applied) return std::unexpected(applied.error());
            if (!op.is("Do")) continue;
            const std::optional<std::string_view> name = op.name_operand(0);
            if (!name) continue;
            if (auto placed = placement_at_do(document, xobjects, *name, state)) {
                placed->stream_index = s;
                placed->operation_index = i;
                placements.push_back(std::move(*placed));
            }
        }
    }
    return placements;
}

EditResult<std::vector<MovableImage>> list_movable_images(const cos::Document& document, std::uint64_t page,
                                                          const std::unordered_set<cos::ObjectId>& excluded) {
    auto elements = page_contents_elements(document, page);
    if (!elements) return std::unexpected(elements.error());
    auto placements = list_page_images(document, page);
    if (!placements) return std::unexpected(placements.error());
    std::vector<MovableImage> images;
    for (std::size_t i = 0; i < placements->size(); ++i) {
        const ImagePlacement& p = (*placements)[i];
        if (p.stream_index < elements->size() && is_excluded((*elements)[p.stream_index], excluded)) continue;
        images.push_back({i, p.visible.has_value(), p.form_artwork, p.bounds});
    }
    return images;
}

EditResult<std::vector<MovableParagraph>> list_movable_paragraphs(const cos::Document& document, std::uint64_t page,
                                                                  const std::unordered_set<cos::ObjectId>& excluded) {
    auto elements = page_contents_elements(document, page);
    if (!elements) return std::unexpected(elements.error());
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    std::vector<MovableParagraph> movable;
    const std::vector<std::vector<std::size_t>> groups = detail::paragraph_run_groups(*runs);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const TextRun& first = (*runs)[groups[i].front()];
        if (first.source < elements->size() && is_excluded((*elements)[first.source], excluded)) continue;
        MovableParagraph p{i, first.text, first.bbox};
        for (std::size_t k = 1; k < groups[i].size(); ++k) {
            const TextRun& run = (*runs)[groups[i][k]];
            p.text += "\n" + run.text;
            p.bounds = united(p.bounds, run.bbox);
        }
        movable.push_back(std::move(p));
    }
    return movable;
}

EditResult<std::vector<ListedObject>> list_page_objects(const cos::Document& document, std::uint64_t page) {
    if (auto checked = load_page_streams(document, page); !checked) return std::unexpected(checked.error());
    const std::vector<ListedAddedItem> items = items_on_page(list_added_items(document), page);
    if (items.size() > kMaxGroupObjects) return std::unexpected(too_many_objects());
    auto placed = find_added_item_placements(document, page);
    if (!placed) return std::unexpected(placed.error());
    const std::unordered_set<cos::ObjectId> ids = stream_ids(items);

    std::vector<ListedObject> objects;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k >= placed->placements.size()) return edit_failure("an added item has no placement");
        const AddedText* text = items[k].item.text();
        objects.push_back({text ? std::optional<std::string>(text->text) : std::nullopt, k, PageObjectKind::Added,
                           text ? "text" : "image", placed->placements[k].bounds});
    }
    auto paragraphs = list_movable_paragraphs(document, page, ids);
    if (!paragraphs) return std::unexpected(paragraphs.error());
    for (MovableParagraph& p : *paragraphs)
        objects.push_back({std::move(p.text), p.id, PageObjectKind::Text, "text", p.bounds});
    auto images = list_movable_images(document, page, ids);
    if (!images) return std::unexpected(images.error());
    for (const MovableImage& image : *images)
        if (image.selectable)
            objects.push_back({std::nullopt, image.id, PageObjectKind::Image, image.form_artwork ? "form" : "image",
                               image.bounds});
    if (objects.size() > kMaxGroupObjects) return std::unexpected(too_many_objects());
    if (!std::ranges::all_of(objects, [](const ListedObject& o) { return usable_bounds(o.bounds); }))
        return edit_failure("an object has invalid geometry");
    return objects;
}

}  // namespace zantorel::edit
