// What a full refresh reads again from an object tree: the current bytes, the page
// layout the page reader finds in them and the lists derived from the tree. It is
// made from a copy of the tree, so a job can make it while the interface keeps
// drawing the document as it was; taking it into the document is cheap.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::engine {

// What the reading needs of the document, copied out of it.
struct TreeReadingInputs {
    cos::Document tree;
    std::optional<std::string> password;
    bool reads_rewrite = false;
    bool reads_xfa_layout = false;  // the document shows an XFA layout summary
    TrustedList trusted_certificates;
    std::optional<PageLayout> layout;  // the page layout of the tree's bytes, when read already
    std::shared_ptr<ValidationCache> validation_cache;
};

// An edit carried out on a copy of the object tree, waiting to be committed to the
// history with what it reports.
struct CarriedOutEdit {
    Edit edit;
    cos::Document working;  // the tree after the edit
    UndoLabel label;
    ChangeKind kind = ChangeKind::Anything;
    std::vector<std::string> xfa_lines;
    std::vector<UndrawnNotice> notices;
    ScriptEffects effects;
    bool values_only = false;  // only field values changed (a fill without a script host)
    // The form as the edit left it, when the edit read it (a values-only fill); the
    // refresh then needs not read it again.
    std::shared_ptr<const std::vector<FormField>> form_fields;
    // The XFA form's scripts: the data stream they stored last, and whether one ran too long.
    std::optional<cos::ObjectId> form_datasets_stream;
    bool scripts_stopped = false;
    // The form's scripts ran for the edit's fields: they may have laid the form out
    // again, so the whole tree is read again.
    bool ran_form_scripts = false;
    // What applying redaction marks removed, when the edit applied them.
    std::optional<redact::RedactionSummary> redaction_summary;
    // The passwords the edit leaves, when it changes them (passwords_after, read where
    // the edit was carried out: a batch is not walked again in the frame).
    std::optional<PasswordPair> passwords;
};

// The pages a change of page geometry changed, read again from the tree's bytes.
struct PageReading {
    base::SharedBytes bytes;  // the tree's current bytes
    PageList pages;
    std::vector<PageRecord> records;  // one a page, in the order of `pages`
};

// What the refresh after a change of page content reads of the edited tree, as
// DocumentState::refresh_content does: the current bytes, what the workers draw (those
// the page reader reads, their page count checked, or the display copy of them) with
// the workers already started on them, the signatures' verdicts where the document has
// signatures, the part of the added items the edit changed and the XFA layout's summary
// where the document shows one. Made on the edit job; taking it swaps it in.
struct ContentReading {
    base::SharedBytes bytes;
    base::SharedBytes render_bytes;
    bool draws_display_copy = false;
    annot::AppearanceCache comment_cache;  // the appearances made for render_bytes
    std::unique_ptr<render::RenderPool> render;  // over render_bytes with `render_params`
    render::RenderConfig render_params;
    std::optional<std::vector<SignatureReport>> signature_reports;
    bool items = false;        // `added.items` read again
    bool decorations = false;  // `added.decorations` read again
    PageAdditions added;
    std::optional<XfaLayoutSummary> xfa_layout_summary;
};

// What the refresh after filling in fields reads of the edited tree: its bytes, the
// bytes drawn, the form's fields and the summary's values. Made on any thread from
// copies (fill_reading_inputs), taken into the document in the frame.
struct FillReadingInputs {
    cos::Document tree;  // the tree after the fill
    std::shared_ptr<const std::vector<FormField>> held_fields;  // the reading before it
    bool values_only = false;  // the held reading's values read again, else the whole form
    // The form as the fill left it, when the fill read it: taken as it is.
    std::shared_ptr<const std::vector<FormField>> given_fields;
    bool reads_rewrite = false;
    bool encrypted = false;  // as the summary shows it
    std::vector<FieldValueEntry> field_values;
    std::vector<CommentEntry> comments;
    bool has_signatures = false;
    TrustedList trusted_certificates;
    std::shared_ptr<ValidationCache> validation_cache;
    std::optional<std::string> password;
    base::SharedBytes earlier_bytes;  // the bytes before the fill, which the new ones are written on
};

struct FillReading {
    base::SharedBytes bytes;
    base::SharedBytes render_bytes;
    bool draws_display_copy = false;
    std::shared_ptr<const std::vector<FormField>> form_fields;
    std::vector<FieldValueEntry> field_values;
    std::optional<std::vector<SignatureReport>> signature_reports;  // read again when the document has some
    annot::AppearanceCache comment_cache;
};

struct TreeReading {
    base::SharedBytes bytes;         // the tree's current bytes
    base::SharedBytes render_bytes;  // what the render workers draw from
    bool draws_display_copy = false;
    PageLayout layout;  // with the tree's own information and link lists
    std::vector<FormField> form_fields;
    PageAdditions added_items;
    std::vector<SignatureReport> signature_reports;
    std::optional<XfaLayoutSummary> xfa_layout_summary;  // read only when the document shows one
    annot::AppearanceCache comment_cache;                // the appearances made for render_bytes
    std::optional<CarriedOutEdit> edit;                  // the edit a job carried out before reading
    std::optional<PageReading> changed_pages;            // a page edit's pages, instead of the rest
    std::optional<ContentReading> content;               // a content edit's refresh, instead of the rest
    std::optional<FillReading> filled;                   // a fill's refresh, instead of the rest
    bool history_step = false;            // an undo or redo's reading: the step is taken already
    std::optional<EngineError> failure;  // why a history step's reading failed
};

TreeReadingInputs tree_reading_inputs(const DocumentState& document, std::optional<PageLayout> layout = std::nullopt);

// Reads everything again; any thread.
std::expected<TreeReading, EngineError> read_tree(TreeReadingInputs inputs);

// The changed pages of a page edit read again; any thread.
std::expected<PageReading, EngineError> read_changed_pages(const cos::Document& tree,
                                                          const std::optional<std::string>& password,
                                                          std::uint64_t page_count, PageList pages);
// The document continues with the pages' reading, as DocumentState::refresh_pages
// does; false (and nothing taken) when the document must be read otherwise.
bool take_page_reading(DocumentState& document, PageReading reading);

// The content reading's part of refresh_content, from a copy of what the document
// knows; any thread.
struct ContentReadingInputs {
    std::optional<std::string> password;
    std::uint64_t page_count = 0;
    bool reads_rewrite = false;
    bool reads_xfa_layout = false;
    bool has_signatures = false;  // their verdicts are read again
    TrustedList trusted_certificates;
    std::shared_ptr<ValidationCache> validation_cache;
    // The comments the display copy looks at (the summary's, unless the page reader
    // reads a rewrite: then every page's), and the appearances made for them before,
    // which the reading hands back with its own.
    std::optional<std::vector<cos::ObjectId>> comments;
    annot::AppearanceCache comment_cache;
    render::RenderConfig render_params;
};
// What the reading needs of the document; the document's appearance cache moves into
// the inputs (the reading hands it back, and the document makes new appearances where
// it is lost).
ContentReadingInputs content_reading_inputs(DocumentState& document);
// `edit` is the change made, or none for any change of content.
std::expected<ContentReading, EngineError> read_changed_content(const cos::Document& tree, const Edit* edit,
                                                                ContentReadingInputs inputs);
// The document continues with the content reading, as refresh_content ends.
void take_content_reading(DocumentState& document, ContentReading reading);

// The document continues with the reading: what it shows is replaced, the layers
// keep their visibility and the render workers start over the new bytes. The
// document must have an object tree.
void take_tree_reading(DocumentState& document, TreeReading reading);

// Whether the editor's undo and redo steps survive a new tree.
enum class EditorHistory { Kept, Cleared };

// The editor goes on from `tree`, a saved or signed file read back. The tree it had
// (and its steps, when cleared) is freed beside the frame: the parsed objects of a large
// document take tens of milliseconds to free.
void replace_editor_tree(Editor& editor, cos::Document tree, EditorHistory history);

// The fill reading's inputs from the document, with `tree` the tree after the fill.
FillReadingInputs fill_reading_inputs(const DocumentState& document, cos::Document tree, bool values_only);
// Reads what a fill changed; none when the document must be read in full (its
// security changes); any thread.
std::expected<std::optional<FillReading>, EngineError> read_after_fill(FillReadingInputs inputs);
// The document continues with the fill's reading; its object tree must be the tree read.
void take_fill_reading(DocumentState& document, FillReading reading);

// The refresh after filling in fields without a script host: as refresh_after_change
// for field values, with `fields` as the form's reading when the fill gave one, else
// the reading brought up to date by reading its values again rather than the whole form.
std::expected<void, EngineError> refresh_after_fill(DocumentState& document,
                                                    std::shared_ptr<const std::vector<FormField>> fields);
// The refresh after an undo or redo of a change of field values: as refresh_after_fill
// when the step changed only values of fields (the values of those fields read again
// into the reading the document has), else as refresh_after_change. `left` is the
// state the step left.
std::expected<void, EngineError> refresh_after_value_step(DocumentState& document, const cos::Document& left);

}  // namespace zantorel::engine
