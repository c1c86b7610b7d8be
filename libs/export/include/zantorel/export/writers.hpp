// The RTF and HTML writers over the reading-order flow of the pages. Neither fails.
#pragma once

#include <cstdint>
#include <string>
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

// A WordprocessingML package: one section per page at the page's size, pages that
// read in order as flowing paragraphs, headings, tables and pictures, pages whose
// content is rotated or overlaps as positioned text boxes and pictures.
base::ByteVec write_docx(const std::vector<ExportPage>& pages, std::string_view title);

// One run of text with its weight, slant, colour and size.
std::string docx_run_xml(std::string_view text, double size, bool bold, bool italic, const Colour& colour);
// The section properties of a page: its size and margins.
std::string docx_section_xml(const ExportPage& page);
// The twips widths of the columns between neighbouring boundaries (points).
std::vector<std::int64_t> docx_grid_widths(const std::vector<double>& boundaries);

// A PresentationML package: a slide per page at the first page's size, the page's
// largest text as the title and the rest of its text, tables and pictures stacked
// below in reading order.
base::ByteVec write_pptx(const std::vector<ExportPage>& pages, std::string_view title);

// One DrawingML run with its size, weight, slant and colour.
std::string pptx_run_xml(std::string_view text, double size, bool bold, bool italic, const Colour& colour);
// The EMU widths of the columns between neighbouring boundaries (points), scaled
// down to fit `content_width` EMU.
std::vector<std::int64_t> pptx_grid_widths(const std::vector<double>& boundaries, std::int64_t content_width);

}  // namespace zantorel::exports
