// What reaches the frame from outside it besides the open worker's answers: files
// dropped on a page grid, the page clipboard, file watching, and the update, print and
// export jobs; and the hooks through which the frame reaches the parts of the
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
#include "zantorel/base/channels.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/open/requests.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::app {

class App;
using engine::DocId;
using base::Channel;
using base::SharedQueue;
using open::FileState;
using open::HandedBackAnswer;
using open::LinkedPdfFailureAnswer;
using open::OpenAnswer;
using open::OpenedAnswer;
using open::OpenFailure;
using open::OpenSource;
using open::OpenWorkerLink;
using open::PasswordPrompt;
using open::PendingOpen;
using open::ReadFailureAnswer;
using open::RecoveryFailureAnswer;
using open::RefusedAnswer;
using open::file_state_of;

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

// --- hooks into areas built elsewhere ------------------------------------------------

// What the signature dialog waits for when files are dropped on it.
enum class SignatureDrop : std::uint8_t { Image, Photo };

// The pending action a save prompt stands for, and the prompt's answers.
// What the save prompt's answer continues: quitting, closing one tab (the document in
// `App::close_tab_document`), installing an update, or closing every tab.
enum class PendingAction : std::uint8_t { Quit, CloseTab, InstallUpdate, CloseAll };

struct FrameHooks {
    // Files handed to the open path (a file on disk); absent: logged and kept.
    std::function<void(App&, const std::string& path)> open_file;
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
