// Field records out of data files: the FDF dictionary of an FDF file, the records of
// an FDF Fields tree and of an XFDF fields element, and the records of any data file
// (FDF, PDF form or XFDF) for the spreadsheet merge.
#pragma once

#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/xfdf/formats.hpp"
#include "zantorel/xfdf/xml_tree.hpp"

namespace zantorel::xfdf {

// Levels of Kids read below the top of an FDF Fields array, and of nested XFDF field
// elements accepted below "fields".
inline constexpr std::size_t kMaxFdfFieldDepth = 32;
inline constexpr std::size_t kMaxXfdfFieldDepth = 64;

// A copy of the FDF dictionary named by the catalog of an opened FDF file.
FormDataResult<cos::Dictionary> fdf_dictionary(const cos::Document& fdf);

// Appends the records of the field entries (each object read once), a field's own
// record before its children's; never fails.
void fdf_field_records(const cos::Document& fdf, const cos::Array& entries, std::vector<FieldRecord>& records);

// Appends the records of the field elements under `element`; refuses nesting deeper
// than kMaxXfdfFieldDepth (records read before stay in the list).
FormDataResult<void> xfdf_field_records(const XmlTree& tree, const XmlNode& element,
                                        std::vector<FieldRecord>& records);

// The field records of one data file, whatever its kind: FDF, PDF form, else XFDF.
FormDataResult<std::vector<FieldRecord>> data_file_records(std::string_view bytes);

// One CSV line of column names, then one line per file; columns in first-seen order.
std::string merge_spreadsheet(const std::vector<std::vector<FieldRecord>>& files);

}  // namespace zantorel::xfdf
