// links: zt_engine zt_annot
// The comment layer's heavy paths, timed inside the process after opening:
//   bench_comments highlights FILE OUT N   N highlights on page 1 in one batch edit, then
//                                          the saved bytes written to OUT
//   bench_comments lists FILE              the comment list and the link list
//   bench_comments open FILE               opening through the engine, and the share of it
//                                          the display copy takes
// Each prints the time in milliseconds (open: the opening, then the display copy step).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zantorel/annot/links.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int highlights(const std::string& file, const std::string& out, int n) {
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file(file));
    if (!id) return std::fprintf(stderr, "open: %s\n", id.error().message().c_str()), 1;
    const auto t0 = Clock::now();
    engine::edits::Batch batch{"Highlights", {}};
    for (int i = 0; i < n; ++i) {
        const double y = 700 - (i % 60) * 10, x = 72 + (i / 60) * 5;
        annot::CommentKind kind = annot::CommentKind::TextMarkup{annot::MarkupKind::Highlight,
                                                                 {{x, y + 8, x + 200, y + 8, x, y, x + 200, y}}};
        batch.edits.push_back(engine::edits::AddComment{
            annot::NewComment{annot::CommentStyle::for_kind(kind), "", "bench", std::move(kind), 0}});
    }
    if (auto applied = engine.apply_edit(*id, std::move(batch)); !applied)
        return std::fprintf(stderr, "edit: %s\n", applied.error().message().c_str()), 1;
    auto bytes = engine.save_bytes(*id, engine::SaveMode::Incremental);
    if (!bytes) return std::fprintf(stderr, "save: %s\n", bytes.error().message().c_str()), 1;
    const double ms = ms_since(t0);
    if (!base::write_file_atomic(out, bytes->view())) return 1;
    std::printf("%.3f ms\n", ms);
    return 0;
}

int lists(const std::string& file) {
    auto bytes = base::read_file(file);
    if (!bytes) return 1;
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return 1;
    const auto t0 = Clock::now();
    const std::size_t comments = annot::list_comments(*doc).size();
    const std::size_t links = annot::list_links(*doc).size();
    const double ms = ms_since(t0);
    std::fprintf(stderr, "%zu comments, %zu links\n", comments, links);
    std::printf("%.3f ms\n", ms);
    return 0;
}

int open(const std::string& file) {
    engine::Engine engine;
    const auto t0 = Clock::now();
    auto id = engine.open(engine::OpenRequest::file(file));
    const double opening = ms_since(t0);
    if (!id) return 1;
    annot::AppearanceCache cache;
    const auto t1 = Clock::now();
    (void)annot::display_copy(engine.document(*id)->editor()->document, cache);
    const double display = ms_since(t1);
    std::printf("%.3f ms\n%.3f ms\n", opening, display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "highlights" && argc == 5) return highlights(argv[2], argv[3], std::atoi(argv[4]));
    if (command == "lists" && argc == 3) return lists(argv[2]);
    if (command == "open" && argc == 3) return open(argv[2]);
    std::fputs("usage: bench_comments highlights FILE OUT N | lists FILE | open FILE\n", stderr);
    return 2;
}
