#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zantorel/gui/content/added_items.hpp"

namespace zantorel::gui::content_ui {
namespace {

engine::AddedText text_item(engine::Rect rect, std::string text = "Hello") {
    engine::AddedText t;
    t.text = std::move(text);
    t.rect = rect;
    t.size = 12;
    return t;
}

engine::AddedImage image_item(engine::Rect rect) { return engine::AddedImage::make(rect, cos::ObjectId{7, 0}); }

engine::ListedAddedItem listed(engine::AddedItem item, std::uint64_t page) {
    return engine::ListedAddedItem{std::move(item), page, cos::ObjectId{20, 0}, false};
}

// A Letter page drawn 1:1 at (100, 50), turned by `rotation` on screen.
Placement letter(std::uint16_t rotation = 0) {
    const bool turned = rotation == 90 || rotation == 270;
    const float w = turned ? 792 : 612, h = turned ? 612 : 792;
    return Placement{{{100, 50}, {100 + w, 50 + h}}, 0, 792, 612, 792, rotation};
}

void expect_near(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 0.01);
    EXPECT_NEAR(a.y, b.y, 0.01);
}

// Only an image added behind the page's content, the topmost item under the point and
// away from the corners of the selected one, lets the text over it be edited.
TEST(AddedItemMappings, AnImageBehindThePageIsFoundAwayFromItsSelectedCorners) {
    const Placement at = letter();
    std::vector<engine::ListedAddedItem> listed_items{listed(image_item({100, 600, 200, 700}), 0),
                                                      listed(image_item({300, 600, 400, 700}), 0),
                                                      listed(text_item({330, 620, 380, 680}), 0)};
    listed_items[0].behind = true;
    listed_items[1].behind = true;
    const std::vector<PageAddedItem> items = page_items(listed_items, 0);
    const auto screen = [&](double x, double y) { return pdf_rect_to_screen(at, {x, y, x, y}).min; };
    AddedSelection selection;
    EXPECT_TRUE(added_image_behind_at(items, 0, at, screen(150, 650), selection));
    EXPECT_FALSE(added_image_behind_at(items, 0, at, screen(350, 650), selection));  // the text item is on top
    EXPECT_TRUE(added_image_behind_at(items, 0, at, screen(310, 610), selection));
    EXPECT_FALSE(added_image_behind_at(items, 0, at, screen(250, 650), selection));  // no item
    selection.selected = AddedItemKey{0, 0};
    EXPECT_FALSE(added_image_behind_at(items, 0, at, screen(105, 605), selection));  // its corner's
    EXPECT_TRUE(added_image_behind_at(items, 0, at, screen(110, 610), selection));
    selection.drag = AddedDrag{};
    EXPECT_FALSE(added_image_behind_at(items, 0, at, screen(150, 650), selection));
    listed_items[0].behind = false;
    selection = {};
    EXPECT_FALSE(added_image_behind_at(page_items(listed_items, 0), 0, at, screen(150, 650), selection));
}

// The mappings turn the page's corners the way the page is shown, and come back.
TEST(AddedItemMappings, TurnWithThePageAndComeBack) {
    struct Case {
        std::uint16_t rotation;
        Rect screen;  // of the page rectangle (72, 692)-(172, 742)
    };
    const Case cases[] = {
        {0, {{172, 100}, {272, 150}}},
        {90, {{792, 122}, {842, 222}}},
        {180, {{540, 742}, {640, 792}}},
        {270, {{150, 490}, {200, 590}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        const Placement at = letter(c.rotation);
        const Rect r = pdf_rect_to_screen(at, engine::Rect{72, 692, 172, 742});
        expect_near(r.min, c.screen.min);
        expect_near(r.max, c.screen.max);
        for (const Vec2 p : {r.min, r.max, Vec2{300, 400}}) {
            const auto [x, y] = screen_to_pdf_point(at, p);
            const Rect back = pdf_rect_to_screen(at, engine::Rect{x, y, x, y});
            expect_near(back.min, p);
        }
    }
}

// Added items are kept in the page's upright space: the page as its own /Rotate shows
// it, in points from its lower-left corner, wherever its box starts. A point clicked at
// (0.2, 0.3) of the shown page is (0.2, 0.7) of that space, whatever the page's turn;
// only the view's turn is left for the screen.
TEST(AddedItemMappings, FollowTheUprightPage) {
    canvas::PageGeometry page;
    page.page_box = {100, 100, 300, 500};  // 200 wide, 400 high
    for (const std::uint16_t own : {0, 90, 180, 270}) {
        SCOPED_TRACE(own);
        page.rotation = own;
        const bool sideways = own == 90 || own == 270;
        const float w = sideways ? 400 : 200, h = sideways ? 200 : 400;
        page.size = {w, h};
        const canvas::DrawnPage drawn{{{10, 20}, {10 + 2 * w, 20 + 2 * h}}, w, h, 0};
        const Placement at = placement_of(drawn, page);
        EXPECT_EQ(at.rotation, 0);
        const auto [x, y] = screen_to_pdf_point(at, {10 + 0.2f * 2 * w, 20 + 0.3f * 2 * h});
        EXPECT_NEAR(x, 0.2 * w, 0.01);
        EXPECT_NEAR(y, 0.7 * h, 0.01);
        const Rect top_left = pdf_rect_to_screen(at, engine::Rect{0, h, 0, h});
        expect_near(top_left.min, {10, 20});
    }
    // The view's own turn is the one left.
    page.rotation = 90;
    const canvas::DrawnPage turned{{{0, 0}, {200, 400}}, 400, 200, 270};
    const Placement at = placement_of(turned, page);
    EXPECT_EQ(at.rotation, 270);
    EXPECT_EQ(at.width, 400);
    EXPECT_EQ(at.height, 200);
}

TEST(ResizeRect, MovesGrowsKeepsAspectAndFlips) {
    const Rect r{{100, 100}, {200, 150}};  // 100 x 50
    const AddedGrip move{};
    const AddedGrip bottom_right{AddedGrip::Kind::Corner, false, false};
    const AddedGrip top_left{AddedGrip::Kind::Corner, true, true};
    struct Case {
        const char* what;
        AddedGrip grip;
        Vec2 offset;
        bool aspect;
        Rect want;
    };
    const Case cases[] = {
        {"move", move, {10, -5}, false, {{110, 95}, {210, 145}}},
        {"bottom-right grows", bottom_right, {20, 10}, false, {{100, 100}, {220, 160}}},
        {"top-left grows up and left", top_left, {-10, -10}, false, {{90, 90}, {200, 150}}},
        {"aspect follows the larger growth", bottom_right, {50, 5}, true, {{100, 100}, {250, 175}}},
        {"aspect stops at 5 %", bottom_right, {-500, -500}, true, {{100, 100}, {105, 102.5f}}},
        {"text flips past the opposite corner", bottom_right, {-150, -80}, false, {{50, 70}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect got = resize_rect(r, c.grip, c.offset, c.aspect);
        expect_near(got.min, c.want.min);
        expect_near(got.max, c.want.max);
    }
}

struct Frame {
    std::vector<engine::ListedAddedItem> items;
    edits::TypedInput input;
    std::optional<engine::Edit> pending;
    engine::AddedText defaults = text_item({});
    Placement at = letter();
    bool add_text = false;

    AddedOutcome run(const AddedPointer& p) {
        defaults.text.clear();
        const AddedPage page{0, at, items, add_text, &defaults, false};
        return added_items_interact(page, p, input, pending);
    }
    // A press at `from`, the drag started, then released at `to`.
    void drag(Vec2 from, Vec2 to) {
        run(AddedPointer{from, from, false, false, false, true, true, true});
        run(AddedPointer{to, from, false, false, false, false, true, true});
        run(AddedPointer{to, from, false, false, false, false, false, true});
    }
};

AddedPointer click_at(Vec2 at) { return AddedPointer{at, at, true, false, false, false, false, true}; }

// Screen point of a page point on the 1:1 Letter page.
Vec2 on_screen(const Placement& at, double x, double y) { return pdf_rect_to_screen(at, {x, y, x, y}).min; }

TEST(AddedItemsInteract, ClicksSelectTheTopmostItemAndAddTextOpensBoxesOnlyBesideItems) {
    Frame f;
    f.items = {listed(text_item({72, 600, 272, 700}), 0), listed(image_item({100, 620, 200, 680}), 0)};
    // The later item lies on top where both overlap.
    EXPECT_TRUE(f.run(click_at(on_screen(f.at, 150, 650))).consumed);
    EXPECT_EQ(f.input.added.selected, (AddedItemKey{0, 1}));
    // With the Add text tool, a click on an item selects it and opens no box.
    f.add_text = true;
    f.run(click_at(on_screen(f.at, 80, 610)));
    EXPECT_EQ(f.input.added.selected, (AddedItemKey{0, 0}));
    EXPECT_FALSE(f.input.added_text);
    // Beside every item it opens a box hanging from the click, and drops the selection.
    const AddedOutcome opened = f.run(click_at(on_screen(f.at, 300, 400)));
    EXPECT_TRUE(opened.consumed);
    ASSERT_TRUE(f.input.added_text);
    EXPECT_FALSE(f.input.added.selected);
    EXPECT_NEAR(f.input.added_text->rect.x0, 300, 0.01);
    EXPECT_NEAR(f.input.added_text->rect.y1, 400, 0.01);
    EXPECT_NEAR(f.input.added_text->rect.y0, 400 - 14.4, 0.01);
    EXPECT_NEAR(f.input.added_text->rect.x1, 500, 0.01);
    // A right click while the box is open leaves the selection alone.
    const Vec2 on_item = on_screen(f.at, 80, 610);
    f.run(AddedPointer{on_item, on_item, false, false, true, false, false, true});
    EXPECT_FALSE(f.input.added.selected);
    // A second click elsewhere finishes the typed box into "Add text" and opens another,
    // which takes the focus: nothing is left selected.
    f.input.added_text->text = "First  \n";
    f.run(click_at(on_screen(f.at, 300, 200)));
    ASSERT_TRUE(f.pending);
    const auto* added = f.pending->get_if<engine::edits::AddTextItem>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->params.text()->text, "First");
    EXPECT_FALSE(f.input.added.pending);
    ASSERT_TRUE(f.input.added_text);
    EXPECT_NEAR(f.input.added_text->rect.y1, 200, 0.01);
}

TEST(AddedItemsInteract, AClickElsewhereKeepsABoxItsFontsCantDraw) {
    Frame f;
    f.add_text = true;
    f.input.added_text = new_text_box(0, 100, 500, f.defaults);
    f.input.added_text->text = "Smile \U0001F600";
    f.input.added_text->focus_request = false;
    f.run(click_at(on_screen(f.at, 300, 200)));
    EXPECT_FALSE(f.pending);
    ASSERT_TRUE(f.input.added_text);
    EXPECT_NEAR(f.input.added_text->rect.y1, 500, 0.01);
    EXPECT_TRUE(f.input.added_text->focus_request);
}

TEST(AddedItemsInteract, DragsMoveAndResizeTheSelectedItem) {
    Frame f;
    f.items = {listed(text_item({72, 600, 272, 620}), 0), listed(image_item({300, 300, 400, 350}), 0)};
    // Moving a text item keeps its height; the edit is "Edit content" with the new place.
    f.drag(on_screen(f.at, 100, 610), on_screen(f.at, 172, 590));
    ASSERT_TRUE(f.pending);
    const auto* moved = f.pending->get_if<engine::edits::EditAddedItem>();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->item, 0u);
    const engine::Rect r = moved->params.rect();
    EXPECT_NEAR(r.x0, 144, 0.01);
    EXPECT_NEAR(r.y1, 600, 0.01);
    EXPECT_NEAR(r.y1 - r.y0, 20, 1e-9);
    EXPECT_FALSE(f.input.added.drag);
    // Dragging the selected image's bottom-right corner keeps its proportions.
    f.pending.reset();
    f.run(click_at(on_screen(f.at, 350, 320)));
    ASSERT_EQ(f.input.added.selected, (AddedItemKey{0, 1}));
    f.drag(on_screen(f.at, 400, 300), on_screen(f.at, 500, 290));
    ASSERT_TRUE(f.pending);
    const engine::Rect grown = f.pending->get_if<engine::edits::EditAddedItem>()->params.rect();
    EXPECT_NEAR(grown.width() / grown.height(), 2, 1e-3);
    EXPECT_NEAR(grown.x1, 500, 0.01);
    // A release under 1 px from the press makes no edit and keeps the selection.
    f.pending.reset();
    const Vec2 p = on_screen(f.at, 350, 320);
    f.drag(p, p + Vec2{0.5f, 0.3f});
    EXPECT_FALSE(f.pending);
    EXPECT_EQ(f.input.added.selected, (AddedItemKey{0, 1}));
}

// The window sees a drag once the pointer has moved past its threshold from the press,
// by when it may be past the reach of the corner it was pressed on: the drag still
// resizes by that corner, with the Add text tool on or off.
TEST(AddedItemsInteract, ADragSeenAwayFromTheCornerItBeganOnResizes) {
    for (const bool add_text : {false, true}) {
        SCOPED_TRACE(add_text ? "add text" : "edit");
        Frame f;
        f.add_text = add_text;
        f.items = {listed(text_item({72, 600, 272, 620}), 0)};
        f.run(click_at(on_screen(f.at, 100, 610)));
        ASSERT_EQ(f.input.added.selected, (AddedItemKey{0, 0}));
        const Vec2 corner = on_screen(f.at, 272, 600);
        const Vec2 seen = corner + Vec2{10, 5};
        const Vec2 end = corner + Vec2{80, 40};
        f.run(AddedPointer{corner, corner, false, false, false, false, true, true});
        f.run(AddedPointer{seen, corner, false, false, false, true, true, true});
        f.run(AddedPointer{end, corner, false, false, false, false, true, true});
        f.run(AddedPointer{end, corner, false, false, false, false, false, true});
        ASSERT_TRUE(f.pending);
        const auto* resized = f.pending->get_if<engine::edits::EditAddedItem>();
        ASSERT_TRUE(resized);
        const engine::Rect r = resized->params.rect();
        EXPECT_NEAR(r.x0, 72, 0.01);
        EXPECT_NEAR(r.y1, 620, 0.01);
        EXPECT_NEAR(r.x1, 352, 0.01);
        EXPECT_NEAR(r.y0, 560, 0.01);
        EXPECT_FALSE(f.input.added_text);
    }
}

TEST(AddedItemsInteract, MovingOnATurnedPageFollowsThePointer) {
    Frame f;
    f.at = letter(90);
    f.items = {listed(text_item({72, 600, 272, 620}), 0)};
    const Vec2 from = on_screen(f.at, 150, 610);
    f.drag(from, from + Vec2{30, 0});  // right on screen: up the page when it is turned by 90
    ASSERT_TRUE(f.pending);
    const engine::Rect r = f.pending->get_if<engine::edits::EditAddedItem>()->params.rect();
    EXPECT_NEAR(r.x0, 72, 0.01);
    EXPECT_NEAR(r.y1, 650, 0.01);
    EXPECT_NEAR(r.height(), 20, 1e-9);
}

TEST(AddedItemsInteract, ItemsWithUnusableRectanglesAreNeitherHitNorEdited) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const engine::Rect bad : {engine::Rect{nan, 600, 200, 700}, engine::Rect{72, 600, 2e9, 700}}) {
        Frame f;
        f.items = {listed(text_item(bad), 0)};
        f.run(click_at(on_screen(f.at, 100, 650)));
        EXPECT_FALSE(f.input.added.selected);
        f.input.added.selected = AddedItemKey{0, 0};
        f.drag(on_screen(f.at, 100, 650), on_screen(f.at, 150, 650));
        EXPECT_FALSE(f.pending);
    }
}

TEST(ValidateAddedSelection, TakesThePendingItemOnceListedAndDropsAGoneOne) {
    std::vector<engine::ListedAddedItem> items;
    for (int i = 0; i < 9; ++i) items.push_back(listed(text_item({0, 0, 10, 10}), 1));
    AddedSelection s;
    s.pending = AddedItemKey{1, 9};
    validate_added_selection(s, items);
    EXPECT_FALSE(s.selected);
    EXPECT_FALSE(s.pending);
    s.pending = AddedItemKey{1, 9};
    items.push_back(listed(text_item({0, 0, 10, 10}), 1));
    validate_added_selection(s, items);
    EXPECT_EQ(s.selected, (AddedItemKey{1, 9}));
    items.pop_back();
    validate_added_selection(s, items);
    EXPECT_FALSE(s.selected);
}

TEST(FinishTextBox, MakesTheEditTheBoxAsksFor) {
    const std::vector<engine::ListedAddedItem> items{listed(text_item({72, 600, 272, 620}, "Old"), 0),
                                                     listed(image_item({0, 0, 50, 50}), 0)};
    const engine::AddedText style = text_item({});
    enum class Want { None, Add, Edit, Delete };
    struct Case {
        const char* what;
        std::optional<std::uint64_t> item;
        std::string text;
        Want want;
        std::string stored;
    };
    const Case cases[] = {
        {"new, blank", std::nullopt, " \n\t ", Want::None, ""},
        {"new, trailing space dropped, leading kept", std::nullopt, "  Hi there \n ", Want::Add, "  Hi there"},
        {"existing, blank", 0, "\n  ", Want::Delete, ""},
        {"existing, unchanged", 0, "Old  ", Want::None, ""},
        {"existing, changed", 0, "New", Want::Edit, "New"},
        {"existing, no longer a text item", 1, "New", Want::None, ""},
        {"existing, gone", 5, "New", Want::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddedTextDraft box = c.item ? existing_text_box({0, *c.item}, text_item({72, 600, 272, 620}, "Old"))
                                    : new_text_box(0, 100, 500, style);
        box.text = c.text;
        AddedSelection selection;
        const std::optional<engine::Edit> edit = finish_text_box(box, selection, items);
        switch (c.want) {
            case Want::None: EXPECT_FALSE(edit); break;
            case Want::Add:
                ASSERT_TRUE(edit && edit->get_if<engine::edits::AddTextItem>());
                EXPECT_EQ(edit->get_if<engine::edits::AddTextItem>()->params.text()->text, c.stored);
                EXPECT_EQ(selection.pending, (AddedItemKey{0, 2}));
                break;
            case Want::Edit: {
                ASSERT_TRUE(edit && edit->get_if<engine::edits::EditAddedItem>());
                const engine::AddedText* t = edit->get_if<engine::edits::EditAddedItem>()->params.text();
                EXPECT_EQ(t->text, c.stored);
                EXPECT_EQ(t->rect.x0, 72);
                break;
            }
            case Want::Delete: EXPECT_TRUE(edit && edit->get_if<engine::edits::DeleteAddedItem>()); break;
        }
    }
}

// The box asks the editing library: Thai and Arabic are drawn (shaped), an emoji is not;
// the answer is kept until any field of the item changes.
TEST(UndrawableChar, AsksTheEditingLibraryAndKeepsItsAnswer) {
    AddedTextDraft box = new_text_box(0, 100, 500, text_item({}));
    struct Case {
        const char* text;
        std::optional<char32_t> want;
    };
    const Case cases[] = {{"Hello Zantorel", std::nullopt},
                          {"สวัสดี", std::nullopt},
                          {"مرحبا", std::nullopt},
                          {"Smile \U0001F600 now", U'\U0001F600'},
                          {"Fine\u3000", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box.text = c.text;
        EXPECT_EQ(edits::undrawable_char(box), c.want);
    }
    box.text = "x";
    ASSERT_FALSE(edits::undrawable_char(box));
    box.style.bold = true;
    edits::undrawable_char(box);
    EXPECT_TRUE(box.checked->item.bold);
}

}  // namespace
}  // namespace zantorel::gui::content_ui
