// The App's side of text recognition: the "Recognize Text" dialog's opening, the run on
// the active document it starts, the run over chosen PDF files into a folder, and the
// frame's poll that turns the runs' counters into the progress notice and their results
// into notices, an error or refreshed pages. The recognising itself runs on the runs'
// own threads (gui/ocr).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/ocr/workers.hpp"

namespace zantorel::gui::app {

class App;

// The notice of a run that goes on, drawn at the bottom of the window.
struct RecognitionNotice {
    std::string text;
    float fraction = 0;        // 0 to 1
    bool cancellable = false;  // the document run's: its Cancel stops the run
    friend bool operator==(const RecognitionNotice&, const RecognitionNotice&) = default;
};

// What text recognition keeps in the App: the dialog's settings and the runs, the notice
// of what runs, and where the runs get their threads and the OCR engine (tests hand in
// their own).
struct RecognitionState {
    gui::ocr::TextRecognition runs;
    std::optional<RecognitionNotice> notice;
    gui::ocr::ThreadStart threads = gui::ocr::detached_threads();
    gui::ocr::EngineSource engines = gui::ocr::shared_engine_source();
};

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
