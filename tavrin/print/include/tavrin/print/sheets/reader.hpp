// Reading the print-ready PDF back without the object layer: the newest
// cross-reference section and the chain of older ones, the newest trailer, the
// catalog and the page tree, each page being one sheet of the job. Everything read is
// bounded by the read's ParseBudget, at most 256 cross-reference sections, 100,000
// pages and a page-tree depth of 64. The bytes are never changed or copied.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tavrin/print/sheets/resolver.hpp"
#include "tavrin/print/sheets/syntax.hpp"
#include "zantorel/base/bytes.hpp"

namespace tavrin::print {

// One page of the print-ready PDF, that is one sheet of the job.
struct ReadyPage {
    // The page's own entries as written, except that /Contents is normalised: an
    // array of stream references stands as a direct array, a null /Contents is gone.
    RawDictionary dictionary;
    // The page box (the media box, cut to the crop box when they overlap), in points.
    Rectangle box;
    // Whether the page node was reached through a reference, and that reference.
    bool reached_by_reference = false;
    std::uint32_t object_number = 0;
    std::uint16_t generation = 0;
    std::uint32_t rotation = 0;  // 0, 90, 180 or 270
};

struct PrintReadyPdf {
    std::vector<ReadyPage> pages;  // in document order
    RawDictionary trailer;         // of the newest section
    base::SharedBytes source;      // the bytes read
    std::uint64_t startxref = 0;   // the offset after the file's last `startxref`
    // One past the highest object number in use (the index's, or the trailer's /Size
    // when larger): where the numbers of objects added to the file start.
    std::uint32_t object_count = 0;
    // Whether the newest section is a cross-reference stream (a table with an
    // /XRefStm entry counts as a table).
    bool newest_is_stream = false;
};

// Limits of the reader.
inline constexpr std::size_t kMaxXrefSections = 256;
inline constexpr std::size_t kMaxReadyPages = 100'000;
inline constexpr std::size_t kMaxPageTreeDepth = 64;

// Reads the print-ready PDF, or gives the one message meant for the user: "the
// print-ready PDF could not be read for printing: " followed by what failed, or "the
// print-ready PDF has no pages".
std::expected<PrintReadyPdf, std::string> read_print_ready_pdf(base::SharedBytes source);

}  // namespace tavrin::print
