// The default appearance reader, content numbers, and widget boxes, borders and backgrounds.
#include "forms_fixture.hpp"

#include <cmath>
#include <limits>

#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

TEST(DefaultAppearance, Reading) {
    const struct {
        std::string text;
        DefaultAppearance da;
    } cases[] = {
        {"/Helv 12 Tf 0 g", {"Helv", 12, "0 g"}},
        {"/Cour 0 Tf 1 0 0 rg", {"Cour", 0, "1 0 0 rg"}},
        {"Tf 0 g", {"Helv", 0, "0 g"}},
        {"12 Tf", {"Helv", 0, "0 g"}},
        {"/F 500 Tf", {"F", 300, "0 g"}},
        {"/F -3 Tf", {"F", 0, "0 g"}},
        {"/F x Tf", {"F", 0, "0 g"}},
        {"/F inf Tf", {"F", 0, "0 g"}},
        {"0 0 0 1 k", {"Helv", 0, "0 0 0 1 k"}},
        {"1 g x y z rg", {"Helv", 0, "1 g"}},
        {"//Helv 9 Tf", {"Helv", 9, "0 g"}},
        {"/Helv 0 Tf .5 g", {"Helv", 0, ".5 g"}},
        {"/A 1 Tf /B 2 Tf 1 g 0.5 0 1. rg", {"B", 2, "0.5 0 1. rg"}},
        {"  0 0 0 rg\n/He 10 Tf  ", {"He", 10, "0 0 0 rg"}},
        {"NaN g", {"Helv", 0, "NaN g"}},
        {"", {"Helv", 0, "0 g"}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_default_appearance(c.text), c.da) << c.text;
}

TEST(DefaultAppearance, ContentNumbers) {
    const struct {
        double value;
        std::string text;
    } cases[] = {{12, "12"},         {12.5, "12.5"},   {0.1234, "0.123"}, {12.3456, "12.346"}, {1.0005, "1"},
                 {0.0005, "0.001"},  {0.0004, "0"},    {-0.0004, "0"},    {-2.5, "-2.5"},      {100, "100"},
                 {1e20, "100000000000000000000"},      {-0.0, "0"},       {std::nan(""), "0"}, {-std::numeric_limits<double>::infinity(), "0"}};
    for (const auto& c : cases) EXPECT_EQ(format_content_number(c.value), c.text) << c.value;
}

// A widget (object 3) with the given entries, resolved through objects from 4 on.
struct WidgetDoc {
    cos::Document doc;
    cos::Dictionary widget;
};
WidgetDoc widget_with(const std::string& entries, const std::vector<std::string>& others = {}) {
    std::vector<std::string> bodies = {"<< /Type /Catalog >>", "<< >>", "<< /Subtype /Widget " + entries + " >>"};
    bodies.insert(bodies.end(), others.begin(), others.end());
    cos::Document doc = open_pdf(bodies);
    cos::Dictionary widget = *doc.get_object(3)->as_dictionary();
    return {std::move(doc), std::move(widget)};
}

TEST(WidgetBox, RotationsAndBoxes) {
    const struct {
        std::string mk;
        unsigned rotation;
    } rotations[] = {{"/MK << /R -90 >>", 270}, {"/MK << /R 45 >>", 0},         {"/MK << /R 89.6 >>", 90},
                     {"/MK << /R 2000000.5 >>", 0}, {"/MK << /R 450 >>", 90}, {"/MK << /R 4 0 R >>", 180},
                     {"/MK 5 0 R", 90},              {"/MK << /R /a >>", 0},   {"", 0}};
    for (const auto& r : rotations) {
        const WidgetDoc w = widget_with(r.mk, {"180", "<< /R -270.2 >>"});
        EXPECT_EQ(widget_rotation(w.doc, w.widget), r.rotation) << r.mk;
    }
    const geom::Rect rect{10, 20, 110, 40};
    EXPECT_EQ(widget_box(rect, 0), (AppearanceBox{std::nullopt, 100, 20}));
    EXPECT_EQ(widget_box(rect, 90), (AppearanceBox{geom::Matrix{0, 1, -1, 0, 100, 0}, 20, 100}));
    EXPECT_EQ(widget_box(rect, 180), (AppearanceBox{geom::Matrix{-1, 0, 0, -1, 100, 20}, 100, 20}));
    EXPECT_EQ(widget_box(rect, 270), (AppearanceBox{geom::Matrix{0, -1, 1, 0, 0, 20}, 20, 100}));
    EXPECT_EQ(widget_box(geom::Rect{5, 5, 5, 5.5}, 0), (AppearanceBox{std::nullopt, 1, 1}));

    cos::Dictionary stream;
    stream.set("BBox", cos::Object::null());
    set_box_entries(stream, widget_box(rect, 90));
    EXPECT_EQ(stream.iter().front().first, "BBox");
    EXPECT_EQ(*stream.get("BBox"), cos::Object::array({cos::Object::real(0), cos::Object::real(0),
                                                       cos::Object::real(20), cos::Object::real(100)}));
    EXPECT_EQ(stream.get("Matrix")->as_array()->size(), 6u);
    cos::Dictionary upright;
    set_box_entries(upright, widget_box(rect, 0));
    EXPECT_FALSE(upright.contains_key("Matrix"));
}

TEST(WidgetBox, BordersAndBackgrounds) {
    const struct {
        std::string entries;
        std::string content;
        double width;
    } cases[] = {
        {"/MK << /BG [1] /BC [0 0 1] >>", "1 g\n0 0 100 20 re f\n0 0 1 RG\n1 w\n0.5 0.5 99 19 re S\n[] 0 d\n", 1},
        {"/MK << /BC [0] >> /BS << /W 3 /S /D >>", "0 G\n3 w\n[3] 0 d\n1.5 1.5 97 17 re S\n[] 0 d\n", 3},
        {"/MK << /BC [0] >> /BS << /W 2 /S /U >>", "0 G\n2 w\n0 1 m 100 1 l S\n", 2},
        {"/MK << /BC [0] >> /BS << /W 1 /S /B >>",
         "0 G\n1 w\n0.5 0.5 99 19 re S\n[] 0 d\n1 g\n1 1 m 1 19 l 99 19 l 98 18 l 2 18 l 2 2 l f\n"
         "0.5 g\n99 19 m 99 1 l 1 1 l 2 2 l 98 2 l 98 18 l f\n",
         2},
        {"/MK << /BC [0 0 0 1] >> /BS << /W 1 /S /I >>",
         "0 0 0 1 K\n1 w\n0.5 0.5 99 19 re S\n[] 0 d\n0.5 g\n1 1 m 1 19 l 99 19 l 98 18 l 2 18 l 2 2 l f\n"
         "0.75 g\n99 19 m 99 1 l 1 1 l 2 2 l 98 2 l 98 18 l f\n",
         2},
        {"/BS << /W 5 >>", "", 0},
        {"/MK << /BC [0] >> /BS << /W 0 >>", "", 0},
        {"/MK << /BC [0] >> /BS << /W -2 >>", "", 0},
        {"/MK << /BG [0.5 1] /BC [0 1] >>", "", 0},
        {"/MK << /BC [1 /x 0 0] >> /BS << /W 4 0 R /S /Other >>", "1 0 0 RG\n2 w\n1 1 98 18 re S\n[] 0 d\n", 2},
        {"/MK 5 0 R /BS << /W (x) >>", "0.25 g\n0 0 100 20 re f\n0.25 G\n1 w\n0.5 0.5 99 19 re S\n[] 0 d\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        const WidgetDoc w = widget_with(c.entries, {"2", "<< /BG [0.25] /BC [.25] >>"});
        const BorderAndBackground drawn = build_border_and_background(w.doc, w.widget, 100, 20);
        EXPECT_EQ(drawn.content, c.content);
        EXPECT_EQ(drawn.border_width, c.width);
    }
    EXPECT_EQ(stroke_colour_op("1 0 0 rg"), "1 0 0 RG");
    EXPECT_EQ(stroke_colour_op("0.5 g"), "0.5 G");
    EXPECT_EQ(stroke_colour_op("0 0 0 1 k"), "0 0 0 1 K");
    EXPECT_EQ(stroke_colour_op("1 sc"), "0 G");
    EXPECT_EQ(stroke_colour_op("g"), "0 G");
}

}  // namespace
}  // namespace zt_forms_test
