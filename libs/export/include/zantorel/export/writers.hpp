// The RTF and HTML writers over the reading-order flow of the pages. Neither fails.
#pragma once

#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::exports {

// One RTF document: Helvetica, a colour table of the colours used, paragraphs and
// tables, page breaks between pages; images are left out.
base::ByteVec write_rtf(const std::vector<ExportPage>& pages);

// One self-contained HTML page: headings, paragraphs, tables with column spans,
// images as base64 data URLs and a rule between pages.
base::ByteVec write_html(const std::vector<ExportPage>& pages, std::string_view title);

}  // namespace zantorel::exports
