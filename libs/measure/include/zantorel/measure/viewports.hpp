// Measurement viewports (the page's VP: rectangles with their own measure
// dictionary), the scale that applies at a point of a page, and points between PDF
// user space and the displayed page the measuring tool works in (origin top left
// of the page as shown, y downwards, in points times the page's UserUnit).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::measure {

inline constexpr std::size_t kMaxViewports = 1024;
inline constexpr std::size_t kMaxViewportNameBytes = 256;

struct NewViewport {
    std::size_t page = 0;
    geom::Rect rect;   // x0 < x1, y0 < y1, PDF user space
    std::string name;  // at most 256 bytes
    MeasureScale scale;

    friend bool operator==(const NewViewport&, const NewViewport&) = default;
};

// The page at the index, or "measurement page does not exist".
MeasureResult<content::PageRef> measurement_page(const cos::Document& doc, std::size_t page);

// The scale of the last viewport whose BBox holds the point (edges included);
// without one, `default_factor` units of `default_unit` per point times the page's
// UserUnit, with two decimals.
MeasureResult<MeasureScale> scale_at_point(const cos::Document& doc, std::size_t page, Point point,
                                           double default_factor, std::string_view default_unit);

// Appends a viewport to the page's VP; an array that VP references is changed in
// place. Every check comes before the change.
MeasureResult<void> add_viewport(cos::Document& doc, const NewViewport& request);

MeasureResult<Point> page_to_view_point(const cos::Document& doc, std::size_t page, Point point);
MeasureResult<Point> view_to_page_point(const cos::Document& doc, std::size_t page, Point view_point);

}  // namespace zantorel::measure
