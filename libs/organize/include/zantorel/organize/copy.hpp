// Copying objects from one document (the source) into another (the destination):
// every source object is copied once per context, reference cycles end at the
// object map, and destinations are translated to the copied pages.
//
// Copying works through a work list, not recursion: a reference met during a copy
// reserves the destination number at once and its object is copied after the
// current one, so that deep or cyclic object graphs cannot exhaust the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/names.hpp"

namespace zantorel::organize {

using IdMap = std::unordered_map<cos::ObjectId, cos::ObjectId>;

struct CopyContext {
    // Annotation dictionaries copied as indirect objects, in copy order.
    std::vector<cos::ObjectId> copied_annotations;
    // Copied field dictionaries without Parent, in copy order.
    std::vector<cos::ObjectId> copied_top_level_fields;
    // (source, destination) of every copied OCG dictionary, in copy order.
    std::vector<std::pair<cos::ObjectId, cos::ObjectId>> copied_layers;
    // The source document, only read; it must outlive the context.
    const cos::Document* source = nullptr;
    IdMap object_map;
    // Source page to the destination page of its first copy.
    IdMap page_map;

    // Named destinations of the source, looked up through one table per context
    // family (shared by contexts made from this one).
    std::shared_ptr<NamedDestinations> named;
    // Set when the destination ran out of object numbers during a copy; what could
    // not be reserved was copied as null.
    bool numbers_exhausted = false;
    // Annotations copied through this context have their Dest and A translated at
    // once instead of being left for the page copier's fix-up (contexts whose
    // copied-annotation list nobody reads).
    bool translate_links_at_once = false;

    // Read-only fallback of the object map: a context derived with derive_view()
    // sees the parent's copies without copying its map. The parent must not copy
    // while the view is in use.
    const IdMap* inherited_map = nullptr;

    struct Pending {
        cos::ObjectId source;
        cos::ObjectId destination;
        cos::ObjectRef object;
    };
    std::vector<Pending> pending;
    bool draining = false;

    explicit CopyContext(const cos::Document& src) : source(&src), named(std::make_shared<NamedDestinations>(src)) {}
    CopyContext(const cos::Document& src, std::shared_ptr<NamedDestinations> table)
        : source(&src), named(std::move(table)) {}
    // A new context on the same source with empty lists and the given maps, sharing
    // the named-destination table.
    CopyContext derive(IdMap objects, IdMap pages) const;
    // A new context whose object map starts as this one's (seen through
    // inherited_map), with this one's page map.
    CopyContext derive_view() const;

    // The destination id recorded for a source object, in this map or the inherited one.
    std::optional<cos::ObjectId> mapped(cos::ObjectId source_id) const;
};

// The object rewritten for the destination. Arrays and dictionaries are copied
// element by element, a stream's dictionary is copied and its data shared, and
// references are copied through copy_reference. A reference to a source page gives
// a reference to its copy, or null when that page (or page-tree node) is not copied.
cos::Object copy_object(CopyContext& ctx, cos::Document& dest, const cos::Object& object,
                        std::optional<cos::ObjectId> self = std::nullopt);
// The destination id of the copy of a source object; nothing for a page or page-tree
// node that was not copied, or when no object number is left.
std::optional<cos::ObjectId> copy_reference(CopyContext& ctx, cos::Document& dest, cos::ObjectId source_id);
// An explicit destination on a copied page, or nothing. At most five steps
// (dictionary D, named lookup, reference) are followed; callers pass depth 0.
std::optional<cos::Object> translate_destination(CopyContext& ctx, cos::Document& dest, const cos::Object& destination,
                                                 std::uint8_t depth = 0);
// copy_object through a fresh context whose object map starts from `map`; the map
// comes back extended with what this copy added.
cos::Object copy_object_into(cos::Document& target, const cos::Document& source, const cos::Object& object,
                             IdMap& map);

// An annotation dictionary: Type Annot, or Subtype and Rect without Type.
bool is_annotation_dictionary(const cos::Dictionary& dict);
// A field dictionary: FT, or T and Kids.
bool is_field_dictionary(const cos::Dictionary& dict);
// Dest and A of a copied annotation, still as they stand in the source, rewritten
// for the destination: Dest translated (or removed); a GoTo action reduced to S and
// the translated D (or removed); any other action dictionary copied through
// `action_ctx` (when none is given: through a fresh context whose object map starts
// as ctx's and that translates the links of its own annotations at once); an A that
// is no dictionary removed.
void translate_annotation_links(CopyContext& ctx, cos::Document& dest, cos::Dictionary& annotation,
                                CopyContext* action_ctx = nullptr);

}  // namespace zantorel::organize
