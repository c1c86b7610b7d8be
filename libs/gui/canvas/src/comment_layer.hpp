// The comment layer as the page drawing calls it: its record of each drawn page, its
// input before the canvas's own, its overlays, its items in the context menu, and once
// a frame its keys, its composer and the active tool's style bar.
#pragma once

#include <cstddef>
#include <span>

#include <imgui.h>

#include "page_pass.hpp"
#include "zantorel/gui/comments/tools.hpp"

namespace zantorel::gui::canvas {

comments::PageContext comment_page(const PageFrame& frame, std::size_t page, const DrawnPage& drawn,
                                   const PageText* text, std::span<const Rect> links);
comments::PageInput comment_input(const PageFrame& frame);
// Whether the comment layer took the pointer on this page in this frame.
bool comment_input_on_page(const comments::PageContext& page, const PageFrame& frame, PagePassOut& out);
// A finished text selection of the page with a text-markup tool or Replace text.
void comment_markup_on_page(const DocumentTab& tab, const comments::PageContext& page, const PageFrame& frame);
// The picture of the comment being moved or resized, drawn where it goes, cut from the
// page's image (even a stale one) where that image shows it.
void paint_drag_picture(ImDrawList* painter, const DocumentTab& tab, const comments::PageContext& page,
                        const PageFrame& frame, const DrawnPage& drawn);
// The comment items of the open context menu, after the others.
void comment_menu_items(Context& ui, const PageFrame& frame, bool after_rows, PagePassOut& out);
// Once a frame after the pages: keys, composer and the style bar of the comment tool,
// on the comment layer's state in `tools`; the edits of the keys and the composer go
// into the one-edit slot `edit`.
void comments_after_pages(Context& ui, const DocumentTab& tab, PageToolRecord& tools, const PageViewState& state,
                          const engine::OpenDocument& doc,
                          std::span<const PageGeometry> pages, const Rect& view, bool allowed, CommentRequests& out,
                          std::optional<engine::Edit>& edit);

}  // namespace zantorel::gui::canvas
