// A page as the text tools read it, over a snapshot of the document, on any thread: so
// that the reading after an edit can go beside the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "zantorel/edit/images.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The page's paragraphs, text lines and images. What can't be read (or crashes the
// reading) is empty, as the document's own questions answer.
struct PageTextReading {
    std::vector<edit::Paragraph> paragraphs;
    std::vector<edit::TextRun> runs;
    std::vector<edit::ImagePlacement> images;
};
PageTextReading read_page_text(const TextEditSnapshot& snapshot, std::uint64_t page);

}  // namespace zantorel::engine
