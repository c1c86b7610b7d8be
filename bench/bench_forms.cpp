// links: zt_forms zt_cos zt_base
// Reads the form field model of a PDF again and again after opening it once; prints
// the fields and widgets found and the best time of one read (every form operation
// starts with such a read).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "zantorel/base/util.hpp"
#include "zantorel/forms/model.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_forms FILE [READS]\n");
        return 2;
    }
    const int reads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    auto bytes = base::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        std::fprintf(stderr, "%s\n", doc.error().message().c_str());
        return 1;
    }
    double best = 1e9, first = 0;
    std::size_t fields = 0, widgets = 0;
    for (int i = 0; i < reads; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const forms::Form form = forms::read_form(*doc);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (i == 0) first = seconds;
        best = std::min(best, seconds);
        fields = form.fields.size();
        widgets = 0;
        for (const forms::FormField& f : form.fields) widgets += f.widgets.size();
    }
    std::printf("fields %zu widgets %zu first-read %.4f s best-read %.4f s (of %d)\n", fields, widgets, first, best,
                reads);
    return 0;
}
