#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "zantorel/render/work_queue.hpp"

using namespace zantorel::render;

namespace {

RasterRequest req(std::uint64_t page, float scale = 1.0f) {
    RasterRequest r;
    r.page = page;
    r.scale = scale;
    return r;
}

RenderOutput out_for(const RasterRequest& r, std::size_t pixel_bytes = 0) {
    RenderOutput o;
    o.request = r;
    o.pixels.resize(pixel_bytes);
    return o;
}

std::vector<RasterRequest> pages(std::initializer_list<std::uint64_t> ps) {
    std::vector<RasterRequest> v;
    for (auto p : ps) v.push_back(req(p));
    return v;
}

}  // namespace

TEST(WorkQueue, WishListOrderRepeatsAndReplacement) {
    WorkQueue q;
    q.replace_wanted(pages({3, 1, 3, 2}));
    EXPECT_EQ(q.pending_count(), 3u);
    EXPECT_EQ(q.next_request()->page, 3u);
    EXPECT_EQ(q.next_request()->page, 1u);

    // A new list drops what left it; in-flight requests that left are returned.
    auto cancelled = q.replace_wanted(pages({2, 5}));
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_EQ(q.in_flight_count(), 2u);  // they stay until their workers give them up
    EXPECT_FALSE(q.still_wanted(req(3)));
    EXPECT_EQ(q.in_flight_count(), 1u);
    EXPECT_EQ(q.next_request()->page, 2u);
    EXPECT_EQ(q.next_request()->page, 5u);
    EXPECT_FALSE(q.next_request());

    // Zero and negative zero scales are different requests.
    EXPECT_FALSE(req(1, 0.0f) == req(1, -0.0f));
    EXPECT_TRUE(req(1, std::nanf("")) == req(1, std::nanf("")));
}

TEST(WorkQueue, CacheBoundsAndStaleResults) {
    WorkQueue q;
    std::vector<RasterRequest> list;
    for (std::uint64_t p = 0; p < 40; ++p) list.push_back(req(p));
    q.replace_wanted(list);
    for (int i = 0; i < 32; ++i) {
        auto r = q.next_request();
        ASSERT_TRUE(r);
        EXPECT_FALSE(q.store(out_for(*r), {}));
    }
    EXPECT_EQ(q.result_count(), 32u);
    EXPECT_FALSE(q.next_request());  // full cache: nothing new starts
    auto first = q.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->request.page, 0u);
    EXPECT_TRUE(q.next_request());

    // Leaving a cached page out of the list drops its result at once.
    q.replace_wanted(pages({5, 6}));
    EXPECT_EQ(q.result_count(), 2u);
    EXPECT_EQ(q.result_bytes(), 2u * 144u);

    // A stale result never reaches the requester; its request is drawn again.
    WorkQueue s;
    s.replace_wanted(pages({1, 2}));
    auto r1 = s.next_request();
    auto stale = new_flag(true);
    stale->store(false);
    EXPECT_FALSE(s.store(out_for(*r1), {stale}));
    EXPECT_EQ(s.result_count(), 0u);
    EXPECT_EQ(s.next_request()->page, 1u);  // back in front, by priority
}

TEST(WorkQueue, OversizeResultAndStoreFirst) {
    WorkQueue q;
    q.replace_wanted(pages({0, 1, 2, 3}));
    auto a = q.next_request();
    auto b = q.next_request();
    const std::size_t huge = std::size_t{8192} * 8192 * 4;
    EXPECT_FALSE(q.store(out_for(*a, huge), {}));  // an empty cache takes anything
    EXPECT_FALSE(q.next_request());                // over budget

    std::atomic<bool> stored{false};
    std::thread t([&] {
        q.store(out_for(*b, huge), {});
        stored = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(stored.load());  // waits for room
    EXPECT_EQ(q.take()->request.page, 0u);
    t.join();
    EXPECT_TRUE(stored.load());
    EXPECT_EQ(q.take()->request.page, 1u);

    // store_first into a full cache evicts the newest and requeues them by priority.
    WorkQueue f;
    std::vector<RasterRequest> list;
    for (std::uint64_t p = 0; p < 34; ++p) list.push_back(req(p));
    f.replace_wanted(list);
    for (int i = 0; i < 32; ++i) f.store(out_for(*f.next_request()), {});
    auto failed = f.next_request();  // none: full
    EXPECT_FALSE(failed);
    f.store_first(out_for(req(33)));
    EXPECT_EQ(f.result_count(), 32u);
    EXPECT_EQ(f.pending_count(), 3u);  // page 31 back in pending beside 32 and 33
    while (auto r = f.take()) {
        if (r->request.page == 31) ADD_FAILURE() << "evicted result still served";
        if (f.result_count() == 0) break;
    }
    EXPECT_EQ(f.next_request()->page, 31u);
}

TEST(WorkQueue, CloseReleasesABlockedStore) {
    WorkQueue q;
    q.replace_wanted(pages({0, 1}));
    auto a = q.next_request();
    auto b = q.next_request();
    q.store(out_for(*a, 64 * 1024 * 1024), {});
    bool closed = false;
    std::thread t([&] { closed = q.store(out_for(*b, 16), {}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    q.close();
    t.join();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(q.next_request());
    EXPECT_TRUE(q.replace_wanted(pages({1})).empty());
    EXPECT_EQ(q.result_bytes(), 0u);
}
