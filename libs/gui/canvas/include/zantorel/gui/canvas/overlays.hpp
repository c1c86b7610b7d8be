// What the page drawing paints over a page's raster, as plain shapes: the find matches,
// the field highlighting, the link areas of the link tool, the region marks and the
// fading flash highlight, and what the pointer resting on a link asks for.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/link_actions.hpp"
#include "zantorel/gui/canvas/mapping.hpp"
#include "zantorel/gui/canvas/tab.hpp"

namespace zantorel::gui::canvas {

inline constexpr Color32 kFindHitFill{90, 76, 0, 90};       // (255, 215, 0) at alpha 90
inline constexpr Color32 kCurrentHitFill{110, 60, 0, 110};  // (255, 139, 0) at alpha 110
inline constexpr Color32 kRequiredFieldStroke = Color32::rgb(227, 34, 34);
inline constexpr Color32 kOptionalFieldStroke = Color32::rgb(110, 142, 245);
inline constexpr Color32 kFieldFill{21, 27, 46, 48};
inline constexpr Color32 kLinkBlue = Color32::rgb(20, 115, 230);
inline constexpr Color32 kLinkDragFill{2, 9, 18, 20};
inline constexpr double kFlashSeconds = 1.6;

// The hits of `page` among the find state's hits, which are sorted by page.
std::span<const FindHit> page_hits(const FindState& find, std::size_t page);
// The links of `page` among a document's links, which the engine lists page by page
// (in page order, each page's in Annots order): found by binary search, so drawing a
// page does not scan the links of every other page.
std::span<const engine::LinkRecord> page_links(std::span<const engine::LinkRecord> links, std::size_t page);

struct HitPaint {
    Rect rect;
    bool current = false;
};
// The rectangles of the page's hits on screen, each grown by 1 point.
std::vector<HitPaint> find_hit_paint(const FindState& find, std::size_t page, const PageText& text,
                                     const DrawnPage& drawn);

// One widget of the field highlighting.
struct FieldMark {
    Rect rect;
    bool circle = false;  // a radio button
    bool required = false;
    float stroke_width() const { return required ? 2.0f : 1.0f; }
    Color32 stroke() const { return required ? kRequiredFieldStroke : kOptionalFieldStroke; }
};
std::vector<FieldMark> field_marks(std::span<const engine::FormField> fields, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn);

// The widget a point falls on, by its selection key.
using FieldWidgetHit = FieldKey;
// Form preparation: the widget of `page` under the point, the one drawn last winning.
std::optional<FieldWidgetHit> field_widget_at(std::span<const engine::FormField> fields, std::size_t page,
                                              std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at);
// Form preparation shows every widget of `page` as a box labelled with the last part of
// its field's name, the selected fields' boxes marked.
struct FieldBox {
    Rect rect;
    std::string label;
    bool focused = false;
    bool selected = false;
};
std::vector<FieldBox> field_boxes(std::span<const engine::FormField> fields, const PageToolRecord& tools, std::size_t page,
                                  std::span<const PageGeometry> pages, const DrawnPage& drawn);

// The pointer on the links of a page: the last link hit wins the note and the click.
struct LinkHover {
    bool over_link = false;
    std::optional<std::string> note;
    std::optional<LinkAction> follow;
};
LinkHover link_hover(std::span<const engine::LinkRecord> links, std::size_t page, std::span<const PageGeometry> pages,
                     const DrawnPage& drawn, Vec2 pointer, bool clicked);
// The screen rectangles of the links of `page`, in list order.
std::vector<Rect> link_rects_on_page(std::span<const engine::LinkRecord> links, std::size_t page,
                                     std::span<const PageGeometry> pages, const DrawnPage& drawn);

// The link tool's outlines of a page, and the rectangle being dragged for a new link.
struct LinkOutline {
    Rect rect;
    float width = 1;
    Color32 colour;
};
std::vector<LinkOutline> link_outlines(std::span<const engine::LinkRecord> links, std::size_t page,
                                       std::span<const PageGeometry> pages, const DrawnPage& drawn,
                                       const std::optional<PageLink>& selected);
std::optional<Rect> link_drag_rect(const PageToolRecord& tools, std::size_t page, std::optional<Vec2> pointer);

struct RegionPaint {
    Rect rect;
    Color32 colour;
};
std::vector<RegionPaint> region_paint(std::span<const RegionMark> marks, std::size_t page,
                                      std::span<const PageGeometry> pages, const DrawnPage& drawn);

// The flash highlight on `page` at `now`: starts its clock when first drawn, gives the
// outline's rectangle and colour while it fades, and clears itself after 1.6 seconds.
struct FlashPaint {
    Rect rect;
    Color32 colour;
};
std::optional<FlashPaint> flash_paint(PageViewRecord& view, std::size_t page, std::span<const PageGeometry> pages,
                                      const DrawnPage& drawn, double now);

}  // namespace zantorel::gui::canvas
