#include "zantorel/gui/dialogs/output_pieces.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/engine/export.hpp"

namespace zantorel::gui::dialogs {

namespace {

double clamped_dpi(double dpi) { return std::clamp(std::isnan(dpi) ? kMinExportDpi : dpi, kMinExportDpi, kMaxExportDpi); }

}  // namespace

std::vector<double> reduced_export_resolutions(std::span<const std::array<float, 2>> page_sizes,
                                               std::span<const std::uint64_t> pages, double dpi) {
    const double threshold = clamped_dpi(dpi) - 0.5;
    std::vector<double> reduced;
    for (std::uint64_t page : pages) {
        const double effective = engine::effective_raster_dpi(page_sizes, page, dpi);
        if (effective < threshold) reduced.push_back(effective);
    }
    return reduced;
}

std::string reduced_resolution_note(std::span<const double> reduced) {
    if (reduced.empty()) return {};
    const double lowest = *std::min_element(reduced.begin(), reduced.end());
    return i18n::fill_placeholders(i18n::tr(" ({n} at {dpi} dpi, the largest size they can be drawn at)"),
                                   {{"n", std::to_string(reduced.size())},
                                    {"dpi", std::to_string(static_cast<long long>(std::floor(lowest)))}});
}

bool widget_rect_changed(std::span<const forms::FormField> fields, const ArrangedWidget& arranged) {
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const forms::FormField& f) { return f.name == arranged.field; });
    if (field == fields.end() || arranged.widget >= field->widgets.size()) return false;
    const geom::Rect& now = field->widgets[arranged.widget].rect;
    const std::array<double, 4> current{now.x0, now.y0, now.x1, now.y1};
    for (std::size_t i = 0; i < current.size(); ++i)
        if (std::fabs(current[i] - arranged.rect[i]) > kWidgetMoveTolerance) return true;
    return false;
}

}  // namespace zantorel::gui::dialogs
