#include "zantorel/gui/control/plugin.hpp"

#include <exception>
#include <iterator>

namespace zantorel::gui::control {

ControlPluginState::Lock::Lock(ControlPluginState& state)
    : state_(state), guard_(state.mutex_), exceptions_(std::uncaught_exceptions()) {}

ControlPluginState::Lock::~Lock() {
    if (std::uncaught_exceptions() > exceptions_) state_.abandoned_ = true;
}

std::uint32_t ControlPluginState::queue_input(std::vector<InputBatch> batches) {
    const auto own = static_cast<std::uint32_t>(batches.size());
    Lock lock(*this);
    if (lock.abandoned()) return own + 1;
    const auto ahead = static_cast<std::uint32_t>(lock->input_queue.size());
    for (InputBatch& batch : batches) lock->input_queue.push_back(std::move(batch));
    return ahead + own + 1;
}

void ControlPlugin::on_input(Context& ctx, std::vector<Event>& events) {
    ControlPluginState::Lock lock(*state_);
    if (lock.abandoned() || lock->input_queue.empty()) return;
    InputBatch batch = std::move(lock->input_queue.front());
    lock->input_queue.pop_front();
    events.insert(events.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    if (!lock->input_queue.empty()) ctx.request_repaint();
}

void ControlPlugin::on_output(Context&, const FrameOutput& output) {
    ControlPluginState::Lock lock(*state_);
    if (lock.abandoned()) return;
    ++lock->frame_counter;
    if (!output.access) return;
    const AccessUpdate& update = *output.access;
    lock->nodes.clear();
    for (const auto& [id, node] : update.nodes) lock->nodes.emplace(id, node);
    lock->root = update.root;
    lock->focus = update.focus;
}

}  // namespace zantorel::gui::control
