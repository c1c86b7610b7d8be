// The installed fonts the font choosers offer for document text, found once per process
// on a "document-font-discovery" thread started by the first request. Until the search
// has ended a request gets none, and the chooser shows "Finding document fonts…"; the
// thread asks for a repaint when it has stored the list.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/system_fonts.hpp"

namespace zantorel::gui {

class Repainter;

using DocumentFontList = std::vector<engine::SystemFont>;

// One search and the slot it fills. The process has one (`document_fonts_snapshot`);
// tests/document_fonts_test.cpp makes its own with a search and a thread start of its choice.
class DocumentFontDiscovery {
public:
    using Search = std::function<DocumentFontList()>;
    using ThreadStart = std::function<bool(std::string name, std::function<void()> body)>;
    DocumentFontDiscovery(Search search, ThreadStart start);

    // A copy of the list once the search has ended; none while it runs. The first call
    // starts the search; when its thread can't be made the list is empty at once.
    std::optional<DocumentFontList> snapshot(std::shared_ptr<Repainter> repainter);

private:
    struct Slot {
        std::mutex mutex;
        std::optional<DocumentFontList> value;
    };
    Search search_;
    ThreadStart start_;
    std::once_flag started_;
    std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

// The system's font folders searched by the engine, once per process.
std::optional<DocumentFontList> document_fonts_snapshot(std::shared_ptr<Repainter> repainter);

}  // namespace zantorel::gui
