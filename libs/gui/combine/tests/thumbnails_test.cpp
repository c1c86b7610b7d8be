// The thumbnail store against a fake pool, clock and texture sink, and one render over
// the real render pool.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "combine_files.hpp"
#include "zantorel/gui/combine/checks.hpp"
#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::combine {
namespace {

// A pool the test finishes renders of by hand.
struct FakePoolLog {
    int made = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> submitted;  // (page, request)
};
class FakePool final : public ThumbnailPool {
public:
    FakePool(FakePoolLog& log, bool on_caller) : log_(log), on_caller_(on_caller) { ++log_.made; }
    void submit(std::uint64_t page, std::uint64_t request, float) override {
        log_.submitted.emplace_back(page, request);
        request_ = request;
    }
    PoolAnswer poll() override {
        PoolAnswer answer;
        if (failure) {
            answer.failures.emplace_back(request_, *failure);
            return answer;
        }
        if (!ready) return answer;
        answer.raster = PoolRaster{request_, width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4 - short_by)};
        ready = false;
        return answer;
    }
    std::size_t busy_workers() override { return finished_ || on_caller_ || idle ? 0 : 1; }
    bool renders_on_caller() const override { return on_caller_; }
    void finish() override { finished_ = true; }
    std::size_t threads_stopping() override { return 0; }

    bool ready = false;
    bool idle = false;
    std::optional<std::string> failure;
    std::uint32_t width = 64, height = 80;
    std::size_t short_by = 0;

private:
    FakePoolLog& log_;
    bool on_caller_;
    std::uint64_t request_ = 0;
    bool finished_ = false;
};

struct FakeTexture final : canvas::Texture {
    FakeTexture(std::uint32_t w, std::uint32_t h, int& live) : Texture(w, h), live_(live) { ++live_; }
    ~FakeTexture() override { --live_; }
    std::uint64_t toolkit_id() const override { return 1; }
    int& live_;
};
struct FakeTextures final : canvas::TextureFactory {
    canvas::TextureHandle create(std::string_view name, std::uint32_t w, std::uint32_t h,
                                 std::span<const std::uint8_t>) override {
        names.emplace_back(name);
        return std::make_unique<FakeTexture>(w, h, live);
    }
    int live = 0;
    std::vector<std::string> names;
};
struct CountingRepainter final : Repainter {
    void request_repaint() override { ++now; }
    void request_repaint_after(std::chrono::milliseconds d) override { delays.push_back(d); }
    int now = 0;
    std::vector<std::chrono::milliseconds> delays;
};

class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        store.set_pool_maker([this](const base::SharedBytes&, const Password&) {
            auto pool = std::make_unique<FakePool>(log, caller_pools);
            pools.push_back(pool.get());
            return pool;
        });
    }
    // A request of page `page` of file `source` (its bytes are `files[source]`).
    ThumbnailRequest ask(std::uint64_t source, std::uint64_t page, std::uint32_t w = 64, std::uint32_t h = 80,
                         bool visible = true) {
        const base::SharedBytes& bytes = files.try_emplace(source, base::SharedBytes::copy_of("x")).first->second;
        ThumbnailRequest r;
        r.pdf = bytes;
        r.key = {source, page};
        r.full = {{bytes.identity(), 1, page}, w, h};
        r.scale = 0.5f;
        r.visible = visible;
        return r;
    }
    KeepTest keep_all() {
        return [this](const CacheKey& key) -> std::optional<PageIdentity> {
            if (key == kPreviewKey) return preview;
            auto it = files.find(key.source);
            if (it == files.end() || dropped.contains(key.source)) return std::nullopt;
            return PageIdentity{it->second.identity(), 1, key.page};
        };
    }
    void poll(double dt = 1.0 / 60) {
        clock += dt;
        store.poll({clock, 8192, &textures, &repainter}, keep_all());
    }

    FakePoolLog log;
    bool caller_pools = false;
    std::vector<FakePool*> pools;
    std::map<std::uint64_t, base::SharedBytes> files;
    std::set<std::uint64_t> dropped;
    std::optional<PageIdentity> preview;
    FakeTextures textures;
    CountingRepainter repainter;
    double clock = 0;
    ThumbnailStore store;
};

TEST(ThumbnailSize, LongSideCappedAndSidesRoundedToSixteen) {
    // A Letter page in a 132 × 172 box at 1 pixel a point: 132 wide, 171 high, rounded up.
    ThumbnailSize s = thumbnail_size(612, 792, 132, 172, 1);
    EXPECT_EQ(s.width, 144u);
    EXPECT_EQ(s.height, 176u);
    // Shown far larger than 768 pixels: the long side stops at 768.
    s = thumbnail_size(612, 792, 2000, 2000, 2);
    EXPECT_EQ(s.height, 768u);
    EXPECT_EQ(s.width % 16, 0u);
    EXPECT_LE(s.width, 768u);
    EXPECT_FALSE(thumbnail_size(0, 0, 132, 172, 1).requestable());
    EXPECT_EQ(round_up_to_16(0.2), 16u);
    EXPECT_EQ(round_up_to_16(1e12), std::numeric_limits<std::uint32_t>::max());
}

TEST(ThumbnailStatusText, RecordAndQuotedForms) {
    EXPECT_EQ(status_text(StatusNone{}), "None");
    EXPECT_EQ(status_text(StatusPending{}), "Pending");
    EXPECT_EQ(status_text(StatusReady{0, 128, 160}), "Ready { page: 0, width: 128, height: 160 }");
    EXPECT_EQ(status_text(StatusFailed{"say \"hi\"\\"}), "Failed(\"say \\\"hi\\\"\\\\\")");
}

TEST_F(StoreTest, OneJobPerPageWhileItRunsThenReadyWithTheTextureName) {
    for (int frame = 0; frame < 5; ++frame) {
        store.request(ask(7, 2));
        poll();
    }
    EXPECT_EQ(log.made, 1);
    EXPECT_EQ(log.submitted.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<StatusPending>(store.status({7, 2})));
    ASSERT_FALSE(repainter.delays.empty());
    EXPECT_EQ(repainter.delays.back(), std::chrono::milliseconds(16));
    pools[0]->ready = true;
    poll();
    EXPECT_EQ(status_text(store.status({7, 2})), "Ready { page: 2, width: 64, height: 80 }");
    EXPECT_EQ(textures.names, std::vector<std::string>{"combine-thumb-7-2"});
    EXPECT_TRUE(std::holds_alternative<ThumbnailReady>(store.lookup({7, 2}, ask(7, 2).full)));
    // Asked again at the same size: nothing new is drawn.
    store.request(ask(7, 2));
    poll();
    EXPECT_EQ(log.submitted.size(), 1u);
}

TEST_F(StoreTest, ThreadBudgetDropsTheFourthRequestUntilRoomIsMade) {
    for (std::uint64_t source = 0; source < 4; ++source) store.request(ask(source, 0));
    poll();
    EXPECT_EQ(store.running(), 3u);
    EXPECT_EQ(log.made, 3);
    EXPECT_TRUE(std::holds_alternative<StatusNone>(store.status({3, 0})));
    pools[0]->ready = true;
    poll();  // the first finishes and is parked: its worker stays counted
    store.request(ask(3, 0));
    poll();
    // The parked pool was given up for room, and the request comes back in the next frame.
    EXPECT_EQ(store.parked(), 0u);
    store.request(ask(3, 0));
    poll();
    EXPECT_TRUE(std::holds_alternative<StatusPending>(store.status({3, 0})));
}

TEST_F(StoreTest, AtMostFourPicturesAreTakenAFrame) {
    // Pools whose worker counts as idle leave the thread budget free in the next frame,
    // so five start over two frames.
    store.set_pool_maker([this](const base::SharedBytes&, const Password&) {
        auto pool = std::make_unique<FakePool>(log, false);
        pool->idle = true;
        pools.push_back(pool.get());
        return pool;
    });
    for (int frame = 0; frame < 2; ++frame) {
        for (std::uint64_t s = 0; s < 5; ++s) store.request(ask(s, 0));
        poll();
    }
    ASSERT_EQ(store.running(), 5u);
    for (FakePool* p : pools) p->ready = true;
    poll();
    EXPECT_EQ(store.taken_last_poll(), 4u);
    EXPECT_EQ(store.running(), 1u);
    poll();
    EXPECT_EQ(store.taken_last_poll(), 1u);
    EXPECT_TRUE(std::holds_alternative<StatusReady>(store.status({4, 0})));
}

TEST_F(StoreTest, FailuresAndSideLimitsByKey) {
    struct Case {
        std::uint32_t w, h;
        std::size_t short_by;
        CacheKey key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, {1, 0}, "Failed(\"the thumbnail came back 0\u00d70 pixels\")"},
        {1600, 16, 0, {2, 0}, "Failed(\"the thumbnail came back 1600\u00d716 pixels\")"},
        {1600, 16, 0, kPreviewKey, "Ready { page: 0, width: 1600, height: 16 }"},
        {2064, 16, 0, kPreviewKey, "Failed(\"the thumbnail came back 2064\u00d716 pixels\")"},
        {16, 16, 4, {3, 0}, "Failed(\"the thumbnail came back incomplete\")"},
        {100, 90, 0, {4, 0}, "Ready { page: 0, width: 112, height: 96 }"},  // the texture padded to sixteens
    };
    for (const Case& c : cases) {
        ThumbnailStore one([this](const base::SharedBytes&, const Password&) {
            auto pool = std::make_unique<FakePool>(log, false);
            pools.push_back(pool.get());
            return pool;
        });
        ThumbnailRequest r = ask(c.key.source == kPreviewKey.source ? 9 : c.key.source, c.key.page);
        r.key = c.key;
        if (c.key == kPreviewKey) preview = r.full.page;
        one.request(r);
        one.poll({clock, 8192, &textures, &repainter}, keep_all());
        pools.back()->width = c.w;
        pools.back()->height = c.h;
        pools.back()->short_by = c.short_by;
        pools.back()->ready = true;
        one.poll({clock, 8192, &textures, &repainter}, keep_all());
        EXPECT_EQ(status_text(one.status(c.key)), c.expected) << c.w << "x" << c.h;
    }
}

TEST_F(StoreTest, AFailedRenderEndsItsJobWithTheWorkersMessage) {
    store.request(ask(1, 0));
    poll();
    pools[0]->failure = "the page can't be drawn";
    poll();
    EXPECT_EQ(status_text(store.status({1, 0})), "Failed(\"the page can't be drawn\")");
    EXPECT_EQ(store.running(), 0u);
    EXPECT_EQ(store.parked(), 0u);
    EXPECT_TRUE(std::holds_alternative<ThumbnailFailed>(store.lookup({1, 0}, ask(1, 0).full)));
    store.request(ask(1, 0));
    poll();
    EXPECT_EQ(log.made, 1);  // not asked again while the failure is cached
}

TEST_F(StoreTest, AParkedPoolServesOtherPagesOfTheSameFile) {
    store.request(ask(4, 0));
    poll();
    pools[0]->ready = true;
    poll();
    EXPECT_EQ(store.parked(), 1u);
    for (std::uint64_t page = 1; page < 4; ++page) {
        store.request(ask(4, page));
        poll();
        pools[0]->ready = true;
        poll();
    }
    EXPECT_EQ(log.made, 1);  // one parse for four pages
    EXPECT_EQ(log.submitted.size(), 4u);
    // Parked for two seconds, it is finished.
    poll(2.5);
    EXPECT_EQ(store.parked(), 0u);
}

TEST_F(StoreTest, ZoomWithinTheSameSixteensReusesALargerChangeShowsTheOldPicture) {
    store.request(ask(5, 0, 144, 176));
    poll();
    pools[0]->ready = true;
    poll();
    EXPECT_TRUE(std::holds_alternative<ThumbnailReady>(store.lookup({5, 0}, ask(5, 0, 144, 176).full)));
    const ThumbnailLookup bigger = store.lookup({5, 0}, ask(5, 0, 240, 304).full);
    ASSERT_TRUE(std::holds_alternative<ThumbnailPending>(bigger));
    EXPECT_NE(std::get<ThumbnailPending>(bigger).older, nullptr);
}

TEST_F(StoreTest, ARemovedRowDropsItsPicturesAndItsRenderAndClosingFreesEverything) {
    store.request(ask(1, 0));
    store.request(ask(2, 0));
    poll();
    pools[0]->ready = true;
    poll();
    EXPECT_EQ(textures.live, 1);
    dropped = {1, 2};
    poll();
    EXPECT_EQ(textures.live, 0);
    EXPECT_EQ(store.running(), 0u);
    dropped.clear();
    store.request(ask(3, 0));
    poll();
    pools.back()->ready = true;
    poll();
    EXPECT_EQ(textures.live, 1);
    store.cancel_all();
    EXPECT_EQ(textures.live, 0);
    EXPECT_EQ(store.running() + store.parked(), 0u);
}

TEST_F(StoreTest, LeastRecentlyUsedPicturesGoPastThirtyTwoMebibytes) {
    // 1024 × 1024 × 4 = 4 MiB each; nine of them pass the budget by one.
    for (std::uint64_t s = 0; s < 9; ++s) {
        store.request(ask(s, 0, 1024, 1024));
        poll();
        pools.back()->width = pools.back()->height = 1024;
        pools.back()->ready = true;
        poll();
        poll(3);  // parked pools expire, so the budget has room
    }
    EXPECT_LE(store.cached_bytes(), kCachedBytes);
    EXPECT_TRUE(std::holds_alternative<StatusNone>(store.status({0, 0})));
    EXPECT_TRUE(std::holds_alternative<StatusReady>(store.status({8, 0})));
}

TEST_F(StoreTest, PoolsOnTheInterfaceThreadDrawOneAFrame) {
    caller_pools = true;
    store.request(ask(1, 0));
    poll();
    EXPECT_EQ(store.running(), 1u);
    store.request(ask(2, 0));
    poll();  // the first draws (nothing ready: "the page wasn't drawn"), the second waits: budget full
    EXPECT_EQ(status_text(store.status({1, 0})), "Failed(\"the page wasn't drawn\")");
    EXPECT_EQ(log.made, 1);
    EXPECT_GT(repainter.now, 0);
}

TEST(ThumbnailRender, ARealPoolDrawsTheFirstPageWithinTheLongSide) {
    const auto& files = testing::CombineFiles::get();
    CombineFile row;
    row.pdf_bytes = files.bytes("a.pdf");
    row.source_key = 0;
    auto check = check_combine_input(row.pdf_bytes, nullptr);
    ASSERT_TRUE(check.has_value());
    apply_check(row, std::move(*check), nullptr);
    CombineState state;
    state.rows.push_back(row);
    const PageSize page = (*row.pages)[0];
    const ThumbnailSize size = thumbnail_size(page.width, page.height, 132, 172, 1);
    FakeTextures textures;
    ThumbnailStore store(render_pool_maker());
    ThumbnailRequest r{row.pdf_bytes, {0, 0}, {{row.pdf_bytes.identity(), row.generation, 0}, size.width, size.height},
                       nullptr, size.scale, true};
    double clock = 0;
    for (int i = 0; i < 2000 && !std::holds_alternative<StatusReady>(store.status({0, 0})); ++i) {
        store.request(r);
        store.poll({clock += 0.01, 8192, &textures, nullptr}, combine_keep_test(state));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const ThumbnailStatus status = store.status({0, 0});
    ASSERT_TRUE(std::holds_alternative<StatusReady>(status)) << status_text(status);
    const auto& ready = std::get<StatusReady>(status);
    EXPECT_EQ(ready.page, 0u);
    EXPECT_LE(std::max(ready.width, ready.height), 768u);
    EXPECT_EQ(ready.width % 16, 0u);
    EXPECT_EQ(ready.height % 16, 0u);
    EXPECT_GE(ready.width + 1.0, page.width * size.scale);
}

}  // namespace
}  // namespace zantorel::gui::combine
