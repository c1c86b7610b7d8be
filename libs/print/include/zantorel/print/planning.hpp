// One print request and the sheets of paper it prints: which pages, on which paper,
// laid out one per sheet with scaling, several per sheet, as a booklet or as a poster
// over several sheets. Planning is pure arithmetic on page sizes; it reads no PDF.
//
// Lengths are in points (1/72 inch), in PDF orientation (origin at the lower-left
// corner, y upwards). A page's size is its upright size: the visible box as the page
// is shown, after its /Rotate and /UserUnit.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/content/page.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/print/page_range.hpp"

namespace zantorel::print {

enum class Orientation : std::uint8_t { Auto, Portrait, Landscape };

// Which annotations are drawn with the pages.
enum class CommentsAndForms : std::uint8_t { DocumentOnly, DocumentAndMarkups, DocumentAndStamps, FormFieldsOnly };

enum class Scaling : std::uint8_t { Fit, ActualSize, ShrinkOversized, Custom };
enum class PageOrder : std::uint8_t { Horizontal, HorizontalReversed, Vertical, VerticalReversed, CutAndStack };
enum class BookletSubset : std::uint8_t { BothSides, FrontOnly, BackOnly };

// One sheet per page, scaled.
struct SizeLayout {
    Scaling scaling = Scaling::Fit;
    double custom_percent = 100;
};
// Several pages per sheet in a grid.
struct MultipleLayout {
    PageOrder order = PageOrder::Horizontal;
    bool borders = false;
    bool auto_rotate = true;
    std::pair<std::uint64_t, std::uint64_t> grid{1, 1};
    std::uint64_t per_sheet = 1;
};
// Saddle-stitched: two pages on each side of a landscape sheet.
struct BookletLayout {
    BookletSubset subset = BookletSubset::BothSides;
    bool bind_right = false;
};
// One page enlarged over several sheets.
struct PosterLayout {
    bool cut_marks = false;
    double tile_percent = 100;
    double overlap = 0;  // points
};

// How pages go onto sheets.
struct SheetLayout {
    using Size = SizeLayout;
    using Multiple = MultipleLayout;
    using Booklet = BookletLayout;
    using Poster = PosterLayout;

    std::variant<Size, Multiple, Booklet, Poster> value;
};

struct PrintOptions {
    std::vector<std::uint64_t> pages;  // 0-based, in print order, repeats allowed
    SheetLayout layout;
    std::pair<double, double> paper{612, 792};  // width, height
    Orientation orientation = Orientation::Auto;
    CommentsAndForms annotations = CommentsAndForms::DocumentOnly;
};

struct PaperSize {
    std::string_view name;
    double width;  // the short side
    double height;
};

// The named paper sizes the print dialog offers, in its order.
inline constexpr std::array<PaperSize, 18> PAPER_SIZES{{
    {"US Letter", 612, 792},
    {"US Legal", 612, 1008},
    {"Tabloid", 792, 1224},
    {"A3", 841.89, 1190.55},
    {"A4", 595.28, 841.89},
    {"A5", 419.53, 595.28},
    {"ARCH A (9 x 12 in)", 648, 864},
    {"ARCH B (12 x 18 in)", 864, 1296},
    {"ARCH C (18 x 24 in)", 1296, 1728},
    {"ARCH D (24 x 36 in)", 1728, 2592},
    {"ARCH E1 (30 x 42 in)", 2160, 3024},
    {"ARCH E (36 x 48 in)", 2592, 3456},
    {"ANSI C (17 x 22 in)", 1224, 1584},
    {"ANSI D (22 x 34 in)", 1584, 2448},
    {"ANSI E (34 x 44 in)", 2448, 3168},
    {"A2", 1190.55, 1683.78},
    {"A1", 1683.78, 2383.94},
    {"A0", 2383.94, 3370.39},
}};

// A page drawn on a sheet.
struct PagePlacement {
    geom::Rect clip;      // the part of the page that shows, in its upright space
    geom::Matrix matrix;  // upright page space onto the sheet
    std::uint64_t page_index = 0;
};

// A cut or crop mark to stroke, from (x1, y1) to (x2, y2).
struct MarkSegment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const MarkSegment&, const MarkSegment&) = default;
};

// One planned sheet.
struct PrintSheet {
    std::vector<PagePlacement> placements;  // in drawing order; may be empty
    std::vector<geom::Rect> borders;        // rectangles to stroke around placed pages
    std::vector<MarkSegment> marks;         // cut and crop marks
    double width = 0;                       // the paper, turned as the layout chose
    double height = 0;
};

// Layout constants, in points.
inline constexpr double kSheetMargin = 18;
inline constexpr double kGridGap = 6;
inline constexpr double kCutMarkLength = 8;
inline constexpr double kCropMarkStart = 2;
inline constexpr double kCropMarkEnd = 16;
inline constexpr double kMinPaperSide = 72;
inline constexpr std::uint64_t kMaxGridCells = 256;
inline constexpr std::uint64_t kMaxPosterSheets = 1024;

// The row of PAPER_SIZES matching a size in either orientation (within half a point),
// the first in table order; none for sizes that are not finite.
std::optional<std::size_t> paper_size_index(double width, double height);

// A Multiple layout for n pages per sheet: Horizontal, no borders, auto-rotate on.
SheetLayout pages_per_sheet_layout(std::uint64_t n);

// The sheets the options print, in print order. `page_sizes` holds the upright size
// of every page of the document, by page index. Fails with NoPages when no page of the
// options has a size, else with a Planning message.
PrintResult<std::vector<PrintSheet>> plan_print_sheets(std::span<const content::Size> page_sizes,
                                                       const PrintOptions& options);

}  // namespace zantorel::print
