#include "zantorel/redact/rewrite.hpp"

#include <algorithm>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/redact/interp.hpp"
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

template <class Shown>
RedactResult<std::uint64_t> count_hits(const cos::Document& document, std::uint64_t index,
                                       std::span<const geom::Rect> areas, Shown shown_piece) {
    const auto page = content::page_at(document, index);
    if (!page) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
    auto pieces = read_page_contents(document, page->dict, index);
    if (!pieces) return std::unexpected(pieces.error());
    std::vector<base::ByteVec> shown;
    for (const ContentPiece& piece : *pieces)
        if (shown_piece(piece.item)) shown.push_back(piece.bytes);
    RedactionSummary scratch;
    Interpreter interpreter(std::vector<geom::Rect>(areas.begin(), areas.end()), true, scratch);
    // Count-only runs add nothing to the document; the copy only lends the run its
    // mutable access.
    cos::Document reading = document;
    const ContentRewrite counted =
        interpreter.rewrite(reading, shown, page_resources(document, page->dict), geom::Matrix::identity());
    if (counted.unreadable) return std::unexpected(unreadable(interpreter, index));
    return counted.hits;
}

}  // namespace

RedactResult<std::uint64_t> count_page_hits(const cos::Document& document, std::uint64_t index,
                                            std::span<const geom::Rect> areas) {
    return count_hits(document, index, areas,
                      [&](const Object& item) { return is_not_redaction_overlay(document, item); });
}

RedactResult<std::uint64_t> count_page_hits_without(const cos::Document& document, std::uint64_t index,
                                                    std::span<const geom::Rect> areas,
                                                    std::span<const cos::ObjectId> overlays) {
    return count_hits(document, index, areas, [&](const Object& item) {
        const auto id = item.as_reference();
        return !id || std::find(overlays.begin(), overlays.end(), *id) == overlays.end();
    });
}

}  // namespace zantorel::redact
