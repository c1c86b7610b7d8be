#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "fake_interpreter.hpp"
#include "zantorel/render/pool.hpp"

using namespace zantorel;
using namespace zantorel::render;
using fakes::FakeInterpreter;
using namespace std::chrono_literals;

namespace {

RasterRequest req(std::uint64_t page, RequestKind kind = RequestKind::Draw) {
    RasterRequest r;
    r.page = page;
    r.scale = 1.0f;
    r.kind = kind;
    return r;
}

std::vector<RasterRequest> pages(std::initializer_list<std::uint64_t> ps) {
    std::vector<RasterRequest> v;
    for (auto p : ps) v.push_back(req(p));
    return v;
}

// Polls until `count` results arrived (or a generous deadline passes), keyed by page.
std::map<std::uint64_t, RenderOutput> collect(RenderPool& pool, std::size_t count) {
    std::map<std::uint64_t, RenderOutput> got;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (auto out = pool.poll()) got[out->request.page] = std::move(*out);
        else std::this_thread::sleep_for(2ms);
    }
    return got;
}

void wait_ended(std::vector<WorkerHandle>& handles) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (prune_finished_jobs(handles) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(prune_finished_jobs(handles), 0u);
}

struct Fixture {
    std::shared_ptr<FakeInterpreter> fake = std::make_shared<FakeInterpreter>();
    base::SharedBytes bytes = base::SharedBytes::copy_of(std::string_view("%PDF-fake"));
    PoolOptions options(std::chrono::nanoseconds limit = 20s) {
        PoolOptions o;
        o.interpreter = fake;
        o.time_limit = limit;
        return o;
    }
};

}  // namespace

TEST(RenderPool, WorkersShareOneParseAndDrawEveryPage) {
    Fixture f;
    RenderPool pool(f.bytes, 4, {}, f.options());
    EXPECT_FALSE(pool.synchronous());
    pool.submit(pages({0, 1, 2, 3, 4, 5, 6, 7}));
    auto got = collect(pool, 8);
    ASSERT_EQ(got.size(), 8u);
    for (auto& [page, out] : got) {
        ASSERT_FALSE(out.error) << *out.error;
        EXPECT_EQ(out.width, 100u);
        EXPECT_EQ(out.pixels[0], page);
        EXPECT_EQ(out.warnings.size(), 1u);
    }
    EXPECT_EQ(f.fake->opens.load(), 1);
    EXPECT_EQ(pool.live_workers(), 4u);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

// A pool starts one worker when made, which settles that it draws on threads, and the
// others only once a page is wanted: a pool replaced before it draws ends one thread.
TEST(RenderPool, StartsItsOtherWorkersAtTheFirstWantedPage) {
    Fixture f;
    RenderPool pool(f.bytes, 4, {}, f.options());
    EXPECT_FALSE(pool.synchronous());
    EXPECT_EQ(pool.live_workers(), 1u);
    pool.submit({});
    EXPECT_EQ(pool.live_workers(), 1u);
    RenderPool moved(std::move(pool));
    moved.submit(pages({0, 1}));
    EXPECT_EQ(moved.live_workers(), 4u);
    EXPECT_EQ(collect(moved, 2).size(), 2u);
    auto handles = std::move(moved).finish();
    wait_ended(handles);
}

// The waker is called once a page's pixels can be polled, so a requester waiting on it
// (not on a timer) finds each result; text results wait for the next poll, and a pool
// that has gone calls nobody.
TEST(RenderPool, WakerTellsWhenPagePixelsAreReady) {
    Fixture f;
    RenderPool pool(f.bytes, 2, {}, f.options());
    struct Wakes {
        std::mutex mutex;
        std::condition_variable cv;
        int count = 0;
    };
    auto wakes = std::make_shared<Wakes>();
    pool.set_result_waker([wakes] {
        std::lock_guard lock(wakes->mutex);
        ++wakes->count;
        wakes->cv.notify_all();
    });
    auto wait_for_wakes = [&](int n) {
        std::unique_lock lock(wakes->mutex);
        return wakes->cv.wait_for(lock, 30s, [&] { return wakes->count >= n; });
    };
    pool.submit(pages({0, 1, 2}));
    std::map<std::uint64_t, RenderOutput> got;
    for (int woken = 1; got.size() < 3; ++woken) {
        ASSERT_TRUE(wait_for_wakes(woken)) << "no wake for result " << woken;
        while (auto out = pool.poll()) got[out->request.page] = std::move(*out);
    }
    EXPECT_EQ(got.size(), 3u);
    for (auto& [page, out] : got) EXPECT_FALSE(out.error);

    // Each result wakes once; a wake may come just after its result was polled.
    ASSERT_TRUE(wait_for_wakes(3));
    const int before_text = [&] {
        std::lock_guard lock(wakes->mutex);
        return wakes->count;
    }();
    EXPECT_EQ(before_text, 3);
    pool.submit({req(0, RequestKind::Text)});
    auto text = collect(pool, 1);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text.begin()->second.request.kind, RequestKind::Text);
    {
        std::lock_guard lock(wakes->mutex);
        EXPECT_EQ(wakes->count, before_text);
    }

    f.fake->hang_pages = {5};
    pool.submit(pages({5}));
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         f.fake->hanging.load() == 0 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(f.fake->hanging.load(), 1);  // a worker is drawing page 6 when the pool goes
    auto handles = std::move(pool).finish();
    {
        std::lock_guard lock(wakes->mutex);
        EXPECT_EQ(wakes->count, before_text);
    }
    f.fake->release();
    wait_ended(handles);
    std::lock_guard lock(wakes->mutex);
    EXPECT_EQ(wakes->count, before_text);
}

TEST(RenderPool, NewDrawingOptionsKeepTheParse) {
    Fixture f;
    RenderPool pool(f.bytes, 2, {}, f.options());
    pool.submit(pages({0}));
    ASSERT_EQ(collect(pool, 1).size(), 1u);
    EXPECT_EQ(f.fake->drawn_without_comments.load(), 0);

    DrawingOptions hidden;
    hidden.comments_hidden = true;
    pool.set_drawing_options(hidden);
    EXPECT_TRUE(pool.config().comments_hidden);
    pool.submit(pages({1, 2}));
    auto got = collect(pool, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[1].error);
    EXPECT_EQ(f.fake->drawn_without_comments.load(), 2);
    EXPECT_EQ(f.fake->opens.load(), 1);  // the same parse draws with the new options

    RenderPool sync = RenderPool::new_synchronous(f.bytes, {}, f.options());
    sync.set_drawing_options(hidden);
    sync.submit(pages({3}));
    ASSERT_EQ(collect(sync, 1).size(), 1u);
    EXPECT_EQ(f.fake->drawn_without_comments.load(), 3);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

TEST(RenderPool, CrashingPageIsReportedAndSkippedWhileOthersDraw) {
    Fixture f;
    f.fake->crash_pages = {2};
    RenderPool pool(f.bytes, 2, {}, f.options());
    pool.submit(pages({2}));
    auto first = collect(pool, 1);
    EXPECT_EQ(first[2].error, "renderer crashed on page 3: boom");

    pool.submit({req(2), req(3), req(2, RequestKind::Text)});
    std::map<std::pair<std::uint64_t, RequestKind>, RenderOutput> got;
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (got.size() < 3 && std::chrono::steady_clock::now() < deadline) {
        if (auto out = pool.poll()) got[{out->request.page, out->request.kind}] = std::move(*out);
        else std::this_thread::sleep_for(2ms);
    }
    auto key = [](std::uint64_t p, RequestKind k) { return std::pair<std::uint64_t, RequestKind>(p, k); };
    EXPECT_EQ(got[key(2, RequestKind::Draw)].error, "page 3 was skipped earlier because rendering failed or took too long");
    EXPECT_EQ(got[key(2, RequestKind::Text)].error, "text extraction crashed on page 3: text boom");  // another kind
    ASSERT_FALSE(got[key(3, RequestKind::Draw)].error);
    EXPECT_EQ(got[key(3, RequestKind::Draw)].pixels[0], 3);
    EXPECT_GE(f.fake->opens.load(), 2);  // the shared parse was retired; private parses follow
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

TEST(RenderPool, HangingPageTimesOutThenAllWorkersAreSpent) {
    Fixture f;
    f.fake->hang_pages = {1};
    RenderPool pool(f.bytes, 1, {}, f.options(150ms));
    pool.submit(pages({1, 2}));
    auto got = collect(pool, 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].error,
              "page 2 took longer than 1 s and was skipped; the page may be damaged or extremely complex");
    EXPECT_EQ(got[2].error,
              "all render workers exceeded their time limits; close and reopen the document to try again");
    EXPECT_EQ(pool.timed_out(), 2u);   // the first try (shared parse) and the retry (private parse)
    EXPECT_EQ(f.fake->opens.load(), 2);

    pool.submit(pages({1}));
    auto again = collect(pool, 1);
    EXPECT_TRUE(again[1].error.has_value());

    auto handles = std::move(pool).finish();  // returns while the workers still hang
    EXPECT_EQ(prune_finished_jobs(handles), 2u);
    f.fake->release();
    wait_ended(handles);
}

TEST(RenderPool, TextRequestOverTheLimitAndNoRespawn) {
    Fixture f;
    f.fake->hang_pages = {0};
    RenderPool pool = RenderPool(f.bytes, 1, {}, f.options(100ms)).without_respawn();
    pool.submit({req(0, RequestKind::Text)});
    // Without a replacement the shared-parse retry has nobody to run it.
    auto got = collect(pool, 1);
    EXPECT_EQ(got[0].error,
              "all render workers exceeded their time limits; close and reopen the document to try again");
    EXPECT_EQ(f.fake->opens.load(), 1);
    auto handles = std::move(pool).finish();
    f.fake->release();
    wait_ended(handles);

    Fixture g;
    g.fake->hang_pages = {0};
    RenderPool two(g.bytes, 2, {}, g.options(100ms));
    two.submit({req(0, RequestKind::Text)});
    auto text = collect(two, 1);
    EXPECT_EQ(text[0].error, "text extraction for page 1 took longer than 1 s and was skipped; the page may be "
                             "damaged or extremely complex");
    auto h2 = std::move(two).finish();
    g.fake->release();
    wait_ended(h2);
}

TEST(RenderPool, ParseFailuresAndParsesThatNeverEnd) {
    Fixture f;
    f.fake->open_fails = true;
    RenderPool pool(f.bytes, 3, {}, f.options());
    pool.submit(pages({0, 1, 2}));
    auto got = collect(pool, 3);
    for (auto& [page, out] : got) EXPECT_EQ(out.error, "the document could not be parsed");
    pool.submit(pages({0}));
    EXPECT_EQ(collect(pool, 1)[0].error, "the document could not be parsed");  // not skipped
    EXPECT_EQ(f.fake->opens.load(), 1);
    auto h = std::move(pool).finish();
    wait_ended(h);

    Fixture g;
    g.fake->open_hangs = true;
    RenderPool stuck(g.bytes, 2, {}, g.options(100ms));
    stuck.submit(pages({0, 1, 2}));
    auto ended = collect(stuck, 3);
    ASSERT_EQ(ended.size(), 3u);  // nothing is left pending for ever
    for (auto& [page, out] : ended) EXPECT_TRUE(out.error.has_value()) << page;
    auto h2 = std::move(stuck).finish();
    g.fake->release();
    wait_ended(h2);
}

TEST(RenderPool, SynchronousFallbackAndCancellation) {
    Fixture f;
    PoolOptions o = f.options();
    o.start_threads = false;
    RenderPool pool(f.bytes, 0, {}, o);
    EXPECT_TRUE(pool.synchronous());
    pool.submit(pages({4, 5}));
    auto a = pool.poll();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->request.page, 4u);
    pool.submit({});  // an empty list cancels everything
    EXPECT_FALSE(pool.poll());

    RenderPool sync = RenderPool::new_synchronous(f.bytes, {}, f.options());
    sync.submit(pages({1}));
    EXPECT_EQ(sync.poll()->pixels[0], 1);

    // A job cancelled while it draws never delivers its result.
    Fixture g;
    g.fake->hang_pages = {0};
    RenderPool threaded(g.bytes, 1, {}, g.options());
    threaded.submit(pages({0}));
    while (g.fake->hanging.load() == 0) std::this_thread::sleep_for(1ms);
    threaded.submit(pages({3}));
    g.fake->release();
    auto got = collect(threaded, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.begin()->first, 3u);
    auto h = std::move(threaded).finish();
    wait_ended(h);
}

// A job given up while its worker was still getting the document is drawn when it is
// wanted again: the queue must not keep it as being worked on.
TEST(RenderPool, JobCancelledWhileTheDocumentIsReadIsDrawnWhenWantedAgain) {
    Fixture f;
    f.fake->open_hangs = true;
    RenderPool pool(f.bytes, 1, {}, f.options());
    pool.submit(pages({0}));
    while (f.fake->opens.load() == 0) std::this_thread::sleep_for(1ms);
    pool.submit({});  // cancelled while the worker parses
    f.fake->release();
    pool.submit(pages({7}));  // the worker has given the first job up once this one arrives
    ASSERT_EQ(collect(pool, 1).count(7), 1u);
    pool.submit(pages({0}));
    auto again = collect(pool, 1);
    ASSERT_EQ(again.count(0), 1u);
    EXPECT_FALSE(again[0].error);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

TEST(RenderPool, StuckWorkersPerDocumentAreBounded) {
    Fixture f;
    f.fake->hang_pages = {0};
    std::vector<WorkerHandle> all;
    bool refused = false;
    for (int round = 0; round < 20 && !refused; ++round) {
        RenderPool pool(f.bytes, 1, {}, f.options(50ms));
        pool.submit(pages({0}));
        auto got = collect(pool, 1);
        refused = f.fake->hanging.load() < static_cast<int>(2 * (round + 1));
        for (auto& h : std::move(pool).finish()) all.push_back(std::move(h));
    }
    EXPECT_TRUE(refused);
    EXPECT_GE(abandoned_workers_for(f.bytes), kAbandonedWorkerLimit);
    EXPECT_LE(f.fake->hanging.load(), static_cast<int>(kAbandonedWorkerLimit) + 2);
    {
        RenderPool pool(f.bytes, 1, {}, f.options(50ms));
        EXPECT_EQ(pool.live_workers(), 0u);
        pool.submit(pages({3}));
        EXPECT_EQ(pool.poll()->error,
                  "all render workers exceeded their time limits; close and reopen the document to try again");
    }
    f.fake->release();
    wait_ended(all);
    EXPECT_EQ(abandoned_workers_for(f.bytes), 0u);
}

TEST(RenderPool, WaitingForTheDocumentDoesNotCountAsDrawingTime) {
    Fixture f;
    f.fake->lock_wait = 400ms;
    RenderPool pool(f.bytes, 2, {}, f.options(150ms));
    pool.submit(pages({0, 1}));
    auto got = collect(pool, 2);
    ASSERT_EQ(got.size(), 2u);
    for (auto& [page, out] : got) EXPECT_FALSE(out.error) << *out.error;
    EXPECT_EQ(pool.timed_out(), 0u);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

TEST(RenderPool, WorkerThreadNames) {
    EXPECT_EQ(render_worker_name(3), "zantorel-render-3");
    EXPECT_EQ(render_worker_os_name(3), "zt-render-3");
    EXPECT_LE(render_worker_os_name(123456789).size(), 15u);

    // The threads carry the short name in the OS (the second starts at the first page wanted).
    Fixture f;
    RenderPool pool(f.bytes, 2, {}, f.options());
    pool.submit(pages({0}));
    bool found = false;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "zt-render-1") found = true;
    }
    EXPECT_TRUE(found);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

namespace {

// The scheduling policy of one of this process's threads, from its stat line.
int policy_of_task(const std::filesystem::path& task) {
    std::ifstream stat(task / "stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces; the fields after it are plain. The
    // policy is the 41st field, the 39th after the name.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string field;
    for (int i = 0; i < 39 && fields >> field; ++i) {}
    return std::stoi(field);
}

}  // namespace

// Workers draw as batch work so that their wake-ups do not cut into the interface's
// frame; the thread that made the pool keeps its own scheduling.
TEST(RenderPool, WorkersAreScheduledAsBatchWorkAndTheCallerIsNot) {
    Fixture f;
    RenderPool pool(f.bytes, 2, {}, f.options());
    pool.submit(pages({0, 1}));
    ASSERT_EQ(collect(pool, 2).size(), 2u);
    std::size_t workers = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (task.path().filename() == std::to_string(gettid())) {
            EXPECT_EQ(policy_of_task(task.path()), SCHED_OTHER);
        } else if (name.starts_with("zt-render-")) {
            ++workers;
            EXPECT_EQ(policy_of_task(task.path()), SCHED_BATCH) << name;
        }
    }
    EXPECT_GE(workers, 2u);
    auto handles = std::move(pool).finish();
    wait_ended(handles);
}

// A worker left drawing when its pool goes still counts until its thread ends, so the
// end of the process can wait for it instead of tearing the interpreter down under it.
TEST(RenderPool, AWorkerLeftDrawingCountsUntilItEnds) {
    ASSERT_TRUE(wait_for_render_workers(30s));
    Fixture f;
    f.fake->hang_pages = {0};
    {
        RenderPool pool(f.bytes, 1, {}, f.options());
        pool.submit(pages({0}));
        while (f.fake->hanging.load() == 0) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(running_render_workers(), 1u);
    EXPECT_FALSE(wait_for_render_workers(20ms));
    f.fake->release();
    EXPECT_TRUE(wait_for_render_workers(30s));
    EXPECT_EQ(running_render_workers(), 0u);
}
