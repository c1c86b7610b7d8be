#include "zantorel/gui/chrome/views.hpp"

namespace zantorel::gui::chrome {

const canvas::DocumentTab* ChromeView::active() const {
    return active_tab && *active_tab < tabs.size() ? &tabs[*active_tab] : nullptr;
}

const engine::OpenDocument* ChromeView::active_document() const {
    const canvas::DocumentTab* tab = active();
    return tab && engine ? engine->document(tab->doc_id) : nullptr;
}

}  // namespace zantorel::gui::chrome
