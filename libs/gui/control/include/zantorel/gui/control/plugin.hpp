// The control channel's hook into the toolkit's frames: synthetic input goes into the
// frame's input after the window system's, one batch per frame, and the widgets of each
// drawn frame are kept from its accessibility update.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::control {

// Input events that one frame receives together.
using InputBatch = std::vector<Event>;

// What the hook and the control state share, behind one mutex. Only the interface thread
// takes the lock, and only briefly.
class ControlPluginState {
public:
    struct Data {
        std::optional<std::uint64_t> root;   // of the last accessibility update
        std::optional<std::uint64_t> focus;  // the focused node of the last update
        std::deque<InputBatch> input_queue;
        std::unordered_map<std::uint64_t, AccessNode> nodes;
        std::uint64_t frame_counter = 0;  // frames finished since the channel started
    };

    // The data under the lock. A lock is marked abandoned when an exception leaves a
    // section that held it; the data may then be half changed, and every user backs off.
    class Lock {
    public:
        explicit Lock(ControlPluginState& state);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        bool abandoned() const { return state_.abandoned_; }
        Data& data() { return state_.data_; }
        Data* operator->() { return &state_.data_; }

    private:
        ControlPluginState& state_;
        std::lock_guard<std::mutex> guard_;
        int exceptions_;
    };

    Lock lock() { return Lock(*this); }

    // Appends the batches to the input queue. Answers the frames to wait until the last of
    // them has been taken into a frame and one more frame has been drawn: the batches
    // queued ahead, these batches, plus one. With an abandoned lock the batches are dropped.
    std::uint32_t queue_input(std::vector<InputBatch> batches);

private:
    std::mutex mutex_;
    bool abandoned_ = false;
    Data data_;
};

// The toolkit hook named "zantorel-control".
class ControlPlugin final : public ToolkitPlugin {
public:
    explicit ControlPlugin(std::shared_ptr<ControlPluginState> state) : state_(std::move(state)) {}
    std::string_view name() const override { return "zantorel-control"; }
    // Takes the next batch into the frame's input, after the window system's events, and
    // asks for another frame while batches remain.
    void on_input(Context& ctx, std::vector<Event>& events) override;
    // Counts the frame and keeps the widgets of its accessibility update.
    void on_output(Context& ctx, const FrameOutput& output) override;

private:
    std::shared_ptr<ControlPluginState> state_;
};

}  // namespace zantorel::gui::control
