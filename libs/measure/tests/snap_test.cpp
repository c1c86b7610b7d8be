// Snapping: the page walk into segments, vertices and midpoints with every limit of
// the walk, the search a pointer move runs, and the 45-degree constraint; on real
// TikZ pages every path point mutool's trace reports is an end point hit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "measure_fixture.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/measure/messages.hpp"
#include "zantorel/measure/snap.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;

using Streams = std::vector<std::pair<std::string, std::string>>;  // dictionary text, data

// The page of the content, with the streams as objects 5, 6, ...
cos::Document streams_document(std::string_view content, std::string_view resources, const Streams& streams) {
    cos::Document doc = content_document(content, resources);
    for (std::size_t i = 0; i < streams.size(); ++i)
        doc.set_object(static_cast<std::uint32_t>(5 + i), 0, stream_object(streams[i].first, streams[i].second));
    return doc;
}

SnapGeometry geometry_of(std::string_view content, std::string_view resources = "<< >>", const Streams& streams = {}) {
    const cos::Document doc = streams_document(content, resources, streams);
    auto geometry = page_snap_geometry(doc, 0);
    EXPECT_TRUE(geometry) << geometry.error().message();
    return geometry ? std::move(*geometry) : SnapGeometry{};
}

std::vector<SnapSegment> segments(std::initializer_list<std::array<double, 4>> list) {
    std::vector<SnapSegment> out;
    for (const auto& s : list) out.push_back({s[0], s[1], s[2], s[3]});
    return out;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(SnapWalk, PaintedPathsBecomeSegments) {
    struct Case {
        const char* content;
        std::vector<SnapSegment> expected;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"0 0 m 10 0 l S", segments({{0, 0, 10, 0}}), 2},
        {"0 0 m 10 0 l n 5 5 m 6 6 l", {}, 0},                              // unpainted, then never painted
        {"10 0 l 0 0 m 10 0 l S", segments({{0, 0, 10, 0}}), 2},            // lineto without a current point
        {"0 0 m 10 0 l 10 10 l S", segments({{0, 0, 10, 0}, {10, 0, 10, 10}}), 4},  // a stroke stays open
        {"0 0 m 10 0 l 10 10 l s", segments({{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}), 6},
        // a fill closes every subpath, the earlier ones after the path's own lines
        {"0 0 m 10 0 l 0 20 m 10 20 l f",
         segments({{0, 0, 10, 0}, {0, 20, 10, 20}, {10, 0, 0, 0}, {10, 20, 0, 20}}), 8},
        // "s" closes only the last subpath
        {"0 0 m 10 0 l 0 20 m 10 20 l s", segments({{0, 0, 10, 0}, {0, 20, 10, 20}, {10, 20, 0, 20}}), 6},
        {"1 2 3 4 re S", segments({{1, 2, 4, 2}, {4, 2, 4, 6}, {4, 6, 1, 6}, {1, 6, 1, 2}}), 8},
        {"2 0 0 2 10 10 cm 0 0 m 5 0 l S", segments({{10, 10, 20, 10}}), 2},
        {"q 2 0 0 2 0 0 cm Q 0 0 m 5 0 l S", segments({{0, 0, 5, 0}}), 2},
        {"Q Q 0 0 m 5 0 l S", segments({{0, 0, 5, 0}}), 2},  // an empty stack keeps the run's matrix
        {"1 0 0 1 cm 0 0 m 5 0 l S", segments({{0, 0, 5, 0}}), 2},  // "cm" with five operands is ignored
        {"0 0 m 2e9 0 l 0 0 m 0 0 l 0 1e-10 l S", {}, 0},  // too far, and too short
        {"0 0 m 10 0 l h 0 0 m 10 0 l h f", segments({{0, 0, 10, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}, {10, 0, 0, 0}}),
         8},
        {"0 0 m (x) 10 0 l S", segments({{0, 0, 10, 0}}), 2},  // the last two operands count
        {"0 0 m /N 0 l S", {}, 0},
    };
    for (const Case& c : cases) {
        const SnapGeometry g = geometry_of(c.content);
        EXPECT_EQ(g.segments, c.expected) << c.content;
        EXPECT_EQ(g.vertices.size(), c.vertices) << c.content;
        EXPECT_EQ(g.midpoints.size(), c.vertices / 2) << c.content;
        EXPECT_FALSE(g.truncated) << c.content;
    }
}

TEST(SnapWalk, CurvesAreFlattenedWithTheirOwnEndsAndMiddleOnly) {
    const SnapGeometry g = geometry_of("0 0 m 0 100 100 100 100 0 c S");
    ASSERT_GT(g.segments.size(), 8u);
    EXPECT_LE(g.segments.size(), 4096u);
    ASSERT_EQ(g.vertices.size(), 2u);
    EXPECT_EQ(g.vertices[0], (Point{0, 0}));
    EXPECT_EQ(g.vertices[1], (Point{100, 0}));
    ASSERT_EQ(g.midpoints.size(), 1u);
    EXPECT_EQ(g.midpoints[0], (Point{50, 75}));
    // every piece is within the flatness of the true curve; pieces join end to end
    for (std::size_t i = 1; i < g.segments.size(); ++i) {
        EXPECT_EQ(g.segments[i].x0, g.segments[i - 1].x1);
        EXPECT_EQ(g.segments[i].y0, g.segments[i - 1].y1);
    }
    EXPECT_EQ(g.segments.back().x1, 100);

    // "v" and "y" borrow the current and the end point; a flat curve is one chord
    EXPECT_EQ(geometry_of("0 0 m 5 0 10 0 v S").segments, segments({{0, 0, 10, 0}}));
    EXPECT_EQ(geometry_of("0 0 m 5 0 10 0 y S").segments, segments({{0, 0, 10, 0}}));
    // without a current point, or far out, the curve is skipped
    EXPECT_TRUE(geometry_of("0 100 100 100 100 0 c S").segments.empty());
    EXPECT_TRUE(geometry_of("0 0 m 0 2e9 100 100 100 0 c S").segments.empty());
    // a curve too wild for 12 halvings still ends in chords
    SnapGeometry wild;
    wild.add_curve({0, 0}, {0, 1e9}, {1e9, -1e9}, {1, 0}, 0);
    EXPECT_LE(wild.segments.size(), 4096u);
    EXPECT_FALSE(wild.segments.empty());
}

TEST(SnapWalk, FormsAreWalkedOncePerPlacement) {
    // placed twice under two matrices; a form that places itself is walked once
    const SnapGeometry g = geometry_of(
        "/F Do 1 0 0 1 100 0 cm /F Do /Self Do /Missing Do /Img Do", "<< /XObject << /F 5 0 R /Self 6 0 R /Img 7 0 R >> >>",
        {{"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0] >>", "0 0 m 5 0 l S"},
         {"<< /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Self 6 0 R >> >> >>", "0 0 m 0 5 l S /Self Do"},
         {"<< /Subtype /Image /Width 1 /Height 1 >>", "0 0 m 9 9 l S"}});
    EXPECT_EQ(g.segments, segments({{0, 0, 10, 0}, {100, 0, 110, 0}, {100, 0, 100, 5}}));
    EXPECT_FALSE(g.truncated);
}

// A chain of `count` forms, each placing the next, the last one drawing a line.
cos::Document nested_forms(std::size_t count) {
    Streams forms;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string resources =
            i + 1 < count ? "/Resources << /XObject << /N " + std::to_string(6 + i) + " 0 R >> >> " : "";
        forms.emplace_back("<< /Subtype /Form /BBox [0 0 9 9] " + resources + ">>",
                           i + 1 < count ? "/N Do" : "0 0 m 5 5 l S");
    }
    return streams_document("/N Do", "<< /XObject << /N 5 0 R >> >>", forms);
}

TEST(SnapWalk, LimitsSetTruncated) {
    // 31 forms deep is walked, the 32nd is not
    auto deep = page_snap_geometry(nested_forms(31), 0);
    EXPECT_EQ(deep->segments.size(), 1u);
    EXPECT_FALSE(deep->truncated);
    auto deeper = page_snap_geometry(nested_forms(32), 0);
    EXPECT_TRUE(deeper->segments.empty());
    EXPECT_TRUE(deeper->truncated);

    // a path of curves past 20,000 segments: the walk stops, the open path is dropped
    const SnapGeometry many = geometry_of("0 0 m 1 1 l S 0 0 m " +
                                          repeated("0 1000 1000 1000 1000 0 c 1000 -1000 0 -1000 0 0 c ", 500) + "S");
    EXPECT_EQ(many.segments.size(), 1u);
    EXPECT_TRUE(many.truncated);
    // 40,000 points: what was painted before stays, the path that passes the limit goes
    const SnapGeometry points =
        geometry_of("0 0 m " + repeated("1 0 l 0 0 l ", 6'666) + "S 5 5 m 6 6 l S 7 7 m 8 8 l S");
    EXPECT_EQ(points.segments.size(), 13'333u);
    EXPECT_EQ(points.point_count(), 39'999u);
    EXPECT_TRUE(points.truncated);

    // 256 saved states are allowed, the 257th stops the walk
    EXPECT_FALSE(geometry_of(repeated("q ", 256) + "0 0 m 1 0 l S").truncated);
    const SnapGeometry states = geometry_of(repeated("q ", 257) + "0 0 m 1 0 l S");
    EXPECT_TRUE(states.truncated);
    EXPECT_TRUE(states.segments.empty());

    // pending closings of a fill past 20,000 stop the walk
    const SnapGeometry closings = geometry_of(repeated("0 0 m 0 1 l ", 20'001) + "f");
    EXPECT_TRUE(closings.truncated);
    EXPECT_TRUE(closings.segments.empty());
}

TEST(SnapWalk, UnreadableStreamsAreCountedAndPassedOver) {
    cos::Document doc = page_document("/Contents [4 0 R 5 0 R 6 0 R]", {"null", "null", "null"});
    doc.set_object(4, 0, stream_object("<< /Filter /NoSuchDecode >>", "0 0 m 9 9 l S"));
    doc.set_object(5, 0, stream_object("<< >>", "0 0 m 3 0 l S"));
    doc.set_object(6, 0, parse("(not a stream)"));
    auto g = page_snap_geometry(doc, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->unreadable_streams, 1u);
    EXPECT_EQ(g->segments, segments({{0, 0, 3, 0}}));

    EXPECT_EQ(page_snap_geometry(doc, 1).error().message(), "measurement page does not exist");
    EXPECT_TRUE(page_snap_geometry(page_document(""), 0)->segments.empty());
}

TEST(Snap, CandidatesInTheirOrderWithTheTieRule) {
    // a cross: two segments meeting at (5, 5); a square around it
    const SnapGeometry g = geometry_of("0 5 m 10 5 l S 5 0 m 5 10 l S 20 20 m 30 20 l S");
    const SnapOptions all;
    // the midpoint of each arm and the crossing are the same point: the midpoint came first
    auto hit = g.snap({5.001, 5}, 1, all);
    ASSERT_TRUE(hit && *hit);
    EXPECT_EQ((*hit)->kind, SnapKind::Midpoint);
    EXPECT_EQ((*hit)->point, (Point{5, 5}));
    EXPECT_NEAR((*hit)->distance, 0.001, 1e-12);

    SnapOptions crossings_only{false, false, true, true};
    hit = g.snap({5.5, 5.5}, 1, crossings_only);
    EXPECT_EQ((*hit)->kind, SnapKind::Intersection);
    EXPECT_EQ((*hit)->point, (Point{5, 5}));

    // an end point nearer by less than 1e-9 does not replace an earlier candidate
    SnapGeometry tie;
    tie.vertices = {{0, 0}, {0, 1e-10}};
    tie.midpoints = {{0, 2e-10}};
    hit = tie.snap({0, 5e-11}, 1, all);
    EXPECT_EQ((*hit)->point, (Point{0, 0}));
    EXPECT_EQ((*hit)->kind, SnapKind::Endpoint);

    // the path only when nothing else is near
    hit = g.snap({23, 21}, 2, all);
    EXPECT_EQ((*hit)->kind, SnapKind::Path);
    EXPECT_EQ((*hit)->point, (Point{23, 20}));
    hit = g.snap({21, 21}, 2, all);
    EXPECT_EQ((*hit)->kind, SnapKind::Endpoint);
    EXPECT_FALSE(*g.snap({23, 21}, 2, SnapOptions{true, true, true, false}));
    EXPECT_FALSE(*g.snap({50, 50}, 2, all));
    EXPECT_EQ((*g.snap({20, 20}, 0, all))->distance, 0);  // a zero tolerance still finds the exact point

    EXPECT_EQ(snap_kind_name(SnapKind::Endpoint), "Endpoint");
    EXPECT_EQ(snap_kind_name(SnapKind::Intersection), "Intersection");
}

TEST(Snap, BadPointsAndTolerancesAreRefusedPointFirst) {
    const SnapGeometry g;
    const double inf = INFINITY;
    EXPECT_EQ(g.snap({inf, 0}, -1, {}).error().message(), messages::kGeometry);
    EXPECT_EQ(g.snap({0, 2e9}, 1, {}).error().message(), messages::kGeometry);
    for (const double t : {-1.0, 10'000.5, inf, double(NAN)})
        EXPECT_EQ(g.snap({0, 0}, t, {}).error().message(),
                  "snap tolerance must be between 0 and 10000 user units");
    EXPECT_TRUE(g.snap({0, 0}, 10'000, {}));
}

TEST(Snap, CrowdingLeavesIntersectionsOut) {
    // 257 lines through the neighbourhood of the origin, and one crossing far along
    std::string content;
    for (int i = 0; i < 257; ++i) content += "-10 " + std::to_string(i * 0.001) + " m 10 " + std::to_string(i * 0.001) + " l S ";
    content += "0 -10 m 0 10 l S";
    const SnapGeometry g = geometry_of(content);
    EXPECT_TRUE(g.is_crowded({0, 0}, 1));
    EXPECT_FALSE(g.is_crowded({0, 0.3}, 0.05));
    // the vertical line is the 258th near segment: its crossings are not searched
    const SnapOptions crossings{false, false, true, false};
    EXPECT_FALSE(*g.snap({0.0005, 0.2565}, 1, crossings));
    // with a tolerance that leaves two segments near, their crossing is found
    const auto hit = g.snap({0.0005, 0.2565}, 0.001, crossings);
    ASSERT_TRUE(hit && *hit);
    EXPECT_EQ((*hit)->point, (Point{0, 0.256}));
}

// The grid a page's geometry is indexed with answers every search as looking at
// every point and segment does: the same hit, the same crowding, the same segments
// in the same order, near and far, with ties, long lines and large tolerances.
TEST(Snap, TheIndexAnswersAsLookingAtEverything) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, 612), y(0, 792), step(-12, 12), unit(0, 1);
    SnapGeometry indexed;
    for (int i = 0; i < 3000; ++i) {
        const Point a{x(random), y(random)};
        const double r = unit(random);
        const Point b = r < 0.05 ? Point{x(random), y(random)}                       // across the page
                        : r < 0.1 ? Point{a.x + 20, a.y}                                  // a repeated pattern
                                  : Point{a.x + step(random), a.y + step(random)};
        if (r < 0.5) indexed.add_line(a, b);
        else indexed.add_curve(a, {a.x, b.y}, {b.x, a.y}, b, 0);
    }
    indexed.add_line({100, 100}, {110, 100});
    indexed.add_line({100, 100}, {100, 110});  // a corner shared twice: a tie
    SnapGeometry plain = indexed;
    indexed.build_index();
    ASSERT_NE(indexed.index, nullptr);
    const SnapOptions option_sets[] = {{}, {false, false, true, true}, {false, false, false, true}, {true, false, false, false}};
    for (int i = 0; i < 1500; ++i) {
        const Point p = i == 0 ? Point{100, 100} : Point{x(random) * 1.1 - 30, y(random) * 1.1 - 40};
        const double tolerance = i % 50 == 0 ? 900 : i % 7 == 0 ? 0 : unit(random) * 15;
        const SnapOptions& options = option_sets[i % 4];
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y) + " within " + std::to_string(tolerance));
        const auto hit = indexed.snap(p, tolerance, options), expected = plain.snap(p, tolerance, options);
        ASSERT_TRUE(hit && expected);
        EXPECT_EQ(*hit, *expected);
        EXPECT_EQ(indexed.is_crowded(p, tolerance), plain.is_crowded(p, tolerance));
        const auto values = [](const std::vector<const SnapSegment*>& near) {
            std::vector<SnapSegment> out;
            for (const SnapSegment* s : near) out.push_back(*s);
            return out;
        };
        EXPECT_EQ(values(indexed.segments_near(p, tolerance, 256)), values(plain.segments_near(p, tolerance, 256)));
    }
    // A geometry changed after indexing is searched whole.
    indexed.add_line({700, 900}, {710, 900});
    EXPECT_EQ(indexed.snap({705, 900.5}, 1, {})->value().kind, SnapKind::Midpoint);
}

TEST(Constrain45, NearestMultipleAtTheSameDistance) {
    struct Case {
        Point anchor, point, expected;
    };
    const double r = std::sqrt(2.0);
    const Case cases[] = {
        {{0, 0}, {10, 1}, {std::hypot(10, 1), 0}},
        {{0, 0}, {1, 1.2}, {std::sqrt(2.44) / r, std::sqrt(2.44) / r}},
        {{5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {-3, -0.1}, {-std::hypot(3, 0.1), 0}},
        {{1, 1}, {1, -9}, {1, -9}},
    };
    for (const Case& c : cases) {
        const Point p = constrain_to_45_degrees(c.anchor, c.point);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.point.x << " " << c.point.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.point.x << " " << c.point.y;
    }
}

// The moveto and lineto points of the filled and stroked paths of mutool's trace of
// the page, in default user space (the trace is in points with y downwards from the
// top of the media box). A moveto that no lineto or curveto follows draws nothing
// and is left out (TikZ ends its circles with one at the centre).
std::vector<Point> traced_points(const std::string& trace, double page_height) {
    std::vector<Point> points;
    std::istringstream in(trace);
    std::string line;
    bool painted = false;
    std::optional<Point> lone_move;
    double m[6] = {1, 0, 0, 1, 0, 0};
    const std::regex path_open(R"re(<(fill_path|stroke_path|clip_path|clip_stroke_path)\b.*transform="([^"]+)")re");
    const std::regex point_line(R"re(<(moveto|lineto) x="([^"]+)" y="([^"]+)")re");
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_search(line, match, path_open)) {
            painted = match[1] == "fill_path" || match[1] == "stroke_path";
            lone_move.reset();
            std::istringstream numbers(match[2].str());
            for (double& v : m) numbers >> v;
        } else if (!painted) {
            continue;
        } else if (line.find("</fill_path>") != std::string::npos || line.find("</stroke_path>") != std::string::npos) {
            painted = false;
        } else if (std::regex_search(line, match, point_line)) {
            const double x = std::stod(match[2].str()), y = std::stod(match[3].str());
            const Point p{m[0] * x + m[2] * y + m[4], page_height - (m[1] * x + m[3] * y + m[5])};
            if (match[1] == "moveto") {
                lone_move = p;
                continue;
            }
            if (lone_move) points.push_back(*lone_move);
            lone_move.reset();
            points.push_back(p);
        } else if (line.find("<curveto") != std::string::npos && lone_move) {
            points.push_back(*lone_move);
            lone_move.reset();
        }
    }
    return points;
}

TEST(SnapPages, EveryTracedPathPointOfTikzPagesIsAnEndpoint) {
    const std::string manual = std::string(ZT_TEXLIVE_DOC) + "/generic/pgf/pgfmanual.pdf";
    if (!std::filesystem::exists(manual) || !have_tool("mutool")) GTEST_SKIP() << "needs " << manual << " and mutool";
    auto doc = cos::Document::open_without_password(read_file(manual));
    ASSERT_TRUE(doc);
    const TempDir dir;
    for (const std::size_t page : {40u, 250u, 400u}) {
        const auto out = dir.file("trace.xml");
        const auto r = run_command("mutool draw -F trace -o '" + out.string() + "' '" + manual + "' " +
                                   std::to_string(page));
        ASSERT_EQ(r.status, 0) << r.output;
        std::ifstream in(out);
        const std::string trace((std::istreambuf_iterator<char>(in)), {});
        auto geometry = page_snap_geometry(*doc, page - 1);
        ASSERT_TRUE(geometry);
        EXPECT_FALSE(geometry->truncated);
        const auto points = traced_points(trace, 841.89);
        ASSERT_GT(points.size(), 20u) << page;
        std::size_t missed = 0;
        for (const Point p : points) {
            const auto hit = geometry->snap(p, 0.01, SnapOptions{true, false, false, false});
            if (!hit || !*hit || (*hit)->kind != SnapKind::Endpoint) {
                if (++missed < 5) ADD_FAILURE() << "page " << page << ": no end point near " << p.x << " " << p.y;
            }
        }
        EXPECT_EQ(missed, 0u) << "page " << page << " of " << points.size() << " points";
    }
}

}  // namespace
}  // namespace zantorel::measure
