// From the glyphs a page drew to its PageText: repeated span copies, curved
// runs, direction groups, assembly per group, page order and line numbers.
#pragma once

#include "text/text_device.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::render {

// `device` has had its open span finished. `width` and `height` are the page's
// displayed size in points.
PageText build_page_text(TextDevice&& device, float width, float height);

}  // namespace zantorel::render
