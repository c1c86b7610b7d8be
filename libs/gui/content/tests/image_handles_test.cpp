#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/content/image_handles.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::content_ui {
namespace {

TEST(ImageHandles, ACornerScalesAboutTheOppositeOne) {
    const Rect square{{100, 100}, {200, 200}};
    struct Case {
        Vec2 press, anchor, now;
        Rect expected;
    };
    const Case cases[] = {
        // The bottom-right corner by (+50, +10): 1.5 times about the top-left.
        {{200, 200}, {100, 100}, {250, 210}, {{100, 100}, {250, 250}}},
        // The top-left corner outwards by (-20, -40): the larger move wins.
        {{100, 100}, {200, 200}, {80, 60}, {{60, 60}, {200, 200}}},
        // Past the opposite corner: 5 percent at the least.
        {{200, 200}, {100, 100}, {0, 0}, {{100, 100}, {105, 105}}},
        // The top-right corner up and right.
        {{200, 100}, {100, 200}, {210, 100}, {{100, 90}, {210, 200}}},
    };
    for (const Case& c : cases) {
        const Rect r = scaled_image_rect(square, c.press, c.anchor, c.now);
        EXPECT_NEAR(r.min.x, c.expected.min.x, 0.01) << c.now.x;
        EXPECT_NEAR(r.min.y, c.expected.min.y, 0.01) << c.now.x;
        EXPECT_NEAR(r.max.x, c.expected.max.x, 0.01) << c.now.x;
        EXPECT_NEAR(r.max.y, c.expected.max.y, 0.01) << c.now.x;
    }
}

// A page with a grey image placed at (300, 400) 200 by 100 points.
base::SharedBytes image_pdf() {
    const std::string content = "q 200 0 0 100 300 400 cm /Im0 Do Q";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 1 >>\n"
         "stream\n\x7f\nendstream",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

struct ImageRun {
    engine::Engine engine;
    engine::DocId id;
    std::vector<render::PageGeometry> pages{render::PageGeometry{"1", {0, 0, 612, 792}, {612, 792}, 0}};
    std::vector<edit::ImagePlacement> images;
    std::optional<ImageSelection> selection;
    std::optional<engine::Edit> pending;
    std::optional<PageImageRequest> request;

    ImageRun() {
        auto opened = engine.open(engine::OpenRequest::file_bytes("i.pdf", std::nullopt, image_pdf(), std::nullopt));
        EXPECT_TRUE(opened);
        id = *opened;
        images = engine.document(id)->page_images(0);
    }
    void frame(Context& ui) {
        const ImagePage page{0, {{{0, 0}, {612, 792}}, 612, 792, 0}, pages, images};
        image_handles(ui, page, selection, true, pending, request);
    }
    static Vec2 at(float x, float y) { return {x, 792 - y}; }
};

TEST(ImageHandles, AClickSelectsADragMovesAndDeleteRemoves) {
    testing::Harness h;
    ImageRun run;
    ASSERT_EQ(run.images.size(), 1u);
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    h.move_to(ImageRun::at(400, 450));
    h.frame(frame);
    h.click(ImageRun::at(400, 450));
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.selection);
    EXPECT_EQ(run.selection->index, 0u);
    EXPECT_FALSE(run.pending);

    // A drag on the selected image moves it by the pointer's offset.
    h.button(ImageRun::at(400, 450), true);
    h.frame(frame);
    for (int step = 1; step <= 4; ++step) {
        h.move_to(ImageRun::at(400 + 5.0f * step, 450 - 2.5f * step));
        h.frame(frame);
    }
    h.button(ImageRun::at(420, 440), false);
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.pending);
    const auto* moved = run.pending->get_if<engine::edits::EditImage>();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->operation.kind, engine::ImageOperation::Kind::Move);
    EXPECT_NEAR(moved->operation.rect.x0, 320, 0.01);
    EXPECT_NEAR(moved->operation.rect.y0, 390, 0.01);
    EXPECT_NEAR(moved->operation.rect.x1, 520, 0.01);
    EXPECT_EQ(run.pending->label().text, "Move image");
    run.pending.reset();

    // The bottom-right corner dragged by (+50, +10) pixels on a 200 x 100 image: 1.25 times.
    h.button(ImageRun::at(500, 400), true);
    h.frame(frame);
    h.move_to(ImageRun::at(525, 395));
    h.frame(frame);
    h.move_to(ImageRun::at(550, 390));
    h.frame(frame);
    h.button(ImageRun::at(550, 390), false);
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.pending);
    const auto* scaled = run.pending->get_if<engine::edits::EditImage>();
    ASSERT_NE(scaled, nullptr);
    EXPECT_NEAR(scaled->operation.rect.x0, 300, 0.01);
    EXPECT_NEAR(scaled->operation.rect.y1, 500, 0.01);
    EXPECT_NEAR(scaled->operation.rect.x1, 550, 0.01);
    EXPECT_NEAR(scaled->operation.rect.y0, 375, 0.01);
    run.pending.reset();

    // Delete with no widget holding the keyboard removes it and ends the selection.
    h.press(Key::Delete);
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.pending);
    EXPECT_EQ(run.pending->label().text, "Delete image");
    EXPECT_FALSE(run.selection);
}

}  // namespace
}  // namespace zantorel::gui::content_ui
