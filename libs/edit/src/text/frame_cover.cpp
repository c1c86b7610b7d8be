// The text frame a rewritten paragraph keeps, and the cover over the old words of
// a paragraph of invisible text.
#include <algorithm>
#include <cmath>

#include "zantorel/edit/paragraph_rewrite.hpp"

namespace zantorel::edit {

namespace {

using content::number_object;
using content::Operation;
using cos::Object;

bool usable_coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxFrameCoordinate; }

bool usable_frame(const geom::Rect& r) {
    return usable_coordinate(r.x0) && usable_coordinate(r.y0) && usable_coordinate(r.x1) && usable_coordinate(r.y1) &&
           r.x0 < r.x1 && r.y0 < r.y1 && r.width() <= kMaxFrameSize && r.height() <= kMaxFrameSize;
}

Operation path_point(std::string_view op, const geom::Point& p) {
    return Operation(op, {number_object(p.x), number_object(p.y)});
}

}  // namespace

EditResult<void> write_text_frame(OperationList& operations, const Paragraph& paragraph, const ParagraphStyle& style,
                                  const geom::Matrix& m) {
    const geom::Point offset = style.offset.value_or(geom::Point{});
    std::optional<geom::Rect> frame = style.frame;
    if (!frame && paragraph.frame) {
        const geom::Rect& own = *paragraph.frame;
        frame = geom::Rect{own.x0 + offset.x, own.y0 + offset.y, own.x1 + offset.x, own.y1 + offset.y};
    }
    if (!frame) return {};
    if (!usable_frame(*frame)) return edit_failure("the text frame is outside the supported coordinate range");
    const std::optional<geom::Matrix> inverse = m.inverse();
    if (!inverse) return edit_failure("the text frame has a singular transform");
    cos::Array corners;
    for (const geom::Point corner : {geom::Point{frame->x0, frame->y0}, geom::Point{frame->x0, frame->y1},
                                     geom::Point{frame->x1, frame->y0}, geom::Point{frame->x1, frame->y1}}) {
        const geom::Point p = inverse->transform_point(corner.x - offset.x, corner.y - offset.y);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::max(std::fabs(p.x), std::fabs(p.y)) > kMaxFrameCoordinate)
            return edit_failure("the text frame transform exceeds the supported coordinate range");
        corners.push_back(number_object(p.x));
        corners.push_back(number_object(p.y));
    }
    cos::Dictionary properties;
    properties.set(std::string(kTextFrameKey), Object::array(std::move(corners)));
    operations.insert(operations.begin(), Operation("BDC", {Object::name("P"), Object::from_dictionary(std::move(properties))}));
    operations.emplace_back("EMC");
    return {};
}

EditResult<OperationList> paragraph_cover_operations(const Paragraph& paragraph, std::span<const TextRun> runs,
                                                     const ParagraphStyle& style, const geom::Matrix& ctm) {
    if (!paragraph.invisible) return OperationList{};
    const Operation visible("Tr", {Object::from_i64(0)});
    if (!style.cover_colour) return OperationList{visible};
    const Rgb& rgb = *style.cover_colour;
    if (!std::ranges::all_of(rgb, [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; }))
        return edit_failure("the cover colour must be RGB values from 0 to 1");
    const std::optional<geom::Matrix> inverse = ctm.inverse();
    if (!inverse) return edit_failure("the paragraph is drawn in a space it can't be covered in");
    OperationList out{Operation("q"), Operation("rg", {number_object(rgb[0] + 0.0), number_object(rgb[1] + 0.0),
                                                        number_object(rgb[2] + 0.0)})};
    for (std::size_t index : paragraph.runs) {
        if (index >= runs.size()) continue;
        const geom::Rect& b = runs[index].bbox;
        const double m = std::clamp(std::fabs(b.y1 - b.y0) * 0.1, 0.5, 2.0);
        const geom::Point corners[] = {inverse->transform_point(b.x0 - m, b.y0 - m),
                                       inverse->transform_point(b.x1 + m, b.y0 - m),
                                       inverse->transform_point(b.x1 + m, b.y1 + m),
                                       inverse->transform_point(b.x0 - m, b.y1 + m)};
        for (const geom::Point& p : corners)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return edit_failure("the paragraph's area can't be covered");
        out.push_back(path_point("m", corners[0]));
        for (std::size_t k = 1; k < 4; ++k) out.push_back(path_point("l", corners[k]));
        out.emplace_back("h");
    }
    out.emplace_back("f");
    out.emplace_back("Q");
    out.push_back(visible);
    return out;
}

}  // namespace zantorel::edit
