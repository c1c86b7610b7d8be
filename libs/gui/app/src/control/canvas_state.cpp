#include "zantorel/gui/app/control/canvas_state.hpp"

#include <cmath>

#include "zantorel/gui/canvas/layout.hpp"

namespace zantorel::gui::app {

using control::float_json;

namespace {

std::string fit_word(canvas::FitMode fit) {
    switch (fit) {
        case canvas::FitMode::Width: return "Width";
        case canvas::FitMode::Page: return "Page";
        case canvas::FitMode::Height: return "Height";
        case canvas::FitMode::None: return "None";
    }
    return "None";
}

std::string layout_word(canvas::PageLayout layout) {
    return layout == canvas::PageLayout::TwoUp ? "TwoUp" : "Single";
}

Json rect_json(const Rect& rect) {
    return Json{float_json(rect.min.x), float_json(rect.min.y), float_json(rect.max.x), float_json(rect.max.y)};
}

// The view's edge on the grid of 1/32 point, so that sub-pixel layout noise does not show.
float on_32nd_grid(float v) { return std::isfinite(v) ? std::round(v * 32.0f) / 32.0f : v; }

// The zoom the page view applies in its next frame. A tab never laid out has no view to
// fit yet and keeps the zoom as set.
float shown_zoom(const canvas::DocumentTab& tab, std::span<const canvas::PageGeometry> pages) {
    if (tab.fit == canvas::FitMode::None || pages.empty() || !tab.laid_out) return tab.zoom;
    return canvas::fitted_zoom(tab.fit, tab.layout, canvas::reference_page_size(tab, pages), tab.viewport_size,
                               tab.zoom);
}

}  // namespace

std::vector<std::size_t> selected_page_numbers(const canvas::DocumentTab& tab) {
    std::vector<std::size_t> pages;
    pages.reserve(tab.selected_pages.size());
    for (std::size_t page : tab.selected_pages) pages.push_back(page + 1);
    return pages;
}

Json page_error_json(std::size_t page, const std::string& message) {
    return Json{{"error", message}, {"page", page + 1}};
}

Json page_on_screen_json(std::size_t page, const Rect& rect) {
    return Json{{"page", page + 1}, {"rect", rect_json(rect)}};
}

Json report_canvas_state(const canvas::DocumentTab& tab, std::span<const canvas::PageGeometry> pages) {
    Json state = Json::object();
    state["doc"] = tab.doc_id.value;
    state["page"] = tab.current_page + 1;
    state["zoom_percent"] = float_json(std::round(shown_zoom(tab, pages) * 100.0f));
    state["fit"] = fit_word(tab.fit);
    state["layout"] = layout_word(tab.layout);
    state["organize"] = tab.organize;
    state["grid_zoom"] = float_json(tab.grid_zoom);
    state["selected_pages"] = selected_page_numbers(tab);
    state["auto_scrolling"] = tab.gesture.auto_scrolling;
    state["raster_memory"] = tab.raster_memory().serialize();
    const Rect& v = tab.viewport;
    state["viewport"] = rect_json({{on_32nd_grid(v.min.x), on_32nd_grid(v.min.y)},
                                   {on_32nd_grid(v.max.x), on_32nd_grid(v.max.y)}});
    state["find_open"] = tab.find.has_value();
    state["page_errors"] = Json::array();
    for (const auto& [page, message] : tab.page_error_list())
        state["page_errors"].push_back(page_error_json(page, message));
    state["image_placeholder_pages"] = Json::array();
    for (const std::size_t page : tab.image_placeholder_pages) state["image_placeholder_pages"].push_back(page + 1);
    state["pages_on_screen"] = Json::array();
    for (const auto& [page, drawn] : tab.pages_on_screen)
        state["pages_on_screen"].push_back(page_on_screen_json(page, drawn.rect));
    // The comment list is the document's; the control channel's reply fills it in.
    state["selected_comment"] = nullptr;
    state["comment_composer_open"] = tab.comments.composer.has_value();
    return state;
}

Json selected_comment_json(const canvas::DocumentTab& tab, std::span<const engine::CommentEntry> comments) {
    if (!tab.comments.selection) return nullptr;
    for (const engine::CommentEntry& c : comments)
        if (c.page == tab.comments.selection->page && c.id && c.id->number == tab.comments.selection->id && !c.in_reply_to) {
            Json out = Json::object();
            out["index"] = c.index + 1;
            out["page"] = c.page + 1;
            return out;
        }
    return nullptr;
}

}  // namespace zantorel::gui::app
