#include "zantorel/gui/app/documents/optimizing.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "zantorel/gui/app/documents/optimize_state.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/jobs/file_writes.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"

namespace zantorel::gui::app {

namespace {

namespace opt = gui::optimize;

// The optimised bytes waiting for the save dialog's answer, with what the message says.
struct PendingCopy {
    base::SharedBytes bytes;
    std::string detail;
    std::uint64_t before = 0;
    std::uint64_t after = 0;
};

std::string percent_smaller(std::uint64_t before, std::uint64_t after) {
    const double pct = (1.0 - static_cast<double>(after) / static_cast<double>(before)) * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", pct);
    return text;
}

void show_saved_copy(App& app, const std::filesystem::path& path, const PendingCopy& copy) {
    const std::string place = path.string(), before = format_byte_size(copy.before),
                      after = format_byte_size(copy.after);
    if (copy.after < copy.before)
        app.show_toast_fmt("Saved {place}: {before} \u2192 {after} ({pct}% smaller){detail}",
                           {{"place", place}, {"before", before}, {"after", after},
                            {"pct", percent_smaller(copy.before, copy.after)}, {"detail", copy.detail}});
    else
        app.show_toast_fmt("Saved {place}: {before} \u2192 {after} (not smaller){detail}",
                           {{"place", place}, {"before", before}, {"after", after}, {"detail", copy.detail}});
}

// The copy written to the chosen path on a job, never over the open document's file
// unless the user chose that file.
void write_optimized_copy(App& app, std::filesystem::path path, std::shared_ptr<PendingCopy> copy) {
    write_file_off_frame(app, path, copy->bytes, [path, copy](App& a, const std::expected<void, std::string>& written) {
        if (written)
            show_saved_copy(a, path, *copy);
        else
            a.show_toast_fmt("Couldn't write {path}: {e}", {{"path", path.string()}, {"e", written.error()}});
    });
}

// A run is asked for once what is typed into the active tab is in its document.
void start_optimize(App& app, bool details, opt::OptimizeOptions options,
                    std::vector<engine::HiddenInfoCategory> discard) {
    commit_text_edit(app, [details, options, discard = std::move(discard)](App& a) mutable {
        const std::optional<engine::DocId> document = a.active_document();
        if (!document) return true;
        OptimizeState& state = optimize_state(a);
        if (state.run) {
            a.show_toast("Optimization is already running");
            return true;
        }
        std::shared_ptr<Repainter> repainter = a.context ? a.context->repainter() : nullptr;
        auto run = opt::start_optimize_run(a.engine, *document, details, options, std::move(discard), state.threads,
                                           [repainter] {
                                               if (repainter) repainter->request_repaint();
                                           });
        if (!run) {
            finish_optimize(a, *document, details, std::unexpected(run.error()));
            return true;
        }
        state.run = std::move(*run);
        if (poll_optimize(a) && a.context) a.context->request_repaint_after(std::chrono::milliseconds(50));
        return true;
    });
}

void take_audit(App& app, OptimizeState& state) {
    if (!state.audit) return;
    std::optional<opt::AuditAnswer> answer = opt::take_audit_rows(*state.audit);
    if (!answer) return;
    state.audit.reset();
    state.audit_rows = std::move(answer->rows);
    if (answer->failure) app.show_toast_fmt("Couldn't audit the file: {e}", {{"e", *answer->failure}});
    // The rows belong to the optimizer they were asked from; a dialog closed meanwhile
    // stays closed.
    if (app.dialog == settings::Dialog::Optimize) app.dialog = settings::Dialog::AuditSpace;
}

// The audit of the active document's file, read off the frame; no rows without one.
void start_audit(App& app, OptimizeState& state) {
    const std::optional<engine::DocId> id = app.active_document();
    const engine::OpenDocument* doc = id ? app.engine.document(*id) : nullptr;
    if (!doc) {
        state.audit_rows.clear();
        app.dialog = settings::Dialog::AuditSpace;
        return;
    }
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    auto started = opt::start_space_audit(doc->bytes(), doc->password(), state.threads, [repainter] {
        if (repainter) repainter->request_repaint();
    });
    if (!started) {
        app.show_toast_fmt("Couldn't audit the file: {e}", {{"e", started.error()}});
        return;
    }
    state.audit = std::move(*started);
    take_audit(app, state);
}

}  // namespace

OptimizeState& optimize_state(App& app) {
    if (!app.optimizing) app.optimizing = std::make_shared<OptimizeState>();
    return *app.optimizing;
}

void audit_space_usage(App& app) {
    if (app.dialog == settings::Dialog::Optimize) start_audit(app, optimize_state(app));
}

void reduce_file_size(App& app) { start_optimize(app, false, opt::OptimizeOptions::defaults(), {}); }

void start_optimize_with_dialog_options(App& app) {
    const OptimizeState& state = optimize_state(app);
    start_optimize(app, true, state.dialog.options, state.dialog.discard);
}

void cancel_optimize(App& app) {
    if (app.optimizing && app.optimizing->run) opt::cancel_optimize_run(*app.optimizing->run->shared);
}

bool poll_optimize(App& app) {
    if (!app.optimizing) return false;
    OptimizeState& state = *app.optimizing;
    take_audit(app, state);
    if (!state.run) return false;
    opt::OptimizePoll poll = opt::poll_optimize_run(*state.run->shared);
    if (auto* notice = std::get_if<opt::OptimizeNotice>(&poll)) {
        state.notice = std::move(*notice);
        return true;
    }
    const opt::OptimizeRun run = *std::exchange(state.run, std::nullopt);
    state.notice.reset();
    if (std::holds_alternative<opt::RunBroken>(poll))
        app.show_toast("Couldn't optimize the file");
    else if (std::holds_alternative<opt::RunCancelled>(poll))
        app.show_toast("Optimization cancelled");
    else
        finish_optimize(app, run.document, run.details, std::move(std::get<opt::OptimizeResult>(poll)));
    return false;
}

std::optional<OptimizeNoticeLine> optimize_notice(const App& app) {
    if (!app.optimizing || !app.optimizing->notice) return std::nullopt;
    const opt::OptimizeNotice& n = *app.optimizing->notice;
    return OptimizeNoticeLine{n.text, n.fraction, n.cancellable};
}

void finish_optimize(App& app, engine::DocId document, bool details, opt::OptimizeResult result) {
    const engine::OpenDocument* doc = app.engine.document(document);
    if (!doc) return;
    const std::uint64_t before = doc->bytes().size();
    const pickers::CopyKind kind = details ? pickers::CopyKind::Optimized : pickers::CopyKind::Reduced;
    pickers::DialogRequest request = pickers::optimized_copy_request(doc->name(), kind);
    if (!result) {
        app.show_toast_fmt("Couldn't optimize the file: {e}", {{"e", result.error().message()}});
        return;
    }
    auto copy = std::make_shared<PendingCopy>();
    copy->bytes = std::move(result->bytes);
    copy->after = copy->bytes.size();
    copy->before = before;
    if (details) copy->detail = opt::optimize_summary_detail(result->report, result->hidden_items());
    if (!details && (!result->smaller || copy->after >= before)) {
        app.show_toast_fmt("This file is already as small as it can be made ({size}). No copy was saved.",
                           {{"size", format_byte_size(before)}});
        return;
    }
    show_file_dialog(app, std::move(request), std::nullopt, [copy](App& a, std::vector<std::filesystem::path> paths) {
        if (!paths.empty()) write_optimized_copy(a, paths.front(), copy);
    });
}

void apply_optimize_dialog_answer(App& app) {
    if (!app.optimizing) return;
    OptimizeState& state = *app.optimizing;
    const std::optional<OptimizeDialogAnswer> answer = std::exchange(state.answer, std::nullopt);
    if (!answer) return;
    if (answer->ok || answer->cancel || answer->dismissed) {
        app.dialog.reset();
        app.dialog_state = {};
    }
    if (std::exchange(state.dialog.audit_requested, false) && app.dialog == settings::Dialog::Optimize)
        start_audit(app, state);
    if (answer->audit_ok && app.dialog == settings::Dialog::AuditSpace) app.dialog = settings::Dialog::Optimize;
    if (answer->ok) start_optimize_with_dialog_options(app);
}

}  // namespace zantorel::gui::app
