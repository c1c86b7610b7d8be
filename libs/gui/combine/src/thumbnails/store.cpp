#include <algorithm>
#include <cmath>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::combine {

bool ThumbnailSize::requestable() const { return std::isfinite(scale) && scale > 0; }

std::uint32_t round_up_to_16(double side) {
    constexpr double largest = std::numeric_limits<std::uint32_t>::max();
    // A product a rounding error above a whole number (768 / 792 × 792) stays that number,
    // so that the long side keeps to its 768 pixels.
    double whole = std::ceil(std::max(side - 1e-3, 1.0));
    if (!(whole >= 0)) whole = 0;
    if (whole > largest) whole = largest;
    const std::uint64_t value = static_cast<std::uint64_t>(whole);
    const std::uint64_t rounded = (value + 15) / 16 * 16;
    return rounded > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                               : static_cast<std::uint32_t>(rounded);
}

ThumbnailSize thumbnail_size(float page_width, float page_height, float shown_width, float shown_height,
                             float pixels_per_point, float long_side) {
    const float fitted = std::min(shown_width * pixels_per_point / page_width, shown_height * pixels_per_point / page_height);
    const float capped = long_side / std::max(page_width, page_height);
    ThumbnailSize size;
    size.scale = std::min(fitted, capped);
    size.width = round_up_to_16(static_cast<double>(page_width) * size.scale);
    size.height = round_up_to_16(static_cast<double>(page_height) * size.scale);
    return size;
}

std::string status_text(const ThumbnailStatus& status) {
    struct Text {
        std::string operator()(const StatusNone&) const { return "None"; }
        std::string operator()(const StatusPending&) const { return "Pending"; }
        std::string operator()(const StatusReady& r) const {
            return "Ready { page: " + std::to_string(r.page) + ", width: " + std::to_string(r.width) +
                   ", height: " + std::to_string(r.height) + " }";
        }
        std::string operator()(const StatusFailed& f) const { return "Failed(" + base::debug_string(f.message) + ")"; }
    };
    return std::visit(Text{}, status);
}

namespace {

struct Entry {
    canvas::TextureHandle texture;
    std::optional<std::string> failure;
    FullKey full;
    std::uint64_t last_used = 0;
    std::uint64_t pixel_bytes = 0;
    std::pair<float, float> used{1, 1};  // the part of the texture the picture fills
};

struct Job {
    std::unique_ptr<ThumbnailPool> pool;
    CacheKey key;
    FullKey full;
    std::uint64_t request = 0;
    Password password;
};

// A pool whose picture was taken, kept for the next page of the same file.
struct Parked {
    std::unique_ptr<ThumbnailPool> pool;
    const void* bytes = nullptr;
    Password password;
    double since = 0;
};

bool wanted(const KeepTest& keep, const CacheKey& key, const PageIdentity& page) {
    const std::optional<PageIdentity> want = keep(key);
    return want && *want == page;
}

std::string size_text(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "\u00d7" + std::to_string(height);
}

}  // namespace

struct ThumbnailStore::Impl {
    PoolMaker maker;
    std::map<CacheKey, Entry> cache;
    std::vector<ThumbnailRequest> queue;
    std::vector<Job> jobs;
    std::vector<Parked> parked;
    std::vector<std::unique_ptr<ThumbnailPool>> retiring;
    std::uint64_t frame = 0;
    std::uint64_t requests = 0;
    std::size_t taken_last_poll = 0;

    void retire(std::unique_ptr<ThumbnailPool> pool) {
        if (!pool) return;
        pool->finish();
        retiring.push_back(std::move(pool));
    }
    bool job_renders_on_caller() const {
        return std::ranges::any_of(jobs, [](const Job& j) { return j.pool->renders_on_caller(); });
    }

    void prune(const KeepTest& keep);
    struct Intake {
        std::size_t left = 0;
        bool caller_polled = false;
    };
    Intake take_finished(const ThumbnailServices& services);
    void store_result(Job& job, PoolAnswer& answer, bool counted, const ThumbnailServices& services,
                      std::uint64_t& taken_bytes);
    bool start_requests(const KeepTest& keep, double now, bool caller_polled);
    void keep_within_memory();
};

void ThumbnailStore::Impl::prune(const KeepTest& keep) {
    std::erase_if(cache, [&](const auto& item) { return !wanted(keep, item.first, item.second.full.page); });
    for (auto it = jobs.begin(); it != jobs.end();) {
        if (wanted(keep, it->key, it->full.page)) {
            ++it;
            continue;
        }
        retire(std::move(it->pool));
        it = jobs.erase(it);
    }
}

void ThumbnailStore::Impl::store_result(Job& job, PoolAnswer& answer, bool counted, const ThumbnailServices& services,
                                        std::uint64_t& taken_bytes) {
    Entry entry;
    entry.full = job.full;
    entry.last_used = frame;
    const auto own_failure = std::ranges::find_if(answer.failures, [&](const auto& f) { return f.first == job.request; });
    std::uint32_t limit = job.key == kPreviewKey ? kPreviewSideLimit : kCardSideLimit;
    if (services.max_texture_side > 0) limit = std::min(limit, services.max_texture_side);
    if (!counted) {
        entry.failure = own_failure != answer.failures.end() ? own_failure->second : "the page wasn't drawn";
    } else {
        const PoolRaster& raster = *answer.raster;
        const std::uint64_t area = static_cast<std::uint64_t>(raster.width) * raster.height;
        if (raster.width == 0 || raster.height == 0 || raster.width > limit || raster.height > limit) {
            entry.failure = "the thumbnail came back " + size_text(raster.width, raster.height) + " pixels";
        } else if (area > std::numeric_limits<std::uint64_t>::max() / 4) {
            entry.failure = "the thumbnail is too large";
        } else if (raster.pixels.size() != area * 4) {
            entry.failure = "the thumbnail came back incomplete";
        } else {
            // The texture's sides are whole multiples of 16: the picture fills its top left
            // corner and the rest stays white.
            const std::uint32_t tw = round_up_to_16(raster.width), th = round_up_to_16(raster.height);
            const std::string name = "combine-thumb-" + std::to_string(job.key.source) + "-" + std::to_string(job.key.page);
            if (tw == raster.width && th == raster.height) {
                entry.texture = services.textures->create(name, tw, th, raster.pixels);
            } else {
                std::vector<std::uint8_t> padded(std::size_t(tw) * th * 4, 0xFF);
                for (std::uint32_t y = 0; y < raster.height; ++y)
                    std::copy_n(raster.pixels.begin() + std::ptrdiff_t(y) * raster.width * 4, std::size_t(raster.width) * 4,
                                padded.begin() + std::ptrdiff_t(y) * tw * 4);
                entry.texture = services.textures->create(name, tw, th, padded);
            }
            if (entry.texture) {
                entry.used = {static_cast<float>(raster.width) / static_cast<float>(tw),
                              static_cast<float>(raster.height) / static_cast<float>(th)};
                entry.pixel_bytes = std::uint64_t(tw) * th * 4;
                taken_bytes += entry.pixel_bytes;
            } else {
                entry.failure = "the thumbnail couldn't be made into a texture";
            }
        }
    }
    cache[job.key] = std::move(entry);
}

ThumbnailStore::Impl::Intake ThumbnailStore::Impl::take_finished(const ThumbnailServices& services) {
    Intake intake;
    if (!services.textures) return intake;
    std::uint64_t taken_bytes = 0;
    for (std::size_t i = 0; i < jobs.size() && intake.left < kTakenPerFrame && taken_bytes < kTakenBytesPerFrame;) {
        Job& job = jobs[i];
        const bool on_caller = job.pool->renders_on_caller();
        if (on_caller && intake.caller_polled) {
            ++i;
            continue;
        }
        intake.caller_polled = intake.caller_polled || on_caller;
        PoolAnswer answer = job.pool->poll();
        const bool counted = answer.raster && answer.raster->request == job.request;
        const bool failed_here =
            std::ranges::any_of(answer.failures, [&](const auto& f) { return f.first == job.request; });
        // A failure of this very render ends the job too: waiting on would leave the card
        // pending for good.
        if (!counted && !failed_here && !on_caller) {
            ++i;
            continue;
        }
        Job done = std::move(job);
        jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
        ++intake.left;
        store_result(done, answer, counted, services, taken_bytes);
        if (answer.failures.empty() && counted && done.pool->busy_workers() <= 1 && parked.size() < kParkedPools) {
            Parked keep{std::move(done.pool), done.full.page.bytes, done.password, services.now};
            parked.push_back(std::move(keep));
        } else {
            retire(std::move(done.pool));
        }
    }
    return intake;
}

// Starts the queued requests within the thread budget; true when some were dropped for
// want of room.
bool ThumbnailStore::Impl::start_requests(const KeepTest& keep, double now, bool caller_polled) {
    std::vector<ThumbnailRequest> taken = std::exchange(queue, {});
    if (taken.size() >= 2) {
        auto rank = [](const ThumbnailRequest& r) { return r.key == kPreviewKey ? 0 : r.visible ? 1 : 2; };
        std::ranges::stable_sort(taken, {}, rank);
    }
    std::erase_if(retiring, [](const std::unique_ptr<ThumbnailPool>& p) { return p->threads_stopping() == 0; });
    std::size_t budget = 0;
    for (const auto& pool : retiring) budget += pool->threads_stopping();
    for (const Job& job : jobs) budget += job.pool->busy_workers();
    for (const Parked& p : parked) budget += p.pool->busy_workers();
    if (caller_polled || job_renders_on_caller()) budget = kThumbnailThreads;
    for (ThumbnailRequest& request : taken) {
        if (!wanted(keep, request.key, request.full.page)) continue;
        if (std::ranges::any_of(jobs, [&](const Job& j) { return j.key == request.key; })) continue;
        if (auto it = cache.find(request.key); it != cache.end() && it->second.full == request.full) continue;
        // A parked pool of the same bytes and password serves any of their pages: the
        // file is parsed once for all the cards of an expanded row.
        const bool caller_busy = job_renders_on_caller();
        auto reusable = std::ranges::find_if(parked, [&](const Parked& p) {
            return p.bytes == request.full.page.bytes && p.password == request.password &&
                   (!p.pool->renders_on_caller() || !caller_busy);
        });
        std::unique_ptr<ThumbnailPool> pool;
        if (reusable != parked.end()) {
            pool = std::move(reusable->pool);
            parked.erase(reusable);
        } else if (budget + 1 <= kThumbnailThreads && maker) {
            pool = maker(request.pdf, request.password);
            if (!pool) continue;
            budget += 1;
        } else {
            if (!parked.empty()) {
                retire(std::move(parked.front().pool));
                parked.erase(parked.begin());
            }
            return true;
        }
        if (pool->renders_on_caller()) budget = kThumbnailThreads;
        const std::uint64_t number = ++requests;
        pool->submit(request.full.page.page, number, request.scale);
        jobs.push_back(Job{std::move(pool), request.key, request.full, number, request.password});
    }
    (void)now;
    return false;
}

void ThumbnailStore::Impl::keep_within_memory() {
    std::uint64_t total = 0;
    for (const auto& [key, entry] : cache) total += entry.pixel_bytes;
    if (total <= kCachedBytes) return;
    std::vector<std::pair<std::uint64_t, CacheKey>> candidates;
    for (const auto& [key, entry] : cache)
        if (entry.pixel_bytes > 0 && entry.last_used != frame && key != kPreviewKey)
            candidates.emplace_back(entry.last_used, key);
    std::ranges::sort(candidates);
    for (const auto& [used, key] : candidates) {
        if (total <= kCachedBytes) break;
        auto it = cache.find(key);
        total -= it->second.pixel_bytes;
        cache.erase(it);
    }
}

ThumbnailStore::ThumbnailStore(PoolMaker maker) : impl_(std::make_unique<Impl>()) { impl_->maker = std::move(maker); }
ThumbnailStore::~ThumbnailStore() = default;
ThumbnailStore::ThumbnailStore(ThumbnailStore&&) noexcept = default;
ThumbnailStore& ThumbnailStore::operator=(ThumbnailStore&&) noexcept = default;

void ThumbnailStore::set_pool_maker(PoolMaker maker) { impl_->maker = std::move(maker); }

ThumbnailLookup ThumbnailStore::lookup(const CacheKey& key, const FullKey& full) {
    auto it = impl_->cache.find(key);
    if (it == impl_->cache.end()) return ThumbnailPending{};
    Entry& entry = it->second;
    if (entry.full == full) {
        entry.last_used = impl_->frame;
        if (entry.texture) return ThumbnailReady{entry.texture.get(), entry.used.first, entry.used.second};
        if (entry.failure) return ThumbnailFailed{*entry.failure};
        return ThumbnailPending{};
    }
    if (entry.full.page == full.page) {
        entry.last_used = impl_->frame;
        if (entry.failure && !entry.texture) return ThumbnailFailed{*entry.failure};
        return ThumbnailPending{entry.texture.get(), entry.used.first, entry.used.second};
    }
    return ThumbnailPending{};
}

void ThumbnailStore::request(ThumbnailRequest request) { impl_->queue.push_back(std::move(request)); }

void ThumbnailStore::poll(const ThumbnailServices& services, const KeepTest& keep) {
    Impl& s = *impl_;
    s.prune(keep);
    std::erase_if(s.parked, [&](Parked& p) {
        if (services.now - p.since < kParkedSeconds) return false;
        s.retire(std::move(p.pool));
        return true;
    });
    const Impl::Intake intake = s.take_finished(services);
    s.taken_last_poll = intake.left;
    const bool starved = s.start_requests(keep, services.now, intake.caller_polled);
    s.keep_within_memory();
    if (Repainter* r = services.repainter) {
        if (intake.left > 0 || s.job_renders_on_caller()) r->request_repaint();
        else if (!s.jobs.empty()) r->request_repaint_after(std::chrono::milliseconds(16));
        else if (starved) r->request_repaint_after(std::chrono::milliseconds(100));
        else if (!s.parked.empty()) r->request_repaint_after(std::chrono::seconds(2));
    }
    ++s.frame;
}

ThumbnailStatus ThumbnailStore::status(const CacheKey& key) const {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    if (auto it = impl_->cache.find(key); it != impl_->cache.end()) {
        const Entry& entry = it->second;
        if (entry.texture)
            return StatusReady{entry.full.page.page, std::min(entry.texture->width(), largest),
                               std::min(entry.texture->height(), largest)};
        if (entry.failure) return StatusFailed{*entry.failure};
    }
    if (std::ranges::any_of(impl_->jobs, [&](const Job& j) { return j.key == key; })) return StatusPending{};
    return StatusNone{};
}

void ThumbnailStore::cancel_all() {
    Impl& s = *impl_;
    s.cache.clear();
    s.queue.clear();
    for (Job& job : s.jobs) s.retire(std::move(job.pool));
    s.jobs.clear();
    for (Parked& p : s.parked) s.retire(std::move(p.pool));
    s.parked.clear();
}

std::size_t ThumbnailStore::running() const { return impl_->jobs.size(); }
std::size_t ThumbnailStore::parked() const { return impl_->parked.size(); }
std::size_t ThumbnailStore::retiring() const { return impl_->retiring.size(); }
std::uint64_t ThumbnailStore::cached_bytes() const {
    std::uint64_t total = 0;
    for (const auto& [key, entry] : impl_->cache) total += entry.pixel_bytes;
    return total;
}
std::uint64_t ThumbnailStore::frame() const { return impl_->frame; }
std::size_t ThumbnailStore::taken_last_poll() const { return impl_->taken_last_poll; }

}  // namespace zantorel::gui::combine
