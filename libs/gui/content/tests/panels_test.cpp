#include <gtest/gtest.h>

#include "zantorel/gui/content/panels.hpp"

namespace zantorel::gui::content_ui {
namespace {

engine::AddedImage image(engine::Rect rect) { return engine::AddedImage::make(rect, cos::ObjectId{9, 0}); }

TEST(ImageTurns, SwapWidthAndHeightAboutTheCentre) {
    const engine::AddedImage start = image({100, 100, 400, 300});
    engine::AddedImage turned_once = turned(start, true);
    EXPECT_EQ(turned_once.quarter_turns, 1);
    EXPECT_EQ(turned_once.rect, (engine::Rect{150, 50, 350, 350}));
    EXPECT_EQ(turned(start, false).quarter_turns, 3);
    EXPECT_EQ(turned(start, false).rect, turned_once.rect);
    engine::AddedImage round = start;
    for (int i = 0; i < 4; ++i) round = turned(round, true);
    EXPECT_EQ(round, start);
    const engine::AddedImage square = image({0, 0, 50, 50});
    EXPECT_EQ(turned(square, true).rect, square.rect);
    const engine::AddedImage flipped_h = flipped(start, true);
    EXPECT_TRUE(flipped_h.flip_h);
    EXPECT_FALSE(flipped_h.flip_v);
    EXPECT_EQ(flipped_h.rect, start.rect);
}

TEST(ImageCrop, ShowsWholePercentAndCommitsOnlyAChange) {
    engine::AddedImage cropped = image({0, 0, 10, 10});
    cropped.crop = {0.12345, 0, 0, 0};
    EXPECT_EQ(crop_fields(cropped), (std::array<double, 4>{12, 0, 0, 0}));
    std::array<double, 4> fields = crop_fields(cropped);
    fields[3] = 5;
    const std::optional<engine::AddedImage> answer = committed_crop(cropped, fields);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->crop, (std::array<double, 4>{0.12, 0, 0, 0.05}));
    // L 10 of an uncropped image.
    const engine::AddedImage plain = image({0, 0, 10, 10});
    EXPECT_EQ(committed_crop(plain, {10, 0, 0, 0})->crop, (std::array<double, 4>{0.1, 0, 0, 0}));
    // Whole percentages committed unchanged: no answer.
    engine::AddedImage whole = plain;
    whole.crop = {0.2, 0, 0.1, 0};
    EXPECT_FALSE(committed_crop(whole, crop_fields(whole)));
    EXPECT_EQ(clamp_crop_field(-3), 0);
    EXPECT_EQ(clamp_crop_field(60), 45);
}

TEST(TextFormat, AnswersOnlyAChangedStyle) {
    engine::AddedText text;
    text.text = "Hi";
    text.size = 12;
    engine::AddedText same = text;
    same.size = 12;
    EXPECT_FALSE(format_answer(text, same));
    engine::AddedText coloured = text;
    coloured.color = {1, 0, 0};
    const std::optional<engine::AddedText> answer = format_answer(text, coloured);
    ASSERT_TRUE(answer);
    engine::AddedText back = *answer;
    back.color = text.color;
    EXPECT_EQ(back, text);
    EXPECT_EQ(size_label(12), "12 pt");
    EXPECT_EQ(size_label(10.5), "10.5 pt");
}

TEST(UndrawableReport, NamesTheCharacterAndChoosesTheWording) {
    EXPECT_EQ(code_point_text(U'\u00e9'), "U+00E9");
    EXPECT_EQ(code_point_text(U'\U0001F600'), "U+1F600");
    engine::UndrawnNotice comment{std::nullopt, 0, U'\U0001F600', false};
    EXPECT_EQ(undrawable_report_message(comment),
              "The fonts Zantorel writes with can't draw “\U0001F600” (U+1F600), so it shows as ? in every PDF "
              "viewer. The text is saved.");
    engine::UndrawnNotice redrawn{"name", 0, U'\u0416', true};
    EXPECT_EQ(undrawable_report_message(redrawn),
              "This field's font can't draw “Ж” (U+0416), so Zantorel shows ? in its place. The value is saved, "
              "and other PDF viewers redraw the field from it.");
    // A field other viewers don't redraw is told like other text.
    engine::UndrawnNotice kept{"name", 0, U'\u0416', false};
    EXPECT_NE(undrawable_report_message(kept).find("The fonts Zantorel writes with"), std::string::npos);
}

}  // namespace
}  // namespace zantorel::gui::content_ui
