// The document engine: the one facade between the interface and the document
// libraries. It registers open documents under DocIds, applies every change as an
// undoable edit, refreshes what the interface shows after each change and produces
// the bytes of saved documents. It never writes files. The Engine object belongs
// to the interface thread: its operations run on the caller's thread (opening
// reads the object tree and the page layout side by side on a short-lived helper
// thread, and every document has its own render workers). Preparing a document
// (prepare_open) needs no Engine and runs on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/create/images.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/form_detection.hpp"
#include "zantorel/engine/input_kind.hpp"
#include "zantorel/engine/jobs.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/render/types.hpp"
#include "zantorel/xfdf/export.hpp"

namespace zantorel::print {
struct PrintOptions;
}
namespace zantorel::sign {
struct SigningIdentity;
struct SignOptions;  // zantorel/sign/signing.hpp
}

namespace zantorel::engine {

// What the open worker needs from the engine.
// The page the interface will ask for first, drawn while the rest of the document is
// read: given the page layout and the document's own initial view, the request, or
// none. Called on the open's thread.
using EarlyPageWish =
    std::function<std::optional<render::RasterRequest>(const PageLayout&, const organize::InitialView&)>;

struct OpenContext {
    std::optional<std::int64_t> now;  // seconds since 1970; none before 1970
    TrustedList trusted;
    bool javascript_off = false;
    // When given, the document's render workers start as soon as the page layout is
    // read, drawing the wished page; they are kept when the document is drawn from the
    // same bytes with the same settings, and started again otherwise.
    EarlyPageWish early_page;
};

struct Today {
    std::int32_t year = 1970;
    std::uint32_t month = 1;
    std::uint32_t day = 1;
    friend bool operator==(const Today&, const Today&) = default;
};

// A document due for a crash-recovery snapshot. `bytes` are the file it was opened
// from; `current_bytes` makes the document as it stands now (its changes appended, or
// the whole file rewritten, encrypted as a save would be) and may run on a job: it
// works on a copy of the document taken when the snapshot was handed out.
struct RecoverySnapshot {
    DocId id;
    std::string name;
    std::optional<std::string> path;
    base::SharedBytes bytes;
    bool encrypted = false;
    std::function<std::expected<base::SharedBytes, EngineError>()> current_bytes;
};

enum class CommentSort : std::uint8_t { Page, Author, Date, Type };
std::string_view comment_sort_name(CommentSort sort) noexcept;

// The codes of the date languages, in table order.
const std::vector<std::string_view>& date_language_codes();

// --- saving -----------------------------------------------------------------

// How a save may write the file.
enum class SaveMode : std::uint8_t {
    // Saving over the document's own file: the changes are appended to it as an
    // update. Edits that must rewrite the file (new security, redaction) still
    // rewrite it; a file whose cross-reference data is damaged can't take an update
    // and the save fails with UpdateNotPossible instead of rewriting it unasked.
    Incremental,
    // The whole file may be written again where an update is not possible: Save As,
    // and the user's answer once told why an update is not possible.
    FullIfNeeded,
};

// What a save of the document writes now.
enum class SaveKind : std::uint8_t {
    Unchanged,    // the bytes the document was opened from
    Update,       // the opened bytes with the changes appended
    FullRewrite,  // the whole file written again
};

// Why a save writes the whole file again.
enum class FullRewriteReason : std::uint8_t {
    None,
    Edits,        // new or removed security, redaction or sanitising asked for it
    NewDocument,  // made in memory: there is no file to append to
    DamagedFile,  // the file's cross-reference data was rebuilt or loops
};

struct SavePlan {
    SaveKind kind = SaveKind::Unchanged;
    FullRewriteReason reason = FullRewriteReason::None;
    // A full rewrite of a signed document: its signatures are invalid afterwards.
    bool breaks_signatures = false;
    friend bool operator==(const SavePlan&, const SavePlan&) = default;
};

// --- opening ----------------------------------------------------------------

// Where a document being opened comes from.
enum class OpenOrigin : std::uint8_t {
    File,      // a file the user opened; `path` names it
    Memory,    // made in memory (blank page, images, clipboard, combining): starts modified
    Revision,  // an earlier revision of an open document
};

// One request to open a document: the one door every opening goes through.
struct OpenRequest {
    std::string name;                          // the display name
    std::optional<std::string> path;           // the file; read from there when `bytes` is empty
    std::optional<base::SharedBytes> bytes;    // the file's bytes when they are in memory already
    std::optional<std::string> password;       // absent is different from empty
    OpenOrigin origin = OpenOrigin::File;

    // A file on disk, read by the prepare step; the display name is its file name.
    static OpenRequest file(std::string path, std::optional<std::string> password = std::nullopt);
    // Bytes of a file (already read), with the file's path when there is one.
    static OpenRequest file_bytes(std::string name, std::optional<std::string> path, base::SharedBytes bytes,
                                  std::optional<std::string> password = std::nullopt);
    // A document made in memory, without a password.
    static OpenRequest memory(std::string name, base::SharedBytes bytes);
};

// Prepares a document for registration: reads the bytes (from the path when the
// request carries none), the object tree, the page layout, the derived lists, and
// starts its render workers. Needs no Engine, so the open worker runs it off the
// interface thread with a context from Engine::open_context. Fails with
// PasswordRequired, PasswordIncorrect or Unreadable; a crash inside a document
// library becomes Unreadable "reading it failed unexpectedly (...)".
std::expected<OpenDocument, EngineError> prepare_open(const OpenContext& context, OpenRequest request);

// Opens another PDF as a source of pages: parsed under the crash guard and refused
// when its security settings don't allow taking pages out of it.
std::expected<cos::Document, SourceError> open_page_source(const base::SharedBytes& bytes,
                                                           const std::optional<std::string>& password);
// Nothing when the file can be used as a page source, else why not.
std::optional<std::string> page_source_error_text(const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password);
// (true, pages) when the file opens, else (false, 0); no permission test.
std::pair<bool, std::uint64_t> source_page_count(const base::SharedBytes& bytes,
                                                 const std::optional<std::string>& password);
// Opens another PDF as a source of pages, without a password.
std::expected<cos::Document, EngineError> open_insert_source(std::string_view name, base::SharedBytes bytes);
std::expected<std::uint64_t, EngineError> count_source_pages(std::string_view name, base::SharedBytes bytes);

// --- outputs across documents ---------------------------------------------------

// Cut after every n pages (0 counts as 1), or before each listed 0-based page index.
struct SplitEvery {
    std::uint64_t pages = 1;
};
struct SplitBefore {
    std::vector<std::uint64_t> pages;
};
using SplitRequest = std::variant<SplitEvery, SplitBefore>;

// One file to combine: display name, bytes and an optional page-range text
// ("1-3, 7"; blank means every page).
struct CombineInput {
    std::string name;
    base::SharedBytes bytes;
    std::optional<std::string> pages;
};

// A converted input: what it was and the PDF bytes.
struct ConvertedFile {
    InputKind kind = InputKind::Pdf;
    base::SharedBytes bytes;
};

// A PDF made of the file: PDFs are checked and returned unchanged; an image becomes a
// page sized from its own resolution (a JPEG turned upright first), a text file US
// Letter pages of 11-point Helvetica; anything else is refused.
std::expected<ConvertedFile, EngineError> convert_file_to_pdf(std::string_view name, base::SharedBytes bytes);
// Bytes to treat as a PDF when creating or combining: content of no known kind
// passes unchanged when the name ends in ".pdf" (any case), for the reader to repair.
std::expected<base::SharedBytes, EngineError> prepare_combine_input(std::string_view name, base::SharedBytes bytes);

// The signing time "D:YYYYMMDDHHmmSS" of a moment (seconds since 1970) and a local
// offset from UTC in seconds: "Z" after it at offset 0, else "+01'00'" and the like.
std::string signing_date_text(std::int64_t seconds, std::int64_t offset);

// "D:YYYYMMDDHHmmSSZ" of a time, or none when it is before 1970.
std::optional<std::string> pdf_date_text(std::optional<std::int64_t> seconds);

struct LinkCandidate;  // comments.hpp

class Engine {
public:
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- registry -----------------------------------------------------------
    const OpenDocument* document(DocId id) const;
    const std::vector<OpenDocument>& documents() const noexcept { return documents_; }
    // Registers a prepared document under a new id.
    DocId add_document(OpenDocument document);
    void close_document(DocId id);
    void remove_document(DocId id) { close_document(id); }
    DocId last_doc_id() const noexcept { return DocId{last_doc_id_}; }

    OpenContext open_context() const;
    // prepare_open on the calling thread with this engine's context, then add_document.
    std::expected<DocId, EngineError> open(OpenRequest request);
    // Opens revision n (from 1) of an open document as a new document.
    std::expected<DocId, EngineError> open_revision(DocId id, std::uint64_t n);

    // --- settings -------------------------------------------------------------
    const TrustedList& trusted_certificates() const noexcept { return trusted_certificates_; }
    // Swaps the list for the engine and every open document; their signatures are
    // judged again by validation_job, not here.
    void set_trusted_certificates(std::vector<Certificate> list);
    std::optional<std::string> date_format;
    const std::optional<std::string>& date_language() const noexcept { return date_language_; }
    std::expected<void, std::string> set_date_language(std::optional<std::string_view> code);
    std::function<std::int64_t()> clock_override;
    bool javascript_off = false;

    // Seconds since 1970 from the override or the system clock (none before 1970).
    std::optional<std::int64_t> clock_seconds() const;
    Today now() const;
    std::string stamp_byline(std::string_view name) const;

    // --- edits ----------------------------------------------------------------
    std::expected<void, EngineError> apply_edit(DocId id, Edit edit);
    // apply_edit for the interface: an edit whose refresh must read the whole document (or that
    // changes pages of a long page tree) is carried out on a job over a copy of the object tree,
    // which also reads what it changed; finish_edit puts the step in the history (the document shows
    // what it showed until then; edits, undo, redo and saves of it are refused meanwhile).
    // Every other edit is applied in full here and returns no job.
    std::expected<std::optional<JobOrder>, EngineError> apply_edit_job(DocId id, Edit edit);
    // Completes the edit with the job's reading; when the reading or the refresh
    // fails the step is taken back, as apply_edit does. A result for a document
    // that closed meanwhile is dropped.
    std::expected<void, EngineError> finish_edit(JobResult result);
    // Edits that follow one another (inserting several files, say), each its own
    // step in the history, with one refresh at the end: chain_edit applies the edit
    // to the object tree only (the first opens the chain; the document shows what it
    // showed, and takes no other change, until end_chain). A refused edit leaves the
    // chain as it was. end_chain refreshes for every step: in full here, or as a job
    // that finish_edit completes, as apply_edit_job does; a failed refresh takes all
    // of the chain's steps back.
    std::expected<void, EngineError> chain_edit(DocId id, Edit edit);
    std::expected<std::optional<JobOrder>, EngineError> end_chain(DocId id);
    std::expected<UndoLabel, EngineError> undo(DocId id);
    std::expected<UndoLabel, EngineError> redo(DocId id);

    // --- forms ----------------------------------------------------------------
    // Proposed text fields and check boxes for the pages (0-based; empty: every page),
    // named apart from the form's fields and from each other; empty when the document
    // is not open or has no object tree.
    std::vector<DetectedField> detect_page_fields(DocId id, const PageList& pages) const;
    // Adds the proposals as one "Detect form fields" edit; the full names added, in
    // order (none, and no edit, when nothing was found).
    std::expected<std::vector<std::string>, EngineError> detect_form_fields(DocId id, const PageList& pages);
    // detect_page_fields on a job, over a snapshot of the document taken now; refused
    // at once for a document without an object tree.
    std::expected<JobOrder, EngineError> detect_fields_job(DocId id, PageList pages) const;
    // Adds a finished detection's proposals as detect_form_fields does. Refused when
    // the document closed or changed since the job started; the job's own failure
    // (Cancelled too) is answered as it is.
    std::expected<std::vector<std::string>, EngineError> finish_detect_fields(JobResult result);

    // --- comments and links -----------------------------------------------------
    // The written web addresses of the pages that no link covers yet.
    std::vector<LinkCandidate> find_web_address_links(DocId id) const;
    // The comment summary as a new PDF.
    std::expected<base::SharedBytes, EngineError> comment_summary_document(DocId id, CommentSort sort) const;

    // --- outputs ----------------------------------------------------------------
    // Each writes new documents in full and leaves the open document as it was.
    std::expected<std::vector<SplitPart>, EngineError> split_at(DocId id, const SplitRequest& request);
    // Parts of at most `max_bytes` each, as far as single pages allow.
    std::expected<std::vector<SplitPart>, EngineError> split_by_size(DocId id, std::uint64_t max_bytes);
    // A new PDF of the 0-based pages, in the order given.
    std::expected<base::SharedBytes, EngineError> extract_pages(DocId id, const PageList& pages);
    // The document's field values (and comments) as a form data file, named in it by the
    // document's display name; XML and XDP of an XFA form are its own data packet.
    std::expected<base::SharedBytes, EngineError> export_form_data(DocId id, xfdf::FormDataFormat format,
                                                                   xfdf::ExportSwitches switches) const;
    // export_form_data as work for another thread: the document is taken now (a cheap
    // copy of its tree), the export runs when the work is called and never touches the engine.
    std::expected<FormDataExport, EngineError> form_data_export(DocId id, xfdf::FormDataFormat format,
                                                                xfdf::ExportSwitches switches) const;
    // The field values of data files (FDF, XFDF, PDF forms) as one CSV spreadsheet;
    // the first file that can't be read gives "{name}: {message}".
    static std::expected<std::string, EngineError> merge_form_data(const std::vector<FormDataFile>& files);
    // The print-ready PDF: one page per planned sheet; range and planning faults are Image.
    std::expected<base::SharedBytes, EngineError> print_document(DocId id, const print::PrintOptions& options);
    // One PDF of the inputs' pages in input order. Inputs with the same key (the lists
    // may be shorter than the inputs) share one opened source; passwords by index.
    std::expected<base::SharedBytes, EngineError> combine_files(const std::vector<CombineInput>& inputs,
                                                               const std::vector<std::uint64_t>& keys,
                                                               const std::vector<std::optional<std::string>>& passwords);
    // Per file, the form fields (old, new full name) a combine of the files in this
    // order would rename; empty for a file that can't be opened. Page ranges are not read.
    std::vector<std::vector<std::pair<std::string, std::string>>> combine_field_renames(
        const std::vector<CombineInput>& files, const std::vector<std::optional<std::string>>& passwords) const;

    // --- new documents ------------------------------------------------------------
    // Each returns the bytes of a new document, written in full, that the caller opens
    // like any file. JPEGs are turned upright by their EXIF orientation first.
    // One page per image, sized from `dpi` (1 to 1200) or else each image's own resolution.
    std::expected<base::SharedBytes, EngineError> image_to_pdf(const std::vector<create::ImageInput>& images,
                                                               std::optional<double> dpi) const;
    std::expected<base::SharedBytes, EngineError> create_from_images(const std::vector<create::ImageInput>& images) const;
    // US Letter pages of 11-point text; refused at a line holding a character Helvetica can't draw.
    std::expected<base::SharedBytes, EngineError> create_from_text(std::string_view title, std::string_view text) const;
    // `count` empty pages of width x height points.
    std::expected<base::SharedBytes, EngineError> new_blank_document(double width, double height,
                                                                     std::uint64_t count) const;

    // The signing time as a PDF date from the clock (the override counts as UTC).
    std::string signing_date() const;

    // --- signing ----------------------------------------------------------------
    // The signed file made from the document's object tree (the signing time from
    // signing_date() when the options carry none); the open document is not changed.
    // A refusal of the signing library is Sign with its text.
    std::expected<base::SharedBytes, EngineError> sign_document(DocId id, const sign::SigningIdentity& identity,
                                                                sign::SignOptions options) const;
    // sign_document on a job over a copy of the tree: the signed file written over
    // `path` atomically, then read back, as save_job does.
    std::expected<JobOrder, EngineError> sign_job(DocId id, sign::SigningIdentity identity, sign::SignOptions options,
                                                  std::string path) const;
    // Applies a finished signing: the document goes on from the signed file under its
    // id and the job's path, unmodified, with an empty history. A failure changes
    // nothing; a document that closed or changed meanwhile keeps what it has.
    std::expected<void, EngineError> finish_sign(JobResult result);
    // The document's signatures validated again on a job, over a copy of its tree and
    // bytes and with its trusted list and validation cache.
    std::expected<JobOrder, EngineError> validation_job(DocId id) const;
    // Takes the job's reports; dropped when the document closed, changed meanwhile or
    // trusts another list by now.
    std::expected<void, EngineError> finish_validation(JobResult result);
    // Seconds since 1970 from the clock (0 before 1970).
    std::int64_t unix_time() const;

    // --- saving ---------------------------------------------------------------
    // What saving the document writes now; asked before a save, so that the user is
    // told before a save that can't be an update or would break the signatures.
    std::expected<SavePlan, EngineError> save_plan(DocId id) const;
    // The bytes of the saved document, written as the mode allows.
    std::expected<base::SharedBytes, EngineError> save_bytes(DocId id, SaveMode mode);
    std::expected<base::SharedBytes, EngineError> write_document(const cos::Document& document) const;
    std::expected<base::SharedBytes, EngineError> full_save_bytes(DocId id);
    std::expected<void, EngineError> replace_document_bytes(DocId id, std::optional<std::string> new_path,
                                                            base::SharedBytes bytes);
    std::expected<void, EngineError> reload_document(DocId id, std::optional<std::string> new_path,
                                                     base::SharedBytes bytes);
    // Opens new bytes for a registered document in its place, under the same id.
    std::expected<void, EngineError> reopen_document(DocId id, base::SharedBytes bytes);
    std::expected<void, EngineError> revert_to_saved(DocId id);
    std::expected<void, EngineError> unlock(DocId id, std::string_view owner_password);

    // --- jobs (jobs.hpp) ----------------------------------------------------------
    // Each takes what its work needs from the document now, refuses at once what
    // it can, and returns a job for a JobRunner; the job never touches the engine.
    // Save or save as to `path`: the bytes save_bytes makes, written over the file
    // atomically (a failed write leaves the old file whole), then read back.
    std::expected<JobOrder, EngineError> save_job(DocId id, SaveMode mode, std::string path) const;
    // Applies a finished save: the document goes on from the file read back, under
    // the new path, unmodified. A failed save changes nothing (the document stays
    // modified) and answers the failure; a document that closed or changed since
    // the job started keeps what it has.
    std::expected<void, EngineError> finish_save(JobResult result);
    // The parts of a split, each written to `folder` under file_name(first, last
    // page, counted from 1); the files appear only once every part is written, and
    // a cancelled or failed split leaves the folder as it was.
    std::expected<JobOrder, EngineError> split_job(
        DocId id, SplitRequest request, std::string folder,
        std::function<std::string(std::uint64_t, std::uint64_t)> file_name) const;
    // The 0-based pages as one new file at `path`, the same way.
    std::expected<JobOrder, EngineError> extract_job(DocId id, PageList pages, std::string path) const;
    // split_by_size on a job: the parts as NewDocuments, nothing written.
    std::expected<JobOrder, EngineError> split_by_size_job(DocId id, std::uint64_t max_bytes) const;
    // Each list of 0-based pages as one new document in memory (NewDocuments), for a
    // result opened in a tab or saved where the user chooses afterwards.
    std::expected<JobOrder, EngineError> extract_bytes_job(DocId id, std::vector<PageList> files) const;
    // print_document on a job, as NewDocuments of one part; a file to be saved (`copy`)
    // also needs the right to copy.
    std::expected<JobOrder, EngineError> print_job(DocId id, print::PrintOptions options, bool copy) const;

    // --- text recognition (ocr.hpp) -----------------------------------------------
    // The recognition job of the pages (every page for an empty list; pages past the
    // end are dropped) at the document's revision now; none when it is not open.
    std::optional<OcrJob> ocr_job(DocId id, const PageList& pages, const OcrOptions& options) const;
    // The results' words as one edit "Recognize text", one page's words a step of it;
    // the number of words. Results without words change nothing and need no open
    // document. Words for another revision of the document than `revision` (the
    // job's) are refused: they would land on pages that changed.
    std::expected<std::uint64_t, EngineError> apply_recognized_text(DocId id, std::uint64_t revision,
                                                                   std::span<const OcrPageResult> results);
    // The pages recognised here, on the calling thread, with the process's OCR engine,
    // and their words applied as above: the page results, or a message.
    std::expected<std::vector<OcrPageResult>, std::string> recognize_text(DocId id, const PageList& pages,
                                                                          const OcrOptions& options);

    // --- interface state --------------------------------------------------------
    bool set_reading_params(DocId id, std::optional<render::ReadingParams> params);
    bool set_comments_hidden(DocId id, bool hidden);
    bool set_layer_visible(DocId id, std::size_t layer, bool visible);
    bool apply_layer_states(DocId id, const std::vector<LayerStateChange>& changes, bool preserve_radio_groups);
    void reload_page_layout(DocId id);
    void restore_document_path(DocId id, std::optional<std::string> path);
    std::vector<RecoverySnapshot> recovery_snapshots_due();
    std::vector<std::pair<std::string, std::uint64_t>> bookmark_pages(DocId id) const;

private:
    DocumentState* document_state_of(DocId id);

    std::vector<OpenDocument> documents_;
    std::optional<std::string> date_language_;
    TrustedList trusted_certificates_;
    std::uint64_t last_doc_id_ = 0;
};

}  // namespace zantorel::engine
