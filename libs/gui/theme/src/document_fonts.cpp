#include "zantorel/gui/theme/document_fonts.hpp"

#include "zantorel/base/detached_thread.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

namespace {

constexpr std::size_t kThreadStack = std::size_t(8) << 20;

bool start_thread(std::string name, std::function<void()> body) {
    return base::start_detached_thread(std::move(name), kThreadStack, std::move(body)).has_value();
}

DocumentFontList search_system_folders() { return engine::scan_font_folders(engine::system_font_folders()); }

}  // namespace

DocumentFontDiscovery::DocumentFontDiscovery(Search search, ThreadStart start)
    : search_(std::move(search)), start_(std::move(start)) {}

std::optional<DocumentFontList> DocumentFontDiscovery::snapshot(std::shared_ptr<Repainter> repainter) {
    std::call_once(started_, [&] {
        const bool started = start_("document-font-discovery", [slot = slot_, search = search_, repainter] {
            DocumentFontList found = search();
            {
                const std::lock_guard lock(slot->mutex);
                slot->value = std::move(found);
            }
            if (repainter) repainter->request_repaint();
        });
        if (!started) {
            const std::lock_guard lock(slot_->mutex);
            slot_->value = DocumentFontList{};
        }
    });
    const std::lock_guard lock(slot_->mutex);
    return slot_->value;
}

std::optional<DocumentFontList> document_fonts_snapshot(std::shared_ptr<Repainter> repainter) {
    static DocumentFontDiscovery discovery(search_system_folders, start_thread);
    return discovery.snapshot(std::move(repainter));
}

}  // namespace zantorel::gui
