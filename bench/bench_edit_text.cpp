// links: zt_edit zt_content zt_cos zt_base
// Page text runs and run replacement for bench/edit_text.sh:
//   bench_edit_text runs FILE           read_text_runs on every page; prints the runs found
//   bench_edit_text densest FILE        the page (from 1) with the most runs
//   bench_edit_text replace FILE PAGE OUT
//                                       the longest run of the page (from 1) given its own
//                                       words in reverse order, then a save into OUT
#include <cstdio>
#include <string>

#include "bench_document.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace {

namespace edit = zantorel::edit;

std::string reversed_words(const std::string& text) {
    std::string out;
    const auto words = zantorel::base::split_at_any(text, " ");
    for (auto it = words.rbegin(); it != words.rend(); ++it) {
        if (!out.empty()) out += ' ';
        out += *it;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    auto doc = zantorel::bench::open_document(argv[2]);
    if (!doc) return std::fprintf(stderr, "bench_edit_text: cannot open %s\n", argv[2]), 1;
    const std::size_t pages = zantorel::content::list_pages(*doc).size();
    if (mode == "runs" || mode == "densest") {
        std::size_t total = 0, most = 0, densest = 0;
        for (std::size_t i = 0; i < pages; ++i) {
            auto runs = edit::read_text_runs(*doc, i);
            if (!runs) return std::fprintf(stderr, "bench_edit_text: %s\n", runs.error().message().c_str()), 1;
            total += runs->size();
            if (runs->size() > most) most = runs->size(), densest = i;
        }
        if (mode == "runs") std::printf("%zu runs on %zu pages\n", total, pages);
        else std::printf("%zu %zu\n", densest + 1, most);
        return 0;
    }
    if (mode == "replace" && argc == 5) {
        const std::size_t page = std::stoul(argv[3]) - 1;
        auto runs = edit::read_text_runs(*doc, page);
        if (!runs || runs->empty()) return 1;
        std::size_t longest = 0;
        for (std::size_t i = 0; i < runs->size(); ++i)
            if ((*runs)[i].text.size() > (*runs)[longest].text.size()) longest = i;
        auto note = edit::replace_run_text(*doc, page, longest, reversed_words((*runs)[longest].text));
        if (!note) return std::fprintf(stderr, "bench_edit_text: %s\n", note.error().message().c_str()), 1;
        auto bytes = doc->save(zantorel::cos::SaveOptions::defaults());
        if (!bytes) return 1;
        return zantorel::base::write_file_atomic(argv[4], *bytes) ? 0 : 1;
    }
    return 2;
}
