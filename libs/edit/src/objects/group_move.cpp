// Group moves: the three movers by kind and the all-or-nothing move of a selection.
#include "zantorel/edit/group_move.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "../lib/objects.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/splice.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;
using content::Operation;

bool finite_within(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }
bool finite_within(const geom::Matrix& m, double limit) {
    return finite_within(m.a, limit) && finite_within(m.b, limit) && finite_within(m.c, limit) &&
           finite_within(m.d, limit) && finite_within(m.e, limit) && finite_within(m.f, limit);
}
bool usable_rect(const geom::Rect& r) {
    return finite_within(r.x0, kMaxObjectCoordinate) && finite_within(r.y0, kMaxObjectCoordinate) &&
           finite_within(r.x1, kMaxObjectCoordinate) && finite_within(r.y1, kMaxObjectCoordinate) && r.x1 > r.x0 &&
           r.y1 > r.y0;
}

// The offset (dx, dy) through the linear part of a matrix.
geom::Point linear(const geom::Matrix& m, double dx, double dy) { return {m.a * dx + m.c * dy, m.b * dx + m.d * dy}; }

Operation cm_operation(const geom::Matrix& m) {
    const auto operands = matrix_to_operands(m);
    return Operation("cm", std::vector<Object>(operands.begin(), operands.end()));
}

cos::Array reals(std::initializer_list<double> values) {
    cos::Array out;
    for (double v : values) out.push_back(Object::real(v));
    return out;
}

// The page's effective Font dictionary.
Dictionary page_fonts(const cos::Document& document, const Dictionary& page) {
    const Dictionary resources = detail::page_resources_copy(document, page);
    return detail::dictionary_copy(document, resources.get("Font"));
}

// New page content from one new byte string per piece.
EditResult<void> store_new_content(cos::Document& document, const content::PageRef& page,
                                   std::span<const ContentPiece> pieces, std::span<const base::ByteVec> bytes) {
    auto contents = rebuild_page_contents(document, pieces, bytes);
    if (!contents) return std::unexpected(contents.error());
    return store_page_contents(document, page.id, std::move(*contents), nullptr);
}

// ---------------------------------------------------------------------------
// Text

// What takes the place of one shown text operation: the shift before it and after it.
EditResult<OperationList> shifted_text_operation(const Operation& op, double u, double ty, double rise) {
    OperationList out;
    const auto last_string = [&]() -> EditResult<Object> {
        if (op.operands.empty()) return edit_failure("a text operation has no string");
        return op.operands.back();
    };
    if (ty != 0) out.push_back(Operation("Ts", {Object::real(rise + ty)}));
    if (u != 0) out.push_back(Operation("TJ", {Object::array(reals({u}))}));
    if (op.is("'")) {
        auto shown = last_string();
        if (!shown) return std::unexpected(shown.error());
        out.insert(out.begin(), Operation("T*"));
        out.push_back(Operation("Tj", {std::move(*shown)}));
    } else if (op.is("\"")) {
        if (!op.number_operand(0) || !op.number_operand(1) || op.operands.size() < 2)
            return edit_failure("a text operation has invalid spacing");
        auto shown = last_string();
        if (!shown) return std::unexpected(shown.error());
        out.insert(out.begin(), {Operation("Tw", {op.operands[0]}), Operation("Tc", {op.operands[1]}), Operation("T*")});
        out.push_back(Operation("Tj", {std::move(*shown)}));
    } else {
        Operation copy = op;
        copy.range = {};
        out.push_back(std::move(copy));
    }
    if (u != 0) out.push_back(Operation("TJ", {Object::array(reals({-u}))}));
    if (ty != 0) out.push_back(Operation("Ts", {Object::real(rise)}));
    return out;
}

// The replacement of one selected text operation, or why it can't move.
EditResult<OperationList> moved_text_operation(const cos::Document& document, const Dictionary& fonts,
                                               const TextOperation& text, const Operation& op, double dx, double dy) {
    const TextWalkState& s = text.state;
    if (s.render_mode < 0 || s.render_mode > 3) return edit_failure("text used as a clipping path cannot be moved in a group");
    const Object* font_value = fonts.get(text.font_resource);
    const cos::ObjectRef font = font_value ? document.resolve(*font_value) : cos::ObjectRef();
    const Dictionary* font_dict = font ? font->as_dictionary() : nullptr;
    if (!font_dict) return edit_failure("a selected paragraph has no font");
    auto vertical = font_is_vertical(document, *font_dict);
    if (!vertical) return std::unexpected(vertical.error());
    if (*vertical) return edit_failure("vertical text cannot be moved in a group");
    const std::optional<geom::Matrix> inverse = geom::Matrix::multiply(text.text_matrix, s.ctm).inverse();
    if (!inverse) return edit_failure("a selected paragraph has no area");
    const geom::Point t = linear(*inverse, dx, dy);
    const double k = s.font_size * s.horizontal_scaling;
    double u = 0;
    if (t.x != 0) {
        if (std::fabs(k) <= 1e-12) return edit_failure("a selected paragraph has no horizontal advance");
        u = t.x * -1000.0 / k;
    }
    if (!finite_within(u, kMaxPlacementValue) || !finite_within(s.rise + t.y, kMaxPlacementValue) ||
        !finite_within(t.x, kMaxPlacementValue) || !finite_within(t.y, kMaxPlacementValue))
        return edit_failure("the paragraph move is too large");
    return shifted_text_operation(op, u, t.y, s.rise);
}

// ---------------------------------------------------------------------------
// Images

struct ImageTarget {
    geom::Matrix local;  // the translation in the image's own space
    geom::Matrix ctm;
};

// Whether the operations before the Do at j are the clip-and-place shape of added
// images: q (or q and a run of cm), re, W or W*, n, the image's cm; Q after it.
bool placed_in_clip(std::span<const Operation> ops, std::size_t j) {
    if (j < 5 || j + 1 >= ops.size()) return false;
    if (!ops[j - 4].is("re") || !(ops[j - 3].is("W") || ops[j - 3].is("W*")) || !ops[j - 2].is("n") ||
        !ops[j - 1].is("cm") || !ops[j + 1].is("Q"))
        return false;
    std::size_t k = j - 5;
    while (ops[k].is("cm")) {
        if (k == 0) return false;
        --k;
    }
    return ops[k].is("q");
}

// ---------------------------------------------------------------------------
// Added items

struct ParamsUpdate {
    std::size_t stream_index = 0;
    Dictionary params;
};

}  // namespace

EditResult<void> move_text_group(cos::Document& document, std::uint64_t page, std::span<const std::uint64_t> ids,
                                 double dx, double dy) {
    if (ids.empty()) return {};
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);
    auto runs = read_text_runs(document, page);
    if (!runs) return std::unexpected(runs.error());
    const std::vector<Paragraph> paragraphs = detect_paragraphs(*runs, true);
    std::set<std::size_t> selected;
    for (std::uint64_t id : ids) {
        if (id >= paragraphs.size()) return edit_failure("a selected paragraph no longer exists");
        for (std::size_t run : paragraphs[id].runs) {
            if (run >= runs->size()) return edit_failure("a selected text line no longer exists");
            if ((*runs)[run].form_call)
                return edit_failure("a selected paragraph is drawn by a form the page draws, not by the page's own "
                                    "content; it can't be moved in place");
            selected.insert((*runs)[run].ops.begin(), (*runs)[run].ops.end());
        }
    }
    const Dictionary fonts = page_fonts(document, entry->dict);
    const content::PageContent joined = join_content_pieces(pieces);
    const std::vector<Operation> operations = content::parse_content_from_vec(joined.bytes).operations;
    FontCache cache;
    TextWalkRecord record;
    const std::vector<TextOperation> texts =
        walk_text_operations(document, operations, fonts, cache, record, nullptr, false);
    std::map<std::size_t, OperationList> replacements;
    for (const TextOperation& text : texts) {
        if (!selected.contains(text.operation)) continue;
        if (text.operation >= operations.size()) return edit_failure("a selected text operation is missing");
        auto moved = moved_text_operation(document, fonts, text, operations[text.operation], dx, dy);
        if (!moved) return std::unexpected(moved.error());
        replacements.insert_or_assign(text.operation, std::move(*moved));
    }
    if (replacements.size() != selected.size()) return edit_failure("a selected text operation cannot be moved");
    const std::vector<base::ByteVec> bytes = splice_content_edits(joined, operations, std::move(replacements));
    return store_new_content(document, *entry, pieces, bytes);
}

EditResult<void> move_images_in_group(cos::Document& document, std::uint64_t page,
                                      std::span<const std::uint64_t> ids, double dx, double dy) {
    if (ids.empty()) return {};
    auto placements = list_page_images(document, page);
    if (!placements) return std::unexpected(placements.error());
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);

    std::map<std::pair<std::size_t, std::size_t>, ImageTarget> targets;
    for (std::uint64_t id : ids) {
        if (id >= placements->size()) return edit_failure("a selected image no longer exists");
        const ImagePlacement& p = (*placements)[id];
        const std::optional<geom::Matrix> inverse = p.ctm.inverse();
        if (!inverse) return edit_failure("a selected image has no area");
        const geom::Point local = linear(*inverse, dx, dy);
        if (!finite_within(local.x, kMaxPlacementValue) || !finite_within(local.y, kMaxPlacementValue))
            return edit_failure("the image move is too large");
        targets.insert_or_assign({p.stream_index, p.operation_index},
                                 ImageTarget{geom::Matrix::translate(local.x, local.y), p.ctm});
    }

    std::vector<base::ByteVec> bytes;
    bool in_text = false;
    for (std::size_t g = 0; g < pieces.size(); ++g) {
        const base::ByteVec& data = pieces[g].data;
        const content::PageContent one = content::join_lines_with_offsets(std::span<const base::ByteVec>(&data, 1));
        const std::vector<Operation> ops = content::parse_content_from_vec(one.bytes).operations;
        for (std::size_t j = 0; j < ops.size(); ++j) {
            if (ops[j].is("BT")) in_text = true;
            else if (ops[j].is("ET")) in_text = false;
            else if (in_text && targets.contains({g, j}))
                return edit_failure("an image inside a text object cannot be moved in a group");
        }
        PlacementMatrices inserted, wrapped;
        for (auto it = targets.lower_bound({g, 0}); it != targets.end() && it->first.first == g;) {
            const std::size_t j = it->first.second;
            const std::optional<std::array<double, 6>> k = j < ops.size() && placed_in_clip(ops, j)
                                                               ? content::read_matrix_operands(ops[j - 1])
                                                               : std::nullopt;
            if (!k) {
                wrapped.emplace(std::pair<std::uint64_t, std::size_t>{g, j}, it->second.local);
                ++it;
                continue;
            }
            const geom::Matrix image{(*k)[0], (*k)[1], (*k)[2], (*k)[3], (*k)[4], (*k)[5]};
            const std::optional<geom::Matrix> image_inverse = image.inverse();
            if (!image_inverse) return edit_failure("the image move is too large");
            const geom::Matrix c = geom::Matrix::multiply(*image_inverse, it->second.ctm);
            const std::optional<geom::Matrix> c_inverse = c.inverse();
            if (!c_inverse) return edit_failure("the image move is too large");
            const geom::Matrix n =
                geom::Matrix::multiply(geom::Matrix::multiply(c, geom::Matrix::translate(dx, dy)), *c_inverse);
            if (!finite_within(n, kMaxPlacementValue)) return edit_failure("the image move is too large");
            inserted.emplace(std::pair<std::uint64_t, std::size_t>{g, j - 4}, n);
            it = targets.erase(it);
        }
        std::vector<base::ByteVec> rewritten = apply_placement_matrices(one, inserted, wrapped, g, ops);
        for (const auto& [key, matrix] : wrapped)
            if (key.second < ops.size()) targets.erase({g, key.second});
        bytes.push_back(rewritten.empty() ? data : std::move(rewritten.front()));
    }
    if (!targets.empty()) return edit_failure("a selected image operation is missing");
    return store_new_content(document, *entry, pieces, bytes);
}

EditResult<void> move_added_items(cos::Document& document, std::uint64_t page, std::span<const std::uint64_t> ids,
                                  double dx, double dy) {
    if (ids.empty()) return {};
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    auto streams = load_page_streams(document, page);
    if (!streams) return std::unexpected(streams.error());
    auto placed = find_added_item_placements(document, page);
    if (!placed) return std::unexpected(placed.error());
    const std::vector<Operation> operations = content::parse_content_from_vec(placed->content.bytes).operations;

    std::map<std::size_t, OperationList> replacements;
    std::vector<ParamsUpdate> updates;
    for (std::uint64_t id : ids) {
        if (id >= placed->placements.size()) return edit_failure("a selected added item no longer exists");
        const AddedPlacement& p = placed->placements[id];
        const std::optional<geom::Matrix> inverse = geom::Matrix::multiply(p.move_origin, p.parent_ctm).inverse();
        const std::optional<geom::Matrix> parent_inverse = p.parent_ctm.inverse();
        if (!inverse || !parent_inverse) return edit_failure("an added item has no area");
        const geom::Point shift = linear(*inverse, dx, dy);
        const geom::Rect rect{p.rect.x0 + shift.x, p.rect.y0 + shift.y, p.rect.x1 + shift.x, p.rect.y1 + shift.y};
        const geom::Point t = linear(*parent_inverse, dx, dy);
        const geom::Matrix cm = geom::Matrix::multiply(p.cm, geom::Matrix::translate(t.x, t.y));
        if (!usable_rect(rect) || !finite_within(cm, kMaxPlacementValue)) return edit_failure("the added item move is too large");
        Dictionary params = p.params;
        const geom::Matrix& o = p.move_origin;
        params.set("MoveOrigin", Object::array(reals({o.a, o.b, o.c, o.d, o.e, o.f})));
        params.set("Rect", Object::array(reals({rect.x0, rect.y0, rect.x1, rect.y1})));
        updates.push_back({p.stream_index, std::move(params)});
        replacements.insert_or_assign(p.op_index, OperationList{cm_operation(cm)});
    }
    if (!replacements.empty() && replacements.rbegin()->first >= operations.size())
        return edit_failure("an added item placement is missing");
    const std::vector<base::ByteVec> bytes = splice_content_edits(placed->content, operations, std::move(replacements));

    std::vector<ContentPiece> pieces;
    pieces.reserve(streams->size());
    for (PageStream& s : *streams) pieces.push_back({std::move(s.object), std::move(s.bytes)});
    auto contents = rebuild_page_contents(document, pieces, bytes);
    if (!contents) return std::unexpected(contents.error());
    const cos::Array elements = contents->as_array() ? *contents->as_array() : cos::Array{*contents};
    for (ParamsUpdate& update : updates) {
        const std::optional<cos::ObjectId> stream =
            update.stream_index < elements.size() ? elements[update.stream_index].as_reference() : std::nullopt;
        if (!stream) return edit_failure("the added item stream is missing");
        auto stored = update_dictionary_object(document, *stream, [&](Dictionary& dict) {
            dict.set(std::string(kAddedKey), Object::from_dictionary(std::move(update.params)));
        });
        if (!stored) return std::unexpected(stored.error());
    }
    return store_page_contents(document, entry->id, std::move(*contents), nullptr);
}

EditResult<void> move_objects(cos::Document& document, std::uint64_t page, std::span<const ObjectRef> selection,
                              double dx, double dy) {
    if (selection.empty() || selection.size() > kMaxMovedObjects)
        return edit_failure("select between 1 and 1000 objects to move");
    if (!finite_within(dx, kMaxObjectCoordinate) || !finite_within(dy, kMaxObjectCoordinate) || (dx == 0 && dy == 0))
        return edit_failure("the move must be finite and non-zero");
    auto listed = list_page_objects(document, page);
    if (!listed) return std::unexpected(listed.error());
    std::map<std::pair<std::uint64_t, PageObjectKind>, const ListedObject*> by_identity;
    for (const ListedObject& o : *listed) by_identity.emplace(std::pair{o.id, o.kind}, &o);

    std::set<std::pair<std::uint64_t, PageObjectKind>> seen;
    std::vector<std::uint64_t> texts, images, added;
    for (const ObjectRef& ref : selection) {
        const std::pair key{ref.id, ref.kind};
        if (!seen.insert(key).second) return edit_failure("an object was selected more than once");
        const auto found = by_identity.find(key);
        if (found == by_identity.end()) return edit_failure("a selected object no longer exists; select the objects again");
        const geom::Rect& b = found->second->bounds;
        if (!usable_rect({b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy})) return edit_failure("the object move is too large");
        (ref.kind == PageObjectKind::Text ? texts : ref.kind == PageObjectKind::Image ? images : added).push_back(ref.id);
    }

    cos::Document copy = document;
    if (auto moved = move_text_group(copy, page, texts, dx, dy); !moved) return moved;
    if (auto moved = move_images_in_group(copy, page, images, dx, dy); !moved) return moved;
    if (auto moved = move_added_items(copy, page, added, dx, dy); !moved) return moved;
    if (auto again = list_page_objects(copy, page); !again) return std::unexpected(again.error());
    document = std::move(copy);
    return {};
}

}  // namespace zantorel::edit
