// A page as the text tools read it, over a snapshot of the document, on any thread: so
// that the reading after an edit can go beside the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "zantorel/edit/images.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/text_rises.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The page's paragraphs, text lines (with, by line, its stretches drawn off its
// baseline), images and the fonts the text tools offer (with their programs). What
// can't be read (or crashes the reading) is empty, as the document's own questions
// answer.
struct PageTextReading {
    std::vector<edit::Paragraph> paragraphs;
    std::vector<edit::TextRun> runs;
    std::vector<std::vector<edit::TextRise>> rises;
    std::vector<edit::ImagePlacement> images;
    std::vector<edit::PageFontEntry> fonts;
};
PageTextReading read_page_text(const TextEditSnapshot& snapshot, std::uint64_t page);
// By text line of the page, its stretches drawn off its baseline (a logo's lowered
// letter, a raised mark); empty when the page can't be read.
std::vector<std::vector<edit::TextRise>> read_text_rises(const TextEditSnapshot& snapshot, std::uint64_t page);
std::vector<std::vector<edit::TextRise>> read_text_rises(const OpenDocument& document, std::uint64_t page);

}  // namespace zantorel::engine
