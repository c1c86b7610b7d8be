// The encryption step of opening and the catalog search of the repair.
#pragma once

#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"

namespace zantorel::cos::detail {

// Opens the encryption the /Encrypt value names. With `quiet`, a value that names
// no dictionary fails instead of adding the warning and dropping /Encrypt.
CosResult<void> open_encryption(Document& doc, const Object& encrypt_value,
                                const std::optional<std::string>& password, bool quiet);

// The lowest object number whose object is a /Type /Catalog dictionary.
std::optional<std::uint32_t> find_catalog_number(const Document& doc);

// The first object that the trailer reaches (through /Root, /Info and /Encrypt)
// whose entry does not lead to it: an in-file entry whose offset holds no "N G obj"
// header for its number, or an in-stream entry whose object stream is not a
// stream object at its own entry. Entries that nothing reaches do not count: no
// reader looks at them, and rebuilding for them would drop the file's sections.
// Its description as a syntax error at the entry's offset; nothing when all lead.
std::optional<CosError> find_damaged_entry(const Document& doc);

// Whether the catalog's /Pages tree can be walked: /Pages is a reference and every
// node and kid loads as a dictionary (an empty tree can be walked).
bool page_tree_readable(const Document& doc, const Dictionary& catalog);

// A catalog whose /Pages leads to no dictionary (an object the file lacks, or null)
// is given a page tree of the page objects found in the file, an empty one when there
// are none: the node takes the number /Pages names where nothing holds it, and the
// pages name it as their parent. Adds the warning that says so; nothing otherwise.
void rebuild_missing_page_tree(Document& doc);

// A classic table whose trailer's /Size runs past its rows, where the document reaches
// an object no row lists while the file holds its header: the rows read fewer objects
// than the file needs. Its description; nothing for a table that lists what is reached
// (however large its /Size) or a reference to an object the file does not hold.
std::optional<std::string> find_unlisted_reference(const Document& doc);

// Sets every page-tree node's /Count that hides the pages its kids hold (0 or less over
// kids that hold pages) to that number, and adds the warning that says so; other
// counts, right or wrong, and nodes without one are left as they are.
void recount_page_tree(Document& doc);

}  // namespace zantorel::cos::detail
