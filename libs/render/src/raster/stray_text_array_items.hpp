// Text arrays (the operand of TJ) that hold items other than strings and numbers (an
// operator, a name, a dictionary, an array, true or null): the page reader gives up
// the whole array at such an item and loses its text, where other readers pass over
// the item. The reader is given a copy of the document whose content holds only the
// strings and numbers of such arrays, in order.
#pragma once

#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::render {

// The content with every stray item of its text arrays dropped; nothing when its
// text arrays hold only strings and numbers.
std::optional<base::ByteVec> drop_stray_text_array_items(base::ByteView content);

// An unencrypted full rewrite of what the object layer reads in `bytes` (opened with
// `password`, empty: none given), with the content of each page and form whose text
// arrays hold stray items mended so; nothing when no content needs it.
std::optional<base::SharedBytes> rewrite_with_sound_text_arrays(const base::SharedBytes& bytes,
                                                               const std::string& password);

}  // namespace zantorel::render
