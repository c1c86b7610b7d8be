// The App's side of the file dialogs: starting one, and taking the answers in a frame.
#include "zantorel/base/log.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"

namespace zantorel::gui::app {

namespace {

constexpr std::string_view log_target = "zantorel_gui::pickers";

using i18n::tr;

}  // namespace

bool show_file_dialog(App& app, pickers::DialogRequest request, std::optional<engine::DocId> document,
                           pickers::PickHandler on_picked) {
    if (app.picker_results.dialog_open->load()) {
        // Refused before anything else is looked at; the claim itself is the exchange below.
        app.show_toast("Another file dialog is still open. Finish with it first.");
        return false;
    }
    std::optional<pickers::DialogTarget> target;
    if (document) target = pickers::DialogTarget{*document, app.document_revision(*document)};
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    switch (pickers::start_file_dialog(app.picker_results, app.file_dialogs, std::move(request), target, std::move(on_picked),
                                       std::move(repainter))) {
        case pickers::StartOutcome::Started: return true;
        case pickers::StartOutcome::DialogOpen:
            app.show_toast("Another file dialog is still open. Finish with it first.");
            return false;
        case pickers::StartOutcome::ThreadFailed:
            app.show_toast("Couldn't show the file picker. Please try again.");
            return false;
    }
    return false;
}

void take_picker_results(App& app) {
    for (pickers::PickerResult& result : app.picker_results.take()) {
        if (result.failure) {
            base::log_warn(log_target, "the file dialog failed: " + result.failure->message());
            app.show_toast("Couldn't show the file picker. Please try again.");
            continue;
        }
        if (result.paths.empty() || !result.on_picked) continue;  // cancelled
        if (result.target &&
            !pickers::target_still_current(*result.target, app.active_document(), app.document_revision(result.target->doc))) {
            app.show_toast("The document changed while you were choosing a file, so nothing was changed.");
            continue;
        }
        try {
            result.on_picked(app, std::move(result.paths));
        } catch (...) {
            const std::string m = base::current_exception_text();
            base::log_error(log_target, "a file dialog's handler failed: " + m);
            app.show_toast_text(i18n::fill_placeholders(tr("That didn't work: an internal error stopped it ({m})."), {{"m", m}}));
        }
    }
}

void show_open_dialog(App& app) {
    app.user_opened = true;
    show_file_dialog(app, pickers::open_documents_request(), std::nullopt,
                     [](App& app, std::vector<std::filesystem::path> paths) {
                         for (const std::filesystem::path& path : paths) open_file(app, path.string());
                     });
}

}  // namespace zantorel::gui::app
