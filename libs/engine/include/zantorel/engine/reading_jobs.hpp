// Reading a document again off the frame: undo and redo of steps whose refresh reads
// every page, and opening a document's file (or new bytes of it) again, or a result, on
// a job. What the frame keeps is cheap: it takes the reading when the job is done.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/base/byte_pieces.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/jobs.hpp"

namespace zantorel::engine {

// An undo or redo as the interface takes it: the step is taken at once; when its
// refresh must read the whole document (or pages of a long page tree) that reading is
// the job, which Engine::finish_edit completes (until then the document shows what it
// showed and takes no other change; a reading that fails leaves the step taken, as
// Engine::undo does). Without a job the step was refreshed here.
struct HistoryStep {
    UndoLabel label;
    std::optional<JobOrder> job;
};
std::expected<HistoryStep, EngineError> undo_job(Engine& engine, DocId id);
std::expected<HistoryStep, EngineError> redo_job(Engine& engine, DocId id);

// prepare_open on a job. The job reads the request's file when the request carries no
// bytes (at most `max_bytes`; a file that can't be read answers a Message, the reader's
// own failures keep their kinds), opens it, puts the document in `opened` and posts the
// bytes it opened as one ReadFiles entry; the frame that takes the result registers the
// document.
struct OpeningJob {
    JobOrder order;
    std::shared_ptr<std::optional<OpenDocument>> opened;
};
OpeningJob opening_job(OpenContext context, OpenRequest request, std::uint64_t max_bytes);

// What opening a registered document again asks: its name, path and password (the one
// its edits set, when they set one), with the bytes given, else none (its file is read).
std::expected<OpenRequest, EngineError> reopen_request(const Engine& engine, DocId id,
                                                       std::optional<base::SharedBytes> bytes);
// The document opened again takes the place and id of `id`, when that is still the
// `revision` it was opened for; false (and nothing changed) otherwise.
bool put_reopened(Engine& engine, DocId id, std::uint64_t revision, OpenDocument opened);

// Engine::revert_to_saved on a job: the bytes the document was last read from or saved
// as, opened again with the first password that opens them (the one in effect now,
// those of the steps before it, none); "the saved file can't be opened" when none does.
// put_reopened puts the result in place, with no steps to undo.
std::expected<OpeningJob, EngineError> revert_job(const Engine& engine, DocId id);

// The document's bytes as it stands now, as a save over its own file would write them
// (its changes appended, or the whole file written again where an update is not
// possible), made by the returned work from a snapshot taken now, so that a job may run it.
using CurrentBytes = std::function<std::expected<base::SharedBytes, EngineError>()>;
std::expected<CurrentBytes, EngineError> current_bytes_work(const Engine& engine, DocId id);

// A document due for a crash-recovery snapshot with work that makes its current bytes
// as pieces: the bytes it was read from, shared, and the update after them (or one
// piece, the whole file written again), so that writing the snapshot copies neither.
// The snapshot's own current_bytes joins the same pieces.
using CurrentPieces = std::function<std::expected<base::BytePieces, EngineError>()>;
struct RecoveryPieces {
    RecoverySnapshot snapshot;
    CurrentPieces current_pieces;
};
// Engine::recovery_snapshots_due with the pieces work of each.
std::vector<RecoveryPieces> recovery_pieces_due(Engine& engine);

// Engine::bookmark_pages as work for another thread: the reading holds copies of what
// it needs (the object tree, or the outline read at opening), so it may run while the
// engine goes on.
std::function<std::vector<std::pair<std::string, std::uint64_t>>()> bookmark_pages_reading(const Engine& engine,
                                                                                          DocId id);
// OpenDocument::figures the same way, over a copy of the object tree taken now (none
// without one).
std::function<std::vector<a11y::FigureInfo>()> figures_reading(const OpenDocument& document);

}  // namespace zantorel::engine
