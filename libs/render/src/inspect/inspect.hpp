// The document inspector: fills a summary's structure sections from a document
// read through an inspection context. Nothing here fails on document content.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "inspect/inspect_context.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::render {

using IdSet = std::unordered_set<ObjectId>;

// Runs every inspection step into `summary` (whose pages are already filled).
void inspect_document(const InspectContext& context, DocumentSummary& summary);

// One /Filespec entry as an attachment record.
AttachmentInfo read_file_spec(const InspectContext& context, std::string fallback_name, const SObjectPtr& file_spec,
                              AttachmentSource source);

// What a field passes to its field kids.
struct FieldInheritance {
    std::optional<std::string> field_type;
    std::string full_name;
    std::optional<std::int64_t> flags;
};

// Appends the terminal fields below `field` (depth 0 for a top-level entry).
void list_fields(const InspectContext& context, const SObjectPtr& field, const FieldInheritance* inherited,
                 std::vector<FieldInfo>& out, IdSet& visited, int depth);

// The steps of the inspector that have a section of their own.
void apply_page_labels(const InspectContext& context, const SDict& catalog, DocumentSummary& summary);
void apply_outline(const InspectContext& context, const SDict& catalog, DocumentSummary& summary);
void apply_layers(const InspectContext& context, const SDict& catalog, DocumentSummary& summary);
void apply_fonts(const InspectContext& context, DocumentSummary& summary);

// A name tree with text keys: (decoded key, value as stored) in walk order,
// duplicates kept.
std::vector<std::pair<std::string, SObjectPtr>> collect_text_name_tree(const InspectContext& context,
                                                                       const SObjectPtr& node, NodeSet& visited,
                                                                       int depth);

}  // namespace zantorel::render
