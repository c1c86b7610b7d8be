// The snapshot and "Fit visible": each renders one page off the frame, on a render pool
// of one worker with its time limit, and its result is applied in a later frame. A
// result whose tab was closed meanwhile is dropped; a newer request replaces an older one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <future>
#include <memory>
#include <optional>

#include "zantorel/engine/document.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::gui::app {

class App;

class PageRenderJobs {
public:
    enum class Kind : std::uint8_t { Snapshot, FitVisible };
    // Starts rendering `request` of the document for `kind`; a running job is dropped.
    void start(Kind kind, const engine::OpenDocument& doc, const render::RasterRequest& request);
    // Decodes a page's picture and puts its pixels on the clipboard, beside the frame; while
    // a copy runs, the newest picture asked for waits for it.
    void copy_picture(engine::PictureSource picture);
    // Takes finished renders and finished clipboard copies, once a frame.
    void take_results(App& app);
    bool running() const { return job_ != nullptr || copying_.valid() || picture_.valid(); }

private:
    struct Job {
        Kind kind = Kind::Snapshot;
        engine::DocId document;
        std::unique_ptr<render::RenderPool> pool;
    };
    using Copied = std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string>;
    void finish(App& app, const Job& job, const render::RenderOutput& out);
    static void take_copy(App& app, std::future<Copied>& copy, std::string_view done, std::string_view failed);
    std::unique_ptr<Job> job_;
    std::future<Copied> copying_;
    std::future<Copied> picture_;
    std::optional<engine::PictureSource> next_picture_;
};

// What a finished marquee or snapshot rectangle does with the active tool.
void finish_area(App& app, std::size_t index, const canvas::FinishedArea& area);
// "Copy Image" of the page's context menu: picture `image` of page `page` of the active
// tab's document, put on the clipboard as its pixels. Nothing happens when copying is
// refused (its toast), without the document, or when the page no longer has that image.
void copy_object_image(App& app, std::size_t page, std::size_t image);
// "view.fit_visible" for tab `index`; a failure is the message for the toast.
std::expected<void, std::string> fit_visible(App& app, std::size_t index);
// The pixels per point the snapshot uses: the window's, 2 without a toolkit context.
float snapshot_pixels_per_point(const App& app);

}  // namespace zantorel::gui::app
