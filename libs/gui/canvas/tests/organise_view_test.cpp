// The organise view played frame by frame in a headless toolkit: the cards laid out,
// clicked, dragged and dropped, their menu and buttons, the toolbar, the keys, the grid's
// zoom and the place of files dragged over it.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "page_view_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/organise.hpp"
#include "zantorel/gui/input/access.hpp"

namespace zantorel::gui::canvas {
namespace {

using testing::PageViewRun;
using testing::uniform_pages;

// A PDF of `n` letter pages.
base::SharedBytes letter_pdf(std::size_t n) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (std::size_t i = 0; i < n; ++i) {
        kids += std::to_string(bodies.size() + 1) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    return engine::testing::make_pdf(bodies);
}

struct Organising {
    engine::Engine engine;
    PageViewRun run;

    // `editable`: a document whose pages may be assembled (one opened from bytes);
    // otherwise the empty record, which allows nothing.
    Organising(std::size_t pages, bool editable) : run(uniform_pages(pages, 612, 792)) {
        if (editable) {
            auto opened = engine::prepare_open(engine.open_context(), engine::OpenRequest::memory("t.pdf", letter_pdf(pages)));
            EXPECT_TRUE(opened);
            if (opened) run.app.open_document = std::move(*opened);
        }
        set_access_output(run.harness.ui(), true);
        run.tab().organize = true;
        run.frames(2);
    }
    DocumentTab& tab() { return run.tab(); }

    std::optional<Rect> widget(std::string_view label) { return run.widget(label); }
    // Whether every widget described with `label` in the last frame is enabled; none with
    // that label counts as not enabled.
    bool enabled(std::string_view label) {
        const AccessTree* tree = access_tree(run.harness.ui());
        bool found = false;
        if (tree)
            for (const auto& [id, d] : tree->nodes)
                if (d.label == label) {
                    if (!d.enabled) return false;
                    found = true;
                }
        return found;
    }
    Vec2 centre(std::string_view label) {
        const std::optional<Rect> r = widget(label);
        EXPECT_TRUE(r) << label;
        return r ? (r->min + r->max) * 0.5f : Vec2{};
    }
    void click(Vec2 at, PointerButton b = PointerButton::Primary, Modifiers mods = {}) { run.click_at(at, b, mods); }
    void drag(Vec2 from, Vec2 to) { run.drag_between(from, to); }
};

const engine::edits::MovePages* queued_move(const DocumentTab& tab) {
    return tab.pending_edit ? tab.pending_edit->get_if<engine::edits::MovePages>() : nullptr;
}

TEST(OrganiseView, LaysOutOnlyTheRowsInViewAndShowsTheHeader) {
    Organising o(200, true);
    EXPECT_TRUE(o.tab().drawn_pages.empty());
    EXPECT_TRUE(o.widget("Page 1"));
    EXPECT_TRUE(o.widget("Page 1 of 200"));
    EXPECT_TRUE(o.widget("Selected pages"));
    EXPECT_TRUE(o.tab().thumbnail_demand.find(0));
    EXPECT_FALSE(o.tab().thumbnail_demand.find(120));
    EXPECT_FALSE(o.widget("Page 121"));
    const std::optional<Rect> first = o.widget("Page 1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), card_size(1).x);
    EXPECT_EQ(first->height(), card_size(1).y);
}

TEST(OrganiseView, ClicksSelectAndTheCheckBoxToggles) {
    Organising o(8, true);
    o.click(o.centre("Page 3"));
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{2}));
    EXPECT_EQ(o.tab().current_page, 2u);
    o.click(o.centre("Page 5"), PointerButton::Primary, Modifiers::make_shift());
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{2, 3, 4}));
    o.click(o.centre("Select page 4"));
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{2, 4}));
    EXPECT_TRUE(o.widget("2 pages selected"));
    EXPECT_EQ(o.tab().range_field.text, "3, 5");
    // A secondary click on an unselected card makes it the selection and opens its menu.
    o.click(o.centre("Page 7"), PointerButton::Secondary);
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{6}));
    EXPECT_EQ(o.tab().current_page, 6u);
    o.click(o.centre("Copy"));
    EXPECT_EQ(o.tab().page_command, (PageCommand{PageCommandCode::CopyOrCut, false, 0}));
}

TEST(OrganiseView, DraggingACardQueuesOneMoveAndSelectsWhereItLands) {
    Organising o(8, true);
    const std::optional<Rect> first = o.widget("Page 1");
    ASSERT_TRUE(first);
    o.drag(o.centre("Page 3"), first->min + Vec2{10, first->height() / 2});
    const auto* move = queued_move(o.tab());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->pages, (engine::PageList{2}));
    EXPECT_EQ(move->target, 0u);
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{0}));
    EXPECT_FALSE(o.tab().dragged_pages);

    // Dropped back where it was, the page does not move.
    o.tab().pending_edit.reset();
    const Vec2 card = o.centre("Page 2");
    o.drag(card, card + Vec2{20, 0});
    EXPECT_FALSE(o.tab().pending_edit);
}

TEST(OrganiseView, ADocumentThatForbidsAssemblingOnlySelects) {
    Organising o(8, false);
    const std::optional<Rect> first = o.widget("Page 1");
    ASSERT_TRUE(first);
    o.drag(o.centre("Page 3"), first->min + Vec2{10, first->height() / 2});
    EXPECT_FALSE(o.tab().pending_edit);
    EXPECT_FALSE(o.tab().dragged_pages);
    o.click(o.centre("Page 4"));
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{3}));
    o.click(o.centre("Rotate clockwise"));
    EXPECT_FALSE(o.tab().pending_edit);
    o.run.harness.press(Key::Delete);
    o.run.frames(2);
    EXPECT_FALSE(o.tab().pending_edit);
}

// A card's own buttons act on that card even when it is not selected: hovering shows
// them, and the press keeps them until its release; the selection stays as it was.
TEST(OrganiseView, AnUnselectedCardsButtonsActOnThatCard) {
    struct Case {
        const char* button;
        int angle;  // 0: deletes
    };
    for (const Case& c : {Case{"Rotate page 5 clockwise", 90}, Case{"Rotate page 5 counterclockwise", -90},
                          Case{"Delete page 5", 0}}) {
        Organising o(8, true);
        o.click(o.centre("Page 2"));
        ASSERT_EQ(o.tab().selected_pages, (std::set<std::size_t>{1}));
        o.run.harness.move_to(o.centre("Page 5"));
        o.run.frames(2);
        o.click(o.centre(c.button));
        ASSERT_TRUE(o.tab().pending_edit) << c.button;
        if (c.angle != 0) {
            const auto* rotate = o.tab().pending_edit->get_if<engine::edits::RotatePages>();
            ASSERT_TRUE(rotate) << c.button;
            EXPECT_EQ(rotate->pages, (engine::PageList{4})) << c.button;
            EXPECT_EQ(rotate->angle, c.angle) << c.button;
        } else {
            const auto* deleted = o.tab().pending_edit->get_if<engine::edits::DeletePages>();
            ASSERT_TRUE(deleted) << c.button;
            EXPECT_EQ(deleted->pages, (engine::PageList{4}));
        }
        EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{1})) << c.button;
    }
}

TEST(OrganiseView, ToolbarAndCardButtonsQueueTheirEdits) {
    Organising o(8, true);
    o.click(o.centre("Page 2"));
    o.click(o.centre("Rotate clockwise"));
    ASSERT_TRUE(o.tab().pending_edit);
    const auto* rotate = o.tab().pending_edit->get_if<engine::edits::RotatePages>();
    ASSERT_TRUE(rotate);
    EXPECT_EQ(rotate->pages, (engine::PageList{1}));
    EXPECT_EQ(rotate->angle, 90);
    o.click(o.centre("Insert a blank page after the selection"));
    const auto* blank = o.tab().pending_edit->get_if<engine::edits::InsertBlankPage>();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->position, 2u);
    EXPECT_EQ(blank->width, 612);
    EXPECT_EQ(blank->height, 792);
    o.click(o.centre("Move later"));
    EXPECT_EQ(queued_move(o.tab())->target, 2u);
    o.click(o.centre("Delete page 2"));
    ASSERT_TRUE(o.tab().pending_edit->get_if<engine::edits::DeletePages>());
    o.click(o.centre("Larger pages"));
    EXPECT_FLOAT_EQ(o.tab().grid_zoom, 1.25f);
    o.click(o.centre("Reset page size"));
    EXPECT_FLOAT_EQ(o.tab().grid_zoom, 1);
    o.click(o.centre("Save pages"));
    EXPECT_EQ(o.tab().page_command.command, PageCommandCode::Save);
    o.click(o.centre("Select pages"));
    o.click(o.centre("Even pages"));
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{1, 3, 5, 7}));
    o.click(o.centre("Close"));
    EXPECT_FALSE(o.tab().organize);
}

TEST(OrganiseView, KeysAndTheTypedRange) {
    Organising o(8, true);
    o.run.harness.queue(CopyEvent{});
    o.run.frame();
    EXPECT_EQ(o.tab().page_command, (PageCommand{PageCommandCode::CopyOrCut, false, 0}));
    o.tab().selected_pages = {0, 1, 2, 3, 4, 5, 6, 7};
    o.run.harness.press(Key::Delete);
    o.run.frames(2);
    EXPECT_FALSE(o.tab().pending_edit);

    o.click(o.centre("Selected pages"));
    o.run.harness.press(Key::A, Modifiers::make_command());
    o.run.frames(2);
    o.run.harness.key_up(Key::A);  // Ctrl is no longer held
    o.run.harness.type("4, 3, 2");
    o.run.frames(2);
    EXPECT_EQ(o.tab().range_field.text, "4, 3, 2");
    o.run.harness.press(Key::Enter);
    o.run.frames(3);
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{1, 2, 3}));
    EXPECT_EQ(o.tab().range_field.text, "2-4");
    // Typing in the field is no Delete of pages.
    EXPECT_FALSE(o.tab().pending_edit);
}

TEST(OrganiseView, GridZoomIsClampedAndKeepsTheAnchorCard) {
    Organising o(60, true);
    o.run.harness.move_to(o.centre("Page 9"));
    o.run.frame();
    o.tab().grid_zoom_request = 4;
    o.run.frame();
    EXPECT_FLOAT_EQ(o.tab().grid_zoom, 3);
    ASSERT_TRUE(o.tab().grid_scroll_anchor);
    EXPECT_EQ(o.tab().grid_scroll_anchor->page, 8u);
    o.run.frames(3);
    EXPECT_FALSE(o.tab().grid_scroll_anchor);
    EXPECT_TRUE(o.widget("Page 9"));
    o.tab().grid_zoom_request = std::nanf("");
    o.run.frame();
    EXPECT_FLOAT_EQ(o.tab().grid_zoom, 3);
}

TEST(OrganiseView, DoubleClickLeavesAtThatPageAndTheDropIndexFollowsThePointer) {
    Organising o(8, true);
    const std::optional<Rect> second = o.widget("Page 2");
    ASSERT_TRUE(second);
    o.run.harness.move_to(second->max - Vec2{10, 100});
    o.run.frame();
    EXPECT_EQ(o.tab().file_drop_index, 2u);
    o.run.harness.move_to(second->min + Vec2{10, 100});
    o.run.frame();
    EXPECT_EQ(o.tab().file_drop_index, 1u);

    const Vec2 at = o.centre("Page 5");
    o.run.harness.move_to(at);
    o.run.frame();
    o.run.harness.click(at);
    o.run.frames(2);
    o.run.harness.click(at);
    o.run.frames(2);
    EXPECT_FALSE(o.tab().organize);
    EXPECT_EQ(o.tab().current_page, 4u);
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

// Scrolled down, the cards laid out start far from the first page: the drop index is the
// page a card shows, not its place among the cards.
TEST(OrganiseView, TheDropIndexIsThePageOfTheCardInAScrolledGrid) {
    Organising o(200, true);
    o.run.harness.move_to({700, 500});
    o.run.frame();
    for (int i = 0; i < 6; ++i) {
        o.run.harness.wheel({0, -20});
        o.run.frame();
    }
    o.run.frames(2);
    EXPECT_FALSE(o.widget("Page 1"));
    std::optional<std::pair<std::size_t, Rect>> shown;
    for (std::size_t page = 200; page-- > 0;)
        if (const auto r = o.widget("Page " + std::to_string(page + 1)); r && r->min.y > 200 && r->max.y < 900)
            shown = std::pair{page, *r};
    ASSERT_TRUE(shown);
    EXPECT_GT(shown->first, 20u);
    o.run.harness.move_to(shown->second.min + Vec2{12, shown->second.height() / 2});
    o.run.frame();
    EXPECT_EQ(o.tab().file_drop_index, shown->first);
}

}  // namespace
}  // namespace zantorel::gui::canvas

namespace zantorel::gui::canvas {
namespace {

// The round buttons on the cards' edges ask for a file before a page, and the one after
// the last card for a file at the end; a document whose pages can't be assembled shows
// none, and a click there only selects the card.
TEST(OrganiseView, GapButtonsAskForAFileBeforeACardOrAtTheEnd) {
    for (const bool editable : {true, false}) {
        Organising o(3, editable);
        const std::optional<Rect> third = o.widget("Page 3");
        ASSERT_TRUE(third);
        const float y = third->min.y + 16 + (third->height() - 88) / 2;
        o.click({third->min.x + 2, y});
        if (editable) {
            EXPECT_EQ(o.tab().page_command, (PageCommand{PageCommandCode::InsertFilesBefore, false, 2}));
            o.tab().page_command = {};
            o.click({third->max.x - 2, y});
            EXPECT_EQ(o.tab().page_command, (PageCommand{PageCommandCode::InsertFilesBefore, false, 3}));
        } else {
            EXPECT_EQ(o.tab().page_command.command, PageCommandCode::None);
            EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{2}));
        }
    }
}

// A document that forbids assembling still extracts and copies from the card menu; the
// items that change it are disabled and choosing one does nothing.
TEST(OrganiseView, TheCardMenuOfALockedDocumentOffersExtractAndCopyOnly) {
    Organising o(4, false);
    o.tab().selected_pages = {0, 1};
    o.run.frame();
    o.click(o.centre("Page 2"), PointerButton::Secondary);
    EXPECT_EQ(o.tab().selected_pages, (std::set<std::size_t>{0, 1}));  // a selected card keeps the selection
    EXPECT_TRUE(o.enabled("Extract pages"));
    EXPECT_TRUE(o.enabled("Copy"));
    EXPECT_FALSE(o.enabled("Cut"));
    EXPECT_FALSE(o.enabled("Paste after"));
    EXPECT_FALSE(o.enabled("Replace pages\u2026"));
    o.click(o.centre("Cut"));
    EXPECT_EQ(o.tab().page_command.command, PageCommandCode::None);
    o.click(o.centre("Extract pages"));
    EXPECT_EQ(o.tab().page_command, (PageCommand{PageCommandCode::Extract, false, 0}));
}

// A pinch zooms the cards about the one under the pointer, which keeps its height on the
// screen; the zoom stops at 3.
TEST(OrganiseView, APinchKeepsTheCardUnderThePointerAtItsHeight) {
    Organising o(60, true);
    const std::optional<Rect> before = o.widget("Page 9");
    ASSERT_TRUE(before);
    o.run.harness.move_to(before->min + Vec2{30, 40});
    o.run.frame();
    o.run.harness.queue(ZoomEvent{4});
    o.run.frames(4);
    EXPECT_FLOAT_EQ(o.tab().grid_zoom, 3);
    const std::optional<Rect> after = o.widget("Page 9");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->height(), card_size(3).y);
    EXPECT_NEAR(after->min.y, before->min.y, 1);
}

}  // namespace
}  // namespace zantorel::gui::canvas
