// links: zt_render zt_base
// bench_render FILE FIRST LAST DPI sync|pool [WORKERS]
// ZT_BENCH_RENDER_TIME_LIMIT_S sets the pool's time limit for a page (for runs under valgrind).
// Draws pages FIRST..LAST (counted from 1) at DPI through one synchronous page
// renderer or through a render pool, and prints the wall time in seconds.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "zantorel/base/util.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/pool.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_render FILE FIRST LAST DPI sync|pool [WORKERS]\n");
        return 2;
    }
    auto data = base::read_file(argv[1]);
    if (!data) {
        std::fprintf(stderr, "%s\n", data.error().c_str());
        return 1;
    }
    const long first = std::atol(argv[2]), last = std::atol(argv[3]);
    const float scale = static_cast<float>(std::atof(argv[4]) / 72.0);
    const std::string mode = argv[5];
    base::SharedBytes bytes(std::move(*data));

    std::vector<render::RasterRequest> requests;
    for (long p = first; p <= last; ++p) {
        render::RasterRequest r;
        r.page = static_cast<std::uint64_t>(p - 1);
        r.scale = scale;
        requests.push_back(r);
    }
    std::size_t failures = 0;
    auto start = std::chrono::steady_clock::now();
    if (mode == "sync") {
        render::PageRenderer renderer(bytes, {});
        for (const auto& r : requests)
            if (renderer.render_page(r).error) ++failures;
    } else {
        std::size_t workers = argc > 6 ? std::strtoul(argv[6], nullptr, 10) : 0;
        if (workers == 0) {
            std::size_t par = std::thread::hardware_concurrency();
            if (par == 0) par = 4;
            workers = std::min<std::size_t>(8, std::max<std::size_t>(2, par)) - 1;
        }
        // Under an instruction counter every page takes many times longer: a job past the
        // pool's time limit would have its worker retired and the page drawn again.
        render::PoolOptions options;
        if (const char* limit = std::getenv("ZT_BENCH_RENDER_TIME_LIMIT_S"))
            options.time_limit = std::chrono::seconds(std::strtol(limit, nullptr, 10));
        render::RenderPool pool(bytes, workers, {}, options);
        // Woken when a page is ready, as the window's frame loop is, rather than polling
        // on a timer (whose wake-ups take processor time from the workers).
        std::mutex mutex;
        std::condition_variable ready;
        std::uint64_t wakes = 0;
        pool.set_result_waker([&] {
            const std::lock_guard lock(mutex);
            ++wakes;
            ready.notify_one();
        });
        pool.submit(requests);
        std::size_t got = 0;
        std::uint64_t seen = 0;
        while (got < requests.size()) {
            if (auto out = pool.poll()) {
                ++got;
                if (out->error) ++failures;
                continue;
            }
            std::unique_lock lock(mutex);
            // A result can come without a wake (a failed job): look again now and then.
            ready.wait_for(lock, std::chrono::milliseconds(5), [&] { return wakes != seen; });
            seen = wakes;
        }
        pool.set_result_waker({});
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A page that failed to draw was not timed: no figure, and a failure the caller sees.
    if (failures) {
        std::fprintf(stderr, "%zu pages failed\n", failures);
        return 1;
    }
    std::printf("%.3f\n", secs);
    return 0;
}
