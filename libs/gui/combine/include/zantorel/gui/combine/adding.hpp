// Filling the list, unlocking its protected rows and what the combine run is given.
// Each comes in two halves: the part that opens whole files (run off the frame, over
// copies) and the part that stores the results in the state (run in the frame).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/combine/checks.hpp"
#include "zantorel/gui/combine/state.hpp"
#include "zantorel/gui/open/file_names.hpp"

namespace zantorel::gui::combine {

// One input offered to the list: a file's name and bytes, or an open document with its
// note ("Includes unsaved changes") and its file's time. A document with unsaved changes
// comes with the work that makes its bytes as it stands now, run where it is prepared.
struct CombineSource {
    std::optional<engine::DocId> document;
    std::string name;
    std::optional<std::string> note;
    base::SharedBytes bytes;
    std::optional<std::chrono::system_clock::time_point> modified;
    std::function<std::expected<base::SharedBytes, engine::EngineError>()> current_bytes{};
};

// Files that arrived as bytes, as inputs in the same order; no document and no time.
std::vector<CombineSource> named_files_to_combine_inputs(std::vector<open::NamedFile> files);

// A source made into a PDF and checked (off the frame).
struct PreparedSource {
    CombineSource source;
    base::SharedBytes pdf;
    std::expected<InputCheck, CheckFailure> check;
};
PreparedSource prepare_combine_source(CombineSource source);

// Appends a row per prepared source behind one undo step (none when nothing is added),
// sorts again when a sort is set, and brings the view to the front. The names of the
// sources refused for a wrong password, in order.
std::vector<std::string> add_prepared_sources(CombineState& state, std::vector<PreparedSource> sources);

// --- unlocking -------------------------------------------------------------------------------

// One source to try a password on: its first row's bytes and generation.
struct UnlockTry {
    std::uint64_t source_key = 0;
    std::uint64_t generation = 0;
    base::SharedBytes bytes;
};
// The distinct locked sources of the rows, in increasing key order.
std::vector<UnlockTry> unlock_tries(const CombineState& state, const std::vector<std::uint64_t>& ids);

struct UnlockResult {
    UnlockTry tried;
    std::expected<InputCheck, CheckFailure> check;
};
// Tries the password on every source (off the frame).
std::vector<UnlockResult> try_unlocking(std::vector<UnlockTry> tries, const Password& password);

struct UnlockOutcome {
    bool accepted = false;      // the password was taken by at least one source
    std::size_t unlocked = 0;   // sources now free of any lock
    std::size_t tried = 0;
};
// Stores the kept checks behind one undo step, each only in rows of its source that are
// still at the generation it checked.
UnlockOutcome apply_unlock(CombineState& state, std::vector<UnlockResult> results, const Password& password);

// --- the combine run ---------------------------------------------------------------------------

// The engine's inputs in list order (rows that can't be read left out), their source
// keys and passwords, and the number of distinct sources.
struct CombineRun {
    std::vector<engine::CombineInput> inputs;
    std::vector<std::uint64_t> keys;
    std::vector<Password> passwords;
    std::size_t sources = 0;
};
std::optional<CombineRun> combine_run_inputs(const CombineState& state);

}  // namespace zantorel::gui::combine
