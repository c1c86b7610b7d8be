#include "zantorel/gui/testing/fake_dialogs.hpp"

#include <stdexcept>
#include <thread>

namespace zantorel::gui::testing {

pickers::DialogOutcome FakeDialogBackend::run(pickers::DialogKind kind, const pickers::DialogDescription& description) {
    std::unique_lock lock(mutex_);
    calls_.push_back({kind, description});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !answers_.empty(); });
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    if (a.throws) throw std::runtime_error(a.throw_message);
    return std::move(a.outcome);
}

void FakeDialogBackend::answer(pickers::DialogOutcome outcome) {
    std::lock_guard lock(mutex_);
    answers_.push_back({std::move(outcome), {}, false});
    changed_.notify_all();
}

void FakeDialogBackend::throw_inside(std::string message) {
    std::lock_guard lock(mutex_);
    answers_.push_back({{}, std::move(message), true});
    changed_.notify_all();
}

bool FakeDialogBackend::wait_for_calls(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= n; });
}

std::vector<FakeDialogBackend::Call> FakeDialogBackend::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zantorel::gui::testing
