// Kept objects: the newest fitting object comes back, the oldest goes beyond the count,
// and an object leaving the holder may use the holder from its destructor.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zantorel/base/kept_objects.hpp"

namespace zantorel::base {
namespace {

struct Plan {
    int key = 0;
};

TEST(KeptObjects, TheNewestFittingComesBackAndTheOldestGoesBeyondTheCount) {
    KeptObjects<Plan, 3> kept;
    for (int key : {1, 2, 3, 2}) kept.give_back(std::make_unique<Plan>(Plan{key}));
    // Kept now, newest first: 2, 3, 2 (the first 1 went when the fourth came).
    EXPECT_EQ(kept.take_if([](const Plan& p) { return p.key == 1; }), nullptr);
    auto three = kept.take_if([](const Plan& p) { return p.key == 3; });
    ASSERT_TRUE(three);
    EXPECT_EQ(three->key, 3);
    auto newest = kept.take();
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->key, 2);
    EXPECT_TRUE(kept.take());
    EXPECT_EQ(kept.take(), nullptr);

    kept.give_back(nullptr);
    EXPECT_EQ(kept.take(), nullptr);
    kept.give_back(std::move(three));
    kept.forget();
    EXPECT_EQ(kept.take(), nullptr);
}

// An object whose destructor takes from the holder it leaves: dropping it under the
// holder's lock would deadlock.
struct Reaching {
    KeptObjects<Reaching, 1>* holder = nullptr;
    ~Reaching() {
        if (holder) holder->take_if([](const Reaching&) { return false; });
    }
};

TEST(KeptObjects, ObjectsLeaveOutsideTheLock) {
    KeptObjects<Reaching, 1> kept;
    auto first = std::make_unique<Reaching>();
    first->holder = &kept;
    kept.give_back(std::move(first));
    kept.give_back(std::make_unique<Reaching>());  // the first goes: its destructor reaches in
    auto second = std::make_unique<Reaching>();
    second->holder = &kept;
    kept.give_back(std::move(second));
    kept.forget();
    SUCCEED();
}

}  // namespace
}  // namespace zantorel::base
