// Letting go of what a document keeps for faster reading once a long walk over it
// is done.
#pragma once

#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// Empties the document's two caches (parsed objects and decoded object streams),
// which its copies share; later reads parse and decode again. Objects still held
// elsewhere stay valid; the others are freed on a kept thread, off the caller's path.
// A poisoned cache is left as it is.
void forget_cached_objects(const Document& doc);

}  // namespace zantorel::cos
