// The edit dispatcher: turns one request into calls of the feature libraries on the
// working copy. Requests are routed by the area their traits name, to one dispatch
// function per area; the transaction around it is Engine::apply_edit.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

// Built afresh for every edit; the dispatcher reads and fills it.
struct EditContext {
    ScriptEffects effects;
    std::vector<std::pair<std::string, std::string>> renamed_fields;
    // The field-script host, borrowed for this edit when JavaScript is on and the
    // edit runs field scripts; otherwise the form library's text_for_appearance
    // stands in for it.
    forms::FieldTextHook* text_measurer = nullptr;
    // The form as read for the document's revision the edit starts from; none when
    // that reading may be behind the object tree (an open chain of edits).
    std::shared_ptr<const std::vector<FormField>> form_fields;
    // The form as the edit left it, when the dispatcher brought form_fields up to date.
    std::shared_ptr<const std::vector<FormField>> form_fields_after;
    std::optional<std::string> now_text;
    std::uint64_t page_count = 0;
    Today today;
    std::uint64_t id_seed = 0;
    std::uint64_t id_counter = 0;
    // Whether the edit is carried out with a field-script host made from the working
    // copy and the document's file name (JavaScript on, and the edit runs field scripts).
    bool run_field_scripts = false;
    std::string file_name;
    // The laid-out XFA form whose scripts the edit runs (JavaScript on and the form's
    // scripts not stopped), the data stream they stored last, and whether one of them
    // ran too long during the edit.
    std::shared_ptr<const xfa::XfaForm> form_runtime;
    std::optional<cos::ObjectId> form_datasets_stream;
    bool scripts_stopped = false;
    bool ran_form_scripts = false;
    // The page tree as read for the comments a batch adds one after another; dropped
    // before any other edit of the batch, which might change the pages.
    std::optional<std::vector<cos::ObjectId>> comment_page_ids;
    // What applying redaction marks removed, when the edit applied them.
    std::optional<redact::RedactionSummary> redaction_summary;
    // The job the edit runs on, for an edit long enough to report its progress on the
    // job's card; none when the edit runs in the frame.
    JobControl* progress = nullptr;
};

// The identity every comment-creating or comment-changing request hands the comment layer.
struct CommentIdentity {
    std::string id;
    std::optional<std::string> date;
};
CommentIdentity new_comment_identity(EditContext& context);

// 32 bytes from the system random generator.
std::array<std::uint8_t, 32> random_block();
// Each byte as two lowercase hexadecimal digits, without separators.
std::string lower_hex(std::span<const std::uint8_t> bytes);

using DispatchResult = std::expected<void, EngineError>;

DispatchResult dispatch_edit(cos::Document& document, const Edit& edit, EditContext& context);

// Whether the edit (or one inside a batch) changes pages, page labels or bookmarks
// by page index, or the content of pages by their index.
bool changes_pages(const Edit& edit);
// Whether the edit changes the content of a page it names by index (added items,
// page decorations).
bool addresses_page_content(const Edit& edit);
// A page change is refused when the page tree counts other pages than the page
// layout the user sees (a damaged file read two ways), so it never lands on a page
// the user did not see.
std::optional<EngineError> check_page_count_agrees(const cos::Document& document, const Edit& edit,
                                                   const EditContext& context);
// Comment and link edits are refused the same way, so that they never land on a page
// the user did not see.
std::optional<EngineError> check_comment_pages_agree(const cos::Document& document, const Edit& edit,
                                                     const EditContext& context);

// One dispatch function per area.
DispatchResult dispatch_organize(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_comments(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_forms(cos::Document& document, const Edit& edit, EditContext& context);
// A run of "Fill in" edits of one batch: without a script host every value is set
// from one reading of the form and the form is recalculated once, after the last;
// with one, each fill goes through dispatch_forms.
DispatchResult dispatch_field_fills(cos::Document& document, std::span<const Edit> fills, EditContext& context);
// A push button's picture from an image file; for a field that stands for an image of
// an XFA form, the picture is written into the form's data too.
DispatchResult set_field_image(cos::Document& document, const Edit& edit, EditContext& context);
// A laid-out XFA form with scripts whose data the edit changed: laid out again from the
// data in an event run of its scripts, with its calculations. A failure is a warning of
// the edit, which goes on.
void relayout_with_form_scripts(cos::Document& document, EditContext& context);
DispatchResult dispatch_accessibility(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_page_edit(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_redaction(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_exchange(cos::Document& document, const Edit& edit, EditContext& context);
DispatchResult dispatch_protection(cos::Document& document, const Edit& edit, EditContext& context);

}  // namespace zantorel::engine
