// links: zt_print tavrin_print zt_content zt_cos zt_base
// bench_print plan FILE    plan_print_sheets over every page of FILE on US Letter, as the
//                          print dialog's preview calls it: 16 pages per sheet, then 400 %
//                          posters; for each prints "LAYOUT SHEETS MEDIAN_US BEST_US" of 101 runs
// bench_print read FILE    read_print_ready_pdf of FILE (a print-ready PDF), timed inside the
//                          process after the file is read; prints "SHEETS MEDIAN_MS BEST_MS" of 21 runs
// bench_print turn FILE OUT
//                          the job's PDF of FILE (a print-ready PDF) with every sheet turned a
//                          quarter turn: read_print_ready_pdf and write_job_pdf, timed inside the
//                          process after the file is read; writes the job's PDF to OUT and prints
//                          "SHEETS MEDIAN_MS BEST_MS" of 11 runs
// bench_print send FILE PRINTER
//                          send_to_printer of FILE (a print-ready PDF) to PRINTER through CUPS, as the
//                          print dialog calls it with the bytes in memory, timed up to the hand-off;
//                          prints "MEDIAN_MS BEST_MS" of 5 runs (5 jobs are left in the queue)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tavrin/print/sheets/job_writer.hpp"
#include "tavrin/print/sheets/reader.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/print/planning.hpp"
#include "zantorel/print/printing.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

// Median and best of the runs, in microseconds; `work` returns a count to print.
template <class Work>
std::pair<double, double> timed(int runs, Work work, std::size_t& count) {
    std::vector<double> us;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        count = work();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us.front()};
}

int plan(const std::string& file) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::fprintf(stderr, "%s\n", doc.error().message().c_str()), 1;
    std::vector<content::Size> sizes;
    for (const auto& page : content::list_pages(*doc)) sizes.push_back(content::page_display_size(page.dict, *doc));

    print::PrintOptions options;
    for (std::uint64_t i = 0; i < sizes.size(); ++i) options.pages.push_back(i);
    print::PosterLayout poster;
    poster.tile_percent = 400;
    poster.cut_marks = true;
    const std::vector<std::pair<const char*, print::SheetLayout>> layouts = {
        {"16-up", print::pages_per_sheet_layout(16)}, {"poster-400", print::SheetLayout{poster}}};
    for (const auto& [name, layout] : layouts) {
        options.layout = layout;
        std::size_t sheets = 0;
        const auto [median, best] = timed(101, [&] {
            auto planned = print::plan_print_sheets(sizes, options);
            return planned ? planned->size() : 0;
        }, sheets);
        std::printf("%s %zu %.1f %.1f\n", name, sheets, median, best);
    }
    return 0;
}

int read(const std::string& file) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    const base::SharedBytes source(std::move(*bytes));
    std::size_t sheets = 0;
    const auto [median, best] = timed(21, [&] {
        auto ready = tavrin::print::read_print_ready_pdf(source);
        return ready ? ready->pages.size() : 0;
    }, sheets);
    std::printf("%zu %.2f %.2f\n", sheets, median / 1000, best / 1000);
    return 0;
}

int turn(const std::string& file, const std::string& out) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    const base::SharedBytes source(std::move(*bytes));
    base::ByteVec job;
    std::size_t sheets = 0;
    const auto [median, best] = timed(11, [&] {
        auto ready = tavrin::print::read_print_ready_pdf(source);
        if (!ready) return std::size_t{0};
        std::vector<tavrin::print::SheetPlacement> placements(ready->pages.size());
        for (std::size_t i = 0; i < placements.size(); ++i) {
            placements[i].sheet_index = i;
            placements[i].rotation = (ready->pages[i].rotation + 90) % 360;
        }
        auto written = tavrin::print::write_job_pdf(*ready, placements);
        if (!written) return std::size_t{0};
        job = std::move(*written);
        return placements.size();
    }, sheets);
    if (auto saved = base::write_file_atomic(out, job); !saved)
        return std::fprintf(stderr, "%s\n", saved.error().c_str()), 1;
    std::printf("%zu %.2f %.2f\n", sheets, median / 1000, best / 1000);
    return 0;
}

int send(const std::string& file, const std::string& printer) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    const base::SharedBytes source(std::move(*bytes));
    print::PrintJobSettings settings;
    settings.document_name = "bench.pdf";
    settings.printer = printer;
    std::size_t ok = 0;
    const auto [median, best] = timed(5, [&] {
        auto sent = print::send_to_printer(source, settings);
        if (!sent) std::fprintf(stderr, "%s\n", sent.error().message().c_str());
        return sent ? ++ok : ok;
    }, ok);
    if (ok != 5) return 1;
    std::printf("%.2f %.2f\n", median / 1000, best / 1000);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "plan") return plan(argv[2]);
    if (argc == 3 && command == "read") return read(argv[2]);
    if (argc == 4 && command == "turn") return turn(argv[2], argv[3]);
    if (argc == 4 && command == "send") return send(argv[2], argv[3]);
    std::fputs("usage: bench_print plan FILE | read FILE | turn FILE OUT | send FILE PRINTER\n", stderr);
    return 2;
}
