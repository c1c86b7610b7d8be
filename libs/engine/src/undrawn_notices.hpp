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
// The walk of the pages' annotations is kept for the next call: when `before` is the
// state that walk was made for and the change left the page tree and the pages'
// Annots alone, only the entries the walk would not pass over are looked at.
std::vector<UndrawnNotice> undrawn_notices(const cos::Document& before, const cos::Document& after);
// The same, walking every page's Annots, without the kept walk.
std::vector<UndrawnNotice> undrawn_notices_walking_every_page(const cos::Document& before, const cos::Document& after);

}  // namespace zantorel::engine
