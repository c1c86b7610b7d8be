// Choosing one of the printer's papers for the job's sheets: among the papers within
// 250 micrometres of the sheet on both sides, the one displayed under the sheet's
// well-known name first, then one named by a standard keyword, then the closest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::print {

// One PageMediaSize option of the printer, in the order of its capabilities.
struct MediaSizeOption {
    std::optional<std::string> display_name;
    std::uint32_t width = 0;  // micrometres; 0 when the option gives none
    std::uint32_t height = 0;
    bool standard_keyword = false;  // named in the Print Schema keywords namespace
    friend bool operator==(const MediaSizeOption&, const MediaSizeOption&) = default;
};

struct KnownPaper {
    double short_side;  // points
    double long_side;
    std::array<std::string_view, 3> names;  // unused slots are empty
};

inline constexpr std::array<KnownPaper, 18> KNOWN_PAPERS{{
    {612, 792, {"Letter", "US Letter"}},
    {612, 1008, {"Legal", "US Legal"}},
    {792, 1224, {"Tabloid", "Ledger", "ANSI B"}},
    {419.53, 595.28, {"A5"}},
    {595.28, 841.89, {"A4"}},
    {841.89, 1190.55, {"A3"}},
    {1190.55, 1683.78, {"A2"}},
    {1683.78, 2383.94, {"A1"}},
    {2383.94, 3370.39, {"A0"}},
    {648, 864, {"ARCH A"}},
    {864, 1296, {"ARCH B"}},
    {1296, 1728, {"ARCH C"}},
    {1728, 2592, {"ARCH D"}},
    {2160, 3024, {"ARCH E1"}},
    {2592, 3456, {"ARCH E"}},
    {1224, 1584, {"ANSI C"}},
    {1584, 2448, {"ANSI D"}},
    {2448, 3168, {"ANSI E"}},
}};

// The largest sheet side a paper is chosen for: 200 inches.
inline constexpr double kMaxSheetSide = 14400;

// Points to micrometres: round(points × 25400 / 72), halves away from zero, clamped to
// 0 to 4294967295.
std::uint32_t points_to_micrometres(double points);
// Micrometres to points.
inline double micrometres_to_points(std::uint32_t um) { return um * 72.0 / 25400.0; }

// An option close enough to the sheet, with its summed difference in micrometres.
struct MediaCandidate {
    std::size_t index = 0;
    std::uint64_t score = 0;
    friend bool operator==(const MediaCandidate&, const MediaCandidate&) = default;
};

// The options within the tolerance of the sheet's short and long side, in order,
// whatever their own orientation.
std::vector<MediaCandidate> media_size_candidates(std::span<const MediaSizeOption> options, std::uint32_t short_um,
                                                  std::uint32_t long_um);

// The display name begins with the known name (ASCII letters in either case) and
// ends there or goes on with a character that is not a letter or digit.
bool display_name_matches(const std::optional<std::string>& display_name, std::string_view known_name);

// The index of the option chosen for a sheet of `width` by `height` points (either
// orientation), or nothing.
std::optional<std::size_t> choose_media_size(std::span<const MediaSizeOption> options, double width, double height);

}  // namespace tavrin::print
