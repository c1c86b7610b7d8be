// Cleaning a straightened photo of a sheet into a document-like picture: unchanged, a
// colour picture on white paper, grey, or black and white. The paper colour is
// estimated per square tile, filled in where ink covers it, smoothed, interpolated
// for every pixel and divided out; a despeckle pass removes lone dark dots. Pure
// functions over whole buffers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zantorel::engine {

enum class CleanupMode : std::uint8_t { Original = 0, Colour = 1, Greyscale = 2, BlackAndWhite = 3 };

// The mode a byte stands for; none for other values.
std::optional<CleanupMode> cleanup_mode(std::uint8_t value) noexcept;

// A cleaned picture: 1 byte a pixel when grey, else 3 (RGB), rows top to bottom.
struct CleanedPage {
    bool grey = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// The paper colour (R, G, B in 0..1) of every square tile, row-major.
struct BackgroundGrid {
    std::uint32_t tile = 8;
    std::uint32_t width = 0;   // tiles
    std::uint32_t height = 0;  // tiles
    std::vector<std::array<float, 3>> tiles;

    // The tile at (tx, ty) clamped into the grid; white past the stored tiles.
    std::array<float, 3> get(std::int64_t tx, std::int64_t ty) const noexcept;
};

// The picture cleaned in the mode; strengths above 100 act as 100. The input is taken
// over so that its memory goes as soon as the next stage has its own. None when the
// buffer does not hold width x height RGB pixels.
std::optional<CleanedPage> clean_page(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                                      CleanupMode mode, std::uint8_t strength);

// The paper flattened to white and the levels stretched; a copy at strength 0. Above
// 59 lone dark pixels are removed too. None on a buffer that does not match.
std::optional<std::vector<std::uint8_t>> flatten_background(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                            std::uint32_t height, std::uint8_t strength);

// Dark pixels (luminance below half) with fewer than two dark neighbours become white.
void despeckle(std::span<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height);
void despeckle_grey(std::span<std::uint8_t> grey, std::uint32_t width, std::uint32_t height);

// (299 R + 587 G + 114 B) div 1000 for every pixel.
std::vector<std::uint8_t> rgb_to_grey(std::span<const std::uint8_t> rgb);

// --- the steps, for their tests ---------------------------------------------------

// The side of the paper tiles of a picture.
std::uint32_t background_tile_size(std::uint32_t width, std::uint32_t height) noexcept;
// The paper estimate of the picture: 90th percentiles per tile, covered tiles filled
// from their neighbourhood, smoothed twice.
BackgroundGrid estimate_background(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height);
// The black-and-white threshold (0..1) of a strength.
float black_and_white_threshold(std::uint8_t strength) noexcept;

}  // namespace zantorel::engine
