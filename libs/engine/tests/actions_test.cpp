#include <gtest/gtest.h>

#include <set>

#include "zantorel/engine/actions.hpp"

namespace zantorel::engine {
namespace {

using enum ActionStepKind;

TEST(ActionSteps, IdsLabelsAndTexts) {
    const auto palette = ActionStep::all();
    ASSERT_EQ(palette.size(), 12u);
    std::set<std::string_view> ids, labels;
    for (const ActionStep& step : palette) {
        EXPECT_TRUE(ids.insert(step_kind_id(step.kind())).second);
        EXPECT_TRUE(labels.insert(step_kind_label(step.kind())).second);
        EXPECT_EQ(step.text().has_value(), step_kind_has_text(step.kind()));
        EXPECT_EQ(step.text().value_or(""), "");
    }
    int with_text = 0;
    for (const ActionStep& step : palette) with_text += step_kind_has_text(step.kind());
    EXPECT_EQ(with_text, 5);
    EXPECT_EQ(step_kind_id(RecognizeText), "recognize_text");
    EXPECT_EQ(step_kind_label(RunJavascript), "Run a JavaScript");
    // The palette puts the header step before the footer step.
    EXPECT_EQ(palette[7].kind(), AddHeader);
    EXPECT_EQ(palette[8].kind(), AddFooter);
}

TEST(ActionSteps, FromStoredIds) {
    EXPECT_EQ(ActionStep::from_id("add_header", "Draft")->text(), "Draft");
    EXPECT_EQ(ActionStep::from_id("sanitize", "ignored")->text(), std::nullopt);
    EXPECT_EQ(ActionStep::from_id("add_watermark", "")->text(), "");
    for (std::string_view id : {"Sanitize", "add-header", "", "sanitize "}) EXPECT_FALSE(ActionStep::from_id(id, "")) << id;

    ActionStep title(SetTitle);
    ASSERT_NE(title.text_mut(), nullptr);
    *title.text_mut() = "Report";
    EXPECT_EQ(title.text(), "Report");
    ActionStep flatten(FlattenComments, "dropped");
    EXPECT_EQ(flatten.text_mut(), nullptr);
}

TEST(BuiltinActions, FiveInOrder) {
    const auto actions = builtin_actions();
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0].name, "Prepare for Distribution");
    EXPECT_EQ(actions[0].steps, (std::vector<ActionStep>{ActionStep(RemoveHiddenInformation),
                                                         ActionStep(FlattenComments), ActionStep(FlattenFields)}));
    EXPECT_EQ(actions[1].steps, (std::vector<ActionStep>{ActionStep(RecognizeText), ActionStep(ReduceFileSize)}));
    EXPECT_EQ(actions[2].steps, std::vector<ActionStep>{ActionStep(AddFooter, "Page <<1>> of <<n>>")});
    EXPECT_EQ(actions[3].steps, std::vector<ActionStep>{ActionStep(AddWatermark, "CONFIDENTIAL")});
    EXPECT_EQ(actions[4].name, "Sanitize Documents");
    for (const Action& a : actions) {
        EXPECT_TRUE(a.builtin);
        EXPECT_TRUE(a.description.ends_with(".")) << a.name;
    }
}

}  // namespace
}  // namespace zantorel::engine
