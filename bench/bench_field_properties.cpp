// links: zt_forms zt_cos zt_base
// Field property edits on a large form: each call reads the whole field model, so
// the time of one call grows with the form. Opens the file once, then changes the
// tooltip and read-only flag of fields spread over the form, and prints the mean and
// best time of one call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_document.hpp"
#include "zantorel/forms/field_properties.hpp"
#include "zantorel/forms/model.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_field_properties FILE [CALLS]\n");
        return 2;
    }
    const std::size_t calls = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 50;
    std::optional<cos::Document> doc = bench::open_document(argv[1]);
    if (!doc) {
        std::fprintf(stderr, "%s: not a readable PDF\n", argv[1]);
        return 1;
    }
    const std::vector<forms::FormField> fields = forms::read_form_fields(*doc);
    if (fields.empty()) {
        std::fprintf(stderr, "the file has no form fields\n");
        return 1;
    }
    double total = 0, best = 1e9;
    for (std::size_t i = 0; i < calls; ++i) {
        const forms::FormField& field = fields[(i * fields.size()) / calls];
        forms::FieldPropertyEdit edit;
        edit.tooltip = "Tooltip " + std::to_string(i);
        edit.read_only = (i % 2) == 0;
        const auto t0 = std::chrono::steady_clock::now();
        const forms::FormResult<std::string> done = forms::update_field_properties(*doc, field.name, edit);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!done) {
            std::fprintf(stderr, "%s: %s\n", field.name.c_str(), done.error().message().c_str());
            return 1;
        }
        total += seconds;
        best = std::min(best, seconds);
    }
    std::printf("fields %zu calls %zu mean-call %.4f s best-call %.4f s\n", fields.size(), calls,
                total / static_cast<double>(calls), best);
    return 0;
}
