// The signature scan: the guard around the lifting code, the working sizes, the thread
// and its mailbox, and a closed creator.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/fill_sign/scan.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::fill_sign {
namespace {

ScanResult throwing(int how) {
    switch (how) {
        case 0: throw std::runtime_error("ink ran out");
        case 1: throw "frame too small";
        case 2: throw 42;
        default: return ScanPicture{1, 1, {0, 0, 0, 255}};
    }
}

TEST(SignatureScan, GuardTurnsThrowsIntoMessages) {
    const ScanPicture photo{2, 2, std::vector<std::uint8_t>(16, 255)};
    struct Case {
        int how;
        const char* message;  // none: a picture
    };
    for (const Case& c : {Case{0, "ink ran out"}, Case{1, "frame too small"}, Case{2, "unknown error"}, Case{3, nullptr}}) {
        const ScanResult r = scan_signature_guarded(
            [&](const ScanPicture&, ScanFrame, std::uint8_t, std::uint32_t) { return throwing(c.how); }, photo,
            {0, 0, 2, 2}, 128, kQuickScanSize);
        if (c.message) {
            ASSERT_FALSE(r) << c.how;
            EXPECT_EQ(r.error(), c.message);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->width, 1u);
        }
    }
    const ScanResult none = scan_signature_guarded(lift_not_available, photo, {}, 0, kFullScanSize);
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().ends_with("not available yet"));
}

TEST(SignatureScan, RunsOnItsThreadAndPostsToTheMailbox) {
    auto photo = std::make_shared<const ScanPicture>(ScanPicture{4, 4, std::vector<std::uint8_t>(64, 255)});
    for (const bool full : {true, false}) {
        auto mailbox = std::make_shared<ScanMailbox>();
        std::atomic<int> repaints = 0;
        std::string thread;
        std::uint32_t size = 0;
        std::uint8_t sensitivity = 0;
        start_signature_scan({mailbox, photo, [&] { ++repaints; }, {1, 1, 2, 2}, 77, full},
                             [&](const ScanPicture&, ScanFrame, std::uint8_t s, std::uint32_t w) -> ScanResult {
                                 thread = base::thread_name();
                                 size = w, sensitivity = s;
                                 throw std::runtime_error("no ink found");
                             });
        ASSERT_TRUE(testing::wait_until([&] { return repaints.load() == 1; }));
        const std::optional<ScanResult> got = mailbox->take();
        ASSERT_TRUE(got);
        ASSERT_FALSE(*got);
        EXPECT_EQ(got->error(), "no ink found");
        EXPECT_EQ(thread, "signature-scan");
        EXPECT_EQ(size, full ? kFullScanSize : kQuickScanSize);
        EXPECT_EQ(sensitivity, 77);
        EXPECT_FALSE(mailbox->take()) << "a result is taken once";
    }
}

TEST(SignatureScan, ClosedCreatorDropsTheResult) {
    auto photo = std::make_shared<const ScanPicture>(ScanPicture{1, 1, {0, 0, 0, 255}});
    std::weak_ptr<ScanMailbox> gone;
    {
        auto mailbox = std::make_shared<ScanMailbox>();
        gone = mailbox;
    }
    bool repainted = false;
    run_signature_scan({gone, photo, [&] { repainted = true; }, {}, 0, false},
                       [](const ScanPicture&, ScanFrame, std::uint8_t, std::uint32_t) { return throwing(3); });
    EXPECT_TRUE(repainted) << "the scan still ends normally";
    EXPECT_EQ(photo.use_count(), 1) << "the job let go of the photo";
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
