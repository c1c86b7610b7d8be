// The rich text of text comments: RC and DS derived from Contents, the default
// appearance and the alignment, so that viewers that draw rich text show what the
// plain text says. Rich text is written, never read back: Contents stays the source.
#pragma once

#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// Sets DS ("font: Helvetica 12pt; text-align:left; color:#000000") and then RC (an
// XHTML body with one paragraph per line of Contents) on the dictionary. Characters
// that XML 1.0 does not allow (C0 controls other than tab and CR, U+FFFE, U+FFFF)
// are left out of RC; Contents is not changed.
void write_rich_text(cos::Dictionary& dict);

}  // namespace zantorel::annot
