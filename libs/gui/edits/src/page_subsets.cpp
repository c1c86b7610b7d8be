#include "zantorel/gui/edits/page_subsets.hpp"

#include <algorithm>
#include <filesystem>

#include "zantorel/gui/edits/results.hpp"
#include "zantorel/gui/edits/runner.hpp"

namespace zantorel::gui::edits {

namespace {

// The engine's comment summary, which this build does not have yet.
std::expected<base::SharedBytes, engine::EngineError> engine_comment_summary(app::App&, engine::DocId,
                                                                             engine::CommentSort) {
    return std::unexpected(engine::EngineError::not_available("Summarizing comments"));
}

}  // namespace

std::vector<std::uint64_t> chosen_pages(const PageChoice& choice, std::uint64_t page_count,
                                        const std::vector<std::size_t>& selected_or_current) {
    std::vector<std::uint64_t> pages;
    if (std::holds_alternative<AllPages>(choice)) {
        for (std::uint64_t i = 0; i < page_count; ++i) pages.push_back(i);
    } else if (std::holds_alternative<SelectedPages>(choice)) {
        pages.assign(selected_or_current.begin(), selected_or_current.end());
    } else {
        const auto& range = std::get<PagesFromTo>(choice);
        const std::uint64_t end = std::min(range.to, page_count);
        for (std::uint64_t i = range.from == 0 ? 0 : range.from - 1; i < end; ++i) pages.push_back(i);
    }
    return pages;
}

void rotate_page_subset(app::App& app, const RotateChoice& choice) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const canvas::DocumentTab& tab = app.tabs[*app.active_tab];
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const auto& records = doc->summary().pages;
    const std::vector<std::uint64_t> pages = engine::filter_page_subset(
        records, chosen_pages(choice.pages, records.size(), tab.selected_or_current_pages()), choice.parity,
        choice.orientation);
    if (pages.empty()) {
        app.show_toast("No pages match those choices");
        return;
    }
    app.apply_edit(engine::edits::RotatePages{pages, static_cast<std::int64_t>(choice.angle)});
}

std::string comment_summary_name(std::string_view display_name) {
    const std::filesystem::path name(display_name);
    return "Summary of comments on " + name.filename().stem().string() + ".pdf";
}

void summarize_comments(app::App& app, engine::CommentSort sort) {
    const auto id = app.active_document();
    if (!id) return;
    const engine::OpenDocument* doc = app.engine.document(*id);
    const std::string name = comment_summary_name(doc ? doc->name() : std::string());
    auto bytes = engine_comment_summary(app, *id, sort);
    if (!bytes) {
        show_operation_error(app, "Couldn't summarize comments: {e}", bytes.error());
        return;
    }
    open_result_document(app, name, std::move(*bytes), "Created a comment summary");
}

}  // namespace zantorel::gui::edits
