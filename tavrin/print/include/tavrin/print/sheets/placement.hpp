// How the sheets of one job go onto the job's one paper size: a quarter turn where
// that makes a sheet's orientation match the paper, and, when the job asks for
// fitting, scaling down and centring on the paper. Without fitting a sheet of another
// size is refused; the back end never splits a document into several jobs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tavrin/print/sheets/reader.hpp"

namespace tavrin::print {

// One sheet that needs a change, in sheet order.
struct SheetPlacement {
    // Scaled and moved onto the paper; otherwise only the rotation changes and the
    // fields up to `matrix` carry nothing.
    bool has_transform = false;
    double box_x = 0, box_y = 0;           // lower-left corner of the sheet's box
    double box_width = 0, box_height = 0;  // the box, not turned
    // The paper's size in the sheet's own, unturned axes.
    double target_width = 0, target_height = 0;
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};  // [s 0 0 s e f]
    std::size_t sheet_index = 0;
    std::uint32_t rotation = 0;  // the sheet's new rotation: 0, 90, 180 or 270
    friend bool operator==(const SheetPlacement&, const SheetPlacement&) = default;
};

// No fitting, or fitting with a margin in points kept free on each side.
using Fitting = std::optional<double>;

// The placements of the sheets on paper of `paper_width` by `paper_height` points,
// or the message for the user: the paper is not usable, or (without fitting) a sheet
// of another size ("Windows prints one paper size per job: sheet 2 is ...").
std::expected<std::vector<SheetPlacement>, std::string> place_sheets(std::span<const ReadyPage> sheets,
                                                                     double paper_width, double paper_height,
                                                                     Fitting fitting);

// Half a point: sizes closer than this are the same size.
inline constexpr double kSizeTolerance = 0.5;

// A size in points as inches with exactly two decimals ("8.27").
std::string inches(double points);

}  // namespace tavrin::print
