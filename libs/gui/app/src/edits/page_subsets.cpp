#include "zantorel/gui/app/edits/page_subsets.hpp"

#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/engine/comment_summary.hpp"

namespace zantorel::gui::app {

using namespace edits;

void rotate_page_subset(App& app, const RotateChoice& choice) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const auto& records = doc->summary().pages;
    const std::vector<std::uint64_t> pages = engine::filter_page_subset(
        records, edits::chosen_pages(choice.pages, records.size(), tab.selected_or_current_pages()), choice.parity,
        choice.orientation);
    if (pages.empty()) {
        app.show_toast("No pages match those choices");
        return;
    }
    start_edit(app, engine::edits::RotatePages{pages, static_cast<std::int64_t>(choice.angle)});
}

void summarize_comments(App& app, engine::CommentSort sort) {
    const auto id = app.active_document();
    if (!id) return;
    static constexpr std::string_view kFailed = "Couldn't summarize comments: {e}";
    const engine::OpenDocument* doc = app.engine.document(*id);
    const std::string name = edits::comment_summary_name(doc ? doc->name() : std::string());
    // The pages are laid out and written off the frame; the summary opens in a new tab.
    auto job = engine::comment_summary_job(app.engine, *id, sort);
    if (!job) {
        show_operation_error(app, kFailed, job.error());
        return;
    }
    auto started = start_job(app, std::move(*job), [name](App& a, engine::JobResult result) {
        auto parts = made_documents(a, kFailed, result);
        if (parts && !parts->empty())
            open_result_document(a, name, std::move(parts->front().bytes), "Created a comment summary");
    });
    if (!started) show_operation_error(app, kFailed, started.error());
}

}  // namespace zantorel::gui::app
