// Small pieces of the output and form-preparation windows: the pages an image export
// can only draw below the asked resolution, the compare panel's action buttons, and
// the test that keeps only the arranged widgets whose rectangle really changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/forms/model.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::dialogs {

inline constexpr double kMinExportDpi = 18;
inline constexpr double kMaxExportDpi = 1200;

// For each page in export order whose resolution (the engine's effective_raster_dpi)
// falls more than half a dot per inch below the clamped request: that resolution.
std::vector<double> reduced_export_resolutions(std::span<const std::array<float, 2>> page_sizes,
                                               std::span<const std::uint64_t> pages, double dpi);
// " ({n} at {dpi} dpi, the largest size they can be drawn at)" with the smallest
// resolution without its fraction, translated; empty without reduced pages.
std::string reduced_resolution_note(std::span<const double> reduced);

// What the compare panel asks for: a difference to go to, or one of its three actions.
struct CompareAction {
    enum class Kind : std::uint8_t { None, GoToDifference, MarkAsComments, Report, Clear };
    Kind kind = Kind::None;
    std::uint64_t difference = 0;  // with GoToDifference
    friend bool operator==(const CompareAction&, const CompareAction&) = default;
};
// "Mark as comments", "Report…" and "Clear" in one row; a click sets the action, no
// click leaves it as it was.
void compare_action_buttons(Context& ctx, CompareAction& action);

// A widget of a field given a new rectangle by "Align fields", "Distribute fields" or
// "Match field sizes".
struct ArrangedWidget {
    std::string field;  // fully qualified name
    std::size_t widget = 0;
    std::array<double, 4> rect{};  // x0, y0, x1, y1 in PDF user space
};
inline constexpr double kWidgetMoveTolerance = 1e-6;
// Whether the widget's rectangle moves by more than 1e-6 in any coordinate; false for a
// field no longer there under the name or a widget index past its widgets.
bool widget_rect_changed(std::span<const forms::FormField> fields, const ArrangedWidget& arranged);

}  // namespace zantorel::gui::dialogs
