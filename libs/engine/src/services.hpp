// The engine's narrow interfaces to the document libraries, one group per library.
// Each group lives in its own source file; a library that is not part of the build
// yet answers "not available yet" for a change, and contributes nothing to an
// optional reading step.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "zantorel/base/byte_pieces.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/crypt/protect.hpp"
#include "document_state.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/jobs.hpp"
#include "redaction_check.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/organize/view.hpp"
#include "zantorel/render/types.hpp"
#include "zantorel/sign/known_reading.hpp"

namespace zantorel::engine::services {

// --- object layer --------------------------------------------------------------
cos::CosResult<base::ByteVec> save_document(const cos::Document& document, const cos::SaveOptions& options);
// save_document's file as pieces (see cos::save_pieces).
cos::CosResult<base::BytePieces> save_document_pieces(const cos::Document& document, const cos::SaveOptions& options);
cos::CosResult<base::ByteVec> write_full_document(const cos::Document& document, const cos::SaveOptions& options);
void apply_security(cos::Document& document, const crypt::SecurityOptions& options);
// Gives the document owner access when the password checks out.
cos::CosResult<void> authenticate_owner(cos::Document& document, std::string_view password);

// --- page reading and inspection -------------------------------------------------
// With `structure`, the page reader's summary is also kept there without its links
// and comments (which become the layout's records): what the side panels list. With
// `parsed`, the page reader's structure step reads the object tree it gives (the same
// bytes parsed with the same password; nothing when that failed) instead of parsing
// the bytes again.
std::expected<PageLayout, render::RenderError> load_page_layout(
    const base::SharedBytes& bytes, const std::optional<std::string>& password,
    std::shared_ptr<const render::DocumentSummary>* structure = nullptr,
    const std::function<std::unique_ptr<cos::Document>()>& parsed = {});
std::expected<void, render::RenderError> check_page_count(const base::SharedBytes& bytes,
                                                          const std::optional<std::string>& password,
                                                          std::uint64_t expected);
// The records of the listed pages only, as load_page_layout gives them from `bytes`
// (the tree's saved bytes): read from the tree itself when it holds them plainly,
// else from the bytes; fails when the bytes don't open with exactly `expected` pages.
std::expected<std::vector<PageRecord>, render::RenderError> read_page_records(
    const cos::Document& tree, const base::SharedBytes& bytes, const std::optional<std::string>& password,
    std::uint64_t expected, const std::vector<std::uint64_t>& pages);

// --- page organiser -------------------------------------------------------------------
std::optional<std::string> info_text(const cos::Document& document, std::string_view key);
bool display_doc_title(const cos::Document& document);
std::optional<InitialView> read_initial_view(const cos::Document& document);
// The organiser's view in the engine's record, and back: the engine's record laid
// over the document's own view (which keeps what the record does not carry, such as
// the opening zoom); a page mode or layout of unknown name is refused.
InitialView engine_view(const organize::InitialView& view);
std::expected<organize::InitialView, std::string> organizer_view(const InitialView& view, organize::InitialView base);
std::optional<std::vector<OutlineRecord>> read_outline_pages(const cos::Document& document);

// --- signing and validation -------------------------------------------------------------
// Every signature of the document judged against the bytes it was read from (with the
// pending update, after an edit); `password` opens the signed versions of an encrypted file.
std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& bytes,
                                                 const TrustedList& trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password);
// validate_signatures with what the open read of the document already.
std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& bytes,
                                                 const TrustedList& trusted, ValidationCache& cache,
                                                 const std::optional<std::string>& password,
                                                 const sign::KnownReading& known);

// --- forms -------------------------------------------------------------------------------
// The fields with the number found only through the pages' annotations.
forms::Form read_form(const cos::Document& document);
// read_form after annot::list_links noted the annotations that are no widgets.
forms::Form read_form(const cos::Document& document, const std::vector<bool>& not_widgets,
                      std::unordered_map<std::uint32_t, cos::ObjectRef> loaded = {});
std::vector<FormField> read_form_fields(const cos::Document& document);

// --- comments and links ------------------------------------------------------------------------
// The document with appearances generated for the comments that have none (and
// foreign notes drawn at icon size); none when nothing needs them. With `comments`
// (the document's comments as the summary lists them) only those are looked at, and
// the annotations of every page are not read again.
std::optional<cos::Document> display_copy(const cos::Document& document, annot::AppearanceCache& cache,
                                          const std::vector<CommentEntry>* comments = nullptr);
// The comment list in the summary's form: M kept as stored and shown as a date.
std::vector<CommentEntry> list_comments(const cos::Document& document);
// The summary's link records from the comment layer's link list, each with the
// target a click follows: taken from the page reader's record of the same link (by
// object, else by page and position), else from where the link goes.
std::vector<LinkRecord> join_link_lists(const std::vector<LinkRecord>& reader_links, const cos::Document& document);

// Whether some page carries a Fill & Sign mark that is not hidden (false when the
// page tree can't be read).
bool has_fill_sign_marks(const cos::Document& document);

// --- redaction ------------------------------------------------------------------------------
// The redaction marks of every page, each with its areas (the redaction library's reading).
std::vector<RedactionMark> collect_redaction_marks(const cos::Document& document);

// --- page additions --------------------------------------------------------------------------
PageAdditions collect_added_items(const cos::Document& document);

// --- XFA ------------------------------------------------------------------------------------------
std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document);
// Writes the field values back into the XFA datasets; the lines to report.
// `kept` is the data stream an earlier write of this document stored, overwritten in
// place; it becomes the one this write stored.
std::expected<std::vector<std::string>, std::string> write_back_xfa_data(cos::Document& document,
                                                                         std::optional<cos::ObjectId>& kept);
// The stream the datasets packet (or the whole XFA entry) refers to, when it is one.
std::optional<cos::ObjectId> datasets_stream_of(const cos::Document& document);
// The kept data stream in the tree a save read back: the same id after an incremental
// save, the packet's new number after a full rewrite renumbered the objects.
std::optional<cos::ObjectId> kept_datasets_stream_after_save(std::optional<cos::ObjectId> kept,
                                                             const cos::Document& before, const cos::Document& after,
                                                             bool renumbered);
// A dynamic form that no earlier layout wrote into the document.
bool needs_xfa_conversion(const cos::Document& document);
// The form laid out on a copy of the tree and saved: the saved bytes and the summary; the
// conversion's message, or a crash's, when it fails.
struct ConvertedXfa {
    base::SharedBytes bytes;
    XfaLayoutSummary summary;
};
std::expected<ConvertedXfa, std::string> lay_out_dynamic_xfa(const cos::Document& document);
// The values the XFA data holds set on the fields that differ; the names of those set.
std::vector<std::string> apply_xfa_data(cos::Document& document);
// An XDP or XML data file made the form's data and its values set on the fields; the
// lines to report, or the import's message. `progress`, when given, counts the fields
// the import has gone through.
std::expected<std::vector<std::string>, std::string> import_xfa_data_file(cos::Document& document, std::string_view text,
                                                                          std::optional<cos::ObjectId>& kept,
                                                                          JobControl* progress = nullptr);
// An image field's picture written into its data node (found by the field's SOM path).
struct XfaImageWrite {
    bool wrote = false;
    std::vector<std::string> warnings;
};
std::expected<XfaImageWrite, std::string> write_xfa_image(cos::Document& document, std::string_view field,
                                                          std::string_view content_type, base::ByteView bytes,
                                                          std::optional<cos::ObjectId>& kept);

}  // namespace zantorel::engine::services
