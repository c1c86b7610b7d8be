// links: zt_gui_pagetools zt_engine
// The page tools' share of a frame, timed inside the process on the interface's own
// functions (no window):
//   bench_pagetools measure FILE PAGE FRAMES   the measuring tool's frame over a drawn page
//                                              while the pointer moves across it, with
//                                              snapping on and off; prints p50 and p99 of
//                                              each in microseconds, their p99 ratio and how
//                                              often the page geometry was collected
//   bench_pagetools select FRAMES              a page tile's selection input and overlay
//                                              with 1,000 objects selected and with none;
//                                              prints p50 and p99 of each and the selected
//                                              p99's share of a 16.7 ms frame (with none
//                                              there is next to nothing to do, so no ratio)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zantorel/base/util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/pagetools/measure.hpp"
#include "zantorel/gui/pagetools/objects.hpp"
#include "zantorel/gui/settings/words.hpp"

using namespace zantorel;
using namespace zantorel::gui;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double p50 = 0;
    double p99 = 0;
};

Figures percentiles(std::vector<double> us) {
    std::ranges::sort(us);
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    return {at(0.5), at(0.99)};
}

template <class F>
Figures time_frames(int frames, F&& frame) {
    std::vector<double> us;
    us.reserve(frames);
    for (int i = 0; i < frames; ++i) {
        const auto t0 = Clock::now();
        frame(i);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return percentiles(std::move(us));
}

int measure_frames(const std::string& file, std::size_t page, int frames) {
    auto bytes = base::read_file(file);
    if (!bytes) return std::fprintf(stderr, "%s\n", bytes.error().c_str()), 1;
    engine::Engine engine;
    auto id = engine.open(
        engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, base::SharedBytes(std::move(*bytes)), std::nullopt));
    if (!id) return std::fprintf(stderr, "open: %s\n", id.error().message().c_str()), 1;
    const engine::OpenDocument& doc = *engine.document(*id);
    if (page == 0 || page > doc.summary().pages.size()) return std::fprintf(stderr, "no page %zu\n", page), 1;
    const engine::PageRecord& record = doc.summary().pages[page - 1];
    render::PageGeometry geometry;
    geometry.page_box = {static_cast<float>(record.box.x0), static_cast<float>(record.box.y0),
                         static_cast<float>(record.box.x1), static_cast<float>(record.box.y1)};
    geometry.size = {static_cast<float>(record.width), static_cast<float>(record.height)};
    geometry.rotation = static_cast<std::uint16_t>(((record.rotation % 360) + 360) % 360);
    const float w = geometry.size[0], h = geometry.size[1];
    const pagetools::MeasurePage drawn{page - 1, &geometry, canvas::DrawnPage{{{0, 0}, {w * 1.5f, h * 1.5f}}, w, h, 0}};

    auto run = [&](bool snapping, int* collected) {
        pagetools::MeasureState state;
        state.snap_to_drawing = snapping;
        std::optional<edits::QueuedEdit> pending;
        // One vertex placed, then the pointer sweeps the page row by row.
        pagetools::measure_page_frame(state, pending, doc, drawn, pagetools::MeasureKind::Perimeter,
                                      settings::Unit::Millimetres, "bench",
                                      {.hover = Vec2{w * 0.75f, h * 0.75f}, .clicked = true});
        const void* last = nullptr;
        *collected = 0;
        return time_frames(frames, [&](int i) {
            const float x = static_cast<float>((i * 7) % 997) / 997 * w * 1.5f;
            const float y = static_cast<float>((i * 13) % 991) / 991 * h * 1.5f;
            pagetools::measure_page_frame(state, pending, doc, drawn, pagetools::MeasureKind::Perimeter,
                                          settings::Unit::Millimetres, "bench", {.hover = Vec2{x, y}});
            // A fresh collection brings a new segment list.
            const void* now = state.snapping && state.snapping->result ? state.snapping->result->segments.data() : nullptr;
            if (now && now != last) {
                last = now;
                ++*collected;
            }
        });
    };
    int collected_on = 0, collected_off = 0;
    const Figures off = run(false, &collected_off);
    const Figures on = run(true, &collected_on);
    std::printf("snapping on  p50 %.1f us  p99 %.1f us\n", on.p50, on.p99);
    std::printf("snapping off p50 %.1f us  p99 %.1f us\n", off.p50, off.p99);
    std::printf("p99 ratio %.2f (aim <= 1.5); geometry collected %d time(s) in %d frames\n",
                on.p99 / std::max(off.p99, 1e-3), collected_on, frames);
    return 0;
}

// 1,000 objects on one page of 600 x 800 points.
class ManyObjects final : public pagetools::PageObjectSource {
public:
    std::vector<pagetools::PageObject> objects;
    ManyObjects() {
        for (std::uint64_t i = 0; i < 1000; ++i) {
            const double x = static_cast<double>(i % 40) * 15, y = static_cast<double>(i / 40) * 30;
            objects.push_back({pagetools::ObjectKind::Text, i, "t" + std::to_string(i), std::nullopt,
                               {x, y, x + 12, y + 20}});
        }
    }
    std::uint64_t revision() const override { return 1; }
    pagetools::PageObjects page_objects(std::size_t) const override { return objects; }
    std::expected<measure::Point, std::string> page_move_delta(std::size_t, double dx, double dy) const override {
        return measure::Point{dx, dy};
    }
    std::expected<std::vector<std::array<double, 4>>, std::string> page_images(std::size_t) const override {
        return std::vector<std::array<double, 4>>{};
    }
};

int select_frames(int frames) {
    ManyObjects source;
    render::PageGeometry geometry;
    geometry.page_box = {0, 0, 600, 800};
    geometry.size = {600, 800};
    const std::vector<render::PageGeometry> pages{geometry};
    const Rect rect{{0, 0}, {600, 800}};
    const pagetools::ObjectTile tile{0, canvas::DrawnPage{rect, 600, 800, 0}, pages, rect, rect};
    std::size_t painted = 0;
    auto run = [&](bool selected) {
        pagetools::ObjectSelection selection;
        if (selected) {
            // Taken at the source's revision: a selection of another revision is cleared by its sync.
            selection.revision = source.revision();
            selection.present = true;
            selection.objects = source.objects;
        }
        edits::TypedInput typed;
        std::optional<pagetools::ImageSelection> image;
        std::size_t current = 0;
        std::optional<edits::QueuedEdit> pending;
        FrameInput input;
        painted = 0;
        const Figures f = time_frames(frames, [&](int i) {
            selection.sync(source, true, input);
            const Vec2 at{static_cast<float>(i % 600), static_cast<float>((i * 3) % 800)};
            pagetools::object_selection_input(tile, {at, false, false, false, false}, source,
                                              {selection, {&typed, &image}, current, pending});
            painted += pagetools::selection_overlay(selection, tile).objects.size();
        });
        return f;
    };
    const Figures none = run(false);
    const Figures many = run(true);
    // Every frame of the selected run drew the whole selection: else it timed something else.
    if (painted != source.objects.size() * static_cast<std::size_t>(frames)) {
        std::fprintf(stderr, "the selection's overlay drew %zu objects in %d frames, not %zu a frame\n", painted, frames,
                     source.objects.size());
        return 1;
    }
    std::printf("1000 selected p50 %.1f us  p99 %.1f us\n", many.p50, many.p99);
    std::printf("none selected p50 %.2f us  p99 %.2f us\n", none.p50, none.p99);
    std::printf("1000 selected p99 %.1f us = %.2f %% of a 16.7 ms frame\n", many.p99, many.p99 / 167);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "measure" && argc == 5) return measure_frames(argv[2], std::strtoul(argv[3], nullptr, 10), std::atoi(argv[4]));
    if (what == "select" && argc == 3) return select_frames(std::atoi(argv[2]));
    std::fprintf(stderr, "usage: bench_pagetools measure FILE PAGE FRAMES | select FRAMES\n");
    return 2;
}
