// documents/: a document's form data and comments going out to a data file, and data
// files coming into it.
#pragma once

#include <filesystem>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/xfdf/formats.hpp"

namespace zantorel::gui::app {

// Asks where to save the active document's comments ("comment.export": comments on,
// fields off) or field values ("form.export_data": the other way round); once a file
// is chosen the document's pending edits go in, and the export runs and is written on a
// job: "Exported to {path}", "Couldn't write {name}: {e}", or the engine's refusal.
// Nothing happens without an active document or while something typed can't go in.
void export_form_data(App& app, bool include_comments, bool include_fields);

// Asks for a comment or form data file (the dialog shows with or without a document),
// reads it on a job and imports it into the document that was active as one step of
// its history.
void import_data(App& app);

// The export's format by the chosen file's extension, in any case (tab and tsv are
// text too); any other extension means XFDF.
xfdf::FormDataFormat export_format_of(const std::filesystem::path& path);


// "form.merge_data": the data files to merge, then where to save the spreadsheet.
void pick_data_files_to_merge(App& app);
// Reads and merges the files on a job, then asks where to save the spreadsheet.
void merge_data_files(App& app, std::vector<std::filesystem::path> paths);

}  // namespace zantorel::gui::app
