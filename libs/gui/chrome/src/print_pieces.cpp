// The rules of the print dialog's pieces.
#include "zantorel/gui/chrome/print_pieces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zantorel::gui::chrome {

std::uint32_t clamp_copies(std::int64_t copies) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(copies, kMinCopies, kMaxCopies));
}

double clamp_custom_scale(double percent) {
    if (!std::isfinite(percent)) return kMinCustomScale;
    return std::clamp(percent, kMinCustomScale, kMaxCustomScale);
}

UnitFormat unit_format(Unit unit) {
    switch (unit) {
        case Unit::Millimetres: return {25.4 / 72, 1, "mm"};
        case Unit::Centimetres: return {2.54 / 72, 2, "cm"};
        case Unit::Points: return {1, 1, "pt"};
        case Unit::Inches: break;
    }
    return {1.0 / 72, 2, "in"};
}

std::string page_size_text(double width, double height, Unit unit) {
    const UnitFormat f = unit_format(unit);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.*f \u00d7 %.*f %.*s", f.decimals, width * f.factor, f.decimals,
                  height * f.factor, static_cast<int>(f.suffix.size()), f.suffix.data());
    return buffer;
}

std::optional<std::size_t> paper_for_page_size(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    return print::paper_size_index(width, height);
}

bool match_page(MatchPageFields fields, double width, double height) {
    const std::optional<std::size_t> paper = paper_for_page_size(width, height);
    if (!paper) return false;
    fields.paper = *paper;
    fields.mode = SizingMode::Size;
    fields.scaling = ScalingChoice::ActualSize;
    fields.orientation = print::Orientation::Auto;
    fields.sheet = 0;
    return true;
}

}  // namespace zantorel::gui::chrome
