// Checks that keep a save from losing pages: the object tree must hold the pages
// the document shows before anything is written, and a full rewrite must read back
// with our own loader holding the pages of the tree it was written from.
#pragma once

#include <cstdint>
#include <expected>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

// The number of pages the object tree's page tree leads to.
std::uint64_t tree_page_count(const cos::Document& tree);

// Before saving `tree` for the open document: the number of pages the tree holds,
// which must not be below the number the document shows; else WriteFailed saying
// that the page tree could not be rebuilt.
std::expected<std::uint64_t, EngineError> check_pages_before_save(const DocumentState& document,
                                                                  const cos::Document& tree);

// After a full rewrite of a tree of `tree_pages` pages: the bytes must open with
// the object layer (with the password the saved file is reopened with) and hold
// as many pages.
std::expected<void, EngineError> check_full_save(const DocumentState& document, std::uint64_t tree_pages,
                                                 const base::SharedBytes& saved);

}  // namespace zantorel::engine
