// The PDF Optimizer's choices: the options the run uses, the hidden information to
// discard in the order it was ticked, the tab shown and the audit button's request. The
// App keeps one record for the whole run of the program (never saved); a run takes
// copies. The rules here are the dialog's, free of the toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/optimize/audit.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::gui::optimize {

using zantorel::optimize::ImageCompression;
using zantorel::optimize::ImageGroupOptions;
using zantorel::optimize::OptimizeOptions;
using zantorel::optimize::SpaceCategory;
using zantorel::optimize::SpaceUsage;

enum class OptimizeTab : std::uint8_t { Images = 0, DiscardObjects = 1, DiscardUserData = 2, CleanUp = 3 };

struct OptimizeDialogState {
    std::vector<engine::HiddenInfoCategory> discard;  // in ticking order
    OptimizeOptions options = OptimizeOptions::defaults();
    bool audit_requested = false;  // "Audit space usage…", taken by the dialog's host
    OptimizeTab tab = OptimizeTab::Images;
};

// The qualities offered for JPEG: "Minimum" 25, "Low" 45, "Medium" 60, "High" 80 and
// "Maximum" 95.
struct QualityPreset {
    std::string_view name;
    std::uint8_t quality;
};
std::span<const QualityPreset> quality_presets();
// The preset nearest to a quality; a tie goes to the lower one (35 is "Minimum").
const QualityPreset& nearest_quality_preset(std::uint8_t quality);

inline constexpr std::uint8_t kDefaultJpegQuality = 60;
// A compression chosen from the list: JPEG keeps the quality while JPEG was already the
// choice and starts at 60 otherwise.
void choose_compression(ImageGroupOptions& group, ImageCompression compression);
// The threshold is never below the target; a target that is not a number leaves it.
void settle_threshold(ImageGroupOptions& group);

// The discard boxes: ticked while the list holds the category; ticking appends it,
// unticking removes every occurrence.
bool discards(std::span<const engine::HiddenInfoCategory> discard, engine::HiddenInfoCategory category);
void set_discard(std::vector<engine::HiddenInfoCategory>& discard, engine::HiddenInfoCategory category, bool ticked);

// The Space Audit's rows: those with bytes, in the audit's order; the label of a row
// ("Patterns (graphics objects)" for patterns, else the category's name, in English);
// the total of all rows' bytes.
std::vector<SpaceUsage> shown_audit_rows(std::span<const SpaceUsage> rows);
std::string_view audit_row_label(SpaceCategory category);
std::uint64_t audit_total(std::span<const SpaceUsage> rows);

}  // namespace zantorel::gui::optimize
