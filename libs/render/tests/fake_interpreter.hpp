// A page interpreter for tests: pages that draw a solid byte, crash or hang on demand.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <memory>
#include <thread>

#include "zantorel/render/interpreter.hpp"

namespace zantorel::render::fakes {

class FakeInterpreter : public PageInterpreter, public std::enable_shared_from_this<FakeInterpreter> {
public:
    std::uint64_t pages = 10;
    PageSize size{100.0f, 50.0f};
    std::set<std::uint64_t> crash_pages;
    std::set<std::uint64_t> hang_pages;  // draw until release() (cancel does not stop them)
    bool open_fails = false;
    bool open_hangs = false;  // opening waits until release()
    std::chrono::milliseconds lock_wait{0};  // each drawing first waits this long for the document
    std::atomic<int> opens{0};
    std::atomic<int> draws{0};
    std::atomic<int> hanging{0};
    std::atomic<int> drawn_without_comments{0};  // drawings asked to hide comments

    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        cv_.notify_all();
    }

    void wait_released() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return released_; });
    }

    std::expected<ParsedDocument, OpenFailure> open(const base::SharedBytes&, std::string_view) override;

    InterpreterSettings default_settings() override { return {}; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
};

class FakeDocument : public InterpretedDocument {
public:
    explicit FakeDocument(std::shared_ptr<FakeInterpreter> owner) : keep_(owner), owner_(*owner) {}

    std::uint64_t page_count() override { return owner_.pages; }
    std::expected<std::optional<PageSize>, std::string> page_size(std::uint64_t page, const DrawHooks*) override {
        if (page >= owner_.pages) return std::optional<PageSize>{};
        return std::optional<PageSize>(owner_.size);
    }
    std::unique_ptr<DrawingContext> new_drawing_context() override { return std::make_unique<DrawingContext>(); }
    std::expected<void, std::string> draw(DrawingContext&, std::uint64_t page, const InterpreterSettings& settings,
                                          const RenderSettings& render, std::span<std::uint8_t> pixels,
                                          const DrawHooks* hooks) override {
        ++owner_.draws;
        if (settings.comments_hidden) ++owner_.drawn_without_comments;
        if (owner_.lock_wait.count() > 0) {
            if (hooks && hooks->wait_begin) hooks->wait_begin();
            std::this_thread::sleep_for(owner_.lock_wait);
            if (hooks && hooks->wait_end) hooks->wait_end();
        }
        if (settings.warning_callback) {
            settings.warning_callback(0);
            settings.warning_callback(kWarningKindFont);
            settings.warning_callback(kWarningKindFont);
        }
        if (owner_.crash_pages.contains(page)) throw std::runtime_error("boom");
        if (owner_.hang_pages.contains(page)) {
            ++owner_.hanging;
            owner_.wait_released();
            --owner_.hanging;
        }
        if (settings.cancel && settings.cancel->load()) return std::unexpected(std::string("cancelled"));
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<std::uint8_t>(page);
            pixels[i + 1] = static_cast<std::uint8_t>(render.background[0] * 255.0f);
            pixels[i + 2] = static_cast<std::uint8_t>(render.offset_x);
            pixels[i + 3] = 255;
        }
        return {};
    }
    std::expected<std::optional<PageText>, std::string> extract_text(DrawingContext&, std::uint64_t page,
                                                                     const InterpreterSettings&) override {
        if (owner_.crash_pages.contains(page)) throw std::string("text boom");
        if (owner_.hang_pages.contains(page)) owner_.wait_released();
        if (page >= owner_.pages) return std::optional<PageText>{};
        PageText t;
        t.glyphs.push_back(TextGlyph{"p" + std::to_string(page)});
        t.lines.push_back(0);
        t.space_before.push_back(0);
        return std::optional<PageText>(std::move(t));
    }

private:
    std::shared_ptr<FakeInterpreter> keep_;
    FakeInterpreter& owner_;
};

inline std::expected<ParsedDocument, OpenFailure> FakeInterpreter::open(const base::SharedBytes&, std::string_view) {
    ++opens;
    if (open_hangs) wait_released();
    if (open_fails) return std::unexpected(OpenFailure::Unreadable);
    return std::make_shared<FakeDocument>(shared_from_this());
}

}  // namespace zantorel::render::fakes
