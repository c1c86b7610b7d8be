#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/results.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <span>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/commands/save_targets.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

constexpr std::string_view kSplitFolderTitle = "Choose a folder for the split files";

// The cut of a split the engine runs on a job; none for a split by size, which is cut
// by trying the parts.
std::optional<engine::SplitRequest> job_split(const SplitRequest& request,
                                              const std::vector<std::uint64_t>& bookmark_pages) {
    if (const auto* every = std::get_if<SplitEvery>(&request)) return engine::SplitEvery{every->pages};
    if (const auto* before = std::get_if<SplitBefore>(&request)) return engine::SplitBefore{before->pages};
    if (std::holds_alternative<SplitMaxSize>(request)) return std::nullopt;
    std::vector<std::uint64_t> cuts = bookmark_pages;
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return engine::SplitBefore{std::move(cuts)};
}

// The parts' names as the split writes them, one part after the other.
std::function<std::string(std::uint64_t, std::uint64_t)> split_namer(std::string stem,
                                                                     std::vector<BookmarkStart> bookmarks) {
    return [stem = std::move(stem), bookmarks = std::move(bookmarks), used = std::set<std::string>{}](
               std::uint64_t first, std::uint64_t last) mutable {
        const SplitPart part{first, last, {}};
        return split_file_names(std::span(&part, 1), stem, bookmarks, used).front().name;
    };
}

// Splits on a job into the chosen folder: the parts appear there only once all are
// written, and a cancelled split leaves the folder as it was.
void split_into_folder(app::App& app, engine::DocId id, const engine::SplitRequest& cut, const std::string& folder,
                       std::string stem, std::vector<BookmarkStart> bookmarks) {
    auto job = app.engine.split_job(id, cut, folder, split_namer(std::move(stem), std::move(bookmarks)));
    if (!job) {
        show_operation_error(app, "Couldn't split: {e}", job.error());
        return;
    }
    if (const engine::OpenDocument* doc = app.engine.document(id))
        job->operation = i18n::fill_placeholders(i18n::tr("Splitting \u201c{name}\u201d\u2026"), {{"name", doc->name()}});
    auto started = start_job(app, std::move(*job), [folder](app::App& a, engine::JobResult result) {
        if (!result.outcome) {
            if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled)
                show_operation_error(a, "Couldn't split: {e}", result.outcome.error());
            return;
        }
        const auto* files = std::get_if<engine::WrittenFiles>(&*result.outcome);
        report_written(a, folder, files ? files->paths.size() : 0);
    });
    if (!started) show_operation_error(app, "Couldn't split: {e}", started.error());
}

// Makes the files of the page lists on a job; `done` gets them in the frame that takes
// the result.
void extract_on_job(app::App& app, engine::DocId id, std::vector<engine::PageList> files,
                    std::function<void(app::App&, std::uint64_t, std::vector<engine::SplitPart>)> done) {
    static constexpr std::string_view kFailed = "Couldn't extract pages: {e}";
    auto job = app.engine.extract_bytes_job(id, std::move(files));
    if (!job) {
        show_operation_error(app, kFailed, job.error());
        return;
    }
    if (const engine::OpenDocument* doc = app.engine.document(id))
        job->operation =
            i18n::fill_placeholders(i18n::tr("Extracting pages from \u201c{name}\u201d\u2026"), {{"name", doc->name()}});
    auto started = start_job(app, std::move(*job), [done = std::move(done)](app::App& a, engine::JobResult result) {
        const std::uint64_t revision = result.revision;
        if (auto parts = made_documents(a, kFailed, result)) done(a, revision, std::move(*parts));
    });
    if (!started) show_operation_error(app, kFailed, started.error());
}

std::string page_count_notice(std::size_t n) {
    if (n == 1) return i18n::tr_string("Extracted 1 page");
    return i18n::fill_placeholders(i18n::tr("Extracted {n} pages"), {{"n", std::to_string(n)}});
}

std::string stem_of(const engine::OpenDocument* doc, std::string_view fallback) {
    return doc ? std::string(strip_pdf_extension(doc->name())) : std::string(fallback);
}

void extract_to_files(app::App& app, engine::DocId id, const std::vector<std::uint64_t>& pages,
                      const std::string& base, bool custom, bool delete_after) {
    std::vector<engine::PageList> files;
    for (std::uint64_t page : pages) files.push_back({page});
    extract_on_job(app, id, std::move(files),
                   [id, pages, base, custom, delete_after](app::App& a, std::uint64_t revision,
                                                           std::vector<engine::SplitPart> parts) {
                       ExtractedPages extracted{{}, id, revision, delete_after, pages};
                       for (engine::SplitPart& part : parts) {
                           std::string name = custom && pages.size() == 1
                                                  ? base + ".pdf"
                                                  : base + " (page " + std::to_string(part.first_page) + ").pdf";
                           extracted.files.push_back({std::move(name), std::move(part.bytes)});
                       }
                       show_file_dialog(a, pickers::extracted_pages_folder_request(), std::nullopt,
                           [extracted = std::move(extracted)](app::App& b, std::vector<std::filesystem::path> paths) {
                               if (!paths.empty()) write_extracted_pages(b, paths.front(), extracted);
                           });
                   });
}

}  // namespace

// The new documents of a finished extract or split by size; none (with the failure
// shown as `message`) when it failed, and quietly none when it was cancelled or the
// document closed meanwhile.
std::optional<std::vector<engine::SplitPart>> made_documents(app::App& app, std::string_view message,
                                                             engine::JobResult& result) {
    if (!result.outcome) {
        if (result.outcome.error().kind() != engine::EngineError::Kind::Cancelled)
            show_operation_error(app, message, result.outcome.error());
        return std::nullopt;
    }
    auto* made = std::get_if<engine::NewDocuments>(&*result.outcome);
    if (!made || !app.engine.document(result.doc)) return std::nullopt;
    return std::move(made->parts);
}

void report_written(app::App& app, const std::string& dir, std::size_t count) {
    if (count == 1)
        app.show_toast_fmt("Wrote 1 file to {dir}", {{"dir", dir}});
    else
        app.show_toast_fmt("Wrote {n} files to {dir}", {{"n", std::to_string(count)}, {"dir", dir}});
}

namespace {

void split_now(app::App& app, engine::DocId id, const SplitRequest& request);

// A split at bookmarks asked while the outline is still being read goes on in the frame
// after the reading ends: a job waits for it beside the frame.
void split_after_outline(app::App& app, engine::DocId id, const SplitRequest& request) {
    const engine::OpenDocument* doc = app.engine.document(id);
    const std::optional<BookmarkStartsCopy>& kept = app.tool_dialogs.split_bookmarks;
    if (!doc || !kept) return;
    engine::JobOrder order{id, doc->revision(), engine::JobKind::Read,
                           i18n::fill_placeholders(i18n::tr("Splitting \u201c{name}\u201d\u2026"), {{"name", doc->name()}}),
                           false, {}};
    order.work = [reading = kept->reading](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        reading.wait();
        return engine::ReadFiles{};
    };
    auto started = start_job(app, std::move(order), [id, request](app::App& a, engine::JobResult result) {
        if (result.outcome) split_now(a, id, request);
    });
    if (!started) show_operation_error(app, "Couldn't split: {e}", started.error());
}

// Splits the document of `id` once what was typed is in.
void split_now(app::App& app, engine::DocId id, const SplitRequest& request) {
    if (!tab_of(app, id)) return;
    const std::string stem = stem_of(app.engine.document(id), "document");
    std::vector<BookmarkStart> bookmarks;
    std::vector<std::uint64_t> bookmark_pages;
    if (std::holds_alternative<SplitAtBookmarks>(request)) {
        const std::vector<std::pair<std::string, std::uint64_t>>* starts = bookmark_starts_if_read(app, id);
        if (!starts) {
            split_after_outline(app, id, request);
            return;
        }
        for (const auto& [title, page] : *starts) {
            bookmark_pages.push_back(page);
            bookmarks.push_back({page, title});
        }
    }
    if (const std::optional<engine::SplitRequest> cut = job_split(request, bookmark_pages)) {
        show_file_dialog(app, pickers::files_folder_request(i18n::tr_string(kSplitFolderTitle)), std::nullopt,
                             [id, cut = *cut, stem, bookmarks = std::move(bookmarks)](
                                 app::App& a, std::vector<std::filesystem::path> paths) {
                                 if (!paths.empty()) split_into_folder(a, id, cut, paths.front().string(), stem, bookmarks);
                             });
        return;
    }
    // The parts are cut on a job; the folder is asked for once they are known.
    static constexpr std::string_view kFailed = "Couldn't split: {e}";
    auto job = app.engine.split_by_size_job(id, std::get<SplitMaxSize>(request).bytes);
    if (!job) {
        show_operation_error(app, kFailed, job.error());
        return;
    }
    if (const engine::OpenDocument* doc = app.engine.document(id))
        job->operation = i18n::fill_placeholders(i18n::tr("Splitting \u201c{name}\u201d\u2026"), {{"name", doc->name()}});
    auto started = start_job(app, std::move(*job), [stem, bookmarks](app::App& a, engine::JobResult result) {
        auto parts = made_documents(a, kFailed, result);
        if (!parts) return;
        std::set<std::string> used;
        save_files_to_folder(a, split_file_names(*parts, stem, bookmarks, used), i18n::tr_string(kSplitFolderTitle));
    });
    if (!started) show_operation_error(app, kFailed, started.error());
}

// Extracts the chosen pages of the document of `id` once what was typed is in.
void extract_now(app::App& app, engine::DocId id, const ExtractChoice& choice) {
    const std::optional<std::size_t> found = tab_of(app, id);
    if (!found) return;
    const std::size_t source_tab = *found;
    const std::vector<std::size_t> chosen = app.tabs[source_tab].selected_or_current_pages();
    const std::vector<std::uint64_t> pages(chosen.begin(), chosen.end());
    const std::string stem = stem_of(app.engine.document(id), "");
    const std::string typed = safe_file_name(choice.file_name);
    const bool custom = !typed.empty() && typed != safe_file_name(stem);
    const std::string base = typed.empty() ? stem : typed;
    if (choice.separate_files) {
        extract_to_files(app, id, pages, base, custom, choice.delete_after);
        return;
    }
    const std::string name = custom ? base + ".pdf" : stem + " (extract).pdf";
    const bool delete_after = choice.delete_after;
    extract_on_job(app, id, {pages},
                   [id, pages, name, delete_after](app::App& a, std::uint64_t revision,
                                                   std::vector<engine::SplitPart> parts) {
                       if (parts.empty()) return;
                       // The source's pages go once the result shows in its tab.
                       open_result_document(a, name, std::move(parts.front().bytes), page_count_notice(pages.size()),
                                            [id, pages, delete_after, revision](app::App& b) {
                                                const auto source_tab = tab_of(b, id);
                                                if (!delete_after || !source_tab || b.document_revision(id) != revision)
                                                    return;
                                                b.active_tab = *source_tab;
                                                start_edit(b, engine::edits::DeletePages{pages});
                                            });
                   });
}

// The document of the active tab, once what was typed into it is in.
template <class Then>
void after_typing(app::App& app, Then then) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) {
        commit_text_edit(app);
        return;
    }
    commit_text_edit(app, [id = app.tabs[*app.active_tab].doc_id, then = std::move(then)](app::App& a) {
        then(a, id);
        return true;
    });
}

}  // namespace

void split_document(app::App& app, const SplitRequest& request) {
    after_typing(app, [request](app::App& a, engine::DocId id) { split_now(a, id, request); });
}

void extract_pages(app::App& app, const ExtractChoice& choice) {
    after_typing(app, [choice](app::App& a, engine::DocId id) { extract_now(a, id, choice); });
}

void open_extract_dialog(app::App& app) {
    const engine::OpenDocument* doc = nullptr;
    if (app.active_tab && *app.active_tab < app.tabs.size()) doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
    if (show_dialog(app, "page.extract", settings::Dialog::Extract)) app.extract_dialog.file_name = stem_of(doc, "");
}

void save_files_to_folder(app::App& app, std::vector<NamedFile> files, std::string title) {
    show_file_dialog(app, pickers::files_folder_request(std::move(title)), std::nullopt,
                         [files = std::move(files)](app::App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) write_files_reporting(a, paths.front(), files);
                         });
}

namespace {

// The writing of the files on a job; `then` runs once every file is written. The job's
// failure names the file it stopped at through `failure`, which it shares with the frame.
void write_files_on_job(app::App& app, engine::DocId document, const std::filesystem::path& folder,
                        std::vector<NamedFile> files, std::function<void(app::App&)> then) {
    auto failure = std::make_shared<std::optional<WriteFailure>>();
    const std::size_t count = files.size();
    engine::JobOrder order{document, app.document_revision(document).value_or(0), engine::JobKind::Extract,
                           i18n::fill_placeholders(i18n::tr("Writing {n} files to {dir}\u2026"),
                                                   {{"n", std::to_string(count)}, {"dir", folder.string()}}),
                           false, {}};
    order.work = [folder, files = std::move(files),
                  failure](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        if (auto written = write_named_files(folder, files); !written) {
            *failure = written.error();
            return std::unexpected(engine::EngineError::write_failed(written.error().reason));
        }
        return engine::WrittenFiles{};
    };
    const auto written = [folder = folder.string(), count, failure, then = std::move(then)](app::App& a,
                                                                                          engine::JobResult result) {
        if (!result.outcome) {
            const WriteFailure shown = failure->value_or(WriteFailure{{}, result.outcome.error().message()});
            a.show_toast_fmt("Couldn't write {name}: {e}", {{"name", shown.name}, {"e", shown.reason}});
            return;
        }
        report_written(a, folder, count);
        if (then) then(a);
    };
    if (auto started = start_job(app, std::move(order), written); !started)
        app.show_toast_fmt("Couldn't write {name}: {e}", {{"name", folder.string()}, {"e", started.error().message()}});
}

}  // namespace

void write_files_reporting(app::App& app, const std::filesystem::path& folder, std::vector<NamedFile> files) {
    write_files_on_job(app, engine::DocId{}, folder, std::move(files), {});
}

void write_extracted_pages(app::App& app, const std::filesystem::path& folder, const ExtractedPages& extracted) {
    write_files_on_job(app, extracted.document, folder, extracted.files, [extracted](app::App& a) {
        if (!extracted.delete_after) return;
        const bool same_document = a.active_tab && *a.active_tab < a.tabs.size() &&
                                   a.tabs[*a.active_tab].doc_id == extracted.document &&
                                   a.document_revision(extracted.document) == extracted.revision;
        if (!same_document) {
            a.show_toast("The pages were extracted but not deleted, because the document changed while you were "
                         "choosing a folder.");
            return;
        }
        start_edit(a, engine::edits::DeletePages{extracted.pages});
    });
}

// The frame's part of opening a result: the document opened on the job becomes the
// active tab.
void take_result_document(app::App& app, engine::JobResult result,
                          const std::shared_ptr<std::optional<engine::OpenDocument>>& opened, const std::string& notice,
                          const std::function<void(app::App&)>& then) {
    if (!result.outcome) {
        app.show_toast_fmt("Couldn't open the result: {e}", {{"e", result.outcome.error().message()}});
        return;
    }
    if (!*opened) return;
    if (auto added = add_document_tab(app, std::move(**opened)); !added) {
        app.show_toast_fmt("Couldn't open the result: {e}", {{"e", added.error()}});
        return;
    }
    if (const auto id = app.active_document()) app.engine.set_reading_params(*id, app.reading_colors.params);
    if (!notice.empty()) app.show_toast(notice);
    if (then) then(app);
}

void open_result_document(app::App& app, const std::string& name, base::SharedBytes bytes, std::string_view notice,
                          std::function<void(app::App&)> then) {
    engine::OpeningJob job =
        engine::opening_job(app.engine.open_context(), engine::OpenRequest::memory(name, std::move(bytes)), 0);
    job.order.operation = i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", name}});
    job.order.cancellable = false;
    auto taken = [opened = job.opened, notice = std::string(notice), then = std::move(then)](app::App& a,
                                                                                          engine::JobResult result) {
        take_result_document(a, std::move(result), opened, notice, then);
    };
    if (auto started = start_job(app, std::move(job.order), std::move(taken)); !started)
        app.show_toast_fmt("Couldn't open the result: {e}", {{"e", started.error().message()}});
}

namespace {

// The kept starts of the document's revision, their reading started on a kept thread
// when they are of another document or revision (here when no thread can be had).
BookmarkStartsCopy& kept_bookmark_starts(App& app, engine::DocId id) {
    std::optional<BookmarkStartsCopy>& kept = app.tool_dialogs.split_bookmarks;
    const engine::OpenDocument* doc = app.engine.document(id);
    const std::uint64_t revision = doc ? doc->revision() : 0;
    if (kept && kept->document == id && kept->revision == revision) return *kept;
    kept = BookmarkStartsCopy{id, revision, {}, {}, {}};
    auto reading = engine::bookmark_pages_reading(app.engine, id);
    auto read = std::make_shared<std::vector<std::pair<std::string, std::uint64_t>>>();
    try {
        kept->reading = base::run_on_kept_thread([reading = std::move(reading), read, relay = app.job_repaint] {
                            *read = reading();
                            relay->request_repaint();
                        }).share();
        kept->read = std::move(read);
    } catch (const std::system_error&) {
        kept->starts = app.engine.bookmark_pages(id);
    }
    return *kept;
}

// Takes the reading's starts once it is done (waiting for it when `wait`); false while
// it still runs.
bool take_bookmark_starts(BookmarkStartsCopy& kept, bool wait) {
    if (!kept.reading.valid()) return true;
    if (!wait && kept.reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    try {
        kept.reading.get();
        kept.starts = std::move(*kept.read);
    } catch (...) {
        kept.starts.clear();  // an outline that could not be read offers no bookmarks
    }
    kept.reading = {};
    kept.read.reset();
    return true;
}

}  // namespace

const std::vector<std::pair<std::string, std::uint64_t>>& bookmark_starts(App& app, engine::DocId id) {
    BookmarkStartsCopy& kept = kept_bookmark_starts(app, id);
    take_bookmark_starts(kept, true);
    return kept.starts;
}

const std::vector<std::pair<std::string, std::uint64_t>>* bookmark_starts_if_read(App& app, engine::DocId id) {
    BookmarkStartsCopy& kept = kept_bookmark_starts(app, id);
    return take_bookmark_starts(kept, false) ? &kept.starts : nullptr;
}

}  // namespace zantorel::gui::app
