#include "zantorel/gui/app/edits/text_recognition.hpp"

#include <algorithm>
#include <chrono>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

std::optional<gui::ocr::ActiveDocument> active_recognition_document(const App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return std::nullopt;
    const canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    return gui::ocr::ActiveDocument{tab.doc_id, tab.current_page};
}

void show_refusal(App& app, const std::optional<std::string>& refusal) {
    if (refusal) app.show_toast_text(*refusal);
}

// The share of the document run's pages handled so far, read from its record.
float document_fraction(const gui::ocr::TextRecognition& runs) {
    if (!runs.document_run) return 0;
    std::uint64_t done = 0, total = 0;
    runs.document_run->progress->with([&](const gui::ocr::OcrProgressState& p) {
        done = p.done;
        total = p.total;
    });
    if (total == 0) return 0;
    return static_cast<float>(static_cast<double>(std::min(done, total)) / static_cast<double>(total));
}

// A run that started is polled at once, and the window asked for the frame that polls
// it next.
void poll_after_start(App& app) {
    if (take_text_recognition(app) && app.context)
        app.context->request_repaint_after(std::chrono::milliseconds(gui::ocr::kPollDelayMs));
}

}  // namespace

void open_recognize_text_dialog(App& app) { gui::ocr::open_recognize_dialog(app.text_recognition.runs); }

void start_document_recognition(App& app) {
    RecognitionState& s = app.text_recognition;
    show_refusal(app, gui::ocr::start_document_run(s.runs, app.engine, active_recognition_document(app), s.threads,
                                                   s.engines));
    poll_after_start(app);
}

void cancel_document_recognition(App& app) { gui::ocr::cancel_document_run(app.text_recognition.runs); }

void recognize_files_into_folder(App& app, std::vector<gui::ocr::OcrFileEntry> files) {
    if (files.empty()) return;
    RecognitionState& s = app.text_recognition;
    if (const std::optional<std::string> refusal = gui::ocr::await_output_folder(s.runs, std::move(files))) {
        app.show_toast_text(*refusal);
        return;
    }
    const bool shown = show_file_dialog(app, pickers::searchable_files_folder_request(), std::nullopt, [](App& a, std::vector<std::filesystem::path> folders) {
            RecognitionState& r = a.text_recognition;
            if (folders.empty()) return gui::ocr::drop_awaiting_files(r.runs);
            show_refusal(a, gui::ocr::start_file_run(r.runs, folders.front(), r.threads, r.engines));
            poll_after_start(a);
        });
    if (!shown) gui::ocr::drop_awaiting_files(s.runs);
}

bool take_text_recognition(App& app) {
    RecognitionState& s = app.text_recognition;
    // A folder dialog closed without a folder runs no handler: the files it waited for go.
    if (s.runs.awaiting_folder && !app.picker_results.dialog_open->load()) gui::ocr::drop_awaiting_files(s.runs);
    if (!s.runs.document_run && !s.runs.file_run) {
        s.notice.reset();
        return false;
    }
    const float fraction = document_fraction(s.runs);
    gui::ocr::OcrPoll poll = gui::ocr::poll_text_recognition(s.runs, app.engine);
    if (poll.error) show_error(app, *poll.error);
    if (!poll.notices.empty()) app.show_toast_text(std::move(poll.notices.back()));
    if (poll.refresh) refresh_tab_pages(app, *poll.refresh);
    if (poll.document_progress)
        s.notice = RecognitionNotice{std::move(*poll.document_progress), fraction, true};
    else if (poll.files_progress)
        s.notice = RecognitionNotice{std::move(*poll.files_progress), 0, false};
    else
        s.notice.reset();
    return poll.poll_again;
}

}  // namespace zantorel::gui::app
