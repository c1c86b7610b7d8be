// Page viewports, the scale at a point and the points of the displayed page.
#include <gtest/gtest.h>

#include <cmath>

#include "measure_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/measure/messages.hpp"
#include "zantorel/measure/viewports.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;
namespace m = messages;

const std::string kMeasureMm =
    "<< /Type /Measure /Subtype /RL /R (1 pt = 2 mm) /X [<< /U (mm) /C 2 >>] /D [<< /U (mm) /C 1 >>] "
    "/A [<< /U (mm2) /C 1 >>] >>";
const std::string kMeasureIn =
    "<< /X [<< /U (in) /C 0.25 /F /R >>] /D [<< /U (in) /C 1 >>] /A [<< /U (in2) /C 1 >>] >>";

std::string viewport(std::string_view bbox, std::string_view measure) {
    return "<< /Type /Viewport /BBox " + std::string(bbox) + " /Measure " + std::string(measure) + " >>";
}

std::string refusal_at(const cos::Document& doc, Point p) {
    auto scale = scale_at_point(doc, 0, p, 1, "pt");
    return scale ? "" : scale.error().message();
}

TEST(ScaleAtPoint, TheLastViewportHoldingThePointDecides) {
    const cos::Document doc = page_document(
        "/VP [" + viewport("[0 0 300 300]", kMeasureMm) + viewport("[100 100 200 200]", kMeasureIn) +
            viewport("[400 400 500 500 600]", kMeasureIn) + viewport("[400 400 500 (x)]", kMeasureIn) +
            viewport("4 0 R", kMeasureIn) + viewport("[550 550 5 0 R 600]", kMeasureIn) + " 6 0 R] /UserUnit 2",
        {"[700 700 600 600]", "650", "<< /BBox [0 700 10 710] >>"});
    EXPECT_EQ(scale_at_point(doc, 0, {50, 50}, 1, "pt")->distance_unit, "mm");
    EXPECT_EQ(scale_at_point(doc, 0, {150, 150}, 1, "pt")->distance_unit, "in");  // both hold it: the later
    EXPECT_EQ(scale_at_point(doc, 0, {200, 100}, 1, "pt")->distance_unit, "in");  // a corner is inside
    EXPECT_EQ(scale_at_point(doc, 0, {300, 300}, 1, "pt")->x, 2);
    EXPECT_EQ(scale_at_point(doc, 0, {650, 650}, 1, "pt")->x, 0.25);  // BBox by reference, in either order
    EXPECT_EQ(scale_at_point(doc, 0, {575, 600}, 1, "pt")->distance_unit, "in");  // numbers by reference
    // Five numbers and a non-number are passed over: the default scale, UserUnit applied.
    auto outside = scale_at_point(doc, 0, {450, 450}, 0.35, "mm");
    ASSERT_TRUE(outside) << outside.error();
    EXPECT_EQ(*outside, *scale_from_factor(0.7, "mm", 2));
    EXPECT_EQ(refusal_at(doc, {5, 705}), m::kViewportNoScale);
    EXPECT_EQ(refusal_at(doc, {NAN, 0}), m::kGeometry);
    EXPECT_EQ(scale_at_point(doc, 1, {0, 0}, 1, "pt").error().message(), m::kNoPage);
    EXPECT_EQ(scale_at_point(doc, 1, {2e9, 0}, 1, "pt").error().message(), m::kGeometry);  // coordinates first
}

TEST(ScaleAtPoint, ALaterUnreadableViewportFailsTheCall) {
    const cos::Document doc =
        page_document("/VP [" + viewport("[0 0 300 300]", kMeasureMm) + viewport("[0 0 100 100]", "<< >>") + "]");
    EXPECT_EQ(refusal_at(doc, {50, 50}), m::kNoNumberFormat);
    EXPECT_EQ(refusal_at(doc, {250, 250}), "");
    EXPECT_EQ(refusal_at(page_document("/VP 5"), {1, 1}), m::kInvalidViewports);
    EXPECT_EQ(refusal_at(page_document("/VP [1 (x) null]"), {1, 1}), "");
    EXPECT_EQ(scale_at_point(page_document(""), 0, {1, 1}, 25.4 / 72, "mm")->ratio,
              "1 pt = 0.35277777777777775 mm");
}

TEST(AddViewport, AppendsAndRefusesBeforeAnyChange) {
    cos::Document doc = page_document("");
    const MeasureScale scale = *scale_from_factor(0.5, "mm", 1);
    ASSERT_TRUE(add_viewport(doc, NewViewport{0, {10, 20, 300, 400}, "Plan", scale}));
    EXPECT_EQ(cos::serialize_object_text(*content::page_at(doc, 0)->dict.get("VP")),
              "[<</Type /Viewport/BBox [10 20 300 400]/Name (Plan)/Measure " +
                  cos::serialize_object_text(cos::Object::from_dictionary(*write_measure_dictionary(scale))) + ">>]");
    EXPECT_EQ(scale_at_point(doc, 0, {10, 400}, 1, "pt"), scale);

    const cos::Document before = doc;
    struct Case {
        NewViewport request;
        std::string_view message;
    };
    const Case cases[] = {
        {{0, {0, 0, 0, 10}, "", scale}, m::kViewportRequest},
        {{0, {0, 10, 10, 0}, "", scale}, m::kViewportRequest},
        {{0, {0, 0, 10, 10}, std::string(257, 'n'), scale}, m::kViewportRequest},
        {{0, {0, 0, 2e9, 10}, "", scale}, m::kGeometry},
        {{0, {NAN, 0, 10, 10}, std::string(257, 'n'), scale}, m::kGeometry},
        {{1, {0, 0, 10, 10}, "", scale}, m::kNoPage},
        {{0, {0, 0, 10, 10}, "", MeasureScale{}}, m::kUnitLabels},
    };
    for (const Case& c : cases) {
        cos::Document copy = before;
        EXPECT_EQ(add_viewport(copy, c.request).error().message(), c.message) << c.message;
        EXPECT_TRUE(same_objects(copy, before)) << c.message;
    }
    cos::Document number_vp = page_document("/VP 5");
    EXPECT_EQ(add_viewport(number_vp, {0, {0, 0, 1, 1}, "", scale}).error().message(), m::kInvalidViewports);
    ASSERT_TRUE(add_viewport(doc, NewViewport{0, {0, 0, 1, 1}, std::string(256, 'n'), scale}));
    EXPECT_EQ(content::page_at(doc, 0)->dict.get("VP")->as_array()->size(), 2u);
}

TEST(AddViewport, AtMost1024APage) {
    cos::Array viewports(1023, parse(viewport("[0 0 1 1]", kMeasureMm)));
    cos::Document doc = page_document("/VP 4 0 R", {"null"});
    doc.set_object(4, 0, cos::Object::array(std::move(viewports)));
    const NewViewport request{0, {0, 0, 10, 10}, "n", *scale_from_factor(1, "mm", 2)};
    ASSERT_TRUE(add_viewport(doc, request));
    // The array VP references was replaced in place; the page is as it was.
    EXPECT_EQ(doc.get_object(4)->as_array()->size(), 1024u);
    EXPECT_EQ(content::page_at(doc, 0)->dict.get_reference("VP"), (cos::ObjectId{4, 0}));
    EXPECT_EQ(add_viewport(doc, request).error().message(), m::kTooManyViewports);
}

TEST(ViewPoints, BetweenPdfSpaceAndTheDisplayedPage) {
    const cos::Document plain = page_document("/CropBox [0 0 612 792]");
    EXPECT_EQ(page_to_view_point(plain, 0, {100, 700}), (Point{100, 92}));
    EXPECT_EQ(view_to_page_point(plain, 0, {100, 92}), (Point{100, 700}));
    // Turned a quarter, offset and enlarged by its user unit, the round trip holds.
    const cos::Document turned = page_document("/CropBox [50 20 350 520] /Rotate 90 /UserUnit 2");
    for (const Point p : {Point{50, 20}, Point{350, 520}, Point{123.5, 400.25}}) {
        auto view = page_to_view_point(turned, 0, p);
        ASSERT_TRUE(view) << view.error();
        auto back = view_to_page_point(turned, 0, *view);
        ASSERT_TRUE(back) << back.error();
        EXPECT_NEAR(back->x, p.x, 1e-9);
        EXPECT_NEAR(back->y, p.y, 1e-9);
    }
    // The displayed page's top left is the crop box's lower left when turned a quarter.
    const Point corner = *page_to_view_point(turned, 0, {50, 20});
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    EXPECT_EQ(page_to_view_point(plain, 0, {INFINITY, 0}).error().message(), m::kGeometry);
    EXPECT_EQ(view_to_page_point(plain, 0, {0, 1e9 + 1e3}).error().message(), m::kGeometry);
    EXPECT_EQ(view_to_page_point(plain, 2, {0, 0}).error().message(), m::kNoPage);
    EXPECT_EQ(view_to_page_point(plain, 0, {0, -1e9}).error().message(), m::kGeometry);  // the result beyond 1e9
}

// qpdf writes the refused measure dictionaries into a real file.
TEST(ViewportFiles, RefusalsOfFilesWrittenByQpdf) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf missing";
    TempDir dir;
    const base::SharedBytes base =
        saved(page_document("/VP [5 0 R]", {"null", viewport("[0 0 612 792]", kMeasureMm)}));
    const std::string x = R"("/X": [{"/U": "u:mm", "/C": 1}])", d = R"("/D": [{"/U": "u:mm", "/C": 1}])",
                      a = R"("/A": [{"/U": "u:mm2", "/C": 1}])";
    struct Case {
        std::string measure;
        std::string_view message;
    };
    const Case cases[] = {
        {"\"/Subtype\": \"/GEO\", " + x + ", " + d + ", " + a, m::kOnlyRectilinear},
        {R"("/X": [{"/U": "u:mm", "/C": 1}, {"/U": "u:mm", "/C": 2}], )" + d + ", " + a, m::kCompoundUnits},
        {x + R"(, "/Y": [{"/U": "u:mm", "/C": 2}], )" + d + ", " + a, m::kYNeedsCyx},
        {x + R"(, "/D": [{"/U": "u:cm", "/C": 1}], )" + a, m::kDifferentUnits},
        {R"("/X": [{"/U": "u:mm", "/C": 1, "/F": "/F"}], )" + d + ", " + a, m::kFractionalFormat},
        {x + R"(, "/D": [{"/U": "u:mm", "/C": 1, "/D": 3}], )" + a, m::kUnsupportedPrecision},
        {x + ", " + d + ", " + a, ""},
    };
    // The viewport's object as the saved file numbers it.
    const auto id = content::page_at(reopened(base), 0)->dict.get_array("VP")->at(0).as_reference();
    ASSERT_TRUE(id);
    for (const Case& c : cases) {
        const std::string json = R"({"qpdf": [{"jsonversion": 2}, {"obj:)" + id->to_string() +
                                 R"(": {"value": {"/Type": "/Viewport",
            "/BBox": [0, 0, 612, 792], "/Measure": {)" + c.measure + "}}}}]}";
        const cos::Document doc = reopened(updated_by_qpdf(dir, base, json));
        EXPECT_EQ(refusal_at(doc, {100, 100}), c.message) << c.measure;
    }

    // A VP by reference changes in place, and qpdf reads the result.
    const base::SharedBytes by_reference =
        saved(page_document("/VP 4 0 R", {"[" + viewport("[0 0 10 10]", kMeasureMm) + "]"}));
    cos::Document doc = reopened(by_reference);
    ASSERT_TRUE(add_viewport(doc, NewViewport{0, {100, 100, 200, 200}, "Detail", *scale_from_factor(2, "in", 3)}));
    const auto out = write_file(dir, "vp.pdf", saved(doc));
    const auto check = run_command("qpdf --check '" + out.string() + "'");
    EXPECT_EQ(check.status, 0) << check.output;
    const auto page = run_command("qpdf --show-object=3 '" + out.string() + "'");
    EXPECT_NE(page.output.find("/VP 4 0 R"), std::string::npos) << page.output;
    ASSERT_TRUE(have_tool("mutool"));
    const auto vp = run_command("mutool show '" + out.string() + "' pages/1/VP");
    for (const char* shown : {"/Name (Detail)", "/BBox [ 100 100 200 200 ]", "/U (in)", "/D 1000"})
        EXPECT_NE(vp.output.find(shown), std::string::npos) << shown << "\n" << vp.output;
    EXPECT_EQ(scale_at_point(reopened(read_file(out)), 0, {150, 150}, 1, "pt")->ratio, "1 pt = 2 in");
}

}  // namespace
}  // namespace zantorel::measure
