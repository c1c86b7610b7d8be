// The name of a job's file, made from the document's name.
#pragma once

#include <string>
#include <string_view>

namespace tavrin::print {

// Always ends in ".pdf" and is never empty: at most 100 characters of the name (less
// a ".pdf" or ".PDF" ending), letters and digits of any script, space, ( ) - . _ kept
// and everything else "_"; no trailing dots or spaces, no leading spaces; "Print.pdf"
// when nothing is left; "_" in front of a stem that is a device name (CON, PRN, AUX,
// NUL, COM0-9, LPT0-9), so that the file can travel to any file system.
std::string print_file_name(std::string_view document_name);

}  // namespace tavrin::print
