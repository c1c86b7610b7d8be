// Copies of stored objects for callers that edit them.
#pragma once

#include <optional>

#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

// A copy of the dictionary of an object (a stream's counts); nothing when there is no
// object or it is neither. The object itself is expected already resolved.
std::optional<Dictionary> clone_object_dictionary(const Object* object);

}  // namespace zantorel::cos
