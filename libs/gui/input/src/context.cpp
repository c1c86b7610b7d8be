#include <imgui.h>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

namespace {

class NoRepainter final : public Repainter {
public:
    void request_repaint() override {}
    void request_repaint_after(std::chrono::milliseconds) override {}
};

}  // namespace

Context::Context() : repainter_(std::make_shared<NoRepainter>()) {}
Context::~Context() = default;

std::shared_ptr<Repainter> Context::repainter() const { return repainter_; }
void Context::request_repaint() { repainter_->request_repaint(); }
void Context::request_repaint_after(std::chrono::milliseconds delay) { repainter_->request_repaint_after(delay); }

ImFont* Context::font_for(const FontId& id) const {
    auto it = fonts_.find(id.family);
    return it == fonts_.end() ? nullptr : it->second;
}

void Context::set_focus(WidgetId now) {
    focused_before_ = focused_;
    focused_ = now;
    if (focus_filter_.id != now) focus_filter_ = {};
}

Context* current_context() {
    if (!ImGui::GetCurrentContext()) return nullptr;
    return static_cast<Context*>(ImGui::GetIO().UserData);
}

}  // namespace zantorel::gui
