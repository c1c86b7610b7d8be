// Listing what a page holds for group selection: the content read under the group
// limits, where each added item is placed, the images and form artwork the page
// draws, its paragraphs, and all of them together as one list.
#include "zantorel/edit/page_objects.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "../lib/objects.hpp"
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

}  // namespace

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

EditResult<std::vector<SelectableParagraph>> selectable_paragraphs(const cos::Document& document, std::uint64_t page,
                                                                   const std::unordered_set<cos::ObjectId>& excluded) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    std::vector<Paragraph> paragraphs = detect_paragraphs(*runs, true);
    // Text a form draws is no object of the page's own content to pick and move.
    auto drawn_by_excluded = [&](const Paragraph& p) {
        return std::ranges::any_of(p.runs, [&](std::size_t r) {
            if (r < runs->size() && (*runs)[r].form_call) return true;
            if (r >= runs->size() || (*runs)[r].source >= pieces.size()) return false;
            return is_excluded(pieces[(*runs)[r].source].entry, excluded);
        });
    };
    std::vector<SelectableParagraph> out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (!drawn_by_excluded(paragraphs[i])) out.push_back({i, std::move(paragraphs[i])});
    return out;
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
    auto paragraphs = selectable_paragraphs(document, page, ids);
    if (!paragraphs) return std::unexpected(paragraphs.error());
    for (SelectableParagraph& p : *paragraphs)
        objects.push_back({std::move(p.paragraph.text), p.index, PageObjectKind::Text, "text", p.paragraph.bbox});
    auto images = page_object_images(document, page, ids);
    if (!images) return std::unexpected(images.error());
    for (const PositionedImage& image : *images)
        if (image.placement.visible)
            objects.push_back({std::nullopt, image.position, PageObjectKind::Image,
                               image.placement.form_artwork ? "form" : "image", image.placement.bounds});
    if (objects.size() > kMaxGroupObjects) return std::unexpected(too_many_objects());
    if (!std::ranges::all_of(objects, [](const ListedObject& o) { return usable_bounds(o.bounds); }))
        return edit_failure("an object has invalid geometry");
    return objects;
}

}  // namespace zantorel::edit
