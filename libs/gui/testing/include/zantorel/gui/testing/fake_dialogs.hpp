// A file dialog backend for tests: each dialog blocks its thread until the test answers
// it, so that a test decides when the user "closes" a dialog.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::gui::testing {

class FakeDialogBackend final : public pickers::FileDialogBackend {
public:
    struct Call {
        pickers::DialogKind kind;
        pickers::DialogDescription description;
    };

    std::string_view name() const override { return "fake"; }
    pickers::DialogOutcome run(pickers::DialogKind kind, const pickers::DialogDescription& description) override;

    // Answers the oldest open dialog (or the next one to open): paths, a cancel (an
    // empty list), a failure, or an exception thrown inside the backend.
    void answer(pickers::DialogOutcome outcome);
    void answer_paths(std::vector<std::filesystem::path> paths) { answer(std::move(paths)); }
    void cancel() { answer(std::vector<std::filesystem::path>{}); }
    void fail(std::string reason) { answer(std::unexpected(pickers::DialogFailure{std::move(reason)})); }
    void throw_inside(std::string message);

    // Waits until `n` dialogs have been shown in all; false after `limit`.
    bool wait_for_calls(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20));
    std::vector<Call> calls() const;

private:
    struct Answer {
        pickers::DialogOutcome outcome;
        std::string throw_message;
        bool throws = false;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Answer> answers_;
    std::vector<Call> calls_;
};

// Waits until `done` holds, checking every millisecond; false after `limit`.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace zantorel::gui::testing
