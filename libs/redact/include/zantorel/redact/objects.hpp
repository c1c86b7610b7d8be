// The one way redaction and sanitising change an existing object: load it, change
// its dictionary by one of a fixed set of changes, and store it under the same id;
// and the small predicates and list operations that decide which objects,
// annotations, ids and operations stay.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::redact {

namespace change {
// Annots := an array of the items (an empty array too).
struct SetAnnots {
    cos::Array items;
};
// Resources := the object, stored as it is.
struct SetResources {
    cos::Object object;
};
struct RemoveResources {};
// Contents := an array of the items, then Resources := the dictionary, stored directly.
struct SetContentsAndResources {
    cos::Array items;
    cos::Dictionary resources;
};
// Annots := an array of the items when there is one; else Annots is removed.
struct SetOrRemoveAnnots {
    cos::Array items;
};
// XFA, then ZTXfaLayout removed.
struct RemoveXfaEntries {};
struct RemoveNeedsRendering {};
// AcroForm := the dictionary, stored directly; then NeedsRendering removed.
struct SetAcroForm {
    cos::Dictionary acroform;
};
struct RemoveAcroForm {};
// AA, then A removed.
struct RemoveActions {};
// Annots as SetOrRemoveAnnots; then PieceInfo, Metadata and AA removed as the flags say.
struct StripPageEntries {
    cos::Array items;
    bool piece_info = false;
    bool metadata = false;
    bool actions = false;
};
// Stm := a reference to the new id; StmOwn too when it referenced the old id.
struct RepointMarkedContentReference {
    cos::ObjectId new_id;
    cos::ObjectId old_id;
};
// When has_changed: Alt, ActualText and E removed. Then K: a direct array of the kept
// kids when it was an array; otherwise the one kept kid, or no K when none is left.
struct RewriteStructureElement {
    cos::Array kept_kids;
    bool has_changed = false;
    bool k_was_array = false;
};
// Thumb and PieceInfo removed: a page's thumbnail and private data still show the
// page as it was before its content was rewritten.
struct RemovePageRemnants {};
// The key removed (Metadata of an image, AF of a page, AA of a field ...).
struct RemoveEntry {
    std::string key;
};
}  // namespace change

using DictionaryChange =
    std::variant<change::SetAnnots, change::SetResources, change::RemoveResources, change::SetContentsAndResources,
                 change::SetOrRemoveAnnots, change::RemoveXfaEntries, change::RemoveNeedsRendering,
                 change::SetAcroForm, change::RemoveAcroForm, change::RemoveActions, change::StripPageEntries,
                 change::RepointMarkedContentReference, change::RewriteStructureElement,
                 change::RemovePageRemnants, change::RemoveEntry>;

// Applies the change to a copy of the dictionary (or stream dictionary) stored under
// the id and stores the copy under the same id; a stream's data is kept. An object
// that is neither (a missing one reads as null) fails with "object {} is not a
// dictionary" and nothing is stored.
cos::CosResult<void> update_dictionary(cos::Document& document, cos::ObjectId id, const DictionaryChange& change);

// Whether an item of an Annots array stays when the annotations with the removed ids
// go: a direct item stays; a reference to a removed id, or to an annotation whose
// Parent references one, goes.
bool keep_annotation_reference(const cos::Document& document, std::span<const cos::ObjectId> removed,
                               const cos::Object& item);

// Whether a listed page has Resources only through an ancestor of the page tree.
bool page_inherits_resources(const cos::Document& document, const content::PageRef& page);

// False when the item leads to a dictionary or stream whose ZTMark is the name
// Redaction (a redaction overlay); true otherwise.
bool is_not_redaction_overlay(const cos::Document& document, const cos::Object& item);

// A copy of the first operation that is neither W nor W*.
std::optional<content::Operation> first_non_clipping_operation(std::span<const content::Operation> operations);

// The ids, in their order, that are (not) in the list.
std::vector<cos::ObjectId> ids_not_in(std::span<const cos::ObjectId> ids, std::span<const cos::ObjectId> list);
std::vector<cos::ObjectId> ids_in(std::span<const cos::ObjectId> ids, std::span<const cos::ObjectId> list);

// Deepest name-tree level counted.
inline constexpr std::uint64_t kMaxNameTreeDepth = 32;

// The entries of a name tree below a node: half the length of its Names array plus
// the entries of each dictionary kid, one level deeper; 0 beyond kMaxNameTreeDepth.
std::uint64_t count_name_tree(const cos::Document& document, const cos::Dictionary& node, std::uint64_t depth);
// The entries of the kids of a name-tree node at depth, each kid counted one level deeper.
std::uint64_t sum_name_tree_kids(const cos::Document& document, const cos::Array& kids, std::uint64_t depth);

// From the id of each page to first + its position; a repeated id keeps its last position.
std::unordered_map<cos::ObjectId, std::uint64_t> index_by_object_id(std::span<const content::PageRef> pages,
                                                                     std::uint64_t first);

}  // namespace zantorel::redact
