// Copying chosen pages of one document into another, with their content,
// resources, annotations, links, form fields and layers, inserted at a position.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/error.hpp"
#include "zantorel/organize/fields.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::organize {

struct CopiedPages {
    // One destination page per requested index, in request order.
    std::vector<cos::ObjectId> new_pages;
    // Empty when field names were kept.
    std::vector<FieldRename> field_renames;
    IdMap page_map;
    IdMap object_map;
};

// A source document read once for several copies from it (the parts of a split):
// its page list and its named destinations, looked up through one table.
struct PreparedSource {
    const cos::Document* document = nullptr;
    std::vector<PageEntry> pages;
    std::shared_ptr<NamedDestinations> named;

    static OrganizeResult<PreparedSource> prepare(const cos::Document& source);
};

// Copies the source pages at the indexes (repeats allowed: each listing gets a page
// of its own, sharing content and resources with the first copy) and inserts them
// at `position` of the destination's page list (past the end appends); the page
// tree is rewritten flat. Unless `keep_field_names`, copied fields whose names the
// destination already uses are renamed. Copied widgets that lie on no copied page
// leave their copied field trees (with branches left empty) first.
OrganizeResult<CopiedPages> copy_pages(cos::Document& dest, const cos::Document& source,
                                       std::span<const std::uint64_t> pages, std::uint64_t position,
                                       bool keep_field_names);
// The same from a prepared source, which must not change in between.
OrganizeResult<CopiedPages> copy_pages(cos::Document& dest, const PreparedSource& source,
                                       std::span<const std::uint64_t> pages, std::uint64_t position,
                                       bool keep_field_names);

}  // namespace zantorel::organize
