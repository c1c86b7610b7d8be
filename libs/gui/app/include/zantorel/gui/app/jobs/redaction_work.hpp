// jobs/: redaction's work off the frame and the records it reports into. "Mark all"
// reads every page's text, "Remove hidden information" counts what the document holds:
// each takes a copy of what it reads and runs on a thread of its own; the frame takes
// the outcome when it is in (hosts/redaction.hpp), and a result for a revision the
// document has left is run again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/channels.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/redaction_search.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/redact/redaction.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::gui::app {

class App;

// What "Mark all" found: the number of matches and the step that marks them (none
// without a match), made beside the frame: a search can find tens of thousands.
struct FoundMatches {
    std::uint64_t count = 0;
    std::optional<engine::Edit> marks;
    // A copy of the marks made there too, for the window's upkeep after the edit: the
    // engine takes `marks` itself, so the frame that starts the edit copies nothing.
    std::shared_ptr<const engine::Edit> kept;
};

// One "Mark all" running: the document and revision it read, what it looks for and the
// look and author of its marks, the cancel flag the dialog's Cancel raises and the pages
// read so far. No result when it was cancelled.
struct RedactionSearchRun {
    engine::DocId doc;
    std::uint64_t revision = 0;
    engine::RedactionTerms terms;
    redact_ui::RedactionProperties properties;
    std::string author;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<std::uint64_t>> pages_done = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::future<std::optional<FoundMatches>> matches;
};
RedactionSearchRun start_redaction_search(engine::DocId doc, std::uint64_t revision, engine::RedactionSearchSource source,
                                          engine::RedactionTerms terms, const redact_ui::RedactionProperties& properties,
                                          std::string author, std::shared_ptr<Repainter> repainter);

// The count of hidden information of one revision; empty counts without an object tree.
struct HiddenScanRun {
    engine::DocId doc;
    std::uint64_t revision = 0;
    std::future<std::vector<redact::HiddenInfoCount>> counts;
};
HiddenScanRun start_hidden_scan(engine::DocId doc, std::uint64_t revision, std::shared_ptr<const cos::Document> tree,
                                std::shared_ptr<Repainter> repainter);

template <class T>
bool work_done(const std::future<T>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A word-list file read off the frame: its name and bytes, or why it can't be used.
struct ReadWordList {
    std::string name;
    std::optional<base::ByteVec> bytes;
    std::string problem;  // shown as it is when there are no bytes
};

// What the App keeps for redaction: the appearance of new marks, the dialogs' records,
// the rows of "Remove hidden information" and the work running for them.
struct RedactionState {
    redact_ui::RedactionProperties properties;
    redact_ui::RedactPagesState pages;
    redact_ui::RedactSearchState search;
    std::vector<redact_ui::HiddenInfoItem> hidden;
    std::optional<RedactionSearchRun> search_run;
    std::optional<HiddenScanRun> scan_run;
    std::shared_ptr<base::SharedQueue<ReadWordList>> word_lists = std::make_shared<base::SharedQueue<ReadWordList>>();
    std::optional<redact_ui::RedactionAnswer> answer;
    bool dismissed = false;

    RedactionState() = default;
    RedactionState(const RedactionState&) = delete;
    RedactionState& operator=(const RedactionState&) = delete;
    // A search still running is told to stop before its thread is waited for.
    ~RedactionState();
};

// The App's record, made when first asked for.
RedactionState& redaction_state(App& app);

}  // namespace zantorel::gui::app
