// documents/: the exports of the active document. The Export dialog's start (its pages
// as pictures, their text, or the images drawn on them, into a chosen folder), and the
// export to Word, PowerPoint, HTML or RTF into a chosen file; both on threads, never in
// the frame.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/engine/office_export.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"

namespace zantorel::gui::app {

class App;

// Commits what is typed, checks that the document may be copied, takes the dialog's
// pages and a snapshot of what the page view draws, and asks for the folder; the
// export runs there on the "zantorel-export" thread. Nothing happens without an
// active document or without pages.
void start_image_export(App& app, settings::ExportKind mode);

// "Export to Word…" and the others: asks for the file (the document's base name with
// the format's extension proposed), then builds it from a snapshot of the document and
// writes it on a job: "Exported to {path}" or "Couldn't write {path}: {e}".
void export_office_document(App& app, engine::ExportFormat format);

}  // namespace zantorel::gui::app
