// After an edit: the comments and fields whose appearance left out a character
// their font has no glyph for.
#pragma once

#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The notices for `after`, compared with `before`: an annotation with a recorded
// character gets one when it is new, its appearance changed or the character
// changed; one notice per field name. Never fails.
std::vector<UndrawnNotice> undrawn_notices(const cos::Document& before, const cos::Document& after);

}  // namespace zantorel::engine
