#include "zantorel/gui/pickers/picker.hpp"

#include <system_error>

#include "zantorel/base/log.hpp"

namespace zantorel::gui::pickers {

namespace {
constexpr std::string_view log_target = "zantorel_gui::pickers";
constexpr std::string_view thread_name = "file-picker";
}  // namespace

void PickerQueue::push(PickerResult result) {
    std::lock_guard lock(mutex_);
    results_.push_back(std::move(result));
}

std::vector<PickerResult> PickerQueue::take_all() {
    std::vector<PickerResult> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(results_);
    }
    return taken;
}

std::size_t PickerQueue::size() const {
    std::lock_guard lock(mutex_);
    return results_.size();
}

void PickerResults::push(std::optional<DialogTarget> target, std::vector<std::filesystem::path> paths,
                         PickHandler on_picked) {
    queue->push(PickerResult{target, std::move(paths), std::nullopt, std::move(on_picked)});
}

std::vector<PickerResult> PickerResults::take() {
    std::vector<PickerResult> taken = queue->take_all();
    for (std::size_t i = 0; i < taken.size(); ++i) dialog_open->store(false);
    return taken;
}

PreparedDialog prepare_dialog(DialogRequest request, std::shared_ptr<FileDialogBackend> backend) {
    return PreparedDialog(std::move(request), std::move(backend));
}

DialogOutcome block_on_dialog(PreparedDialog& dialog) {
    dialog.state_ = PreparedDialog::State::Waiting;
    // A backend that throws leaves the dialog finished too: it is never run again.
    struct Finish {
        PreparedDialog& d;
        ~Finish() {
            d.state_ = PreparedDialog::State::Finished;
            d.backend_.reset();
        }
    } finish{dialog};
    if (!dialog.backend_)
        return std::unexpected(DialogFailure{"no file dialog is available: neither the desktop portal nor zenity was found"});
    return dialog.backend_->run(dialog.request_.kind, dialog.request_.description);
}

void run_file_picker(PickerJob job) {
    DialogOutcome outcome = block_on_dialog(job.dialog);
    { PreparedDialog spent = std::move(job.dialog); }
    PickerResult result{job.target, {}, std::nullopt, std::move(job.on_picked)};
    if (outcome)
        result.paths = std::move(*outcome);
    else
        result.failure = std::move(outcome.error());
    job.queue->push(std::move(result));
    job.guard.disarm();
    if (job.repainter) job.repainter->request_repaint();
}

bool start_detached_thread(std::string name, std::function<void()> body) {
    try {
        base::spawn_named(std::move(name), std::move(body)).detach();
        return true;
    } catch (const std::system_error& e) {
        base::log_warn(log_target, std::string("a thread couldn't be started: ") + e.what());
        return false;
    }
}

FileDialogs file_dialogs_from_setting(std::optional<std::string_view> value) {
    auto setting = parse_backend_setting(value);
    if (!setting) {
        base::log_warn(log_target, "ZANTOREL_FILE_DIALOG: " + setting.error() + "; choosing a file dialog as usual");
        setting = BackendSetting{};
    }
    return FileDialogs{backend_for(*setting)};
}

StartOutcome start_file_dialog(PickerResults& results, const FileDialogs& dialogs, DialogRequest request,
                               std::optional<DialogTarget> target, PickHandler on_picked,
                               std::shared_ptr<Repainter> repainter) {
    if (results.dialog_open->exchange(true)) return StartOutcome::DialogOpen;
    auto job = std::make_shared<PickerJob>(PickerJob{target, results.queue, std::move(on_picked),
                                                     prepare_dialog(std::move(request), dialogs.backend),
                                                     DialogOpenGuard(results.dialog_open), std::move(repainter)});
    std::function<void()> body = [job = std::move(job)] { run_file_picker(std::move(*job)); };
    const bool started = dialogs.start_thread && dialogs.start_thread(std::string(thread_name), std::move(body));
    if (started) return StartOutcome::Started;
    body = nullptr;
    results.dialog_open->store(false);
    return StartOutcome::ThreadFailed;
}

bool target_still_current(const DialogTarget& target, std::optional<engine::DocId> active,
                          std::optional<std::uint64_t> revision_now) {
    return active == target.doc && revision_now == target.revision;
}

}  // namespace zantorel::gui::pickers
