// A page view played headless: an application double with one document tab, run in a
// window that fills the test display without padding.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <imgui.h>

#include "fakes.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/canvas/pipeline.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::canvas::testing {

inline std::vector<PageGeometry> uniform_pages(std::size_t count, float width, float height) {
    std::vector<PageGeometry> pages(count);
    for (std::size_t i = 0; i < count; ++i) {
        pages[i].label = std::to_string(i + 1);
        pages[i].page_box = {0, 0, width, height};
        pages[i].size = {width, height};
    }
    return pages;
}

class FakeApp final : public PageViewApp {
public:
    std::vector<DocumentTab> tabs;
    engine::OpenDocument open_document;
    bool document_open = true;
    std::vector<PageGeometry> pages;
    PageViewState view_state{.max_texture_side = 16384};
    std::vector<NoticeRequest> requests;  // what the bars asked for, oldest first

    const DocumentTab* tab(std::size_t index) override { return index < tabs.size() ? &tabs[index] : nullptr; }
    ViewParts view_parts(std::size_t index) override { return view_parts_of(index < tabs.size() ? &tabs[index] : nullptr); }
    const engine::OpenDocument* document(engine::DocId id) override {
        return document_open && !tabs.empty() && id == tabs.front().doc_id ? &open_document : nullptr;
    }
    std::span<const PageGeometry> page_geometry(engine::DocId) override { return pages; }
    PageViewState state() override { return view_state; }
};

// The toolkit window the page view draws into: the whole display, no padding.
inline void central_area(Context& ui, const std::function<void(Context&)>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(gui::testing::Harness::display_size.x, gui::testing::Harness::display_size.y));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    body(ui);
    ImGui::End();
}

struct PageViewRun {
    gui::testing::Harness harness;
    FakeApp app;
    FakeTextureFactory textures;
    ScriptedSource source;
    bool plan = false;  // run the planner and intake after each frame
    // Shown what the view asked for in each frame, once the tab has taken its part.
    std::function<void(const PageViewRequests&)> asked;

    explicit PageViewRun(std::vector<PageGeometry> pages, ViewOptions options = {}) {
        app.pages = std::move(pages);
        app.tabs.emplace_back(DocId{1}, app.pages, options);
    }
    DocumentTab& tab() { return app.tabs.front(); }

    void frame(double dt = 1.0 / 60.0) {
        harness.frame(
            [&](Context& ui) {
                tab().begin_frame();
                central_area(ui, [&](Context& c) {
                    // What the bars asked for is applied after the drawing, as the App does.
                    PageViewRequests requests = page_view(app, 0, c);
                    apply_view_requests(tab(), requests);
                    if (asked) asked(requests);
                    const NoticeAnswer& notices = requests.notices;
                    apply_notice_answer(tab(), notices);
                    if (notices.request) app.requests.push_back(*notices.request);
                });
                if (plan) {
                    RasterServices services{textures, nullptr, {}, [](const std::string&) {}};
                    plan_render_requests(tab(), 1.0f, app.pages, source, services);
                }
            },
            dt);
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    // The pointer moved to `at` and a frame drawn, then a click and `settle` frames.
    void click_at(Vec2 at, PointerButton b = PointerButton::Primary, Modifiers mods = {}, int settle = 3) {
        harness.move_to(at);
        frame();
        harness.click(at, b, mods);
        frames(settle);
    }
    // A press at `from`, six steps to `to` a frame each, the release and `settle` frames.
    void drag_between(Vec2 from, Vec2 to, int settle = 2) {
        harness.move_to(from);
        frame();
        harness.button(from, true);
        frame();
        for (int i = 1; i <= 6; ++i) {
            harness.move_to(from + (to - from) * (static_cast<float>(i) / 6));
            frame();
        }
        harness.button(to, false);
        frames(settle);
    }
    // The bounds of the widget described with `label` in the last frame (the access output
    // on).
    std::optional<Rect> widget(std::string_view label) {
        const AccessTree* tree = access_tree(harness.ui());
        if (!tree) return std::nullopt;
        for (const auto& [id, d] : tree->nodes)
            if (d.label == label) {
                const auto place = tree->places.find(id);
                if (place != tree->places.end()) return place->second.bounds;
            }
        return std::nullopt;
    }
    // The screen rectangle page `page` was drawn at in the last frame, when on screen.
    std::optional<Rect> drawn(std::size_t page) {
        for (const auto& [p, r] : tab().drawn_pages)
            if (p == page) return r;
        return std::nullopt;
    }
};

}  // namespace zantorel::gui::canvas::testing
