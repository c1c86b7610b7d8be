// The frame of a widget's appearance (its box turned by the widget's rotation), the
// stream entries that place it, and the content that paints the widget's
// background and border from its appearance characteristics (MK) and border
// style (BS).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

// The frame of an appearance form XObject: the face's upright size and, for a
// turned widget, the matrix that maps the face onto the unrotated rectangle.
struct AppearanceBox {
    std::optional<geom::Matrix> matrix;
    double width = 1;
    double height = 1;
    friend bool operator==(const AppearanceBox&, const AppearanceBox&) = default;
};

// MK R as 0, 90, 180 or 270 (counter-clockwise): an integer, or a finite real of
// magnitude at most 1,000,000 rounded; reduced modulo 360; any other angle is 0.
unsigned widget_rotation(const cos::Document& document, const cos::Dictionary& widget);
// The box of a normalised widget rectangle (sides not above 1 become 1) under a rotation.
AppearanceBox widget_box(const geom::Rect& rect, unsigned rotation);
// BBox [0 0 width height] and, for a turned box, Matrix.
void set_box_entries(cos::Dictionary& stream_dictionary, const AppearanceBox& box);

struct BorderAndBackground {
    std::string content;
    double border_width = 0;  // the width the text layout keeps clear
    friend bool operator==(const BorderAndBackground&, const BorderAndBackground&) = default;
};
// The background (MK BG) and border (MK BC with BS W and S: solid, dashed,
// underline, beveled, inset) of a box of width W and height H.
BorderAndBackground build_border_and_background(const cos::Document& document, const cos::Dictionary& widget,
                                                double width, double height);

// The fill colour operator of an MK colour array: one number g, three rg, four k;
// nothing for any other count (transparent).
std::optional<std::string> mk_colour_op(const cos::Document& document, const cos::Dictionary* mk,
                                        std::string_view key);
// The stroking form of a fill colour operator (g to G, rg to RG, k to K); "0 G" otherwise.
std::string stroke_colour_op(std::string_view fill);

}  // namespace zantorel::forms
