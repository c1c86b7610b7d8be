// links: zt_engine zt_gui_redact
// Finding text to redact and adding a batch of redaction marks through the engine, as
// the window's "Find text and redact" job and its "Mark for redaction" edit do, for
// bench/redact_marks.sh to time as a whole process.
//
// usage: bench_redact_marks search FILE PHRASE   every page searched for PHRASE: prints
//                                                the number of matches
//        bench_redact_marks mark FILE N OUT      N marks spread over the pages added as
//                                                one batch, the file saved to OUT
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "bench_engine_document.hpp"
#include "zantorel/engine/redaction_search.hpp"
#include "zantorel/gui/redact/redaction.hpp"

using namespace zantorel;

namespace {

using bench::open_file;

int search(engine::Engine& eng, engine::DocId id, const char* phrase) {
    engine::RedactionTerms terms;
    terms.terms.emplace_back(phrase);
    auto found = engine::find_redaction_matches(engine::redaction_search_source(*eng.document(id)), terms);
    if (!found) {
        std::fprintf(stderr, "search: cancelled\n");
        return 1;
    }
    std::printf("%llu matches\n", static_cast<unsigned long long>(gui::redact_ui::match_count(*found)));
    return 0;
}

// N marks laid out in rows of eight small boxes down each page, as many a page as needed.
std::vector<engine::PageMatches> spread_marks(std::uint64_t pages, std::uint64_t n) {
    std::vector<engine::PageMatches> out;
    const std::uint64_t per_page = (n + pages - 1) / pages;
    for (std::uint64_t page = 0; page < pages && n > 0; ++page) {
        engine::PageMatches matches{page, {}};
        for (std::uint64_t i = 0; i < std::min(per_page, n); ++i) {
            const double x = 40.0 + static_cast<double>(i % 8) * 60.0;
            const double y = 700.0 - static_cast<double>(i / 8) * 20.0;
            matches.matches.push_back({engine::MatchQuad{x, y + 12, x + 50, y + 12, x, y, x + 50, y}});
        }
        n -= matches.matches.size();
        out.push_back(std::move(matches));
    }
    return out;
}

int mark(engine::Engine& eng, engine::DocId id, std::uint64_t n, const char* out) {
    const std::uint64_t pages = eng.document(id)->summary().pages.size();
    auto edit = gui::redact_ui::text_marks_edit(gui::redact_ui::RedactionProperties{}, spread_marks(pages, n), "Bench");
    if (!edit) return 1;
    if (auto done = eng.apply_edit(id, std::move(*edit)); !done) {
        std::fprintf(stderr, "mark: %s\n", done.error().message().c_str());
        return 1;
    }
    auto bytes = eng.save_bytes(id, engine::SaveMode::Incremental);
    if (!bytes) {
        std::fprintf(stderr, "save: %s\n", bytes.error().message().c_str());
        return 1;
    }
    if (auto written = base::write_file_atomic(out, bytes->view()); !written) {
        std::fprintf(stderr, "write %s failed\n", out);
        return 1;
    }
    std::printf("%llu marks on %llu pages\n", static_cast<unsigned long long>(n), static_cast<unsigned long long>(pages));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_redact_marks search FILE PHRASE | mark FILE N OUT\n");
        return 2;
    }
    const std::string mode = argv[1];
    engine::Engine eng;
    const auto id = open_file(eng, argv[2]);
    if (!id) return 1;
    if (mode == "search") return search(eng, *id, argv[3]);
    if (mode == "mark" && argc >= 5) return mark(eng, *id, std::strtoull(argv[3], nullptr, 10), argv[4]);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
