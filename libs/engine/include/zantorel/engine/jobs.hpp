// Work that takes longer than a frame: saves, splits, extracts and the like run on
// jobs, off the interface thread. A job works on a snapshot taken when it starts
// (never on the engine's live document), tells its progress through atomics,
// stops when asked to at the next safe point, and posts one result. The interface
// takes finished results at the start of its frame (take_finished never waits) and
// hands each to the engine, which applies it only when the document is still the
// revision the job was made from.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/form_detection.hpp"

namespace zantorel::engine {

struct JobId {
    std::uint64_t value = 0;
    friend bool operator==(const JobId&, const JobId&) = default;
};

enum class JobKind : std::uint8_t {
    Save,     // save or save as: never cancelled once the write starts
    Split,    // every part written under a temporary name, put in place at the end
    Extract,  // one new file, the same way
    Refresh,  // an edit carried out and its document read again, or a chain's steps read again
    DetectFields,  // form fields proposed from the pages' text and line art
    Insert,   // files read and turned into PDFs to insert as pages
    Read,     // chosen files read whole for what they were chosen for
    Autosave,      // crash-recovery snapshots of the changed documents, of no one document
    Sign,     // a signed copy written to a file and read back; counts as a save
    Validate,  // the document's signatures checked again (the trusted list changed)
};

// The jobs that write the document's own file: one at a time per document, and
// quitting waits for them.
constexpr bool writes_document_file(JobKind kind) noexcept { return kind == JobKind::Save || kind == JobKind::Sign; }

// What a running job sees of itself; shared with the runner.
class JobControl {
public:
    bool cancel_requested() const noexcept { return cancel_.load(std::memory_order_relaxed); }
    void set_total(std::uint64_t total) noexcept { total_.store(total, std::memory_order_relaxed); }
    void advance() noexcept { done_.fetch_add(1, std::memory_order_relaxed); }
    // From here on the job runs to its end: false when it was cancelled already.
    bool enter_final_step() noexcept;

    // The runner's side.
    bool request_cancel() noexcept;  // false once past the last point a cancel is heard
    std::uint64_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
    std::uint64_t total() const noexcept { return total_.load(std::memory_order_relaxed); }
    bool cancellable() const noexcept;

private:
    std::atomic<bool> cancel_{false};
    std::atomic<bool> final_{false};
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    mutable std::mutex step_mutex_;
};

// What the engine read again of a document after an edit: its bytes, page layout
// and the lists derived from the object tree (the engine's own record).
struct TreeReading;

// A saved file: the bytes written, and the object tree read back from them.
struct SavedFile {
    std::string path;
    base::SharedBytes bytes;
    bool full_rewrite = false;
    std::optional<cos::Document> reread{};  // the tree the document continues with
    std::optional<PageLayout> layout{};     // full rewrites: the page layout of the new file
    std::shared_ptr<TreeReading> reading{};  // a signed file: the new file read as the document shows it
};

// Files a split or an extract put in place, in order.
struct WrittenFiles {
    std::vector<std::string> paths;
};

struct ReadLayout {
    std::shared_ptr<TreeReading> reading;
};

// The fields a detection proposes, page by page in reading order.
struct DetectedFields {
    std::vector<DetectedField> fields;
};

// One data file whose field values are merged: its name and its whole content.
struct FormDataFile {
    std::string name;
    base::SharedBytes bytes;
};

// A form data export prepared from a document: called on any thread, it makes the
// file's bytes (Engine::form_data_export).
using FormDataExport = std::function<std::expected<base::SharedBytes, EngineError>()>;

// One part of a split: its first and last page (counted from 1) and its bytes.
struct SplitPart {
    std::uint64_t first_page = 0;
    std::uint64_t last_page = 0;
    base::SharedBytes bytes;
};

// New documents kept in memory (the parts of a split by size, extracted pages), in
// order, each with the first and last page (from 1) it holds.
struct NewDocuments {
    std::vector<SplitPart> parts;
};

// A file made ready to insert as pages: the PDF it became and its page count, or
// why it could not be read or used.
struct PreparedFile {
    std::string name;
    std::optional<std::string> unreadable;  // the reason the file could not be read
    std::optional<EngineError> refused;     // the reason it could not become pages
    base::SharedBytes pdf;
    std::uint64_t pages = 0;
};

// The files in the order given.
struct PreparedFiles {
    std::vector<PreparedFile> files;
};

// A chosen file read whole, or why it could not be read; with its page count when
// the reading was asked to count them.
struct ReadFile {
    std::string name;
    base::SharedBytes bytes;
    std::optional<std::string> unreadable;
    std::optional<std::expected<std::uint64_t, EngineError>> pages;
};

// The files in the order given, up to the first that could not be read.
struct ReadFiles {
    std::vector<ReadFile> files;
};

// The reports of a validation run and the trusted list it judged by.
struct ValidatedSignatures {
    std::vector<SignatureReport> reports;
    TrustedList trusted;
};

using JobOutput = std::variant<SavedFile, WrittenFiles, ReadLayout, DetectedFields, PreparedFiles, NewDocuments,
                               ReadFiles, ValidatedSignatures>;

// What starting a job needs: whose document, which revision the snapshot is of,
// the operation's name for the progress notice ("Saving “a.pdf”…") and the work.
struct JobOrder {
    DocId doc;
    std::uint64_t revision = 0;
    JobKind kind = JobKind::Save;
    std::string operation;
    // Whether Cancel is offered at all (a save is cancelled only before its write).
    bool cancellable = true;
    std::function<std::expected<JobOutput, EngineError>(JobControl&)> work;
};

struct JobResult {
    JobId id;
    DocId doc;
    std::uint64_t revision = 0;
    JobKind kind = JobKind::Save;
    std::string operation;
    // Cancelled when the job stopped on request.
    std::expected<JobOutput, EngineError> outcome = std::unexpected(EngineError(EngineError::Kind::Cancelled));
};

struct JobProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // 0 while unknown
    bool cancellable = false;
    bool cancel_requested = false;
};

class JobRunner {
public:
    JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;
    // Cancels what can be cancelled and waits for every job.
    ~JobRunner();

    // Starts the job on a kept thread. A second save of a document while one runs
    // is refused, as is a job without work; Failed when no thread can be had.
    std::expected<JobId, EngineError> start(JobOrder order);
    // The results posted since the last call, oldest first; never waits.
    std::vector<JobResult> take_finished();
    std::optional<JobProgress> progress(JobId id) const;
    // Asks the job to stop; false when it has ended or is past its last safe point.
    bool cancel(JobId id);

    // The operation of a job still working on the document, oldest first: the
    // commands that would change or close it say "{operation} is still running".
    std::optional<std::string> running_on(DocId doc) const;
    bool saving(DocId doc) const;
    bool idle() const;
    // Blocks until no save runs (quitting waits for saves); the other jobs go on.
    void wait_for_saves();
    void wait_for_all();

    // Called on the job's thread after its result is posted: the interface asks
    // for a repaint there. Set before the first job starts.
    std::function<void()> on_posted;

private:
    struct Running;
    void finish(const std::shared_ptr<Running>& job, JobResult result);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t last_id_ = 0;
    std::vector<std::shared_ptr<Running>> running_;
    std::vector<JobResult> finished_;
};

// A name of the progress notice: "{verb} “{name}”…".
std::string job_operation_text(std::string_view verb, std::string_view name);
// The reason a command is unavailable while a job works on its document.
std::string still_running_text(std::string_view operation);

}  // namespace zantorel::engine
