// links: zt_engine
// The engine's part of keeping the frame free, timed inside the process after the
// document is open:
//   bench_jobs rotate FILE PAGE        rotating one page (1-based): the edit with its
//                                      refresh, best of three turns
//   bench_jobs save FILE PAGE          rotates the page of a copy and saves it in place:
//                                      the save job (update written with fsync, read
//                                      back, applied), then a full rewrite written the
//                                      same way for comparison
//   bench_jobs split FILE DIR          the split job into single pages in DIR, with the
//                                      process's peak memory at the end
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/jobs.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the job on a runner and gives its result once it has ended.
engine::JobResult run(engine::JobOrder order) {
    engine::JobRunner runner;
    auto started = runner.start(std::move(order));
    if (!started) {
        std::fprintf(stderr, "job: %s\n", started.error().message().c_str());
        std::exit(1);
    }
    runner.wait_for_all();
    auto results = runner.take_finished();
    return std::move(results.front());
}

int fail(const char* what, const engine::EngineError& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.message().c_str());
    return 1;
}

int rotate(engine::Engine& eng, engine::DocId id, std::uint64_t page) {
    double best = 1e300;
    for (int turn = 0; turn < 3; ++turn) {
        const auto t0 = Clock::now();
        if (auto edited = eng.apply_edit(id, engine::edits::RotatePages{{page}, 90}); !edited)
            return fail("edit", edited.error());
        best = std::min(best, ms_since(t0));
    }
    std::printf("%.3f ms (edit and refresh, %llu pages)\n", best,
                static_cast<unsigned long long>(eng.document(id)->summary().page_count()));
    return 0;
}

int save(engine::Engine& eng, engine::DocId id, const std::string& path, std::uint64_t page) {
    if (auto edited = eng.apply_edit(id, engine::edits::RotatePages{{page}, 90}); !edited)
        return fail("edit", edited.error());
    const auto t0 = Clock::now();
    auto order = eng.save_job(id, engine::SaveMode::Incremental, path);
    if (!order) return fail("save", order.error());
    engine::JobResult result = run(std::move(*order));
    if (!result.outcome) return fail("save", result.outcome.error());
    if (auto finished = eng.finish_save(std::move(result)); !finished) return fail("save", finished.error());
    const double update_ms = ms_since(t0);
    // The full rewrite a save as of a damaged file would write, the same way.
    if (auto edited = eng.apply_edit(id, engine::edits::RotatePages{{page}, 90}); !edited)
        return fail("edit", edited.error());
    const auto t1 = Clock::now();
    auto full = eng.full_save_bytes(id);
    if (!full) return fail("full save", full.error());
    const std::string full_path = path + ".full.pdf";
    if (auto written = base::write_file_atomically(full_path, full->view()); !written) {
        std::fprintf(stderr, "full save: %s\n", written.error().message().c_str());
        return 1;
    }
    const double full_ms = ms_since(t1);
    std::printf("%.1f ms (update saved in place; full rewrite %.1f ms)\n", update_ms, full_ms);
    return 0;
}

int split(engine::Engine& eng, engine::DocId id, const std::string& folder) {
    const auto t0 = Clock::now();
    auto order = eng.split_job(id, engine::SplitEvery{1}, folder,
                              [](std::uint64_t first, std::uint64_t) { return "part-" + std::to_string(first) + ".pdf"; });
    if (!order) return fail("split", order.error());
    engine::JobResult result = run(std::move(*order));
    if (!result.outcome) return fail("split", result.outcome.error());
    const double ms = ms_since(t0);
    std::printf("%.1f ms (%zu files; peak memory %ld KiB)\n", ms,
                std::get<engine::WrittenFiles>(*result.outcome).paths.size(), peak_rss_kib());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_jobs rotate FILE PAGE | save FILE PAGE | split FILE DIR\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string file = argv[2];
    engine::Engine eng;
    auto id = eng.open(engine::OpenRequest::file(file));
    if (!id) return fail("open", id.error());
    if (mode == "split") return split(eng, *id, argv[3]);
    const std::uint64_t page = std::stoull(argv[3]);
    if (page == 0) return 2;
    if (mode == "rotate") return rotate(eng, *id, page - 1);
    if (mode == "save") return save(eng, *id, file, page - 1);
    return 2;
}
