// links: zt_gui_app
// The settings record with ten custom stamps of 4 MiB each: its JSON text built from the
// App, and that text written atomically to a file. The text is also written to OUT for the
// peer run. Prints the best of RUNS in milliseconds: building, writing.
//
// usage: bench_settings OUT [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Ten stamps of 4 MiB of varied bytes, so that their Base64 text is not one repeated run.
void add_stamps(gui::app::App& app) {
    for (int i = 0; i < 10; ++i) {
        std::string bytes(gui::settings::kCustomStampLimit, '\0');
        std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(i);
        for (char& c : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x);
        }
        gui::settings::CustomStamp stamp;
        stamp.category = "Bench";
        stamp.name = "Stamp " + std::to_string(i);
        stamp.file = "/stamps/" + std::to_string(i) + ".pdf";
        stamp.page = 1;
        stamp.data = base::SharedBytes::copy_of(std::string_view(bytes));
        app.custom_stamps.push_back(std::move(stamp));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_settings OUT [RUNS]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    gui::app::App app;
    add_stamps(app);

    double build_best = 1e300, write_best = 1e300;
    std::string text;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        text = gui::app::settings_to_json(app);
        build_best = std::min(build_best, milliseconds_since(start));
        const auto write_start = Clock::now();
        if (auto written = base::write_file_atomically(out, base::as_bytes(text)); !written) {
            std::fprintf(stderr, "bench_settings: %s\n", written.error().message().c_str());
            return 1;
        }
        write_best = std::min(write_best, milliseconds_since(write_start));
    }
    std::printf("%.3f %.3f %zu\n", build_best, write_best, text.size());
    return 0;
}
