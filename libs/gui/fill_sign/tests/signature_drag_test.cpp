// The drag preview of a placed signature picture: made once per stamp and revision,
// the page behind it drawn at the view's scale up to 2048 pixels, dropped without a
// target or for a stamp that holds no picture, and its sizes and turns.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <imgui.h>

#include "engine_fixture.hpp"
#include "small_picture.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/gui/fill_sign/signature_drag.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::fill_sign {
namespace {

TEST(SignatureDragSizes, RenderKeysAndAspects) {
    EXPECT_NEAR(drag_render_scale(4, 612, 792), 2048.0 / 792, 1e-5);
    EXPECT_EQ(drag_render_key(4, 612, 792), 2585u);
    EXPECT_EQ(drag_render_key(1, 612, 792), 1000u);
    EXPECT_EQ(drag_render_key(1.0004f, 612, 792), 1000u) << "steps of a thousandth";
    EXPECT_EQ(drag_render_key(-2, 612, 792), 0u);
    EXPECT_EQ(drag_render_key(NAN, 612, 792), 0u);
    EXPECT_EQ(drag_render_key(5000, 0, 0), 2048000u) << "a page of no size counts as 1 point";
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 0, 0), 3);
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 0, 90), 1.0f / 3) << "a stamp turned on an upright page";
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 90, 90), 3);
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 0, 180), 3);
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 0, -180), 3);
    EXPECT_FLOAT_EQ(drag_aspect(60, 20, 270, 0), 1.0f / 3);
}

struct Dragging {
    testing::Harness h;
    engine::testing::OpenedEngine o{engine::testing::simple_pdf()};
    SignatureDrag drag;

    Dragging() {
        const settings::SignatureImage png = small_picture();
        const engine::SignatureImage picture(png.png, {}, 4, 2);
        EXPECT_TRUE(o.engine.apply_edit(o.id, *picture.placement_edit(0, 0, {100, 100}, false, "Ann")));
        engine::NewComment approved;
        approved.kind = annot::CommentKind::Stamp{annot::StampKind::Approved, engine::Rect{300, 300, 400, 340}, std::nullopt};
        approved.style = annot::CommentStyle::for_kind(approved.kind);
        EXPECT_TRUE(o.engine.apply_edit(o.id, engine::edits::AddComment{approved}));
    }
    void prepare(std::optional<DragTarget> target, float scale) {
        h.frame([&](Context& ui) { drag.prepare(ui, o.doc(), target, scale); });
    }
    // Frames until the page behind the stamp has arrived.
    bool settle(std::optional<DragTarget> target, float scale) {
        for (int i = 0; i < 1000; ++i) {
            prepare(target, scale);
            if (drag.arrived && drag.arrived_key == drag.requested_key) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST(SignatureDragPreview, MadeOncePerStampAndRevision) {
    Dragging d;
    const DragTarget stamp{0, 0};
    d.prepare(stamp, 4);
    EXPECT_TRUE(d.drag.key.active);
    ASSERT_TRUE(d.settle(stamp, 4));
    ASSERT_TRUE(d.drag.picture);
    EXPECT_EQ(d.drag.picture->width, 4u);
    EXPECT_EQ(d.drag.picture->height, 2u);
    EXPECT_FLOAT_EQ(d.drag.aspect, 2);
    EXPECT_EQ(d.drag.requested_key, 2585u) << "a 612 x 792 page at 4 pixels a point is drawn 2048 high";
    ASSERT_TRUE(d.drag.background);
    EXPECT_NEAR(d.drag.background->height, 2048, 2);
    const int made = d.h.textures().created();
    bool painted = false;
    d.h.frame([&](Context&) {
        ImGui::Begin("page");
        const canvas::DrawnPage page{{{0, 0}, {612, 792}}, 612, 792, 0};
        painted = paint_signature_drag(d.drag, ImGui::GetWindowDrawList(), page, {{100, 100}, {200, 200}});
        ImGui::End();
    });
    EXPECT_TRUE(painted);
    EXPECT_TRUE(d.drag.painted);

    d.h.repainter().reset();
    d.prepare(stamp, 4);
    EXPECT_EQ(d.h.textures().created(), made) << "nothing is made again for the same key";
    EXPECT_FALSE(d.h.repainter().earliest_delay()) << "no waiting once the page is there";

    // A smaller view scale only draws the page again; the picture stays.
    const ToolkitTexture picture = d.drag.picture->texture;
    d.prepare(stamp, 1);
    EXPECT_EQ(d.drag.requested_key, 1000u);
    // The page may already be back from the pool in the same frame that asked for it.
    if (!(d.drag.arrived && d.drag.arrived_key == d.drag.requested_key)) {
        EXPECT_EQ(d.h.repainter().earliest_delay(), std::chrono::milliseconds(16)) << "repaints while the page is drawn";
    }
    ASSERT_TRUE(d.settle(stamp, 1));
    EXPECT_EQ(d.drag.picture->texture, picture);
    EXPECT_NEAR(d.drag.background->width, 612, 1);
    EXPECT_EQ(d.h.textures().live(), 2u) << "the old page's texture was given back";

    // An edit raises the revision: the preview is made again.
    const std::uint64_t before = d.drag.key.revision;
    ASSERT_TRUE(d.o.engine.apply_edit(d.o.id, engine::edits::RotatePages{engine::PageList{2}, 90}));
    d.prepare(stamp, 1);
    EXPECT_GT(d.drag.key.revision, before);
    EXPECT_FALSE(d.drag.has_preview()) << "being made again";
    ASSERT_TRUE(d.settle(stamp, 1));
    EXPECT_TRUE(d.drag.has_preview());
}

TEST(SignatureDragPreview, NoPreviewWithoutTargetOrPicture) {
    Dragging d;
    d.prepare(DragTarget{0, 0}, 1);
    bool painted = true;
    d.h.frame([&](Context&) {
        ImGui::Begin("page");
        painted = paint_signature_drag(d.drag, ImGui::GetWindowDrawList(), {{{0, 0}, {612, 792}}, 612, 792, 0}, {});
        ImGui::End();
    });
    EXPECT_FALSE(painted) << "nothing before the page behind the stamp is there";
    ASSERT_TRUE(d.settle(DragTarget{0, 0}, 1));
    d.prepare(std::nullopt, 1);
    EXPECT_FALSE(d.drag.has_preview());
    EXPECT_FALSE(d.drag.key.active);
    EXPECT_EQ(d.h.textures().live(), 0u);
    for (int i = 0; i < 5; ++i) d.prepare(DragTarget{0, 1}, 1);
    EXPECT_FALSE(d.drag.has_preview()) << "an APPROVED stamp holds no signature picture";
    EXPECT_FALSE(d.drag.building);
    d.prepare(DragTarget{0, 9}, 1);
    EXPECT_FALSE(d.drag.has_preview());
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
