// Cleaning straightened photos of paper.
#include "zantorel/engine/camera_clean.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "camera_numbers.hpp"

namespace zantorel::engine {

namespace {

using camera_numbers::rounded_byte;
using camera_numbers::saturating_int;

constexpr std::uint8_t kDespeckleAbove = 59;
constexpr std::uint8_t kBlackAndWhiteFlattening = 50;

bool matches(std::size_t bytes, std::uint32_t width, std::uint32_t height, std::uint32_t channels) {
    if (width == 0 || height == 0) return false;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > std::numeric_limits<std::uint64_t>::max() / channels) return false;
    return bytes == pixels * channels;
}

unsigned luminance(const std::uint8_t* p) { return 299u * p[0] + 587u * p[1] + 114u * p[2]; }

// The 90th percentile of each channel over the tile's pixels.
std::array<float, 3> paper_of_tile(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t g, std::uint32_t tx, std::uint32_t ty,
                                   std::array<std::array<std::uint32_t, 256>, 3>& histogram) {
    for (auto& h : histogram) h.fill(0);
    const std::uint32_t x0 = tx * g, x1 = std::min<std::uint64_t>(std::uint64_t{tx + 1} * g, width);
    const std::uint32_t y0 = ty * g, y1 = std::min<std::uint64_t>(std::uint64_t{ty + 1} * g, height);
    std::uint32_t n = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
        const std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x0) * 3;
        for (std::uint32_t x = x0; x < x1; ++x, p += 3, ++n)
            for (int c = 0; c < 3; ++c) ++histogram[c][p[c]];
    }
    const auto limit = saturating_int<std::uint32_t>(static_cast<double>(static_cast<float>(n) * 0.9f));
    std::array<float, 3> out{};
    for (int c = 0; c < 3; ++c) {
        std::uint32_t value = 255, total = 0;
        for (std::uint32_t v = 0; v < 256; ++v) {
            total += histogram[c][v];
            if (total > limit) {
                value = v;
                break;
            }
        }
        out[c] = static_cast<float>(value) / 255.0f;
    }
    return out;
}

// Tiles covered by ink take the 19th smallest of their 5 x 5 neighbourhood when that is lighter.
BackgroundGrid filled(const BackgroundGrid& grid) {
    BackgroundGrid out = grid;
    std::array<float, 25> window{};
    for (std::int64_t ty = 0; ty < grid.height; ++ty)
        for (std::int64_t tx = 0; tx < grid.width; ++tx)
            for (int c = 0; c < 3; ++c) {
                int n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) window[n++] = grid.get(tx + dx, ty + dy)[c];
                std::sort(window.begin(), window.end());
                float& own = out.tiles[static_cast<std::size_t>(ty * grid.width + tx)][c];
                own = std::max(own, window[18]);
            }
    return out;
}

BackgroundGrid smoothed(const BackgroundGrid& grid) {
    BackgroundGrid out = grid;
    for (std::int64_t ty = 0; ty < grid.height; ++ty)
        for (std::int64_t tx = 0; tx < grid.width; ++tx)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) sum += grid.get(tx + dx, ty + dy)[c] / 9.0f;
                out.tiles[static_cast<std::size_t>(ty * grid.width + tx)][c] = sum;
            }
    return out;
}

// The channel flat-fielded by its paper value and stretched.
std::uint8_t levelled(std::uint8_t byte, float paper, float f) {
    const float v = static_cast<float>(byte) / 255.0f;
    const float u = std::max(paper, 0.05f);
    const float mix = std::min(2 * f, 1.0f);
    const float span = std::max(1 - 0.12f * f - 0.3f * f, 0.05f);
    const float result = std::clamp(((std::min(v / u, 1.0f) - v) * mix + v - 0.3f * f) / span, 0.0f, 1.0f);
    return rounded_byte(static_cast<double>(result * 255.0f));
}

// Calls `whiten` for every marked pixel with fewer than two marked neighbours inside
// the picture; the marks are read as they were before any call.
template <class F>
void whiten_lone_dark(const std::vector<std::uint8_t>& dark, std::uint32_t width, std::uint32_t height, F&& whiten) {
    for (std::int64_t y = 0; y < height; ++y)
        for (std::int64_t x = 0; x < width; ++x) {
            const auto at = static_cast<std::size_t>(y * width + x);
            if (!dark[at]) continue;
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const std::int64_t nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    neighbours += dark[static_cast<std::size_t>(ny * width + nx)];
                }
            if (neighbours < 2) whiten(at);
        }
}

}  // namespace

std::optional<CleanupMode> cleanup_mode(std::uint8_t value) noexcept {
    if (value > static_cast<std::uint8_t>(CleanupMode::BlackAndWhite)) return std::nullopt;
    return static_cast<CleanupMode>(value);
}

std::array<float, 3> BackgroundGrid::get(std::int64_t tx, std::int64_t ty) const noexcept {
    const std::int64_t x = std::clamp<std::int64_t>(tx, 0, std::int64_t{width} - 1);
    const std::int64_t y = std::clamp<std::int64_t>(ty, 0, std::int64_t{height} - 1);
    const auto index = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
    return index < tiles.size() ? tiles[index] : std::array<float, 3>{1, 1, 1};
}

std::uint32_t background_tile_size(std::uint32_t width, std::uint32_t height) noexcept {
    return std::clamp<std::uint32_t>(std::min(width, height) / 16, 8, 128);
}

BackgroundGrid estimate_background(std::span<const std::uint8_t> rgb, std::uint32_t width, std::uint32_t height) {
    BackgroundGrid grid;
    grid.tile = background_tile_size(width, height);
    grid.width = (width + grid.tile - 1) / grid.tile;
    grid.height = (height + grid.tile - 1) / grid.tile;
    grid.tiles.reserve(std::size_t{grid.width} * grid.height);
    std::array<std::array<std::uint32_t, 256>, 3> histogram{};
    for (std::uint32_t ty = 0; ty < grid.height; ++ty)
        for (std::uint32_t tx = 0; tx < grid.width; ++tx)
            grid.tiles.push_back(paper_of_tile(rgb, width, height, grid.tile, tx, ty, histogram));
    return smoothed(smoothed(filled(grid)));
}

float black_and_white_threshold(std::uint8_t strength) noexcept {
    return 0.45f + 0.4f * static_cast<float>(std::min<std::uint8_t>(strength, 100)) / 100.0f;
}

std::optional<std::vector<std::uint8_t>> flatten_background(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                            std::uint32_t height, std::uint8_t strength) {
    if (!matches(rgb.size(), width, height, 3)) return std::nullopt;
    if (strength == 0) return std::vector<std::uint8_t>(rgb.begin(), rgb.end());
    const float f = static_cast<float>(std::min<std::uint8_t>(strength, 100)) / 100.0f;
    const BackgroundGrid grid = estimate_background(rgb, width, height);
    const auto g = static_cast<float>(grid.tile);
    std::vector<std::uint8_t> out(rgb.size());
    camera_numbers::for_row_bands(height, [&](std::uint32_t first, std::uint32_t end) {
        std::size_t i = std::size_t{first} * width * 3;
        for (std::uint32_t y = first; y < end; ++y) {
            const float fy = (static_cast<float>(y) + 0.5f) / g - 0.5f;
            const auto ty = static_cast<std::int64_t>(std::floor(fy));
            const float ay = fy - static_cast<float>(ty);
            for (std::uint32_t x = 0; x < width; ++x, i += 3) {
                const float fx = (static_cast<float>(x) + 0.5f) / g - 0.5f;
                const auto tx = static_cast<std::int64_t>(std::floor(fx));
                const float ax = fx - static_cast<float>(tx);
                const auto t00 = grid.get(tx, ty), t10 = grid.get(tx + 1, ty);
                const auto t01 = grid.get(tx, ty + 1), t11 = grid.get(tx + 1, ty + 1);
                for (int c = 0; c < 3; ++c) {
                    const float b = (t11[c] * ax + t01[c] * (1 - ax)) * ay + (t10[c] * ax + t00[c] * (1 - ax)) * (1 - ay);
                    out[i + c] = levelled(rgb[i + c], b, f);
                }
            }
        }
    });
    if (strength > kDespeckleAbove) despeckle(out, width, height);
    return out;
}

void despeckle(std::span<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height) {
    if (!matches(rgb.size(), width, height, 3)) return;
    std::vector<std::uint8_t> dark(std::size_t{width} * height);
    for (std::size_t i = 0; i < dark.size(); ++i) dark[i] = luminance(&rgb[i * 3]) < 128'000u ? 1 : 0;
    whiten_lone_dark(dark, width, height, [&](std::size_t at) { std::fill_n(&rgb[at * 3], 3, std::uint8_t{255}); });
}

// As despeckle over the grey value repeated in three channels, without the copy.
void despeckle_grey(std::span<std::uint8_t> grey, std::uint32_t width, std::uint32_t height) {
    if (!matches(grey.size(), width, height, 1)) return;
    std::vector<std::uint8_t> dark(grey.size());
    for (std::size_t i = 0; i < dark.size(); ++i) dark[i] = 1000u * grey[i] < 128'000u ? 1 : 0;
    whiten_lone_dark(dark, width, height, [&](std::size_t at) { grey[at] = 255; });
}

std::vector<std::uint8_t> rgb_to_grey(std::span<const std::uint8_t> rgb) {
    std::vector<std::uint8_t> grey(rgb.size() / 3);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(luminance(&rgb[i * 3]) / 1000);
    return grey;
}

std::optional<CleanedPage> clean_page(std::vector<std::uint8_t> rgb, std::uint32_t width, std::uint32_t height,
                                      CleanupMode mode, std::uint8_t strength) {
    if (!matches(rgb.size(), width, height, 3)) return std::nullopt;
    CleanedPage page{false, width, height, {}};
    if (mode == CleanupMode::Original) {
        page.bytes = std::move(rgb);
        return page;
    }
    const std::uint8_t flattening = mode == CleanupMode::BlackAndWhite ? kBlackAndWhiteFlattening : strength;
    std::optional<std::vector<std::uint8_t>> flat = flatten_background(rgb, width, height, flattening);
    std::vector<std::uint8_t>().swap(rgb);
    if (!flat) return std::nullopt;
    switch (mode) {
        case CleanupMode::Original:
        case CleanupMode::Colour: page.bytes = std::move(*flat); return page;
        case CleanupMode::Greyscale: page.bytes = rgb_to_grey(*flat); break;
        case CleanupMode::BlackAndWhite: {
            const float k = black_and_white_threshold(strength);
            page.bytes.resize(flat->size() / 3);
            for (std::size_t i = 0; i < page.bytes.size(); ++i) {
                const unsigned l = luminance(&(*flat)[i * 3]) / 1000;
                page.bytes[i] = static_cast<float>(l) / 255.0f >= k ? 255 : 0;
            }
            std::vector<std::uint8_t>().swap(*flat);
            despeckle_grey(page.bytes, width, height);
            break;
        }
    }
    page.grey = true;
    return page;
}

}  // namespace zantorel::engine
