// The signature and initials section: "Add ..." buttons for what is not saved, cards
// with change and remove for what is, and how drawn strokes fit a card.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::fill_sign {
namespace {

using testing::Harness;

struct Section {
    Harness h;
    std::optional<settings::SavedSig> signature, initials;
    std::optional<std::string> chosen;
    Section() { set_access_output(h.ui(), true); }
    void frame() {
        chosen.reset();
        h.frame([&](Context& ui) {
            ImGui::SetNextWindowPos(ImVec2(10, 10));
            ImGui::SetNextWindowSize(ImVec2(320, 300));
            ImGui::Begin("section");
            if (auto c = fill_sign_section(ui, signature, initials, light_palette())) chosen = c;
            ImGui::End();
        });
    }
    std::optional<Vec2> centre_of(std::string_view label) { return testing::centre_of_label(h.ui(), label); }
    // Clicks the widget labelled `label` and gives the command the section returned.
    std::optional<std::string> click(std::string_view label) {
        frame();
        const std::optional<Vec2> at = centre_of(label);
        if (!at) return std::nullopt;
        h.click(*at);
        std::optional<std::string> got;
        for (int i = 0; i < 4 && !got; ++i) {
            frame();
            got = chosen;
        }
        return got;
    }
};

TEST(FillSignSection, AddButtonsCardsChangeAndRemove) {
    Section s;
    EXPECT_EQ(s.click("Add signature"), "sign.fill.signature");
    EXPECT_EQ(s.click("Add initials"), "sign.fill.initials");
    EXPECT_FALSE(s.centre_of("Use signature"));

    s.signature = settings::Typed{"Ann Lee"};
    s.initials = settings::Drawn{{{{0, 0}, {10, 5}}}};
    EXPECT_EQ(s.click("Use signature"), "sign.fill.signature");
    EXPECT_EQ(s.click("Use initials"), "sign.fill.initials");
    EXPECT_EQ(s.click("Change signature"), "sign.fill.signature.change");
    EXPECT_EQ(s.click("Remove saved initials"), "sign.fill.initials.remove");
    EXPECT_FALSE(s.centre_of("Add signature")) << "two cards while both are saved";
    EXPECT_FALSE(s.centre_of("Add initials"));

    s.initials.reset();
    s.frame();
    EXPECT_TRUE(s.centre_of("Add initials")) << "a removed graphic gives its button back";
    EXPECT_TRUE(s.centre_of("Use signature"));
}

TEST(FillSignSection, StrokesFitTheCardKeepingProportions) {
    const Rect card{{0, 0}, {100, 20}};
    // A 10 x 5 box in a 100 x 20 card: the height decides, scale 4, centred, y flipped.
    const auto fitted = fit_strokes({{{0, 0}, {10, 5}}}, card);
    ASSERT_EQ(fitted.size(), 1u);
    ASSERT_EQ(fitted[0].size(), 2u);
    EXPECT_FLOAT_EQ(fitted[0][0].x, 30);
    EXPECT_FLOAT_EQ(fitted[0][0].y, 20);
    EXPECT_FLOAT_EQ(fitted[0][1].x, 70);
    EXPECT_FLOAT_EQ(fitted[0][1].y, 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(fit_strokes({}, card).empty());
    EXPECT_TRUE(fit_strokes({{{nan, 1}, {inf, 2}}}, card).empty()) << "no finite point draws nothing";
    const auto dot = fit_strokes({{{3, 3}}, {{nan, 0}}}, card);
    ASSERT_EQ(dot.size(), 1u) << "a stroke of only non-finite points is left out";
    EXPECT_FLOAT_EQ(dot[0][0].x, 50) << "a single point sits in the centre";
    EXPECT_FLOAT_EQ(dot[0][0].y, 10);
    for (const auto& line : fit_strokes({{{0, 0}, {1e30f, 1e30f}}}, card))
        for (const Vec2& p : line) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
}  // namespace zantorel::gui::fill_sign
