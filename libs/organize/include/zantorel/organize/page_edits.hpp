// The page-level edits: rotate, move, insert a blank page, duplicate and replace.
#pragma once

#include <cstdint>
#include <span>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

// Turns each listed page by the degrees (a multiple of 90, negative allowed); a page
// listed twice turns twice.
OrganizeResult<void> rotate_pages(cos::Document& doc, std::span<const std::uint64_t> indexes, std::int64_t degrees);
// Moves the listed pages, as one block in page order, to the position among the
// pages that stay (past the end appends).
OrganizeResult<void> move_pages(cos::Document& doc, std::span<const std::uint64_t> indexes, std::uint64_t position);
// A new empty page of width x height points at the position (past the end appends).
OrganizeResult<cos::ObjectId> insert_blank_page(cos::Document& doc, std::uint64_t position, double width, double height);
// One copy of each listed page, in page order, as a block after the last listed page.
OrganizeResult<void> duplicate_pages(cos::Document& doc, std::span<const std::uint64_t> indexes);
// The target pages take over the content, resources, boxes and rotation of the
// source pages (paired in order); they keep their ids, annotations and fields.
OrganizeResult<void> replace_pages(cos::Document& doc, std::span<const std::uint64_t> targets,
                                   const cos::Document& source, std::span<const std::uint64_t> source_pages);

}  // namespace zantorel::organize
