// The toolkit hook: one queued batch per frame after the window system's input, frames
// to wait that count the batches queued ahead, and the widgets of the last frame.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "described.hpp"
#include "zantorel/gui/control/plugin.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::control {
namespace {

struct Hooked {
    testing::Harness h;
    std::shared_ptr<ControlPluginState> state = std::make_shared<ControlPluginState>();
    char text[64] = "";
    WidgetId field = 0;

    Hooked() {
        h.ui().add_plugin(std::make_shared<ControlPlugin>(state));
        set_access_output(h.ui(), true);
    }
    void frame() {
        h.frame([&](Context& ctx) {
            ImGui::Begin("panel");
            field = name_field(ctx, text, sizeof text);
            ImGui::End();
        });
    }
};

std::vector<InputBatch> text_batches(std::initializer_list<const char*> texts) {
    std::vector<InputBatch> out;
    for (const char* t : texts) out.push_back({TextEvent{t}});
    return out;
}

TEST(ControlPlugin, FramesToWaitCountTheBatchesQueuedAhead) {
    ControlPluginState state;
    EXPECT_EQ(state.queue_input(text_batches({"a", "b", "c"})), 4u);
    // A call behind them is answered only after all of them have been taken.
    EXPECT_EQ(state.queue_input(text_batches({"d"})), 5u);
    EXPECT_EQ(state.queue_input({}), 5u);
}

TEST(ControlPlugin, OneBatchPerFrameAndTheWidgetsOfTheLastFrame) {
    Hooked f;
    f.frame();
    f.frame();
    EXPECT_EQ(f.state->queue_input({{AccessActionEvent{AccessAction::Focus, f.field}}}), 2u);
    for (int i = 0; i < 3; ++i) f.frame();
    EXPECT_EQ(f.state->lock()->focus, f.field);

    const std::uint64_t before = f.state->lock()->frame_counter;
    f.h.repainter().reset();
    const std::uint32_t wait = f.state->queue_input(text_batches({"Ad", "a"}));
    EXPECT_EQ(wait, 3u);
    f.frame();
    EXPECT_STREQ(f.text, "Ad") << "the second batch waits for the next frame";
    EXPECT_GT(f.h.repainter().repaints(), 0) << "a batch left asks for another frame";
    for (std::uint32_t i = 1; i < wait; ++i) f.frame();
    EXPECT_STREQ(f.text, "Ada");
    auto lock = f.state->lock();
    EXPECT_EQ(lock->frame_counter, before + wait);
    EXPECT_TRUE(lock->input_queue.empty());
    ASSERT_TRUE(lock->nodes.contains(f.field));
    EXPECT_EQ(lock->nodes.at(f.field).value, "Ada");
}

}  // namespace
}  // namespace zantorel::gui::control
