// The application object: the one object through which the shell drives the
// interface. The shell owns the window and the event loop; every frame it calls
// `raw_input_hook`, `app_logic` and `app_ui` in that order, and from time to time
// `app_save`. The App owns all interface state while the window exists; workers never
// touch it, they post to the channels and queues the frame reads. It is the top of the
// interface: its frame calls the feature areas below it directly.
//
// The App's code lives in rooms: folders of src/ and of include/zantorel/gui/app/, each
// holding what it is about, each named in the first line of its main header. From the top
// down, rooms of one level side by side:
//   frame/ control/
//   hosts/
//   documents/ edits/
//   jobs/
// A room's files include and call their own room, app.hpp, the rooms beside it and the
// rooms below it, never a room above (tools/include-order/check.py fails on an include or
// a call of an App member that climbs). A room's functions are free functions over the
// App, declared in the room's headers; the App's own members are the shell's hooks and
// plain questions and setters of its own fields, defined in app.cpp. frame/
// (frame.hpp) is the frame's steps, keys and drawing, the step after the drawing, the
// command rows and the settings record; control/ (control_methods.hpp) the control
// channel and the start options; hosts/ (page_view_host.hpp) the App's side of each view;
// documents/ (opening.hpp) opening, saving, closing, reloading, recovering, printing and
// making documents; edits/ (edit_runner.hpp) changing a document: the edit runner, the
// pending edits and field commits, undo; jobs/ (running_jobs.hpp) the work that runs off
// the frame. A new feature's App side goes into the room of what it is about.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/app/hosts/prompt_cards.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/chrome/actions.hpp"
#include "zantorel/gui/chrome/views.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/comments/state.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/edits/page_actions.hpp"
#include "zantorel/gui/edits/typed_input.hpp"
#include "zantorel/gui/home/view.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/pagetools/pageboxes.hpp"
#include "zantorel/gui/pagetools/tab_tools.hpp"
#include "zantorel/gui/pickers/picker.hpp"
#include "zantorel/gui/preferences/preferences.hpp"
#include "zantorel/gui/settings/comment_styles.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/gui/app/frame/appearance_state.hpp"
#include "zantorel/gui/app/hosts/comment_panels_state.hpp"
#include "zantorel/gui/app/jobs/copying_images.hpp"
#include "zantorel/gui/app/documents/creating_state.hpp"
#include "zantorel/gui/app/documents/combine_work.hpp"
#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/app/edits/field_commit_records.hpp"
#include "zantorel/gui/app/jobs/outside_work.hpp"
#include "zantorel/gui/app/control/options_state.hpp"
#include "zantorel/gui/app/documents/recovering_state.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/edits/text_recognition_state.hpp"
#include "zantorel/gui/app/jobs/accessibility_checks.hpp"
#include "zantorel/gui/app/documents/batch_actions_state.hpp"
#include "zantorel/gui/app/jobs/compare_jobs.hpp"
#include "zantorel/gui/app/jobs/script_runs.hpp"
#include "zantorel/gui/app/jobs/camera_work.hpp"
#include "zantorel/gui/compare/results.hpp"
#include "zantorel/gui/a11y/alt_text.hpp"
#include "zantorel/gui/a11y/checker.hpp"
#include "zantorel/gui/tags/tags.hpp"
#include "zantorel/gui/shell/shell.hpp"
#include "zantorel/gui/updates/updates.hpp"
#include "zantorel/gui/edit_text/session.hpp"

namespace zantorel::gui {
class EarlyFonts;
}

namespace zantorel::gui::content_ui {
struct MoveBackground;
}  // namespace zantorel::gui::content_ui

namespace zantorel::gui::app {

using shell::Storage;

using edits::AddedTextDraft;
using edits::FieldEditor;
using edits::FillSignText;
using edits::ParagraphEdit;
using edits::QueuedEdit;
using edits::TypedInput;
using edits::TypedInputs;
using settings::AnimationEffects;
using settings::Dialog;
using settings::Mode;
using settings::RightPanel;
using settings::ScrollSpeed;
using settings::ThemePreference;
using settings::Unit;

// Batches of document paths handed over by later launches, taken once per frame: the
// program's start connects the single-instance inbox; tests/app_test.cpp fills it.
using LaunchPoll = std::function<std::vector<std::vector<std::string>>()>;
// The system's animation setting: true when its animation effects are off, none when
// it can't tell. The program's start asks the desktop portal; tests/frame_keys_test.cpp
// answers for it.
using AnimationQuery = std::function<std::optional<bool>()>;

class App;
class PageViewHost;
struct OptimizeState;
struct PdfaState;
struct RedactionState;
struct SignatureCreatorState;
struct SigningState;
struct SigningStateDeleter {
    void operator()(SigningState* state) const;
};
using SigningStatePtr = std::unique_ptr<SigningState, SigningStateDeleter>;
SigningStatePtr make_signing_state();

// The interface side of the control channel, served once per frame by the frame's logic.
class ControlSender {
public:
    virtual ~ControlSender() = default;
    virtual void serve(App& app, Context& ctx) = 0;
};

// Runs commands by their id for the App. The App's own runs the command table
// (commands.hpp); the tests of the frame, the chrome and the control channel put in one
// that records the ids instead (AppFrames in app_fixture.hpp).
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // True when the id was handled (also when its action then failed), false when it is
    // unknown or refused.
    virtual bool run(App& app, std::string_view id) = 0;
};

// A command whose shortcut came while a text-editing session was open, and the
// document that was active then.
struct DeferredCommand {
    std::string id;
    std::optional<DocId> document;
    friend bool operator==(const DeferredCommand&, const DeferredCommand&) = default;
};

inline constexpr std::size_t kClosedTabLimit = 10;
inline constexpr double kToastSeconds = 3.5;
inline constexpr std::string_view kEditionName = "PDF Ostrel \u2013 from Varnell";

// An image picked as a button's icon, read off the frame: the document and the button.
struct ReadButtonIcon {
    engine::DocId doc;
    std::string field;
    std::string name;
    std::expected<base::ByteVec, base::RegularFileError> bytes;
};

// An image file picked to add as an item or to replace an item's picture, read off the
// frame: the document, the item it replaces (none: a new item), the file's name and path.
struct ReadImageItem {
    engine::DocId doc;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> replaces;  // page, index
    std::string name;
    std::string shown_path;
    std::expected<base::ByteVec, base::RegularFileError> bytes;
    bool page_image = false;  // `replaces` names an image of the page, not an added item
};

// A file picked for "Attach file", read off the frame: the document and point it goes to.
struct ReadAttachment {
    engine::DocId doc;
    comments::PagePoint at;
    std::string name;
    std::expected<base::ByteVec, base::RegularFileError> bytes;
};

// The Read mode's right panel is between these widths, in points.
inline constexpr float kReadPanelMinWidth = 260, kReadPanelMaxWidth = 520;

class App final : public shell::Application {
public:
    App();
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // --- the hooks the shell calls, in the order of the App's table ---------------
    void app_logic(Context& ctx) override;
    void app_ui(Context& ctx) override;
    void app_save(Storage& storage) override;
    void on_exit() override;
    std::chrono::seconds auto_save_interval() const override { return std::chrono::seconds(30); }
    Color32 clear_colour() const override { return {8, 8, 8, 180}; }  // premultiplied
    bool persist_toolkit_memory() const override { return true; }
    void raw_input_hook(Context& ctx, std::vector<Event>& events) override;

    // --- tabs, toasts and addresses ------------------------------------------------
    // Moves the tab at `from` to index `to`; the same document stays active.
    void move_tab(std::size_t from, std::size_t to);
    // The toast, translated into the current language; replaces any toast that is up.
    void show_toast(std::string_view message);
    // The same for a text that is shown as it is.
    void show_toast_text(std::string text);
    // The same for a template whose "{name}" placeholders are filled after translating.
    void show_toast_fmt(std::string_view message, std::initializer_list<std::pair<std::string_view, std::string>> values);
    // Opens a web address with the desktop's browser, when the toolkit context exists.
    void open_url(std::string_view address);
    // Runs a command through `command_runner`: true when the id was handled (also when
    // its action then failed), false when it is unknown or refused. An exception of the
    // command's action is shown as an internal error and counts as handled.
    bool run_command(std::string_view id);
    // A password prompt or another prompt is open.
    bool prompt_open() const;
    // Form fields are being edited: the form tools' page or the field tool, not previewing.
    bool form_editing_active() const;
    // Stores the theme and applies its darkness when the toolkit context exists.
    void set_theme(ThemePreference preference);
    // The dark appearance is wanted for the theme and the system's report.
    bool wants_dark() const;

    // The toast text to draw in a frame at `now`: the first frame that draws a toast
    // starts its 3.5 seconds; after them it is gone.
    std::optional<std::string> toast_to_draw(double now);

    // --- documents and tabs ----------------------------------------------------------
    std::vector<canvas::DocumentTab> tabs;
    std::optional<std::size_t> active_tab;
    engine::Engine engine;
    // Saves, splits and extracts run here, off the frame (running_jobs.hpp).
    engine::JobRunner jobs;
    std::vector<RunningJob> running_jobs;
    std::shared_ptr<JobRepaintRelay> job_repaint = std::make_shared<JobRepaintRelay>();
    // Sees every job as it starts; only tests put one in (running_jobs.hpp).
    std::shared_ptr<JobGate> job_gate;
    std::vector<PendingOpen> pending_opens;
    std::shared_ptr<OpenWorkerLink> open_worker;
    // The user has started opening something (the Open dialog, a tool's file picker, a
    // file, an attachment, a linked PDF): a document that arrives as bytes on its own
    // afterwards (a recovered snapshot) opens without taking the focus from it.
    bool user_opened = false;
    std::optional<DocId> reload_request;
    std::vector<DeferredCommand> deferred_commands;
    std::vector<std::string> closed_tab_paths;  // oldest first, at most 10
    std::uint64_t next_request_id = 1;

    // --- settings values (the stored record's keys) ------------------------------------
    std::string language = "auto";
    ThemePreference theme = ThemePreference::Light;
    ScrollSpeed scroll_speed = ScrollSpeed::Normal;
    AnimationEffects animation_effects = AnimationEffects::System;
    Unit units = Unit::Inches;
    std::optional<float> ui_scale;
    bool reload_changed_files = true;
    bool system_title_bar = false;
    std::vector<engine::Action> actions;
    std::string author;
    settings::CombineColumns combine_columns;
    settings::CombineView combine_view = settings::CombineView::Grid;
    float combine_zoom = 1.0f;
    settings::CommentStyles comment_styles = settings::default_comment_styles();
    std::vector<settings::CustomStamp> custom_stamps;
    // The view new documents get: "default_layout", "default_zoom" and "highlight_fields".
    canvas::ViewOptions default_view;
    Mode default_mode = Mode::All;
    std::vector<settings::DigitalIdEntry> digital_ids;
    double fill_text_size = 10.0;
    // "Keep tool selected" of the comment tools: off returns to Select after a comment.
    bool keep_comment_tool = false;
    bool flatten_fill_sign = false;
    std::optional<settings::SavedSig> initials;
    settings::LastSession last_session;  // as read at start
    // The folders pinned to Home ("pinned_folders") with their scans.
    home::PinnedFolders pinned_folders;
    render::ReadingColors reading_colors;
    std::vector<settings::RecentFile> recent;
    bool reopen_last_session = false;
    settings::SignGraphic sign_graphic = settings::SignerName{};
    std::optional<settings::SavedSig> saved_signature;
    // Stored values of keys this build can't read yet, written back as they were.
    std::map<std::string, settings::Json, std::less<>> kept_settings;
    // The interface size used while `ui_scale` is absent; not stored.
    float interface_size = 1.0f;
    // The "ui-scale" start option: holds for the run only.
    std::optional<float> ui_scale_option;

    // --- the workspace dock and interface state --------------------------------------------
    // The workspace dock with the settings it keeps in step ("docking", "docking_left_open",
    // "docking_right", "comments_panel_closed", "right_panel_closed") and the mode.
    DockState dock;
    // Interface state that start options change besides the App's own fields.
    OptionState options;

    // --- window and appearance ----------------------------------------------------------
    Context* context = nullptr;
    std::string window_title;
    bool fonts_installed = false;
    bool ready_to_draw = false;
    bool dark_applied = false;
    FontScript font_script = FontScript::None;
    bool full_screen = false;
    std::optional<std::string> tool_page;
    bool tools_show_all = false;  // the catalogue's "View more"; not stored
    CanvasTool canvas_tool;
    std::optional<CanvasTool> held_tool;
    bool form_preview = false;
    bool palette_open = false;
    std::string palette_query;  // the command palette's query, kept while it is closed
    float read_panel_width = 330;
    // The side panels' facts and caches, and the inline bookmark title edit.
    panels::PanelMemory panel_memory;
    std::optional<panels::BookmarkRename> bookmark_rename;
    Appearance appearance = Appearance::toolkit_layer();
    std::uint64_t frames = 0;

    // --- the Combine Files view ----------------------------------------------------------------
    // Its rows, selection and history (combine/state.hpp), and its work off the frame
    // (documents/combining.hpp).
    combine::CombineState combine;
    CombineWork combine_work;

    // --- notices -------------------------------------------------------------------------
    std::optional<std::string> toast;
    double toast_start = 0;  // toolkit clock; 0 until first drawn

    // --- dialogs and prompts ---------------------------------------------------------------
    std::optional<Dialog> dialog;
    settings::DialogPage dialog_state;
    std::optional<Dialog> dialog_seen;
    settings::DialogPage dialog_state_seen;
    std::uint64_t dialog_generation = 0;
    CreateImagesState create_images;  // the "Create PDF from images" dialog
    std::optional<PasswordPrompt> password_prompt;
    std::vector<PasswordPrompt> waiting_password_prompts;  // oldest first
    std::optional<PendingAction> awaiting_save_prompt;
    // The document whose tab a pending `CloseTab` closes.
    std::optional<DocId> close_tab_document;
    bool quit_confirmed = false;
    // The window was asked to close while a save ran: it closes once the saves end.
    bool quit_after_saves = false;
    std::optional<settings::LastSession> quitting_session;  // captured as a quit began

    // --- workers, channels and shared queues ---------------------------------------------------
    std::vector<WatchedFile> watched_files;
    std::unique_ptr<FileWatcher> file_watcher;
    FileWatcherStart start_file_watcher;
    std::shared_ptr<SharedQueue<FileChange>> file_changes = std::make_shared<SharedQueue<FileChange>>();
    std::map<DocId, FileState> known_file_states;
    // Documents whose file another program changed while they held unsaved changes; a save
    // over that file asks first. Cleared by a save, a reload or closing, not by dismissing
    // the notice.
    std::set<DocId> changed_on_disk;
    std::optional<PendingInsertion> pending_insertion;
    // What the tabs hold of the user's typing, not yet in their documents.
    TypedInputs typed_input;
    // Field values committed and not in their documents yet (edits/field_commits.hpp).
    FieldCommitQueues field_commits;
    // The page tools' state of the tabs (measuring, object selection), by the document
    // each tab shows; closing the tab drops its entry.
    std::map<DocId, pagetools::TabTools> page_tools;
    // "Set Page Boxes" between frames and openings; never saved.
    pagetools::PageBoxesState page_boxes;
    // Where outputs go without asking, when set (the measurement export's "measurements.csv").
    std::optional<std::filesystem::path> output_folder;
    // The pages last copied or cut; pasting never empties it.
    std::optional<PageClipboard> page_clipboard;
    std::optional<ReplacePagesRequest> replace_pages_request;
    ExtractDialogState extract_dialog;
    // The tool dialogs' records, kept for the run (tool_dialog_host.hpp), and the
    // requests the open dialog's card raised in this frame, carried out after the drawing.
    ToolDialogStates tool_dialogs;
    // Signing with a digital ID: the dialog, its work off the frame, the rectangle tool
    // (hosts/signing.hpp).
    SigningStatePtr signing = make_signing_state();
    // The Comments panel per document, and the link, stamp and comment properties dialogs.
    CommentDialogs comment_dialogs;
    // The Preferences window's typed date pattern, and its frame waiting to be applied.
    std::optional<std::string> pending_date_pattern;
    std::optional<preferences::PreferencesFrame> preferences_frame;
    float system_text_scale = 1.0f;  // not stored; nothing changes it yet
    // The header and footer, watermark and background dialog's record, for all three kinds.
    marks::MarksDialog marks_dialog;
    // Artwork files picked with "Browse…", read on threads of their own; the frame takes them.
    std::shared_ptr<SharedQueue<marks::ReadMarkFile>> marks_file_reads = std::make_shared<SharedQueue<marks::ReadMarkFile>>();
    std::optional<DialogRequests> dialog_requests;
    // Crash recovery: the store, the snapshots offered at start and this run's keys.
    RecoveryState recovery;
    LaunchPoll instance_messages;
    pickers::PickerResults picker_results;
    // The update check and install states, with the update dialog's flags.
    updates::UpdateState update;
    // Present when updates are set up; tests/frame_inbound_test.cpp counts its calls.
    std::function<void()> quiet_update_fetch;
    // The update operations that start-up hands over: the check and the download-and-
    // verify run on worker threads, the install in the frame. Absent when the edition has
    // no update service; tests/commands_test.cpp answers for them.
    updates::CheckOperation update_check;
    updates::DownloadOperation update_download;
    updates::InstallOperation update_install;
    bool quiet_check_started = false;
    std::string edition_version = "0.0.0";      // the build's own version
    PrintState printing;
    std::shared_ptr<ExportProgress> export_progress;
    // Text recognition: the "Recognize Text" dialog's settings, the runs on the open
    // document and over files, and the notice of what runs (text_recognition.hpp).
    RecognitionState text_recognition;
    // The accessibility checker's settings and reports, the check running off the frame,
    // the Tags page's state and the alternate-text dialog (hosts/accessibility.hpp).
    a11y::CheckerState checker;
    std::optional<AccessibilityCheckRun> accessibility_check;
    tags::TagsPanelState tags_panel;
    a11y::AltTextDialogState alt_text;
    struct AltTextPicture {
        std::size_t index = 0;
        a11y::AltTextPreview picture;
    };
    std::optional<AltTextPicture> alt_text_preview;
    // The figure being drawn for it, and the figure and revision whose drawing failed
    // (not tried again until either changes).
    std::optional<FigurePreviewRun> alt_text_render;
    std::optional<std::pair<std::size_t, std::uint64_t>> alt_text_preview_failed;
    // Reducing the file size: the PDF Optimizer's choices, the run with its notice and the
    // Space Audit's rows (documents/optimizing.hpp); made when first needed.
    std::shared_ptr<OptimizeState> optimizing;
    // The PDF/A dialog's level and report, the document's claims and the check running
    // off the frame (hosts/pdfa.hpp); made when first needed.
    std::shared_ptr<PdfaState> pdfa;
    // The Action Wizard's selection, editor and run over files (documents/batch_actions.hpp).
    BatchActions batch_actions;
    // Comparing documents (hosts/compare_host.hpp): the old document the "Compare Files"
    // dialog chose (kept while the program runs), the last run's result for the Compare
    // page, the results of the documents' earlier states for undo and redo to bring back,
    // and the comparisons running off the frame.
    std::optional<engine::DocId> compare_old;
    std::optional<gui::compare::CompareResult> compare;
    gui::compare::PastResults compare_past;
    std::vector<CompareJob> compare_jobs;
    // Exports started before the newest one, kept until their closing messages are shown.
    std::vector<std::shared_ptr<ExportProgress>> earlier_exports;
    // What short jobs (revealing a file) have to say, shown as toasts when a frame begins.
    std::shared_ptr<SharedQueue<std::string>> job_notices = std::make_shared<SharedQueue<std::string>>();
    std::shared_ptr<SharedQueue<ReadAttachment>> attachment_reads = std::make_shared<SharedQueue<ReadAttachment>>();
    std::shared_ptr<SharedQueue<ReadButtonIcon>> button_icon_reads = std::make_shared<SharedQueue<ReadButtonIcon>>();
    AnimationQuery animation_query;
    std::optional<bool> system_animations_off;  // the last answer that was not none
    double animations_checked_at = -1e9;
    std::unique_ptr<CommandRunner> command_runner;
    // The dialogs this build draws (none yet): a command never opens a dialog nobody
    // draws, it would hold the keyboard without showing anything. The command tests mark
    // them all drawn.
    std::bitset<settings::kDialogCount> drawn_dialogs;
    // Added items (hosts/content_editing.hpp, documents/image_items.hpp): the style new
    // text boxes start with, and the image files read off the frame for them.
    engine::AddedText added_text_defaults;
    std::shared_ptr<SharedQueue<ReadImageItem>> image_item_reads = std::make_shared<SharedQueue<ReadImageItem>>();
    // Per document, the picture of the page shown while an added item is dragged.
    std::map<engine::DocId, std::shared_ptr<content_ui::MoveBackground>> move_backgrounds;
    // Existing text (hosts/text_editing.hpp): per document, the paragraphs of its drawn
    // pages and the paragraph frame being dragged.
    std::map<engine::DocId, edit_text::TextTool> text_tools;
    // Redaction (hosts/redaction.hpp): the appearance of new marks, the dialogs' records and
    // the searches and scans running off the frame (jobs/redaction_work.hpp); made when
    // first needed.
    std::shared_ptr<RedactionState> redaction;
    // The signature and initials creator of Fill & Sign (hosts/signature_creator.hpp): its
    // draft and the files read for it off the frame; made when first opened.
    std::shared_ptr<SignatureCreatorState> signature_creator;

    // The document of the active tab, if any.
    std::optional<engine::DocId> active_document() const;
    // The engine's revision of a document; none when it is not open.
    std::optional<std::uint64_t> document_revision(engine::DocId id) const;

    // The control channel's interface side, made when the channel starts; the frame's
    // control step serves it.
    void attach_control(std::shared_ptr<ControlSender> sender) { control = std::move(sender); }

    // --- the views' own records between frames ---------------------------------------------
    chrome::ChromeState chrome;
    PromptCards prompt_cards;
    // The page view of the active tab, with its textures on the window's renderer; made
    // by `start_page_view` once the renderer is known (headless tests go without).
    std::unique_ptr<PageViewHost> page_view;
    // The window renderer's largest texture side in pixels; 0 while the page view is not running.
    std::uint32_t max_texture_side() const;
    // What the user asked for while the frame was drawn, applied right after the drawing.
    chrome::ChromeActions chrome_actions;
    // The page actions asked for while the pages, the thumbnails, the organise toolbar or
    // the camera-photo bar were drawn, oldest first, for the active tab.
    std::vector<edits::PageAction> page_actions;
    home::HomeActions home_actions;

    // --- installed at start ---------------------------------------------------------------
    pickers::FileDialogs file_dialogs;  // the backend chosen at start

    // Shows a page of the tools catalogue in the Tools panel.
    void open_tool_page(std::string page);
    // A view that takes the whole central area in place of the workspace dock, in every
    // mode, for a program that shows one view alone: zt_pageview_host fills it (the page
    // view's end-to-end checks and bench/pageview.sh).
    std::function<void(Context&)> central_view;
    // Takes the files that `open_file` (opening.hpp) is given in its place: the chrome
    // tests fill it to give each file a tab at once (tests/chrome_views_test.cpp).
    std::function<void(App&, const std::string& path)> open_file_override;

    // The look the window shows: the theme applied to the toolkit's styles (following the
    // desktop's light or dark setting when the theme is "System") and the interface fonts
    // baked for the current language.
    struct Look;
    const Look* look() const { return look_.get(); }

    // The first frame's look (language, theme, interface fonts) asked for before that
    // frame, so that the fonts can be baked while the start files open and the first
    // frame draws the window.
    void prepare_look(Context& ctx);
    // The fonts made while the window started (`begin_early_fonts`), taken by the first
    // font update.
    void take_early_fonts(std::unique_ptr<EarlyFonts> early);

    // What the window title was last made from; it is made again when this changes
    // (frame/frame.hpp).
    struct TitleSource {
        std::optional<DocId> document;
        const void* state = nullptr;
        std::uint64_t revision = 0;
        bool combine_in_front = false;
        const void* language = nullptr;
        friend bool operator==(const TitleSource&, const TitleSource&) = default;
    };
    std::optional<TitleSource> title_source;

    // The control channel's interface side, served by the frame's control step.
    std::shared_ptr<ControlSender> control;

private:
    void update_look(Context& ctx);
    void follow_system_theme(Context& ctx);
    void update_fonts(Context& ctx);
    Appearance themed_appearance();

    std::unique_ptr<Look> look_;

public:
    // Documents being made on workers; last, so that they end before the engine goes.
    CreatingJobs creating;
    // A picture being copied as a file.
    ImageCopies image_copies;
    // Console and field-action scripts running beside the frame.
    ScriptRuns script_runs;
    // The camera tool's corner proposal and its one enhancement at a time.
    CameraWork camera_work;
};

// The toast "{label} is not available yet" with the command's translated label, without
// a trailing "…".
void show_not_available(App& app, const engine::Command& command);

// Shows `dialog` when the frame draws it; otherwise the command `command_id` that leads
// to it answers "{label} is not available yet" and nothing modal opens, so no state
// without a drawn window can hold the keyboard. True when the dialog was shown.
bool show_dialog(App& app, std::string_view command_id, settings::Dialog dialog, settings::DialogPage page = {});

// Fills each "{name}" of a translated template.
std::string fill_toast(std::string_view message,
                       std::initializer_list<std::pair<std::string_view, std::string>> values);
// The page list of a document as the canvas reads it.
std::vector<render::PageGeometry> page_geometries(const engine::PageLayout& layout);
// Points per wheel line for a speed: 50, 100, 200.
float wheel_step(ScrollSpeed speed);

}  // namespace zantorel::gui::app
