// Edits of the dictionaries of stored objects: each loads the object, changes a copy
// of its dictionary (a Dictionary, or a Stream's dictionary, whose data stays shared)
// and stores the copy under the same object number. An object without a dictionary
// (a missing one reads as null) fails with the object layer's not-a-dictionary error
// and nothing is stored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

using DictionaryEdit = cos::DictionaryEdit;

struct CatalogDictionary {
    cos::ObjectId id;
    cos::Dictionary dict;  // a copy
};
// The catalog's id and dictionary; "the document has no page tree" without a
// catalog or when it is not a dictionary.
OrganizeResult<CatalogDictionary> catalog_dictionary(const cos::Document& doc);

// An entry of the catalog as a dictionary to work on: a direct dictionary copied, a
// referenced one read from its object (empty when that is no dictionary, the object
// remembered), anything else an empty dictionary.
struct WorkingEntry {
    cos::Dictionary dict;
    std::optional<cos::ObjectId> object;
};
WorkingEntry working_entry(const cos::Document& doc, const cos::Dictionary& holder, std::string_view key);

// The one way the organiser edits a stored object's dictionary; the copy is stored
// under `id.number` with `id.generation`.
cos::CosResult<void> update_object_dictionary(cos::Document& doc, cos::ObjectId id, const DictionaryEdit& edit);

// Sets the key, or removes it when no value is given.
cos::CosResult<void> set_or_remove_entry(cos::Document& doc, cos::ObjectId id, std::string_view key,
                                         std::optional<cos::Object> value);
cos::CosResult<void> set_entry(cos::Document& doc, cos::ObjectId id, std::string_view key, cos::Object value);
cos::CosResult<void> remove_entry(cos::Document& doc, cos::ObjectId id, std::string_view key);
// Replaces the whole dictionary (a stream keeps its data).
cos::CosResult<void> replace_dictionary(cos::Document& doc, cos::ObjectId id, cos::Dictionary dict);

cos::CosResult<void> set_kids(cos::Document& doc, cos::ObjectId id, cos::Array kids);
cos::CosResult<void> set_fields(cos::Document& doc, cos::ObjectId id, cos::Array fields);
cos::CosResult<void> set_acroform(cos::Document& doc, cos::ObjectId catalog, cos::Dictionary form);
cos::CosResult<void> set_dests(cos::Document& doc, cos::ObjectId id, cos::Dictionary dests);
cos::CosResult<void> set_names(cos::Document& doc, cos::ObjectId catalog, cos::Dictionary names);
cos::CosResult<void> set_rotate(cos::Document& doc, cos::ObjectId page, std::int64_t degrees);

// For each of Resources, MediaBox, CropBox and Rotate that the page lacks and the
// inherited attributes hold, a copy of the attribute; then Parent = the root.
cos::CosResult<void> bind_page_to_root(cos::Document& doc, cos::ObjectId page, const cos::Dictionary& attributes,
                                       cos::ObjectId root);
// Type Pages, Kids the pages in order, Count their number; the inheritable entries
// and Parent removed.
cos::CosResult<void> write_root_kids(cos::Document& doc, cos::ObjectId root, const std::vector<cos::ObjectId>& pages);
// For each of Contents, Resources, MediaBox, CropBox, BleedBox, TrimBox, ArtBox and
// Rotate: the source page's own value, else its inherited one, else the key removed.
cos::CosResult<void> replace_page_content(cos::Document& doc, cos::ObjectId target, const cos::Dictionary& source,
                                          const cos::Dictionary& source_attributes);

// Kids of a field: the existing direct array (else a new one) with a reference to the kid appended.
cos::CosResult<void> add_field_kid(cos::Document& doc, cos::ObjectId field, cos::ObjectId kid);
// T as a PDF text string.
cos::CosResult<void> set_field_partial_name(cos::Document& doc, cos::ObjectId field, std::string_view text);
cos::CosResult<void> set_catalog_oc_properties(cos::Document& doc, cos::ObjectId catalog, cos::Dictionary properties);
// Outlines = the root and PageMode = UseOutlines.
cos::CosResult<void> set_outlines_root(cos::Document& doc, cos::ObjectId catalog, cos::ObjectId root);
cos::CosResult<void> set_acroform_reference(cos::Document& doc, cos::ObjectId catalog, cos::ObjectId form);
// EmbeddedFiles = the node, in the catalog's name dictionary: a direct Names is
// copied and stored back, a referenced one edited in place, else a new one made.
cos::CosResult<void> set_embedded_files(cos::Document& doc, cos::ObjectId catalog, cos::ObjectId node);
cos::CosResult<void> set_next(cos::Document& doc, cos::ObjectId item, cos::ObjectId next);

// Stores a dictionary as a new object; nothing when every object number is taken.
std::optional<cos::ObjectId> add_new_dictionary(cos::Document& doc, cos::Dictionary dict);
// Reserves a number by storing a null object.
std::optional<cos::ObjectId> reserve_object(cos::Document& doc);

}  // namespace zantorel::organize
