#include "zantorel/gui/actions/run.hpp"

#include "zantorel/gui/actions/worker.hpp"

#include <cerrno>

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/engine/action_runs.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::actions {

namespace {

constexpr std::string_view kLogTarget = "zantorel_gui::actions";
// The page renderer and text recognition want more than a small stack.
constexpr std::size_t kWorkerStack = 8 * 1024 * 1024;

// Why an opened document takes no steps.
std::optional<std::string> refusal(const engine::OpenDocument& document) {
    if (!document.is_editable())
        return engine::EngineError::not_editable(document.not_editable_reason().value_or("it can't be read")).message();
    return std::nullopt;
}

std::expected<base::SharedBytes, engine::EngineError> saved_bytes(engine::Engine& engine, engine::DocId id) {
    // A signed file takes the changes as an update, so that its signatures stay; the save
    // still rewrites it when a step (a removal) must not leave the old content in an
    // earlier revision.
    if (engine.document(id)->is_signed()) return engine.save_bytes(id, engine::SaveMode::FullIfNeeded);
    return engine.full_save_bytes(id);
}

}  // namespace

std::expected<base::SharedBytes, std::string> run_action_on_bytes(const engine::Action& action, std::string_view name,
                                                                   const base::SharedBytes& bytes,
                                                                   bool javascript_off) {
    engine::Engine engine;
    engine.javascript_off = javascript_off;
    auto opened = engine.open(engine::OpenRequest::file_bytes(std::string(name), std::nullopt, bytes));
    if (!opened) return std::unexpected(opened.error().message());
    engine::DocId id = *opened;
    if (auto refused = refusal(*engine.document(id))) return std::unexpected(*refused);
    std::vector<std::string> log;
    for (const engine::ActionStep& step : action.steps) {
        auto done = engine::run_action_on_file(engine, id, step, log);
        if (!done)
            return std::unexpected(std::string(engine::step_kind_label(step.kind())) + ": " + done.error().message());
        if (*done) id = **done;
    }
    if (!engine.document(id)) return std::unexpected(std::string("the document was lost"));
    auto saved = saved_bytes(engine, id);
    if (!saved) return std::unexpected(saved.error().message());
    return std::move(*saved);
}

std::expected<std::filesystem::path, base::FileWriteError> write_result_file(const std::filesystem::path& folder,
                                                                             std::string_view name,
                                                                             base::ByteView bytes) {
    auto written = base::write_new_file(folder, name, bytes, kResultNameTries);
    if (written) return written;
    base::FileWriteError error = std::move(written.error());
    if (error.code == EINVAL && error.text == "not a file name") error.text = "invalid input parameter";
    if (error.code == EEXIST && error.text == "every file name tried is taken") error.text = "entity already exists";
    return std::unexpected(std::move(error));
}

std::string final_message(std::string_view action_name, std::int32_t done, const std::vector<std::string>& failures) {
    const std::string count = done == 1 ? std::string(i18n::tr("1 file done"))
                                        : i18n::fill_placeholders(i18n::tr("{n} files done"), {{"n", std::to_string(done)}});
    std::string message = std::string(action_name) + ": " + count;
    if (!failures.empty()) {
        std::string list;
        for (const std::string& f : failures) list += (list.empty() ? "" : "; ") + f;
        message += i18n::fill_placeholders(i18n::tr("; failed: {list}"), {{"list", list}});
    }
    return message;
}

void action_worker(const ActionJob& job) {
    action_worker(job, [&job](const ActionFile& file) {
        return run_action_on_bytes(job.action, file.name, file.bytes, job.javascript_off);
    });
}

void action_worker(const ActionJob& job, const FileWork& work) {
    if (job.language) i18n::set_current_language(*job.language);
    std::int32_t done = 0;
    std::vector<std::string> failures;
    for (std::size_t i = 0; i < job.files.size(); ++i) {
        const ActionFile& file = job.files[i];
        try {
            job.run->with([&](ActionRunState& r) { r.done = i; });
        } catch (...) {
            // The record is broken: the interface ends the run on its own.
        }
        std::string reason;
        try {
            auto result = work(file);
            if (result) {
                auto written = write_result_file(job.folder, file.name, result->view());
                if (written) {
                    base::log_info(kLogTarget, "result written to " + written->string());
                    ++done;
                    continue;
                }
                reason = written.error().message();
            } else {
                reason = std::move(result.error());
            }
        } catch (...) {
            reason = base::current_exception_text();
        }
        failures.push_back(file.name + ": " + reason);
    }
    const std::string message = final_message(job.action.name, done, failures);
    try {
        job.run->with([&](ActionRunState& r) {
            r.done = r.total;
            r.message = message;
        });
    } catch (...) {
    }
}

ThreadStart detached_threads() {
    return [](std::string name, std::function<void()> body) {
        return base::start_detached_thread(std::move(name), kWorkerStack, std::move(body));
    };
}

std::string progress_text(std::uint64_t done, std::uint64_t total) {
    const std::uint64_t t = std::max<std::uint64_t>(total, 1);
    const std::uint64_t d = std::min(done + 1, t);
    return i18n::fill_placeholders(i18n::tr("Running action\u2026 file {d} of {t}"),
                                   {{"d", std::to_string(d)}, {"t", std::to_string(t)}});
}

std::optional<std::string> launch_action_run(ActionWizard& wizard, engine::Action action,
                                             std::vector<ActionFile> files, std::filesystem::path folder,
                                             const i18n::Language* language, bool javascript_off,
                                             const ThreadStart& start) {
    if (wizard.action_run) return std::string(i18n::tr(kAlreadyRunning));
    auto run = std::make_shared<ActionRun>();
    const std::uint64_t total = files.size();
    run->with([&](ActionRunState& r) { r.total = total; });
    ActionJob job{std::move(action), std::move(files), std::move(folder), language, javascript_off, run};
    wizard.action_run = run;
    auto started = start("zantorel-action", [job = std::move(job)] { action_worker(job); });
    if (!started) {
        wizard.action_run.reset();
        return started.error();
    }
    return std::nullopt;
}

RunPoll poll_action_run(ActionWizard& wizard) {
    RunPoll poll;
    if (!wizard.action_run) return poll;
    std::optional<std::string> message;
    std::uint64_t done = 0, total = 0;
    const bool readable = wizard.action_run->with([&](ActionRunState& r) {
        message = std::exchange(r.message, std::nullopt);
        done = r.done;
        total = r.total;
    });
    if (!readable) {
        wizard.action_run.reset();
        return poll;
    }
    if (message) {
        wizard.action_run.reset();
        poll.message = std::move(message);
        return poll;
    }
    poll.progress = progress_text(done, total);
    return poll;
}

}  // namespace zantorel::gui::actions
