// Changing one listed image or piece of Form artwork: a transform wraps its Do (or
// the group that holds it with its own clip) in an added matrix; a replacement or a
// deletion splices the one Do of its content stream. Every check runs before
// anything is stored.
#include <cmath>
#include <limits>
#include <map>

#include "../lib/objects.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/splice.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

bool finite_within(const geom::Matrix& m, double limit) {
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
        if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    return true;
}

bool any_of_ops(std::string_view k, std::initializer_list<std::string_view> ops) {
    for (std::string_view op : ops)
        if (k == op) return true;
    return false;
}
bool draws(std::string_view k) {
    return any_of_ops(k, {"\"", "'", "B", "B*", "b", "b*", "BI", "Do", "F", "f", "f*", "S", "s", "sh", "Tj", "TJ"});
}
bool ends_path(std::string_view k) { return any_of_ops(k, {"B", "B*", "b", "b*", "f", "F", "f*", "S", "s", "n"}); }

// Offsets of the joined content add up without overflow.
std::optional<std::size_t> checked_add(std::size_t a, std::size_t b) {
    if (a > std::numeric_limits<std::size_t>::max() - b) return std::nullopt;
    return a + b;
}

EditResult<void> replace_or_delete(cos::Document& document, const content::PageRef& page,
                                   std::span<const ContentPiece> pieces, const ImagePlacement& placement,
                                   const ImageEdit& edit) {
    OperationList replacement;
    std::optional<cos::Dictionary> resources;
    if (edit.kind == ImageEdit::Kind::Replace) {
        if (placement.form_artwork)
            return edit_failure(
                "grouped Form artwork can be moved, resized, rotated, flipped or deleted; replacing it with a bitmap is "
                "not supported");
        const std::string name = replacement_image_name(edit.image);
        resources = detail::page_resources_copy(document, page.dict);
        cos::Dictionary xobjects = detail::dictionary_copy(document, resources->get("XObject"));
        xobjects.set(name, cos::Object::reference(edit.image));
        resources->set("XObject", cos::Object::from_dictionary(std::move(xobjects)));
        replacement.push_back(Operation("Do", {cos::Object::name(name)}));
    }
    // The one Do spliced out of its stream; every other byte stays.
    const base::ByteVec& data = pieces[placement.stream_index].data;
    const content::PageContent one = content::join_lines_with_offsets(std::span<const base::ByteVec>(&data, 1));
    const std::vector<Operation> operations = content::parse_content_from_vec(one.bytes).operations;
    std::map<std::size_t, OperationList> edits{{placement.operation_index, std::move(replacement)}};
    std::vector<base::ByteVec> spliced = splice_content_edits(one, operations, std::move(edits));
    std::vector<base::ByteVec> bytes;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        bytes.push_back(i == placement.stream_index && !spliced.empty() ? std::move(spliced.front()) : pieces[i].data);
    auto contents = rebuild_page_contents(document, pieces, bytes);
    if (!contents) return std::unexpected(contents.error());
    return store_page_contents(document, page.id, std::move(*contents), resources ? &*resources : nullptr);
}

}  // namespace

std::string replacement_image_name(cos::ObjectId id) { return "ZTImg" + std::to_string(id.number); }

geom::Matrix rect_to_rect_matrix(const geom::Rect& from, const geom::Rect& to) {
    const double sx = (to.x1 - to.x0) / std::max(from.x1 - from.x0, 1e-6);
    const double sy = (to.y1 - to.y0) / std::max(from.y1 - from.y0, 1e-6);
    return {sx, 0, 0, sy, to.x0 - from.x0 * sx, to.y0 - from.y0 * sy};
}

geom::Matrix quarter_turn_flip_matrix(const geom::Rect& rect, std::int64_t quarter_turns, bool flip_horizontal,
                                      bool flip_vertical) {
    static constexpr double kCos[] = {1, 0, -1, 0};
    static constexpr double kSin[] = {0, 1, 0, -1};
    const std::size_t q = static_cast<std::size_t>(((quarter_turns % 4) + 4) % 4);
    const double fx = flip_horizontal ? -1 : 1, fy = flip_vertical ? -1 : 1;
    const double cx = (rect.x0 + rect.x1) / 2, cy = (rect.y0 + rect.y1) / 2;
    const double a = fx * kCos[q], b = -fy * kSin[q], c = fx * kSin[q], d = fy * kCos[q];
    return {a, b, c, d, cx - a * cx - c * cy, cy - b * cx - d * cy};
}

EditResult<TransformRange> find_transform_range(std::span<const Operation> operations, std::size_t target,
                                                const geom::Matrix& listed_ctm) {
    struct Entry {
        geom::Matrix matrix;
        std::size_t q = 0;
        bool clip = false;
        bool path = false;
        bool holds_target = false;
        bool other_drawing = false;
    };
    geom::Matrix ctm;
    bool clip = false, pending_clip = false, path = false, text = false;
    std::vector<Entry> stack;
    std::optional<TransformRange> group;
    std::optional<geom::Matrix> at_do;
    bool clip_at_do = false;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        const std::string_view k = op.op;
        if (k == "q") {
            if (stack.size() >= kMaxTransformNesting)
                return edit_failure("the image graphics state is too deeply nested to transform");
            stack.push_back({ctm, i, clip, path, false, false});
        } else if (k == "Q") {
            if (!stack.empty()) {
                const Entry e = stack.back();
                stack.pop_back();
                if (e.holds_target && !e.other_drawing && !e.clip && !e.path && !group)
                    group = TransformRange{e.q, i, e.matrix};
                clip = e.clip;
                ctm = e.matrix;
            }
        } else if (k == "W" || k == "W*") {
            pending_clip = true;
        } else if (any_of_ops(k, {"c", "l", "m", "v", "y", "re"})) {
            path = true;
        } else if (k == "cm") {
            if (auto m = content::read_matrix_operands(op))
                ctm = geom::Matrix::multiply({(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]}, ctm);
        } else if (k == "BT") {
            text = true;
        } else if (k == "ET") {
            text = false;
        }
        if (i == target) {
            if (text) return edit_failure("an image inside a text object cannot be transformed");
            at_do = ctm;
            clip_at_do = clip;
            for (Entry& e : stack) e.holds_target = true;
        } else if (draws(k)) {
            for (Entry& e : stack) e.other_drawing = true;
        }
        if (ends_path(k)) {
            if (pending_clip) clip = true;
            pending_clip = false;
            path = false;
        }
    }
    if (!at_do) return edit_failure("the image operation is missing");
    if (!clip_at_do) return TransformRange{target, target, *at_do};
    if (group) return *group;
    return TransformRange{target, target, listed_ctm};
}

EditResult<void> transform_image(cos::Document& document, const content::PageRef& page,
                                 std::span<const ContentPiece> streams, const ImagePlacement& placement,
                                 const geom::Matrix& t) {
    if (!finite_within(t, 1e12)) return edit_failure("the image transform must be finite and no larger than 1e12");
    std::size_t offset = 0;
    for (std::size_t i = 0; i < placement.stream_index && i < streams.size(); ++i) {
        const auto next = checked_add(offset, streams[i].data.size());
        const auto after = next ? checked_add(*next, 1) : std::nullopt;
        if (!after) return edit_failure("the image content is too large");
        offset = *after;
    }
    if (placement.stream_index >= streams.size()) return edit_failure("the image stream is missing");
    const content::ParsedContent alone =
        content::parse_content(base::ByteView(streams[placement.stream_index].data));
    if (placement.operation_index >= alone.operations.size()) return edit_failure("the image operation is missing");
    const auto target_offset = checked_add(offset, alone.operations[placement.operation_index].range.start);
    if (!target_offset) return edit_failure("the image content is too large");

    const content::PageContent joined = join_content_pieces(streams);
    const std::vector<Operation> operations = content::parse_content_from_vec(joined.bytes).operations;
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < operations.size() && !target; ++i)
        if (operations[i].range.start == *target_offset && operations[i].is("Do")) target = i;
    if (!target) return edit_failure("the image operation could not be located");
    auto range = find_transform_range(operations, *target, placement.ctm);
    if (!range) return std::unexpected(range.error());
    const std::optional<geom::Matrix> inverse = range->matrix.inverse();
    if (!inverse) return edit_failure("the image has no area");
    const geom::Matrix m = geom::Matrix::multiply(geom::Matrix::multiply(range->matrix, t), *inverse);
    if (!finite_within(m, 1e12)) return edit_failure("the image transform is too large");

    const std::vector<base::ByteVec> bytes = wrap_with_matrix(joined, range->first, m, range->last, operations);
    auto contents = rebuild_page_contents(document, streams, bytes);
    if (!contents) return std::unexpected(contents.error());
    return store_page_contents(document, page.id, std::move(*contents), nullptr);
}

EditResult<void> edit_image(cos::Document& document, std::uint64_t page, std::size_t position, const ImageEdit& edit) {
    auto placements = list_page_images(document, page);
    if (!placements) return std::unexpected(placements.error());
    if (position >= placements->size())
        return edit_failure("page " + std::to_string(page + 1) + " has no image " + std::to_string(position + 1));
    const ImagePlacement& placement = (*placements)[position];
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const std::vector<ContentPiece> pieces = page_content_pieces(document, entry->dict);
    if (placement.stream_index >= pieces.size()) return edit_failure("the image stream is missing");
    const content::ParsedContent alone = content::parse_content(base::ByteView(pieces[placement.stream_index].data));
    if (placement.operation_index >= alone.operations.size()) return edit_failure("the image operation is missing");
    if (edit.kind == ImageEdit::Kind::Transform)
        return transform_image(document, *entry, pieces, placement, edit.transform);
    return replace_or_delete(document, *entry, pieces, placement, edit);
}

}  // namespace zantorel::edit
