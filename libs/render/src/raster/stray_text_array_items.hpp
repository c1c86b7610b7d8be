// Text arrays (the operand of TJ) that hold items other than strings and numbers (an
// operator, a name, a dictionary, an array, true or null): the page reader gives up
// the whole array at such an item and loses its text, where other readers pass over
// the item. A page whose content the reader reports errors in is given content that
// holds only the strings and numbers of such arrays, in order, and is read again;
// sound pages are never looked at.
#pragma once

#include <cstdint>
#include <optional>

#include "mupdf/mupdf_glue.h"
#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

// The content with every stray item of its text arrays dropped; nothing when its
// text arrays hold only strings and numbers.
std::optional<base::ByteVec> drop_stray_text_array_items(base::ByteView content);

// Replaces, in `doc` as read in memory, the content of `page` and of its forms whose
// text arrays hold stray items with the content so mended; answers whether it replaced
// any, so that the page is read again.
bool mend_stray_text_array_items(fz_context* ctx, fz_document* doc, std::uint64_t page);

}  // namespace zantorel::render
