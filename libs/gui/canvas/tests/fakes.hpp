// Test doubles of the canvas's outside doors: a texture factory that records what it
// made, and a scripted raster source that queues like the render pool.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zantorel/gui/canvas/raster_source.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas::testing {

struct TextureRecord {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // kept only when the factory keeps pixels
};

class FakeTextureFactory;

struct FactoryBook {
    std::vector<TextureRecord> made;
    int live = 0;
    std::uint64_t next_id = 1;
    bool keep_pixels = false;
    bool freed_on_other_thread = false;
    std::thread::id owner = std::this_thread::get_id();
};

class FakeTexture final : public Texture {
public:
    FakeTexture(std::shared_ptr<FactoryBook> book, std::uint32_t w, std::uint32_t h)
        : Texture(w, h), book_(std::move(book)), id_(book_->next_id++) {
        ++book_->live;
    }
    ~FakeTexture() override {
        --book_->live;
        if (std::this_thread::get_id() != book_->owner) book_->freed_on_other_thread = true;
    }
    std::uint64_t toolkit_id() const override { return id_; }

private:
    std::shared_ptr<FactoryBook> book_;
    std::uint64_t id_;
};

class FakeTextureFactory final : public TextureFactory {
public:
    TextureHandle create(std::string_view name, std::uint32_t width, std::uint32_t height,
                         std::span<const std::uint8_t> rgba) override {
        TextureRecord record{std::string(name), width, height, {}};
        if (book->keep_pixels) record.pixels.assign(rgba.begin(), rgba.end());
        book->made.push_back(std::move(record));
        return std::make_unique<FakeTexture>(book, width, height);
    }
    int live() const { return book->live; }
    std::shared_ptr<FactoryBook> book = std::make_shared<FactoryBook>();
};

// A texture of a given size, made outside any intake (to fill caches in tests).
inline TextureHandle texture_of(FakeTextureFactory& f, std::uint32_t w, std::uint32_t h) {
    return std::make_unique<FakeTexture>(f.book, w, h);
}

// Answers requests as the render pool does: `submit` makes a new wish list, anything
// not finished and not yet taken is queued again; `poll` finishes the most urgent
// queued request (or hands out results that were made ready earlier).
class ScriptedSource final : public RasterSource {
public:
    // How a request is answered; the default draws a raster of the request's size.
    std::function<RenderResult(const RasterRequest&)> answer;
    // Requests that stay queued without finishing (slow pages).
    std::function<bool(const RasterRequest&)> holds;
    bool inline_source = false;
    bool announces = false;  // says when a page's pixels are ready, as the render pool does
    std::vector<std::vector<RasterRequest>> submissions;
    std::map<std::string, int> renders;  // by a text form of the request
    std::vector<RasterRequest> rendered;

    void submit(std::vector<RasterRequest> wanted) override {
        submissions.push_back(wanted);
        queue_.clear();
        for (const RasterRequest& r : wanted)
            if (std::ranges::find(queue_, r) == queue_.end() && !ready_for(r)) queue_.push_back(r);
        std::erase_if(ready_, [&](const RenderResult& x) { return std::ranges::find(wanted, x.request) == wanted.end(); });
    }
    std::optional<RenderResult> poll() override {
        if (!ready_.empty()) {
            RenderResult r = std::move(ready_.front());
            ready_.erase(ready_.begin());
            return r;
        }
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            if (holds && holds(*it)) continue;
            const RasterRequest r = *it;
            queue_.erase(it);
            rendered.push_back(r);
            return answer ? answer(r) : raster_for(r, 10, 10);
        }
        return std::nullopt;
    }
    bool runs_inline() const override { return inline_source; }
    bool wakes_on_result() const override { return announces; }

    // A result handed out at the next polls, whatever was submitted (a late result).
    void deliver(RenderResult r) { ready_.push_back(std::move(r)); }
    std::size_t queued() const { return queue_.size(); }
    int times_rendered(const RasterRequest& r) const {
        return static_cast<int>(std::ranges::count(rendered, r));
    }

    static RenderResult raster_for(const RasterRequest& r, std::uint32_t w, std::uint32_t h) {
        RenderResult out;
        out.request = r;
        out.width = w;
        out.height = h;
        out.pixels.assign(std::size_t{w} * h * 4, 0xff);
        return out;
    }

private:
    bool ready_for(const RasterRequest& r) const {
        return std::ranges::any_of(ready_, [&](const RenderResult& x) { return x.request == r; });
    }
    std::vector<RasterRequest> queue_;
    std::vector<RenderResult> ready_;
};

// A find state with its query, the last searched query, hits and current hit.
inline FindState find_state(std::string query, std::string searched = {}, std::vector<FindHit> hits = {},
                            std::optional<std::size_t> current = {}) {
    FindState f;
    f.query = std::move(query);
    f.searched_query = std::move(searched);
    f.hits = std::move(hits);
    f.current = current;
    return f;
}

// A page list of `n` pages of w x h points.
inline std::vector<PageGeometry> pages_of(std::size_t n, float w = 612, float h = 792) {
    std::vector<PageGeometry> pages(n);
    for (std::size_t i = 0; i < n; ++i) {
        pages[i].label = std::to_string(i + 1);
        pages[i].page_box = {0, 0, w, h};
        pages[i].size = {w, h};
    }
    return pages;
}

// A page text of one line per word, glyph by glyph, 10 points a glyph, lines 20 apart.
inline std::shared_ptr<const PageText> text_of(const std::vector<std::string>& lines_of_words) {
    auto t = std::make_shared<PageText>();
    std::uint32_t line = 0;
    for (const std::string& words : lines_of_words) {
        float x = 0;
        bool space = false;
        for (char c : words) {
            if (c == ' ') {
                space = true;
                x += 10;
                continue;
            }
            render::TextGlyph g;
            g.text = std::string(1, c);
            g.quad = render::quad_of_box({x, 100.0f + 20.0f * line, x + 10, 112.0f + 20.0f * line});
            t->glyphs.push_back(g);
            t->lines.push_back(line);
            t->space_before.push_back(space ? 1 : 0);
            space = false;
            x += 10;
        }
        ++line;
    }
    return t;
}

}  // namespace zantorel::gui::canvas::testing

namespace zantorel::gui::canvas {
// The tests name the doubles and helpers plainly.
using testing::FakeTextureFactory;
using testing::find_state;
using testing::pages_of;
using testing::ScriptedSource;
using testing::text_of;
using testing::texture_of;
using testing::TextureRecord;
}  // namespace zantorel::gui::canvas
