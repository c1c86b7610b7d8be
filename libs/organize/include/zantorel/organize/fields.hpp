// Names of form fields: the field roots of a document, the fully qualified names in
// use, and numbered new partial names for copied fields whose names are taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

inline constexpr std::uint8_t kMaxFieldDepth = 32;

using NameSet = std::unordered_set<std::string>;
using IdSet = std::unordered_set<cos::ObjectId>;

struct FieldRenamePlan {
    cos::ObjectId field;
    std::string old_name;
    std::string new_name;
    std::string new_partial;
    friend bool operator==(const FieldRenamePlan&, const FieldRenamePlan&) = default;
};

struct FieldRename {
    std::string old_name;
    std::string new_name;
    friend bool operator==(const FieldRename&, const FieldRename&) = default;
};

// AcroForm Fields references, then the top ancestor of every widget on the pages
// (repeats kept).
OrganizeResult<std::vector<cos::ObjectId>> field_roots(const cos::Document& doc);
// Adds the fully qualified name of every field with a partial name below `field`.
void collect_field_names(const cos::Document& doc, cos::ObjectId field, const std::string& parent_name,
                         IdSet& visited, std::uint8_t depth, NameSet& names);
OrganizeResult<NameSet> existing_field_names(const cos::Document& doc);
// Plans numbered partial names ("Name-1", "Name-2" ...) for the fields below `field`
// whose fully qualified names are taken; every name settled on joins `taken`.
void rename_clashing_fields(const cos::Document& doc, cos::ObjectId field, const std::string& prefix, NameSet& taken,
                            IdSet& visited, std::uint8_t depth, std::vector<FieldRenamePlan>& plans);
std::vector<FieldRenamePlan> collect_field_renames(const cos::Document& doc,
                                                   const std::vector<cos::ObjectId>& top_level_fields, NameSet& taken);
// Renames the copied fields whose names the destination's own fields already use.
OrganizeResult<std::vector<FieldRename>> rename_copied_fields(cos::Document& dest,
                                                              const std::vector<cos::ObjectId>& copied_top_level);
// The renames a combine of these documents (in order) would make, per document.
std::vector<std::vector<FieldRename>> plan_combine_renames(const std::vector<const cos::Document*>& documents);

std::string full_field_name(std::string_view prefix, std::string_view partial);
std::string child_field_prefix(std::string_view prefix, std::string_view partial);
// The decoded T of a field dictionary, empty when it has none.
std::string partial_field_name(const cos::Document& doc, const cos::Dictionary& field);

}  // namespace zantorel::organize
