// The page pictures of the Combine Files grid and of its page preview: a cache of
// finished textures, the requests the cards append while they draw, the renders
// running (each in a render pool of its own with one worker), pools kept warm for the
// next page of the same file, and pools that are stopping. Once a frame, before the
// view draws, `poll` drops what the list no longer wants, takes a bounded number of
// finished pictures, starts renders within a budget of three threads, keeps the
// textures under 32 MiB and asks for the frames that keep the work moving.
// Interface thread only; the pools' workers run elsewhere.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/canvas/raster_source.hpp"
#include "zantorel/gui/combine/password.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::combine {

// (source key, page): rows of one source share their pictures.
struct CacheKey {
    std::uint64_t source = 0;
    std::uint64_t page = 0;
    friend auto operator<=>(const CacheKey&, const CacheKey&) = default;
};
// Where the page preview keeps its picture, whatever page it shows.
inline constexpr CacheKey kPreviewKey{std::numeric_limits<std::uint64_t>::max(), 0};

// Which picture of which bytes: the buffer's identity (not its contents), the row's
// generation and the page. A cached picture serves while these match.
struct PageIdentity {
    const void* bytes = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t page = 0;
    friend bool operator==(const PageIdentity&, const PageIdentity&) = default;
};
struct FullKey {
    PageIdentity page;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const FullKey&, const FullKey&) = default;
};

// The pixel size of a picture and the scale to render it at, from the page's size in
// points, the size it is shown at in points and the display's pixels per point: never
// more than 768 pixels on the long side, each side a multiple of 16.
struct ThumbnailSize {
    float scale = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool requestable() const;  // the scale is a positive finite number
};
inline constexpr float kThumbnailLongSide = 768;
ThumbnailSize thumbnail_size(float page_width, float page_height, float shown_width, float shown_height,
                             float pixels_per_point, float long_side = kThumbnailLongSide);
// A side in pixels rounded up to the next multiple of 16 (the largest value on overflow).
std::uint32_t round_up_to_16(double side);

struct ThumbnailRequest {
    base::SharedBytes pdf;
    CacheKey key;
    FullKey full;
    Password password;
    float scale = 0;
    bool visible = false;
};

// What a card finds: a ready texture, a failure, or pending with an older picture of
// the same page at another size (drawn stretched until the new one comes).
// A texture's sides are multiples of 16; the picture fills the part (0, 0) to (u, v).
struct ThumbnailReady {
    const canvas::Texture* texture = nullptr;
    float u = 1, v = 1;
};
struct ThumbnailFailed {
    std::string message;
};
struct ThumbnailPending {
    const canvas::Texture* older = nullptr;
    float u = 1, v = 1;
};
using ThumbnailLookup = std::variant<ThumbnailReady, ThumbnailFailed, ThumbnailPending>;

// What the control channel reports of a key.
struct StatusNone {};
struct StatusPending {};
struct StatusReady {
    std::uint64_t page = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
struct StatusFailed {
    std::string message;
};
using ThumbnailStatus = std::variant<StatusNone, StatusPending, StatusReady, StatusFailed>;
// "None", "Pending", "Ready { page: 0, width: 128, height: 160 }", "Failed(\"…\")".
std::string status_text(const ThumbnailStatus& status);

// What a render pool answers to one poll.
struct PoolRaster {
    std::uint64_t request = 0;  // the request number it was asked under
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, premultiplied, rows top first
};
struct PoolAnswer {
    std::optional<PoolRaster> raster;
    // Failures the workers reported since the last poll, with the request they were for.
    std::vector<std::pair<std::uint64_t, std::string>> failures;
};

// One render pool of one file, as the store drives it.
class ThumbnailPool {
public:
    virtual ~ThumbnailPool() = default;
    virtual void submit(std::uint64_t page, std::uint64_t request, float scale) = 0;
    virtual PoolAnswer poll() = 0;
    // Worker threads still running (counted under the pool's lock).
    virtual std::size_t busy_workers() = 0;
    // No worker thread could be started: the pool draws inside `poll`.
    virtual bool renders_on_caller() const = 0;
    // Tells the workers to stop; the threads may take a while to end.
    virtual void finish() = 0;
    // After `finish`: the threads that have not ended yet.
    virtual std::size_t threads_stopping() = 0;
};
using PoolMaker = std::function<std::unique_ptr<ThumbnailPool>(const base::SharedBytes& pdf, const Password& password)>;
// Pools over the render library: one worker each, the row's password handed over as the
// shared secret.
PoolMaker render_pool_maker();

// What a poll uses of the frame around it.
struct ThumbnailServices {
    double now = 0;  // the toolkit's clock, seconds
    std::uint32_t max_texture_side = 0;  // 0: no limit of the device known
    canvas::TextureFactory* textures = nullptr;
    Repainter* repainter = nullptr;
};
// The page the list still wants under a cache key, or none.
using KeepTest = std::function<std::optional<PageIdentity>(const CacheKey&)>;

inline constexpr std::size_t kThumbnailThreads = 3;
inline constexpr std::size_t kTakenPerFrame = 4;
inline constexpr std::uint64_t kTakenBytesPerFrame = 8ull << 20;
inline constexpr std::uint64_t kCachedBytes = 32ull << 20;
inline constexpr std::size_t kParkedPools = 3;
inline constexpr double kParkedSeconds = 2.0;
inline constexpr std::uint32_t kCardSideLimit = 1536;
inline constexpr std::uint32_t kPreviewSideLimit = 2048;

class ThumbnailStore {
public:
    explicit ThumbnailStore(PoolMaker maker = render_pool_maker());
    ~ThumbnailStore();
    ThumbnailStore(ThumbnailStore&&) noexcept;
    ThumbnailStore& operator=(ThumbnailStore&&) noexcept;

    ThumbnailLookup lookup(const CacheKey& key, const FullKey& full);
    void request(ThumbnailRequest request);
    void poll(const ThumbnailServices& services, const KeepTest& keep);
    ThumbnailStatus status(const CacheKey& key) const;
    void cancel_all();

    // For diagnostics and tests.
    std::size_t running() const;
    std::size_t parked() const;
    std::size_t retiring() const;
    std::uint64_t cached_bytes() const;
    std::uint64_t frame() const;
    // Pictures taken in the last poll, pools drawing on the interface thread polled in it.
    std::size_t taken_last_poll() const;
    void set_pool_maker(PoolMaker maker);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zantorel::gui::combine
