// Small print-ready PDFs for the job tests: one page per sheet, each with its size,
// rotation and a line of text naming it ("Sheet 1", ...), in one classic section.
#pragma once

#include <string>
#include <vector>

#include "pdf_text.hpp"

namespace print_test {

struct SheetSpec {
    double width = 612;
    double height = 792;
    int rotate = 0;
};

inline std::string number_text(double value) {
    std::string text = std::to_string(value);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Catalog 1, page tree 2, a font 3, then for sheet i its page 4 + 2i and content 5 + 2i.
inline PdfText sheets_pdf(const std::vector<SheetSpec>& sheets) {
    PdfText pdf;
    std::string kids;
    for (std::size_t i = 0; i < sheets.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(sheets.size()) + " >>");
    pdf.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetSpec& s = sheets[i];
        const auto n = static_cast<std::uint32_t>(4 + 2 * i);
        pdf.object(n, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number_text(s.width) + " " +
                          number_text(s.height) + "] /Rotate " + std::to_string(s.rotate) + " /Contents " +
                          std::to_string(n + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // A frame 10 points inside the sheet and the sheet's name.
        pdf.stream(n + 1, "<< >>",
                   "2 w 10 10 " + number_text(s.width - 20) + " " + number_text(s.height - 20) +
                       " re S BT /F1 36 Tf 72 " + number_text(s.height / 2) + " Td (Sheet " + std::to_string(i + 1) +
                       ") Tj ET");
    }
    pdf.classic("/Size " + std::to_string(4 + 2 * sheets.size()) + " /Root 1 0 R");
    return pdf;
}

inline PdfText letter_sheets(std::size_t count) { return sheets_pdf(std::vector<SheetSpec>(count)); }
inline PdfText a4_sheets(std::size_t count) { return sheets_pdf(std::vector<SheetSpec>(count, {595.28, 841.89, 0})); }

}  // namespace print_test
