#include <gtest/gtest.h>

#include <cmath>

#include "annot_fixture.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::annot {
namespace {

using testing::content_of;
using testing::dict;
using testing::parse;

std::string text_of(const cos::Object& object) { return cos::serialize_object_text(object); }
// PDF text as the writer writes it.
std::string pdf(std::string_view text) { return text_of(parse(text)); }

struct Drawn {
    cos::Stream stream;
    std::string content;

    std::string entry(std::string_view key) const {
        const cos::Object* value = stream.dict.get(key);
        return value ? text_of(*value) : std::string();
    }
    std::string resource(std::string_view key) const {
        const cos::Object* value = stream.dict.get_dictionary("Resources")->get(key);
        return value ? text_of(*value) : std::string();
    }
};

std::optional<Drawn> draw(const cos::Dictionary& d) {
    auto stream = build_appearance(d);
    if (!stream) return std::nullopt;
    std::string content = content_of(*stream);
    return Drawn{std::move(*stream), std::move(content)};
}
std::optional<Drawn> draw(std::string_view text) { return draw(dict(text)); }

Drawn drawn(std::string_view text) {
    auto d = draw(text);
    EXPECT_TRUE(d.has_value()) << text << ": " << try_build_appearance(dict(text)).error().reason;
    return d ? std::move(*d) : Drawn{};
}

TEST(AppearanceGenerator, CommonSteps) {
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [100 200 50 150] /C [1 0 0] >>").entry("BBox"), "[50 150 100 200]");

    const Drawn opaque = drawn("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /CA 1.5 >>");
    EXPECT_EQ(opaque.resource("ExtGState"), "");
    EXPECT_EQ(opaque.content.find("/GS0"), std::string::npos);
    const Drawn half = drawn("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /CA 0.5 >>");
    EXPECT_EQ(half.resource("ExtGState"), pdf("<</GS0<</Type/ExtGState/CA 0.5/ca 0.5>>>>"));
    EXPECT_TRUE(half.content.starts_with("/GS0 gs\n"));
    const Drawn none = drawn("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /CA -1 >>");
    EXPECT_EQ(none.resource("ExtGState"), pdf("<</GS0<</Type/ExtGState/CA 0/ca 0>>>>"));
    const Drawn highlight = drawn("<< /Subtype /Highlight /Rect [0 0 10 10] /C [1 1 0] /QuadPoints [0 10 10 10 0 0 10 0] >>");
    EXPECT_EQ(highlight.resource("ExtGState"), pdf("<</GS0<</Type/ExtGState/BM/Multiply/CA 1/ca 1>>>>"));
    EXPECT_TRUE(highlight.content.starts_with("/GS0 gs\n"));

    EXPECT_FALSE(draw("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0] >>"));
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 10 10] /C [] /IC [0 0 1] >>").content,
              drawn("<< /Subtype /Square /Rect [0 0 10 10] /IC [0 0 1] >>").content);
    EXPECT_NE(drawn("<< /Subtype /Square /Rect [0 0 10 10] /C [0.5] >>").content.find("0.5 0.5 0.5 RG\n"),
              std::string::npos);
    EXPECT_FALSE(draw("<< /Subtype /Square /Rect 5 0 R /C [1 0 0] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Square /Rect [0 0 10] /C [1 0 0] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /BE << /S /C >> >>"));
    EXPECT_TRUE(draw("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /BE << /S /C >> /Vertices [0 0 10 0 10 10] >>"));
    EXPECT_TRUE(draw("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /BE << /S /S >> >>"));
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [0 0 10 10] /Name /ZTDot /Measure << >> >>"));
    EXPECT_TRUE(draw("<< /Subtype /Line /Rect [0 0 10 10] /C [0 0 0] /L [0 0 10 10] /Measure << >> /ZTMeasureValue (3 m) >>"));
    EXPECT_FALSE(draw("<< /Subtype /Link /Rect [0 0 10 10] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Popup /Rect [0 0 10 10] >>"));
    EXPECT_FALSE(draw("<< /Rect [0 0 10 10] >>"));
    EXPECT_EQ(try_build_appearance(dict("<< /Subtype /Widget /Rect [0 0 1 1] >>")).error().reason,
              "Widget comments are not drawn");

    const Drawn form = drawn("<< /Subtype /Caret /Rect [0 0 10 10] >>");
    EXPECT_EQ(text_of(cos::Object::from_dictionary(form.stream.dict)),
              pdf("<< /Type /XObject /Subtype /Form /FormType 1 /BBox [0 0 10 10] /Resources << >> /Filter /FlateDecode >>"));
}

TEST(AppearanceGenerator, UndrawableText) {
    struct Case {
        std::string text;
        std::optional<UndrawableChar> found;
    };
    const Case cases[] = {
        {"<< /Subtype /FreeText /Contents <FEFF4E2D> >>", UndrawableChar{"the comment's text", U'\u4E2D'}},
        {"<< /Subtype /Square /Contents <FEFF4E2D> >>", std::nullopt},
        {"<< /Subtype /FreeText /Contents (caf\\351\tline\nnext) >>", std::nullopt},
        {"<< /Subtype /PolyLine /ZTMeasureValue <FEFF0033 2248> >>", UndrawableChar{"the measurement label", U'\u2248'}},
        {"<< /Subtype /Stamp /ZTStamp true /ZTByLine <FEFF263A> >>", UndrawableChar{"the stamp's \"By\" line", U'\u263A'}},
        {"<< /Subtype /Stamp /ZTByLine <FEFF263A> >>", std::nullopt},
        {"<< /Subtype /Redact /OverlayText <FEFF0410> >>", UndrawableChar{"the redaction's overlay text", U'\u0410'}},
        {"<< /Subtype /Redact /OverlayText /Name >>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(first_undrawable_char(dict(c.text)), c.found);
    }
}

TEST(MarkupAppearance, TextMarkup) {
    EXPECT_FALSE(draw("<< /Subtype /Highlight /Rect [0 0 10 10] /QuadPoints [0 10 10 10 0 0 10 0] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Highlight /Rect [0 0 10 10] /C [1 1 0] /QuadPoints [0 10 10 10 0 0 10 0 1 2 3 4] >>"));
    EXPECT_EQ(drawn("<< /Subtype /Highlight /Rect [0 0 10 30] /C [1 1 0] "
                    "/QuadPoints [0 10 10 10 0 0 10 0 0 30 10 30 0 20 10 20] >>")
                  .content,
              "/GS0 gs\n1 1 0 rg\n0 10 m 10 10 l 10 0 l 0 0 l h f\n1 1 0 rg\n0 30 m 10 30 l 10 20 l 0 20 l h f\n");

    const std::string quad10 = "/QuadPoints [0 10 50 10 0 0 50 0]";
    EXPECT_EQ(drawn("<< /Subtype /Underline /Rect [0 0 50 10] /C [0 0 1] " + quad10 + " >>").content,
              "0 0 1 RG\n0.7 w\n0 0.8 m 50 0.8 l S\n");
    EXPECT_EQ(drawn("<< /Subtype /StrikeOut /Rect [0 0 50 10] /C [0 0 1] " + quad10 + " >>").content,
              "0 0 1 RG\n0.7 w\n0 4.2 m 50 4.2 l S\n");
    EXPECT_NE(drawn("<< /Subtype /Underline /Rect [0 0 50 100] /C [0 0 1] /QuadPoints [0 100 50 100 0 0 50 0] >>")
                  .content.find("\n3 w\n"),
              std::string::npos);
    // 4 high, 3 wide: amplitude 0.75, step 1.5, two teeth, the zigzag starting at its upper peak.
    EXPECT_EQ(drawn("<< /Subtype /Squiggly /Rect [0 0 3 4] /C [0 1 0] /QuadPoints [0 4 3 4 0 0 3 0] >>").content,
              "0 1 0 RG\n0.5 w 1 j\n0 1.5 m\n1.5 0 l\n3 1.5 l\nS\n");
}

TEST(MarkupAppearance, Lines) {
    EXPECT_EQ(drawn("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /L [0 5 100 5] >>").content,
              "1 0 0 RG\n1 0 0 rg\n1 w 1 J 1 j\n0 5 m 100 5 l S\n[] 0 d\n");
    EXPECT_EQ(drawn("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /IC [0 0 1] /L [0 5 100 5] "
                    "/BS << /W 2 /S /D /D [4 2] >> /LE [/None /Square] >>")
                  .content,
              "1 0 0 RG\n0 0 1 rg\n2 w 1 J 1 j\n[4 2] 0 d\n0 5 m 100 5 l S\n[] 0 d\n94 -1 12 12 re h B\n");
    EXPECT_FALSE(draw("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /L [0 5 100 5] /LE [/OpenArrow] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /L [0 5 100 5] /LE [/OpenArrow /Arrow] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /L [0 5 100 5] /LE /OpenArrow >>"));
    EXPECT_FALSE(draw("<< /Subtype /Line /Rect [0 0 100 10] /L [0 5 100 5] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Line /Rect [0 0 100 10] /C [1 0 0] /L [0 5 100] >>"));

    // The measurement label: centred, 12 below the top, in Helvetica at 10.
    const Drawn measured = drawn("<< /Subtype /Line /Rect [0 0 100 40] /C [1 0 0] /L [0 5 100 5] /ZTMeasureValue (1 m) >>");
    EXPECT_TRUE(measured.content.ends_with("1 0 0 rg\nBT /Helv 10 Tf 41.665 28 Td (1 m) Tj ET\n")) << measured.content;
    EXPECT_EQ(measured.resource("Font"),
              pdf("<</Helv<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>"));
    const std::string base = "<< /Subtype /Line /Rect [0 0 100 40] /C [1 0 0] /L [0 5 100 5] /ZTMeasureValue (";
    EXPECT_EQ(drawn(base + std::string(257, '1') + ") >>").content.find("BT"), std::string::npos);
    EXPECT_NE(drawn(base + std::string(256, '1') + ") >>").content.find("BT"), std::string::npos);
    EXPECT_EQ(drawn(base.substr(0, base.size() - 1) + "/Name >>").content.find("BT"), std::string::npos);
}

TEST(MarkupAppearance, SquaresAndCircles) {
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 20 10] /IC [0 0 1] >>").content,
              "0 0 1 rg\n0.5 0.5 19 9 re\nf\n");
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 20 10] /C [1 0 0] /BS << /W 0 >> >>").content,
              "1 0 0 RG\n0 w\n0 0 20 10 re\nn\n");
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 20 10] /C [1 0 0] /IC [0 0 1] /BS << /W 2 >> >>").content,
              "0 0 1 rg\n1 0 0 RG\n2 w\n1 1 18 8 re\nB\n");
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 20 10] /C [1 0 0] /IC [0 0 1] /Border [0 0 0] >>").content,
              "0 0 1 rg\n1 0 0 RG\n0 w\n0 0 20 10 re\nf\n");
    EXPECT_EQ(drawn("<< /Subtype /Square /Rect [0 0 20 10] /CA 0.5 >>").content, "/GS0 gs\n");
    EXPECT_EQ(drawn("<< /Subtype /Circle /Rect [0 0 22 12] /C [1 0 0] >>").content,
              "1 0 0 RG\n1 w\n" + ellipse_path(0.5, 0.5, 21.5, 11.5) + "S\n");
}

TEST(MarkupAppearance, PolygonsCloudsAndConnectedLines) {
    EXPECT_EQ(drawn("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /IC [0 1 0] /Vertices [0 0 10 0 10 10] >>")
                  .content,
              "0 1 0 rg\n1 0 0 RG\n1 w 1 J 1 j\n0 0 m\n10 0 l\n10 10 l\nh\nB\n");
    const Drawn cloud = drawn("<< /Subtype /Polygon /Rect [0 0 100 100] /C [1 0 0] /BE << /S /C >> "
                              "/Vertices [0 0 100 0 100 100] >>");
    EXPECT_EQ(cloud.content, "1 0 0 RG\n1 w 1 J 1 j\n" + cloud_path({{0, 0}, {100, 0}, {100, 100}}, 7.5) + "S\n");
    const Drawn intense = drawn("<< /Subtype /Polygon /Rect [0 0 100 100] /C [1 0 0] /BE << /S /C /I 5 >> "
                                "/Vertices [0 0 100 0 100 100] >>");
    EXPECT_NE(intense.content.find(cloud_path({{0, 0}, {100, 0}, {100, 100}}, 15)), std::string::npos);
    EXPECT_FALSE(draw("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /Vertices [0 0 10] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /Vertices [0 0 10 0 10] >>"));

    EXPECT_FALSE(draw("<< /Subtype /PolyLine /Rect [0 0 10 10] /Vertices [0 0 10 0 10 10] /LE [/None /Slash] >>"));
    EXPECT_EQ(drawn("<< /Subtype /PolyLine /Rect [0 0 10 10] /Vertices [0 0 10 0 10 10] >>").content,
              "0 0 m\n10 0 l\n10 10 l\nn\n");
    EXPECT_EQ(drawn("<< /Subtype /PolyLine /Rect [0 0 10 10] /C [0 0 1] /IC [1 0 0] /Vertices [0 0 10 0 10 10] "
                    "/LE [/Square /None] >>")
                  .content,
              "0 0 1 RG\n1 w 1 J 1 j\n0 0 m\n10 0 l\n10 10 l\nS\n[] 0 d\n1 0 0 rg\n-4.5 -4.5 9 9 re h B\n");
    EXPECT_FALSE(draw("<< /Subtype /PolyLine /Rect [0 0 10 10] /C [0 0 1] /Vertices [0 0 10 0] /LE [/Square] >>"));
}

TEST(MarkupAppearance, InkCaretAndRedaction) {
    EXPECT_EQ(drawn("<< /Subtype /Ink /Rect [0 0 50 50] /C [0 0 1] /InkList [[10 20] [10 20 30] [1 2 3 4] []] >>").content,
              "0 0 1 RG\n1 w 1 J 1 j\n10 20 m\n10.01 20 l\nS\n10 20 m\n10.01 20 l\nS\n1 2 m\n3 4 l\nS\n");
    EXPECT_EQ(drawn("<< /Subtype /Ink /Rect [0 0 50 50] /C [0 0 1] /InkList [[0 0 6 0 12 6]] >>").content,
              "0 0 1 RG\n1 w 1 J 1 j\n0 0 m\n1 0 4 -1 6 0 c\n8 1 11 5 12 6 c\nS\n");
    EXPECT_FALSE(draw("<< /Subtype /Ink /Rect [0 0 50 50] /C [0 0 1] /InkList [[0 0 1 1] 7] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Ink /Rect [0 0 50 50] /InkList [[0 0 1 1]] >>"));

    EXPECT_EQ(drawn("<< /Subtype /Caret /Rect [0 0 10 20] >>").content,
              "0 0.47 0.84 rg\n0 0 m 4 4 5 15 5 20 c 5 15 6 4 10 0 c h f\n");
    EXPECT_EQ(drawn("<< /Subtype /Redact /Rect [0 0 10 10] /QuadPoints [0 10 10 10 0 0 10 0] >>").content,
              "0.89 0.13 0.13 RG\n1 w\n0 10 m 10 10 l 10 0 l 0 0 l h S\n");
    EXPECT_FALSE(draw("<< /Subtype /Redact /Rect [0 0 10 10] >>"));
}

TEST(StampAppearance, IconsAndMarks) {
    const Drawn note = drawn("<< /Subtype /Text /Rect [100 680 120 700] >>");
    EXPECT_EQ(note.entry("BBox"), "[0 0 20 20]");
    EXPECT_EQ(note.content, note_icon_content("Note", {1, 0.82, 0}));
    EXPECT_EQ(drawn("<< /Subtype /Text /Rect [0 0 300 300] /Name /Comment /C [0 1 0] >>").content,
              note_icon_content("Comment", {0, 1, 0}));
    const Drawn attachment = drawn("<< /Subtype /FileAttachment /Rect [0 0 10 20] /Name /paperclip >>");
    EXPECT_EQ(attachment.entry("BBox"), "[0 0 20 20]");
    EXPECT_EQ(attachment.content, attachment_icon_content("PushPin", {0, 0.47, 0.84}));

    const std::pair<std::string_view, std::string_view> lines[] = {
        {"[0 0 100 10]", "2 w"}, {"[0 0 100 1]", "1 w"}, {"[0 0 100 0.2]", "0.5 w"}};
    for (const auto& [rect, width] : lines)
        EXPECT_NE(drawn("<< /Subtype /Stamp /Name /ZTLine /Rect " + std::string(rect) + " >>").content.find(width),
                  std::string::npos);
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Name /ZTCross /Rect [0 0 100 50] /C [1 0 0] >>").content,
              "1 0 0 RG\n6 w 1 J\n18 9 m 82 41 l 18 41 m 82 9 l S\n");
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Name /ZTCheck /Rect [0 0 100 50] >>").content,
              "0 0 0 RG\n6 w 1 J 1 j\n15 25 m 40 10 l 88 42.5 l S\n");
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Name /ZTDot /Rect [0 0 20 10] >>").content,
              "0 0 0 rg\n" + ellipse_path(7, 2, 13, 8) + "f\n");
}

TEST(StampAppearance, OutlinesAndPictures) {
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Rect [10 10 110 60] /ZTOutline [[0 0 1 0] [0 0 1 0 1 1] 5 [0.5 (x) 0.5]] >>")
                  .content,
              "0 0 0 rg\n10 10 m\n110 10 l\n10 10 m\n110 10 l\n110 60 l\nh\n60 35 m\nf*\n");

    const Drawn image = drawn("<< /Subtype /Stamp /Rect [100 100 300 200] /ZTPicture 7 0 R /ZTPictureImage true >>");
    EXPECT_EQ(image.content, "q 200 0 0 100 100 100 cm /Pic Do Q\n");
    EXPECT_EQ(image.resource("XObject"), "<</Pic 7 0 R>>");
    EXPECT_EQ(image.entry("Matrix"), "");
    const Drawn form = drawn("<< /Subtype /Stamp /Rect [100 100 300 200] /ZTPicture 7 0 R /ZTPictureSize [400 200] >>");
    EXPECT_EQ(form.content, "q 0.5 0 0 0.5 100 100 cm /Pic Do Q\n");
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [100 100 300 200] /ZTPicture 7 0 R /ZTPictureSize [400 0] >>"));
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [100 100 300 200] /ZTPicture 7 0 R >>"));
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Rect [0 0 1 1] /ZTPicture 7 0 R /ZTPictureImage true /ZTPictureRotate 90 >>")
                  .entry("Matrix"),
              "[0 1 -1 0 0 0]");
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Rect [0 0 1 1] /ZTPicture 7 0 R /ZTPictureImage true /ZTPictureRotate 180 >>")
                  .entry("Matrix"),
              "[-1 0 0 -1 0 0]");
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Rect [0 0 1 1] /ZTPicture 7 0 R /ZTPictureImage true /ZTPictureRotate -90 >>")
                  .entry("Matrix"),
              "[0 -1 1 0 0 0]");
    EXPECT_EQ(drawn("<< /Subtype /Stamp /Rect [0 0 1 1] /ZTPicture 7 0 R /ZTPictureSize [1 1] /ZTPictureRotate 90 >>")
                  .entry("Matrix"),
              "");
}

TEST(StampAppearance, StandardStamps) {
    const std::string approved = "<< /Subtype /Stamp /Rect [10 20 110 60] /Name /Approved /ZTStamp true";
    EXPECT_NE(drawn(approved + " >>").content.find("BT\n0.13 0.55 0.13 rg\n"), std::string::npos);
    EXPECT_NE(drawn(approved + " /C [1 0 0] >>").content.find("BT\n1 0 0 rg\n"), std::string::npos);
    EXPECT_NE(drawn("<< /Subtype /Stamp /Rect [0 0 100 42] /Name /ZTDynRevised /ZTStamp true >>")
                  .content.find("BT\n0.1 0.3 0.7 rg\n"),
              std::string::npos);
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [10 20 110 60] /Name /Approved >>"));
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [10 20 110 60] /Name /Approved /ZTStamp (true) >>"));
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [10 20 110 60] /Name /Unknown /ZTStamp true >>"));
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [10 20 110 60] >>"));

    const Drawn upright = drawn(approved + " >>");
    EXPECT_EQ(upright.entry("BBox"), "[10 20 110 60]");
    EXPECT_EQ(upright.entry("Matrix"), "");
    const Drawn quarter = drawn(approved + " /ZTStampRotate 90 >>");
    EXPECT_EQ(quarter.entry("BBox"), "[0 0 40 100]");
    EXPECT_EQ(quarter.entry("Matrix"), "[0 1 -1 0 110 20]");
    const Drawn half = drawn(approved + " /ZTStampRotate 180 >>");
    EXPECT_EQ(half.entry("BBox"), "[0 0 100 40]");
    EXPECT_EQ(half.entry("Matrix"), "[-1 0 0 -1 110 60]");
    EXPECT_EQ(drawn(approved + " /ZTStampRotate 270 >>").entry("Matrix"), "[0 -1 1 0 10 60]");
    EXPECT_FALSE(draw("<< /Subtype /Stamp /Rect [10 20 110 20.5] /Name /Approved /ZTStamp true /ZTStampRotate 90 >>"));
    EXPECT_TRUE(draw("<< /Subtype /Stamp /Rect [10 20 110 20.5] /Name /Approved /ZTStamp true >>"));

    // A translucent stamp keeps its ExtGState and writes its own transparency line.
    const Drawn faint = drawn(approved + " /CA 0.5 /ZTByLine (Bob) >>");
    EXPECT_TRUE(faint.content.starts_with("/GS0 gs\n0.896"));
    EXPECT_EQ(faint.content.find("/GS0 gs", 1), std::string::npos);
    EXPECT_NE(faint.resource("ExtGState"), "");
    EXPECT_NE(faint.content.find("(Bob) Tj"), std::string::npos);
}

TEST(FreeTextAppearance, BoxesBordersAndText) {
    EXPECT_EQ(drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (Hi) /DA (0 0 1 rg /Helv 10 Tf) >>").content,
              "0 0 100 50 re W n\nBT\n/Helv 10 Tf\n0 0 1 rg\n1 0 0 1 2 39 Tm (Hi) Tj\nET\n");
    EXPECT_EQ(drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (Hi) /C [1 1 0.5] /BS << /W 1 >> >>").content,
              "1 1 0.5 rg\n0 0 100 50 re f\n0 0 0 RG\n1 w\n0.5 0.5 99 49 re S\n[] 0 d\n"
              "0 0 100 50 re W n\nBT\n/Helv 12 Tf\n0 0 0 rg\n1 0 0 1 3 36.2 Tm (Hi) Tj\nET\n");
    EXPECT_NE(drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Border [0 0 2] /BS << /W 1 /S /D >> >>")
                  .content.find("0 0 0 RG\n1 w\n[3] 0 d\n0.5 0.5 99 49 re S\n[] 0 d\n"),
              std::string::npos);
    const Drawn fonts = drawn("<< /Subtype /FreeText /Rect [0 0 100 50] >>");
    EXPECT_EQ(fonts.resource("Font"),
              pdf("<</Helv<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>"));

    // 50 high at 12 points: baselines at 37.2, 22.8, 8.4 and -6; the next (-20.4) stops the loop.
    const std::string lines = drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (a\nb\nc\nd\ne\nf) >>").content;
    EXPECT_NE(lines.find("1 0 0 1 2 37.2 Tm (a) Tj\n1 0 0 1 2 22.8 Tm (b) Tj\n1 0 0 1 2 8.4 Tm (c) Tj\n"
                         "1 0 0 1 2 -6 Tm (d) Tj\nET\n"),
              std::string::npos)
        << lines;

    // "Hi" is 11.328 wide at 12 points; the usable width is 96.
    const std::string centred = drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (Hi) /Q 1 >>").content;
    EXPECT_NE(centred.find("1 0 0 1 44.336 37.2 Tm (Hi) Tj"), std::string::npos) << centred;
    const std::string right = drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (Hi) /Q 2 >>").content;
    EXPECT_NE(right.find("1 0 0 1 86.672 37.2 Tm (Hi) Tj"), std::string::npos) << right;
    const std::string left = drawn("<< /Subtype /FreeText /Rect [0 0 100 50] /Contents (Hi) /Q 3 >>").content;
    EXPECT_NE(left.find("1 0 0 1 2 37.2 Tm (Hi) Tj"), std::string::npos);

    // 3 wide: the usable width is 1, so every word stands on a line of its own.
    const std::string narrow = drawn("<< /Subtype /FreeText /Rect [0 0 3 200] /Contents (a b c) >>").content;
    EXPECT_NE(narrow.find("1 0 0 1 2 187.2 Tm (a) Tj\n1 0 0 1 2 172.8 Tm (b) Tj\n1 0 0 1 2 158.4 Tm (c) Tj\n"), std::string::npos)
        << narrow;
    // What WinAnsi lacks comes out as "?"; parentheses are escaped.
    EXPECT_NE(drawn("<< /Subtype /FreeText /Rect [0 0 300 50] /Contents <FEFF0028 4E2D 0029> >>").content.find("(\\(?\\))"),
              std::string::npos);
}

TEST(FreeTextAppearance, Callouts) {
    const std::string base = "<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] /RD [5 5 5 5]";
    EXPECT_FALSE(draw(base + " /LE /Arrow >>"));
    const std::string arrow = drawn(base + " /LE /OpenArrow >>").content;
    EXPECT_TRUE(arrow.starts_with("0 0 0 RG\n1 1 1 rg\n0.5 w 1 J 1 j\n10 10 m\n50 50 l\nS\n"
                                  "11.941 17.244 m 10 10 l 17.244 11.941 l S\n5 5 90 90 re W n\n"))
        << arrow;
    // Without C the closed ending is filled white and the box has no background.
    const std::string closed = drawn(base + " /LE /ClosedArrow >>").content;
    EXPECT_NE(closed.find("1 1 1 rg\n0.5 w"), std::string::npos);
    EXPECT_NE(closed.find("h B\n5 5 90 90 re W n\n"), std::string::npos) << closed;
    const std::string coloured = drawn(base + " /LE /ClosedArrow /C [1 1 0] >>").content;
    EXPECT_NE(coloured.find("1 1 0 rg\n5 5 90 90 re f\n"), std::string::npos) << coloured;

    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50 60] /RD [5 5 5 5] >>"));
    EXPECT_NE(drawn("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50 60 60] /RD [5 5 5 5] >>")
                  .content.find("10 10 m\n50 50 l\n60 60 l\nS\n"),
              std::string::npos);
    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] >>"));
    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] /RD [5 -5 5 5] >>"));
    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] /RD [50 5 49.5 5] >>"));
    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] /RD [5 5 5 5] /LE (None) >>"));
    EXPECT_FALSE(draw("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 (x) 50] /RD [5 5 5 5] >>"));
}

// Non-finite numbers never reach the content: the comment gets no appearance.
TEST(AppearanceHazards, NonFiniteNumbersGiveNoAppearance) {
    struct Case {
        std::string base;
        std::string key;
        std::vector<double> values;
    };
    const double inf = INFINITY, nan = NAN;
    const Case cases[] = {
        {"<< /Subtype /Square /C [1 0 0] >>", "Rect", {0, 0, inf, 10}},
        {"<< /Subtype /Square /Rect [0 0 10 10] >>", "C", {1, nan, 0}},
        {"<< /Subtype /Square /Rect [0 0 10 10] >>", "C", {0, 0, 0, inf}},
        {"<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] >>", "IC", {0, inf, 0}},
        {"<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] >>", "Border", {0, 0, inf}},
        {"<< /Subtype /Highlight /Rect [0 0 10 10] /C [1 0 0] >>", "QuadPoints", {0, 10, 10, 10, 0, 0, nan, 0}},
        {"<< /Subtype /Redact /Rect [0 0 10 10] >>", "QuadPoints", {0, 10, 10, 10, 0, 0, inf, 0}},
        {"<< /Subtype /Line /Rect [0 0 10 10] /C [1 0 0] >>", "L", {0, 0, inf, 10}},
        {"<< /Subtype /Line /Rect [0 0 10 10] /C [1 0 0] /L [0 0 10 10] >>", "IC", {nan, 0, 0}},
        {"<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] >>", "Vertices", {0, 0, 10, 0, 10, nan}},
        {"<< /Subtype /FreeText /Rect [0 0 100 100] /RD [5 5 5 5] >>", "CL", {10, 10, inf, 50}},
        {"<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 50 50] >>", "RD", {5, 5, inf, 5}},
        {"<< /Subtype /Stamp /Rect [0 0 10 10] /ZTPicture 7 0 R >>", "ZTPictureSize", {inf, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " " + c.key);
        cos::Dictionary d = dict(c.base);
        cos::Array values;
        for (double v : c.values) values.push_back(cos::Object::real(v));
        d.set(c.key, cos::Object::array(values));
        EXPECT_FALSE(build_appearance(d));
    }
    cos::Dictionary ink = dict("<< /Subtype /Ink /Rect [0 0 10 10] /C [1 0 0] >>");
    ink.set("InkList", cos::Object::array({cos::Object::array({cos::Object::real(0), cos::Object::real(nan)})}));
    EXPECT_FALSE(build_appearance(ink));
    cos::Dictionary wide = dict("<< /Subtype /Square /Rect [0 0 10 10] /C [1 0 0] >>");
    cos::Dictionary bs;
    bs.set("W", cos::Object::real(inf));
    wide.set("BS", cos::Object::from_dictionary(bs));
    EXPECT_FALSE(build_appearance(wide));
    cos::Dictionary cloud = dict("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /Vertices [0 0 10 0 10 10] >>");
    cos::Dictionary be = dict("<< /S /C >>");
    be.set("I", cos::Object::real(nan));
    cloud.set("BE", cos::Object::from_dictionary(be));
    EXPECT_FALSE(build_appearance(cloud));
}

TEST(AppearanceHazards, OneAppearanceHoldsAtMost16MiB) {
    // 3000 quadrilaterals, each 1e6 wide: squiggles of 10,000 teeth each would make
    // about a gigabyte of content.
    cos::Array quads;
    for (int i = 0; i < 3000; ++i)
        for (double v : {0.0, 4.0, 1e6, 4.0, 0.0, 0.0, 1e6, 0.0}) quads.push_back(cos::Object::real(v));
    cos::Dictionary squiggly = dict("<< /Subtype /Squiggly /Rect [0 0 1000000 4] /C [1 0 0] >>");
    squiggly.set("QuadPoints", cos::Object::array(quads));
    const auto refused = try_build_appearance(squiggly);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().reason, "the appearance would hold more than 16777216 bytes");

    cos::Array vertices;
    for (int i = 0; i < 2000; ++i)
        for (double v : {0.0, 0.0, 1e9, 1e9}) vertices.push_back(cos::Object::real(v));
    cos::Dictionary cloud = dict("<< /Subtype /Polygon /Rect [0 0 10 10] /C [1 0 0] /BE << /S /C >> >>");
    cloud.set("Vertices", cos::Object::array(vertices));
    EXPECT_FALSE(build_appearance(cloud));

    // A few such quadrilaterals stay well within the bound.
    quads.resize(8 * 3);
    squiggly.set("QuadPoints", cos::Object::array(quads));
    EXPECT_TRUE(build_appearance(squiggly));
}

}  // namespace
}  // namespace zantorel::annot
