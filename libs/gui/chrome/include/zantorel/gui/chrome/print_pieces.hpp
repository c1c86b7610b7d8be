// Pieces of the print dialog that it draws into its own layout each frame: the copies
// row, the "PDF page" row with "Match page at 100%", the sizing mode tabs, the scaling
// choices of the Size mode and the button row of the "Printer properties" panel. Each
// edits the fields of the dialog's record it is handed, at once; the rules they apply
// are here too, free of the toolkit.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "zantorel/content/page.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/print/planning.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::chrome {

using settings::Unit;
using ScalingChoice = print::Scaling;
enum class SizingMode : std::uint8_t { Size, Poster, Multiple, Booklet };

// --- the rules --------------------------------------------------------------------------

inline constexpr std::uint32_t kMinCopies = 1, kMaxCopies = 999;
inline constexpr double kMinCustomScale = 1, kMaxCustomScale = 1000;
std::uint32_t clamp_copies(std::int64_t copies);
double clamp_custom_scale(double percent);

// The factor from points, the decimals shown and the suffix of a unit.
struct UnitFormat {
    double factor;
    int decimals;
    std::string_view suffix;
};
UnitFormat unit_format(Unit unit);
// "8.50 × 11.00 in" for 612 × 792 points in inches.
std::string page_size_text(double width, double height, Unit unit);

// What "Match page at 100%" sets: the paper of the page's own size, Size mode, actual
// size, automatic orientation and the first sheet.
struct MatchPageFields {
    std::size_t& paper;
    SizingMode& mode;
    ScalingChoice& scaling;
    print::Orientation& orientation;
    std::size_t& sheet;
};
// The paper of the page size (within half a point, either way round), none for sizes
// that are not finite or match no paper.
std::optional<std::size_t> paper_for_page_size(double width, double height);
// Sets the fields for the page's paper; false (nothing changed) when none matches.
bool match_page(MatchPageFields fields, double width, double height);

// --- the pieces ---------------------------------------------------------------------------

// A number field for the copies (1 to 999, dragged at 0.25 a point), "Collate" and
// "Print in grayscale".
void print_copies_row(Context& ctx, std::uint32_t& copies, bool& collate, bool& grayscale);
// "Done" closes the panel; "Reset to printer defaults", enabled while an option was
// changed, forgets the changes.
void printer_properties_buttons(Context& ctx, bool& panel_open, std::map<std::string, std::string>& overrides);
// "PDF page: {size}" of the reference page and "Match page at 100%", enabled when the
// page has a paper of its size; nothing when the page is not in the list.
void pdf_page_row(Context& ctx, MatchPageFields fields, std::span<const content::Size> page_sizes,
                  std::size_t reference_page, Unit unit);
// "Size", "Poster", "Multiple", "Booklet": a click sets the mode and goes back to the
// first sheet (also on the mode already chosen).
void sizing_mode_selector(Context& ctx, SizingMode& mode, std::size_t& sheet);
// "Fit", "Actual size", "Shrink oversized pages".
void size_mode_scaling(Context& ctx, ScalingChoice& scaling);
// "Custom scale:" and its percentage (1 to 1000, " %"), enabled while it is chosen.
void custom_scale_row(Context& ctx, ScalingChoice& scaling, double& custom_scale);

}  // namespace zantorel::gui::chrome
