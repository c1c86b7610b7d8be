// Whether a written text reaches a reader of the saved file: pdftotext must read it on
// the page, and every letter of it, where mutool places it, must be drawn in the page
// pdftoppm renders (a font may give a letter a width and a code without a glyph, so
// that extractors read it and nothing is drawn).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::tools {

// What is wrong with the text on the page (1-based) of the file; none when pdftotext
// reads it and every letter of it is drawn.
std::optional<std::string> outside_reading_problem(const std::string& pdf, std::uint64_t page, std::string_view text);

}  // namespace zantorel::tools
