// Deleting pages together with what points at them: the form widgets on them (and
// fields left empty by that), named destinations leading to them, and the
// destinations and go-to actions of bookmarks, of annotations on the remaining
// pages and of the open action.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"
#include "zantorel/organize/fields.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

// Deletes the pages at the indexes (any order, repeats allowed); at least one page
// must remain.
OrganizeResult<void> delete_pages(cos::Document& doc, std::span<const std::uint64_t> indexes);

// The reference clean-up after the pages left the tree. Names of removed
// destinations are collected in a set.
OrganizeResult<void> remove_page_references(cos::Document& doc, const IdSet& deleted,
                                            const std::vector<PageEntry>& kept);
// Removes the entries of a Dests dictionary that lead to deleted pages; their names
// join `removed_names`. Whether anything was removed.
bool prune_dests_dictionary(const cos::Document& doc, cos::Dictionary& dests, const IdSet& deleted,
                            NameSet& removed_names);
// Prunes a Dests name tree; an inline root comes back changed when its own Names
// changed, referenced nodes are stored in place.
OrganizeResult<std::optional<cos::Dictionary>> prune_name_tree(cos::Document& doc, const cos::Object& root,
                                                               const IdSet& deleted,
                                                               NameSet& removed_names);
bool destination_targets_pages(const cos::Document& doc, const cos::Object& destination,
                               const IdSet& deleted);
bool destination_targets_removed(const cos::Document& doc, const cos::Object& destination,
                                 const NameSet& removed_names, const IdSet& deleted);

}  // namespace zantorel::organize
