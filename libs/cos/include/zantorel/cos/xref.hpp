// Reading one cross-reference section (a classic table or a cross-reference
// stream) at a byte offset of a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::cos {

// Upper bound on the entries of one table subsection.
inline constexpr std::int64_t kMaxXrefSubsectionEntries = 10000000;

// The entries of a section: ascending by object number, one for each number.
using XrefEntries = std::vector<XrefTable::value_type>;

struct XrefSectionResult {
    Dictionary trailer;
    bool is_stream = false;
    // Rows a cross-reference stream lists (its /Index or /Size) that its data ends
    // before: the objects they stand for are listed nowhere.
    std::uint64_t rows_missing = 0;
};

// Reads the section at `offset` of `file` into `section` (which should be empty),
// appending the numbers of entries it does not trust to `anomalies`. A number listed
// twice keeps its first entry; a second one that differs is an anomaly. Stream data
// is decoded with at most `decode_limit` bytes. Whatever was read before a failure
// stays in `section` and `anomalies`.
CosResult<XrefSectionResult> parse_xref_section(base::ByteView file, std::uint64_t decode_limit,
                                                std::uint64_t offset, XrefEntries& section,
                                                std::vector<std::uint32_t>& anomalies);
// The same for the bytes and decode limit of a document.
CosResult<XrefSectionResult> parse_xref_section(const Document& document, std::uint64_t offset,
                                                XrefEntries& section, std::vector<std::uint32_t>& anomalies);

// The cross-reference sections the update chain of `file` names: the one startxref
// gives, then each /Prev in turn, as the loader walks them (an offset that reads as no
// section is tried again relative to a header at `header_offset`). A section that can't
// be read still counts, since a trailer names it, and ends the walk; so does a loop.
// 0 when the file has no startxref. Unlike Document::xref_sections, damage that makes
// the loader rebuild the index loses none of them.
std::size_t named_xref_sections(base::ByteView file, std::uint64_t decode_limit, std::uint64_t header_offset);

}  // namespace zantorel::cos
