// links: zt_measure zt_cos zt_base
// The snapping geometry and the snap search, timed inside the process:
//   bench_measure geometry FILE PAGE     opening FILE and building the snapping geometry of
//                                        PAGE (from 1); prints the build's milliseconds and
//                                        the geometry's counts
//   bench_measure snap FILE PAGE N TOL   N snaps at points spread over the page's drawing
//                                        with tolerance TOL; prints p50, p99 and the worst
//                                        call in milliseconds
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/measure/snap.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::optional<measure::SnapGeometry> geometry_of(const std::string& file, std::size_t page, double* build_ms) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), std::nullopt;
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::fprintf(stderr, "open: %s\n", doc.error().message().c_str()), std::nullopt;
    const auto t0 = Clock::now();
    auto geometry = measure::page_snap_geometry(*doc, page - 1);
    if (build_ms) *build_ms = ms_since(t0);
    if (!geometry) return std::fprintf(stderr, "geometry: %s\n", geometry.error().message().c_str()), std::nullopt;
    return std::move(*geometry);
}

int geometry(const std::string& file, std::size_t page) {
    double ms = 0;
    const auto g = geometry_of(file, page, &ms);
    if (!g) return 1;
    std::printf("%.3f ms\n", ms);
    std::fprintf(stderr, "%zu segments, %zu points, truncated %s\n", g->segments.size(), g->point_count(),
                 g->truncated ? "yes" : "no");
    return 0;
}

int snaps(const std::string& file, std::size_t page, int n, double tolerance) {
    const auto g = geometry_of(file, page, nullptr);
    if (!g || g->segments.empty()) return std::fprintf(stderr, "no geometry\n"), 1;
    // Points near the drawing: along the segments, nudged off them.
    std::vector<double> times;
    times.reserve(n);
    std::srand(58);
    std::size_t hits = 0;
    for (int i = 0; i < n; ++i) {
        const measure::SnapSegment& s = g->segments[std::size_t(std::rand()) % g->segments.size()];
        const double t = std::rand() / double(RAND_MAX);
        const measure::Point p{s.x0 + t * (s.x1 - s.x0) + tolerance * 0.3, s.y0 + t * (s.y1 - s.y0) - tolerance * 0.2};
        const auto t0 = Clock::now();
        const auto hit = g->snap(p, tolerance, measure::SnapOptions{});
        times.push_back(ms_since(t0));
        if (hit && *hit) ++hits;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[std::min(times.size() - 1, std::size_t(q * times.size()))]; };
    std::printf("p50 %.4f ms, p99 %.4f ms, worst %.4f ms over %d snaps of %zu segments (%zu hits)\n", at(0.5), at(0.99),
                times.back(), n, g->segments.size(), hits);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "geometry" && argc == 4) return geometry(argv[2], std::strtoull(argv[3], nullptr, 10));
    if (command == "snap" && argc == 6)
        return snaps(argv[2], std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]), std::atof(argv[5]));
    std::fputs("usage: bench_measure geometry FILE PAGE | snap FILE PAGE N TOLERANCE\n", stderr);
    return 2;
}
