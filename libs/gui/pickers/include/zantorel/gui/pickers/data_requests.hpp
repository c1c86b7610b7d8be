// The dialogs of form and comment data going in and out of a document: where to save
// its field values or comments, and which data file to import.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::pickers {

// A document's name without its folders, every trailing ".pdf", then every trailing
// ".PDF" (engine::export_stem): report.pdf gives report, scan.PDF gives scan, a.Pdf
// stays a.Pdf, ../outside/scan.pdf gives scan.
std::string document_file_stem(std::string_view document_name);

// What a data export holds: the comments only, or the field values of a document with
// or without an XFA form.
enum class DataExportKind : std::uint8_t { Comments, Fields, XfaFields };

// "Export comments" offers XFDF and FDF; "Export form data" the five flat and data
// formats, XML and XDP first for an XFA form (whose proposed name ends in ".xml").
DialogRequest data_export_request(std::string_view document_name, DataExportKind kind);
// "Import data": one comment or form data file.
DialogRequest data_import_request();

}  // namespace zantorel::gui::pickers
