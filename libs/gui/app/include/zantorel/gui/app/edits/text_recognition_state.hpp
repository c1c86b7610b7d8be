// What the App keeps for text recognition (edits/text_recognition.hpp): the dialog's
// settings and the runs, the notice of what runs, and where the runs get their threads
// and the OCR engine.
#pragma once

#include <optional>
#include <string>

#include "zantorel/gui/ocr/state.hpp"
#include "zantorel/gui/ocr/workers.hpp"

namespace zantorel::gui::app {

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

}  // namespace zantorel::gui::app
