// links: zt_gui_app
// How long the interface's own operations hold the frame.
//   bench_edits save FILE COPY        copies FILE to COPY, opens COPY, changes its title and
//                                     times saving it in place
//   bench_edits split FILE FOLDER     opens FILE and times splitting it into single pages:
//                                     the split with its file names, then writing the files
//                                     into FOLDER once the folder is chosen
//   bench_edits extract FILE N        opens FILE and times extracting its first N pages
//                                     into a new tab
// Each prints the time in milliseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "zantorel/gui/edits/naming.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Opens the file as the active tab of a new App.
bool open_in(gui::app::App& app, const std::string& path) {
    auto doc = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::file(path));
    if (!doc) {
        std::fprintf(stderr, "open: %s\n", doc.error().message().c_str());
        return false;
    }
    return add_document_tab(app, std::move(*doc)).has_value();
}

int save(const std::string& file, const std::string& copy) {
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    gui::app::App app;
    if (!open_in(app, copy)) return 1;
    const engine::DocId id = app.tabs.front().doc_id;
    if (!apply_edit(app, engine::edits::SetDocumentInfo{"Title", "Benchmark"})) {
        std::fprintf(stderr, "edit: %s\n", app.toast.value_or("").c_str());
        return 1;
    }
    const auto t0 = Clock::now();
    const bool saved = gui::app::save_document_as(app, id, copy);
    gui::app::finish_all_jobs(app);  // the save runs on a job
    const double ms = ms_since(t0);
    if (!saved) {
        std::fprintf(stderr, "save: %s\n", app.toast.value_or("").c_str());
        return 1;
    }
    std::printf("%.3f ms\n", ms);
    return 0;
}

int split(const std::string& file, const std::string& folder) {
    gui::app::App app;
    if (!open_in(app, file)) return 1;
    const engine::DocId id = app.tabs.front().doc_id;
    const auto t0 = Clock::now();
    auto parts = app.engine.split_at(id, engine::SplitEvery{1});
    if (!parts) {
        std::fprintf(stderr, "split: %s\n", parts.error().message().c_str());
        return 1;
    }
    std::set<std::string> used;
    const auto files = gui::edits::split_file_names(*parts, "part", {}, used);
    const double split_ms = ms_since(t0);
    const auto t1 = Clock::now();
    if (auto written = gui::edits::write_named_files(folder, files); !written) {
        std::fprintf(stderr, "write %s: %s\n", written.error().name.c_str(), written.error().reason.c_str());
        return 1;
    }
    std::printf("%.3f ms (split %.3f ms, write %.3f ms, %zu files)\n", split_ms + ms_since(t1), split_ms,
                ms_since(t1), files.size());
    return 0;
}

int extract(const std::string& file, std::size_t n) {
    gui::app::App app;
    if (!open_in(app, file)) return 1;
    std::vector<std::size_t> pages(std::min(n, app.tabs.front().page_count));
    for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
    app.tabs.front().select_pages(pages);
    const auto t0 = Clock::now();
    gui::app::extract_pages(app, gui::app::ExtractChoice{});
    gui::app::finish_all_jobs(app);  // the pages are written and opened on jobs
    const double ms = ms_since(t0);
    if (app.tabs.size() != 2) {
        std::fprintf(stderr, "extract: %s\n", app.toast.value_or("").c_str());
        return 1;
    }
    std::printf("%.3f ms\n", ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "save") return save(argv[2], argv[3]);
    if (argc == 4 && mode == "split") return split(argv[2], argv[3]);
    if (argc == 4 && mode == "extract") return extract(argv[2], std::strtoull(argv[3], nullptr, 10));
    std::fprintf(stderr, "usage: bench_edits save FILE COPY | split FILE FOLDER | extract FILE N\n");
    return 2;
}
