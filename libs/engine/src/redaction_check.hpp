// The proof that applied redactions removed what lay under their marks: the redacted
// copy is written out, read back, and no text of a marked page may still lie under
// a mark.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::engine {

// The redaction marks as the redaction library reads them.
using RedactionMark = redact::RedactionMark;

// Every mark area of the page, in the order of the marks.
std::vector<Rect> mark_rects_of_page(const std::vector<RedactionMark>& marks, std::uint64_t page);

// A text item's box (display space of the page at scale 1) in page space, normalised.
Rect text_item_box(const PageRecord& page, const render::TextGlyph& item);

// Stores a copy of the page dictionary with Contents set to the value.
std::expected<void, EngineError> set_page_contents(cos::Document& document, cos::ObjectId page, cos::Object contents);

// Nothing when no text of a marked page lies at least half under one mark of that
// page in the written and re-read copy; the redacted document itself is not changed.
std::expected<void, EngineError> verify_redactions(const cos::Document& redacted,
                                                   const std::vector<RedactionMark>& marks,
                                                   const std::vector<PageRecord>& pages,
                                                   const std::optional<std::string>& password);

}  // namespace zantorel::engine
