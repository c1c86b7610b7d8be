// What a click of each Fill & Sign tool places: marks and lines by their sizes, the
// text box and the commit of the one it replaces, today's date or its refusal, and the
// saved signature and initials in their three forms.
#include <gtest/gtest.h>

#include "small_picture.hpp"
#include "zantorel/gui/fill_sign/placing.hpp"

namespace zantorel::gui::fill_sign {
namespace {

const engine::NewComment* comment_of(const std::optional<engine::Edit>& edit) {
    if (!edit) return nullptr;
    const auto* add = edit->get_if<engine::edits::AddComment>();
    return add ? &add->comment : nullptr;
}

PlacingInputs inputs_for(const std::optional<settings::SavedSig>* signature = nullptr,
                         const std::optional<settings::SavedSig>* initials = nullptr) {
    PlacingInputs inputs;
    inputs.author = "Ann";
    inputs.signature = signature;
    inputs.initials = initials;
    return inputs;
}

TEST(FillSignPlacing, MarksAndLinesAroundTheClick) {
    struct Case {
        FillTool tool;
        annot::SignMark mark;
        double width, height;
    };
    for (const Case& c : {Case{FillTool::Check, annot::SignMark::Check, 12, 12},
                          Case{FillTool::Cross, annot::SignMark::Cross, 12, 12},
                          Case{FillTool::Dot, annot::SignMark::Dot, 12, 12},
                          Case{FillTool::Line, annot::SignMark::Line, 36, 4}}) {
        edits::TypedInput input;
        const FillSignClick click = place_item(c.tool, 2, 0, 100, 200, inputs_for(), input);
        EXPECT_EQ(click.kind, FillSignClick::Kind::Add);
        const engine::NewComment* comment = comment_of(click.edit);
        ASSERT_TRUE(comment);
        EXPECT_EQ(comment->page, 2u);
        EXPECT_EQ(comment->author, "Ann");
        const auto* mark = std::get_if<annot::CommentKind::FillSignMark>(&comment->kind.value);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->mark, c.mark);
        EXPECT_DOUBLE_EQ(mark->rect.x1 - mark->rect.x0, c.width);
        EXPECT_DOUBLE_EQ(mark->rect.y1 - mark->rect.y0, c.height);
        EXPECT_DOUBLE_EQ((mark->rect.x0 + mark->rect.x1) / 2, 100);
        EXPECT_DOUBLE_EQ((mark->rect.y0 + mark->rect.y1) / 2, 200);
    }
}

TEST(FillSignPlacing, TextBoxesAndWhatNeedsMore) {
    edits::TypedInput input;
    EXPECT_EQ(place_item(FillTool::Text, 0, 0, 50, 60, inputs_for(), input).kind, FillSignClick::Kind::Nothing);
    ASSERT_TRUE(input.fill_sign_text);
    EXPECT_DOUBLE_EQ(input.fill_sign_text->y, 66) << "the box hangs 0.6 x the size above the click";
    EXPECT_TRUE(input.fill_sign_text->focus_pending);
    input.fill_sign_text->text = "  Paid  ";
    const FillSignClick next = place_item(FillTool::Text, 1, 0, 10, 20, inputs_for(), input);
    EXPECT_EQ(next.kind, FillSignClick::Kind::Add) << "the replaced box's text is added";
    ASSERT_TRUE(comment_of(next.edit));
    EXPECT_EQ(comment_of(next.edit)->contents, "Paid");
    EXPECT_EQ(input.fill_sign_text->page, 1u);

}

TEST(FillSignPlacing, TodaysDateOrWhyNot) {
    edits::TypedInput input;
    PlacingInputs inputs = inputs_for();
    inputs.today = std::string("3/5/2025");
    const FillSignClick date = place_item(FillTool::Date, 1, 0, 50, 60, inputs, input);
    EXPECT_EQ(date.kind, FillSignClick::Kind::Add);
    const engine::NewComment* text = comment_of(date.edit);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contents, "3/5/2025");
    EXPECT_EQ(text->page, 1u);
    const auto* box = std::get_if<annot::CommentKind::Typewriter>(&text->kind.value);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->rect.y1, 66) << "the date hangs like a text box";
    EXPECT_FALSE(input.fill_sign_text) << "no box is opened";

    inputs.today = std::unexpected(std::string("the format fails"));
    const FillSignClick refused = place_item(FillTool::Date, 1, 0, 50, 60, inputs, input);
    EXPECT_EQ(refused.kind, FillSignClick::Kind::Refused);
    EXPECT_EQ(refused.text, "the format fails");
    EXPECT_FALSE(refused.edit);
}

TEST(FillSignPlacing, SavedSignaturesAndInitials) {
    edits::TypedInput input;
    const std::optional<settings::SavedSig> none;
    EXPECT_EQ(place_item(FillTool::Signature, 0, 0, 1, 1, inputs_for(&none, &none), input).kind,
              FillSignClick::Kind::NeedSignature);
    EXPECT_EQ(place_item(FillTool::Initials, 0, 0, 1, 1, inputs_for(&none, &none), input).kind,
              FillSignClick::Kind::NeedInitials);

    // A long typed name is narrowed to 150 points; a short one is 32 high, 24 for initials.
    const std::optional<settings::SavedSig> long_name = settings::Typed{std::string(60, 'W')};
    const FillSignClick wide = place_item(FillTool::Signature, 0, 0, 100, 200, inputs_for(&long_name), input);
    EXPECT_EQ(wide.kind, FillSignClick::Kind::AddAndSelect);
    const auto* wide_kind = comment_of(wide.edit)->kind.get_if<annot::CommentKind::TypedSignature>();
    ASSERT_TRUE(wide_kind);
    EXPECT_NEAR(wide_kind->rect.x1 - wide_kind->rect.x0, 150, 1e-6);
    const std::optional<settings::SavedSig> short_name = settings::Typed{"Al"};
    for (const auto& [tool, height] : {std::pair{FillTool::Signature, 32.0}, std::pair{FillTool::Initials, 24.0}}) {
        const FillSignClick click = place_item(tool, 3, 0, 100, 200, inputs_for(&short_name, &short_name), input);
        const engine::NewComment* typed = comment_of(click.edit);
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->page, 3u);
        EXPECT_EQ(typed->author, "Ann");
        const auto* kind = typed->kind.get_if<annot::CommentKind::TypedSignature>();
        ASSERT_TRUE(kind);
        EXPECT_NEAR(kind->rect.y1 - kind->rect.y0, height, 1e-6);
        EXPECT_NEAR(kind->rect.x0, 100, 1e-6) << "it starts at the click";
    }
    const std::optional<settings::SavedSig> blank = settings::Typed{"   "};
    EXPECT_EQ(place_item(FillTool::Signature, 0, 0, 1, 1, inputs_for(&blank), input).kind, FillSignClick::Kind::Nothing);

    const std::optional<settings::SavedSig> drawn = settings::Drawn{{{{0, 0}, {0.5f, 0.1f}}}};
    const FillSignClick ink = place_item(FillTool::Signature, 0, 0, 10, 20, inputs_for(&drawn), input);
    ASSERT_TRUE(comment_of(ink.edit));
    EXPECT_TRUE(comment_of(ink.edit)->kind.get_if<annot::CommentKind::InkSignature>());

    // A picture of 4 x 2 pixels: 64 x 32 points as a signature, 48 x 24 as initials, in a
    // batch named after what it is.
    const std::optional<settings::SavedSig> picture = small_picture();
    for (const auto& [tool, label, width] : {std::tuple{FillTool::Signature, "Add signature", 64.0},
                                             std::tuple{FillTool::Initials, "Add initials", 48.0}}) {
        const FillSignClick click = place_item(tool, 1, 0, 100, 200, inputs_for(&picture, &picture), input);
        EXPECT_EQ(click.kind, FillSignClick::Kind::AddAndSelect);
        ASSERT_TRUE(click.edit);
        const auto* batch = click.edit->get_if<engine::edits::Batch>();
        ASSERT_TRUE(batch);
        EXPECT_EQ(batch->name, label);
        ASSERT_EQ(batch->edits.size(), 1u);
        const auto* stamp = batch->edits[0].get_if<engine::edits::AddStamp>();
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->page, 1u);
        EXPECT_EQ(stamp->author, "Ann");
        EXPECT_DOUBLE_EQ(stamp->rect.x0, 100);
        EXPECT_DOUBLE_EQ(stamp->rect.x1 - stamp->rect.x0, width);
        EXPECT_DOUBLE_EQ((stamp->rect.y0 + stamp->rect.y1) / 2, 200);
    }
    const std::optional<settings::SavedSig> broken = settings::SignatureImage{base::SharedBytes::copy_of("not a picture")};
    EXPECT_EQ(place_item(FillTool::Signature, 0, 0, 1, 1, inputs_for(&broken), input).kind, FillSignClick::Kind::Nothing);
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
