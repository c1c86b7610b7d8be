#include "zantorel/gui/app/documents/batch_actions.hpp"

#include <chrono>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/documents/inserting.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

namespace acts = gui::actions;

constexpr std::chrono::milliseconds kPollDelay{200};

// A file that could not be read, with the system's reason.
struct UnreadFile {
    std::string name;
    std::string reason;
};

// The chosen files read in order on a job, up to the first that can't be read (the
// picked-file rules: regular files of at most 1 GiB).
engine::JobOrder reading_job(std::vector<std::filesystem::path> paths) {
    std::string operation =
        paths.size() == 1
            ? i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", picked_file_name(paths.front())}})
            : i18n::fill_placeholders(i18n::tr("Reading {count} files\u2026"), {{"count", std::to_string(paths.size())}});
    engine::JobOrder order{engine::DocId{}, 0, engine::JobKind::Read, std::move(operation), true, {}};
    order.work = [paths = std::move(paths)](
                     engine::JobControl& control) -> std::expected<engine::JobOutput, engine::EngineError> {
        const auto cancelled = [] { return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled)); };
        control.set_total(paths.size());
        engine::ReadFiles read;
        for (const std::filesystem::path& path : paths) {
            if (control.cancel_requested()) return cancelled();
            const std::filesystem::path last = path.filename();
            engine::ReadFile file{last.empty() ? std::string() : last.string(), {}, {}, {}};
            auto bytes = read_file_to_insert({file.name.empty() ? picked_file_name(path) : file.name, path});
            if (!bytes) {
                file.name = base::utf8_lossy(path.string());  // the whole path names a file that can't be read
                file.unreadable = std::move(bytes.error());
                read.files.push_back(std::move(file));
                break;
            }
            file.bytes = std::move(*bytes);
            read.files.push_back(std::move(file));
            control.advance();
        }
        if (!control.enter_final_step()) return cancelled();
        return read;
    };
    return order;
}

void take_read_files(App& app, const engine::Action& action, engine::JobResult result) {
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled) show_error(app, result.outcome.error());
        return;
    }
    auto* read = std::get_if<engine::ReadFiles>(&*result.outcome);
    if (!read) return;
    std::vector<acts::ActionFile> files;
    for (engine::ReadFile& file : read->files) {
        if (file.unreadable) {
            app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", file.name}, {"e", *file.unreadable}});
            return;
        }
        files.push_back({std::move(file.name), std::move(file.bytes)});
    }
    if (files.empty()) return;
    choose_results_folder(app, action, std::move(files));
}

}  // namespace

void apply_action_wizard_requests(App& app) {
    std::optional<acts::WizardRequests> requests = std::exchange(app.batch_actions.requests, std::nullopt);
    if (!requests) return;
    const bool close = acts::apply_wizard_requests(app.batch_actions.wizard, app.actions, *requests);
    if (!close) return;
    if (app.dialog == settings::Dialog::ActionWizard) {
        app.dialog.reset();
        app.dialog_state = {};
    }
    if (requests->start) start_selected_action(app);
}

void start_selected_action(App& app) {
    const acts::ActionWizard& wizard = app.batch_actions.wizard;
    if (!wizard.selected_action) return;
    const std::vector<engine::Action> list = acts::combined_actions(app.actions);
    const engine::Action* action = acts::find_action(list, *wizard.selected_action);
    if (!action) return;
    show_file_dialog(app, pickers::batch_input_files_request(action->name), std::nullopt,
                         [action = *action](App& a, std::vector<std::filesystem::path> paths) {
                             on_action_files_chosen(a, action, std::move(paths));
                         });
}

void on_action_files_chosen(App& app, engine::Action action, std::vector<std::filesystem::path> paths) {
    if (paths.empty()) return;
    auto done = [action = std::move(action)](App& a, engine::JobResult result) {
        take_read_files(a, action, std::move(result));
    };
    if (auto started = start_job(app, reading_job(std::move(paths)), std::move(done)); !started)
        show_error(app, started.error());
}

void choose_results_folder(App& app, engine::Action action, std::vector<acts::ActionFile> files) {
    if (app.batch_actions.wizard.action_run) {
        app.show_toast(acts::kAlreadyRunning);
        return;
    }
    show_file_dialog(app, pickers::batch_results_folder_request(), std::nullopt,
                         [action = std::move(action), files = std::move(files)](
                             App& a, std::vector<std::filesystem::path> folders) mutable {
                             if (folders.empty()) return;
                             launch_action_run(a, std::move(action), std::move(files), folders.front());
                         });
}

void launch_action_run(App& app, engine::Action action, std::vector<acts::ActionFile> files,
                       std::filesystem::path folder) {
    BatchActions& b = app.batch_actions;
    if (auto refused = acts::launch_action_run(b.wizard, std::move(action), std::move(files), std::move(folder),
                                               i18n::current_language_if_set(), app.engine.javascript_off, b.threads))
        app.show_toast_text(std::move(*refused));
    if (poll_action_run(app) && app.context) app.context->request_repaint_after(kPollDelay);
}

bool poll_action_run(App& app) {
    acts::RunPoll poll = acts::poll_action_run(app.batch_actions.wizard);
    if (poll.message) {
        app.show_toast_text(std::move(*poll.message));
        return false;
    }
    if (!poll.progress) return false;
    if (app.toast != poll.progress) app.show_toast_text(std::move(*poll.progress));
    return true;
}

void preselect_action(App& app, std::string_view name) { app.batch_actions.wizard.selected_action = std::string(name); }

}  // namespace zantorel::gui::app
