// links: zt_engine zt_gui_recovery
// The autosave's work on one document, timed inside the process after the document is
// open and one page turned, the way the window's autosave does it:
//   bench_autosave FILE FOLDER     the part the frame does (the engine lists the
//                                  documents due and takes their save snapshot), then
//                                  the part the job does (the snapshot's bytes and the
//                                  recovery store writing them and their metadata into
//                                  FOLDER); best of three, each after one more turn
// Prints "frame F ms, job J ms, total T ms, snapshot B bytes".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/recovery/store.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int fail(const char* what, const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", what, error.c_str());
    return 1;
}

struct Turn {
    double frame_ms = 0;
    double job_ms = 0;
    std::size_t bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_autosave FILE FOLDER\n");
        return 2;
    }
    engine::Engine eng;
    auto id = eng.open(engine::OpenRequest::file(argv[1]));
    if (!id) return fail("open", id.error().message());
    const gui::recovery::RecoveryStore store(argv[2]);
    Turn best{1e300, 1e300, 0};
    for (int turn = 0; turn < 3; ++turn) {
        if (auto edited = eng.apply_edit(*id, engine::edits::RotatePages{{1}, 90}); !edited)
            return fail("edit", edited.error().message());
        const auto t0 = Clock::now();
        std::vector<engine::RecoveryPieces> due = engine::recovery_pieces_due(eng);
        const double frame_ms = ms_since(t0);
        if (due.size() != 1) return fail("autosave", "the turned document is not due");
        const auto t1 = Clock::now();
        auto bytes = due.front().current_pieces();
        if (!bytes) return fail("snapshot", bytes.error().message());
        const std::string key = gui::recovery::snapshot_key(0, static_cast<std::uint64_t>(::getpid()), id->value);
        const engine::RecoverySnapshot& listed = due.front().snapshot;
        const gui::recovery::RecoveryMeta meta{key, listed.name, listed.path, 0, listed.encrypted};
        if (auto written = store.write_snapshot(meta, *bytes); !written)
            return fail("write", written.error().message());
        const double job_ms = ms_since(t1);
        if (frame_ms + job_ms < best.frame_ms + best.job_ms) best = {frame_ms, job_ms, bytes->size()};
    }
    std::printf("frame %.1f ms, job %.1f ms, total %.1f ms, snapshot %zu bytes\n", best.frame_ms, best.job_ms,
                best.frame_ms + best.job_ms, best.bytes);
    return 0;
}
