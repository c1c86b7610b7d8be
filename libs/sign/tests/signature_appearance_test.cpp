// The visible appearance of a signature widget: visibility, the WinAnsi refusal, the
// columns, the large name and the shrinking detail lines, read back from the content.
#include <gtest/gtest.h>

#include <cstdio>

#include "signing_identities.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::sign {
namespace {

using namespace zt_sign_test;

constexpr const char* kTime = "D:20240517140309+02'00'";

// One "/Helv S Tf 1 0 0 1 X Y Tm (TEXT) Tj" line of the content.
struct TextLine {
    double size = 0, x = 0, y = 0;
    std::string text;
};

struct Appearance {
    std::string content;
    cos::Dictionary dictionary;
    std::vector<TextLine> lines;
};

std::vector<TextLine> text_lines(const std::string& content) {
    std::vector<TextLine> lines;
    std::size_t at = 0;
    while ((at = content.find("/Helv ", at)) != std::string::npos) {
        const std::size_t end = content.find(" Tj\n", at);
        const std::string line = content.substr(at, end - at);
        TextLine parsed;
        int text_at = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "/Helv %lf Tf 1 0 0 1 %lf %lf Tm %n", &parsed.size, &parsed.x, &parsed.y,
                              &text_at),
                  3)
            << line;
        // A literal string without escapes in these tests.
        parsed.text = line.substr(static_cast<std::size_t>(text_at) + 1, line.size() - text_at - 2);
        lines.push_back(parsed);
        at = end;
    }
    return lines;
}

SignOptions options_with(std::optional<std::string> reason = std::nullopt) {
    SignOptions options;
    options.signing_time = kTime;
    options.reason = std::move(reason);
    return options;
}

SignResult<Appearance> appearance(const geom::Rect& box, const SignOptions& options,
                                  std::string_view name = "Jane Signer") {
    cos::Document document = cos::Document::create();
    auto stream = build_signature_appearance(document, box, name, signing_identity("p256").certificate, options);
    if (!stream) return std::unexpected(stream.error());
    auto data = stream->decoded_data();
    EXPECT_TRUE(data);
    Appearance out{base::to_string(*data), stream->dict, {}};
    out.lines = text_lines(out.content);
    return out;
}

std::string text_of(const cos::Object* object) {
    base::ByteVec out;
    if (object) cos::write_object(*object, out);
    return base::to_string(out);
}

TEST(SignatureAppearance, BoxesOfAPointOrLessAreInvisible) {
    SignOptions options = options_with("\xD0\x96");  // a Cyrillic reason, shown
    options.show_reason = true;
    for (const geom::Rect& box : {geom::Rect{0, 0, 0, 0}, geom::Rect{10, 10, 11, 60}, geom::Rect{50, 50, 10, 10}}) {
        const auto result = appearance(box, options);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(result->content, "");
        EXPECT_EQ(text_of(result->dictionary.get("Type")), "/XObject");
        EXPECT_EQ(text_of(result->dictionary.get("Subtype")), "/Form");
        EXPECT_EQ(text_of(result->dictionary.get("Resources")),
                  "<</Font <</Helv <</Type /Font/Subtype /Type1/BaseFont /Helvetica/Encoding /WinAnsiEncoding>>>>>>");
    }
    EXPECT_EQ(text_of(appearance({10, 10, 11, 60}, options)->dictionary.get("BBox")), "[0 0 1 50]");
    EXPECT_EQ(text_of(appearance({50, 50, 10, 10}, options)->dictionary.get("BBox")), "[0 0 0 0]");
}

TEST(SignatureAppearance, TextsWinAnsiCantDrawAreRefusedWhenShown) {
    const std::string cyrillic = "\xD0\x96";
    const auto refusal = [](std::string_view what) {
        return "not supported: the standard fonts can't draw \"\xD0\x96\" (U+0416) in " + std::string(what) +
               " of the visible signature; only Western European characters can be written there for now; sign "
               "without a visible appearance, or leave " +
               std::string(what) + " out of it";
    };
    struct Case {
        std::function<void(SignOptions&)> set;
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {[&](SignOptions& o) { o.reason = cyrillic; }, "Jane", ""},
        {[&](SignOptions& o) { o.reason = cyrillic, o.show_reason = true; }, "Jane", refusal("the reason")},
        {[&](SignOptions& o) { o.location = cyrillic, o.show_location = true; }, "Jane", refusal("the location")},
        {[&](SignOptions&) {}, cyrillic, refusal("the signer's name")},
        {[&](SignOptions& o) { o.show_name = false; }, cyrillic, ""},
        // Labels and the date are not tested; a tab is let through.
        {[&](SignOptions& o) { o.date_label = cyrillic, o.name_label = cyrillic; }, "Jane\tDoe", ""},
        // The name is tested before the reason.
        {[&](SignOptions& o) { o.reason = cyrillic, o.show_reason = true; }, cyrillic, refusal("the signer's name")},
    };
    for (const Case& c : cases) {
        SignOptions options = options_with();
        c.set(options);
        const auto result = appearance({0, 0, 200, 60}, options, c.name);
        EXPECT_EQ(result ? "" : result.error().message(), c.expected);
    }
    SignOptions subject = options_with();
    subject.show_subject = true;
    EXPECT_TRUE(appearance({0, 0, 200, 60}, subject));
}

TEST(SignatureAppearance, NameAndDetailColumns) {
    const auto result = appearance({100, 100, 300, 150}, options_with("Approved"));
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_TRUE(result->content.starts_with("BT\n0 g\n/Helv "));
    EXPECT_TRUE(result->content.ends_with(" Tj\nET\n"));
    EXPECT_EQ(text_of(result->dictionary.get("BBox")), "[0 0 200 50]");
    // Margin 3; the large name in the left half, the details from 103.
    std::vector<TextLine> name, details;
    for (const TextLine& line : result->lines) (line.x == 3 ? name : details).push_back(line);
    ASSERT_FALSE(name.empty());
    std::string joined;
    for (const TextLine& line : name) {
        EXPECT_LE(line.size, 20);  // 0.4 of the height
        EXPECT_GE(line.size, 4);
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    EXPECT_EQ(joined, "Jane Signer");
    ASSERT_FALSE(details.empty());
    joined.clear();
    const double size = details.front().size;
    EXPECT_NEAR(details.front().y, 50 - 3 - 0.9 * size, 0.01);
    for (std::size_t i = 0; i < details.size(); ++i) {
        EXPECT_EQ(details[i].x, 103);
        EXPECT_EQ(details[i].size, size);
        if (i > 0) { EXPECT_NEAR(details[i - 1].y - details[i].y, 1.15 * size, 0.02); }
        joined += (joined.empty() ? "" : " ") + details[i].text;
    }
    // The reason is hidden by default; the date is shown as the label and its text.
    EXPECT_EQ(joined, "Digitally signed by Jane Signer Date: 2024.05.17 14:03:09 +02'00'");
    EXPECT_TRUE(44 >= details.size() * size * 1.15 || size <= 3);
}

TEST(SignatureAppearance, LinesFollowTheSwitches) {
    SignOptions options = options_with("Approved");
    options.location = "Berlin";
    options.show_labels = false;
    options.show_name = true;
    options.show_reason = true;
    options.show_location = true;
    options.show_subject = true;
    const auto bare = appearance({0, 0, 600, 200}, options);
    ASSERT_TRUE(bare) << bare.error().message();
    std::vector<std::string> details;
    for (const TextLine& line : bare->lines)
        if (line.x != 6) details.push_back(line.text);
    EXPECT_EQ(details, (std::vector<std::string>{"Jane Signer", "Signer p256, Varnell Test, DE", "Approved", "Berlin",
                                                 "2024.05.17 14:03:09 +02'00'"}));

    // Without the name the details take the whole width from the margin.
    options.show_labels = true;
    options.show_name = false;
    options.show_subject = false;
    const auto no_name = appearance({0, 0, 400, 40}, options);
    ASSERT_TRUE(no_name);
    ASSERT_FALSE(no_name->lines.empty());
    for (const TextLine& line : no_name->lines) EXPECT_EQ(line.x, 2.4);
    EXPECT_EQ(no_name->lines.front().text, "Reason: Approved");
}

TEST(SignatureAppearance, SmallBoxesShrinkTheirText) {
    SignOptions options = options_with("A reason long enough to need several lines in a small box");
    options.show_reason = true;
    options.location = "Somewhere far away from here";
    options.show_location = true;
    const auto tiny = appearance({0, 0, 60, 30}, options, "Bartholomew Fitzgerald-Montgomery");
    ASSERT_TRUE(tiny) << tiny.error().message();
    bool large_name = false;
    for (const TextLine& line : tiny->lines) {
        if (line.x == 1.8) {
            large_name = true;
            EXPECT_EQ(line.size, 4);  // never below 4 points
        } else {
            // Shrunk by tenths until the size reaches 3 points, then written anyway.
            EXPECT_LE(line.size, 3);
            EXPECT_GT(line.size, 3 * 0.9 - 0.01);
        }
    }
    EXPECT_TRUE(large_name);
}

TEST(SignatureAppearance, GraphicsComeBeforeTheText) {
    SignOptions options = options_with();
    options.show_name = options.show_date = false;
    base::ByteVec rgba(10 * 10 * 4, 0);
    options.graphic = SignatureImage{10, 10, std::make_shared<const base::ByteVec>(std::move(rgba))};
    // No detail line: the picture takes the whole box inside the margins.
    const auto alone = appearance({0, 0, 100, 50}, options);
    ASSERT_TRUE(alone) << alone.error().message();
    EXPECT_EQ(alone->content, "q 44 0 0 44 28 3 cm /Im1 Do Q\nBT\n0 g\nET\n");
    const cos::Dictionary* resources = alone->dictionary.get_dictionary("Resources");
    ASSERT_TRUE(resources);
    ASSERT_TRUE(resources->get_dictionary("XObject"));
    EXPECT_TRUE(resources->get_dictionary("XObject")->get_reference("Im1"));
    EXPECT_EQ(resources->iter().front().first, "Font");

    // With details the picture takes the left half, the details the right.
    options.show_date = true;
    options.graphic = SignatureStrokes{{{{0, 0}, {10, 10}}}};
    const auto beside = appearance({0, 0, 100, 50}, options);
    ASSERT_TRUE(beside) << beside.error().message();
    EXPECT_TRUE(beside->content.starts_with("q 0 G "));
    EXPECT_LT(beside->content.find("S\nQ\n"), beside->content.find("BT\n0 g\n"));
    ASSERT_FALSE(beside->lines.empty());
    for (const TextLine& line : beside->lines) EXPECT_EQ(line.x, 53);
    EXPECT_FALSE(beside->dictionary.get_dictionary("Resources")->get_dictionary("XObject"));

    // The graphic's own refusals stop the appearance.
    options.graphic = SignatureOutlines{{{{0, 0}}}};
    const auto refused = appearance({0, 0, 100, 50}, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "the signature graphic has no outline that encloses anything");
}

}  // namespace
}  // namespace zantorel::sign
