#include "zantorel/render/work_queue.hpp"

#include <algorithm>
#include <limits>

#include "zantorel/base/util.hpp"

namespace zantorel::render {

using base::saturating_add;
using base::saturating_mul;

std::uint64_t result_size(const RenderOutput& o) {
    std::uint64_t size = saturating_add(144, saturating_mul(4, o.pixels.size() / 4));
    if (o.error) size = saturating_add(size, o.error->size());
    if (o.text) {
        const PageText& t = *o.text;
        size = saturating_add(size, 72);
        size = saturating_add(size, saturating_mul(80, t.glyphs.size()));
        size = saturating_add(size, saturating_mul(4, t.lines.size()));
        size = saturating_add(size, t.space_before.size());
        for (const auto& g : t.glyphs) size = saturating_add(size, g.text.size());
    }
    return size;
}

bool WorkQueue::all_valid(const std::vector<ValidityFlag>& flags) {
    return std::ranges::all_of(flags, [](const ValidityFlag& f) { return !f || f->load(); });
}

std::size_t WorkQueue::position(const RasterRequest& r) const {
    auto it = wanted_.find(r);
    return it == wanted_.end() ? std::numeric_limits<std::size_t>::max() : it->second;
}

std::vector<RasterRequest> WorkQueue::replace_wanted(const std::vector<RasterRequest>& wanted) {
    std::vector<RasterRequest> cancelled;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return {};
        std::vector<RasterRequest> list;
        std::unordered_map<RasterRequest, std::size_t, RasterRequestHash> positions;
        for (const auto& r : wanted) {
            if (positions.emplace(r, list.size()).second) list.push_back(r);
        }
        std::erase_if(results_, [&](const Entry& e) { return !positions.contains(e.output.request); });
        result_bytes_ = 0;
        std::unordered_set<RasterRequest, RasterRequestHash> finished;
        for (const auto& e : results_) {
            result_bytes_ = saturating_add(result_bytes_, e.size);
            finished.insert(e.output.request);
        }
        for (const auto& r : in_flight_)
            if (!positions.contains(r)) cancelled.push_back(r);
        wanted_ = std::move(positions);
        pending_.clear();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!in_flight_.contains(*it) && !finished.contains(*it)) pending_.push_back(*it);
    }
    cv_.notify_all();
    return cancelled;
}

std::optional<RasterRequest> WorkQueue::next_request() {
    std::lock_guard lock(mutex_);
    if (closed_ || results_.size() >= max_results || result_bytes_ >= byte_budget || pending_.empty())
        return std::nullopt;
    RasterRequest r = pending_.back();
    pending_.pop_back();
    in_flight_.insert(r);
    return r;
}

bool WorkQueue::still_wanted(const RasterRequest& request) {
    std::lock_guard lock(mutex_);
    if (closed_ || !wanted_.contains(request)) {
        in_flight_.erase(request);
        return false;
    }
    return true;
}

void WorkQueue::finish_request(const RasterRequest& request) {
    std::lock_guard lock(mutex_);
    in_flight_.erase(request);
}

void WorkQueue::requeue_locked(const RasterRequest& request) {
    in_flight_.erase(request);
    if (closed_ || !wanted_.contains(request)) return;
    if (std::ranges::find(pending_, request) != pending_.end()) return;
    std::size_t pos = position(request);
    // pending_ runs from the largest position (front) to the smallest (back).
    auto at = std::partition_point(pending_.begin(), pending_.end(),
                                   [&](const RasterRequest& r) { return position(r) > pos; });
    pending_.insert(at, request);
}

void WorkQueue::requeue(const RasterRequest& request) {
    {
        std::lock_guard lock(mutex_);
        requeue_locked(request);
    }
    cv_.notify_all();
}

bool WorkQueue::store(RenderOutput output, const std::vector<ValidityFlag>& flags) {
    std::unique_lock lock(mutex_);
    const std::uint64_t size = result_size(output);
    for (;;) {
        if (closed_) {
            in_flight_.erase(output.request);
            return true;
        }
        if (!wanted_.contains(output.request)) {
            in_flight_.erase(output.request);
            return false;
        }
        if (!all_valid(flags)) {
            requeue_locked(output.request);
            lock.unlock();
            cv_.notify_all();
            return false;
        }
        if (results_.size() < max_results &&
            (results_.empty() || saturating_add(result_bytes_, size) <= byte_budget)) {
            in_flight_.erase(output.request);
            result_bytes_ = saturating_add(result_bytes_, size);
            results_.push_back(Entry{std::move(output), flags, size});
            lock.unlock();
            cv_.notify_all();
            return false;
        }
        cv_.wait_for(lock, std::chrono::nanoseconds(25000000));
    }
}

void WorkQueue::store_first(RenderOutput output) {
    {
        std::lock_guard lock(mutex_);
        in_flight_.erase(output.request);
        if (closed_ || !wanted_.contains(output.request)) return;
        const std::uint64_t size = result_size(output);
        while (!results_.empty() &&
               (results_.size() >= max_results || saturating_add(result_bytes_, size) > byte_budget)) {
            Entry last = std::move(results_.back());
            results_.pop_back();
            result_bytes_ = result_bytes_ >= last.size ? result_bytes_ - last.size : 0;
            requeue_locked(last.output.request);
        }
        result_bytes_ = saturating_add(result_bytes_, size);
        results_.push_front(Entry{std::move(output), {}, size});
    }
    cv_.notify_all();
}

std::optional<RenderOutput> WorkQueue::take() {
    std::optional<RenderOutput> found;
    {
        std::lock_guard lock(mutex_);
        while (!results_.empty()) {
            auto best = results_.begin();
            std::size_t best_pos = position(best->output.request);
            for (auto it = std::next(results_.begin()); it != results_.end(); ++it) {
                std::size_t p = position(it->output.request);
                if (p < best_pos) {
                    best = it;
                    best_pos = p;
                }
            }
            Entry e = std::move(*best);
            results_.erase(best);
            result_bytes_ = result_bytes_ >= e.size ? result_bytes_ - e.size : 0;
            bool wanted = wanted_.contains(e.output.request);
            if (wanted && all_valid(e.flags)) {
                found = std::move(e.output);
                break;
            }
            if (wanted) requeue_locked(e.output.request);
        }
    }
    cv_.notify_all();
    return found;
}

void WorkQueue::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        pending_.clear();
        wanted_.clear();
        results_.clear();
        result_bytes_ = 0;
    }
    cv_.notify_all();
}

std::size_t WorkQueue::pending_count() {
    std::lock_guard lock(mutex_);
    return pending_.size();
}
std::size_t WorkQueue::in_flight_count() {
    std::lock_guard lock(mutex_);
    return in_flight_.size();
}
std::size_t WorkQueue::result_count() {
    std::lock_guard lock(mutex_);
    return results_.size();
}
std::uint64_t WorkQueue::result_bytes() {
    std::lock_guard lock(mutex_);
    return result_bytes_;
}
bool WorkQueue::closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace zantorel::render
