// The job's PDF: the print-ready PDF byte for byte, followed by one incremental update
// that gives the listed sheets their new rotation and, for sheets placed on the paper,
// a paper-sized page whose old content is drawn through a clip and a transformation.
// Nothing else of the document is parsed again or written again.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "tavrin/print/sheets/placement.hpp"
#include "tavrin/print/sheets/reader.hpp"
#include "tavrin/print/sheets/syntax.hpp"

namespace tavrin::print {

// The job's PDF bytes, or "the print-ready PDF can't be fitted to the paper: " and the
// reason. With no placement the result is the print-ready PDF unchanged.
std::expected<base::ByteVec, std::string> write_job_pdf(const PrintReadyPdf& pdf,
                                                        std::span<const SheetPlacement> placements);

// The serialisers of the update, each appending to `out`.
// "/" and the bytes, with #XX for bytes outside ! to ~ and for # % ( ) / < > [ ] { }.
void write_name(std::string& out, std::string_view bytes);
// Numbers and strings as their raw token bytes, the rest in their shortest form.
void write_value(std::string& out, const RawObject& value);
// "<<", each key and value separated by one space, ">>".
void write_dictionary(std::string& out, const RawDictionary& dictionary);

}  // namespace tavrin::print
