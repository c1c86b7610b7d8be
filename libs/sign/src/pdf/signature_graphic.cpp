#include "zantorel/sign/signature_graphic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/annot/drawing.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::sign {

namespace {

constexpr double kTiny = 1e-9;
constexpr double kLineWidthShare = 0.01;
constexpr double kThinnestLine = 0.3;
constexpr double kThickestLine = 4.0;

SignError graphic_error(std::string_view reason) {
    return SignError::document("the signature graphic " + std::string(reason));
}

SignError too_many_points(std::size_t count) {
    return graphic_error("has " + std::to_string(count) + " points; at most " + std::to_string(kMaxGraphicPoints));
}

std::size_t point_total(const std::vector<GraphicPath>& paths) {
    std::size_t total = 0;
    for (const GraphicPath& path : paths) total += path.size();
    return total;
}

std::string point_text(const geom::Point& p) { return pdf_number_text(p.x) + " " + pdf_number_text(p.y); }

// A uniform scale and a translation that put a bounding box, centred, into an area.
struct Fit {
    std::array<double, 4> bounds{};
    double scale = 0;
    double dx = 0;
    double dy = 0;

    Fit(const std::array<double, 4>& b, double x, double y, double width, double height) : bounds(b) {
        const double bw = b[2] - b[0];
        const double bh = b[3] - b[1];
        scale = std::min(width / std::max(bw, kTiny), height / std::max(bh, kTiny));
        dx = x + (width - bw * scale) / 2;
        dy = y + (height - bh * scale) / 2;
    }
    geom::Point operator()(const geom::Point& p) const {
        return {(p.x - bounds[0]) * scale + dx, (p.y - bounds[1]) * scale + dy};
    }
};

SignResult<void> check_graphic(const SignatureGraphic& graphic) {
    if (const auto* strokes = std::get_if<SignatureStrokes>(&graphic)) {
        if (const std::size_t total = point_total(strokes->strokes); total > kMaxGraphicPoints)
            return std::unexpected(too_many_points(total));
    } else if (const auto* outlines = std::get_if<SignatureOutlines>(&graphic)) {
        if (std::ranges::none_of(outlines->outlines, [](const GraphicPath& path) { return path.size() >= 3; }))
            return std::unexpected(graphic_error("has no outline that encloses anything"));
        if (const std::size_t total = point_total(outlines->outlines); total > kMaxGraphicPoints)
            return std::unexpected(too_many_points(total));
    } else {
        const auto& image = std::get<SignatureImage>(graphic);
        const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
        if (image.width == 0 || image.height == 0 || image.width > kMaxGraphicSide || image.height > kMaxGraphicSide ||
            pixels > kMaxGraphicPixels)
            return std::unexpected(graphic_error("image is " + std::to_string(image.width) + " x " +
                                                 std::to_string(image.height) + " pixels; at most " +
                                                 std::to_string(kMaxGraphicSide) + " per side and 16 megapixels"));
        if (!image.rgba || image.rgba->size() != pixels * 4)
            return std::unexpected(graphic_error("image's pixels don't match its size"));
    }
    return {};
}

SignResult<GraphicContent> strokes_content(const SignatureStrokes& graphic, const GraphicBox& box) {
    std::vector<std::vector<annot::CubicSegment>> curves;
    curves.reserve(graphic.strokes.size());
    GraphicPath all;
    for (const GraphicPath& stroke : graphic.strokes) {
        all.insert(all.end(), stroke.begin(), stroke.end());
        curves.push_back(annot::catmull_rom_segments(stroke));
    }
    for (const auto& segments : curves)
        for (const annot::CubicSegment& segment : segments) {
            all.push_back(segment.c1);
            all.push_back(segment.c2);
        }
    auto bounds = graphic_bounds(all);
    if (!bounds) return std::unexpected(bounds.error());
    const double bw = (*bounds)[2] - (*bounds)[0];
    const double bh = (*bounds)[3] - (*bounds)[1];
    const double natural = std::min(box.width / std::max(bw, kTiny), box.height / std::max(bh, kTiny));
    const double line_width = std::clamp(natural * kLineWidthShare, kThinnestLine, kThickestLine);
    const Fit fit(*bounds, box.x + line_width / 2, box.y + line_width / 2, std::max(box.width - line_width, 0.0),
                  std::max(box.height - line_width, 0.0));

    std::string out = "q 0 G " + pdf_number_text(line_width) + " w 1 J 1 j\n";
    for (std::size_t i = 0; i < graphic.strokes.size(); ++i) {
        const GraphicPath& stroke = graphic.strokes[i];
        if (stroke.empty()) continue;
        out += point_text(fit(stroke.front())) + " m\n";
        if (curves[i].empty()) out += point_text(fit(stroke.front())) + " l\n";
        for (const annot::CubicSegment& segment : curves[i])
            out += point_text(fit(segment.c1)) + " " + point_text(fit(segment.c2)) + " " + point_text(fit(segment.end)) +
                   " c\n";
        out += "S\n";
    }
    out += "Q\n";
    return GraphicContent{std::move(out), std::nullopt};
}

SignResult<GraphicContent> outlines_content(const SignatureOutlines& graphic, const GraphicBox& box) {
    std::vector<const GraphicPath*> kept;
    GraphicPath all;
    for (const GraphicPath& outline : graphic.outlines) {
        if (outline.size() < 3) continue;
        kept.push_back(&outline);
        all.insert(all.end(), outline.begin(), outline.end());
    }
    auto bounds = graphic_bounds(all);
    if (!bounds) return std::unexpected(bounds.error());
    const Fit fit(*bounds, box.x, box.y, box.width, box.height);
    std::string out = "q 0 g\n";
    for (const GraphicPath* outline : kept) {
        out += point_text(fit(outline->front())) + " m\n";
        for (std::size_t i = 1; i < outline->size(); ++i) out += point_text(fit((*outline)[i])) + " l\n";
        out += "h\n";
    }
    out += "f*\nQ\n";
    return GraphicContent{std::move(out), std::nullopt};
}

SignResult<cos::ObjectId> add_graphic_object(cos::Document& document, cos::Stream stream) {
    if (auto id = document.add_object(cos::Object::stream(std::move(stream)))) return *id;
    return std::unexpected(SignError::document("the document has no free object number left"));
}

SignResult<GraphicContent> image_content(cos::Document& document, const SignatureImage& image, const GraphicBox& box) {
    const base::ByteVec& rgba = *image.rgba;
    const std::size_t pixels = rgba.size() / 4;
    base::ByteVec colour(pixels * 3);
    bool opaque = true;
    for (std::size_t i = 0; i < pixels; ++i) {
        colour[3 * i] = rgba[4 * i];
        colour[3 * i + 1] = rgba[4 * i + 1];
        colour[3 * i + 2] = rgba[4 * i + 2];
        opaque = opaque && rgba[4 * i + 3] == 255;
    }
    cos::Dictionary dictionary = image_xobject_dictionary(image.width, image.height, "DeviceRGB");
    if (!opaque) {
        base::ByteVec alpha(pixels);
        for (std::size_t i = 0; i < pixels; ++i) alpha[i] = rgba[4 * i + 3];
        auto mask = add_graphic_object(
            document, cos::Stream::new_flate(image_xobject_dictionary(image.width, image.height, "DeviceGray"), alpha));
        if (!mask) return std::unexpected(mask.error());
        dictionary.set("SMask", cos::Object::reference(*mask));
    }
    auto id = add_graphic_object(document, cos::Stream::new_flate(std::move(dictionary), colour));
    if (!id) return std::unexpected(id.error());

    const double scale = std::min(box.width / std::max<double>(image.width, kTiny),
                                  box.height / std::max<double>(image.height, kTiny));
    const double drawn_width = image.width * scale;
    const double drawn_height = image.height * scale;
    const double x = box.x + (box.width - drawn_width) / 2;
    const double y = box.y + (box.height - drawn_height) / 2;
    std::string out = "q " + pdf_number_text(drawn_width) + " 0 0 " + pdf_number_text(drawn_height) + " " +
                      pdf_number_text(x) + " " + pdf_number_text(y) + " cm /" + std::string(kGraphicImageName) +
                      " Do Q\n";
    return GraphicContent{std::move(out), *id};
}

}  // namespace

SignResult<std::array<double, 4>> graphic_bounds(const GraphicPath& points) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    std::array<double, 4> b = {kInfinity, kInfinity, -kInfinity, -kInfinity};
    for (const geom::Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::unexpected(graphic_error("has a point that isn't a number"));
        b[0] = std::min(b[0], p.x);
        b[1] = std::min(b[1], p.y);
        b[2] = std::max(b[2], p.x);
        b[3] = std::max(b[3], p.y);
    }
    if (std::ranges::any_of(b, [](double v) { return std::isinf(v); })) return std::unexpected(graphic_error("is empty"));
    if (!std::isfinite(b[2] - b[0]) || !std::isfinite(b[3] - b[1])) return std::unexpected(graphic_error("is too large"));
    return b;
}

cos::Dictionary image_xobject_dictionary(std::uint32_t width, std::uint32_t height, std::string_view colour_space) {
    cos::Dictionary dictionary;
    dictionary.set("Type", cos::Object::name("XObject"));
    dictionary.set("Subtype", cos::Object::name("Image"));
    dictionary.set("Width", cos::Object::from_i64(width));
    dictionary.set("Height", cos::Object::from_i64(height));
    dictionary.set("ColorSpace", cos::Object::name(colour_space));
    dictionary.set("BitsPerComponent", cos::Object::from_i64(8));
    return dictionary;
}

SignResult<GraphicContent> signature_graphic_content(cos::Document& document, const SignatureGraphic& graphic,
                                                     const GraphicBox& box) {
    if (auto checked = check_graphic(graphic); !checked) return std::unexpected(checked.error());
    if (const auto* strokes = std::get_if<SignatureStrokes>(&graphic)) return strokes_content(*strokes, box);
    if (const auto* outlines = std::get_if<SignatureOutlines>(&graphic)) return outlines_content(*outlines, box);
    return image_content(document, std::get<SignatureImage>(graphic), box);
}

}  // namespace zantorel::sign
