// A headless toolkit for interface tests: a toolkit context with no window and no
// renderer, a 1440 x 920 display, the toolkit's default font, input given as our own
// events, and fakes for the repaint requester, the renderer's textures and the
// clipboard. Font atlas jobs run before a frame, as the shell runs them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"

namespace zantorel::gui::testing {

// Counts repaint requests; any thread may call it.
class FakeRepainter final : public Repainter {
public:
    void request_repaint() override;
    void request_repaint_after(std::chrono::milliseconds delay) override;
    int repaints() const;
    // The earliest delayed request since the last `reset`, if any.
    std::optional<std::chrono::milliseconds> earliest_delay() const;
    void reset();

private:
    mutable std::mutex mutex_;
    int repaints_ = 0;
    std::optional<std::chrono::milliseconds> earliest_;
};

// Textures as numbered records of their pixels. Interface thread only.
class FakeTextureHost final : public TextureHost {
public:
    struct Texture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };
    std::optional<ImTextureID> create_rgba(int width, int height, std::span<const std::uint8_t> rgba) override;
    void destroy(ImTextureID texture) override;
    int max_texture_size() const override { return max_size; }

    // The live texture behind an id, or null.
    const Texture* find(ImTextureID texture) const;
    std::size_t live() const { return textures_.size(); }
    int created() const { return created_; }
    int max_size = 8192;

private:
    std::map<std::uintptr_t, Texture> textures_;
    std::uintptr_t next_ = 0x1000;
    int created_ = 0;
};

class Harness {
public:
    static constexpr Vec2 display_size{1440, 920};

    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    Context& ui() { return ctx_; }
    FrameInput& input() { return ctx_.input(); }
    FakeRepainter& repainter() { return *repainter_; }
    FakeTextureHost& textures() { return *textures_; }
    // Font atlas jobs that ran before the frames so far.
    int font_atlas_rebuilds() const { return atlas_rebuilds_; }
    // Atlases baked on other threads are waited for before the frame that follows the one
    // that asked (`AtlasWait::Always`), so that frames come out the same on every run;
    // `AtlasWait::WhenAsked` lets the frames go on as the window's do.
    AtlasWait atlas_wait = AtlasWait::Always;
    std::string clipboard;  // what a paste event carries

    // Events for the next frame.
    void queue(Event e) { pending_.push_back(std::move(e)); }
    void press(Key key, Modifiers mods = {});            // press and release, in two frames' batches
    void key_down(Key key, Modifiers mods = {});
    void key_up(Key key, Modifiers mods = {});
    void type(const std::string& text);
    void move_to(Vec2 pos);
    void button(Vec2 pos, bool pressed, PointerButton b = PointerButton::Primary, Modifiers mods = {});
    void click(Vec2 pos, PointerButton b = PointerButton::Primary, Modifiers mods = {});
    void wheel(Vec2 delta, WheelUnit unit = WheelUnit::Lines, Modifiers mods = {});
    void paste();

    // Runs one frame: the queued events (up to a release of something pressed in the
    // same batch; the rest waits for the next frame), then `draw`, then the end of the
    // frame. Time moves on by `dt` seconds.
    void frame(const std::function<void(Context&)>& draw = {}, double dt = 1.0 / 60.0);
    // Runs frames until no event is left queued (at least one).
    void frames_until_idle(const std::function<void(Context&)>& draw = {});
    bool has_queued() const { return !pending_.empty(); }

    double time() const { return time_; }
    WindowFacts facts;  // what the next frames report about the window
    // The last frame's draw data (vertices and commands).
    const ImDrawData* draw_data() const { return ImGui::GetDrawData(); }
    int vertex_count() const;

private:
    Context ctx_;
    std::shared_ptr<FakeRepainter> repainter_;
    std::shared_ptr<FakeTextureHost> textures_;
    int atlas_rebuilds_ = 0;
    ImGuiContext* toolkit_ = nullptr;
    std::vector<Event> pending_;
    double time_ = 0;
};

}  // namespace zantorel::gui::testing
