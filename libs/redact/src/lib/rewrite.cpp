#include "zantorel/redact/rewrite.hpp"

#include <algorithm>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/objects.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;

// The bytes of every piece joined as the interpreter reads them, for comparing marked content.
base::ByteVec joined(std::span<const base::ByteVec> pieces) { return content::join_lines_with_offsets(pieces).bytes; }

Dictionary page_resources(const cos::Document& document, const Dictionary& page) {
    const Object* value = page.get("Resources");
    return value ? document.resolved_dictionary(*value).value_or(Dictionary()) : Dictionary();
}

// A new Flate stream of the bytes with a copy of the piece's stream dictionary.
RedactResult<Object> replaced_piece(cos::Document& document, const Object& item, const base::ByteVec& bytes) {
    const cos::ObjectRef old = document.resolve(item);
    Dictionary dict;
    if (const cos::Stream* stream = old->as_stream()) dict = stream->dict;
    dict.remove("Length");
    dict.remove("ZTAdded");
    const auto id = document.add_object(Object::stream(cos::Stream::new_flate(std::move(dict), base::ByteView(bytes))));
    if (!id) return std::unexpected(RedactError::message_text("the document has no free object number left"));
    return Object::reference(*id);
}

// The refusal of a run whose result can't be used: what it met, or the page's content.
RedactError unreadable(const Interpreter& interpreter, std::uint64_t index) {
    if (interpreter.refusal)
        return RedactError::message_text("page " + std::to_string(index + 1) + ": " + *interpreter.refusal +
                                         "; nothing was redacted");
    return RedactError::unreadable_content(index + 1);
}

}  // namespace

RedactResult<MarkedPageRewrite> rewrite_marked_page(cos::Document& document, std::uint64_t index,
                                                    std::span<const geom::Rect> areas, RedactionSummary& summary,
                                                    StructureIndex* structure, const PageRewriteOptions& options) {
    const auto page = content::page_at(document, index);
    if (!page) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
    auto pieces = read_page_contents(document, page->dict, index);
    if (!pieces) return std::unexpected(pieces.error());
    const std::vector<base::ByteVec> before = piece_bytes(*pieces);
    const Dictionary resources = page_resources(document, page->dict);

    Interpreter interpreter(std::vector<geom::Rect>(areas.begin(), areas.end()), false, summary);
    interpreter.page_area = options.page_area;
    interpreter.hidden_groups = options.hidden_groups;
    ContentRewrite rewrite = interpreter.rewrite(document, before, resources, geom::Matrix::identity());
    if (rewrite.unreadable) return std::unexpected(unreadable(interpreter, index));
    if (rewrite.vertical_text) return std::unexpected(RedactError::vertical_text(index + 1));

    MarkedPageRewrite out;
    out.released_objects = rewrite.released_objects;
    out.hidden_sections = interpreter.hidden_sections;
    out.type3_removals = std::move(interpreter.type3_removals);
    cos::Array items;
    std::vector<base::ByteVec> after = before;
    bool any_piece = false;
    for (std::size_t i = 0; i < pieces->size(); ++i) {
        items.push_back((*pieces)[i].item);
        if (!rewrite.pieces[i]) continue;
        auto replaced = replaced_piece(document, (*pieces)[i].item, *rewrite.pieces[i]);
        if (!replaced) return std::unexpected(replaced.error());
        items.back() = std::move(*replaced);
        after[i] = *rewrite.pieces[i];
        any_piece = true;
    }
    if (!any_piece && !rewrite.changes_resources()) return out;

    Dictionary new_resources = resources_after_rewrite(document, resources, rewrite, after);
    if (auto stored = update_dictionary(document, page->id,
                                        change::SetContentsAndResources{std::move(items), std::move(new_resources)});
        !stored)
        return std::unexpected(RedactError(stored.error()));
    out.page_changed = true;

    const cos::ObjectRef stored_page = document.get_object(page->id.number);
    const Dictionary* page_dict = stored_page->as_dictionary();
    if (!page_dict) return std::unexpected(RedactError(cos::CosError::not_dictionary(page->id)));
    auto reread = read_page_contents(document, *page_dict, index);
    if (!reread) return std::unexpected(reread.error());
    const base::ByteVec old_bytes = joined(before);
    const base::ByteVec new_bytes = joined(piece_bytes(*reread));
    const auto changes =
        compare_marked_content(document, resources, base::ByteView(old_bytes), base::ByteView(new_bytes));
    if (!changes) return std::unexpected(RedactError::unreadable_content(index + 1));
    auto cleaned = clean_structure_tree(document, page->id, ContentOwner::page(), *changes, structure);
    if (!cleaned) return std::unexpected(RedactError(cleaned.error()));
    summary.structure_elements_changed += *cleaned;
    for (const RewrittenForm& form : rewrite.rewritten_forms) {
        auto count = clean_structure_tree(document, page->id, ContentOwner::form(form.old_id, form.new_id), form.changes,
                                          structure);
        if (!count) return std::unexpected(RedactError(count.error()));
        summary.structure_elements_changed += *count;
    }
    return out;
}

namespace {

// The count-only reading of one content (a page's shown pieces, or an appearance
// stream) under the areas from the CTM.
RedactResult<PageHits> count_content_hits(const cos::Document& document, std::uint64_t index,
                                          std::span<const geom::Rect> areas, std::span<const base::ByteVec> pieces,
                                          const Dictionary& resources, const geom::Matrix& ctm,
                                          std::optional<cos::ObjectId> owner) {
    RedactionSummary scratch;
    Interpreter interpreter(std::vector<geom::Rect>(areas.begin(), areas.end()), true, scratch);
    if (owner) interpreter.open(*owner);
    // Count-only runs add nothing to the document; the copy only lends the run its
    // mutable access.
    cos::Document reading = document;
    const ContentRewrite counted = interpreter.rewrite(reading, pieces, resources, ctm);
    if (counted.unreadable) return std::unexpected(unreadable(interpreter, index));
    PageHits out{counted.hits, std::nullopt};
    if (interpreter.first_hit && interpreter.first_hit->number != 0) out.object = interpreter.first_hit;
    return out;
}

template <class Shown>
RedactResult<PageHits> count_hits(const cos::Document& document, std::uint64_t index,
                                  std::span<const geom::Rect> areas, Shown shown_piece) {
    const auto page = content::page_at(document, index);
    if (!page) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
    auto pieces = read_page_contents(document, page->dict, index);
    if (!pieces) return std::unexpected(pieces.error());
    std::vector<base::ByteVec> shown;
    for (const ContentPiece& piece : *pieces)
        if (shown_piece(piece.item)) shown.push_back(piece.bytes);
    return count_content_hits(document, index, areas, shown, page_resources(document, page->dict),
                              geom::Matrix::identity(), std::nullopt);
}

// Where an annotation's normal appearance lands on the page: its Matrix, then its box
// so placed fitted to the annotation's Rect.
std::optional<geom::Matrix> appearance_matrix(const cos::Document& document, const Dictionary& annotation,
                                              const cos::Stream& appearance) {
    const auto rect = annotation_rect(document, annotation);
    const auto box = stream_box(document, appearance.dict);
    if (!rect || !box) return std::nullopt;
    const geom::Matrix matrix = stream_matrix(document, appearance.dict);
    const geom::Rect placed = box->transform(matrix);
    if (!(placed.width() > 0 && placed.height() > 0)) return std::nullopt;
    const geom::Matrix fit = geom::Matrix::multiply(
        geom::Matrix::translate(-placed.x0, -placed.y0),
        geom::Matrix::multiply(geom::Matrix::scale(rect->width() / placed.width(), rect->height() / placed.height()),
                               geom::Matrix::translate(rect->x0, rect->y0)));
    return geom::Matrix::multiply(matrix, fit);
}

// The normal appearance stream of an annotation: the stream, or the one its state picks.
std::optional<cos::ObjectId> normal_appearance(const cos::Document& document, const Dictionary& annotation) {
    const Object* value = annotation.get("AP");
    const auto appearances = value ? document.resolved_dictionary(*value) : std::nullopt;
    const Object* normal = appearances ? appearances->get("N") : nullptr;
    if (!normal) return std::nullopt;
    if (const auto id = normal->as_reference(); id && document.get_object(id->number)->as_stream()) return id;
    const auto states = document.resolved_dictionary(*normal);
    const auto state = annotation.get_name("AS");
    const Object* chosen = states && state ? states->get(*state) : nullptr;
    return chosen ? chosen->as_reference() : std::nullopt;
}

}  // namespace

RedactResult<std::uint64_t> count_page_hits(const cos::Document& document, std::uint64_t index,
                                            std::span<const geom::Rect> areas) {
    auto hits = count_hits(document, index, areas,
                           [&](const Object& item) { return is_not_redaction_overlay(document, item); });
    if (!hits) return std::unexpected(hits.error());
    return hits->count;
}

RedactResult<std::uint64_t> count_page_hits_without(const cos::Document& document, std::uint64_t index,
                                                    std::span<const geom::Rect> areas,
                                                    std::span<const cos::ObjectId> overlays) {
    auto hits = find_page_hits_without(document, index, areas, overlays);
    if (!hits) return std::unexpected(hits.error());
    return hits->count;
}

RedactResult<PageHits> find_page_hits_without(const cos::Document& document, std::uint64_t index,
                                              std::span<const geom::Rect> areas,
                                              std::span<const cos::ObjectId> overlays) {
    return count_hits(document, index, areas, [&](const Object& item) {
        const auto id = item.as_reference();
        return !id || std::find(overlays.begin(), overlays.end(), *id) == overlays.end();
    });
}

RedactResult<PageHits> find_appearance_hits(const cos::Document& document, std::uint64_t index,
                                            std::span<const geom::Rect> areas) {
    const auto page = content::page_at(document, index);
    if (!page) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
    PageHits out;
    for (const Object& item : page_annotation_items(document, page->dict)) {
        const auto annotation = document.resolved_dictionary(item);
        const auto id = annotation ? normal_appearance(document, *annotation) : std::nullopt;
        if (!id) continue;
        const cos::ObjectRef object = document.get_object(id->number);
        const cos::Stream* appearance = object->as_stream();
        const auto ctm = appearance ? appearance_matrix(document, *annotation, *appearance) : std::nullopt;
        if (!ctm) continue;
        auto data = appearance->decoded_data_strict_limited(document.decode_limit());
        if (!data) continue;
        const Object* resources_value = appearance->dict.get("Resources");
        const Dictionary resources =
            resources_value ? document.resolved_dictionary(*resources_value).value_or(Dictionary()) : Dictionary();
        auto hits = count_content_hits(document, index, areas, std::span(&*data, 1), resources, *ctm, *id);
        if (!hits) return std::unexpected(hits.error());
        if (hits->count > 0 && out.count == 0) out.object = hits->object;
        out.count += hits->count;
    }
    return out;
}

}  // namespace zantorel::redact
