// The host of the tool dialog window: the card is drawn while `App::dialog` holds a
// kind, its dialog writes the frame's `DialogRequests`, and right after the drawing the
// host carries the requests out in a fixed order, then decides whether the dialog stays
// open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "zantorel/gui/dialogs/tool_dialog.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;
struct ReplacePagesRequest;

// What the host's steps do to the program. The App's own (`AppDialogSteps`) carries
// them out; a test records them. A step whose operation belongs to a part of the
// program that is not built yet says "{label} is not available yet".
class DialogSteps {
public:
    virtual ~DialogSteps() = default;
    // Applies an edit to the active document as one undoable step; true on success.
    virtual bool apply_edit(engine::Edit edit) = 0;
    virtual void show_notice(std::string_view message) = 0;
    // False when nothing was sent: the print dialog then stays open.
    virtual bool start_print() = 0;
    virtual void revert_to_saved() = 0;
    virtual void summarize_comments() = 0;
    virtual void start_batch() = 0;
    virtual void extract_pages() = 0;
    virtual void rotate_pages() = 0;
    virtual void pick_word_list() = 0;
    virtual void redaction_action(Dialog kind) = 0;
    // True closes the shared field properties dialog.
    virtual bool apply_shared_field_properties() = 0;
    // True closes the field properties dialog of one field.
    virtual bool field_properties() = 0;
    virtual void comment_properties() = 0;
    virtual void export_from_dialog(const settings::DialogPage& sub) = 0;
    virtual void page_marks(const settings::DialogPage& sub) = 0;
    // The marks dialog's "Browse…": the artwork file dialog.
    virtual void browse_mark_file() = 0;
    virtual void page_boxes() = 0;
    virtual void protect() = 0;
    virtual void replace_pages(engine::Edit edit) = 0;
    virtual void split_document(const SplitChoice& choice) = 0;
    virtual void run_command(std::string_view id) = 0;
    virtual void open_revision(std::uint64_t revision) = 0;
    virtual void set_alternate_text() = 0;
    virtual void apply_stamp_dialog() = 0;
    virtual void create_from_images() = 0;
    virtual void start_text_recognition() = 0;
    virtual void run_compare() = 0;
    virtual void run_accessibility_check() = 0;
};

// The console's "Run" on the active document: the echo line, then, once the script has
// run beside the frame, what it printed and its value, or "Error: " and why it failed.
// Nothing without an active document.
void run_console_input(App& app, const ConsoleRun& run);

// Carries out the frame's requests in their order, then closes the dialog or keeps it
// (under `next_dialog`), then runs what may only run after the close decision.
void carry_out_dialog_requests(App& app, DialogRequests requests, DialogSteps& steps);

// The "Replace page(s)" edit of a waiting request, or the notice why it is refused: it
// is carried out only while its document is the active tab's at the revision it was
// chosen at.
std::variant<engine::Edit, std::string> replace_pages_edit(const App& app, const ReplacePagesRequest& request);

// The operations of the dialogs that write files or rewrite a document's pages. They go
// through `run_document_operation`, the one place that runs them; their slow part (the
// parts cut, the pages extracted, the document read again after a replacement) runs on
// the App's job runner.
struct SplitOperation {
    SplitChoice choice;
};
struct ExtractOperation {
    ExtractOptions options;
};
struct ReplaceOperation {
    engine::Edit edit;
};
struct RevertOperation {};
using DocumentOperation = std::variant<SplitOperation, ExtractOperation, ReplaceOperation, RevertOperation>;
void run_document_operation(App& app, DocumentOperation operation);

// The App's steps: the built operations, and the notice for the others.
class AppDialogSteps final : public DialogSteps {
public:
    explicit AppDialogSteps(App& app) : app_(app) {}
    bool apply_edit(engine::Edit edit) override;
    void show_notice(std::string_view message) override;
    bool start_print() override;
    void revert_to_saved() override;
    void summarize_comments() override;
    void start_batch() override;
    void extract_pages() override;
    void rotate_pages() override;
    void pick_word_list() override;
    void redaction_action(Dialog kind) override;
    bool apply_shared_field_properties() override;
    bool field_properties() override;
    void comment_properties() override;
    void export_from_dialog(const settings::DialogPage& sub) override;
    void page_marks(const settings::DialogPage& sub) override;
    void browse_mark_file() override;
    void page_boxes() override;
    void protect() override;
    void replace_pages(engine::Edit edit) override;
    void split_document(const SplitChoice& choice) override;
    void run_command(std::string_view id) override;
    void open_revision(std::uint64_t revision) override;
    void set_alternate_text() override;
    void apply_stamp_dialog() override;
    void create_from_images() override;
    void start_text_recognition() override;
    void run_compare() override;
    void run_accessibility_check() override;

private:
    void not_available(std::string_view what);
    App& app_;
};

// The frame's card: the preparation of the document properties' working copies, the
// requests built fresh, and the card drawn; the requests wait in `App::dialog_requests`
// for the step after the drawing.
void draw_tool_dialog_card(App& app, Context& ctx);
// The frame's step after the drawing: the waiting requests carried out by the App.
void apply_tool_dialog_requests(App& app);

// Openings that fill a dialog's record first.
void open_number_pages(App& app);
void open_rotate_pages(App& app);
void open_duplicate_field(App& app, std::string field_name);
// "View revision {n}": the active document as it was saved at revision n (from 1), opened
// by the open worker as a document of its own; "Couldn't open revision {n}: {e}" when
// there is no such revision.
void open_saved_revision(App& app, std::uint64_t n);
// The marks commands ("edit.header_footer", ".update", "edit.bates", ...); the record is
// left as it was when the dialog can't open.
void open_marks_dialog(App& app, std::string_view command_id);
// The artwork files read since the last frame go into the marks dialog (older tokens dropped).
void take_read_mark_files(App& app);
// The marks edit of the active document, none without one or when the dialog's range
// names no page.
std::optional<engine::Edit> page_marks_edit(const App& app, const settings::DialogPage& sub);
// The dialogs this build draws, for `App::drawn_dialogs`.
void mark_drawn_dialogs(App& app);

// Counts a dialog opened, closed or shown on other records since the last look, so that
// the dialog reads the models again; the frame looks at its start, a command that opens
// a dialog at once.
void update_dialog_generation(App& app);

}  // namespace zantorel::gui::app
