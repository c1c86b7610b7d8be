// The signature-rectangle tool: a drag inside a page gives its area in PDF user space,
// through the view's rotation; small areas and drags from outside the page give nothing.
#include <gtest/gtest.h>

#include "zantorel/gui/sign/signature_rect.hpp"

namespace zantorel::gui::sign {
namespace {

// A letter page drawn at half size at (100, 50), turned by `rotation`.
canvas::DrawnPage drawn_page(std::uint16_t rotation) {
    const bool turned = rotation == 90 || rotation == 270;
    const float w = turned ? 396 : 306, h = turned ? 306 : 396;
    return {{{100, 50}, {100 + w, 50 + h}}, 612, 792, rotation};
}

std::optional<DrawnSignatureRect> drag(const canvas::DrawnPage& page, Vec2 from, Vec2 to,
                                       const render::PageGeometry* geometry = nullptr) {
    std::optional<RectDrag> state;
    RectFrame f = signature_rect_step(state, 0, page, geometry, {from, from, true, false});
    f = signature_rect_step(state, 0, page, geometry, {to, from, true, false});
    EXPECT_FALSE(f.finished);
    if (state) { EXPECT_TRUE(f.painting); }
    f = signature_rect_step(state, 0, page, geometry, {to, from, false, true});
    EXPECT_FALSE(state) << "the release forgets the drag";
    return f.finished;
}

TEST(SignatureRect, ADragGivesTheAreaOnThePage) {
    const render::PageGeometry letter{"", {0, 0, 612, 792}, {612, 792}, 0};
    struct Case {
        std::uint16_t rotation;
        PdfRect expected;
    };
    // The drag covers the screen square from 20% to 40% of the drawn width and 10% to
    // 30% of its height.
    const Case cases[] = {
        {0, {122.4, 554.4, 244.8, 712.8}},
        {90, {61.2, 158.4, 183.6, 316.8}},
        {180, {367.2, 79.2, 489.6, 237.6}},
        {270, {428.4, 475.2, 550.8, 633.6}},
    };
    for (const Case& c : cases) {
        const canvas::DrawnPage page = drawn_page(c.rotation);
        const Vec2 from{page.rect.min.x + page.rect.width() * 0.2f, page.rect.min.y + page.rect.height() * 0.1f};
        const Vec2 to{page.rect.min.x + page.rect.width() * 0.4f, page.rect.min.y + page.rect.height() * 0.3f};
        const auto area = drag(page, to, from, &letter);  // corner for corner: normalised
        ASSERT_TRUE(area) << c.rotation;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(area->rect[i], c.expected[i], 0.5) << c.rotation << " " << i;
    }
}

TEST(SignatureRect, SmallAreasAndDragsFromOutsideThePageGiveNothing) {
    const canvas::DrawnPage page = drawn_page(0);
    EXPECT_FALSE(drag(page, {150, 100}, {157, 140})) << "7 points wide";
    EXPECT_TRUE(drag(page, {150, 100}, {158, 108}));
    EXPECT_FALSE(drag(page, {50, 100}, {250, 200})) << "started beside the page";
    const auto clamped = drag(page, {300, 300}, {900, 900});
    ASSERT_TRUE(clamped) << "the moving corner stays on the page";
    EXPECT_NEAR(clamped->rect[2], 612, 0.5);
    EXPECT_NEAR(clamped->rect[3], 792, 0.5) << "page units without the page's geometry";
}

}  // namespace
}  // namespace zantorel::gui::sign
