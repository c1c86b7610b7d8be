// Running an action over files: the files read for a run, the worker "zantorel-action"
// that opens each in an engine of its own, carries out the steps and writes the result
// into the chosen folder as a new file, and the interface's side of starting the worker
// and following it through the record they share.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/actions.hpp"
#include "zantorel/gui/actions/wizard.hpp"

namespace zantorel::gui::i18n {
class Language;
}

namespace zantorel::gui::actions {

inline constexpr std::string_view kAlreadyRunning = "An action is already running";
// The result files tried for one source: its own name, then "name (2).pdf" up to this.
inline constexpr unsigned kResultNameTries = 10000;

// One input file, read whole when it was chosen.
struct ActionFile {
    std::string name;
    base::SharedBytes bytes;
};

// What the worker owns: the action, the files, the folder, and the interface's language
// and JavaScript switch as they were at the start.
struct ActionJob {
    engine::Action action;
    std::vector<ActionFile> files;
    std::filesystem::path folder;
    const i18n::Language* language = nullptr;  // null: English
    bool javascript_off = false;
    std::shared_ptr<ActionRun> run;
};

// The action carried out on one file in an engine of its own: the saved bytes (an
// incremental update of a signed file unless a step needs it rewritten, a full rewrite
// of any other), or why the file failed: the open error, the document's refusal, "{step
// label}: {error}" with the step's English label, "the document was lost", or the save's
// error.
std::expected<base::SharedBytes, std::string> run_action_on_bytes(const engine::Action& action, std::string_view name,
                                                                   const base::SharedBytes& bytes,
                                                                   bool javascript_off);

// The result written into the folder under the file's own name, or "name (2).pdf",
// "name (3).pdf" … when that is taken ("scan (2)" without an extension); an existing
// file is never replaced. A name without a last component fails with "invalid input
// parameter", all names taken with "entity already exists".
std::expected<std::filesystem::path, base::FileWriteError> write_result_file(const std::filesystem::path& folder,
                                                                             std::string_view name,
                                                                             base::ByteView bytes);

// "Draft: 2 files done" ("1 file done"), then "; failed: " and the failures joined by "; ".
std::string final_message(std::string_view action_name, std::int32_t done, const std::vector<std::string>& failures);

// The body of "zantorel-action": every file in order, its failures collected ("{name}:
// {reason}"), then the final message in the record. A throw while a file is handled
// counts as that file's failure; the message is always set unless the record is broken.
void action_worker(const ActionJob& job);

// Starts a named thread that nobody waits for; the system's message when it can't.
using ThreadStart = std::function<std::expected<void, std::string>(std::string name, std::function<void()> body)>;
ThreadStart detached_threads();

// "Running action… file {d} of {t}" with t at least 1 and d = min(done + 1, t).
std::string progress_text(std::uint64_t done, std::uint64_t total);

// Starts a run on its thread. The notice to show when it does not start ("An action is
// already running", or why no thread could be had, the run then cleared); none when it
// started.
std::optional<std::string> launch_action_run(ActionWizard& wizard, engine::Action action,
                                             std::vector<ActionFile> files, std::filesystem::path folder,
                                             const i18n::Language* language, bool javascript_off,
                                             const ThreadStart& start);

// One frame's look at the run.
struct RunPoll {
    std::optional<std::string> message;   // the final message: the run is over
    std::optional<std::string> progress;  // while it runs
};
// A finished run's message is taken and the run cleared; a broken record clears it
// without a word.
RunPoll poll_action_run(ActionWizard& wizard);

}  // namespace zantorel::gui::actions
