// links: zt_engine zt_render zt_base
// The picture under a dragged added item for bench/move_preview.sh: a text item is added
// to page 1 of FILE, then, as a press on it does, the document is copied, the copy saved
// without the item and page 1 of it drawn at 96 dpi by a one-worker pool.
//   bench_move_preview FILE    prints the best of five presses in seconds and the size
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench_engine_document.hpp"
#include "zantorel/engine/added_item_preview.hpp"
#include "zantorel/render/pool.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc != 2) return std::fprintf(stderr, "usage: bench_move_preview FILE\n"), 2;
    engine::Engine eng;
    const std::optional<engine::DocId> id = bench::open_file(eng, argv[1]);
    if (!id) return 1;
    engine::AddedText text;
    text.text = "A text item to move";
    text.rect = {72, 600, 300, 640};
    text.size = 12;
    if (auto added = eng.apply_edit(*id, engine::edits::AddTextItem{0, engine::AddedItem(text)}); !added)
        return std::fprintf(stderr, "add: %s\n", added.error().message().c_str()), 1;
    const std::size_t item = eng.document(*id)->added_items().items.size() - 1;
    double best = 1e9;
    std::uint32_t width = 0, height = 0;
    for (int run = 0; run < 5; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        std::optional<engine::TextEditSnapshot> snapshot = eng.document(*id)->text_edit_snapshot();
        if (!snapshot) return std::fprintf(stderr, "no snapshot\n"), 1;
        auto copy = engine::page_without_added_item(*snapshot, 0, item);
        if (!copy) return std::fprintf(stderr, "copy: %s\n", copy.error().c_str()), 1;
        render::RenderPool pool(copy->bytes, 1, copy->params);
        pool.submit({render::RasterRequest{0, 1, std::nullopt, 96.0f / 72.0f}});
        std::optional<render::RenderOutput> out;
        while (!(out = pool.poll())) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (out->error) return std::fprintf(stderr, "the page could not be drawn\n"), 1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        width = out->width, height = out->height;
    }
    std::printf("%.3f %u %u\n", best, width, height);
    return 0;
}
