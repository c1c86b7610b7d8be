// The shape rules of measurements and their values under a scale.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measure_fixture.hpp"
#include "zantorel/measure/compute.hpp"
#include "zantorel/measure/messages.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;
namespace m = messages;
using Points = std::vector<Point>;

std::string refusal(const MeasureResult<void>& r) { return r ? "" : r.error().message(); }

MeasureScale unit_scale(double x = 1, double y = 1) { return MeasureScale{"mm", "mm^2", "", x, y, 1, 1, 2}; }

TEST(MeasurementGeometry, ShapeRulesInTheirOrder) {
    const double big = std::nextafter(1e9, 2e9);
    Points many(2048);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = {double(i), double(i % 2)};
    Points too_many = many;
    too_many.push_back({5000, 0});
    struct Case {
        const char* what;
        MeasureKind kind;
        Points vertices;
        std::string_view message;
    };
    using K = MeasureKind;
    const Case cases[] = {
        {"a distance", K::Distance, {{0, 0}, {3, 4}}, ""},
        {"a distance of three points", K::Distance, {{0, 0}, {3, 4}, {5, 5}}, m::kDistancePoints},
        {"one point", K::Perimeter, {{0, 0}}, m::kPerimeterPoints},
        {"two points for an area", K::Area, {{0, 0}, {1, 0}}, m::kAreaPoints},
        {"2048 vertices", K::Perimeter, many, ""},
        {"2049 vertices", K::Perimeter, too_many, m::kGeometry},
        {"a coordinate of 1e9", K::Distance, {{-1e9, 0}, {1e9, 1e9}}, ""},
        {"one ulp beyond", K::Distance, {{0, 0}, {big, 0}}, m::kGeometry},
        {"NaN", K::Distance, {{0, NAN}, {1, 0}}, m::kGeometry},
        {"infinity", K::Distance, {{0, 0}, {INFINITY, 0}}, m::kGeometry},
        {"limits before counts", K::Distance, {{NAN, 0}}, m::kGeometry},
        {"equal neighbours", K::Perimeter, {{0, 0}, {1, 1}, {1, 1}}, m::kAdjacentVertices},
        {"neighbours 1e-6 apart", K::Perimeter, {{0, 0}, {1e-6, 0}}, ""},
        {"the unit square", K::Area, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, ""},
        {"a closing vertex", K::Area, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, ""},
        {"a closing vertex near the first", K::Area, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5e-7, 0}}, ""},
        {"closing vertex trimmed before the count", K::Area, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, ""},
        {"three vertices never trimmed", K::Area, {{0, 0}, {1, 0}, {0, 0}}, ""},
        {"a bow-tie", K::Area, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, m::kSelfIntersecting},
        {"a vertex on a far edge", K::Area, {{0, 0}, {2, 0}, {2, 2}, {1, 0}, {0, 2}}, m::kSelfIntersecting},
        {"collinear overlapping edges", K::Area, {{0, 0}, {2, 0}, {1, 0}, {3, 0}}, ""},
        {"a perimeter may cross itself", K::Perimeter, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(check_measurement_geometry(c.kind, c.vertices)), c.message) << c.what;
}

TEST(MeasurementGeometry, TheCrossingTestDrawsFromABudget) {
    EXPECT_EQ(detail::crossing_pairs(3), 0u);
    EXPECT_EQ(detail::crossing_pairs(4), 2u);
    EXPECT_EQ(detail::crossing_pairs(2048), 2047ull * 2046 / 2 - 1);
    const Points square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    detail::PairBudget budget{3};
    EXPECT_EQ(detail::check_geometry_within(MeasureKind::Area, square, budget), detail::GeometryVerdict::Checked);
    EXPECT_EQ(budget.left, 1u);
    EXPECT_EQ(detail::check_geometry_within(MeasureKind::Area, square, budget), detail::GeometryVerdict::OutOfBudget);
    EXPECT_EQ(budget.left, 1u);
}

TEST(ComputeMeasurement, DistancesPerimetersAndAreas) {
    auto d = compute_measurement(MeasureKind::Distance, Points{{0, 0}, {3, 4}}, unit_scale());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->length, 5);
    EXPECT_EQ(d->value, 5);
    EXPECT_EQ(d->text, "5.00 mm");
    EXPECT_EQ(d->unit, "mm");
    EXPECT_EQ(d->dx, 3);
    EXPECT_EQ(d->dy, 4);
    EXPECT_EQ(d->angle, 53.13010235415598);
    EXPECT_EQ(d->area, 0);

    auto stretched = compute_measurement(MeasureKind::Distance, Points{{0, 0}, {3, 4}}, unit_scale(2, 1));
    EXPECT_EQ(stretched->length, std::hypot(6, 4));
    EXPECT_EQ(stretched->dx, 6);

    MeasureScale factors = unit_scale(2, 3);
    factors.distance_factor = 10;
    factors.area_factor = 0.5;
    auto p = compute_measurement(MeasureKind::Perimeter, Points{{0, 0}, {10, 0}, {10, 10}}, unit_scale());
    EXPECT_EQ(p->value, 20);  // not closed
    auto scaled = compute_measurement(MeasureKind::Area, Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, factors);
    EXPECT_EQ(scaled->area, 3);
    EXPECT_EQ(scaled->length, (2 + 3 + 2) * 10);
    EXPECT_EQ(scaled->unit, "mm^2");
    EXPECT_EQ(scaled->value, 3);

    for (const Points& square : {Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}},
                                 Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}})
        EXPECT_EQ(compute_measurement(MeasureKind::Area, square, unit_scale())->area, 1);
    EXPECT_EQ(compute_measurement(MeasureKind::Area, Points{{0, 0}, {1, 0}, {0, 0}}, unit_scale())->area, 0);
    // Without shape rules: a distance of three points is the two-segment path.
    EXPECT_EQ(compute_measurement(MeasureKind::Distance, Points{{0, 0}, {3, 4}, {3, 0}}, unit_scale())->value, 9);
    auto none = compute_measurement(MeasureKind::Distance, Points{}, unit_scale());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->value, 0);
    EXPECT_EQ(none->angle, 0);
    auto backwards = compute_measurement(MeasureKind::Distance, Points{{-0.0, -0.0}, {0.0, 0.0}}, unit_scale());
    EXPECT_EQ(backwards->angle, 0);
    EXPECT_EQ(compute_measurement(MeasureKind::Distance, Points{{0, 0}, {-1, 0}}, unit_scale())->angle, 180);
}

TEST(ComputeMeasurement, RefusalsAndOverflow) {
    Points too_many(2049, Point{1, 1});
    EXPECT_EQ(compute_measurement(MeasureKind::Perimeter, too_many, unit_scale()).error().message(), m::kGeometry);
    EXPECT_EQ(compute_measurement(MeasureKind::Distance, Points{{0, 0}, {2e9, 0}}, unit_scale()).error().message(),
              m::kGeometry);
    EXPECT_EQ(compute_measurement(MeasureKind::Distance, Points{{0, 0}, {1, 0}}, unit_scale(0)).error().message(),
              m::kScaleFactors);
    // The largest shape under the largest scale still has a finite value.
    MeasureScale huge = unit_scale(1e12, 1e12);
    huge.area_factor = 1e12;
    auto largest = compute_measurement(MeasureKind::Area, Points{{-1e9, -1e9}, {1e9, -1e9}, {1e9, 1e9}}, huge);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->area, 2e18 * 1e36);
}

TEST(ComputeMeasurement, TextRoundsTheExactValueTiesToEven) {
    struct Case {
        double value;
        std::uint8_t precision;
        const char* unit;
        const char* text;
    };
    const Case cases[] = {
        {12.3456, 2, "mm", "12.35 mm"}, {3, 0, "ft^2", "3 ft^2"},       {0.125, 2, "mm", "0.12 mm"},
        {0.375, 2, "mm", "0.38 mm"},     {2.5, 0, "m", "2 m"},            {3.5, 0, "m", "4 m"},
        {0.1 + 0.2, 6, "m", "0.300000 m"}, {1e15, 1, "m", "1000000000000000.0 m"},
        {2.675, 2, "in", "2.67 in"},     // stored just below the half
    };
    for (const Case& c : cases) EXPECT_EQ(format_measurement_value(c.value, c.precision, c.unit), c.text) << c.value;
    auto distance = compute_measurement(MeasureKind::Distance, Points{{0, 0}, {0.125, 0}}, unit_scale());
    EXPECT_EQ(distance->text, "0.12 mm");
    EXPECT_EQ(point_distance({1, 1}, {4, 5}), 5);
    EXPECT_EQ(signed_polygon_area(Points{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -0.0), -1);
    EXPECT_EQ(signed_polygon_area(Points{}, 7), 7);
}

}  // namespace
}  // namespace zantorel::measure
