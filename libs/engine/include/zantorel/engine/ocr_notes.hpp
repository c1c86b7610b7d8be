// What a recognition run says of the pages it could not read: the note of a page
// that shows nothing to recognise, and whether the run read no page at all.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/ocr.hpp"

namespace zantorel::engine {

// The note of a page that draws nothing at all, or holds no picture and gave no word
// (a damaged scan whose picture could not be read draws nothing): there was nothing
// to recognise.
inline constexpr std::string_view kPageHasNoPicture = "the page has no picture to read";

// Whether the run read no page: none was recognised, and at least one was tried and
// failed or had no picture (pages passed over for their text were not tried).
bool no_page_read(std::span<const OcrPageResult> results);
// "page N: note" of every page tried and not read, joined by "; ".
std::string unread_pages_text(std::span<const OcrPageResult> results);

}  // namespace zantorel::engine
