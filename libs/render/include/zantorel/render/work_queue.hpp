// The queue between a render pool and its workers: the requester's wish list,
// what is pending, what is in flight, and a bounded cache of finished results.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zantorel/render/types.hpp"

namespace zantorel::render {

// A validity flag attached to a result: the result counts only while it is true.
using ValidityFlag = std::shared_ptr<std::atomic<bool>>;

inline ValidityFlag new_flag(bool value) { return std::make_shared<std::atomic<bool>>(value); }

// Bytes charged for a result in the cache.
std::uint64_t result_size(const RenderOutput& output);

class WorkQueue {
public:
    static constexpr std::uint64_t byte_budget = 33554432;
    static constexpr std::uint64_t max_results = 32;

    // Makes `wanted` (most urgent first) the wish list; returns the requests in
    // flight that are no longer wanted.
    std::vector<RasterRequest> replace_wanted(const std::vector<RasterRequest>& wanted);
    std::optional<RasterRequest> next_request();
    bool still_wanted(const RasterRequest& request);
    void finish_request(const RasterRequest& request);
    void requeue(const RasterRequest& request);
    // Stores a worker's result, waiting for room; returns true when the queue is closed.
    bool store(RenderOutput output, const std::vector<ValidityFlag>& flags);
    void store_first(RenderOutput output);
    std::optional<RenderOutput> take();
    void close();

    // Observers for tests and diagnostics.
    std::size_t pending_count();
    std::size_t in_flight_count();
    std::size_t result_count();
    std::uint64_t result_bytes();
    bool closed();

private:
    struct Entry {
        RenderOutput output;
        std::vector<ValidityFlag> flags;
        std::uint64_t size = 0;
    };
    static bool all_valid(const std::vector<ValidityFlag>& flags);
    std::size_t position(const RasterRequest& r) const;
    void requeue_locked(const RasterRequest& request);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<RasterRequest> pending_;
    std::deque<Entry> results_;
    std::unordered_map<RasterRequest, std::size_t, RasterRequestHash> wanted_;
    std::unordered_set<RasterRequest, RasterRequestHash> in_flight_;
    std::uint64_t result_bytes_ = 0;
    bool closed_ = false;
};

}  // namespace zantorel::render
