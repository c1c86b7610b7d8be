// Set Page Boxes: units, the margins read from a page, the reload rule and OK's edit;
// the crop tool's drag on pages shown at every view rotation.
#include <gtest/gtest.h>

#include "zantorel/gui/pagetools/crop.hpp"
#include "zantorel/gui/pagetools/pageboxes.hpp"

namespace zantorel::gui::pagetools {
namespace {

using settings::Unit;

organize::PageBoxes letter_with_crop(geom::Rect crop) {
    organize::PageBoxes b;
    b.media = {0, 0, 612, 792};
    b.crop = crop;
    b.bleed = b.trim = b.art = b.media;
    return b;
}

TEST(PageBoxes, ThirtySixPointsInEveryUnitAndBack) {
    const struct { Unit unit; double shown; std::string_view name; } cases[] = {
        {Unit::Inches, 0.5, "in"}, {Unit::Millimetres, 12.7, "mm"}, {Unit::Centimetres, 1.27, "cm"}, {Unit::Points, 36, "pt"}};
    for (const auto& c : cases) {
        EXPECT_NEAR(margin_in_unit(36, c.unit), c.shown, 1e-9) << c.name;
        EXPECT_NEAR(margin_from_unit(c.shown, c.unit), 36, 1e-9) << c.name;
        EXPECT_EQ(unit_short_name(c.unit), c.name);
    }
    // Below zero stays at zero; above 10000 in the shown unit is held to 10000.
    EXPECT_EQ(margin_from_unit(-3, Unit::Millimetres), 0);
    EXPECT_NEAR(margin_from_unit(25000, Unit::Inches), 720000, 1e-6);
    EXPECT_EQ(margin_from_unit(std::nan(""), Unit::Points), 0);
}

TEST(PageBoxes, MarginsAreNeverNegativeAndRoundedToHundredths) {
    const organize::PageBoxes page = letter_with_crop({10.004, -20, 600.126, 800});
    const BoxMarginsPt m = margins_of(page, PageBox::CropBox);
    EXPECT_EQ(m, (BoxMarginsPt{10.0, 0, 11.87, 0}));
    EXPECT_EQ(margins_of(page, PageBox::MediaBox), BoxMarginsPt{});
    EXPECT_EQ(margins_of(page, PageBox::TrimBox), BoxMarginsPt{});
}

TEST(PageBoxes, ReloadRuleReadsOnMarkerPageOrBoxChange) {
    const std::vector<organize::PageBoxes> pages{letter_with_crop({36, 0, 612, 792}), letter_with_crop({0, 72, 612, 792})};
    PageBoxesState s;
    s.unit = Unit::Points;
    reload_margins(s, pages, 0, Unit::Millimetres);
    EXPECT_EQ(s.unit, Unit::Millimetres);  // the setting is taken while nothing was read
    EXPECT_EQ(s.margins.left, 36);
    // Typed edits stay while page and box stay; the unit chosen in the dialog too.
    s.margins.top = 5;
    s.unit = Unit::Inches;
    reload_margins(s, pages, 0, Unit::Millimetres);
    EXPECT_EQ(s.margins.top, 5);
    EXPECT_EQ(s.unit, Unit::Inches);
    // Another page replaces them.
    reload_margins(s, pages, 1, Unit::Millimetres);
    EXPECT_EQ(s.margins, (BoxMarginsPt{0, 72, 0, 0}));
    // Another box too.
    s.which = PageBox::MediaBox;
    s.margins.left = 9;
    reload_margins(s, pages, 1, Unit::Millimetres);
    EXPECT_EQ(s.margins, BoxMarginsPt{});
    // Opening clears the marker: margins and unit are read again.
    s.margins.left = 9;
    open_page_boxes(s, true);
    EXPECT_EQ(s.pages.kind, PageScope::Kind::Current);
    reload_margins(s, pages, 1, Unit::Points);
    EXPECT_EQ(s.unit, Unit::Points);
    EXPECT_EQ(s.margins.left, 0);
    // Without page boxes nothing is read and the shown margins stay.
    PageBoxesState empty;
    empty.margins.left = 4;
    reload_margins(empty, {}, 0, Unit::Points);
    EXPECT_EQ(empty.margins.left, 4);
    EXPECT_EQ(empty.loaded_box, kNothingLoaded);
}

TEST(PageBoxes, OkRemovesZeroBoxesAndSendsMarginsOtherwise) {
    const struct { PageBox which; BoxMarginsPt margins; std::uint8_t selector; } cases[] = {
        {PageBox::TrimBox, {}, 0},
        {PageBox::MediaBox, {}, 2},  // the media box is never removed
        {PageBox::CropBox, {0, 0, 0, 28.35}, 2},
        {PageBox::CropBox, {std::nan(""), 0, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        PageBoxesState s;
        s.which = c.which;
        s.margins = c.margins;
        const std::optional<engine::Edit> edit = page_boxes_edit(s, {0, 2});
        ASSERT_TRUE(edit);
        const auto* set = edit->get_if<engine::edits::SetPageBoxes>();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->box.selector, c.selector);
        EXPECT_EQ(set->mode, static_cast<std::uint8_t>(c.which));
        EXPECT_EQ(set->pages, (engine::PageList{0, 2}));
        if (c.selector == 2) {
            EXPECT_EQ(set->box.values[3], c.margins.top);
        }
    }
    // No page chosen ("From 5 to 3"): no edit, not an empty undo step.
    EXPECT_FALSE(page_boxes_edit(PageBoxesState{}, {}));
}

// A 100 × 200 page shown in a screen rectangle at (100, 50), no page rotation.
CropPage shown_page(std::uint16_t view_rotation, const render::PageGeometry& geometry) {
    const bool quarter = view_rotation % 180 == 90;
    const float w = quarter ? 200 : 100, h = quarter ? 100 : 200;
    return {3, {{{100, 50}, {100 + w, 50 + h}}, 100, 200, view_rotation}, &geometry};
}

TEST(CropTool, SelectionMapsToThePdfAreaAtEveryViewRotation) {
    render::PageGeometry geometry;
    geometry.page_box = {0, 0, 100, 200};
    geometry.size = {100, 200};
    // The screen's top-left quarter of the drawn rectangle, and the page area it shows.
    const struct { std::uint16_t rotation; std::array<double, 4> pdf; } cases[] = {
        {0, {0, 100, 50, 200}}, {90, {0, 0, 50, 100}}, {180, {50, 0, 100, 100}}, {270, {50, 100, 100, 200}}};
    for (const auto& c : cases) {
        const CropPage page = shown_page(c.rotation, geometry);
        const Rect& r = page.drawn.rect;
        const Rect quarter{r.min, {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}};
        const std::array<double, 4> got = crop_rect_in_pdf(page, quarter);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.pdf[i], 1e-3) << c.rotation << " " << i;
    }
}

TEST(CropTool, ReleaseQueuesTheCropOnlyFromFourByFour) {
    render::PageGeometry geometry;
    geometry.page_box = {0, 0, 100, 200};
    geometry.size = {100, 200};
    const CropPage page = shown_page(0, geometry);
    const auto drag = [&](Vec2 from, Vec2 to, std::optional<edits::QueuedEdit>& pending) {
        CropDrag d;
        crop_page_step(d, pending, page, {from, from, true, false, true, false}, true);
        const CropFrame held = crop_page_step(d, pending, page, {to, from, false, false, true, false}, true);
        EXPECT_TRUE(held.selection);
        const CropFrame released = crop_page_step(d, pending, page, {to, from, false, true, false, false}, true);
        EXPECT_FALSE(released.selection);  // nothing is drawn once the button is up
        EXPECT_FALSE(d.active);
    };
    std::optional<edits::QueuedEdit> pending;
    drag({110, 60}, {113, 100}, pending);  // 3 points wide
    EXPECT_FALSE(pending);
    drag({110, 60}, {114, 64}, pending);
    ASSERT_TRUE(pending);
    // Far outside the page, up and left: clamped to the page edge, same as the opposite drag.
    drag({150, 150}, {-500, -500}, pending);
    const auto* set = pending->edit.get_if<engine::edits::SetPageBoxes>();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->box.selector, 1);
    EXPECT_EQ(set->mode, static_cast<std::uint8_t>(PageBox::CropBox));
    EXPECT_EQ(set->pages, (engine::PageList{3}));
    const std::array<double, 4> want{0, 100, 50, 200};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(set->box.values[i], want[i], 1e-3);
}

TEST(CropTool, WithoutAssemblyOnlyTheCursorChangesAndDoubleClickAsksForTheDialog) {
    render::PageGeometry geometry;
    geometry.size = {100, 200};
    geometry.page_box = {0, 0, 100, 200};
    const CropPage page = shown_page(0, geometry);
    CropDrag d;
    std::optional<edits::QueuedEdit> pending;
    const CropFrame refused = crop_page_step(d, pending, page, {Vec2{120, 80}, Vec2{120, 80}, true, false, true, true}, false);
    EXPECT_EQ(refused.cursor, CropCursor::NotAllowed);
    EXPECT_FALSE(refused.open_dialog);
    EXPECT_FALSE(d.active);
    const CropFrame twice = crop_page_step(d, pending, page, {Vec2{120, 80}, std::nullopt, false, false, false, true}, true);
    EXPECT_EQ(twice.cursor, CropCursor::Crosshair);
    EXPECT_TRUE(twice.open_dialog);
    const CropFrame outside = crop_page_step(d, pending, page, {Vec2{20, 80}, std::nullopt, false, false, false, true}, true);
    EXPECT_FALSE(outside.open_dialog);
    EXPECT_EQ(outside.cursor, CropCursor::Unchanged);
}

}  // namespace
}  // namespace zantorel::gui::pagetools
