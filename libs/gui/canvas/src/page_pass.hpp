// The page drawing's work on one drawn page after its raster: the pointer tools, the
// text selection and the overlays, in their fixed order.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include <imgui.h>

#include "zantorel/gui/canvas/object_menu.hpp"
#include "zantorel/gui/canvas/overlays.hpp"
#include "zantorel/gui/canvas/page_view.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::canvas {

// What every page of the frame shares.
struct PageFrame {
    const PageViewState& state;
    const engine::OpenDocument& document;
    std::span<const PageGeometry> pages;
    PageAreaResponse area;
    PagePointer pointer;
    bool allowed = true;  // nothing blocks the view's input
    double now = 0;
    Context* ui = nullptr;  // the fonts of the labels painted on the pages
    // The frame's one-edit slot (`PageViewRequests::edit`): what the page tools queue, and
    // what the comment drags draw from.
    std::optional<engine::Edit>& edit;
    // The parts of the tab the pages change: the view's record (the flash highlight's
    // clock) and the pointer tools' state.
    PageViewRecord& view;
    PageToolRecord& tools;
};

struct PagePassOut {
    std::optional<PointerShape> shape;
    std::optional<HoverNote> note;
    std::optional<LinkAction> follow;
    bool edit_queued = false;
    bool repaint = false;  // a fade runs without input
    std::optional<FieldWidgetHit> field_properties;  // a widget double-clicked in form preparation
    PageToolRequests asked;                          // what the pointer tools left for the application
    ObjectMenuRequests menu;                         // what the page area's context menu asked for
    CommentRequests comments;                        // what the comment layer's tools and menu items asked for
};

// The page area's response, read right after its button; `view` remembers whether the
// area was dragged in the last frame.
PageAreaResponse read_page_area(PageViewRecord& view, PageToolRecord& tools, const FrameInput& input);
PagePointer read_pointer(Context& ui);
// Once a frame before the pages: a secondary click drops the link it picked last.
void begin_page_pass(const PageFrame& frame);
void run_page_pass(ImDrawList* painter, const DocumentTab& tab, const PageFrame& frame, std::size_t page,
                   const DrawnPage& drawn, PagePassOut& out);
// The page area's context menu: opened by a secondary click on a page, drawn while open.
void object_context_menu(Context& ui, const DocumentTab& tab, const PageFrame& frame, PagePassOut& out);
// Gives the pointer the shape the pages asked for.
void show_pointer_shape(std::optional<PointerShape> shape);

}  // namespace zantorel::gui::canvas
