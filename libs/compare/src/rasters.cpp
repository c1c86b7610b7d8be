// Two drawn pages compared cell by cell.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zantorel/compare/compare.hpp"

namespace zantorel::compare {
namespace {

constexpr std::uint32_t kCell = 8;
// Flagged cells this many cells apart (in both directions) share a group.
constexpr std::int64_t kReach = 2;

struct CellGrid {
    std::uint32_t columns = 0, rows = 0;
    std::vector<bool> changed;
    bool at(std::int64_t c, std::int64_t r) const {
        return c >= 0 && r >= 0 && c < columns && r < rows &&
               changed[static_cast<std::size_t>(r) * columns + static_cast<std::size_t>(c)];
    }
};

// The colour bytes of a pixel, or null when they lie beyond the buffer.
const std::uint8_t* pixel(const ImageView& image, std::uint64_t x, std::uint64_t y) {
    const std::uint64_t at = (y * image.width + x) * 4;
    if (at + 3 > image.pixels.size()) return nullptr;
    return image.pixels.data() + at;
}

bool differs(const std::uint8_t* p, const std::uint8_t* q, std::uint8_t tolerance) {
    for (int ch = 0; ch < 3; ++ch)
        if (std::abs(int{p[ch]} - int{q[ch]}) > tolerance) return true;
    return false;
}

bool holds_every_pixel(const ImageView& image) {
    return image.pixels.size() >= std::uint64_t{image.width} * image.height * 4;
}

// Two images of one size with every pixel present, the usual case: each cell's span of
// a row is compared byte for byte first, and only a span that differs pixel by pixel.
void mark_changed_cells_of_same_size(const ImageView& first, const ImageView& second, std::uint8_t tolerance,
                                     CellGrid& grid) {
    const std::size_t row_bytes = std::size_t{first.width} * 4;
    for (std::uint64_t y = 0; y < first.height; ++y) {
        const std::uint8_t* p = first.pixels.data() + y * row_bytes;
        const std::uint8_t* q = second.pixels.data() + y * row_bytes;
        if (std::memcmp(p, q, row_bytes) == 0) continue;
        const std::size_t row_cells = static_cast<std::size_t>(y / kCell) * grid.columns;
        for (std::uint32_t column = 0; column < grid.columns; ++column) {
            if (grid.changed[row_cells + column]) continue;
            const std::size_t x0 = std::size_t{column} * kCell;
            const std::size_t x1 = std::min<std::size_t>(first.width, x0 + kCell);
            if (std::memcmp(p + x0 * 4, q + x0 * 4, (x1 - x0) * 4) == 0) continue;
            for (std::size_t x = x0; x < x1; ++x) {
                if (differs(p + x * 4, q + x * 4, tolerance)) {
                    grid.changed[row_cells + column] = true;
                    break;
                }
            }
        }
    }
}

CellGrid changed_cells(const ImageView& first, const ImageView& second, std::uint8_t tolerance) {
    CellGrid grid;
    grid.columns = (first.width + kCell - 1) / kCell;
    grid.rows = (first.height + kCell - 1) / kCell;
    grid.changed.assign(static_cast<std::size_t>(grid.columns) * grid.rows, false);
    if (first.width == second.width && first.height == second.height && holds_every_pixel(first) &&
        holds_every_pixel(second)) {
        mark_changed_cells_of_same_size(first, second, tolerance, grid);
        return grid;
    }
    for (std::uint64_t y = 0; y < first.height; ++y) {
        const std::uint64_t sy = y * second.height / first.height;
        for (std::uint64_t x = 0; x < first.width; ++x) {
            const std::size_t cell = static_cast<std::size_t>(y / kCell) * grid.columns + x / kCell;
            if (grid.changed[cell]) continue;
            const std::uint8_t* p = pixel(first, x, y);
            const std::uint8_t* q = pixel(second, x * second.width / first.width, sy);
            if (p && q && differs(p, q, tolerance)) grid.changed[cell] = true;
        }
    }
    return grid;
}

struct Cell {
    std::int64_t column = 0, row = 0;
};

// One group grown from a flagged cell by a depth-first search on an explicit stack.
PixelBox grow_group(const CellGrid& grid, std::vector<bool>& grouped, Cell start, const ImageView& first) {
    std::vector<Cell> stack{start};
    grouped[static_cast<std::size_t>(start.row) * grid.columns + static_cast<std::size_t>(start.column)] = true;
    std::int64_t min_c = start.column, max_c = start.column, min_r = start.row, max_r = start.row;
    while (!stack.empty()) {
        const Cell cell = stack.back();
        stack.pop_back();
        for (std::int64_t r = cell.row - kReach; r <= cell.row + kReach; ++r) {
            for (std::int64_t c = cell.column - kReach; c <= cell.column + kReach; ++c) {
                if (!grid.at(c, r)) continue;
                const std::size_t at = static_cast<std::size_t>(r) * grid.columns + static_cast<std::size_t>(c);
                if (grouped[at]) continue;
                grouped[at] = true;
                stack.push_back({c, r});
                min_c = std::min(min_c, c), max_c = std::max(max_c, c);
                min_r = std::min(min_r, r), max_r = std::max(max_r, r);
            }
        }
    }
    const auto edge = [](std::int64_t cells) { return static_cast<std::uint64_t>(cells) * kCell; };
    return {static_cast<std::uint32_t>(edge(min_c)), static_cast<std::uint32_t>(edge(min_r)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(first.width, edge(max_c) + kCell)),
            static_cast<std::uint32_t>(std::min<std::uint64_t>(first.height, edge(max_r) + kCell))};
}

}  // namespace

std::vector<PixelBox> compare_page_rasters(const ImageView& first, const ImageView& second,
                                           std::uint8_t tolerance) {
    if (first.width == 0 || first.height == 0 || second.width == 0 || second.height == 0) return {};
    const CellGrid grid = changed_cells(first, second, tolerance);
    std::vector<bool> grouped(grid.changed.size(), false);
    std::vector<PixelBox> boxes;
    for (std::uint32_t r = 0; r < grid.rows; ++r) {
        for (std::uint32_t c = 0; c < grid.columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(r) * grid.columns + c;
            if (grid.changed[at] && !grouped[at]) boxes.push_back(grow_group(grid, grouped, {c, r}, first));
        }
    }
    return boxes;
}

}  // namespace zantorel::compare
