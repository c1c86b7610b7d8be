// File names made from texts: names every common file system accepts (Windows rules
// included, so that files stay portable), the stem of a PDF name, and a chosen input
// file read together with the name it is shown under.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::open {

// One file handed on by name: the bare file name (never a path) and its content.
struct NamedFile {
    std::string name;
    base::SharedBytes bytes;
};

// A name for a file to create from a text: trimmed, without one ".pdf" ending (any
// case), forbidden and control characters replaced by "_", at most 200 bytes, no
// trailing dots or spaces, and "_" in front of a reserved device name. May be empty.
std::string safe_file_name(std::string_view text);
// A name to propose for saving an attachment: control and bidirectional formatting
// characters dropped, forbidden characters replaced by "_", trimmed, "_" in front of a
// reserved device name; "attachment" when nothing is left. Never empty.
std::string attachment_file_name(std::string_view name);
// The name without one ".pdf" or ".PDF" ending; other letter cases stay.
std::string_view strip_pdf_extension(std::string_view name);

// The display name of a path: its last component, invalid characters replaced; the
// whole path when it has none.
std::string display_name_of(const std::string& path);

// The display name of a path (its last component; "file.pdf" when it has none) and
// the file's bytes or the text of the read error.
std::pair<std::string, std::variant<base::SharedBytes, std::string>> default_file_name(const std::string& path);

}  // namespace zantorel::gui::open
