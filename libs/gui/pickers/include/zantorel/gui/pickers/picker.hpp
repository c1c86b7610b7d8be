// One file dialog at a time, each on a "file-picker" thread of its own, with its answer
// handed back to the interface thread through a shared queue.
//
// The request side claims the one-dialog flag, prepares the dialog and starts the
// thread; the thread runs the dialog to its end, queues one result and asks for a
// repaint; the frame takes every queued result, clears the flag and runs each
// result's handler on the interface thread.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/pickers/backend.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {
class App;
}

namespace zantorel::gui::pickers {

// A request's continuation: runs at most once, on the interface thread, with the
// chosen paths. Whatever the request site needs later is captured inside it.
//
// A move-only, type-erased callable of the shape of
// std::move_only_function<void(App&, std::vector<path>)>: GCC 12's move_only_function
// can't be instantiated while App is incomplete, and App sits above this library.
class PickHandler {
public:
    PickHandler() = default;
    PickHandler(std::nullptr_t) {}
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, PickHandler> && !std::same_as<std::remove_cvref_t<F>, std::nullptr_t>)
    PickHandler(F f) : callable_(std::make_unique<Callable<F>>(std::move(f))) {}
    PickHandler(PickHandler&&) noexcept = default;
    PickHandler& operator=(PickHandler&&) noexcept = default;

    explicit operator bool() const { return callable_ != nullptr; }
    void operator()(app::App& app, std::vector<std::filesystem::path> paths) {
        callable_->call(app, std::move(paths));
    }

private:
    struct Base {
        virtual ~Base() = default;
        virtual void call(app::App& app, std::vector<std::filesystem::path> paths) = 0;
    };
    template <class F>
    struct Callable final : Base {
        explicit Callable(F f) : f(std::move(f)) {}
        void call(app::App& app, std::vector<std::filesystem::path> paths) override { f(app, std::move(paths)); }
        F f;
    };
    std::unique_ptr<Base> callable_;
};

// The document a request was made for, as it stood then.
struct DialogTarget {
    engine::DocId doc;
    std::optional<std::uint64_t> revision;  // none: the engine had no such document
    friend bool operator==(const DialogTarget&, const DialogTarget&) = default;
};

struct PickerResult {
    std::optional<DialogTarget> target;
    std::vector<std::filesystem::path> paths;  // empty: cancelled
    std::optional<DialogFailure> failure;       // the dialog could not be shown
    PickHandler on_picked;
};

// The queue of finished dialogs. Its lock is held only to append and to exchange.
class PickerQueue {
public:
    void push(PickerResult result);
    std::vector<PickerResult> take_all();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<PickerResult> results_;
};

// Clears the one-dialog flag when destroyed, unless disarmed.
class DialogOpenGuard {
public:
    explicit DialogOpenGuard(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    DialogOpenGuard(DialogOpenGuard&& other) noexcept : flag_(std::move(other.flag_)) {}
    DialogOpenGuard& operator=(DialogOpenGuard&&) = delete;
    ~DialogOpenGuard() {
        if (flag_) flag_->store(false);
    }
    void disarm() { flag_.reset(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// The shared state of the file dialogs, owned by the App; dialog threads hold
// references to its parts.
struct PickerResults {
    std::shared_ptr<std::atomic<bool>> dialog_open = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<PickerQueue> queue = std::make_shared<PickerQueue>();

    void push(std::optional<DialogTarget> target, std::vector<std::filesystem::path> paths, PickHandler on_picked);
    // Every queued result at once, in the order of appending; the flag is cleared for
    // each, so that a handler may start the next dialog.
    std::vector<PickerResult> take();
};

// A dialog made from a request, not shown yet. Moved to the dialog's thread, which
// alone runs it.
class PreparedDialog {
public:
    enum class State : std::uint8_t { NotStarted, Waiting, Finished };

    PreparedDialog(DialogRequest request, std::shared_ptr<FileDialogBackend> backend)
        : request_(std::move(request)), backend_(std::move(backend)) {}
    PreparedDialog(PreparedDialog&&) = default;
    PreparedDialog& operator=(PreparedDialog&&) = default;

    const DialogRequest& request() const { return request_; }
    State state() const { return state_; }

private:
    friend DialogOutcome block_on_dialog(PreparedDialog& dialog);
    DialogRequest request_;
    std::shared_ptr<FileDialogBackend> backend_;
    State state_ = State::NotStarted;
};

// Shows nothing and cannot fail.
PreparedDialog prepare_dialog(DialogRequest request, std::shared_ptr<FileDialogBackend> backend);
// Runs the dialog to its end on the calling thread. Without a backend: a failure.
DialogOutcome block_on_dialog(PreparedDialog& dialog);

// What a dialog thread is given.
struct PickerJob {
    std::optional<DialogTarget> target;
    std::shared_ptr<PickerQueue> queue;
    PickHandler on_picked;
    PreparedDialog dialog;
    DialogOpenGuard guard;
    std::shared_ptr<Repainter> repainter;  // none: the result waits for the next frame
};

// The body of one "file-picker" thread. An exception leaves it without queueing
// anything: the handler is destroyed unrun and the guard clears the flag.
void run_file_picker(PickerJob job);

// Starts `body` on a new, never joined thread named `name`; false when no thread could
// be started (the body is then destroyed without running). tests/picker_test.cpp gives
// its own.
using ThreadStarter = std::function<bool(std::string name, std::function<void()> body)>;
bool start_detached_thread(std::string name, std::function<void()> body);

// The file dialogs of a run: the backend chosen at start and how threads are started.
struct FileDialogs {
    std::shared_ptr<FileDialogBackend> backend;
    ThreadStarter start_thread = start_detached_thread;
};
// The file dialogs for ZANTOREL_FILE_DIALOG's value; a refused value is logged and the
// automatic choice used.
FileDialogs file_dialogs_from_setting(std::optional<std::string_view> value);

enum class StartOutcome : std::uint8_t {
    Started,
    DialogOpen,    // refused: a dialog is open or its result has not been taken
    ThreadFailed,  // the flag is cleared again
};

// Claims the flag, prepares the dialog and starts its thread. Everything it is given
// is consumed; when it does not start, the handler is destroyed unrun.
StartOutcome start_file_dialog(PickerResults& results, const FileDialogs& dialogs, DialogRequest request,
                               std::optional<DialogTarget> target, PickHandler on_picked,
                               std::shared_ptr<Repainter> repainter);

// Whether a result made for `target` may still be applied: the active tab shows the
// document, and the engine's revision of it (none when it is not open) is the one
// stamped at request time.
bool target_still_current(const DialogTarget& target, std::optional<engine::DocId> active,
                          std::optional<std::uint64_t> revision_now);

}  // namespace zantorel::gui::pickers
