// The tool dialog window: at most one tool dialog is open, named by its kind and a
// sub byte. Its dialogs never change a document: every frame they write what the user
// answered into a fresh `DialogRequests`, and the App's host carries the requests out
// right after the drawing. This header holds the records the dialogs edit, the
// requests, and the logic of the dialogs drawn here (their counts, previews, limits and
// the edits they prepare), all free of the toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/dialogs/export_options.hpp"
#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/dialogs/protect.hpp"
#include "zantorel/gui/marks/marks.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/organize/view.hpp"

namespace zantorel::gui::ocr {
struct TextRecognition;
}

namespace zantorel::gui {

using settings::Dialog;

// The open dialog: its kind and its sub byte (the tab to show first, the mark's kind...).
struct DialogRef {
    Dialog kind{};
    settings::DialogPage sub;
    friend bool operator==(const DialogRef&, const DialogRef&) = default;
};

// The narrowest the dialog's content may be, in points.
float tool_dialog_min_width(Dialog kind);
// A page number pulled into 1..=max (0 becomes 1); a max of 0 counts as 1.
std::uint64_t clamp_page(std::uint64_t page, std::uint64_t max);

// --- Split document ----------------------------------------------------------------------

enum class SplitMode : std::uint8_t { Pages, Selection, Size, Bookmarks };
struct SplitOptions {
    SplitMode mode = SplitMode::Pages;
    std::uint64_t pages_per_file = 1;
    double max_mb = 2.0;
};
// What the split operation receives: a new part every n pages, before each of the given
// pages (0-based), at most a number of bytes a part, or at the top-level bookmarks.
struct SplitEveryN {
    std::uint64_t pages = 1;
    friend bool operator==(const SplitEveryN&, const SplitEveryN&) = default;
};
struct SplitBeforePages {
    std::vector<std::uint64_t> pages;
    friend bool operator==(const SplitBeforePages&, const SplitBeforePages&) = default;
};
struct SplitMaxBytes {
    std::uint64_t bytes = 0;
    friend bool operator==(const SplitMaxBytes&, const SplitMaxBytes&) = default;
};
struct SplitAtTopBookmarks {
    friend bool operator==(const SplitAtTopBookmarks&, const SplitAtTopBookmarks&) = default;
};
using SplitChoice = std::variant<SplitEveryN, SplitBeforePages, SplitMaxBytes, SplitAtTopBookmarks>;

// Megabytes as bytes, truncated; negative and undefined values give 0, values past the
// largest count give that count.
std::uint64_t split_size_bytes(double megabytes);
// The dialog's request of the frame (none while it would make fewer than two files) and
// its line ("Creates {f} files from {n} pages.", translated). Selection mode without a
// selected page falls back to Pages.
struct SplitSummary {
    std::optional<SplitChoice> request;
    std::string line;
};
SplitSummary split_summary(SplitOptions& options, std::uint64_t page_count, std::span<const std::uint64_t> selected,
                           std::span<const std::uint64_t> bookmark_pages);

// --- Number pages ------------------------------------------------------------------------

struct NumberPagesOptions {
    std::string prefix;
    std::uint64_t from = 1;
    std::uint64_t to = 1;
    std::uint32_t start = 1;
    organize::LabelStyle style = organize::LabelStyle::Decimal;
};
// The styles in the order the "label_style" drop-down offers them, with their texts.
struct LabelStyleChoice {
    organize::LabelStyle style;
    std::string_view text;  // translated only for "None (prefix only)"
};
std::span<const LabelStyleChoice> label_style_choices();
std::string label_style_text(organize::LabelStyle style);
// The range pulled into the document: to into 1..=P, then from into 1..=to.
void clamp_number_range(NumberPagesOptions& options, std::uint64_t page_count);
// The prefix followed by the number in the style (decimal when the style can't write it).
std::string page_label_preview(organize::LabelStyle style, std::string_view prefix, std::uint64_t number);
// "Labels: {preview}. Later pages keep their labels.", translated.
std::string number_pages_line(const NumberPagesOptions& options);
// The "Number pages" edit of the range (0-based pages).
engine::Edit number_pages_edit(const NumberPagesOptions& options);

// --- Extract, replace and rotate -------------------------------------------------------------

struct ExtractOptions {
    std::string file_name;
    bool separate_files = false;
    bool delete_after = false;
};
// "1 page selected." / "{n} pages selected.", translated.
std::string pages_selected_line(std::uint64_t n);

// The Replace Pages dialog's range, edited in place: pages first..last of the document
// (1-based) by the pages from replacement_start of the replacement file.
struct ReplaceFields {
    std::string_view source_name;
    std::uint64_t source_pages = 0;
    std::uint64_t& first;
    std::uint64_t& last;
    std::uint64_t& replacement_start;
};
struct ReplaceLimits {
    std::uint64_t count = 1;
    std::uint64_t max_start = 1;
    bool enough = false;  // the replacement file has that many pages
};
// Clamps the range into the document and the replacement's start into 1..=max_start.
ReplaceLimits clamp_replace_range(ReplaceFields& fields, std::uint64_t page_count);

// The pages the Rotate Pages dialog turns: all, the selected ones, or the From-To range.
enum class RotateScope : std::uint8_t { AllPages, Selection, Range };
// The Rotate Pages dialog's choices; the angle is clockwise (270 reads counterclockwise).
struct RotateOptions {
    std::uint64_t angle = 90;
    std::uint64_t from = 1;
    std::uint64_t to = 1;
    RotateScope scope = RotateScope::AllPages;
    engine::PageParity parity = engine::PageParity::All;
    engine::PageOrientation orientation = engine::PageOrientation::Any;
};
struct RotateDirection {
    std::uint64_t angle;
    std::string_view text;
};
// "Clockwise 90 degrees" (90), "Counterclockwise 90 degrees" (270), "180 degrees" (180).
std::span<const RotateDirection> rotate_directions();
std::string_view rotate_direction_text(std::uint64_t angle);

// --- Summary, duplicate field, page boxes ----------------------------------------------------

struct DuplicateFieldRequest {
    std::string field_name;
    std::uint64_t from = 1;
    std::uint64_t to = 1;
    bool all_pages = true;
};
// The range corrected in place (to cut at the page count, then raised to from), and the
// "Duplicate field" edit onto the chosen pages.
engine::Edit duplicate_field_edit(DuplicateFieldRequest& request, std::uint64_t page_count);

// The page boxes dialog's pages: all (0), the current page (1) or from..to (2, 1-based).
enum class PageBoxChoice : std::uint8_t { All, Current, Range };
std::vector<std::uint64_t> page_box_indices(PageBoxChoice choice, std::uint64_t from, std::uint64_t to,
                                            std::uint64_t current, std::uint64_t count);

// --- Comment properties -----------------------------------------------------------------------

// What the comment properties dialog shows and edits of one comment.
struct CommentProperties {
    std::optional<annot::Rgb> colour;
    std::optional<double> width;  // points; none for comments without a border or line
    std::optional<annot::Rgb> fill;  // none: no fill
    std::string author;
    std::string subject;
    std::optional<std::vector<annot::LineEnding>> line_endings;  // none for comments without line ends
    double opacity = 1;
    std::optional<annot::NoteIcon> icon;  // sticky notes only
    bool locked = false;
};
// The dialog's record while it is open: the comment, its properties as read when the
// dialog opened and the working copy the dialog edits.
struct CommentPropertiesState {
    std::uint64_t page = 0;
    engine::AnnotRef comment;
    bool appearance_editable = false;
    bool takes_fill = false;
    CommentProperties read;
    CommentProperties working;
};
// The edits of what the working copy changed, in the order they apply: an unlock first, a
// lock last, between them the appearance, the fill and the author, subject and icon, each
// carrying only what changed. An opacity counts as changed beyond 0.000001.
std::vector<engine::Edit> comment_properties_edits(const CommentPropertiesState& state);
// Those edits as one step: none, the single edit with its own label, or several as one
// step labelled "Change comment properties".
std::optional<engine::Edit> comment_properties_step(const CommentPropertiesState& state);

// --- Document properties ------------------------------------------------------------------------

inline constexpr std::array<std::string_view, 4> kDescriptionKeys{"Title", "Author", "Subject", "Keywords"};
// The working copies of the properties dialog, tagged with the document they were read from.
struct DescriptionFields {
    engine::DocId document;
    std::array<std::string, 4> texts;  // in the order of kDescriptionKeys
};
struct InitialViewCopy {
    engine::DocId document;
    organize::InitialView view;
};
// The first bookmark on each page (title, 1-based page) of one revision of a document,
// for the split dialog: the outline is read once a revision, on a kept thread, not in
// a frame. `starts` holds once `reading` is invalid; until then `read` is being filled.
struct BookmarkStartsCopy {
    engine::DocId document;
    std::uint64_t revision = 0;
    std::vector<std::pair<std::string, std::uint64_t>> starts;
    std::shared_future<void> reading;
    std::shared_ptr<std::vector<std::pair<std::string, std::uint64_t>>> read;
};
// The typed text differs from the document's entry, both without surrounding white space
// (a missing entry counts as empty).
bool info_entry_changed(const engine::OpenDocument& document, std::string_view key, std::string_view typed);
// The views differ in a member the dialog edits: a magnification's percentage counts
// only for a percentage, languages compare byte for byte.
bool same_initial_view(const organize::InitialView& a, const organize::InitialView& b);
// The edits the properties dialog would apply: none without working copies for this
// document; each changed Info entry as typed, then the initial view when it changed.
std::optional<std::vector<engine::Edit>> document_properties_edits(const engine::OpenDocument* document,
                                                                  const std::optional<DescriptionFields>& description,
                                                                  const std::optional<InitialViewCopy>& view);

// --- Keyboard shortcuts ---------------------------------------------------------------------------

struct ShortcutRow {
    std::string keys;
    std::string description;
    friend bool operator==(const ShortcutRow&, const ShortcutRow&) = default;
};
// A command's row: its shortcut as shown and its translated label without a final "…";
// none without a shortcut.
std::optional<ShortcutRow> shortcut_entry(const engine::Command& command, bool mac_style);
// Every command with a shortcut in catalogue order, then the fifteen fixed rows.
std::vector<ShortcutRow> shortcut_rows(bool mac_style);

// --- The frame's requests ---------------------------------------------------------------------

enum class RecoveryAnswer : std::uint8_t { Discard, Recover, None };

// One autosaved document of the recovery dialog: its name, when it was saved (seconds
// since 1970-01-01 UTC) and whether it is password-protected.
struct RecoveryRow {
    std::string name;
    std::uint64_t saved_at = 0;
    bool encrypted = false;
    friend bool operator==(const RecoveryRow&, const RecoveryRow&) = default;
};
// How long ago a snapshot was saved, translated: "just now" up to 59 seconds (also for a
// time in the future), "{n} min ago" below an hour, "{n} h ago" after; then
// " · password-protected" for an encrypted one.
std::string recovery_age_text(std::uint64_t now, std::uint64_t saved_at, bool encrypted);

// --- JavaScript console and document scripts --------------------------------------------------

// The console's texts and the script editor's fields, kept for the whole run.
struct ScriptWindows {
    std::string console_input;
    std::vector<std::string> console_output;  // oldest first
    std::string script_name;
    std::string script_source;
};
// What "Run" hands to the engine: the input unchanged, with its trimmed form for the
// echo line; none for an input of only white space.
struct ConsoleRun {
    std::string source;
    std::string echo;  // "> " and the trimmed input
};
std::optional<ConsoleRun> console_run_of(std::string_view input);
// "Save": the script under the trimmed name with the whole source; none for a blank name.
std::optional<engine::Edit> save_script_edit(std::string_view name, const std::string& source);
// "Delete": the script whose name is the trimmed name byte for byte; none without one.
std::optional<engine::Edit> delete_script_edit(std::span<const engine::DocumentScript> scripts, std::string_view name);

// Built empty at the start of every frame in which a dialog is open, dropped at its end.
struct DialogRequests {
    DialogRef dialog;  // as the frame began
    bool create_from_images = false;
    bool close = false;
    DialogRef next_dialog;  // starts equal to `dialog`
    std::optional<std::string> command;
    std::optional<std::uint64_t> open_revision;
    std::optional<SplitChoice> split_candidate;  // the split dialog's valid request of the frame
    bool replace_pages = false;
    std::optional<Dialog> redaction_action;  // the redaction dialog whose action was asked for
    bool pick_word_list = false;
    std::optional<engine::Edit> link_edit;
    bool extract_pages = false;
    bool rotate_pages = false;
    std::optional<engine::Edit> duplicate_field_edit;
    bool start_batch = false;
    bool summarize_comments = false;
    bool revert = false;
    bool print = false;
    bool field_properties = false;
    bool shared_field_properties = false;
    bool comment_properties = false;
    bool alt_text = false;
    bool custom_stamp = false;
    bool compare = false;
    bool recognize_text = false;
    bool accessibility_check = false;
    bool export_pages = false;
    bool page_marks = false;
    bool browse_mark_file = false;  // the marks dialog's "Browse…"
    bool page_boxes = false;
    bool protect = false;
    std::optional<ConsoleRun> console_run;
    bool console_clear = false;
    std::optional<engine::Edit> script_edit;
    std::optional<engine::Edit> page_label_edit;
    RecoveryAnswer recovery_answer = RecoveryAnswer::None;
    bool page_label_ok = false;
    std::optional<SplitChoice> split;
    bool properties_ok = false;
    // The card was dismissed (a click on the backdrop, or Escape while it is on top).
    bool dismissed = false;

    explicit DialogRequests(DialogRef open) : dialog(open), next_dialog(open) {}
};

// --- What the dialogs read and edit -------------------------------------------------------------

// The dialog records the App keeps for the whole run.
struct ToolDialogStates {
    SplitOptions split;
    NumberPagesOptions number_pages;
    RotateOptions rotate;
    engine::CommentSort summary_sort = engine::CommentSort::Page;
    std::optional<DuplicateFieldRequest> duplicate_field;
    std::optional<CommentPropertiesState> comment_properties;
    std::optional<DescriptionFields> description;
    std::optional<InitialViewCopy> initial_view;
    std::optional<BookmarkStartsCopy> split_bookmarks;
    // The field properties dialog of one field and the shared one of several fields;
    // opening either clears the other.
    std::optional<FieldPropertiesDialog> field_properties;
    std::optional<SharedFieldProperties> shared_fields;
    // "Protect Using Password": kept while closed, its passwords wiped when it closes.
    ProtectDialogState protect;
    ScriptWindows scripts;
    // The export dialog's choices, kept while the program runs.
    dialogs::ExportOptions export_options;
};

// The active document as the dialogs see it in a frame.
struct DialogDocument {
    std::string name;
    std::uint64_t page_count = 0;
    std::vector<std::uint64_t> selected;  // ascending, 0-based
    std::uint64_t current_page = 0;       // 0-based
    std::vector<std::uint64_t> bookmark_pages;
};

struct ToolDialogInput {
    ToolDialogInput(ToolDialogStates& s, ExtractOptions& e) : states(s), extract(e) {}
    ToolDialogStates& states;
    ExtractOptions& extract;
    bool tab_active = false;
    const DialogDocument* document = nullptr;  // null: no tab, or its document is not open
    std::optional<ReplaceFields> replace;      // present while a replace request waits
    bool properties_changed = false;           // the properties dialog has edits to apply
    const engine::OpenDocument* open_document = nullptr;  // the properties dialog's document
    settings::Unit units = settings::Unit::Inches;
    std::string_view version;                  // the edition's version
    std::vector<RecoveryRow> recovery;         // the recovery dialog's list
    std::uint64_t now = 0;                     // the system clock, seconds since 1970
    marks::MarksDialog* marks = nullptr;       // the App's marks dialog record
    std::optional<marks::MarksDocument> marks_document;
    bool javascript_off = false;                       // the engine's JavaScript switch
    std::vector<engine::DocumentScript> document_scripts;  // the active document's
    ocr::TextRecognition* text_recognition = nullptr;      // the App's record; null: the dialog closes
};

// The kinds `draw_tool_dialog` draws; any other kind closes at once.
bool tool_dialog_drawn_here(Dialog kind);

}  // namespace zantorel::gui
