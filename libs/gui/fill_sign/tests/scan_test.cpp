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
        default: return engine::SignatureImage();
    }
}

engine::SharedSignaturePhoto blank_photo(std::uint32_t w, std::uint32_t h) {
    auto p = std::make_shared<engine::SignaturePhoto>();
    p->width = w, p->height = h;
    p->rgb.assign(std::size_t{w} * h * 3, 240);
    return p;
}

TEST(SignatureScan, GuardTurnsThrowsIntoMessages) {
    struct Case {
        int how;
        const char* message;  // none: a picture
    };
    for (const Case& c : {Case{0, "ink ran out"}, Case{1, "frame too small"}, Case{2, "unknown error"}, Case{3, nullptr}}) {
        const ScanResult r = scan_signature_guarded([&] { return throwing(c.how); });
        if (c.message) {
            ASSERT_FALSE(r) << c.how;
            EXPECT_EQ(r.error(), c.message);
        } else {
            EXPECT_TRUE(r);
        }
    }
}

TEST(SignatureScan, RunsOnItsThreadAndPostsToTheMailbox) {
    const engine::SharedSignaturePhoto photo = blank_photo(64, 48);
    auto mailbox = std::make_shared<ScanMailbox>();
    std::atomic<int> repaints = 0;
    std::string thread;
    auto running = std::make_shared<const bool>(true);
    std::weak_ptr<const bool> alive = running;
    start_signature_scan({mailbox, photo, [&] { thread = base::thread_name(); ++repaints; }, {4, 4, 40, 30}, 77, true,
                          std::move(running)});
    ASSERT_TRUE(testing::wait_until([&] { return repaints.load() == 1 && alive.expired(); }));
    const std::optional<ScanResult> got = mailbox->take();
    ASSERT_TRUE(got);
    ASSERT_FALSE(*got);
    EXPECT_EQ(got->error(),
              "No signature was found in the frame. Move the frame over the signature or raise the ink sensitivity.");
    EXPECT_EQ(thread, "signature-scan");
    EXPECT_FALSE(mailbox->take()) << "a result is taken once";
    EXPECT_EQ(photo.use_count(), 1) << "the job let go of the photo";
}

TEST(SignatureScan, PreviewsWorkAt900PixelsAndFinalsAt2400) {
    // A 2600 x 300 sheet with one dark stroke across most of it, framed whole: a preview
    // lifts it from a copy 900 wide, a final from one 2400 wide.
    auto sheet = std::make_shared<engine::SignaturePhoto>();
    sheet->width = 2600, sheet->height = 300;
    sheet->rgb.assign(2600u * 300 * 3, 235);
    for (std::uint32_t y = 146; y < 154; ++y)
        for (std::uint32_t x = 100; x < 2500; ++x)
            for (int c = 0; c < 3; ++c) sheet->rgb[(std::size_t{y} * 2600 + x) * 3 + c] = 30;
    const engine::SharedSignaturePhoto photo = sheet;
    for (const bool full : {false, true}) {
        auto mailbox = std::make_shared<ScanMailbox>();
        run_signature_scan({mailbox, photo, nullptr, {0, 0, 2600, 300}, 50, full, nullptr});
        const std::optional<ScanResult> got = mailbox->take();
        ASSERT_TRUE(got && *got) << (got && !*got ? got->error() : "no answer");
        const auto [w, h] = (*got)->size();
        // The stroke is 2400 of the 2600 pixels, plus 8 pixels of margin each side.
        const double stroke = 2400.0 / 2600.0 * (full ? kFullScanSize : kQuickScanSize);
        EXPECT_NEAR(double(w), stroke + 16, 6) << (full ? "final" : "preview");
        EXPECT_LT(h, 60u);
    }
}

TEST(SignatureScan, ClosedCreatorDropsTheResult) {
    const engine::SharedSignaturePhoto photo = blank_photo(8, 8);
    std::weak_ptr<ScanMailbox> gone;
    {
        auto mailbox = std::make_shared<ScanMailbox>();
        gone = mailbox;
    }
    bool repainted = false;
    run_signature_scan({gone, photo, [&] { repainted = true; }, {}, 0, false, nullptr});
    EXPECT_TRUE(repainted) << "the scan still ends normally";
    EXPECT_EQ(photo.use_count(), 1) << "the job let go of the photo";
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
