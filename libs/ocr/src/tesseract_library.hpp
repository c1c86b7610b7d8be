// Tesseract, opened when the first recogniser is made rather than with the program.
//
// Tesseract and the libraries it needs (network, archives, image formats: about fifty)
// would otherwise be loaded, relocated and started before the program's first line runs,
// at every start, for a feature most runs never use. Each Tesseract function the program
// calls is a jump through a pointer that open() sets (tesseract_functions.hpp).
#pragma once

#include <expected>
#include <string>

namespace zantorel::ocr::detail {

// Opens the library and finds every function the program calls, once for the process;
// later calls answer as the first did. Every call of a Tesseract function comes after
// one that succeeded.
std::expected<void, std::string> open_tesseract();

// The OpenMP runtime's limit of nested active parallel levels for the calling thread, in
// the runtime that Tesseract uses; nothing when the library can't be opened or uses none.
void set_tesseract_max_active_levels(int levels);

}  // namespace zantorel::ocr::detail
