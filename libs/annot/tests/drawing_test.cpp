#include <gtest/gtest.h>

#include <cmath>

#include "annot_fixture.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/base/regex.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {
namespace {

using testing::content_of;
using testing::dict;
using testing::parse;

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(AppearanceNumbers, FormatNumber) {
    const std::pair<double, std::string_view> cases[] = {
        {1, "1"},        {0.5, "0.5"},     {12.3456, "12.346"},   {-0.0004, "0"},     {0.0004, "0"},
        {2.10, "2.1"},   {3.0, "3"},       {-0.0, "0"},           {-2.5, "-2.5"},     {100, "100"},
        {9.1234, "9.123"}, {1e7, "10000000"}, {NAN, "0"},         {INFINITY, "0"},    {-INFINITY, "0"},
        {0.0005000001, "0.001"}, {-12.0004, "-12"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(format_number(value), text) << value;
    EXPECT_EQ(format_number(1e300).size(), 301u);
}

TEST(AppearanceConventions, ColourOperatorsAndFonts) {
    EXPECT_EQ(fill_colour_op({1, 0.5, 0}), "1 0.5 0 rg\n");
    EXPECT_EQ(stroke_colour_op({0.13, 0.55, 0.13}), "0.13 0.55 0.13 RG\n");
    EXPECT_EQ(standard_font_dict("Helvetica-Bold"),
              parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"));
}

TEST(AppearanceConventions, BorderWidthAndDash) {
    const std::pair<std::string_view, double> widths[] = {
        {"<< /BS << /W 2 >> >>", 2},
        {"<< /BS << /W -1 >> >>", 0},
        {"<< /Border [0 0 3] >>", 3},
        {"<< /Border [0 0 -3] >>", 0},
        {"<< /Border [0 0] >>", 1},
        {"<< /BS << /S /D >> /Border [0 0 4] >>", 4},
        {"<< /BS 4 0 R /Border [0 0 5] >>", 5},
        {"<< /Border [0 0 2 [3]] >>", 1},
        {"<< >>", 1},
    };
    for (const auto& [text, width] : widths) EXPECT_EQ(border_width(dict(text)), width) << text;
    cos::Dictionary nan_width;
    cos::Dictionary bs;
    bs.set("W", cos::Object::real(NAN));
    nan_width.set("BS", cos::Object::from_dictionary(bs));
    EXPECT_EQ(border_width(nan_width), 0);

    const std::pair<std::string_view, std::string_view> dashes[] = {
        {"<< /BS << /S /D >> >>", "[3] 0 d\n"},
        {"<< /BS << /S /D /D [2 -1] >> >>", "[3] 0 d\n"},
        {"<< /BS << /S /D /D [] >> >>", "[3] 0 d\n"},
        {"<< /BS << /S /D /D [4 2.5] >> >>", "[4 2.5] 0 d\n"},
        {"<< /BS << /S /S /D [4 2] >> >>", ""},
        {"<< /BS << /S (D) >> >>", ""},
        {"<< >>", ""},
    };
    for (const auto& [text, dash] : dashes) EXPECT_EQ(dash_op(dict(text)), dash) << text;
}

TEST(AppearanceConventions, GeometryKeysAndNames) {
    const cos::Dictionary d = dict("<< /Q [1 2 (x)] /R [1 2.5] /T (a\\(b) /N /T >>");
    EXPECT_EQ(number_array(d, "Q"), std::nullopt);
    EXPECT_EQ(number_array(d, "R"), (std::vector<double>{1, 2.5}));
    EXPECT_EQ(text_value(d, "T"), "a(b");
    EXPECT_EQ(text_value(d, "N"), std::nullopt);
    EXPECT_TRUE(is_line_ending_name("ClosedArrow"));
    EXPECT_FALSE(is_line_ending_name("closedarrow"));
    EXPECT_TRUE(all_line_ending_names({"None", "Slash"}));
    EXPECT_FALSE(all_line_ending_names({"None", "Arrow"}));
    EXPECT_FALSE(all_line_ending_names({"None\xc0"}));
}

TEST(AppearanceConventions, FormXObject) {
    const cos::Stream form = write_form_xobject({1, 2, 30.5, 40}, "0 g\n", dict("<< /Font << >> >>"));
    EXPECT_EQ(cos::serialize_object_text(cos::Object::from_dictionary(form.dict)),
              cos::serialize_object_text(parse("<< /Type /XObject /Subtype /Form /FormType 1 /BBox [1 2 30.5 40] /Resources << /Font << >> >> "
                    "/Filter /FlateDecode >>")));
    EXPECT_EQ(form.dict.get("BBox")->as_array()->at(0).kind(), cos::ObjectKind::Real);
    EXPECT_EQ(content_of(form), "0 g\n");
}

TEST(DrawingPieces, Ellipse) {
    EXPECT_EQ(ellipse_path(0, 0, 20, 10),
              "20 5 m\n20 7.761 15.523 10 10 10 c\n4.477 10 0 7.761 0 5 c\n0 2.239 4.477 0 10 0 c\n"
              "15.523 0 20 2.239 20 5 c\nh\n");
}

TEST(DrawingPieces, LineEndings) {
    const auto ending = [](std::string_view name, Point end, Point toward, double width) {
        std::string out;
        const bool ok = draw_line_ending(out, name, end, toward, width);
        return std::pair{ok, out};
    };
    // A line from (0, 0) to (100, 0); the end ending sits at (100, 0) and looks back at (0, 0).
    EXPECT_EQ(ending("None", {100, 0}, {0, 0}, 1), std::pair(true, std::string()));
    EXPECT_EQ(ending("OpenArrow", {5, 5}, {5, 5}, 1), std::pair(true, std::string()));
    EXPECT_EQ(ending("Arrow", {100, 0}, {0, 0}, 1).first, false);
    EXPECT_EQ(ending("Square\xff", {100, 0}, {0, 0}, 1).first, false);
    EXPECT_EQ(ending("Square", {NAN, 0}, {0, 0}, 1).first, false);
    EXPECT_EQ(ending("Square", {1e308, 0}, {-1e308, 0}, 1).first, false);
    EXPECT_EQ(ending("Square", {100, 0}, {0, 0}, INFINITY).first, false);
    EXPECT_EQ(ending("Square", {100, 0}, {0, 0}, 0).second, "97 -3 6 6 re h B\n");  // width 0: size 6
    EXPECT_EQ(ending("Square", {100, 0}, {0, 0}, 2).second, "94 -6 12 12 re h B\n");
    EXPECT_EQ(ending("Square", {100, 0}, {0, 0}, NAN).second, "97 -3 6 6 re h B\n");
    EXPECT_EQ(ending("Circle", {100, 0}, {0, 0}, 0).second, ellipse_path(97, -3, 103, 3) + "B\n");
    EXPECT_EQ(ending("Diamond", {100, 0}, {0, 0}, 0).second, "97 0 m 100 -3 l 103 0 l 100 3 l h B\n");
    EXPECT_EQ(ending("Butt", {100, 0}, {0, 0}, 0).second, "100 3 m 100 -3 l S\n");
    EXPECT_EQ(ending("Slash", {100, 0}, {0, 0}, 0).second, "97.879 2.121 m 102.121 -2.121 l S\n");
    // The plain arrow points outward (its wings lie behind the end), the R arrow inward.
    EXPECT_EQ(ending("OpenArrow", {100, 0}, {0, 0}, 0).second, "94.804 -3 m 100 0 l 94.804 3 l S\n");
    EXPECT_EQ(ending("ClosedArrow", {100, 0}, {0, 0}, 0).second, "94.804 -3 m 100 0 l 94.804 3 l h B\n");
    EXPECT_EQ(ending("ROpenArrow", {100, 0}, {0, 0}, 0).second, "105.196 3 m 100 0 l 105.196 -3 l S\n");
    EXPECT_EQ(ending("RClosedArrow", {100, 0}, {0, 0}, 0).second, "105.196 3 m 100 0 l 105.196 -3 l h B\n");
}

TEST(DrawingPieces, StampPlatesAndLabels) {
    struct Case {
        StampKind stamp;
        Rect box;
        double opacity;
        std::optional<std::string> by_line;
        std::vector<std::string> expected;  // pieces found in the content, in order
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        // 30 high: border 2.1, radius 6, the tint of green, the label in the full colour
        {StampKind::Approved, {0, 0, 200, 30}, 1, {},
         {"0.896 0.946 0.896 rg\n0.13 0.55 0.13 RG\n2.1 w\n7.55 1.55 m 192.45 1.55 l ", "BT\n0.13 0.55 0.13 rg\n"
          "/HelvB 15.6 Tf\n"},
         {"/GS0 gs"}},
        {StampKind::Approved, {0, 0, 200, 10}, 0.99, {}, {"/GS0 gs\n", "\n1 w\n"}, {}},
        {StampKind::Approved, {0, 0, 400, 100}, 1, {}, {"\n3 w\n10 2 m 390 2 l "}, {}},
        {StampKind::Approved, {0, 0, 400, 60}, 1, {}, {"10 2 m 390 2 l "}, {}},
        // sign here: an arrow in the full colour and a white label
        {StampKind::SignHere, {0, 0, 150, 30}, 1, {},
         {"0.85 0.35 0.05 rg\n0.85 0.35 0.05 RG\n2.1 w 1 j\n1.55 15 m 13.5 28.45 l 148.45 28.45 l 148.45 1.55 l "
          "13.5 1.55 l h B\n",
          "BT\n1 1 1 rg\n"},
         {}},
        // a by-line, empty too, sizes the label with half the height and places it at 0.48 of it
        {StampKind::DynApproved, {0, 0, 200, 42}, 1, std::string(),
         {"/HelvB 21 Tf\n", " 20.16 Tm (APPROVED) Tj\n/Helv 9.24 Tf\n", " 7.56 Tm () Tj\nET\n"},
         {}},
        {StampKind::DynApproved, {0, 0, 200, 42}, 1, std::string("Alice \xe2\x98\xba"), {" Tm (Alice ?) Tj\n"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(label(c.stamp)) + " " + format_number(c.box.y1));
        const cos::Stream form = draw_stamp(c.stamp, c.box, colour(c.stamp), c.by_line, c.opacity, {});
        const std::string content = content_of(form);
        std::size_t at = 0;
        for (const std::string& piece : c.expected) {
            const std::size_t found = content.find(piece, at);
            EXPECT_NE(found, std::string::npos) << piece << "\nin\n" << content;
            if (found != std::string::npos) at = found + piece.size();
        }
        for (const std::string& piece : c.absent) EXPECT_EQ(content.find(piece), std::string::npos) << piece;
        EXPECT_TRUE(content.ends_with("ET\n"));
        const cos::Dictionary* fonts = form.dict.get_dictionary("Resources")->get_dictionary("Font");
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(fonts->get_dictionary("HelvB")->get_name("BaseFont"), "Helvetica-Bold");
        EXPECT_EQ(fonts->get_dictionary("Helv")->get_name("BaseFont"), "Helvetica");
    }
}

TEST(DrawingPieces, AStampLabelTooWideForThePlateIsShrunk) {
    const Rect box{0, 0, 80, 30};
    const cos::Stream form = draw_stamp(StampKind::NotForPublicRelease, box, colour(StampKind::NotForPublicRelease),
                                        std::nullopt, 1, {});
    const std::string content = content_of(form);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(content, m, std::regex("/HelvB ([0-9.]+) Tf\n1 0 0 1 ([0-9.]+) ")));
    const double size = std::stod(m[1]);
    // 1.12 times the Helvetica width at the size equals the room between the borders less 4.
    const double room = 80 - 2 * 2.1 - 2 * 2.1 - 4;
    EXPECT_LT(size, 0.52 * 30);
    EXPECT_NEAR(fonts::helvetica_text_width(label(StampKind::NotForPublicRelease), size) * 1.12, room, 0.02);
}

TEST(DrawingPieces, Icons) {
    const std::string comment = note_icon_content("Comment", {1, 0.82, 0});
    EXPECT_TRUE(comment.starts_with("1 0.82 0 rg\n0.25 0.25 0.25 RG 0.8 w 1 j 1 J\n3 18.5 m 17 18.5 l "));
    const std::string sheet = note_icon_content("Help", {1, 0.82, 0});
    EXPECT_EQ(sheet, "1 0.82 0 rg\n0.25 0.25 0.25 RG 0.8 w 1 j 1 J\n3 19 m 13 19 l 17 15 l 17 1 l 3 1 l h B\n"
                     "13 19 m 13 15 l 17 15 l S\n5.5 12 m 14.5 12 l 5.5 9 m 14.5 9 l 5.5 6 m 11.5 6 l S\n");
    EXPECT_EQ(note_icon_content("comment", {1, 0.82, 0}), sheet);

    const std::string pin = attachment_icon_content("PushPin", {0, 0.47, 0.84});
    EXPECT_TRUE(pin.starts_with("0 0.47 0.84 rg\n0 0.47 0.84 RG\n1.2 w 1 j 1 J\n10 2 m 10 9 l S\n"));
    EXPECT_EQ(attachment_icon_content("paperclip", {0, 0.47, 0.84}), pin);
    EXPECT_NE(attachment_icon_content("Paperclip", {0, 0.47, 0.84}).find("8 4 m 8 15 l"), std::string::npos);
    EXPECT_NE(attachment_icon_content("Graph", {0, 0, 0}).find("13 3 3 13 re f"), std::string::npos);
    EXPECT_NE(attachment_icon_content("Tag", {0, 0, 0}).find("3 10 m 8 15 l"), std::string::npos);
}

TEST(DrawingPieces, CloudBumpsPerEdgeBulgeOutward) {
    const PointList triangle{{0, 0}, {100, 0}, {100, 100}};
    const double radius = (1 * 1.5 + 6) * 1;  // width 1, no intensity
    const std::string path = cloud_path(triangle, radius);
    EXPECT_TRUE(path.starts_with("0 0 m\n"));
    EXPECT_TRUE(path.ends_with("h\n"));
    EXPECT_EQ(count(path, " c\n"), 7u + 7u + 9u);
    // The first bump of the bottom edge bulges below it, out of the triangle.
    const double step = 100.0 / 7, k = step * 4 / 3 * 0.5;
    EXPECT_TRUE(path.find("0 " + format_number(-k) + " " + format_number(step) + " " + format_number(-k) + " " +
                          format_number(step) + " 0 c\n") != std::string::npos)
        << path;

    // Listed clockwise, the bottom edge is walked the other way and still bulges below.
    const std::string clockwise = cloud_path({{0, 0}, {100, 100}, {100, 0}}, radius);
    EXPECT_EQ(count(clockwise, " c\n"), 23u);
    EXPECT_NE(clockwise.find("100 " + format_number(-k) + " " + format_number(100 - step) + " " + format_number(-k)),
              std::string::npos)
        << clockwise;

    // Edges shorter than 1e-6 are skipped; a huge edge is capped.
    EXPECT_EQ(count(cloud_path({{0, 0}, {0, 0}, {10, 0}}, 1), " c\n"), 5u + 5u);
    EXPECT_EQ(count(cloud_path({{0, 0}, {1e9, 0}, {1e9, 1e-7}}, 1), " c\n"), 2 * kMaxBumpsPerEdge);
}

TEST(DrawingPieces, SmoothedStrokes) {
    const PointList points{{0, 0}, {6, 0}, {12, 6}};
    const std::vector<CubicSegment> segments = smooth_stroke_curves(points);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].c1, (Point{1, 0}));  // P0 + (P1 - P0) / 6
    EXPECT_EQ(segments[0].c2, (Point{4, -1}));  // P1 - (P2 - P0) / 6
    EXPECT_EQ(segments[0].end, (Point{6, 0}));
    EXPECT_EQ(segments[1].c1, (Point{8, 1}));
    EXPECT_EQ(segments[1].c2, (Point{11, 5}));  // the index past the end is the last point
    EXPECT_EQ(segments[1].end, (Point{12, 6}));
    EXPECT_EQ(smooth_stroke_path(points), "1 0 4 -1 6 0 c\n8 1 11 5 12 6 c\n");
    EXPECT_EQ(catmull_rom_segments(points), segments);
    EXPECT_TRUE(smooth_stroke_curves({{1, 1}}).empty());
    EXPECT_EQ(smooth_stroke_curves({{0, 0}, {6, 6}}).size(), 1u);
}

TEST(DrawingPieces, TurnsAndInteriorColours) {
    const std::pair<std::string_view, int> turns[] = {
        {"<< /ZTStampRotate 100 >>", 90},   {"<< /ZTStampRotate -90 >>", 270}, {"<< /ZTStampRotate 450 >>", 90},
        {"<< /ZTStampRotate 45 >>", 0},     {"<< /ZTStampRotate 180.0 >>", 180}, {"<< /ZTStampRotate 90.5 >>", 0},
        {"<< /ZTStampRotate (90) >>", 0},   {"<< >>", 0},                        {"<< /ZTStampRotate -450 >>", 270},
    };
    for (const auto& [text, turn] : turns) EXPECT_EQ(stamp_rotation(dict(text)), turn) << text;
    EXPECT_EQ(picture_rotation(dict("<< /ZTPictureRotate 270 /ZTStampRotate 90 >>")), 270);

    const Rgb fallback{1, 0, 0};
    EXPECT_EQ(interior_colour(dict("<< /IC [0 0 1] >>"), fallback), (Rgb{0, 0, 1}));
    EXPECT_EQ(interior_colour(dict("<< /IC [] >>"), fallback), fallback);
    EXPECT_EQ(interior_colour(dict("<< /IC [1 2] >>"), fallback), fallback);
    EXPECT_EQ(interior_colour(dict("<< >>"), std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zantorel::annot
