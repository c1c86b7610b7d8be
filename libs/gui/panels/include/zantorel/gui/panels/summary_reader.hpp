// The document facts the side panels list (the bookmark tree with its destinations,
// page labels, attachments and listed form fields), read from the document's displayed
// bytes on a worker thread once per revision. The frame only asks and never waits: until
// the reading of a new revision is in, the last one of the same document is shown.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::panels {

using SharedSummary = std::shared_ptr<const render::DocumentSummary>;

class SummaryReader {
public:
    SummaryReader() = default;
    SummaryReader(SummaryReader&&) noexcept = default;
    SummaryReader& operator=(SummaryReader&&) noexcept = default;
    ~SummaryReader();

    // The facts of `doc` at `revision` when read, else the last ones read of `doc` (or
    // null), starting the reading when none runs for it. `repainter` is asked for a
    // frame when a reading is done. `known` (the facts the open read for this revision,
    // or null) is taken instead of a reading.
    SharedSummary summary(engine::DocId doc, std::uint64_t revision, const base::SharedBytes& bytes,
                          const std::optional<std::string>& password, std::shared_ptr<Repainter> repainter,
                          SharedSummary known = nullptr);
    // summary() for an open document, with the facts its open read.
    SharedSummary summary(engine::DocId doc, const engine::OpenDocument& document,
                          std::shared_ptr<Repainter> repainter);
    // Whether the facts shown for `doc` are those of `revision`.
    bool current(engine::DocId doc, std::uint64_t revision) const;
    // Forgets the documents no longer open.
    template <class IsOpen>
    void forget_closed(IsOpen is_open) {
        std::erase_if(slots_, [&](const auto& entry) { return !is_open(entry.first); });
    }
    // Waits for the readings under way (tests).
    void wait();

private:
    struct Slot {
        std::uint64_t revision = 0;
        SharedSummary read;
        std::optional<std::uint64_t> reading_revision;
        std::future<SharedSummary> reading;
    };
    std::map<engine::DocId, Slot> slots_;
};

}  // namespace zantorel::gui::panels
