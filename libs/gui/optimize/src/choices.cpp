#include "zantorel/gui/optimize/choices.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::optimize {

namespace {

constexpr std::array<QualityPreset, 5> kPresets{{
    {i18n::tr_noop("Minimum"), 25},
    {i18n::tr_noop("Low"), 45},
    {i18n::tr_noop("Medium"), 60},
    {i18n::tr_noop("High"), 80},
    {i18n::tr_noop("Maximum"), 95},
}};

}  // namespace

std::span<const QualityPreset> quality_presets() { return kPresets; }

const QualityPreset& nearest_quality_preset(std::uint8_t quality) {
    const QualityPreset* best = &kPresets.front();
    int best_distance = 1000;
    for (const QualityPreset& preset : kPresets) {
        const int distance = std::abs(int{preset.quality} - int{quality});
        // Presets run upwards: the first at the smallest distance is the lower one.
        if (distance < best_distance) {
            best = &preset;
            best_distance = distance;
        }
    }
    return *best;
}

void choose_compression(ImageGroupOptions& group, ImageCompression compression) {
    if (compression == ImageCompression::Jpeg && group.compression != ImageCompression::Jpeg)
        group.quality = kDefaultJpegQuality;
    group.compression = compression;
}

void settle_threshold(ImageGroupOptions& group) {
    if (std::isnan(group.target_ppi)) return;
    if (!(group.threshold_ppi >= group.target_ppi)) group.threshold_ppi = group.target_ppi;
}

bool discards(std::span<const engine::HiddenInfoCategory> discard, engine::HiddenInfoCategory category) {
    return std::find(discard.begin(), discard.end(), category) != discard.end();
}

void set_discard(std::vector<engine::HiddenInfoCategory>& discard, engine::HiddenInfoCategory category, bool ticked) {
    if (!ticked) {
        std::erase(discard, category);
        return;
    }
    if (!discards(discard, category)) discard.push_back(category);
}

std::vector<SpaceUsage> shown_audit_rows(std::span<const SpaceUsage> rows) {
    std::vector<SpaceUsage> shown;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(shown), [](const SpaceUsage& r) { return r.bytes != 0; });
    return shown;
}

std::string_view audit_row_label(SpaceCategory category) {
    if (category == SpaceCategory::Patterns) return "Patterns (graphics objects)";
    return zantorel::optimize::label(category);
}

std::uint64_t audit_total(std::span<const SpaceUsage> rows) {
    std::uint64_t total = 0;
    for (const SpaceUsage& row : rows) total += row.bytes;
    return total;
}

}  // namespace zantorel::gui::optimize
