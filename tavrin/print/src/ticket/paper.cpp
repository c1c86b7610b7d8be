#include "tavrin/print/ticket/paper.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tavrin/print/ticket/ticket.hpp"
#include "unicode.hpp"
#include "zantorel/base/utf8.hpp"

namespace tavrin::print {

namespace {

std::uint32_t distance(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The names of the first known paper of that size, or none.
std::vector<std::string_view> known_names(double short_side, double long_side) {
    for (const KnownPaper& paper : KNOWN_PAPERS) {
        if (std::abs(paper.short_side - short_side) <= 0.5 && std::abs(paper.long_side - long_side) <= 0.5) {
            std::vector<std::string_view> names;
            for (std::string_view name : paper.names)
                if (!name.empty()) names.push_back(name);
            return names;
        }
    }
    return {};
}

bool matches_any(const std::optional<std::string>& display_name, const std::vector<std::string_view>& names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return display_name_matches(display_name, name); });
}

}  // namespace

std::uint32_t points_to_micrometres(double points) {
    const double um = std::round(points * 25400 / 72);
    if (!(um > 0)) return 0;
    if (um >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(um);
}

std::vector<MediaCandidate> media_size_candidates(std::span<const MediaSizeOption> options, std::uint32_t short_um,
                                                  std::uint32_t long_um) {
    std::vector<MediaCandidate> candidates;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const MediaSizeOption& option = options[i];
        const std::uint32_t a = distance(std::min(option.width, option.height), short_um);
        const std::uint32_t b = distance(std::max(option.width, option.height), long_um);
        if (a <= kPaperTolerance && b <= kPaperTolerance) candidates.push_back({i, std::uint64_t{a} + b});
    }
    return candidates;
}

bool display_name_matches(const std::optional<std::string>& display_name, std::string_view known_name) {
    if (!display_name) return false;
    const std::string_view shown = *display_name;
    if (shown.size() < known_name.size()) return false;
    for (std::size_t i = 0; i < known_name.size(); ++i)
        if (ascii_lower(shown[i]) != ascii_lower(known_name[i])) return false;
    if (shown.size() == known_name.size()) return true;
    // A byte that continues a character: the known name ends inside it.
    const auto byte = static_cast<unsigned char>(shown[known_name.size()]);
    if (byte >= 0x80 && byte < 0xC0) return false;
    return !is_alphanumeric(zantorel::base::decode_utf8(shown, known_name.size()).c);
}

std::optional<std::size_t> choose_media_size(std::span<const MediaSizeOption> options, double width, double height) {
    if (std::isnan(width)) width = height;
    if (std::isnan(height)) height = width;
    const double short_side = std::min(width, height);
    const double long_side = std::max(width, height);
    for (double side : {short_side, long_side})
        if (!std::isfinite(side) || !(side > 0) || side > kMaxSheetSide) return std::nullopt;

    const std::vector<std::string_view> names = known_names(short_side, long_side);
    std::vector<MediaCandidate> candidates =
        media_size_candidates(options, points_to_micrometres(short_side), points_to_micrometres(long_side));
    std::stable_sort(candidates.begin(), candidates.end(), [&](const MediaCandidate& a, const MediaCandidate& b) {
        const MediaSizeOption& x = options[a.index];
        const MediaSizeOption& y = options[b.index];
        const bool x_named = matches_any(x.display_name, names), y_named = matches_any(y.display_name, names);
        if (x_named != y_named) return x_named;
        if (x.standard_keyword != y.standard_keyword) return x.standard_keyword;
        return a.score < b.score;
    });
    if (candidates.empty()) return std::nullopt;
    return candidates.front().index;
}

}  // namespace tavrin::print
