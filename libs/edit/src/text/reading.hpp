// One reading of a page's text content, shared by the run reader and the writers
// that change runs: the page, its resources and fonts, its content pieces joined and
// parsed, and the runs found in them.
#pragma once

#include "zantorel/content/page.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit::detail {

struct PageReading {
    content::PageRef page;
    cos::Dictionary resources;  // a copy of the page's (inherited) Resources
    cos::Dictionary fonts;      // a copy of their Font dictionary
    std::vector<ContentPiece> pieces;
    content::PageContent content;
    std::vector<content::Operation> operations;
};

EditResult<PageReading> read_page(const cos::Document& document, std::uint64_t page);

// A new run from one text operation, in a table cell (or none) of a source (the
// content stream, or a form read for export).
TextRun run_from_operation(TextOperation&& op, std::optional<geom::Rect> cell, std::uint64_t source);
// Whether op may continue the run whose last operation was prev: the same block and
// direction, the text state across text objects, the font, size and colour (blank
// text excepted), and the baseline and gap.
bool continues_run(const TextRun& run, const TextOperation& prev, const TextOperation& op);
// Adds op to the run, with a space before it across a word gap.
void join_operation(TextRun& run, TextOperation& op, double gap);

// The runs of the reading's operations.
std::vector<TextRun> runs_of(const cos::Document& document, const PageReading& reading);

}  // namespace zantorel::edit::detail
