// links: zt_xfa zt_base
// An XDP file read as the form model reads it and laid out into pages: prints the pages,
// fields, measure steps, measure cache hits and texts placed with lines broken before.
// bench/xfa_layout.sh times it against xmllint.
#include <chrono>
#include <cstdio>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/xfa/layout.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/template.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_xfa_layout FILE.xdp\n", stderr);
        return 2;
    }
    const auto bytes = base::read_file(argv[1]);
    if (!bytes) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 1;
    const std::string text = base::to_string(*bytes);
    using clock = std::chrono::steady_clock;
    const auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto start = clock::now();
    const auto form = xfa::read_xfa_form(text);
    if (!form) return std::fprintf(stderr, "%s\n", form.error().message().c_str()), 1;
    const auto read = clock::now();
    xfa::LayoutCounters counters;
    const auto laid = xfa::lay_out_form(form->form_template, form->data ? &*form->data : nullptr, counters);
    if (!laid) return std::fprintf(stderr, "%s\n", laid.error().message().c_str()), 1;
    const auto done = clock::now();
    std::printf("read %.1f ms, layout %.1f ms: pages %zu fields %llu items %llu measure steps %llu cache hits %llu "
                "text reuses %llu\n",
                ms(read - start), ms(done - read), laid->pages.size(),
                static_cast<unsigned long long>(laid->field_count), static_cast<unsigned long long>(counters.items),
                static_cast<unsigned long long>(counters.measure_steps),
                static_cast<unsigned long long>(counters.measure_cache_hits),
                static_cast<unsigned long long>(counters.text_cache_hits));
    return 0;
}
