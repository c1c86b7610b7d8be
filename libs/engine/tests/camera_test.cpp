// Photographed pages: the corner finder's steps and its answers on drawn sheets, the
// perspective straightening, the clean-up modes, and the camera tool's two operations
// on real documents (their pictures read back with pdfimages).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>

#include "camera_numbers.hpp"
#include "engine_fixture.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/engine/camera.hpp"
#include "zantorel/engine/camera_clean.hpp"
#include "zantorel/engine/camera_edges.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {
namespace {

using testing::OpenedEngine;
using testing::run_command;
using testing::TempDir;
using testing::write_file;

using Pixels = std::vector<std::uint8_t>;

bool inside_quad(const PageCorners& q, double x, double y) {
    bool in = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        if ((q[i].y > y) != (q[j].y > y) && x < (q[j].x - q[i].x) * (y - q[i].y) / (q[j].y - q[i].y) + q[i].x)
            in = !in;
    }
    return in;
}

// A photo: a light sheet inside the corners on a dark grey table, opaque RGBA.
Pixels photo_of_sheet(std::uint32_t w, std::uint32_t h, const PageCorners& sheet) {
    Pixels px(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t v = inside_quad(sheet, x + 0.5, y + 0.5) ? 235 : 60;
            std::uint8_t* p = &px[(std::size_t{y} * w + x) * 4];
            p[0] = v;
            p[1] = v;
            p[2] = static_cast<std::uint8_t>(v - 10);
            p[3] = 255;
        }
    return px;
}

void expect_near(const PageCorners& got, const PageCorners& want, double within) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, within) << "corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, within) << "corner " << i;
    }
}

// --- corner finding -----------------------------------------------------------------

TEST(PageCorners, RefusesRastersTooSmallOrShortAndFindsNothingOnBlankPaper) {
    EXPECT_FALSE(detect_page_corners(Pixels(15 * 1000 * 4, 255), 15, 1000));
    EXPECT_FALSE(detect_page_corners(Pixels(100 * 100 * 4 - 1, 255), 100, 100));
    EXPECT_FALSE(detect_page_corners(Pixels(100 * 100 * 4, 255), 100, 100));
    // White paper: every gradient is 0, below the floor of 24.
    const std::vector<float> flat(1000, 0.0f);
    EXPECT_EQ(edge_threshold(flat), 24.0f);
    EXPECT_EQ(edge_threshold({}), 24.0f);
    std::vector<float> strong(100, 400.0f);
    strong[0] = std::nanf("");
    EXPECT_EQ(edge_threshold(strong), 100.0f);
}

TEST(PageCorners, AveragesCellsOfTheLongSideOver400) {
    struct Case {
        std::uint32_t w, h, cell, pw, ph;
    };
    const Case cases[] = {{4000, 3000, 10, 400, 300}, {400, 400, 1, 400, 400}, {401, 20, 2, 201, 10},
                          {16, 16, 1, 16, 16},        {1200, 5, 3, 400, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(corner_cell_size(c.w, c.h), c.cell) << c.w << "x" << c.h;
        const GrayPlane plane = grey_cells(Pixels(std::size_t{c.w} * c.h * 4, 0), c.w, c.h);
        EXPECT_EQ(plane.width, c.pw);
        EXPECT_EQ(plane.height, c.ph);
        // Transparent black is white paper once put over white.
        EXPECT_FLOAT_EQ(plane.samples.back(), 255.0f);
    }
    // Cells average only the pixels they hold: a 3 x 1 raster has no partial cell, a 401-wide one does.
    Pixels px(401 * 20 * 4, 255);
    for (std::uint32_t y = 0; y < 20; ++y) std::fill_n(&px[(std::size_t{y} * 401 + 400) * 4], 3, std::uint8_t{0});
    const GrayPlane plane = grey_cells(px, 401, 20);
    EXPECT_NEAR(plane.sample(200, 0), 0.0f, 1e-3);
    EXPECT_NEAR(plane.sample(199, 0), 255.0f, 1e-3);
    EXPECT_EQ(plane.sample(-5, 100), plane.sample(0, 9));
}

TEST(PageCorners, FindsTheSheetTopLeftFirstAndClockwise) {
    // Drawn on plane samples of one pixel (the raster is below 400 a side) and of ten.
    const PageCorners sheet{geom::Point{62, 48}, {338, 70}, {322, 268}, {50, 252}};
    const auto found = detect_page_corners(photo_of_sheet(400, 300, sheet), 400, 300);
    ASSERT_TRUE(found);
    expect_near(*found, sheet, 2.0);

    PageCorners big;
    for (int i = 0; i < 4; ++i) big[i] = {sheet[i].x * 10, sheet[i].y * 10};
    const auto found_big = detect_page_corners(photo_of_sheet(4000, 3000, big), 4000, 3000);
    ASSERT_TRUE(found_big);
    expect_near(*found_big, big, 15.0);
}

TEST(PageCorners, NeverReturnsASheetTooSmallOrReachingFarOutside) {
    // About 8 % of the picture.
    const PageCorners small{geom::Point{150, 110}, {250, 110}, {250, 180}, {150, 180}};
    EXPECT_FALSE(detect_page_corners(photo_of_sheet(400, 300, small), 400, 300));
    // Two corners 10 % past the right edge: its side is no line of the picture.
    const PageCorners beyond{geom::Point{60, 40}, {440, 40}, {440, 260}, {60, 260}};
    const auto found = detect_page_corners(photo_of_sheet(400, 300, beyond), 400, 300);
    if (found) {
        for (const geom::Point& p : *found) EXPECT_LE(p.x, 1.02 * 400 + 1);
    }
}

TEST(PageCorners, PeaksPreferTheHigherRowThenColumnAndClearTheirNeighbourhood) {
    const std::int64_t d = 10, columns = 2 * d + 1;
    std::vector<float> cells(180 * columns, 0.0f);
    cells[20 * columns + 5] = 9;
    cells[100 * columns + 3] = 9;
    cells[100 * columns + 15] = 9;
    cells[102 * columns + 15] = 8;  // inside the first peak's neighbourhood
    cells[178 * columns + 18] = 5;
    cells[2 * columns + 2] = 4;     // the mirror of row 178 across 0 degrees: cleared with it
    cells[60 * columns + 10] = 0.5f;  // below 8 % of the largest
    const std::vector<HoughLine> lines = hough_peaks(cells, d);
    const double deg = 0.017453292519943295;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (HoughLine{100 * deg, 15 - d}));
    EXPECT_EQ(lines[1], (HoughLine{100 * deg, 3 - d}));
    EXPECT_EQ(lines[2], (HoughLine{20 * deg, 5 - d}));
    EXPECT_EQ(lines[3], (HoughLine{178 * deg, 18 - d}));
    EXPECT_TRUE(hough_peaks(std::vector<float>(180 * columns, 0.0f), d).empty());
}

// Edges along the sides of the square (11..89) of a 100 x 100 plane, each with the
// gradient across its side; side 0 (the top) keeps only `top_edges` positions.
EdgeMap square_edges(int top_edges) {
    EdgeMap edges(100 * 100);
    const float up = 1.5707964f, across = 0.0f;
    for (int t = 14; t <= 86; ++t) {
        if (t - 14 < top_edges) edges[11 * 100 + t] = EdgeSample{50, up};
        edges[89 * 100 + t] = EdgeSample{50, -up};
        edges[t * 100 + 11] = EdgeSample{50, across};
        edges[t * 100 + 89] = EdgeSample{50, 3.1415927f};
    }
    return edges;
}

TEST(PageCorners, RefitsEachSideOrKeepsTheCornersWhenASideHasFewEdges) {
    const PageCorners rough{geom::Point{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const PageCorners refined = refine_corners(rough, square_edges(100), 100, 100);
    expect_near(refined, PageCorners{geom::Point{11, 11}, {89, 11}, {89, 89}, {11, 89}}, 1e-9);
    // Nine edges on the top side are too few, ten are enough.
    EXPECT_EQ(refine_corners(rough, square_edges(9), 100, 100), rough);
    EXPECT_NE(refine_corners(rough, square_edges(10), 100, 100), rough);
    // A side shorter than 4 samples keeps every corner.
    const PageCorners thin{geom::Point{10, 10}, {90, 10}, {90, 13}, {10, 13}};
    EXPECT_EQ(refine_corners(thin, square_edges(100), 100, 100), thin);
    // A refit more than 6 samples away from a corner is not taken.
    const PageCorners off{geom::Point{3, 3}, {97, 3}, {97, 97}, {3, 97}};
    EXPECT_EQ(refine_corners(off, square_edges(100), 100, 100), off);
}

TEST(PageCorners, SideSupportCountsEdgesAcrossTheSide) {
    const EdgeMap edges = square_edges(100);
    EXPECT_DOUBLE_EQ(side_support({11, 11}, {89, 11}, edges, 100, 100), 1.0);
    // The same positions walked the other way: the gradient folds into 0..pi.
    EXPECT_DOUBLE_EQ(side_support({89, 11}, {11, 11}, edges, 100, 100), 1.0);
    // Two samples off the line still meet it; a line through the middle meets nothing.
    EXPECT_DOUBLE_EQ(side_support({11, 13}, {89, 13}, edges, 100, 100), 1.0);
    EXPECT_DOUBLE_EQ(side_support({11, 50}, {89, 50}, edges, 100, 100), 0.0);
    EXPECT_DOUBLE_EQ(side_support({11, 11}, {11.5, 11}, edges, 100, 100), 0.0);
    const auto supports =
        quad_side_supports({geom::Point{11, 11}, {89, 11}, {89, 89}, {11, 89}}, edges, 100, 100);
    for (double s : supports) EXPECT_DOUBLE_EQ(s, 1.0);
    const auto table = hough_angle_table(0, 180);
    ASSERT_EQ(table.size(), 180u);
    EXPECT_DOUBLE_EQ(table[90].second, 1.0);
}

// --- straightening -----------------------------------------------------------------

Pixels patterned_raster(std::uint32_t w, std::uint32_t h) {
    Pixels px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        const auto a = static_cast<std::uint8_t>(128 + i % 128);
        px[i * 4 + 0] = static_cast<std::uint8_t>((i * 7) % (a + 1));
        px[i * 4 + 1] = static_cast<std::uint8_t>((i / w * 3) % (a + 1));
        px[i * 4 + 2] = static_cast<std::uint8_t>((i * 13 / 5) % (a + 1));
        px[i * 4 + 3] = a;
    }
    return px;
}

TEST(Straighten, CornersAtTheRasterCornersGiveTheRasterOverWhiteInAnyOrder) {
    const std::uint32_t w = 1000, h = 800;
    const Pixels px = patterned_raster(w, h);
    Pixels over_white(std::size_t{w} * h * 3);
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        for (int c = 0; c < 3; ++c) over_white[i * 3 + c] = static_cast<std::uint8_t>(px[i * 4 + c] + 255 - px[i * 4 + 3]);
    const geom::Point tl{0, 0}, tr{double(w), 0}, br{double(w), double(h)}, bl{0, double(h)};
    for (const PageCorners& order : {PageCorners{tl, tr, br, bl}, PageCorners{tl, bl, br, tr}, PageCorners{br, tl, bl, tr}}) {
        const auto out = straighten_page(px, w, h, order);
        ASSERT_TRUE(out) << out.error();
        EXPECT_EQ(out->width, w);
        EXPECT_EQ(out->height, h);
        EXPECT_TRUE(out->rgb == over_white);
    }
}

TEST(Straighten, SizesFollowTheLongerSidesUpTo40MillionPixels) {
    struct Case {
        PageCorners corners;
        std::uint32_t w, h;
    };
    const Case cases[] = {
        {{geom::Point{0, 0}, {1200, 0}, {1100, 500}, {100, 500}}, 1200, 509},
        {{geom::Point{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, 7071, 5656},
        {{geom::Point{0, 0}, {0.4, 0}, {0.4, 0.4}, {0, 0.4}}, 1, 1},
    };
    for (const Case& c : cases) {
        const auto size = straightened_size(c.corners);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->first, c.w);
        EXPECT_EQ(size->second, c.h);
    }
    const auto endless = straightened_size({geom::Point{-1e308, 0}, {1e308, 0}, {1e308, 10}, {-1e308, 10}});
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error(), "the corners are out of range");
}

TEST(Straighten, OutsideAndTransparentComeOutWhite) {
    const Pixels clear(64 * 64 * 4, 0);
    const auto blank = straighten_page(clear, 64, 64, {geom::Point{0, 0}, {64, 0}, {64, 64}, {0, 64}});
    ASSERT_TRUE(blank);
    EXPECT_TRUE(std::all_of(blank->rgb.begin(), blank->rgb.end(), [](std::uint8_t v) { return v == 255; }));
    Pixels black(64 * 64 * 4, 0);
    for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    // Twice the raster's width: the right half lies outside it.
    const auto wide = straighten_page(black, 64, 64, {geom::Point{0, 0}, {128, 0}, {128, 64}, {0, 64}});
    ASSERT_TRUE(wide);
    ASSERT_EQ(wide->width, 128u);
    EXPECT_EQ(wide->rgb[(10 * 128 + 20) * 3], 0);
    EXPECT_EQ(wide->rgb[(10 * 128 + 100) * 3], 255);
}

TEST(Straighten, RefusesWithItsMessages) {
    const Pixels px(32 * 32 * 4, 255);
    const PageCorners square{geom::Point{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    struct Case {
        std::uint32_t w, h;
        std::size_t bytes;
        PageCorners corners;
        std::string message;
    };
    const Case cases[] = {
        {0, 32, 0, square, "the page could not be read as a picture"},
        {32, 32, px.size() - 1, square, "the page could not be read as a picture"},
        {32, 32, px.size(), {geom::Point{0, 0}, {10, 10}, {20, 20}, {0, 32}},
         "the four corners must enclose an area (a convex quadrilateral)"},
        {32, 32, px.size(), {geom::Point{0, 0}, {32, 0}, {5, 5}, {0, 32}},
         "the four corners must enclose an area (a convex quadrilateral)"},
    };
    for (const Case& c : cases) {
        const auto out = straighten_page(std::span(px).first(c.bytes), c.w, c.h, c.corners);
        ASSERT_FALSE(out);
        EXPECT_EQ(out.error(), c.message);
    }
}

// --- cleaning ----------------------------------------------------------------------

Pixels text_on_paper(std::uint32_t w, std::uint32_t h, std::uint8_t paper) {
    Pixels px(std::size_t{w} * h * 3, paper);
    for (std::uint32_t y = h / 4; y < h / 4 + 6; ++y)
        for (std::uint32_t x = w / 8; x < w - w / 8; ++x) std::fill_n(&px[(std::size_t{y} * w + x) * 3], 3, std::uint8_t{0});
    return px;
}

TEST(Clean, StrengthZeroKeepsTheBytesAndUniformGreyPaperTurnsWhite) {
    const Pixels px = text_on_paper(120, 90, 180);
    const auto same = clean_page(px, 120, 90, CleanupMode::Colour, 0);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->grey);
    EXPECT_TRUE(same->bytes == px);
    const auto original = clean_page(px, 120, 90, CleanupMode::Original, 100);
    ASSERT_TRUE(original);
    EXPECT_TRUE(original->bytes == px);

    const auto grey = flatten_background(Pixels(100 * 60 * 3, 200), 100, 60, 50);
    ASSERT_TRUE(grey);
    EXPECT_TRUE(std::all_of(grey->begin(), grey->end(), [](std::uint8_t v) { return v == 255; }));
}

TEST(Clean, BlackTextStaysBlackAtAnyStrength) {
    const Pixels px = text_on_paper(160, 120, 210);
    for (std::uint8_t strength : {1, 50, 100, 255}) {
        const auto out = flatten_background(px, 160, 120, strength);
        ASSERT_TRUE(out);
        const std::size_t ink = (std::size_t{30} * 160 + 80) * 3;
        EXPECT_EQ((*out)[ink], 0) << int(strength);
        if (strength >= 50) {
            EXPECT_EQ((*out)[(std::size_t{100} * 160 + 80) * 3], 255) << int(strength);
        }
    }
}

TEST(Clean, TilesAreASixteenthOfTheShortSideFrom8To128) {
    struct Case {
        std::uint32_t w, h, tile, gw, gh;
    };
    const Case cases[] = {{100, 60, 8, 13, 8}, {4000, 3000, 128, 32, 24}, {800, 640, 40, 20, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(background_tile_size(c.w, c.h), c.tile);
        const BackgroundGrid grid = estimate_background(Pixels(std::size_t{c.w} * c.h * 3, 230), c.w, c.h);
        EXPECT_EQ(grid.width, c.gw);
        EXPECT_EQ(grid.height, c.gh);
        EXPECT_EQ(grid.tiles.size(), std::size_t{c.gw} * c.gh);
    }
    const BackgroundGrid empty;
    EXPECT_EQ(empty.get(3, -2), (std::array<float, 3>{1, 1, 1}));
}

TEST(Clean, DespeckleRemovesLoneDarkPixelsAboveStrength59) {
    Pixels px(40 * 40 * 3, 255);
    const auto dot = [&](int x, int y) { std::fill_n(&px[(std::size_t(y) * 40 + x) * 3], 3, std::uint8_t{0}); };
    dot(5, 5);                           // alone
    dot(20, 20), dot(21, 20);            // two: one neighbour each
    dot(30, 30), dot(31, 30), dot(30, 31);  // three: each has two
    const auto at = [](const Pixels& p, int x, int y) { return p[(std::size_t(y) * 40 + x) * 3]; };
    const auto kept = clean_page(px, 40, 40, CleanupMode::Colour, 59);
    ASSERT_TRUE(kept);
    EXPECT_EQ(at(kept->bytes, 5, 5), 0);
    EXPECT_EQ(at(kept->bytes, 20, 20), 0);
    const auto cleaned = clean_page(px, 40, 40, CleanupMode::Colour, 60);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(at(cleaned->bytes, 5, 5), 255);
    EXPECT_EQ(at(cleaned->bytes, 20, 20), 255);
    EXPECT_EQ(at(cleaned->bytes, 21, 20), 255);
    EXPECT_EQ(at(cleaned->bytes, 30, 30), 0);
    EXPECT_EQ(at(cleaned->bytes, 31, 30), 0);

    // The grey form decides the same way.
    Pixels grey(40 * 40, 255);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = px[i * 3];
    despeckle_grey(grey, 40, 40);
    Pixels rgb = px;
    despeckle(rgb, 40, 40);
    for (std::size_t i = 0; i < grey.size(); ++i) ASSERT_EQ(grey[i], rgb[i * 3]) << i;
}

TEST(Clean, BlackAndWhiteThresholdsAFlatteningAtStrength50) {
    EXPECT_FLOAT_EQ(black_and_white_threshold(0), 0.45f);
    EXPECT_FLOAT_EQ(black_and_white_threshold(100), 0.85f);
    EXPECT_FLOAT_EQ(black_and_white_threshold(250), 0.85f);
    // Ink of three darknesses on grey paper: the flattening is the same whatever the
    // strength, only the threshold moves.
    Pixels px(200 * 120 * 3, 190);
    for (std::uint32_t y = 40; y < 80; ++y)
        for (std::uint32_t x = 20; x < 180; ++x)
            std::fill_n(&px[(std::size_t{y} * 200 + x) * 3], 3, static_cast<std::uint8_t>(x < 70 ? 40 : x < 120 ? 110 : 150));
    const auto flat = flatten_background(px, 200, 120, 50);
    ASSERT_TRUE(flat);
    for (std::uint8_t strength : {0, 40, 90}) {
        const auto out = clean_page(px, 200, 120, CleanupMode::BlackAndWhite, strength);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->grey);
        ASSERT_EQ(out->bytes.size(), 200u * 120);
        const float k = black_and_white_threshold(strength);
        for (std::uint32_t x : {40u, 100u, 150u}) {
            const std::size_t i = std::size_t{60} * 200 + x;
            const unsigned l = (299u * (*flat)[i * 3] + 587u * (*flat)[i * 3 + 1] + 114u * (*flat)[i * 3 + 2]) / 1000;
            EXPECT_EQ(out->bytes[i], float(l) / 255.0f >= k ? 255 : 0) << int(strength) << " at " << x;
        }
    }
    const auto grey = clean_page(px, 200, 120, CleanupMode::Greyscale, 50);
    ASSERT_TRUE(grey);
    EXPECT_TRUE(grey->grey);
    EXPECT_TRUE(grey->bytes == rgb_to_grey(*flat));
}

TEST(Clean, RefusesABufferThatDoesNotMatchItsSize) {
    EXPECT_FALSE(clean_page(Pixels(100 * 60 * 3 - 1, 0), 100, 60, CleanupMode::Original, 50));
    EXPECT_FALSE(clean_page({}, 0, 0, CleanupMode::Colour, 50));
    EXPECT_FALSE(flatten_background(Pixels(100 * 60 * 3 - 1, 0), 100, 60, 50));
    EXPECT_EQ(rgb_to_grey(Pixels{255, 0, 0, 0, 0, 255}), (Pixels{76, 29}));
    EXPECT_FALSE(cleanup_mode(4));
    EXPECT_EQ(cleanup_mode(3), CleanupMode::BlackAndWhite);
}

TEST(Clean, RowBandsCoverEveryRowOnceAndTallPicturesCleanLikeShortOnes) {
    for (std::uint32_t rows : {0u, 1u, 63u, 64u, 130u, 1000u, 4097u}) {
        std::vector<std::atomic<int>> seen(rows);
        camera_numbers::for_row_bands(rows, [&](std::uint32_t first, std::uint32_t end) {
            ASSERT_LE(first, end);
            ASSERT_LE(end, rows);
            for (std::uint32_t y = first; y < end; ++y) ++seen[y];
        });
        for (std::uint32_t y = 0; y < rows; ++y) ASSERT_EQ(seen[y].load(), 1) << y << " of " << rows;
    }
    // A tall picture of repeated strips is cleaned in many bands; away from its top and
    // bottom every strip comes out as the middle one does.
    constexpr std::uint32_t w = 96, strip = 64, strips = 20;
    Pixels px(std::size_t{w} * strip * strips * 3, 205);
    for (std::uint32_t y = 0; y < strip * strips; ++y)
        if (y % strip >= 20 && y % strip < 26)
            for (std::uint32_t x = 10; x < 80; ++x) std::fill_n(&px[(std::size_t{y} * w + x) * 3], 3, std::uint8_t{30});
    const auto out = flatten_background(px, w, strip * strips, 50);
    ASSERT_TRUE(out);
    const std::size_t strip_bytes = std::size_t{w} * strip * 3;
    const auto middle = out->begin() + strip_bytes * (strips / 2);
    for (std::uint32_t s = 3; s + 3 < strips; ++s)
        EXPECT_TRUE(std::equal(middle, middle + strip_bytes, out->begin() + strip_bytes * s)) << "strip " << s;
    EXPECT_EQ(*(middle + (std::size_t{22} * w + 40) * 3), 0);
    EXPECT_EQ(*(middle + (std::size_t{50} * w + 40) * 3), 255);
}

// --- the camera operations ---------------------------------------------------------

// A one-page document of the photo (RGB) at the resolution.
base::SharedBytes photo_document(const Engine& engine, std::uint32_t w, std::uint32_t h, const Pixels& rgba, double dpi) {
    create::image_codec::Samples samples{w, h, 3, Pixels(std::size_t{w} * h * 3), std::nullopt};
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i)
        for (int c = 0; c < 3; ++c) samples.pixels[i * 3 + c] = rgba[i * 4 + c];
    auto jpeg = create::image_codec::encode_jpeg(samples, 92, std::nullopt);
    EXPECT_TRUE(jpeg);
    auto pdf = engine.image_to_pdf({create::ImageInput{"photo.jpg", base::SharedBytes(std::move(*jpeg))}}, dpi);
    EXPECT_TRUE(pdf) << (pdf ? "" : pdf.error().message());
    return pdf.value_or(base::SharedBytes{});
}

TEST(CameraOperations, ScalesOfTheProposalAndOfTheEnhancement) {
    EXPECT_FLOAT_EQ(corner_render_scale(612, 792), 1200.0f / 792);
    EXPECT_FLOAT_EQ(corner_render_scale(10, 20), 8.333333f);
    EXPECT_FLOAT_EQ(corner_render_scale(0, 0), 8.333333f);
    EXPECT_FLOAT_EQ(enhance_render_scale(std::nullopt, 612, 792), 4.1666665f);
    EXPECT_FLOAT_EQ(enhance_render_scale(4.0f, 600, 800), 4.0f);
    EXPECT_FLOAT_EQ(enhance_render_scale(0.2f, 600, 800), 1.0f);
    EXPECT_FLOAT_EQ(enhance_render_scale(20.0f, 100, 100), 8.333333f);
    EXPECT_FLOAT_EQ(enhance_render_scale(8.0f, 2000, 2000), std::sqrt(40'000'000.0f / 4'000'000.0f));
}

TEST(CameraOperations, UnknownDocumentsAndPagesAreRefused) {
    OpenedEngine opened(testing::simple_pdf());
    const PdfCorners corners{std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}};
    EXPECT_FALSE(find_page_corners(opened.engine, DocId{999}, 0));
    EXPECT_FALSE(find_page_corners(opened.engine, opened.id, 3));
    auto missing = enhance_camera_image(opened.engine, DocId{999}, 0, corners, CleanupMode::Colour, 50);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no such document");
    auto beyond = enhance_camera_image(opened.engine, opened.id, 3, corners, CleanupMode::Colour, 50);
    ASSERT_FALSE(beyond);
    EXPECT_EQ(beyond.error().message(), "there is no page 4");
    auto flat = enhance_camera_image(opened.engine, opened.id, 0,
                                     {std::pair{0.0, 0.0}, {50.0, 50.0}, {100.0, 100.0}, {0.0, 100.0}},
                                     CleanupMode::Colour, 50);
    ASSERT_FALSE(flat);
    EXPECT_EQ(flat.error().message(), "the four corners must enclose an area (a convex quadrilateral)");
    EXPECT_EQ(opened.doc().revision(), 0u);
}

TEST(CameraOperations, APageWithoutPicturesIsDrawnAt300Dpi) {
    OpenedEngine opened(testing::simple_pdf());
    const auto page = camera_page(opened.engine, opened.id, 0, true);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->native_resolution);
    const auto enhanced = enhance_camera_page(
        *page, {std::pair{0.0, 0.0}, {612.0, 0.0}, {612.0, 792.0}, {0.0, 792.0}}, CleanupMode::BlackAndWhite, 50);
    ASSERT_TRUE(enhanced) << enhanced.error().message();
    EXPECT_EQ(enhanced->picture_name, "camera.png");
    TempDir dir;
    write_file(dir.file("new.pdf"), enhanced->document);
    const auto listed = run_command("pdfimages -list " + dir.file("new.pdf").string());
    ASSERT_EQ(listed.status, 0);
    // 612 x 792 points at 300 dpi, one grey picture.
    EXPECT_NE(listed.output.find(" 2550  3300  gray "), std::string::npos) << listed.output;
}

TEST(CameraOperations, APhotoPageIsStraightenedAtItsOwnResolutionAndUndoneInOneStep) {
    Engine maker;
    const std::uint32_t w = 1200, h = 1600;
    const PageCorners sheet{geom::Point{150, 160}, {1050, 110}, {1100, 1480}, {90, 1430}};
    const base::SharedBytes pdf = photo_document(maker, w, h, photo_of_sheet(w, h, sheet), 144);
    OpenedEngine opened(pdf);
    ASSERT_EQ(opened.doc().summary().pages.size(), 1u);
    EXPECT_DOUBLE_EQ(opened.doc().summary().pages[0].width, 600);

    const auto proposed = find_page_corners(opened.engine, opened.id, 0);
    ASSERT_TRUE(proposed);
    // Photo pixels are half a point; PDF y grows upwards from the page's foot.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR((*proposed)[i].first, sheet[i].x / 2, 2.0) << i;
        EXPECT_NEAR((*proposed)[i].second, 800 - sheet[i].y / 2, 2.0) << i;
    }

    const PdfCorners whole{std::pair{600.0, 800.0}, {0.0, 0.0}, {600.0, 0.0}, {0.0, 800.0}};
    const auto page = camera_page(opened.engine, opened.id, 0, true);
    ASSERT_TRUE(page);
    EXPECT_FLOAT_EQ(*page->native_resolution, 2.0f);
    const auto enhanced = enhance_camera_page(*page, whole, CleanupMode::Colour, 50);
    ASSERT_TRUE(enhanced) << enhanced.error().message();
    EXPECT_EQ(enhanced->picture_name, "camera.jpg");
    ASSERT_TRUE(apply_enhanced_page(opened.engine, *enhanced));
    EXPECT_EQ(opened.doc().last_undo_label(), "Enhance camera image");
    ASSERT_EQ(opened.doc().summary().pages.size(), 1u);
    EXPECT_NEAR(opened.doc().summary().pages[0].width, 600, 0.01);
    EXPECT_NEAR(opened.doc().summary().pages[0].height, 800, 0.01);
    const auto images = opened.doc().page_images(0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, w);
    EXPECT_EQ(images[0].height, h);

    // Made for an older revision: refused, the document left alone.
    const std::uint64_t revision = opened.doc().revision();
    auto stale = apply_enhanced_page(opened.engine, *enhanced);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message(), "the document changed while its camera image was enhanced");
    EXPECT_EQ(opened.doc().revision(), revision);

    ASSERT_TRUE(opened.engine.undo(opened.id));
    TempDir dir;
    write_file(dir.file("back.pdf"), opened.doc().bytes());
    EXPECT_EQ(run_command("qpdf --check " + dir.file("back.pdf").string()).status, 0);
    const auto listed = run_command("pdfimages -list " + dir.file("back.pdf").string());
    EXPECT_NE(listed.output.find(" 1200  1600  rgb "), std::string::npos) << listed.output;
}

}  // namespace
}  // namespace zantorel::engine
