// The cover of a paragraph edit measured on the page as drawn, for the edits of the
// window and of the command-line tools alike.
#pragma once

#include <cstdint>
#include <optional>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The style of an edit of the page's invisible paragraph that asks no cover colour,
// completed with the colours measured around the paragraph's text as drawn (whatever
// draws it: a picture, a form holding one): the cover takes the colour around the text,
// and the text the colour of the old when the style asks none, so that the picture of the
// old words is covered. None for visible text (its runs keep their own colours and
// nothing is covered), when the style has a cover colour, the paragraph is not there or
// nothing was measured.
std::optional<edit::ParagraphStyle> style_with_measured_cover(const cos::Document& document, const PageRecord& record,
                                                              std::uint64_t page, std::uint64_t paragraph,
                                                              const edit::ParagraphStyle& style);

}  // namespace zantorel::engine
