// The Scan tab's state: one worker at a time with the newest request waiting, answers
// applied to the current frame only, the frame dragged, resized and turned, and a
// dropped draft that no late answer reaches.
#include <gtest/gtest.h>

#include <vector>

#include "zantorel/gui/fill_sign/creator.hpp"
#include "zantorel/gui/fill_sign/photo_scan.hpp"

namespace zantorel::gui::fill_sign {
namespace {

// Keeps the jobs it is given, so a test decides when each worker answers.
class HeldStarter final : public ScanStarter {
public:
    void start(SignatureScanJob job) override { jobs.push_back(std::move(job)); }
    // The oldest held job answers and ends.
    void answer(std::size_t i, ScanResult result) {
        if (auto to = jobs[i].to.lock()) to->post(std::move(result));
        jobs[i].running.reset();
    }
    std::vector<SignatureScanJob> jobs;
};

engine::SharedSignaturePhoto paper(std::uint32_t w, std::uint32_t h) {
    auto p = std::make_shared<engine::SignaturePhoto>();
    p->width = w, p->height = h;
    p->rgb.assign(std::size_t{w} * h * 3, 240);
    return p;
}

engine::SignatureImage lifted() {
    return engine::SignatureImage(base::SharedBytes::copy_of(std::string_view("png")),
                                  base::SharedBytes(base::ByteVec(4, 0)), 1, 1);
}

struct Fixture {
    PhotoScan scan = *new_photo_scan(paper(700, 1000));
    std::optional<engine::SignatureImage> picture;
    HeldStarter starter;
    ScanPlace place() { return ScanPlace{picture, starter, nullptr}; }
};

TEST(PhotoScan, NewPhotoGetsTheDefaultFrameAndAnId) {
    Fixture f;
    EXPECT_EQ(f.scan.frame, (ScanFrame{100, 350, 500, 300}));
    EXPECT_EQ(f.scan.sensitivity, 50);
    EXPECT_FALSE(f.scan.running);
    const PhotoScan other = *new_photo_scan(paper(10, 10));
    EXPECT_GT(other.photo_id, f.scan.photo_id);
    EXPECT_FALSE(new_photo_scan(nullptr));
}

TEST(PhotoScan, OneWorkerAtATimeAndTheNewestRequestWaits) {
    Fixture f;
    start_scan(f.scan, f.place(), false);
    for (std::uint32_t x : {110u, 120u, 130u}) {
        f.scan.frame.x = x;
        start_scan(f.scan, f.place(), false);
    }
    ASSERT_EQ(f.starter.jobs.size(), 1u) << "a drag starts one worker at a time";
    EXPECT_EQ(f.starter.jobs[0].frame.x, 100u);
    EXPECT_FALSE(f.starter.jobs[0].full);
    ASSERT_TRUE(f.scan.pending);
    EXPECT_EQ(f.scan.pending->frame.x, 130u);

    poll_scan(f.scan, f.place());  // no answer yet
    EXPECT_EQ(f.starter.jobs.size(), 1u);
    f.starter.answer(0, lifted());
    poll_scan(f.scan, f.place());
    ASSERT_EQ(f.starter.jobs.size(), 2u) << "the newest request starts once the first ends";
    EXPECT_EQ(f.starter.jobs[1].frame.x, 130u);
    EXPECT_TRUE(f.picture);
    EXPECT_FALSE(f.scan.final_and_current) << "a preview never enables Apply";

    start_scan(f.scan, f.place(), true);  // the release
    f.starter.answer(1, lifted());
    poll_scan(f.scan, f.place());
    ASSERT_EQ(f.starter.jobs.size(), 3u);
    EXPECT_TRUE(f.starter.jobs[2].full);
    EXPECT_EQ(f.starter.jobs[2].sensitivity, 50);
    EXPECT_FALSE(scan_ready(f.scan, true)) << "running";
    f.starter.answer(2, lifted());
    poll_scan(f.scan, f.place());
    EXPECT_TRUE(f.scan.final_and_current);
    EXPECT_TRUE(scan_ready(f.scan, f.picture.has_value()));
}

TEST(PhotoScan, AnswersForAnOldFrameOrNoInkKeepApplyOff) {
    Fixture f;
    start_scan(f.scan, f.place(), true);
    f.scan.sensitivity = 60;  // moved on meanwhile
    f.starter.answer(0, lifted());
    poll_scan(f.scan, f.place());
    EXPECT_FALSE(f.scan.final_and_current);

    start_scan(f.scan, f.place(), true);
    f.starter.answer(1, std::unexpected(engine::SignatureScanError(engine::SignatureScanError::Kind::NoSignature).message()));
    poll_scan(f.scan, f.place());
    EXPECT_FALSE(f.picture);
    EXPECT_EQ(f.scan.message,
              "No signature was found in the frame. Move the frame over the signature or raise the ink sensitivity.");
    EXPECT_FALSE(scan_ready(f.scan, f.picture.has_value()));

    // A worker that ends without answering.
    start_scan(f.scan, f.place(), true);
    f.starter.jobs[2].running.reset();
    poll_scan(f.scan, f.place());
    EXPECT_EQ(f.scan.message, "the scan stopped unexpectedly");
    EXPECT_FALSE(f.scan.running);
}

TEST(PhotoScan, ADroppedDraftDiscardsItsScan) {
    std::optional<engine::SignatureImage> picture;
    HeldStarter starter;
    {
        FillSignDraft draft;
        draft.scan = *new_photo_scan(paper(40, 30));
        draft.scan_tab = true;
        start_scan(draft.scan, ScanPlace{draft.picture, starter, nullptr}, true);
        draft.clear();  // Clear on the Scan tab drops the photo and its scan
        EXPECT_FALSE(draft.scan.loaded());
        EXPECT_FALSE(draft.scan.running);
    }
    ASSERT_EQ(starter.jobs.size(), 1u);
    EXPECT_TRUE(starter.jobs[0].to.expired());
    run_signature_scan(std::move(starter.jobs[0]));  // the late answer goes nowhere
}

TEST(PhotoScan, DragsMoveResizeAndDrawNewFrames) {
    Fixture f;
    const PhotoPlacement at{10, 20, 0.5};  // 700 x 1000 shown as 350 x 500 points
    // Frame on screen: (60, 195) to (310, 345).
    const struct {
        double x, y;
        FramePointer pointer;
    } hovers[] = {{62, 197, FramePointer::ResizeNwSe}, {308, 343, FramePointer::ResizeNwSe},
                  {305, 199, FramePointer::ResizeNeSw}, {64, 340, FramePointer::ResizeNeSw},
                  {200, 250, FramePointer::Grab},       {30, 40, FramePointer::Crosshair}};
    for (const auto& h : hovers) EXPECT_EQ(frame_pointer(f.scan, at, h.x, h.y), h.pointer) << h.x << "," << h.y;

    // Moving keeps the size and stops at the photo's edge.
    begin_frame_drag(f.scan, at, 200, 250);
    EXPECT_EQ(f.scan.drag, FrameDrag::Move);
    EXPECT_TRUE(drag_frame(f.scan, at, 1000, 250));
    EXPECT_EQ(f.scan.frame, (ScanFrame{200, 350, 500, 300}));
    EXPECT_FALSE(drag_frame(f.scan, at, 1000, 250)) << "nothing changed, no scan";
    EXPECT_TRUE(end_frame_drag(f.scan));
    EXPECT_FALSE(end_frame_drag(f.scan));

    // The bottom-right corner resizes against the fixed top-left.
    begin_frame_drag(f.scan, at, 360, 345);
    EXPECT_EQ(f.scan.drag, FrameDrag::Resize);
    EXPECT_TRUE(drag_frame(f.scan, at, 260, 295));
    EXPECT_EQ(f.scan.frame, (ScanFrame{200, 350, 300, 200}));
    end_frame_drag(f.scan);

    // A drag of a few points outside the frame draws a frame of at least 12 points.
    begin_frame_drag(f.scan, at, 30, 40);
    EXPECT_TRUE(drag_frame(f.scan, at, 33, 42));
    EXPECT_EQ(f.scan.frame, (ScanFrame{40, 40, 24, 24}));
    // Dragged out of the photo, the frame stays inside.
    EXPECT_TRUE(drag_frame(f.scan, at, -500, -500));
    EXPECT_EQ(f.scan.frame, (ScanFrame{0, 0, 40, 40}));
    EXPECT_FALSE(scan_ready(f.scan, true)) << "still dragging";
}

TEST(PhotoScan, TurnsGiveBackTheFrame) {
    Fixture f;
    f.scan.frame = {30, 70, 200, 120};
    const ScanFrame first = f.scan.frame;
    const std::uint64_t id = f.scan.photo_id;
    for (bool ccw : {true, true, false, false}) turn_scan_photo(f.scan, f.place(), ccw);
    EXPECT_EQ(f.scan.frame, first);
    EXPECT_EQ(f.scan.size(), std::make_pair(700u, 1000u));
    EXPECT_GT(f.scan.photo_id, id);
    ASSERT_EQ(f.starter.jobs.size(), 1u) << "the turns' scans wait for the first";
    EXPECT_TRUE(f.starter.jobs[0].full);
    EXPECT_TRUE(f.scan.pending->final);
}

TEST(PhotoScan, TheReducedCopyIsMadeWithTheScanAndTurnsWithThePhoto) {
    // 2048 x 1024, dark on the left half, light on the right.
    auto sheet = std::make_shared<engine::SignaturePhoto>();
    sheet->width = 2048, sheet->height = 1024;
    sheet->rgb.resize(2048u * 1024 * 3);
    for (std::size_t i = 0; i < 2048u * 1024; ++i)
        std::fill_n(sheet->rgb.begin() + static_cast<std::ptrdiff_t>(i * 3), 3, i % 2048 < 1024 ? 50 : 240);
    Fixture f;
    f.scan = *new_photo_scan(sheet);
    ASSERT_TRUE(f.scan.shown);
    EXPECT_EQ(f.scan.shown->size(), std::make_pair(1024u, 512u));
    EXPECT_EQ(f.scan.shown->rgb[0], 50);

    turn_scan_photo(f.scan, f.place(), true);
    EXPECT_EQ(f.scan.size(), std::make_pair(1024u, 2048u));
    ASSERT_EQ(f.scan.shown->size(), std::make_pair(512u, 1024u));
    // Counter-clockwise: the light right half is on top now.
    EXPECT_EQ(f.scan.shown->rgb[0], 240);
    EXPECT_EQ(f.scan.shown->rgb.back(), 50);
}

TEST(PhotoScan, TheWorkerTurnsThePhotoAndHandsItBack) {
    Fixture f;
    f.scan = *new_photo_scan(paper(70, 100));
    f.scan.photo = [] {  // one dark pixel in the top-left corner
        auto p = std::make_shared<engine::SignaturePhoto>(*paper(70, 100));
        std::fill_n(p->rgb.begin(), 3, 0);
        return engine::SharedSignaturePhoto(std::move(p));
    }();
    const engine::SignaturePhoto* first = f.scan.photo.get();
    turn_scan_photo(f.scan, f.place(), true);
    EXPECT_EQ(f.scan.photo.get(), first) << "the frame does not turn the photo itself";
    EXPECT_EQ(f.scan.size(), std::make_pair(100u, 70u));
    ASSERT_EQ(f.starter.jobs.size(), 1u);
    EXPECT_EQ(f.starter.jobs[0].turns, 3) << "a counter-clockwise quarter is three clockwise ones";

    // A second turn while the worker runs waits with the pending scan.
    turn_scan_photo(f.scan, f.place(), true);
    EXPECT_EQ(f.scan.size(), std::make_pair(70u, 100u));
    run_signature_scan(std::move(f.starter.jobs[0]));
    poll_scan(f.scan, f.place());
    ASSERT_EQ(f.scan.photo->size(), std::make_pair(100u, 70u)) << "the worker's turned photo replaced ours";
    EXPECT_EQ(f.scan.photo->rgb[std::size_t{69} * 100 * 3], 0) << "the dark corner went bottom-left";
    EXPECT_EQ(f.scan.size(), std::make_pair(70u, 100u)) << "the second turn is still to come";
    ASSERT_EQ(f.starter.jobs.size(), 2u);
    EXPECT_EQ(f.starter.jobs[1].turns, 3);
    EXPECT_EQ(f.starter.jobs[1].frame, f.scan.frame);
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
