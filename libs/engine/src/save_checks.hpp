// Checks that keep a save from losing pages: the object tree must hold the pages
// the document shows before anything is written, and a full rewrite must read back
// with our own loader holding the pages of the tree it was written from.
#pragma once

#include <cstdint>
#include <expected>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

class Engine;

// The options of a save now: /ModDate from the engine's clock.
cos::SaveOptions dated_options(const Engine& engine);

// The number of pages the object tree's page tree leads to.
std::uint64_t tree_page_count(const cos::Document& tree);

// Before saving `tree` for the open document: the number of pages the tree holds,
// which must not be below the number the document shows; else WriteFailed saying
// that the page tree could not be rebuilt.
std::expected<std::uint64_t, EngineError> check_pages_before_save(const DocumentState& document,
                                                                  const cos::Document& tree);

// The same, for a tree that must hold at least `shown` pages.
std::expected<std::uint64_t, EngineError> check_pages_before_save(std::uint64_t shown, const cos::Document& tree);

// The password a saved file of the document is read back with.
std::optional<std::string> reopen_password(const DocumentState& document);

// After a full rewrite of a tree of `tree_pages` pages: the bytes must open with
// the object layer (with the password the saved file is reopened with) and hold
// as many pages.
std::expected<void, EngineError> check_full_save(const DocumentState& document, std::uint64_t tree_pages,
                                                 const base::SharedBytes& saved);
std::expected<void, EngineError> check_full_save(const std::optional<std::string>& password, std::uint64_t tree_pages,
                                                 const base::SharedBytes& saved);

}  // namespace zantorel::engine
