// The pages' content streams compressed on a thread beside the writing of the pages
// (some tens of kilobytes a page, hundreds of pages for a long form): each page refers to
// an object number its stream is stored under once compressed. Without a thread the
// streams are compressed as they come.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::xfa {

class PageContents {
public:
    PageContents() {
        try {
            worker_ = std::thread([this] { compress_queued(); });
        } catch (...) {
            // No thread to be had: add compresses each stream itself.
        }
    }
    ~PageContents() { stop(); }
    PageContents(const PageContents&) = delete;
    PageContents& operator=(const PageContents&) = delete;

    // The content of the stream stored under `id`.
    void add(cos::ObjectId id, std::string content) {
        if (!worker_.joinable()) {
            done_.emplace_back(id, compressed(content));
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            queued_.emplace_back(id, std::move(content));
        }
        wake_.notify_one();
    }
    // Every stream added, compressed and stored in the order added.
    void store(cos::Document& document) {
        stop();
        for (auto& [id, stream] : done_) document.set_object(id.number, id.generation, cos::Object::stream(std::move(stream)));
        done_.clear();
    }

private:
    static cos::Stream compressed(const std::string& content) { return cos::Stream::new_flate({}, base::as_bytes(content)); }

    void compress_queued() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closed_ || !queued_.empty(); });
            if (queued_.empty()) return;
            std::pair<cos::ObjectId, std::string> next = std::move(queued_.front());
            queued_.pop_front();
            lock.unlock();
            cos::Stream stream = compressed(next.second);
            lock.lock();
            done_.emplace_back(next.first, std::move(stream));
        }
    }
    void stop() {
        if (!worker_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<cos::ObjectId, std::string>> queued_;
    std::vector<std::pair<cos::ObjectId, cos::Stream>> done_;  // the worker's until it is joined
    bool closed_ = false;
    std::thread worker_;
};

}  // namespace zantorel::xfa
