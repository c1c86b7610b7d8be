// A page's content pieces as redaction reads them: the items of its Contents entry
// with the decoded bytes of each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/redact/error.hpp"

namespace zantorel::redact {

struct ContentPiece {
    // The item as it stands in Contents (normally a reference to a stream).
    cos::Object item;
    base::ByteVec bytes;
};

// The pieces of a page dictionary (a listed page's, or a copy of the page object's),
// in Contents order. Each stream is decoded strictly within the document's decode
// limit: an item that is neither a stream nor null, or a stream that does not decode
// whole, is UnreadableContent with the page's number (index + 1). Null gives empty bytes.
RedactResult<std::vector<ContentPiece>> read_page_contents(const cos::Document& document, const cos::Dictionary& page,
                                                          std::uint64_t index);

// The decoded bytes of the pieces, in order.
std::vector<base::ByteVec> piece_bytes(std::span<const ContentPiece> pieces);

}  // namespace zantorel::redact
