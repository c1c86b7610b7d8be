// The creator drawn headless: the Type field stops at 256 characters, the tab buttons,
// a drag on the pad enabling Apply, showing the Scan tab with a photo starting a final
// scan, and a drag of the photo's frame asking for previews and, on release, a final scan.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/fill_sign/creator.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::fill_sign {
namespace {

using testing::Harness;

class HeldStarter final : public ScanStarter {
public:
    void start(SignatureScanJob job) override { jobs.push_back(std::move(job)); }
    std::vector<SignatureScanJob> jobs;
};

struct Creator {
    Harness h;
    FillSignDraft draft;
    HeldStarter starter;
    CreatorActions actions;
    Creator() { set_access_output(h.ui(), true); }
    void frame() {
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(520, 760));
            ImGui::Begin("creator");
            const CreatorActions got = signature_creator(ui, light_palette(), draft, starter, nullptr);
            actions.apply |= got.apply, actions.close |= got.close, actions.browse |= got.browse;
            ImGui::End();
        });
    }
    void click(std::string_view label) {
        frame();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        ASSERT_TRUE(at) << label;
        h.click(*at);
        for (int i = 0; i < 3; ++i) frame();
    }
    std::optional<Rect> place_of(WidgetRole role) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, node] : tree->nodes) {
            const auto place = tree->places.find(id);
            if (node.role == role && place != tree->places.end() && place->second.bounds) return place->second.bounds;
        }
        return std::nullopt;
    }
};

engine::SharedSignaturePhoto blank_sheet(std::uint32_t w, std::uint32_t h) {
    auto photo = std::make_shared<engine::SignaturePhoto>();
    photo->width = w, photo->height = h;
    photo->rgb.assign(std::size_t{w} * h * 3, 240);
    return photo;
}

TEST(SignatureCreatorView, TypingStopsAt256Characters) {
    Creator c;
    c.frame();
    const std::optional<Rect> field = c.place_of(WidgetRole::TextField);
    ASSERT_TRUE(field);
    c.h.click((field->min + field->max) * 0.5f);
    c.frame();
    c.h.type(std::string(250, 'a') + "éééééééé");
    for (int i = 0; i < 4; ++i) c.frame();
    EXPECT_EQ(c.draft.text, std::string(250, 'a') + "éééééé");
    EXPECT_TRUE(c.draft.is_ready());
    EXPECT_TRUE(testing::node_labelled(c.h.ui(), "Create signature"));
}

TEST(SignatureCreatorView, TabsThePadAndApply) {
    Creator c;
    c.click("Draw");
    EXPECT_EQ(c.draft.tab(), CreatorTab::Draw);
    // The description line and the pad share the text; the pad is the lower one.
    const auto places = testing::labelled_places(c.h.ui());
    const Rect area = places.at("Draw your signature below.");
    ASSERT_GT(area.height(), 100) << "the pad is found by its label";
    c.h.move_to({area.min.x + 30, area.max.y - 40});
    c.h.button({area.min.x + 30, area.max.y - 40}, true);
    c.frame();
    for (int step = 1; step <= 6; ++step) {
        c.h.move_to({area.min.x + 30 + step * 50.0f, area.max.y - 40 - step * 10.0f});
        c.frame();
    }
    c.h.button({area.min.x + 330, area.max.y - 100}, false);
    for (int i = 0; i < 3; ++i) c.frame();
    ASSERT_EQ(c.draft.strokes.size(), 1u);
    EXPECT_GE(c.draft.strokes[0].size(), 5u);
    EXPECT_NEAR(c.draft.strokes[0][0][0], 30.0f / area.width(), 0.01);
    EXPECT_TRUE(c.draft.is_ready());

    c.click("Type");
    EXPECT_EQ(c.draft.tab(), CreatorTab::Type);
    c.click("Draw");
    EXPECT_EQ(c.draft.strokes.size(), 1u) << "the strokes outlast a visit to another tab";
    c.click("Apply");
    EXPECT_TRUE(c.actions.apply);
    c.click("Cancel");
    EXPECT_TRUE(c.actions.close);
}

TEST(SignatureCreatorView, ShowingTheScanTabWithAPhotoScansIt) {
    Creator c;
    c.draft.scan = *new_photo_scan(blank_sheet(300, 200));
    c.click("Scan");
    EXPECT_EQ(c.draft.tab(), CreatorTab::Scan);
    ASSERT_EQ(c.starter.jobs.size(), 1u);
    EXPECT_TRUE(c.starter.jobs[0].full);
    EXPECT_TRUE(testing::centre_of_label(c.h.ui(), "Signature frame"));
    EXPECT_FALSE(c.draft.is_ready()) << "the scan has not answered";
    c.click("Rotate clockwise");
    EXPECT_EQ(c.draft.scan.size(), std::make_pair(200u, 300u));
    ASSERT_TRUE(c.draft.scan.pending) << "the turn's scan waits for the running one";
    EXPECT_TRUE(c.draft.scan.pending->final);
    c.click("Clear");
    EXPECT_FALSE(c.draft.scan.loaded());
    EXPECT_TRUE(testing::node_labelled(c.h.ui(), "Choose photo"));
}

TEST(SignatureCreatorView, DraggingTheFrameAsksForPreviewsAndReleasingForAFinalScan) {
    Creator c;
    c.draft.scan = *new_photo_scan(blank_sheet(300, 200));
    c.click("Scan");
    ASSERT_EQ(c.starter.jobs.size(), 1u);  // held: every later request waits
    const ScanFrame before = c.draft.scan.frame;
    const Rect frame = testing::labelled_places(c.h.ui()).at("Signature frame");
    const Vec2 from = (frame.min + frame.max) * 0.5f;
    c.h.move_to(from);
    c.h.button(from, true);
    c.frame();
    for (int step = 1; step <= 4; ++step) {
        c.h.move_to({from.x + step * 5.0f, from.y + step * 2.0f});
        c.frame();
    }
    EXPECT_EQ(c.draft.scan.drag, FrameDrag::Move);
    EXPECT_EQ(c.draft.scan.frame.width, before.width) << "a move keeps the size";
    EXPECT_GT(c.draft.scan.frame.x, before.x);
    ASSERT_TRUE(c.draft.scan.pending);
    EXPECT_FALSE(c.draft.scan.pending->final) << "previews while dragging";
    EXPECT_EQ(c.draft.scan.pending->frame, c.draft.scan.frame);
    c.h.button({from.x + 20, from.y + 8}, false);
    for (int i = 0; i < 2; ++i) c.frame();
    EXPECT_EQ(c.draft.scan.drag, FrameDrag::None);
    ASSERT_TRUE(c.draft.scan.pending);
    EXPECT_TRUE(c.draft.scan.pending->final) << "a final scan on release";
    EXPECT_EQ(c.starter.jobs.size(), 1u) << "one worker at a time";
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
