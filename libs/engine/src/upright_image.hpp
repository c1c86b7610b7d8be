// Photos turned upright by their EXIF orientation before they become pages or
// pictures: a JPEG that asks for a turn comes back as a new JPEG whose pixels are
// upright; every other file, and every JPEG that can't or needn't be turned, comes
// back as it was, without a copy.
#pragma once

#include "zantorel/base/bytes.hpp"

namespace zantorel::engine {

base::SharedBytes upright_jpeg(const base::SharedBytes& bytes);

}  // namespace zantorel::engine
