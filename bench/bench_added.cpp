// links: zt_edit zt_content zt_cos zt_base
// Added items for bench/added.sh:
//   bench_added stamp IN OUT      one text item on every page, then an incremental save
//   bench_added find IN           the time of collect_added_items over the document and of
//                                 find_added_item on its last page, each the best of five
#include <chrono>
#include <cstdio>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/added.hpp"

namespace {

namespace edit = zantorel::edit;

std::optional<zantorel::cos::Document> open(const char* path) {
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return std::nullopt;
    auto doc = zantorel::cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::nullopt;
    return std::move(*doc);
}

template <class F>
double best_of_five(F&& f) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    auto doc = open(argv[2]);
    if (!doc) return std::fprintf(stderr, "bench_added: cannot open %s\n", argv[2]), 1;
    if (mode == "stamp" && argc == 4) {
        const std::size_t pages = zantorel::content::list_pages(*doc).size();
        for (std::size_t i = 0; i < pages; ++i) {
            edit::AddedText t;
            t.text = "Checked on page " + std::to_string(i + 1);
            t.rect = {72, 36, 400, 60};
            if (auto r = edit::add_added_item(*doc, i, t); !r)
                return std::fprintf(stderr, "bench_added: %s\n", r.error().message().c_str()), 1;
        }
        auto bytes = doc->save(zantorel::cos::SaveOptions::defaults());
        if (!bytes) return 1;
        return zantorel::base::write_file_atomic(argv[3], *bytes) ? 0 : 1;
    }
    if (mode == "find") {
        const std::size_t last = zantorel::content::list_pages(*doc).size() - 1;
        std::size_t found = 0;
        const double all = best_of_five([&] { found = edit::collect_added_items(*doc).items.size(); });
        const double one = best_of_five([&] { (void)edit::find_added_item(*doc, last, 0); });
        std::printf("%.6f %.6f %zu\n", all, one, found);
        return 0;
    }
    return 2;
}
