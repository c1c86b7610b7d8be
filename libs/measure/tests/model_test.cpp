// Scales, number formats and measure dictionaries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "measure_fixture.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/measure/messages.hpp"
#include "zantorel/measure/model.hpp"

namespace zantorel::measure {
namespace {

using namespace testing;
namespace m = messages;

std::string refusal(const MeasureResult<void>& r) { return r ? "" : r.error().message(); }
template <class T>
std::string refusal(const MeasureResult<T>& r) {
    return r ? "" : r.error().message();
}

TEST(MeasureScale, ValidationChecksInItsOrder) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        MeasureScale scale;
        std::string_view message;  // empty: valid
    };
    const MeasureScale ok = mm_scale();
    auto with = [&](auto change) {
        MeasureScale s = ok;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"plain", ok, ""},
        {"least factor", with([](MeasureScale& s) { s.x = s.y = s.distance_factor = s.area_factor = 1e-12; }), ""},
        {"largest factor", with([](MeasureScale& s) { s.x = s.y = s.distance_factor = s.area_factor = 1e12; }), ""},
        {"factor too small", with([](MeasureScale& s) { s.x = 0.999e-12; }), m::kScaleFactors},
        {"NaN y", with([](MeasureScale& s) { s.y = nan; }), m::kScaleFactors},
        {"infinite area factor", with([](MeasureScale& s) { s.area_factor = INFINITY; }), m::kScaleFactors},
        {"negative distance factor", with([](MeasureScale& s) { s.distance_factor = -1; }), m::kScaleFactors},
        {"precision 6", with([](MeasureScale& s) { s.precision = 6; }), ""},
        {"precision 7", with([](MeasureScale& s) { s.precision = 7; }), m::kPrecision},
        {"one space", with([](MeasureScale& s) { s.distance_unit = " "; }), m::kUnitLabels},
        {"empty area unit", with([](MeasureScale& s) { s.area_unit = ""; }), m::kUnitLabels},
        {"micro metre", with([](MeasureScale& s) { s.distance_unit = "\u00b5m"; }), ""},
        {"a tab", with([](MeasureScale& s) { s.distance_unit = "m\tm"; }), m::kUnitLabels},
        {"C1 control", with([](MeasureScale& s) { s.area_unit = "m\u0085"; }), m::kUnitLabels},
        {"24 characters", with([](MeasureScale& s) { s.distance_unit = std::string(24, 'u'); }), ""},
        {"25 characters", with([](MeasureScale& s) { s.distance_unit = std::string(25, 'u'); }), m::kUnitLabels},
        {"24 two-byte characters", with([](MeasureScale& s) {
             s.distance_unit.clear();
             for (int i = 0; i < 24; ++i) s.distance_unit += "\u00e9";
         }), ""},
        {"empty ratio", with([](MeasureScale& s) { s.ratio.clear(); }), ""},
        {"ratio of 256 bytes", with([](MeasureScale& s) { s.ratio = std::string(256, 'r'); }), ""},
        {"ratio of 257 bytes", with([](MeasureScale& s) { s.ratio = std::string(257, 'r'); }), m::kScaleRatio},
        {"ratio with a line break", with([](MeasureScale& s) { s.ratio = "1\n2"; }), m::kScaleRatio},
        // The first failing rule decides.
        {"factor before precision", with([](MeasureScale& s) { s.x = 0; s.precision = 9; }), m::kScaleFactors},
        {"precision before units", with([](MeasureScale& s) { s.precision = 9; s.distance_unit = ""; }), m::kPrecision},
        {"units before ratio", with([](MeasureScale& s) { s.area_unit = ""; s.ratio = "\x01"; }), m::kUnitLabels},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(validate_scale(c.scale)), c.message) << c.what;
}

TEST(MeasureScale, FromFactorWritesTheRatioInShortestDigits) {
    auto half = scale_from_factor(0.5, "mm", 2);
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, (MeasureScale{"mm", "mm^2", "1 pt = 0.5 mm", 0.5, 0.5, 1.0, 1.0, 2}));
    EXPECT_EQ(scale_from_factor(2, "in", 0)->ratio, "1 pt = 2 in");
    EXPECT_EQ(scale_from_factor(1.0 / 72 * 25.4, "mm", 2)->ratio, "1 pt = 0.35277777777777775 mm");
    EXPECT_EQ(scale_from_factor(1e-12, "mm", 2)->ratio, "1 pt = 0.000000000001 mm");
    EXPECT_EQ(scale_from_factor(1e12, "mm", 2)->ratio, "1 pt = 1000000000000 mm");
    // The area label is two characters longer, so units stop at 22 characters.
    EXPECT_TRUE(scale_from_factor(1, std::string(22, 'u'), 2));
    EXPECT_EQ(refusal(scale_from_factor(1, std::string(23, 'u'), 2)), m::kUnitLabels);
    EXPECT_EQ(refusal(scale_from_factor(0, "mm", 2)), m::kScaleFactors);
    EXPECT_EQ(refusal(scale_from_factor(1, "mm", 7)), m::kPrecision);
}

TEST(MeasureScale, CalibrationFromTwoPoints) {
    auto s = calibrate_scale({0, 0}, {100, 0}, 5, "m", 1);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->x, 0.05);
    EXPECT_EQ(s->ratio, "1 pt = 0.05 m");
    // A positive subnormal passes the distance rule; its factor is too small.
    EXPECT_EQ(refusal(calibrate_scale({0, 0}, {3, 4}, std::numeric_limits<double>::denorm_min(), "m", 1)),
              m::kScaleFactors);
    for (const double bad : {0.0, -1.0, double(INFINITY), double(NAN)})
        EXPECT_EQ(refusal(calibrate_scale({0, 0}, {100, 0}, bad, "m", 1)), m::kCalibrationDistance) << bad;
    EXPECT_EQ(refusal(calibrate_scale({0, 0}, {1e-7, 0}, 5, "m", 1)), m::kCalibrationPoints);
    EXPECT_EQ(refusal(calibrate_scale({0, 0}, {2e9, 0}, 5, "m", 1)), m::kGeometry);
    // The points come first, then the distance.
    EXPECT_EQ(refusal(calibrate_scale({NAN, 0}, {1, 0}, -1, "m", 1)), m::kGeometry);
    EXPECT_EQ(refusal(calibrate_scale({0, 0}, {0, 0}, -1, "m", 1)), m::kCalibrationDistance);
}

TEST(NumberFormats, WrittenWithTheirKeysInOrder) {
    EXPECT_EQ(cos::serialize_object_text(write_number_format("mm", 0.5, 3)),
              "[<</Type /NumberFormat/U (mm)/C 0.5/F /D/D 1000/FD true/SS ()>>]");
    EXPECT_EQ(cos::serialize_object_text(write_number_format("ft", 2, 0)),
              "[<</Type /NumberFormat/U (ft)/C 2/F /R/FD true/SS ()>>]");
}

TEST(NumberFormats, ReadWithTheirDefaultsAndRefusals) {
    cos::Document doc = page_document("", {"[<< /C 4 /U (in) >>]", "<< /C 1 /D 10 /U (x) >>"});
    struct Case {
        const char* measure;
        std::string_view message;
        NumberFormat format;
    };
    const Case cases[] = {
        {"<< /X [<< /U (mm) /C 0.5 >>] >>", "", {"mm", 0.5, 2}},  // F and D missing: two decimals
        {"<< /X [<< /U (mm) /C 0.5 /F /R /D 1000 >>] >>", "", {"mm", 0.5, 0}},
        {"<< /X [<< /U (mm) /C 1 /F /D /D 1000000.0 >>] >>", "", {"mm", 1, 6}},
        {"<< /X [<< /U (mm) /C 1 /F (D) /D 1 >>] >>", "", {"mm", 1, 0}},  // F not a name reads as D
        {"<< /X 4 0 R >>", "", {"in", 4, 2}},                            // the array by reference
        {"<< /X [5 0 R] >>", "", {"x", 1, 1}},                           // its entry by reference
        {"<< /X [<< /C 1 /U 5 0 R >>] >>", "", {"", 1, 2}},              // U only as a direct string
        {"<< /X [<< /C 1 /U <FEFF00B5006D> >>] >>", "", {"\u00b5m", 1, 2}},
        {"<< >>", m::kNoNumberFormat, {}},
        {"<< /X << /C 1 >> >>", m::kInvalidNumberFormat, {}},
        {"<< /X [] >>", m::kCompoundUnits, {}},
        {"<< /X [<< /C 1 >> << /C 2 >>] >>", m::kCompoundUnits, {}},
        {"<< /X [/D] >>", m::kInvalidNumberFormatDictionary, {}},
        {"<< /X [<< /C 1 /D 3 >>] >>", m::kUnsupportedPrecision, {}},
        {"<< /X [<< /C 1 /D 10.5 >>] >>", "", {"", 1, 2}},  // not an integer: the default
        {"<< /X [<< /C 1 /F /F >>] >>", m::kFractionalFormat, {}},
        {"<< /X [<< /C 1 /F /T >>] >>", m::kFractionalFormat, {}},
        {"<< /X [<< /U (mm) >>] >>", m::kMissingFactor, {}},
        {"<< /X [<< /C (1) >>] >>", m::kMissingFactor, {}},
    };
    for (const Case& c : cases) {
        auto format = read_number_format(doc, dict(c.measure), "X");
        EXPECT_EQ(refusal(format), c.message) << c.measure;
        if (format && c.message.empty()) { EXPECT_EQ(*format, c.format) << c.measure; }
    }
}

TEST(MeasureDictionary, WrittenAndReadBackToTheSameScale) {
    const MeasureScale same{"mm", "mm^2", "1 pt = 0.5 mm", 0.5, 0.5, 1, 1, 3};
    auto written = write_measure_dictionary(same);
    ASSERT_TRUE(written);
    EXPECT_EQ(cos::serialize_object_text(cos::Object::from_dictionary(*written)),
              "<</Type /Measure/Subtype /RL/R (1 pt = 0.5 mm)"
              "/X [<</Type /NumberFormat/U (mm)/C 0.5/F /D/D 1000/FD true/SS ()>>]"
              "/D [<</Type /NumberFormat/U (mm)/C 1/F /D/D 1000/FD true/SS ()>>]"
              "/A [<</Type /NumberFormat/U (mm^2)/C 1/F /D/D 1000/FD true/SS ()>>]>>");
    const MeasureScale different{"\u00b5m", "\u00b5m\u00b2", "", 0.125, 3.75, 2.5, 0.1, 0};
    auto skewed = write_measure_dictionary(different);
    ASSERT_TRUE(skewed);
    EXPECT_EQ(cos::serialize_object_text(*skewed->get("Y")),
              "[<</Type /NumberFormat/U <FEFF00B5006D>/C 3.75/F /R/FD true/SS ()>>]");
    EXPECT_EQ(skewed->get("CYX")->as_f64(), 1.0);
    EXPECT_EQ(refusal(write_measure_dictionary(MeasureScale{})), m::kUnitLabels);

    // Through a saved and reopened file too (the page keeps the two reachable).
    cos::Document doc = page_document("/ZTKeep [4 0 R 5 0 R]");
    doc.set_object(4, 0, cos::Object::from_dictionary(*written));
    doc.set_object(5, 0, cos::Object::from_dictionary(*skewed));
    const cos::Document again = reopened(saved(doc));
    EXPECT_EQ(read_measure_dictionary(again, cos::Object::reference(4, 0)), same);
    EXPECT_EQ(read_measure_dictionary(again, cos::Object::reference(5, 0)), different);
}

TEST(MeasureDictionary, RefusesWhatItDoesNotSupport) {
    const cos::Document doc = page_document("");
    const std::string x = "/X [<< /U (mm) /C 0.5 >>]", d = "/D [<< /U (mm) /C 1 >>]", a = "/A [<< /U (mm2) /C 1 >>]";
    struct Case {
        std::string measure;
        std::string_view message;
    };
    const Case cases[] = {
        {"<< " + x + d + a + " >>", ""},  // no Subtype
        {"<< /Subtype /RL " + x + d + a + " >>", ""},
        {"<< /Subtype /GEO " + x + d + a + " >>", m::kOnlyRectilinear},
        {"<< /Subtype (RL) " + x + d + a + " >>", m::kOnlyRectilinear},
        {"<< " + d + a + " >>", m::kNoNumberFormat},
        {"<< /X [<< /U (mm) /C 1 >> << /U (mm) /C 2 >>] " + d + a + " >>", m::kCompoundUnits},
        {"<< " + x + " /Y [<< /U (mm) /C 2 >>] " + d + a + " >>", m::kYNeedsCyx},
        {"<< " + x + " /Y [<< /U (mm) /C 2 >>] /CYX (1) " + d + a + " >>", m::kYNeedsCyx},
        {"<< " + x + " /Y 7 " + d + a + " >>", m::kInvalidNumberFormat},  // Y present whatever its value
        {"<< " + x + " /D [<< /U (cm) /C 1 >>] " + a + " >>", m::kDifferentUnits},
        {"<< " + x + " /D [<< /U (mm) /C 1 /D 3 >>] " + a + " >>", m::kUnsupportedPrecision},
        {"<< " + x + " /D [<< /U (mm) /C 1 /F /F >>] " + a + " >>", m::kFractionalFormat},
        {"<< " + x + d + " >>", m::kNoNumberFormat},
        {"<< /X [<< /U (mm) /C 0 >>] " + d + a + " >>", m::kScaleFactors},
        {"<< /X [<< /U ( ) /C 1 >>] /D [<< /U ( ) /C 1 >>] " + a + " >>", m::kUnitLabels},
        {"<< /R (a\\nb) " + x + d + a + " >>", m::kScaleRatio},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(read_measure_dictionary(doc, parse(c.measure))), c.message) << c.measure;
    EXPECT_EQ(refusal(read_measure_dictionary(doc, parse("[1 2]"))), m::kInvalidMeasure);

    // With Y factor 2 and CYX 0.5, y is 1; the precision is D's.
    auto skewed = read_measure_dictionary(
        doc, parse("<< /X [<< /U (mm) /C 0.5 /D 10 >>] /Y [<< /U (ft) /C 2 /F /F >>] /CYX 0.5 "
                   "/D [<< /U (mm) /C 1 /D 1000 >>] /A [<< /U (mm2) /C 1 /F /R >>] /R (r) >>"));
    ASSERT_FALSE(skewed);  // Y's own format must still be valid
    skewed = read_measure_dictionary(
        doc, parse("<< /X [<< /U (mm) /C 0.5 /D 10 >>] /Y [<< /U (ft) /C 2 >>] /CYX 0.5 "
                   "/D [<< /U (mm) /C 1 /D 1000 >>] /A [<< /U (mm2) /C 1 /F /R >>] /R (r) >>"));
    ASSERT_TRUE(skewed) << skewed.error();
    EXPECT_EQ(*skewed, (MeasureScale{"mm", "mm2", "r", 0.5, 1, 1, 1, 3}));
}

TEST(MeasureError, CarriesTheCommentLayersMessage) {
    const MeasureError annot = annot::AnnotError::page_missing(2);
    EXPECT_EQ(annot.kind(), MeasureError::Kind::Annot);
    EXPECT_EQ(annot.message(), "page 3 does not exist");
    const MeasureError cos_error = MeasureError::from_cos(cos::CosError::not_dictionary({7, 0}));
    EXPECT_EQ(cos_error.kind(), MeasureError::Kind::Message);
    EXPECT_EQ(cos_error.message(), cos::CosError::not_dictionary({7, 0}).message());
    EXPECT_TRUE(has_control_character("a\u009fb"));
    EXPECT_FALSE(has_control_character("\u00a0\u2028"));
}

}  // namespace
}  // namespace zantorel::measure
