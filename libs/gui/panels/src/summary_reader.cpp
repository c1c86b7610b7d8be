// Reading the panels' document facts off the frame.
#include "zantorel/gui/panels/summary_reader.hpp"

#include <chrono>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/render/layout_load.hpp"

namespace zantorel::gui::panels {

SummaryReader::~SummaryReader() { wait(); }

SharedSummary SummaryReader::summary(engine::DocId doc, std::uint64_t revision, const base::SharedBytes& bytes,
                                     const std::optional<std::string>& password, std::shared_ptr<Repainter> repainter,
                                     SharedSummary known) {
    Slot& slot = slots_[doc];
    if (slot.reading.valid() && slot.reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        SharedSummary read = slot.reading.get();
        // A reading that failed leaves the last facts; the same revision is not read again.
        if (read) slot.read = std::move(read);
        slot.revision = *slot.reading_revision;
    }
    if (known && !slot.reading.valid() && !(slot.read && slot.revision == revision)) {
        slot.read = std::move(known);
        slot.revision = revision;
        slot.reading_revision = revision;
    }
    const bool up_to_date = slot.read && slot.revision == revision;
    const bool reading_it = slot.reading.valid() && slot.reading_revision == revision;
    const bool tried = !slot.reading.valid() && slot.reading_revision == revision;
    if (!up_to_date && !reading_it && !tried && !slot.reading.valid()) {
        slot.reading_revision = revision;
        slot.reading = std::async(std::launch::async, [bytes, password, repainter = std::move(repainter)]() -> SharedSummary {
            auto read = render::load_page_layout(bytes, password);
            if (repainter) repainter->request_repaint();
            if (!read) return nullptr;
            return std::make_shared<const render::DocumentSummary>(std::move(*read));
        });
    }
    return slot.read;
}

SharedSummary SummaryReader::summary(engine::DocId doc, const engine::OpenDocument& document,
                                     std::shared_ptr<Repainter> repainter) {
    return summary(doc, document.revision(), document.render_bytes(), document.password(), std::move(repainter),
                   document.opened_structure());
}

bool SummaryReader::current(engine::DocId doc, std::uint64_t revision) const {
    const auto it = slots_.find(doc);
    return it != slots_.end() && it->second.read && it->second.revision == revision;
}

void SummaryReader::wait() {
    for (auto& [doc, slot] : slots_)
        if (slot.reading.valid()) slot.reading.wait();
}

}  // namespace zantorel::gui::panels
