#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/app/documents/combining.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <system_error>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/app/documents/file_routing.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/combine/inputs.hpp"
#include "zantorel/gui/combine/password_copy.hpp"
#include "zantorel/gui/commands/routines.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/shell/shell.hpp"

namespace zantorel::gui::app {

namespace {

using combine::CombineSource;
using combine::PreparedSource;

std::string checking_operation(std::size_t count) {
    if (count == 1) return std::string(i18n::tr("Checking the file to combine\u2026"));
    return i18n::fill_placeholders(i18n::tr("Checking {count} files to combine\u2026"), {{"count", std::to_string(count)}});
}

// The frame's part of an add: the toasts of the refused sources, then the rows. The view
// came to the front when the add was asked for: a user who went to a tab or closed the
// view since is not taken back to it.
// An open document that a row holds already, from an earlier press of "All open
// documents" whose add landed first, is not listed twice.
void store_prepared(App& app, std::vector<PreparedSource> prepared) {
    std::erase_if(prepared, [&](const PreparedSource& p) {
        return p.source.document && std::ranges::any_of(app.combine.rows, [&](const combine::CombineFile& row) {
                   const auto* from = std::get_if<combine::FromDocument>(&row.origin);
                   return from && from->doc == *p.source.document;
               });
    });
    const bool open = app.combine.open, active = app.combine.active;
    std::vector<std::string> refused = combine::add_prepared_sources(app.combine, std::move(prepared));
    app.combine.open = open;
    app.combine.active = active;
    for (const std::string& name : refused)
        app.show_toast_fmt("Couldn't add {name}: {e}", {{"name", name}, {"e", std::string("the password is wrong")}});
}

// Starts an add: its number, and `land` for the frame once its work is done.
std::uint64_t begin_add(App& app) { return app.combine_work.next_add++; }

void land_add(App& app, std::uint64_t number, std::function<void(App&)> land);

// An add whose work threw lands empty, so the adds after it are not held back, and
// says why.
std::function<void(App&, engine::JobResult, const engine::EngineError&)> failed_add(std::uint64_t number) {
    return [number](App& a, engine::JobResult, const engine::EngineError& error) {
        land_add(a, number, {});
        show_error(a, error);
    };
}

void land_add(App& app, std::uint64_t number, std::function<void(App&)> land) {
    CombineWork& work = app.combine_work;
    work.finished_adds[number] = std::move(land);
    while (!work.finished_adds.empty() && work.finished_adds.begin()->first == work.landed_adds) {
        auto next = std::move(work.finished_adds.begin()->second);
        work.finished_adds.erase(work.finished_adds.begin());
        ++work.landed_adds;
        if (next) next(app);
    }
}

struct ReadForCombine {
    std::vector<std::string> unreadable;  // "Couldn't read {name}: {e}" texts, in order
    std::vector<PreparedSource> prepared;
};

std::optional<std::chrono::system_clock::time_point> file_time(const std::filesystem::path& path) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
}

// Reads each path with the picked-file rules, then converts and checks what was read.
ReadForCombine read_and_prepare(const std::vector<std::filesystem::path>& paths, engine::JobControl& control) {
    ReadForCombine out;
    control.set_total(paths.size());
    for (const std::filesystem::path& path : paths) {
        if (control.cancel_requested()) break;
        const std::string name = picked_file_name(path);
        commands::PickedFileContent read = commands::read_picked_file({name, path});
        if (auto* error = std::get_if<std::string>(&read.content)) {
            out.unreadable.push_back(i18n::fill_placeholders(i18n::tr("Couldn't read {name}: {e}"), {{"name", name}, {"e", *error}}));
        } else {
            CombineSource source{std::nullopt, name, std::nullopt,
                                 base::SharedBytes(std::move(std::get<base::ByteVec>(read.content))), file_time(path)};
            out.prepared.push_back(combine::prepare_combine_source(std::move(source)));
        }
        control.advance();
    }
    return out;
}

void start_reading(App& app, std::vector<std::filesystem::path> paths) {
    const std::size_t count = paths.size();
    const std::uint64_t number = begin_add(app);
    auto started = start_combine_job<ReadForCombine>(
        app, checking_operation(count), false,
        [paths = std::move(paths)](engine::JobControl& control) { return read_and_prepare(paths, control); },
        [number](App& a, engine::JobResult, ReadForCombine read) {
            land_add(a, number, [read = std::make_shared<ReadForCombine>(std::move(read))](App& b) {
                for (std::string& text : read->unreadable) b.show_toast_text(std::move(text));
                store_prepared(b, std::move(read->prepared));
            });
        },
        failed_add(number));
    if (!started) {
        land_add(app, number, {});
        show_error(app, started.error());
    }
}

std::string folder_text(const std::filesystem::path& folder) {
    std::filesystem::path trimmed = folder;
    if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path()) trimmed = trimmed.parent_path();
    const std::string last = trimmed.filename().string();
    return last.empty() ? folder.string() : last;
}

// Why an open document can't be taken into the list now: a job or an edit still changes
// it, or typed field values are still being written into it.
std::optional<std::string> combine_refusal(const App& app, engine::DocId doc) {
    if (std::optional<std::string> busy = busy_reason(app, doc)) return busy;
    if (field_commits_pending(app, doc)) return std::string(i18n::tr("its form entries are still being saved"));
    return std::nullopt;
}

}  // namespace

bool combine_view_showing(const App& app) {
    return combine::combine_showing(app.combine, app.active_tab.has_value());
}

void show_combine_view(App& app) {
    app.combine.open = true;
    app.combine.active = true;
    app.active_tab.reset();
}

void add_combine_inputs(App& app, std::vector<CombineSource> sources) {
    show_combine_view(app);
    if (sources.empty()) return;
    const std::size_t count = sources.size();
    const std::uint64_t number = begin_add(app);
    auto started = start_combine_job<std::vector<PreparedSource>>(
        app, checking_operation(count), false,
        [sources = std::move(sources)](engine::JobControl& control) mutable {
            std::vector<PreparedSource> prepared;
            control.set_total(sources.size());
            for (CombineSource& source : sources) {
                prepared.push_back(combine::prepare_combine_source(std::move(source)));
                control.advance();
            }
            return prepared;
        },
        [number](App& a, engine::JobResult, std::vector<PreparedSource> prepared) {
            land_add(a, number, [prepared = std::make_shared<std::vector<PreparedSource>>(std::move(prepared))](App& b) {
                store_prepared(b, std::move(*prepared));
            });
        },
        failed_add(number));
    if (!started) {
        land_add(app, number, {});
        show_error(app, started.error());
    }
}

void add_combine_paths(App& app, std::vector<std::filesystem::path> paths) {
    show_combine_view(app);
    if (paths.empty()) return;
    start_reading(app, std::move(paths));
}

void add_open_documents_to_combine(App& app, const std::vector<std::size_t>& tabs) {
    std::vector<CombineSource> sources;
    // A document is listed once (and once more pressed before this add lands: the rows
    // landing are checked again).
    std::set<std::uint64_t> offered;
    for (const combine::CombineFile& row : app.combine.rows)
        if (const auto* from = std::get_if<combine::FromDocument>(&row.origin)) offered.insert(from->doc.value);
    for (std::size_t index : tabs) {
        if (index >= app.tabs.size()) continue;
        const engine::OpenDocument* doc = app.engine.document(app.tabs[index].doc_id);
        if (!doc || offered.contains(doc->id().value)) continue;
        offered.insert(doc->id().value);
        // A document that an edit or a job is still changing is not taken from bytes the
        // edit is about to replace.
        if (std::optional<std::string> busy = combine_refusal(app, doc->id())) {
            app.show_toast_fmt("Couldn't add {name}: {e}", {{"name", doc->name()}, {"e", std::move(*busy)}});
            continue;
        }
        CombineSource source;
        source.document = doc->id();
        source.bytes = doc->bytes();
        if (doc->modified()) {
            source.note = std::string(i18n::tr("Includes unsaved changes"));
            // The row holds what the tab shows: its changes are written on the job.
            if (auto current = engine::current_bytes_work(app.engine, doc->id())) source.current_bytes = std::move(*current);
        } else if (doc->path()) {
            source.modified = file_time(*doc->path());
        }
        source.name = doc->name();
        if (!base::ascii_lower(source.name).ends_with(".pdf")) source.name += ".pdf";
        sources.push_back(std::move(source));
    }
    add_combine_inputs(app, std::move(sources));
}

void add_folder_files(App& app, std::filesystem::path folder, bool with_subfolders) {
    show_combine_view(app);
    const std::string shown = folder_text(folder);
    const std::uint64_t number = begin_add(app);
    // The listing reads the folder tree, so it runs on the job with the reading.
    struct Listed {
        combine::InputFiles files;
        ReadForCombine read;
    };
    auto started = start_combine_job<Listed>(
        app, i18n::fill_placeholders(i18n::tr("Adding the files in {folder}\u2026"), {{"folder", shown}}), false,
        [folder = std::move(folder), with_subfolders](engine::JobControl& control) {
            Listed listed;
            listed.files = combine::list_input_files(folder, with_subfolders);
            listed.read = read_and_prepare(listed.files.paths, control);
            return listed;
        },
        [number, shown](App& a, engine::JobResult, Listed listed) {
            land_add(a, number, [shown, listed = std::make_shared<Listed>(std::move(listed))](App& b) {
                if (listed->files.paths.empty()) {
                    b.show_toast_fmt("No PDFs, images or text files found in {folder}", {{"folder", shown}});
                    show_combine_view(b);
                    return;
                }
                for (std::string& text : listed->read.unreadable) b.show_toast_text(std::move(text));
                store_prepared(b, std::move(listed->read.prepared));
                if (listed->files.stopped_at_limit)
                    b.show_toast_fmt("Added the first {n} files in {folder}",
                                     {{"n", std::to_string(combine::kFolderListLimit)}, {"folder", shown}});
            });
        },
        failed_add(number));
    if (!started) {
        land_add(app, number, {});
        show_error(app, started.error());
    }
}

void choose_combine_folder(App& app, bool with_subfolders) {
    const std::string_view title = with_subfolders ? "Add folder and subfolders" : "Add folder";
    show_file_dialog(app, pickers::files_folder_request(std::string(i18n::tr(title))), std::nullopt,
                         [with_subfolders](App& a, std::vector<std::filesystem::path> paths) {
                             if (!paths.empty()) add_folder_files(a, paths.front(), with_subfolders);
                         });
}

void pick_combine_files(App& app) { pick_for_purpose(app, PickPurpose::CombineInputs, 0); }

void drop_paths_on_combine(App& app, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) add_folder_files(app, path, true);
        else add_combine_paths(app, {std::filesystem::path(path)});
    }
}

void unlock_combine_files(App& app, std::vector<std::uint64_t> ids, std::string_view password) {
    std::vector<combine::UnlockTry> tries = combine::unlock_tries(app.combine, ids);
    if (tries.empty()) {
        if (app.combine.unlock_prompt) app.combine.unlock_prompt->error = std::string(i18n::tr("Wrong password"));
        return;
    }
    combine::Password secret = combine::make_password(password);
    ++app.combine_work.unlocks;
    auto started = start_combine_job<std::vector<combine::UnlockResult>>(
        app, checking_operation(tries.size()), false,
        [tries = std::move(tries), secret](engine::JobControl&) mutable {
            return combine::try_unlocking(std::move(tries), secret);
        },
        [secret, ids = std::move(ids)](App& a, engine::JobResult, std::vector<combine::UnlockResult> results) {
            --a.combine_work.unlocks;
            const combine::UnlockOutcome outcome = combine::apply_unlock(a.combine, std::move(results), secret);
            if (outcome.accepted && outcome.tried >= 2)
                a.show_toast_fmt("Unlocked {n} of {m} files",
                                 {{"n", std::to_string(outcome.unlocked)}, {"m", std::to_string(outcome.tried)}});
            // The prompt the password came from closes, or says it was wrong.
            std::optional<combine::UnlockPrompt>& prompt = a.combine.unlock_prompt;
            if (!prompt || prompt->ids != ids) return;
            if (outcome.accepted) prompt.reset();
            else prompt->error = std::string(i18n::tr("Wrong password"));
        },
        [](App& a, engine::JobResult, const engine::EngineError& error) {
            --a.combine_work.unlocks;
            show_error(a, error);
        });
    if (!started) {
        --app.combine_work.unlocks;
        show_error(app, started.error());
    }
}

void take_unlock_prompt(App& app) {
    std::optional<combine::UnlockPrompt>& prompt = app.combine.unlock_prompt;
    if (!prompt || !prompt->submitted) return;
    prompt->submitted = false;
    unlock_combine_files(app, prompt->ids, prompt->password.view());
}

void apply_combine_action(App& app, const combine::CombineAction& action) {
    if (combine_running(app)) return;
    combine::apply_combine_action(app.combine, action);
}

void step_combine_history(App& app, combine::HistoryStep step) {
    if (!combine::step_combine_history(app.combine, step)) return;
    if (app.context) app.context->request_repaint();
}

bool combine_running(const App& app) { return app.combine_work.run.has_value(); }

void run_combine(App& app) {
    if (combine_running(app)) {
        app.show_toast("Combining is already running");
        return;
    }
    std::optional<combine::CombineRun> run = combine::combine_run_inputs(app.combine);
    if (!run) return;
    const std::size_t sources = run->sources;
    std::function<std::int64_t()> clock = app.engine.clock_override;
    auto started = start_combine_job<std::expected<base::SharedBytes, engine::EngineError>>(
        app, std::string(i18n::tr("Combining files\u2026")), true,
        [run = std::move(*run), clock](engine::JobControl& control) -> std::expected<base::SharedBytes, engine::EngineError> {
            if (control.cancel_requested()) return std::unexpected(engine::EngineError(engine::EngineError::Kind::Cancelled));
            // An engine of the job's own: the combine registers nothing and reads only the clock.
            engine::Engine local;
            local.clock_override = clock;
            std::vector<std::optional<std::string>> passwords;
            // Wiped also when the combine throws.
            struct Wiped {
                std::vector<std::optional<std::string>>& copies;
                ~Wiped() {
                    for (std::optional<std::string>& p : copies) combine::wipe_password_copy(p);
                }
            } wiped{passwords};
            passwords.reserve(run.passwords.size());  // no copy is moved and left behind
            for (const combine::Password& p : run.passwords) passwords.push_back(combine::password_text(p));
            return local.combine_files(run.inputs, run.keys, passwords);
        },
        [sources](App& a, engine::JobResult result, std::expected<base::SharedBytes, engine::EngineError> combined) {
            // A run of a view closed meanwhile is dropped.
            if (a.combine_work.run != result.id) return;
            a.combine_work.run.reset();
            if (!combined) {
                a.show_toast_fmt("Couldn't combine files: {e}", {{"e", combined.error().message()}});
                return;
            }
            close_combine(a);
            open_result_document(a, "Combined.pdf", std::move(*combined),
                                 i18n::fill_placeholders(i18n::tr("Combined {n} files"), {{"n", std::to_string(sources)}}));
        },
        [](App& a, engine::JobResult result, const engine::EngineError& error) {
            if (a.combine_work.run != result.id) return;
            a.combine_work.run.reset();
            a.show_toast_fmt("Couldn't combine files: {e}", {{"e", error.message()}});
        });
    if (!started) {
        show_error(app, started.error());
        return;
    }
    app.combine_work.run = *started;
}

void close_combine(App& app) {
    const bool showing = combine_view_showing(app);
    if (app.combine_work.run) {
        app.jobs.cancel(*app.combine_work.run);
        app.combine_work.run.reset();
    }
    app.combine.thumbnails.cancel_all();
    app.combine = combine::closed_state(app.combine);
    if (showing) app.active_tab = app.tabs.empty() ? std::nullopt : std::optional<std::size_t>(app.tabs.size() - 1);
}

}  // namespace zantorel::gui::app
