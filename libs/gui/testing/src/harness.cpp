#include <algorithm>

#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::testing {

void FakeRepainter::request_repaint() {
    std::lock_guard lock(mutex_);
    ++repaints_;
}

void FakeRepainter::request_repaint_after(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    earliest_ = earliest_ ? std::min(*earliest_, delay) : delay;
}

int FakeRepainter::repaints() const {
    std::lock_guard lock(mutex_);
    return repaints_;
}

std::optional<std::chrono::milliseconds> FakeRepainter::earliest_delay() const {
    std::lock_guard lock(mutex_);
    return earliest_;
}

void FakeRepainter::reset() {
    std::lock_guard lock(mutex_);
    repaints_ = 0;
    earliest_.reset();
}

std::optional<ImTextureID> FakeTextureHost::create_rgba(int width, int height, std::span<const std::uint8_t> rgba) {
    if (width <= 0 || height <= 0 || width > max_size || height > max_size) return std::nullopt;
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return std::nullopt;
    const std::uintptr_t id = next_++;
    textures_[id] = Texture{width, height, std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
    ++created_;
    return reinterpret_cast<ImTextureID>(id);
}

void FakeTextureHost::destroy(ImTextureID texture) { textures_.erase(reinterpret_cast<std::uintptr_t>(texture)); }

const FakeTextureHost::Texture* FakeTextureHost::find(ImTextureID texture) const {
    auto it = textures_.find(reinterpret_cast<std::uintptr_t>(texture));
    return it == textures_.end() ? nullptr : &it->second;
}

Harness::Harness() : repainter_(std::make_shared<FakeRepainter>()), textures_(std::make_shared<FakeTextureHost>()) {
    ctx_.set_repainter(repainter_);
    ctx_.set_texture_host(textures_);
    toolkit_ = create_toolkit_context(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the atlas; no renderer needs it
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    io.DisplaySize = to_toolkit(display_size);
}

Harness::~Harness() { destroy_toolkit_context(toolkit_); }

void Harness::press(Key key, Modifiers mods) {
    key_down(key, mods);
    key_up(key, mods);
}

void Harness::key_down(Key key, Modifiers mods) { queue(KeyEvent{key, true, false, mods}); }
void Harness::key_up(Key key, Modifiers mods) { queue(KeyEvent{key, false, false, mods}); }
void Harness::type(const std::string& text) { queue(TextEvent{text}); }
void Harness::move_to(Vec2 pos) { queue(PointerMovedEvent{pos}); }

void Harness::button(Vec2 pos, bool pressed, PointerButton b, Modifiers mods) {
    queue(PointerButtonEvent{pos, b, pressed, mods});
}

void Harness::click(Vec2 pos, PointerButton b, Modifiers mods) {
    move_to(pos);
    button(pos, true, b, mods);
    button(pos, false, b, mods);
}

void Harness::wheel(Vec2 delta, WheelUnit unit, Modifiers mods) {
    queue(WheelEvent{unit, delta, TouchPhase::Move, mods});
}

void Harness::paste() { queue(PasteEvent{clipboard}); }

void Harness::frame(const std::function<void(Context&)>& draw, double dt) {
    ImGui::SetCurrentContext(toolkit_);
    time_ += dt;
    if (ctx_.run_font_atlas_jobs(ImGui::GetIO().Fonts, atlas_wait)) {
        // What the renderer does with a changed atlas: take its pixels again.
        ++atlas_rebuilds_;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    }
    std::vector<Event> batch = std::exchange(pending_, {});
    pending_ = split_at_quick_release(batch);
    begin_frame(ctx_, std::move(batch), FrameSetup{display_size, time_, facts});
    if (draw) draw(ctx_);
    end_frame(ctx_);
}

void Harness::frames_until_idle(const std::function<void(Context&)>& draw) {
    do frame(draw);
    while (has_queued());
}

int Harness::vertex_count() const {
    const ImDrawData* d = draw_data();
    return d && d->Valid ? d->TotalVtxCount : 0;
}

}  // namespace zantorel::gui::testing
