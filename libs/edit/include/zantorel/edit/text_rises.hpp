// The stretches of the page's runs drawn off their baselines (the lowered letter of a
// TeX logo, a raised mark), which the runs' reading keeps with their line, and where
// they fall in a new text of a paragraph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/paragraphs.hpp"

namespace zantorel::edit {

// A stretch [start, end) of a run's text (bytes) drawn off the run's baseline. `rise` is
// how far its baseline stands above the run's, in user space (below when negative).
// `kern_before` is how far along the line its first letter starts from where the letter
// before it ends, and `kern_after` the same for the letter after it back on the run's
// baseline (the T, E and X of the TeX logo set closer than their widths): 0 where the
// letters just follow each other or a word space parts them. A stretch with no rise
// stands on the baseline and keeps a kern set inside the run (TextKern) before it.
struct TextRise {
    std::size_t start = 0;
    std::size_t end = 0;
    double rise = 0;
    double kern_before = 0;
    double kern_after = 0;
};

// By run of read_text_runs(document, page), in its order: the stretches of the run's
// text drawn off its baseline, in text order.
EditResult<std::vector<std::vector<TextRise>>> read_text_rises(const cos::Document& document, std::uint64_t page);

// What the kerns at the ends of a run's stretches drawn off its baseline add to its width
// (less than 0 where they set the letters closer): the run's letters keep their own widths
// in the rest.
double kerns_of(std::span<const TextRise> stretches);

// The parts of a new text of the paragraph that keep a rise of their source run: the
// characters unchanged at its start and end (as map_text_to_runs finds them) drawn off
// their run's baseline. `rises` go by the page's runs. Ranges over the new text, in
// order, each with its rise, and the kerns at its ends where the letters on both sides
// of them are unchanged.
std::vector<TextRise> map_text_to_rises(const Paragraph& paragraph, std::span<const std::vector<TextRise>> rises,
                                        std::string_view new_text);

}  // namespace zantorel::edit
