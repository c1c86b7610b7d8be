// The picture of the page without a dragged added item: keyed by the drag, drawn once
// per drag and scale without the item, kept after the move's edit until the page's next
// raster, and dropped by anything else.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/content/move_preview.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::content_ui {
namespace {

// A Letter page with a black square at its bottom-left corner.
base::SharedBytes square_page() {
    const std::string content = "0 0 0 rg 0 0 50 50 re f";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

constexpr engine::Rect kItem{72, 600, 400, 700};

struct MoveRun {
    engine::testing::OpenedEngine opened{square_page()};
    edits::TypedInput input;
    MoveBackground record;
    float scale = 1;

    MoveRun() {
        engine::AddedText text;
        text.text = "HHHHHHHH";
        text.rect = kItem;
        text.size = 48;
        EXPECT_TRUE(opened.engine.apply_edit(opened.id, engine::edits::AddTextItem{0, engine::AddedItem(text)}));
        input.added.selected = AddedItemKey{0, 0};
    }
    const engine::OpenDocument& doc() const { return opened.doc(); }
    void grab(AddedGrip::Kind kind) { input.added.drag = edits::AddedDrag{0, AddedGrip{kind}, 100, 100}; }
    void frame(testing::Harness& h) {
        h.frame([&](Context& ui) { update_move_background(record, ui, doc(), input, scale, 8192); });
    }
    // Frames until the background has arrived, for up to ten seconds.
    bool frames_until_background(testing::Harness& h, std::uint32_t least_width) {
        for (int i = 0; i < 1000; ++i) {
            frame(h);
            if (record.background && record.background->width >= least_width) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// The darkest grey of a PDF rectangle in a texture drawn at `scale` of a Letter page.
int darkest(const testing::FakeTextureHost::Texture& t, engine::Rect r, float scale) {
    int least = 255;
    for (int y = int((792 - r.y1) * scale); y < int((792 - r.y0) * scale); ++y)
        for (int x = int(r.x0 * scale); x < int(r.x1 * scale); ++x) {
            const std::uint8_t* p = &t.rgba[(std::size_t(y) * t.width + x) * 4];
            least = std::min(least, (p[0] + p[1] + p[2]) / 3);
        }
    return least;
}

TEST(MovePreview, TheBackgroundIsThePageWithoutTheItemAtTheViewsScaleUntilItsNextRaster) {
    testing::Harness h;
    MoveRun run;
    ASSERT_EQ(run.doc().added_items().items.size(), 1u);

    // Resizing by a corner never keys the record.
    run.grab(AddedGrip::Kind::Corner);
    run.frame(h);
    EXPECT_FALSE(run.record.key);

    run.grab(AddedGrip::Kind::Move);
    ASSERT_TRUE(run.frames_until_background(h, 612));
    ASSERT_TRUE(run.record.key);
    EXPECT_EQ(*run.record.key, (MoveKey{run.doc().revision(), AddedItemKey{0, 0}}));
    ASSERT_TRUE(run.record.old_rect);
    const engine::Rect listed = run.doc().added_items().items.front().item.rect();
    EXPECT_EQ(*run.record.old_rect, listed) << "the item's rectangle as the document lists it";
    const testing::FakeTextureHost::Texture* picture = h.textures().find(run.record.background->texture);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 612);
    ASSERT_EQ(picture->height, 792);
    EXPECT_LT(darkest(*picture, {5, 5, 45, 45}, 1), 40) << "the page's own content is there";
    EXPECT_GT(darkest(*picture, listed, 1), 215) << "the item is not";

    // Zooming in during the drag asks for the page at the new scale, capped at 2048 pixels.
    run.scale = 4;
    ASSERT_TRUE(run.frames_until_background(h, 1500));
    EXPECT_LE(run.record.background->height, 2048u);
    EXPECT_GE(run.record.background->height, 2040u);
    EXPECT_EQ(h.textures().live(), 1u) << "the picture of the old scale was given back";

    // The move's edit commits the picture; a raster of another page leaves it, the
    // page's own next raster ends it.
    run.input.added.drag.reset();
    const engine::Rect moved{144, 600, 472, 700};
    after_applied_edit(run.record, engine::Edit(engine::edits::EditAddedItem{0, 0, engine::AddedItem(engine::AddedText{})}),
                       run.doc().revision() + 1, moved, 77);
    EXPECT_TRUE(run.record.committed);
    EXPECT_EQ(run.record.committed_rect, moved);
    run.frame(h);
    EXPECT_TRUE(run.record.background) << "a committed picture stays while nothing is dragged";
    clear_move_background_for(run.record, 1);
    EXPECT_TRUE(run.record.key);
    clear_move_background_for(run.record, 0);
    EXPECT_FALSE(run.record.key);
    EXPECT_FALSE(run.record.background);
    EXPECT_EQ(h.textures().live(), 0u);
}

TEST(MovePreview, ARecordNotCommittedIsDroppedByTheNextFrameOrAnyOtherEdit) {
    testing::Harness h;
    MoveRun run;
    run.grab(AddedGrip::Kind::Move);
    ASSERT_TRUE(run.frames_until_background(h, 612));

    // Another edit than the keyed item's move clears the record.
    after_applied_edit(run.record, engine::Edit(engine::edits::DeleteAddedItem{0, 0}), run.doc().revision() + 1,
                       kItem, 77);
    EXPECT_FALSE(run.record.key);
    EXPECT_EQ(h.textures().live(), 0u);

    // A release without an edit (a move under a pixel): the next frame finds the key unwanted.
    ASSERT_TRUE(run.frames_until_background(h, 612));
    run.input.added.drag.reset();
    run.frame(h);
    EXPECT_FALSE(run.record.key);
    EXPECT_FALSE(run.record.background);

    // A move's edit before any background arrived commits nothing.
    run.grab(AddedGrip::Kind::Move);
    run.frame(h);
    ASSERT_TRUE(run.record.key);
    run.record.background.reset();
    after_applied_edit(run.record, engine::Edit(engine::edits::EditAddedItem{0, 0, engine::AddedItem(engine::AddedText{})}),
                       run.doc().revision() + 1, kItem, 77);
    EXPECT_FALSE(run.record.committed);
    EXPECT_FALSE(run.record.key);
}

// The moving pixels are cut from the page's unturned raster: a screen point of the drawn
// page maps back through the view's rotation.
TEST(MovePreview, ScreenPointsMapBackToTheUnturnedRaster) {
    struct Case {
        std::uint16_t rotation;
        float u, v;  // of the screen point at (0.25, 0.1) of the drawn page
    };
    for (const Case& c : {Case{0, 0.25f, 0.1f}, Case{90, 0.1f, 0.75f}, Case{180, 0.75f, 0.9f}, Case{270, 0.9f, 0.25f}}) {
        const bool turned = c.rotation == 90 || c.rotation == 270;
        const float w = turned ? 792 : 612, h = turned ? 612 : 792;
        const canvas::DrawnPage drawn{{{100, 50}, {100 + w, 50 + h}}, 612, 792, c.rotation};
        const Vec2 uv = raster_uv(drawn, {100 + 0.25f * w, 50 + 0.1f * h});
        EXPECT_NEAR(uv.x, c.u, 1e-4) << c.rotation;
        EXPECT_NEAR(uv.y, c.v, 1e-4) << c.rotation;
    }
}

}  // namespace
}  // namespace zantorel::gui::content_ui
