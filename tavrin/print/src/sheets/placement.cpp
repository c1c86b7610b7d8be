#include "tavrin/print/sheets/placement.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrin::print {

namespace {

enum class PaperShape : std::uint8_t { Landscape, Portrait, Square };

PaperShape paper_shape(double width, double height) {
    if (width - height > kSizeTolerance) return PaperShape::Landscape;
    if (height - width > kSizeTolerance) return PaperShape::Portrait;
    return PaperShape::Square;
}

// Twice the margin when that leaves room on the paper, else nothing.
double margin_band(Fitting fitting, double paper_width, double paper_height) {
    if (!fitting) return 0;
    const double margin = *fitting;
    if (!(margin > 0) || !std::isfinite(margin)) return 0;
    const double band = 2 * margin;
    return band < std::min(paper_width, paper_height) ? band : 0;
}

bool within_tolerance(double a, double b) { return std::abs(a - b) <= kSizeTolerance; }

std::string other_size_message(std::size_t number, double width, double height, double paper_width,
                               double paper_height) {
    return "Windows prints one paper size per job: sheet " + std::to_string(number) + " is " + inches(width) +
           " × " + inches(height) + " in, the job's paper " + inches(paper_width) + " × " + inches(paper_height) +
           " in; print the sheets of each size separately";
}

SheetPlacement rotation_only(std::size_t index, std::uint32_t rotation) {
    SheetPlacement placement;
    placement.sheet_index = index;
    placement.rotation = rotation;
    return placement;
}

}  // namespace

std::string inches(double points) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, points / 72, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

std::expected<std::vector<SheetPlacement>, std::string> place_sheets(std::span<const ReadyPage> sheets,
                                                                     double paper_width, double paper_height,
                                                                     Fitting fitting) {
    if (!(paper_width > 0) || !(paper_height > 0) || !std::isfinite(paper_width) || !std::isfinite(paper_height))
        return std::unexpected("the printer reported a paper size that is not usable");
    const double band = margin_band(fitting, paper_width, paper_height);
    const PaperShape shape = paper_shape(paper_width, paper_height);

    std::vector<SheetPlacement> placements;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const ReadyPage& sheet = sheets[i];
        const double w = sheet.box.x1 - sheet.box.x0;
        const double h = sheet.box.y1 - sheet.box.y0;
        const bool quarter = sheet.rotation == 90 || sheet.rotation == 270;
        const double shown_width = quarter ? h : w;
        const double shown_height = quarter ? w : h;

        std::uint32_t extra_turn = 0;
        if (shape == PaperShape::Landscape && shown_height - shown_width > kSizeTolerance) extra_turn = 90;
        if (shape == PaperShape::Portrait && shown_width - shown_height > kSizeTolerance) extra_turn = 270;
        const std::uint32_t rotation = (sheet.rotation + extra_turn) % 360;
        const double width = extra_turn != 0 ? shown_height : shown_width;
        const double height = extra_turn != 0 ? shown_width : shown_height;
        const bool same_size = within_tolerance(width, paper_width) && within_tolerance(height, paper_height);

        if (!fitting) {
            if (!same_size) return std::unexpected(other_size_message(i + 1, width, height, paper_width, paper_height));
            if (extra_turn != 0) placements.push_back(rotation_only(i, rotation));
            continue;
        }
        const double scale = std::min({(paper_width - band) / width, (paper_height - band) / height, 1.0});
        if (scale == 1 && same_size) {
            if (extra_turn != 0) placements.push_back(rotation_only(i, rotation));
            continue;
        }
        SheetPlacement placement;
        placement.has_transform = true;
        placement.sheet_index = i;
        placement.rotation = rotation;
        const bool turned = rotation == 90 || rotation == 270;
        placement.target_width = turned ? paper_height : paper_width;
        placement.target_height = turned ? paper_width : paper_height;
        const double e = (placement.target_width - w * scale) / 2 - sheet.box.x0 * scale;
        const double f = (placement.target_height - h * scale) / 2 - sheet.box.y0 * scale;
        placement.matrix = {scale, 0, 0, scale, e, f};
        placement.box_x = sheet.box.x0;
        placement.box_y = sheet.box.y0;
        placement.box_width = w;
        placement.box_height = h;
        placements.push_back(placement);
    }
    return placements;
}

}  // namespace tavrin::print
