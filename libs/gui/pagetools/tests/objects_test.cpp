// The multi-object selection against a fake page-object source: clicks, marquees, the
// 1000-object limit, the page cache, the sync with the document's revision, drags and
// arrow-key nudges that queue one move.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/pagetools/objects.hpp"

namespace zantorel::gui::pagetools {
namespace {

// Pages of 600 x 800 points whose objects the test sets; moves are taken as they come.
class FakeSource final : public PageObjectSource {
public:
    std::uint64_t rev = 1;
    std::map<std::size_t, PageObjects> pages;
    std::vector<std::array<double, 4>> images;
    mutable int listed = 0;
    bool refuse_moves = false;

    std::uint64_t revision() const override { return rev; }
    PageObjects page_objects(std::size_t page) const override {
        ++listed;
        auto it = pages.find(page);
        return it == pages.end() ? PageObjects{} : it->second;
    }
    std::expected<measure::Point, std::string> page_move_delta(std::size_t, double dx, double dy) const override {
        if (refuse_moves) return std::unexpected(std::string("too far"));
        return measure::Point{dx, dy};
    }
    std::expected<std::vector<std::array<double, 4>>, std::string> page_images(std::size_t) const override {
        return images;
    }
};

PageObject object(ObjectKind kind, std::uint64_t id, std::array<double, 4> box, std::string label = "x") {
    return PageObject{kind, id, std::move(label), std::nullopt, box};
}

struct Selection : ::testing::Test {
    FakeSource source;
    std::vector<PageGeometry> pages;
    ObjectSelection selection;
    edits::TypedInput typed;
    std::optional<ImageSelection> image;
    std::size_t current = 0;
    std::optional<edits::QueuedEdit> pending;
    FrameInput input;

    void SetUp() override {
        PageGeometry g;
        g.page_box = {0, 0, 600, 800};
        g.size = {600, 800};
        pages.assign(3, g);
        // Text under an added item under an image at the same place; two more images.
        source.pages[1] = std::vector<PageObject>{
            object(ObjectKind::Image, 0, {100, 600, 200, 700}), object(ObjectKind::Text, 7, {100, 600, 200, 700}),
            object(ObjectKind::AddedItem, 3, {100, 600, 200, 700}), object(ObjectKind::Image, 1, {300, 600, 400, 700}),
            object(ObjectKind::Image, 2, {300, 100, 400, 200})};
    }
    ObjectTile tile(std::size_t page = 1, std::uint16_t rotation = 0) {
        const Rect rect{{0, 0}, rotation % 180 ? Vec2{800, 600} : Vec2{600, 800}};
        return ObjectTile{page, canvas::DrawnPage{rect, 600, 800, rotation}, pages, rect, rect};
    }
    SelectionAnswer press(Vec2 at, bool add = false, bool clicked = false) {
        return object_selection_input(tile(), {at, true, true, clicked, add}, source, tab());
    }
    SelectionAnswer hold(Vec2 at) { return object_selection_input(tile(), {at, false, true, false, false}, source, tab()); }
    SelectionAnswer release(Vec2 at, bool clicked = false) {
        return object_selection_input(tile(), {at, false, false, clicked, false}, source, tab());
    }
    SelectionTab tab() { return {selection, {&typed, &image}, current, pending}; }
    std::vector<std::uint64_t> ids() const {
        std::vector<std::uint64_t> out;
        for (const PageObject& o : selection.objects) out.push_back(o.id);
        return out;
    }
    // The screen point of a PDF point on the upright page drawn at 1:1.
    static Vec2 at(float x, float y) { return {x, 800 - y}; }
};

TEST(PageObjects, SameObjectAndMarqueeOverlap) {
    const PageObject kept = object(ObjectKind::Text, 1, {10, 10, 20, 20}, "Hello");
    struct Case {
        PageObject candidate;
        bool same;
    };
    PageObject named = kept;
    named.name = "F1";
    const Case cases[] = {
        {object(ObjectKind::Text, 9, {10.009, 10, 20, 19.991}, "Hello"), true},
        {object(ObjectKind::Text, 1, {10.011, 10, 20, 20}, "Hello"), false},
        {object(ObjectKind::Image, 1, {10, 10, 20, 20}, "Hello"), false},
        {object(ObjectKind::Text, 1, {10, 10, 20, 20}, "World"), false},
        {named, false},
        {object(ObjectKind::Text, 1, {NAN, 10, 20, 20}, "Hello"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(same_page_object(kept, c.candidate), c.same);

    PageGeometry g;
    g.page_box = {0, 0, 100, 100};
    g.size = {100, 100};
    const std::vector<PageGeometry> pages{g};
    const std::vector<PageObject> objects{object(ObjectKind::Text, 0, {0, 90, 10, 100}),   // touches at a corner
                                          object(ObjectKind::Text, 1, {50, 50, 60, 60}),   // outside
                                          object(ObjectKind::Text, 2, {NAN, 90, 10, 100}),  // never
                                          object(ObjectKind::Text, 3, {5, 80, 15, 95})};
    const auto kept_objects =
        filter_objects_in_marquee(objects, {{10, 10}, {20, 20}}, {{0, 0}, {100, 100}}, 0, pages, 0);
    ASSERT_EQ(kept_objects.size(), 2u);
    EXPECT_EQ(kept_objects[0].id, 0u);
    EXPECT_EQ(kept_objects[1].id, 3u);
}

TEST_F(Selection, AddModifierClicksHitInKindOrder) {
    // An added item wins over text, text over an image; 2 points outside still hits.
    EXPECT_TRUE(press(at(99, 650), true).taken);
    EXPECT_TRUE(selection.present);
    EXPECT_EQ(selection.page, 1u);
    EXPECT_EQ(current, 1u);
    ASSERT_EQ(selection.objects.size(), 1u);
    EXPECT_EQ(selection.objects[0].kind, ObjectKind::AddedItem);
    press(at(402, 650), true);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{3, 1}));
    // 2.1 points outside misses and starts an adding marquee instead.
    press(at(402.1f, 650), true);
    EXPECT_EQ(selection.drag.mode, DragMode::Add);
    release(at(402.1f, 650));
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{3, 1}));
    // A selected object is removed again.
    press(at(350, 650), true);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{3}));
}

TEST_F(Selection, AnOpenParagraphSeedsTheSelectionAndGuardsItsChanges) {
    typed.paragraph_edit = edits::ParagraphEdit{1, 7, "a", "a", false};
    press(at(350, 650), true);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{7, 1}));
    EXPECT_FALSE(typed.paragraph_edit);  // single selections close

    selection.clear();
    typed.paragraph_edit = edits::ParagraphEdit{1, 7, "a", "ab", false};
    EXPECT_TRUE(press(at(350, 650), true).taken);
    EXPECT_TRUE(selection.taken_this_frame);
    EXPECT_EQ(selection.notice, "Finish or discard the text being edited before selecting several objects.");
    EXPECT_FALSE(selection.present);
    selection.notice.reset();
    EXPECT_TRUE(hold(at(360, 650)).taken);  // still swallowed while held
    EXPECT_FALSE(selection.notice);
    EXPECT_TRUE(release(at(360, 650)).taken);
    EXPECT_FALSE(selection.blocked);
    EXPECT_FALSE(press(at(350, 650)).taken);  // a plain press goes to the paragraph editor

    // A paragraph without changes is grabbed by the band around its box.
    typed.paragraph_edit = edits::ParagraphEdit{1, 7, "a", "a", false};
    source.pages[1] = std::vector<PageObject>{object(ObjectKind::Text, 7, {100, 600, 200, 700})};
    selection.cache.clear();
    EXPECT_TRUE(press(at(95, 650)).taken);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(selection.drag.kind, DragKind::Move);
}

TEST_F(Selection, MarqueeSizesAndTheLimit) {
    struct Case {
        Vec2 from, to;
        std::vector<std::uint64_t> selected;
    };
    const Case cases[] = {
        {at(250, 650), at(253, 660), {}},                 // 3 wide: nothing
        {at(50, 720), at(99.5f, 703.5f), {}},             // misses
        {at(0, 790), at(100, 700), {0, 7, 3}},            // touches the corner
        {at(250, 650), at(450, 150), {1, 2}},
    };
    for (const Case& c : cases) {
        selection.clear();
        ASSERT_TRUE(press(c.from).taken);
        hold(c.to);
        ASSERT_TRUE(release(c.to).taken);
        EXPECT_EQ(ids(), c.selected);
        EXPECT_EQ(selection.present, !c.selected.empty());
    }
    // 990 selected: an adding marquee that would reach 1001 is refused whole; a plain
    // marquee over 1001 objects selects nothing.
    std::vector<PageObject> many;
    for (std::uint64_t i = 0; i < 1001; ++i) many.push_back(object(ObjectKind::Image, i, {0, 0, 10, 10}));
    source.pages[2] = many;
    selection.clear();
    selection.present = true;
    selection.page = 2;
    selection.objects.assign(many.begin(), many.begin() + 990);
    auto on_two = [&](Vec2 p, bool pressed, bool down, bool add) {
        return object_selection_input(tile(2), {p, pressed, down, false, add}, source, tab());
    };
    on_two({300, 300}, true, true, true);
    on_two({0, 799}, false, false, false);
    EXPECT_EQ(selection.objects.size(), 990u);
    EXPECT_EQ(selection.notice, "Select at most 1000 objects at a time.");
    selection.objects.assign(many.begin(), many.begin() + 1000);
    selection.notice.reset();
    on_two({5, 795}, true, true, true);  // the topmost object is new: refused
    EXPECT_EQ(selection.objects.size(), 1000u);
    EXPECT_EQ(selection.notice, "Select at most 1000 objects at a time.");
    selection.clear();
    on_two({300, 300}, true, true, false);
    on_two({0, 799}, false, false, false);
    EXPECT_TRUE(selection.objects.empty());
    EXPECT_FALSE(selection.present);
}

TEST_F(Selection, ThePageCacheHoldsEightPages) {
    for (std::size_t p = 0; p < 8; ++p) ASSERT_TRUE(selection.cached_page_objects(p, source));
    selection.cached_page_objects(3, source);
    EXPECT_EQ(source.listed, 8);
    selection.cached_page_objects(8, source);
    EXPECT_EQ(selection.cache.size(), 1u);
}

TEST_F(Selection, DragsMoveTheGroupAndTheMovedObjectsStaySelected) {
    press(at(150, 650), true);
    press(at(350, 650), true);
    ASSERT_EQ(ids(), (std::vector<std::uint64_t>{3, 1}));
    EXPECT_EQ(selection_panel_text(selection),
              (std::vector<std::string>{"2 objects selected", "Drag the selection to move it. Esc clears the selection."}));
    // A press and release in place on the selection clears it and passes the click on.
    EXPECT_TRUE(press(at(150, 650)).taken);
    EXPECT_FALSE(release(at(151, 651), true).taken);
    EXPECT_FALSE(selection.present);
    EXPECT_EQ(selection_panel_text(selection).at(0),
              "Shift-click to select several objects. Drag empty space to select an area.");

    press(at(150, 650), true);
    press(at(350, 650), true);
    // Three points or less: nothing; more: one move.
    press(at(150, 650));
    release(at(152, 652));
    EXPECT_FALSE(pending);
    EXPECT_EQ(press(at(150, 650)).cursor, SelectionCursor::Grabbing);
    hold(at(170, 640));
    const SelectionOverlay moving = selection_overlay(selection, tile());
    ASSERT_EQ(moving.objects.size(), 2u);
    EXPECT_EQ(moving.objects[0].min, (Vec2{120, 110}));
    ASSERT_TRUE(moving.group);
    release(at(170, 640));
    ASSERT_TRUE(pending);
    const auto* move = pending->edit.get_if<engine::edits::MoveObjects>();
    ASSERT_TRUE(move);
    EXPECT_EQ(pending->edit.label().text, "Move objects");
    EXPECT_DOUBLE_EQ(move->dx, 20);
    EXPECT_DOUBLE_EQ(move->dy, 10);  // page view units, y downwards as the fake takes them
    ASSERT_TRUE(selection.expected);

    // The document changes by that move: the same objects are found at their new places.
    auto moved = *source.pages[1];
    moved[2].bbox = {120, 610, 220, 710};
    moved[3].bbox = {320, 610, 420, 710};
    source.pages[1] = moved;
    source.rev = 2;
    selection.sync(source, true, input);
    EXPECT_EQ(ids(), (std::vector<std::uint64_t>{3, 1}));
    EXPECT_FALSE(selection.expected);
    // Another edit ends the selection.
    source.rev = 3;
    selection.sync(source, true, input);
    EXPECT_FALSE(selection.present);
}

TEST_F(Selection, SyncClearsOnEscapeAndWhenInactive) {
    selection.sync(source, true, input);
    press(at(150, 650), true);
    input.events.push_back(KeyEvent{Key::Escape, true, false, {}});
    selection.sync(source, true, input);
    EXPECT_FALSE(selection.present);
    EXPECT_TRUE(input.events.empty());  // consumed
    press(at(150, 650), true);
    selection.sync(source, false, input);
    EXPECT_FALSE(selection.present);
    EXPECT_FALSE(selection.cache.empty());  // the cache stays

    // A failed drag leaves a notice; an engine that can't list objects says so.
    source.pages[1] = std::unexpected(std::string("Selecting page objects is not available yet"));
    selection.cache.clear();
    EXPECT_TRUE(press(at(150, 650), true).taken);
    EXPECT_EQ(selection.notice, "Selecting page objects is not available yet");
    selection.notice.reset();
    EXPECT_FALSE(press(at(150, 650)).taken);
    EXPECT_FALSE(selection.notice);
    source.pages[1] = std::unexpected(std::string("bad content"));
    selection.cache.clear();
    press(at(150, 650), true);
    EXPECT_EQ(selection.notice, "This page contains objects that cannot be selected together.");
}

TEST_F(Selection, ArrowKeysNudgeOnScreenWhateverTheZoomAndRotation) {
    struct Case {
        std::uint16_t rotation;
        float zoom;
        Key key;
        Modifiers modifiers;
        measure::Point offset;  // page view units
    };
    const Case cases[] = {
        {0, 1, Key::ArrowRight, {}, {1, 0}},
        {0, 3, Key::ArrowRight, Modifiers::make_shift(), {10, 0}},
        {90, 2, Key::ArrowRight, {}, {0, -1}},  // on a page turned right, screen right is page up
        {0, 1, Key::ArrowDown, {}, {0, 1}},
    };
    for (const Case& c : cases) {
        selection.clear();
        pending.reset();
        press(at(150, 650), true);
        const Vec2 size = c.rotation % 180 ? Vec2{800 * c.zoom, 600 * c.zoom} : Vec2{600 * c.zoom, 800 * c.zoom};
        const std::vector<std::pair<std::size_t, canvas::DrawnPage>> laid_out{
            {1, canvas::DrawnPage{{{0, 0}, size}, 600, 800, c.rotation}}};
        FrameInput keys;
        keys.events.push_back(KeyEvent{c.key, true, false, c.modifiers});
        nudge_selection(keys, false, selection, image, source, laid_out, pending);
        ASSERT_TRUE(pending) << c.rotation;
        const auto* move = pending->edit.get_if<engine::edits::MoveObjects>();
        ASSERT_TRUE(move);
        EXPECT_NEAR(move->dx, c.offset.x, 1e-4) << c.rotation;
        EXPECT_NEAR(move->dy, c.offset.y, 1e-4) << c.rotation;
        EXPECT_EQ(pending->edit.label().text, "Move object");
        EXPECT_TRUE(keys.events.empty());
    }
    // With the slot taken, or the page not on screen, the keys stay.
    const std::vector<std::pair<std::size_t, canvas::DrawnPage>> laid_out{
        {1, canvas::DrawnPage{{{0, 0}, {600, 800}}, 600, 800, 0}}};
    FrameInput keys;
    keys.events.push_back(KeyEvent{Key::ArrowLeft, true, false, {}});
    nudge_selection(keys, false, selection, image, source, laid_out, pending);
    EXPECT_EQ(keys.events.size(), 1u);
    pending.reset();
    nudge_selection(keys, false, selection, image, source, {}, pending);
    EXPECT_EQ(keys.events.size(), 1u);
    nudge_selection(keys, true, selection, image, source, laid_out, pending);
    EXPECT_FALSE(pending);
    // A single idle image moves with the arrows.
    selection.clear();
    source.images = {{10, 10, 20, 20}};
    image = ImageSelection{1, 0};
    nudge_selection(keys, false, selection, image, source, laid_out, pending);
    ASSERT_TRUE(pending);
    const auto* edit = pending->edit.get_if<engine::edits::EditImage>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->operation.rect, (geom::Rect{9, 10, 19, 20}));
    EXPECT_EQ(pending->edit.label().text, "Move image");
}

// A real page through the engine: a line of text, an image and two paths (a line and
// a filled rectangle, which are not selectable objects).
base::SharedBytes mixed_page() {
    const std::string content =
        "BT /F1 12 Tf 72 700 Td (Hello) Tj ET q 200 0 0 100 50 60 cm /Im0 Do Q "
        "2 w 100 300 m 244 300 l S 100 400 144 72 re f";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /Font << /F1 4 0 R >> "
         "/XObject << /Im0 5 0 R >> >> /Contents 6 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Length 1 >>\nstream\n\x80\nendstream",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

struct EngineSelection : Selection {
    engine::Engine engine;
    std::optional<EnginePageObjects> real;
    engine::DocId id{};

    void SetUp() override {
        Selection::SetUp();
        auto opened = engine.open(engine::OpenRequest::file_bytes("o.pdf", std::nullopt, mixed_page(), std::nullopt));
        ASSERT_TRUE(opened) << opened.error().message();
        id = *opened;
        real.emplace(*engine.document(*opened));
    }
    SelectionAnswer on_page(Vec2 at, bool pressed, bool down, bool add = false) {
        return object_selection_input(tile(0), {at, pressed, down, false, add}, *real, tab());
    }
};

TEST_F(EngineSelection, RealPagesListTextAndImagesButNotPaths) {
    PageObjects listed = real->page_objects(0);
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].kind, ObjectKind::Text);
    EXPECT_EQ((*listed)[0].name, std::optional<std::string>("Hello"));
    EXPECT_EQ((*listed)[1], (PageObject{ObjectKind::Image, 0, "image", std::nullopt, {50, 60, 250, 160}}));
    auto images = real->page_images(0);
    ASSERT_TRUE(images);
    EXPECT_EQ(*images, (std::vector<std::array<double, 4>>{{50, 60, 250, 160}}));

    // An add-modifier click on the image selects it; a marquee over the whole page
    // adds the text, and the paths stay out.
    EXPECT_TRUE(on_page(at(150, 100), true, true, true).taken);
    on_page(at(150, 100), false, false);
    ASSERT_EQ(selection.objects.size(), 1u);
    EXPECT_EQ(selection.objects[0].kind, ObjectKind::Image);
    on_page(at(1, 799), true, true, true);
    on_page(at(599, 1), false, true);
    on_page(at(599, 1), false, false);
    ASSERT_EQ(selection.objects.size(), 2u);
    EXPECT_EQ(selection.objects[1].kind, ObjectKind::Text);
    EXPECT_FALSE(selection.notice);
}

// The engine carries out the group move as one undoable step; the moved text and image
// stay selected after the revision change, and undo puts them back.
TEST_F(EngineSelection, TheEngineMovesTheSelectionAndItStaysSelected) {
    on_page(at(1, 799), true, true, true);
    on_page(at(599, 1), false, true);
    on_page(at(599, 1), false, false);
    ASSERT_EQ(selection.objects.size(), 2u);
    const std::vector<PageObject> before = selection.objects;
    engine::Edit move = selection.move_edit(0, {10, -4});
    EXPECT_EQ(move.label().text, "Move objects");
    auto applied = engine.apply_edit(id, move);
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_EQ(engine.document(id)->last_undo_label(), std::optional<std::string_view>("Move objects"));

    selection.sync(*real, true, input);
    ASSERT_EQ(selection.objects.size(), 2u) << "the moved objects are found again";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(selection.objects[i].bbox[0], before[i].bbox[0] + 10, 0.01);
        EXPECT_NEAR(selection.objects[i].bbox[1], before[i].bbox[1] - 4, 0.01);
    }
    PageObjects listed = real->page_objects(0);
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[1].bbox, (std::array<double, 4>{60, 56, 260, 156}));

    ASSERT_TRUE(engine.undo(id));
    listed = real->page_objects(0);
    ASSERT_TRUE(listed);
    EXPECT_EQ((*listed)[1].bbox, (std::array<double, 4>{50, 60, 250, 160}));
}

}  // namespace
}  // namespace zantorel::gui::pagetools
