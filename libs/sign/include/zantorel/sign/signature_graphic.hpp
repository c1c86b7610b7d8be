// The picture of a visible signature: pen strokes, the outlines of a typed signature,
// or an RGBA image. The graphic is checked against fixed limits before anything is
// built, fitted into a box without distortion and written as content operators; an
// image becomes an image object of the document (with a soft mask when any pixel is
// not opaque), drawn under the resource name Im1.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/sign/error.hpp"

namespace zantorel::sign {

inline constexpr std::size_t kMaxGraphicPoints = 300'000;
inline constexpr std::uint32_t kMaxGraphicSide = 8192;
inline constexpr std::uint64_t kMaxGraphicPixels = 16'777'216;
// The resource name the content draws an image under.
inline constexpr std::string_view kGraphicImageName = "Im1";

// Points are in the graphic's own units with y pointing up, as in PDF.
using GraphicPath = std::vector<geom::Point>;

// Pen strokes, each drawn as a smooth curve through its points.
struct SignatureStrokes {
    std::vector<GraphicPath> strokes;
    friend bool operator==(const SignatureStrokes&, const SignatureStrokes&) = default;
};

// Closed outlines filled together in black with the even-odd rule; those with fewer
// than three points are not drawn (but count towards the point limit).
struct SignatureOutlines {
    std::vector<GraphicPath> outlines;
    friend bool operator==(const SignatureOutlines&, const SignatureOutlines&) = default;
};

// RGBA pixels, four bytes each, rows top first without padding.
struct SignatureImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const base::ByteVec> rgba;
    friend bool operator==(const SignatureImage&, const SignatureImage&) = default;
};

using SignatureGraphic = std::variant<SignatureStrokes, SignatureOutlines, SignatureImage>;

// Where the graphic goes: lower-left corner, width and height, in points.
struct GraphicBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct GraphicContent {
    std::string content;                // the operators, saved and restored with q ... Q
    std::optional<cos::ObjectId> image;  // the image object the content draws as Im1
};

// The operators that draw the graphic in the box; an image's objects are added to the
// document (its mask first) only once every check has passed. Every failure is a
// document error "the signature graphic ...".
SignResult<GraphicContent> signature_graphic_content(cos::Document& document, const SignatureGraphic& graphic,
                                                     const GraphicBox& box);

// The bounding box (min x, min y, max x, max y) of the points.
SignResult<std::array<double, 4>> graphic_bounds(const GraphicPath& points);

// << /Type /XObject /Subtype /Image /Width w /Height h /ColorSpace /name /BitsPerComponent 8 >>
cos::Dictionary image_xobject_dictionary(std::uint32_t width, std::uint32_t height, std::string_view colour_space);

}  // namespace zantorel::sign
