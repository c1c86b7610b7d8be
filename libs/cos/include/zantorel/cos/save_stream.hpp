// The full rewrite handed to a sink as it is made, for files too large to hold twice:
// the document's own data stays the only copy, and the file's bytes pass a few
// megabytes at a time.
#pragma once

#include <functional>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

struct SaveOptions;

// Takes the next bytes of the file, in order; false stops the write (the sink keeps
// its own reason).
using ByteSink = std::function<bool(base::ByteView)>;

// The bytes of write_full (save.hpp), the same ones, handed to the sink instead of
// returned. True when the sink took them all, false when it stopped; an error of the
// document is the result as for write_full.
CosResult<bool> write_full_to(const Document& document, const SaveOptions& options, const ByteSink& sink);

// Asked while the file is made; false stops the write.
using StillWanted = std::function<bool()>;

// The same, asking `still_wanted` every so many objects as they are read and written:
// false when it answered false, the sink then holding the start of the file only.
CosResult<bool> write_full_to(const Document& document, const SaveOptions& options, const ByteSink& sink,
                              const StillWanted& still_wanted);

}  // namespace zantorel::cos
