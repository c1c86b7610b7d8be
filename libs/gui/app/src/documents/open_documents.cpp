#include "zantorel/gui/app/documents/open_documents.hpp"

namespace zantorel::gui::app {

std::vector<std::pair<engine::DocId, std::string>> other_open_documents(std::span<const canvas::DocumentTab> tabs,
                                                                        engine::DocId except,
                                                                        const engine::Engine& engine) {
    std::vector<std::pair<engine::DocId, std::string>> out;
    for (const canvas::DocumentTab& tab : tabs) {
        if (tab.doc_id == except) continue;
        if (const engine::OpenDocument* doc = engine.document(tab.doc_id)) out.emplace_back(tab.doc_id, doc->name());
    }
    return out;
}

}  // namespace zantorel::gui::app
