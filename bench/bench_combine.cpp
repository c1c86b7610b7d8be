// links: zt_engine zt_gui_combine
// Combining files as the Combine Files view does, for bench/combine.sh to time as a
// whole process.
//
// usage: bench_combine join OUT FILE...   the pages of every file, in order, as one PDF
//                                         (the view's combine job), written to OUT
//        bench_combine check FILE...      each file read and checked as adding it to the
//                                         view checks it: prints the pages counted
#include <cstdio>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/combine/checks.hpp"

using namespace zantorel;

namespace {

std::optional<base::SharedBytes> read_shared(const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return std::nullopt;
    }
    return base::SharedBytes(std::move(*bytes));
}

int join(const char* out, int count, char** files) {
    std::vector<engine::CombineInput> inputs;
    for (int i = 0; i < count; ++i) {
        auto bytes = read_shared(files[i]);
        if (!bytes) return 1;
        inputs.push_back({files[i], std::move(*bytes), std::nullopt});
    }
    engine::Engine eng;
    auto combined = eng.combine_files(inputs, {}, {});
    if (!combined) {
        std::fprintf(stderr, "combine: %s\n", combined.error().message().c_str());
        return 1;
    }
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    const bool written = std::fwrite(combined->data(), 1, combined->size(), f) == combined->size();
    return std::fclose(f) == 0 && written ? 0 : 1;
}

int check(int count, char** files) {
    std::uint64_t pages = 0;
    for (int i = 0; i < count; ++i) {
        auto bytes = read_shared(files[i]);
        if (!bytes) return 1;
        auto checked = gui::combine::check_combine_input(*bytes, {});
        if (!checked) {
            std::fprintf(stderr, "%s: %s\n", files[i], checked.error().text.value_or("needs a password").c_str());
            return 1;
        }
        pages += checked->page_count;
    }
    std::printf("%d files, %llu pages\n", count, static_cast<unsigned long long>(pages));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "join" && argc > 3) return join(argv[2], argc - 3, argv + 3);
    if (mode == "check" && argc > 2) return check(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: bench_combine join OUT FILE... | check FILE...\n");
    return 2;
}
