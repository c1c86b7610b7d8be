#include <gtest/gtest.h>

#include <cmath>

#include "annot_fixture.hpp"
#include "zantorel/annot/geometry.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {
namespace {

using testing::parse;

TEST(CommentGeometry, BoundingBoxes) {
    const PointList points{{5, 5}, {1, 9}, {3, 2}};
    EXPECT_EQ(bbox_of_points(std::nullopt, points), (Rect{1, 2, 5, 9}));
    EXPECT_EQ(bbox_of_points(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(bbox_of_points(Rect{0, 0, 1, 1}, {}), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(extend_bbox(Rect{0, 0, 1, 1}, {NAN, 4}), (Rect{0, 0, 1, 4}));
    EXPECT_EQ(extend_bbox(Rect{NAN, 0, NAN, 1}, {3, 0.5}), (Rect{3, 0, 3, 1}));

    const std::vector<PointList> strokes{{{10, 10}}, {{-1, 20}}};
    EXPECT_EQ(bbox_of_point_groups(std::nullopt, PointList{{0, 0}}, strokes, PointList{{30, -5}}),
              (Rect{-1, -5, 30, 20}));
    EXPECT_EQ(bbox_of_point_groups(std::nullopt, {}, strokes, {}), (Rect{-1, 10, 10, 20}));
    EXPECT_EQ(bbox_of_quads(std::nullopt, std::vector<Quad>{{0, 10, 20, 10, 0, 0, 20, 0}, {5, 30, 6, 30, 5, 25, 6, 25}}),
              (Rect{0, 0, 20, 30}));
    EXPECT_EQ(bbox_of_line_ends(std::nullopt, PointList{{0, 0}, {4, 4}}, 1), (Rect{4, 4, 4, 4}));
    EXPECT_EQ(bbox_of_line_ends(std::nullopt, PointList{{0, 0}, {4, 4}}, 2), std::nullopt);

    // Only the control points of the smoothed stroke count: 10/6 to 20 - 10/6 on the x axis.
    const auto smooth = bbox_of_smoothed_strokes(std::nullopt, std::vector<PointList>{{{0, 0}, {10, 0}, {20, 0}}});
    ASSERT_TRUE(smooth.has_value());
    EXPECT_DOUBLE_EQ(smooth->x0, 10.0 / 6);
    EXPECT_DOUBLE_EQ(smooth->x1, 20 - 10.0 / 6);
    EXPECT_EQ(smooth->y0, 0);
    EXPECT_EQ(smooth->y1, 0);
    EXPECT_EQ(bbox_of_smoothed_strokes(std::nullopt, std::vector<PointList>{{{0, 0}, {10, 0}}}), std::nullopt);
}

TEST(CommentGeometry, MappingBetweenRectangles) {
    EXPECT_EQ(map_point_between_rects({5, 5}, {0, 0, 10, 10}, {100, 100, 120, 140}), (Point{110, 120}));
    EXPECT_EQ(map_point_between_rects({7, 5}, {3, 0, 3, 10}, {100, 100, 120, 140}), (Point{110, 120}));
    EXPECT_EQ(map_point_between_rects({7, 5}, {10, 10, 0, 0}, {0, 0, 2, 4}), (Point{1, 2}));
    const auto mapped = map_strokes_between_rects(std::vector<PointList>{{{0, 0}, {10, 10}}, {}}, {0, 0, 10, 10},
                                                  {0, 0, 20, 5});
    EXPECT_EQ(mapped, (std::vector<PointList>{{{0, 0}, {20, 5}}, {}}));
}

TEST(CommentGeometry, InkStrokes) {
    cos::Document doc = cos::Document::create();
    const auto stroke_id = *doc.add_object(parse("[2 2 3]"));
    const auto number_id = *doc.add_object(parse("9"));
    cos::Array ink = *parse("[[0 0 1 1] 7 [0 /A 0 1 1]]").as_array();
    ink.push_back(cos::Object::reference(stroke_id));
    ink.push_back(cos::Object::array({cos::Object::reference(number_id), cos::Object::from_i64(8)}));
    EXPECT_EQ(read_ink_strokes(doc, ink),
              (std::vector<PointList>{{{0, 0}, {1, 1}}, {}, {{0, 0}, {1, 1}}, {{2, 2}}, {{9, 8}}}));
}

TEST(CommentGeometry, WidestLine) {
    const double ab = fonts::helvetica_text_width("ab", 10), abcd = fonts::helvetica_text_width("abcd", 10);
    EXPECT_EQ(widest_line_width("ab\r\nabcd", 10, 0), abcd);
    EXPECT_EQ(widest_line_width("abcd\r\nab", 10, 0), abcd);
    // Two lines each ended by CR LF: two lines, neither measured with its CR.
    EXPECT_EQ(widest_line_width("ab\r\nabcd\r\n", 10, 0), abcd);
    EXPECT_NE(abcd, fonts::helvetica_text_width("abcd\r", 10));
    EXPECT_EQ(widest_line_width("ab\r", 10, 0), fonts::helvetica_text_width("ab\r", 10));
    EXPECT_EQ(widest_line_width("ab\n", 10, 0), ab);
    EXPECT_EQ(widest_line_width("", 10, -3), -3);
    EXPECT_EQ(widest_line_width("ab", 10, 500), 500);
}

}  // namespace
}  // namespace zantorel::annot
