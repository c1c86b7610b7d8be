// The bytes of successive states of one document, each written on the bytes of the
// state before it: the earlier bytes with one more incremental update that holds only
// the objects changed between the two states. An editor that needs the bytes of every
// state (to draw it) so writes what each change changed, not every change since the
// document was read.
#pragma once

#include <cstddef>

#include "zantorel/base/byte_pieces.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::cos {

// Updates written one on another before the next bytes are one whole update again.
inline constexpr std::size_t kMaxChainedUpdates = 32;

// The bytes of the document as it stands. When `earlier` are bytes this gave for an
// earlier state of the same document whose changes the document still holds (nothing
// the earlier state changed was deleted or taken back since), those bytes with one
// more update of the objects changed since and the trailer; when nothing changed,
// `earlier` itself. Otherwise, and after kMaxChainedUpdates updates on one whole
// update, what Document::save writes without a date. Encrypted documents and those
// saved in full are always written as Document::save writes them.
CosResult<base::SharedBytes> save_on(const Document& document, const base::SharedBytes& earlier);

// The file Document::save writes, as pieces: the loaded bytes themselves and the
// update after them (one piece for a full rewrite), for a caller that only writes
// the file out and so copies neither.
CosResult<base::BytePieces> save_pieces(const Document& document, const SaveOptions& options);

}  // namespace zantorel::cos
