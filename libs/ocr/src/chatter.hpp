// Where Tesseract's messages go: Tesseract prints what it reports through one file of
// its own, named by its global "debug_file" setting. We give it the far end of a
// pseudo-terminal, which it then writes line by line (a pipe would hold the lines back
// until kilobytes gathered), and a thread of ours reads the lines into the log.
#pragma once

#include <string>

namespace zantorel::ocr::detail {

// The file name for "debug_file": the terminal's, made and read from the first call on;
// "/dev/null" when the system gives no pseudo-terminal (the messages are then dropped).
const std::string& chatter_file();

}  // namespace zantorel::ocr::detail
