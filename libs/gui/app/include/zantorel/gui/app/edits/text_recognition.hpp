// The App's side of text recognition: the "Recognize Text" dialog's opening, the run on
// the active document it starts, the run over chosen PDF files into a folder, and the
// frame's poll that turns the runs' counters into the progress notice and their results
// into notices, an error or refreshed pages. The recognising itself runs on the runs'
// own threads (gui/ocr).
#pragma once

#include <vector>

#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/ocr/workers.hpp"
#include "zantorel/gui/app/edits/text_recognition_state.hpp"

namespace zantorel::gui::app {

class App;

// The dialog has opened: whether the models are installed is looked at now.
void open_recognize_text_dialog(App& app);

// The dialog's "Recognize text": a run on the active tab's document and page with the
// dialog's settings; a refusal is shown as the toast.
void start_document_recognition(App& app);

// The Cancel of the progress notice: the run stops before its next page, and the pages
// read until then are applied.
void cancel_document_recognition(App& app);

// PDFs chosen for a run over files: they wait while "Choose a folder for the searchable
// files" is up; the folder starts the run, closing the dialog without one drops them.
void recognize_files_into_folder(App& app, std::vector<gui::ocr::OcrFileEntry> files);

// The frame's step: the runs' results taken (toasts, the error, the pages of a changed
// document refreshed) and the notice of what still runs left in `RecognitionState::notice`;
// true while a run goes on, when the frame asks for another one after 0.2 s.
bool take_text_recognition(App& app);

}  // namespace zantorel::gui::app
