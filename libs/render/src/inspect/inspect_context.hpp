// The document inspector's view of a document: a structure source plus the
// page index and the named destinations, and the shared value readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "inspect/structure_source.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::render {

// Identity of a stored object (the same shared object is the same node).
using NodeSet = std::unordered_set<const SObject*>;

class InspectContext {
public:
    // Reads the page ids and the catalog's /Names /Dests tree; never fails.
    explicit InspectContext(StructureSource& source);

    StructureSource& source() const noexcept { return *source_; }
    const std::vector<ObjectId>& page_ids() const noexcept { return page_ids_; }
    const std::unordered_map<ObjectId, std::size_t>& page_index_map() const noexcept {
        return page_index_;
    }
    const std::unordered_map<std::string, SObjectPtr>& named_destinations() const noexcept { return named_; }

    // A page reference's position, or a non-negative integer taken as the index
    // itself (no range check: consumers must check it against their page list).
    std::optional<std::uint64_t> page_index(const SObject* object) const;
    std::optional<Destination> resolve_destination(const SObjectPtr& object, int depth) const;

    // Object access; resolving falls back to the object as stored when it fails.
    SObjectPtr resolve_or_self(const SObjectPtr& object) const;
    const SDict* resolved_dictionary(const SObjectPtr& object) const;
    std::optional<std::int64_t> resolved_integer(const SObjectPtr& object) const;

    // The walk over every page's /Annots: comments into `annotations`, links
    // into `links`, file attachments also into `attachments`; the stored widgets
    // that look like fields (FT, T or Parent) into `field_widgets`, in walk order.
    void list_annotations(DocumentSummary& summary, std::vector<ObjectId>& field_widgets) const;

private:
    void collect_named_destinations();
    void list_page_annotations(std::size_t page, DocumentSummary& summary, std::vector<ObjectId>& field_widgets) const;

    StructureSource* source_;
    std::vector<ObjectId> page_ids_;
    std::unordered_map<ObjectId, std::size_t> page_index_;
    std::unordered_map<std::string, SObjectPtr> named_;
};

// The name-tree walk of the named destinations (raw key bytes, first one wins).
void collect_name_tree(const InspectContext& context, const SObjectPtr& node, NodeSet& visited, int depth,
                       std::unordered_map<std::string, SObjectPtr>& names);

// The bytes of a name object (not resolved).
const std::string* name_bytes(const SObject* object);
// An annotation's /FS entry as stored.
SObjectPtr file_spec_entry(const SDict* annotation);

// Bytes as UTF-8 with invalid sequences replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// An entry as display text: names as UTF-8, strings decoded as PDF text strings,
// NULs then white space trimmed from both ends; nothing when empty.
std::optional<std::string> entry_text(const InspectContext& context, const SDict& dict, std::string_view key);
// An entry that resolves to a name, as UTF-8 (untrimmed).
std::optional<std::string> entry_name(const InspectContext& context, const SDict& dict, std::string_view key);
// A normalised rectangle from a four-element array; zeros otherwise.
Rect4 rect_of(const SObject* object);

}  // namespace zantorel::render
