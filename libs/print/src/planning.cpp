#include "zantorel/print/planning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zantorel::print {

namespace {

constexpr double kMargins = 2 * kSheetMargin;  // both margins of one side

using PageList = std::vector<std::uint64_t>;
using Sheets = std::vector<PrintSheet>;

std::unexpected<PageRangeError> planning_failure(std::string_view message) {
    return std::unexpected(PageRangeError::planning(std::string(message)));
}

bool finite_positive(double x) { return std::isfinite(x) && x > 0; }

// The paper's short and long sides.
struct Paper {
    double short_side;
    double long_side;

    // A landscape sheet is long by short, a portrait one short by long.
    PrintSheet sheet(bool landscape) const {
        PrintSheet s;
        s.width = landscape ? long_side : short_side;
        s.height = landscape ? short_side : long_side;
        return s;
    }
};

// Landscape for Landscape, portrait for Portrait, and for Auto as `wide` says.
bool is_landscape(Orientation orientation, bool wide) {
    return orientation == Orientation::Landscape || (orientation == Orientation::Auto && wide);
}

PagePlacement placement(std::uint64_t page, double w, double h, geom::Matrix matrix) {
    return PagePlacement{geom::Rect{0, 0, w, h}, matrix, page};
}

// --- Size ------------------------------------------------------------------------------

PrintResult<Sheets> plan_size(const SheetLayout::Size& layout, const PageList& list,
                              std::span<const content::Size> sizes, const Paper& paper, Orientation orientation) {
    if (layout.scaling == Scaling::Custom && !finite_positive(layout.custom_percent))
        return planning_failure("the scale must be more than 0%");
    Sheets sheets;
    sheets.reserve(list.size());
    for (std::uint64_t index : list) {
        const double w = sizes[index].width, h = sizes[index].height;
        PrintSheet sheet = paper.sheet(is_landscape(orientation, w > h));
        const double fit = w <= 0 || h <= 0
                               ? 1
                               : std::min((sheet.width - kMargins) / w, (sheet.height - kMargins) / h);
        double s = fit;
        switch (layout.scaling) {
            case Scaling::Fit: break;
            case Scaling::ActualSize: s = 1; break;
            case Scaling::ShrinkOversized: s = std::min(fit, 1.0); break;
            case Scaling::Custom: s = layout.custom_percent / 100; break;
        }
        sheet.placements.push_back(
            placement(index, w, h, {s, 0, 0, s, (sheet.width - w * s) / 2, (sheet.height - h * s) / 2}));
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// --- Multiple --------------------------------------------------------------------------

struct Grid {
    std::uint64_t columns = 1;
    std::uint64_t rows = 1;
    double cell_width = 0;
    double cell_height = 0;
    double sheet_height = 0;

    double left(std::uint64_t c) const { return kSheetMargin + static_cast<double>(c) * (cell_width + kGridGap); }
    double top(std::uint64_t r) const {
        return (sheet_height - kSheetMargin) - static_cast<double>(r) * (cell_height + kGridGap);
    }
};

// Column and row of slot j.
std::pair<std::uint64_t, std::uint64_t> cell_of(PageOrder order, std::uint64_t j, const Grid& grid) {
    switch (order) {
        case PageOrder::Horizontal:
        case PageOrder::CutAndStack: return {j % grid.columns, j / grid.columns};
        case PageOrder::HorizontalReversed: return {grid.columns - 1 - j % grid.columns, j / grid.columns};
        case PageOrder::Vertical: return {j / grid.rows, j % grid.rows};
        case PageOrder::VerticalReversed: return {grid.columns - 1 - j / grid.rows, j % grid.rows};
    }
    return {0, 0};
}

// Cut marks along the middle of every gap between cells, from the margin line inwards.
std::vector<MarkSegment> cut_marks(const Grid& grid, const PrintSheet& sheet) {
    std::vector<MarkSegment> marks;
    const double m = kSheetMargin, len = kCutMarkLength, half_gap = kGridGap / 2;
    for (std::uint64_t c = 1; c < grid.columns; ++c) {
        const double x = grid.left(c) - half_gap;
        marks.push_back({x, m, x, m + len});
        marks.push_back({x, sheet.height - m - len, x, sheet.height - m});
    }
    for (std::uint64_t r = 1; r < grid.rows; ++r) {
        const double y = grid.top(r) + half_gap;
        marks.push_back({m, y, m + len, y});
        marks.push_back({sheet.width - m - len, y, sheet.width - m, y});
    }
    return marks;
}

PrintResult<Sheets> plan_multiple(const SheetLayout::Multiple& layout, const PageList& list,
                                  std::span<const content::Size> sizes, const Paper& paper, Orientation orientation) {
    const auto [a, b] = layout.grid;
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(a, b, &cells) || cells < 1 || cells > kMaxGridCells)
        return planning_failure("invalid number of pages per sheet");
    const std::uint64_t k = std::min(cells, layout.per_sheet);
    if (k == 0) return planning_failure("invalid number of pages per sheet");

    Grid grid;
    bool landscape = false;
    if (a == b) {
        grid.columns = grid.rows = a;
        const content::Size& first = sizes[list.front()];
        landscape = is_landscape(orientation, first.width > first.height);
    } else if (orientation == Orientation::Landscape || (orientation == Orientation::Auto && a < b)) {
        landscape = true;
        grid.rows = a;
        grid.columns = b;
    } else {
        grid.columns = a;
        grid.rows = b;
    }
    const PrintSheet blank = paper.sheet(landscape);
    const auto columns = static_cast<double>(grid.columns), rows = static_cast<double>(grid.rows);
    grid.cell_width = (blank.width - kMargins - kGridGap * (columns - 1)) / columns;
    grid.cell_height = (blank.height - kMargins - kGridGap * (rows - 1)) / rows;
    grid.sheet_height = blank.height;
    if (grid.cell_width <= 0 || grid.cell_height <= 0)
        return planning_failure("the page grid does not fit on the paper");
    const double cw = grid.cell_width, ch = grid.cell_height;

    const std::uint64_t n = list.size();
    const std::uint64_t t = n / k + (n % k != 0);
    const bool stacked = layout.order == PageOrder::CutAndStack;
    Sheets sheets;
    sheets.reserve(t);
    for (std::uint64_t s = 0; s < t; ++s) {
        PrintSheet sheet = blank;
        if (stacked) sheet.marks = cut_marks(grid, sheet);
        for (std::uint64_t j = 0; j < k; ++j) {
            const std::uint64_t position = stacked ? j * t + s : k * s + j;
            if (position >= n) continue;
            const auto [c, r] = cell_of(layout.order, j, grid);
            const double x = grid.left(c), y = grid.top(r);
            const std::uint64_t index = list[position];
            const double w = sizes[index].width, h = sizes[index].height;
            if (!finite_positive(w) || !finite_positive(h)) return planning_failure("invalid page size");
            const bool turned = layout.auto_rotate && ((h < w) != (ch < cw)) && std::abs(w - h) > 1;
            const double g = turned ? std::min(cw / h, ch / w) : std::min(cw / w, ch / h);
            if (!finite_positive(g)) return planning_failure("page size cannot be scaled to the grid");
            const geom::Matrix m = turned ? geom::Matrix{0, g, -g, 0, x + (cw - h * g) / 2 + h * g,
                                                         (y - ch) + (ch - w * g) / 2}
                                          : geom::Matrix{g, 0, 0, g, x + (cw - w * g) / 2, (y - ch) + (ch - h * g) / 2};
            sheet.placements.push_back(placement(index, w, h, m));
            if (layout.borders) sheet.borders.push_back(geom::Rect{0, 0, w, h}.transform(m));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

// --- Booklet ---------------------------------------------------------------------------

PrintResult<Sheets> plan_booklet(const SheetLayout::Booklet& layout, const PageList& list,
                                 std::span<const content::Size> sizes, const Paper& paper) {
    const PrintSheet blank = paper.sheet(true);
    const double mid = kSheetMargin + (blank.width - kMargins) / 2;
    const double ch = blank.height - kMargins;
    struct Cell {
        double x, width;
    };
    const Cell left{kSheetMargin, mid - kSheetMargin}, right{mid, blank.width - kSheetMargin - mid};

    const std::uint64_t n = list.size();
    const std::uint64_t p = (n / 4 + (n % 4 != 0)) * 4;
    // A side: the list positions in its left and right cells.
    auto side = [&](std::uint64_t in_left, std::uint64_t in_right) {
        if (layout.bind_right) std::swap(in_left, in_right);
        PrintSheet sheet = blank;
        for (const auto& [position, cell] : {std::pair{in_left, left}, std::pair{in_right, right}}) {
            if (position >= n) continue;
            const std::uint64_t index = list[position];
            const double w = sizes[index].width, h = sizes[index].height;
            const double g = w <= 0 || h <= 0 ? 1 : std::min(cell.width / w, ch / h);
            sheet.placements.push_back(placement(
                index, w, h, {g, 0, 0, g, cell.x + (cell.width - w * g) / 2, kSheetMargin + (ch - h * g) / 2}));
        }
        return sheet;
    };
    Sheets sheets;
    for (std::uint64_t e = 0; e < p / 4; ++e) {
        if (layout.subset != BookletSubset::BackOnly) sheets.push_back(side(p - 1 - 2 * e, 2 * e));
        if (layout.subset != BookletSubset::FrontOnly) sheets.push_back(side(2 * e + 1, p - 2 - 2 * e));
    }
    return sheets;
}

// --- Poster ----------------------------------------------------------------------------

// A tile count: the value rounded up, saturating, with nothing below 1.
std::uint64_t tile_count(double x) {
    const double up = std::ceil(x);
    if (!(up > 0)) return 1;
    if (up >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(up), 1);
}

// Eight crop marks, one pair at each corner of the printable area, pointing outwards.
std::vector<MarkSegment> crop_marks(const PrintSheet& sheet) {
    std::vector<MarkSegment> marks;
    marks.reserve(8);
    const double m = kSheetMargin, near = kCropMarkStart, far = kCropMarkEnd;
    const struct {
        double x, y, sx, sy;
    } corners[] = {{m, m, -1, -1},
                   {sheet.width - m, m, 1, -1},
                   {m, sheet.height - m, -1, 1},
                   {sheet.width - m, sheet.height - m, 1, 1}};
    for (const auto& c : corners) {
        marks.push_back({c.x + near * c.sx, c.y, c.x + far * c.sx, c.y});
        marks.push_back({c.x, c.y + near * c.sy, c.x, c.y + far * c.sy});
    }
    return marks;
}

PrintResult<Sheets> plan_poster(const SheetLayout::Poster& layout, const PageList& list,
                                std::span<const content::Size> sizes, const Paper& paper, Orientation orientation) {
    if (!finite_positive(layout.tile_percent) || !(layout.overlap == 0 || finite_positive(layout.overlap)))
        return planning_failure("invalid tile scale or overlap");
    const double t = layout.tile_percent / 100, u = layout.overlap;
    // The tiles of every page first, so that a failing page fails before anything is
    // built and the sheets are allocated once.
    struct Tiling {
        PrintSheet blank;
        std::uint64_t columns, rows;
    };
    std::vector<Tiling> tilings;
    tilings.reserve(list.size());
    std::uint64_t total = 0;
    for (std::uint64_t index : list) {
        const double w = sizes[index].width, h = sizes[index].height;
        PrintSheet blank = paper.sheet(is_landscape(orientation, w > h));
        const double v = blank.width - kMargins, q = blank.height - kMargins;
        if (2 * u >= std::min(v, q)) return planning_failure("the overlap is larger than the tile");
        const std::uint64_t columns = tile_count((w * t - u) / (v - u));
        const std::uint64_t rows = tile_count((h * t - u) / (q - u));
        std::uint64_t tiles = 0;
        if (__builtin_mul_overflow(columns, rows, &tiles) || tiles > kMaxPosterSheets)
            return planning_failure("the poster would need more than 1024 sheets");
        if (layout.cut_marks) blank.marks = crop_marks(blank);
        tilings.push_back({std::move(blank), columns, rows});
        total += tiles;
    }
    Sheets sheets;
    sheets.reserve(total);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint64_t index = list[i];
        const double h = sizes[index].height;
        const PrintSheet& blank = tilings[i].blank;
        const std::uint64_t columns = tilings[i].columns, rows = tilings[i].rows;
        const double v = blank.width - kMargins, q = blank.height - kMargins;
        for (std::uint64_t r = 0; r < rows; ++r) {
            const double top = h * t - static_cast<double>(r) * (q - u);
            for (std::uint64_t k = 0; k < columns; ++k) {
                const double shift = static_cast<double>(k) * (v - u);
                PrintSheet& sheet = sheets.emplace_back(blank);
                sheet.placements.push_back(PagePlacement{
                    geom::Rect{shift / t, (top - q) / t, (v + shift) / t, top / t},
                    geom::Matrix{t, 0, 0, t, kSheetMargin - shift, (blank.height - kSheetMargin) - top}, index});
            }
        }
    }
    return sheets;
}

// The smallest r with r * r >= n.
std::uint64_t ceil_sqrt(std::uint64_t n) {
    if (n == 0) return 0;
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r > n / r) --r;
    while (r + 1 <= n / (r + 1)) ++r;
    return r * r == n ? r : r + 1;
}

}  // namespace

std::optional<std::size_t> paper_size_index(double width, double height) {
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    const double short_side = std::min(width, height), long_side = std::max(width, height);
    for (std::size_t i = 0; i < PAPER_SIZES.size(); ++i)
        if (std::abs(PAPER_SIZES[i].width - short_side) <= 0.5 && std::abs(PAPER_SIZES[i].height - long_side) <= 0.5)
            return i;
    return std::nullopt;
}

SheetLayout pages_per_sheet_layout(std::uint64_t n) {
    SheetLayout::Multiple layout;
    layout.per_sheet = n == 0 ? 1 : n;
    switch (n) {
        case 2: layout.grid = {1, 2}; break;
        case 4: layout.grid = {2, 2}; break;
        case 6: layout.grid = {2, 3}; break;
        case 9: layout.grid = {3, 3}; break;
        case 16: layout.grid = {4, 4}; break;
        default: {
            const std::uint64_t first = std::max<std::uint64_t>(ceil_sqrt(n), 1);
            layout.grid = {first, std::max<std::uint64_t>(n / first + (n % first != 0), 1)};
        }
    }
    return SheetLayout{layout};
}

PrintResult<std::vector<PrintSheet>> plan_print_sheets(std::span<const content::Size> page_sizes,
                                                       const PrintOptions& options) {
    PageList list;
    list.reserve(options.pages.size());
    for (std::uint64_t index : options.pages)
        if (index < page_sizes.size()) list.push_back(index);
    if (list.empty()) return std::unexpected(PageRangeError::no_pages());

    const auto [pw, ph] = options.paper;
    if (!std::isfinite(pw) || !std::isfinite(ph) || pw < kMinPaperSide || ph < kMinPaperSide)
        return planning_failure("invalid paper size");
    const Paper paper{std::min(pw, ph), std::max(pw, ph)};

    return std::visit(
        [&](const auto& layout) -> PrintResult<Sheets> {
            using L = std::decay_t<decltype(layout)>;
            if constexpr (std::is_same_v<L, SheetLayout::Size>)
                return plan_size(layout, list, page_sizes, paper, options.orientation);
            else if constexpr (std::is_same_v<L, SheetLayout::Multiple>)
                return plan_multiple(layout, list, page_sizes, paper, options.orientation);
            else if constexpr (std::is_same_v<L, SheetLayout::Booklet>)
                return plan_booklet(layout, list, page_sizes, paper);
            else
                return plan_poster(layout, list, page_sizes, paper, options.orientation);
        },
        options.layout.value);
}

}  // namespace zantorel::print
