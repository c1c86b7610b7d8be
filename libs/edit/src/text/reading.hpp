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

// The runs of the reading's operations.
std::vector<TextRun> runs_of(const cos::Document& document, const PageReading& reading);

}  // namespace zantorel::edit::detail
