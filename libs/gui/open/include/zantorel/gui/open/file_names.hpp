// File names made from texts: names every common file system accepts (Windows rules
// included, so that files stay portable), the stem of a PDF name, and a chosen input
// file read together with the name it is shown under.
#pragma once

#include <cstddef>
#include <optional>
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

// Character filters for file names: each keeps some characters as they are and puts "_"
// in place of every other one (a faulty byte counts as one character), so the name has
// as many characters as the text read. Alphanumeric means a letter or digit of any
// script (Unicode alphabetic or numeric).
// Names made from labels: alphanumerics and space - _ . , ( ) are kept.
std::string label_file_name(std::string_view text);
// The file name of a new digital ID from the name entered: alphanumerics, "-" and space.
std::string identity_file_name(std::string_view text);
// Everything is kept but control characters (below U+0020, U+007F to U+009F) and the
// nine characters Windows forbids in file names (/ \ : * ? " < > |). With a limit, only
// the first `limit` characters of the text are read.
std::string windows_file_name(std::string_view text, std::optional<std::size_t> limit = std::nullopt);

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
