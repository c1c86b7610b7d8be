// The print-ready PDF: a new file with one page per planned sheet, on which the
// source pages are drawn as Form XObjects (moved, scaled, turned and clipped as
// planned) with the appearances of the annotations that print, and the sheet's
// borders and marks. The print back end reads nothing else.
//
// The file's catalog holds /Type, /Pages and the source's /OCProperties, so that
// layers the document hides stay hidden on paper; /Info and encryption are gone: the
// print-ready PDF of a protected document is an unprotected copy of what prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/print/sheets/number.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/print/planning.hpp"

namespace zantorel::print {

// The bytes of the print-ready PDF of the document for the options. Works on a copy:
// the document, its undo history and its modified state are untouched. Fails with the
// planning failures, or Pdf with the writer's error.
PrintResult<base::ByteVec> build_print_document(const cos::Document& document, const PrintOptions& options);

// A number in content lines: at most four decimals, no trailing zeros, never "-0" and
// 0 for a value that is not finite. The same writer serves the print back end.
inline std::string format_pdf_number(double x) { return tavrin::print::format_number(x); }

// The numbers of the array under the key (the value and each element resolved;
// elements that are not numbers skipped), or none when the key is absent or its value
// is not an array.
std::optional<std::vector<double>> read_number_array(const cos::Dictionary& dictionary, std::string_view key,
                                                     const cos::Document& document);

}  // namespace zantorel::print
