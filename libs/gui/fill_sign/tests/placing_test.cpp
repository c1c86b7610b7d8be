// What a click of each Fill & Sign tool places: marks and lines by their sizes, the
// text box and the commit of the one it replaces, and what is not there yet.
#include <gtest/gtest.h>

#include "zantorel/gui/fill_sign/placing.hpp"

namespace zantorel::gui::fill_sign {
namespace {

const engine::NewComment* comment_of(const std::optional<engine::Edit>& edit) {
    if (!edit) return nullptr;
    const auto* add = edit->get_if<engine::edits::AddComment>();
    return add ? &add->comment : nullptr;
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
        const FillSignClick click = place_item(c.tool, 2, 100, 200, 10, "Ann", false, false, input);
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
    EXPECT_EQ(place_item(FillTool::Text, 0, 50, 60, 10, "Ann", false, false, input).kind, FillSignClick::Kind::Nothing);
    ASSERT_TRUE(input.fill_sign_text);
    EXPECT_DOUBLE_EQ(input.fill_sign_text->y, 66) << "the box hangs 0.6 x the size above the click";
    EXPECT_TRUE(input.fill_sign_text->focus_pending);
    input.fill_sign_text->text = "  Paid  ";
    const FillSignClick next = place_item(FillTool::Text, 1, 10, 20, 10, "Ann", false, false, input);
    EXPECT_EQ(next.kind, FillSignClick::Kind::Add) << "the replaced box's text is added";
    ASSERT_TRUE(comment_of(next.edit));
    EXPECT_EQ(comment_of(next.edit)->contents, "Paid");
    EXPECT_EQ(input.fill_sign_text->page, 1u);

    EXPECT_EQ(place_item(FillTool::Signature, 0, 1, 1, 10, "Ann", false, false, input).kind,
              FillSignClick::Kind::NeedSignature);
    EXPECT_EQ(place_item(FillTool::Initials, 0, 1, 1, 10, "Ann", false, false, input).kind,
              FillSignClick::Kind::NeedInitials);
    const FillSignClick date = place_item(FillTool::Date, 0, 1, 1, 10, "Ann", false, false, input);
    EXPECT_EQ(date.kind, FillSignClick::Kind::Refused);
    EXPECT_TRUE(date.text.ends_with("not available yet"));
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
