// What reaches the frame from outside it: reply channels and shared queues that
// workers fill, and the hooks through which the frame reaches the parts of the
// interface that other areas build. A hook that is not installed gives nothing, so a
// source that does not exist yet never shows up in the frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::app {

class App;
using engine::DocId;

// A list that other threads append to and the frame empties at once.
template <class T>
class SharedQueue {
public:
    void push(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    std::vector<T> take_all() {
        std::lock_guard lock(mutex_);
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::vector<T> items_;
};

// A channel from one worker to the frame. The worker's end sends; when every sending
// end is gone the channel is closed, and the frame sees that once it has taken what
// was sent.
template <class T>
class Channel {
    struct State {
        std::mutex mutex;
        std::vector<T> items;
        int senders = 0;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> s) : state_(std::move(s)) { ++state_->senders; }
        Sender(const Sender& o) : Sender(o.state_) {}
        Sender& operator=(const Sender&) = delete;
        ~Sender() {
            std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        void send(T item) {
            std::lock_guard lock(state_->mutex);
            state_->items.push_back(std::move(item));
        }

    private:
        std::shared_ptr<State> state_;
    };

    // What a receive without waiting finds.
    struct Empty {};
    struct Closed {};
    using Received = std::variant<Empty, Closed, T>;

    Channel() : state_(std::make_shared<State>()) {}
    Sender sender() const { return Sender(state_); }
    Received try_receive() {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty()) {
            T item = std::move(state_->items.front());
            state_->items.erase(state_->items.begin());
            return Received(std::in_place_index<2>, std::move(item));
        }
        if (state_->senders == 0) return Closed{};
        return Empty{};
    }

private:
    std::shared_ptr<State> state_;
};

// --- opening ------------------------------------------------------------------

// The answer of the open worker to one request.
struct OpenFailure {
    enum class Kind : std::uint8_t { PasswordRequired, PasswordIncorrect, Other };
    Kind kind = Kind::Other;
    std::string text;
};
// The state of a file on disk, as file watching compares it.
struct FileState {
    std::int64_t modified_ns = 0;
    std::uint64_t size = 0;
    friend bool operator==(const FileState&, const FileState&) = default;
};
struct OpenedAnswer {
    std::variant<std::shared_ptr<engine::OpenDocument>, OpenFailure> result;
    std::optional<FileState> file_state{};
    engine::LinkDestination destination{};  // a linked PDF's destination
    std::optional<std::string> recovery_key{};
    base::SharedBytes bytes{};  // the input as it was read, kept for a retry with a password
    // The document's own initial view, read by the worker so that the new tab doesn't
    // walk the page tree on the interface thread.
    std::optional<organize::InitialView> initial_view{};
};
struct ReadFailureAnswer {
    std::string text;
};
struct LinkedPdfFailureAnswer {
    std::string reason;
};
struct RecoveryFailureAnswer {
    std::string text;
};
struct RefusedAnswer {
    std::string reason;
};
// The source is to be opened on the interface thread.
struct HandedBackAnswer {
    base::SharedBytes bytes;
};
struct OpenAnswer {
    std::uint64_t request_id = 0;
    std::variant<OpenedAnswer, ReadFailureAnswer, LinkedPdfFailureAnswer, RecoveryFailureAnswer, RefusedAnswer,
                 HandedBackAnswer>
        kind;
};

// What an open request reads: a file, or bytes already in memory (with the path of
// the file they came from, when there is one). A linked file is read by the rules for
// files that documents link to.
struct OpenSource {
    std::optional<std::string> path;
    base::SharedBytes bytes;
    bool linked = false;
};

// One open request waiting for the open worker's answer.
struct PendingOpen {
    std::string name;
    OpenSource source;
    std::optional<std::string> password;
    std::optional<std::string> command;  // run once the document is open
    std::uint64_t request_id = 0;
    Channel<OpenAnswer> reply;
    engine::LinkDestination destination{};  // a linked PDF's destination
    bool activate = true;
};

// The open worker as the frame sees it: it takes requests and answers each on the
// request's reply channel, asking for a repaint after each answer.
class OpenWorkerLink {
public:
    virtual ~OpenWorkerLink() = default;
    virtual void set_context(std::shared_ptr<Repainter> repainter) = 0;
    // The reply channel, or why the request can't be queued.
    virtual std::expected<Channel<OpenAnswer>, std::string> submit(std::uint64_t request_id, const std::string& name,
                                                                    const OpenSource& source,
                                                                    const std::optional<std::string>& password) = 0;
};

// The password prompt of an open request.
struct PasswordPrompt {
    std::string name;
    OpenSource source;
    std::optional<std::string> command;
    std::optional<std::string> message;  // "Incorrect password. Try again." after a wrong one
    engine::LinkDestination destination;
    bool activate = true;
};

// Files dropped on a document's page grid, waiting for the drop position.
struct DroppedEntry {
    std::string name;
    std::optional<std::string> path;
    base::SharedBytes bytes;
};
struct PendingInsertion {
    std::vector<DroppedEntry> files;
    DocId target;
    double deadline = 0;  // toolkit clock, seconds
};

// Pages copied or cut from a document: its display name, the chosen pages (0-based,
// ascending) and the bytes they are read from, which stay valid whatever happens to
// the source document afterwards.
struct PageClipboard {
    std::string name;
    std::vector<std::uint64_t> pages;
    base::SharedBytes bytes;
    DocId source;
};

// A Replace Pages request waiting for its dialog: the document it was made for with
// that document's revision then (none when it was not open), the replacement file, its
// page count, the pages to replace (1-based, inclusive) and the first replacement page.
struct ReplacePagesRequest {
    DocId document;
    std::optional<std::uint64_t> revision;
    std::string source_name;
    base::SharedBytes source_bytes;
    std::uint64_t source_pages = 0;
    std::uint64_t first = 1;
    std::uint64_t last = 1;
    std::uint64_t replacement_start = 1;
};

// The Extract pages dialog's state: the file name typed, and its two switches, which
// keep their values between uses.
struct ExtractDialogState {
    std::string file_name;
    bool separate_files = false;
    bool delete_after = false;
};

// --- file watching --------------------------------------------------------------

struct WatchedFile {
    DocId id;
    std::string path;
    std::optional<FileState> state;
    friend bool operator==(const WatchedFile&, const WatchedFile&) = default;
};
struct FileChange {
    DocId id;
    FileState state;
    base::SharedBytes bytes;
};
// The watcher thread: polls the files of its list, posts changes and asks for a repaint.
class FileWatcher {
public:
    virtual ~FileWatcher() = default;
    // Hands over a new list; false when the watcher has ended.
    virtual bool watch(std::vector<WatchedFile> list) = 0;
};
using FileWatcherStart = std::function<std::unique_ptr<FileWatcher>(
    std::vector<WatchedFile> list, std::shared_ptr<Repainter> repainter,
    std::shared_ptr<SharedQueue<FileChange>> changes)>;

// --- updates, printing, export ------------------------------------------------------

struct UpdateCheckResult {
    std::optional<std::string> newer_version;  // the version offered, when there is one
};
struct UpdateState {
    enum class Check : std::uint8_t { Idle, Running, Finished, Failed };
    enum class Download : std::uint8_t { Idle, Running, Staged, Failed };
    Check check = Check::Idle;
    bool panel_shown = false;  // the updates panel is asked for
    bool quiet = false;
    std::optional<UpdateCheckResult> result;
    std::string check_message;
    std::optional<Channel<std::expected<UpdateCheckResult, std::string>>> check_channel;
    Download download = Download::Idle;
    std::string download_message;
    std::optional<Channel<std::expected<void, std::string>>> download_channel;
};

struct Printer {
    std::string name;
    bool is_default = false;
};
struct PrintState {
    std::optional<Channel<std::vector<Printer>>> enumeration;
    std::vector<Printer> printers;
    bool loading = false;
    std::optional<std::string> chosen;
    // A text to show as it is, or a job sent to a printer with its message.
    struct Sent {
        std::string printer;
        std::string message;
    };
    std::optional<Channel<std::variant<std::string, Sent>>> results;
};

struct ExportProgress {
    std::mutex mutex;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    std::optional<std::string> final_message;
};

// The state of a file on disk now; none when it can't be read.
std::optional<FileState> file_state_of(const std::string& path);

// --- hooks into areas built elsewhere ------------------------------------------------

// What the signature dialog waits for when files are dropped on it.
enum class SignatureDrop : std::uint8_t { Image, Photo };

// The pending action a save prompt stands for, and the prompt's answers.
// What the save prompt's answer continues: quitting, closing one tab (the document in
// `App::close_tab_document`), installing an update, or closing every tab.
enum class PendingAction : std::uint8_t { Quit, CloseTab, InstallUpdate, CloseAll };

struct FrameHooks {
    // Commands through the dispatcher; shown as an internal-error toast when they throw.
    // True when the id was handled, false when it is unknown, refused or has no branch.
    std::function<bool(App&, std::string_view command)> run_command;
    // Whether a command may run now, without any message: menus, the palette and the
    // control channel grey out or refuse what the runner would refuse.
    std::function<bool(const App&, const engine::Command&)> command_enabled;
    // Files handed to the open path (a file on disk); absent: logged and kept.
    std::function<void(App&, const std::string& path)> open_file;
    // Opens converted image or text bytes now; none when it declines.
    std::function<std::optional<std::expected<void, std::string>>(App&, const std::string& name,
                                                                  const base::SharedBytes& bytes)>
        open_immediately;
    // Shows a linked PDF's destination in the tab just added.
    std::function<void(App&, const engine::LinkDestination&)> apply_linked_destination;
    // Registers an opened document and gives it a tab (with the document's initial view
    // when it was read already); absent: a plain active tab.
    std::function<std::expected<std::size_t, std::string>(App&, engine::OpenDocument document, bool activate,
                                                          std::optional<organize::InitialView> initial_view)>
        add_document_tab;
    std::function<void(App&, DocId, const std::string& key)> remember_recovery_key;
    // Applies an edit to the active document as one undoable step, reporting a failure
    // itself; true on success.
    std::function<bool(App&, engine::Edit edit)> apply_edit;
    // Writes a document to a file and reads it back from there; true only when both worked.
    std::function<bool(App&, DocId, const std::string& path)> save_document_as;

    // The document tab's parts that the page view and the editing tools keep.
    std::function<bool(const App&, std::size_t tab)> auto_scrolling;
    std::function<void(App&, std::size_t tab)> stop_auto_scroll;
    std::function<bool(const App&, std::size_t tab)> editing_session_open;
    std::function<std::optional<std::size_t>(const App&, std::size_t tab)> grid_drop_position;
    std::function<void(App&, std::size_t tab, std::optional<std::size_t> point)> set_insertion_point;
    std::function<void(App&, std::size_t tab, bool focused)> set_keyboard_focus;
    // Settles the active tab's editing and runs its toolbar's action: whether it settled.
    std::function<bool(App&, Context&)> run_tab_toolbar_action;

    // Areas of the frame logic that belong to other parts of the interface.
    std::function<void(App&, std::vector<DroppedEntry>)> insert_dropped_files;
    std::function<void(App&, const std::string& folder)> add_folder_files;
    std::function<void(App&, const std::string& path)> handle_picked_file;
    std::function<void(App&, DroppedEntry)> add_combine_input;
    std::function<void(App&, DocId)> apply_script_effects;
    std::function<void(App&)> prepare_quit;
    std::function<void(App&)> autosave_recovery;
    std::function<void(App&, std::size_t tab, base::SharedBytes bytes)> reload_document;
    std::function<bool(const App&, std::size_t tab)> tab_has_unsaved_changes;
    std::function<void(App&, Context&, SavePromptAnswer answer)> resume_pending_action;
    // Prompts of the dialogs area other than the password prompt.
    std::function<bool(const App&)> other_prompt_open;
    // Asks for the owner password of the active document; `command` runs once the
    // restrictions are lifted.
    std::function<void(App&, std::optional<std::string> command)> request_unlock;
    std::function<std::optional<SignatureDrop>(const App&)> signature_drop_wanted;
    std::function<void(App&, SignatureDrop, std::expected<base::SharedBytes, std::string>)> use_signature_drop;
    std::function<void(App&, Context&)> object_tool_keys;
    std::function<void(App&)> select_all_fields;
    std::function<bool(App&, DocId)> check_copy_allowed;
    std::function<void(App&, Context&)> image_selection_keys;
    std::function<std::vector<std::function<void(App&)>>(App&)> background_job_polls;
    std::function<void(App&)> start_quiet_update_check;
    std::function<void(App&, DocId)> discard_recovery_snapshot;

    // The layers of the window that other areas draw, bottom to top. Each is given the
    // area still free; a panel at an edge takes its room from it.
    std::function<void(App&, Context&, Rect& area)> tab_strip_panel;
    std::function<void(App&, Context&, Rect& area)> mode_bar_panel;
    std::function<void(App&, Context&, Rect& area)> side_rail;
    std::function<void(App&, Context&, Rect& area)> read_mode_right_panel;
    std::function<void(App&, Context&, Rect& area)> page_view;
    // Drawn in place of the workspace dock when set (the dock draws itself otherwise).
    std::function<void(App&, Context&, Rect& area)> workspace_dock;
    std::function<void(App&, Context&, Rect& area)> home_view;
    std::function<void(App&, Context&, Rect& area)> combine_view;
    std::function<void(App&, Context&, Rect& area)> command_palette;
    std::function<void(App&, Context&, Rect& area)> draw_prompts;
    std::function<bool(App&, Context&, Rect& area)> progress_notice_bar;  // true when clicked
    std::function<void(App&)> show_job_dialog;
    std::function<void(App&, Context&, Rect& area)> toast_overlay;
    std::function<void(App&, Context&, Rect& area)> combine_page_images;
};

}  // namespace zantorel::gui::app
