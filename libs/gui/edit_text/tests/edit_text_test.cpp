#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <set>
#include <thread>
#include <tuple>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/edit_text/format_bar.hpp"
#include "zantorel/gui/edit_text/views.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"

namespace zantorel::gui::edit_text {
namespace {

TEST(ParagraphFrames, HandlesAreHitByTheirReach) {
    const Rect square{{100, 100}, {200, 200}};
    struct Case {
        Vec2 at;
        std::optional<FrameHandle> hit;
    };
    const Case cases[] = {
        {{91, 150}, FrameHandle::Left},        {{90, 150}, std::nullopt},
        {{209, 150}, FrameHandle::Right},      {{150, 95}, FrameHandle::Top},
        {{150, 205}, FrameHandle::Bottom},     {{100, 100}, FrameHandle::TopLeft},
        {{205, 95}, FrameHandle::TopRight},    {{95, 205}, FrameHandle::BottomLeft},
        {{200, 200}, FrameHandle::BottomRight}, {{150, 150}, std::nullopt},
        {{130, 101}, FrameHandle::Move},       {{130, 97}, FrameHandle::Move},
        {{130, 104}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(frame_handle_at(square, c.at), c.hit) << c.at.x << "," << c.at.y;
    // A small frame's handle boxes shrink to a quarter of its sides: 5 by 2 pixels.
    const Rect small{{0, 0}, {20, 8}};
    EXPECT_EQ(frame_handle_at(small, {5, 0}), FrameHandle::TopLeft);
    EXPECT_EQ(frame_handle_at(small, {5.5f, 0}), FrameHandle::Top);
    EXPECT_EQ(frame_handle_at(small, {0, 2}), FrameHandle::TopLeft);
    EXPECT_EQ(frame_handle_at(small, {0, 2.5f}), FrameHandle::Left);
}

TEST(ParagraphFrames, DraggedFramesKeepTheirSmallestSize) {
    const Rect start{{100, 100}, {300, 140}};
    EXPECT_EQ(dragged_rect(start, FrameHandle::Move, 10, -5, 50, 20), (Rect{{110, 95}, {310, 135}}));
    EXPECT_EQ(dragged_rect(start, FrameHandle::Right, -400, 0, 54, 20), (Rect{{100, 100}, {154, 140}}));
    EXPECT_EQ(dragged_rect(start, FrameHandle::TopLeft, 20, 10, 54, 20), (Rect{{120, 110}, {300, 140}}));
    EXPECT_EQ(dragged_rect(start, FrameHandle::Bottom, 7, 30, 54, 20), (Rect{{100, 100}, {300, 170}}));
    EXPECT_EQ(handle_cursor(FrameHandle::TopRight), PointerShape::ResizeRising);
    EXPECT_EQ(handle_cursor(FrameHandle::BottomRight), PointerShape::ResizeFalling);
}

TEST(EditingFrame, BackdropAndCaretStandOutFromTheText) {
    const Color32 white = Color32::rgb(255, 255, 255), grey = Color32::rgb(0x26, 0x26, 0x26);
    EXPECT_EQ(contrast_text_colour(Color32::rgb(0, 0, 0)), white);
    EXPECT_EQ(contrast_text_colour(white), grey);
    EXPECT_EQ(contrast_text_colour(Color32::rgb(255, 255, 0)), grey);
    EXPECT_EQ(contrast_text_colour(Color32::rgb(0, 0, 255)), white);
    // Over the page picture the text decides; over a backdrop its brightness does.
    EXPECT_EQ(caret_colour(true, Color32::rgb(0, 0, 0), white), Color32::rgb(0, 0, 0));
    EXPECT_EQ(caret_colour(true, white, grey), white);
    EXPECT_EQ(caret_colour(false, white, grey), white);
    EXPECT_EQ(caret_colour(false, Color32::rgb(0, 0, 0), white), Color32::rgb(0, 0, 0));
    EXPECT_EQ(colour_bytes({1.5, -1, 0.5}), Color32::rgb(255, 0, 128));
}

TEST(FormatBar, SpacingValuesAreShownAndKeptInRange) {
    EXPECT_EQ(line_spacing_text(0), "Line spacing");
    EXPECT_EQ(line_spacing_text(1), "1.00\u00d7");
    EXPECT_EQ(line_spacing_text(1.15), "1.15\u00d7");
    EXPECT_EQ(line_spacing_text(2), "2.00\u00d7");
    EXPECT_EQ(clamped_character_spacing(75), 50);
    EXPECT_EQ(clamped_character_spacing(-9), -5);
    EXPECT_EQ(clamped_horizontal_scale(5), 10);
    EXPECT_EQ(clamped_horizontal_scale(100), 100);
}

TEST(FormatBar, UnchangedRowsReportNoChange) {
    testing::Harness h;
    edits::ParagraphEdit session;
    bool changed = false;
    for (int i = 0; i < 3; ++i)
        h.frame([&](Context& ui) {
            ImGui::Begin("format-bar");
            changed = changed || spacing_rows(ui, session);
            ImGui::End();
        });
    EXPECT_FALSE(changed);
    EXPECT_EQ(session.horizontal_scale, 100);
}

// A page of two Helvetica paragraphs, one at the top and one lower down.
base::SharedBytes two_paragraph_pdf() {
    const std::string content =
        "BT /F1 24 Tf 72 700 Td (Hello world) Tj ET BT /F1 12 Tf 72 400 Td (Second paragraph) Tj ET";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// Three pages of one paragraph each, the first a long one of three lines.
base::SharedBytes three_page_pdf() {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"};
    for (int page = 0; page < 3; ++page)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
                          "/Contents " + std::to_string(7 + page) + " 0 R >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (const std::string content : {"BT /F1 12 Tf 14 TL 72 700 Td (First line of the page) Tj T* (second line of it) Tj "
                                      "T* (and the third one) Tj ET",
                                      "BT /F1 12 Tf 72 700 Td (Page two) Tj ET", "BT /F1 12 Tf 72 700 Td (Page three) Tj ET"})
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    return engine::testing::make_pdf(objects);
}

// The text tool over page 0 drawn at one pixel a point from (0, 0), frame by frame.
struct TextToolRun {
    engine::Engine engine;
    engine::DocId id;
    std::vector<render::PageGeometry> pages{render::PageGeometry{"1", {0, 0, 612, 792}, {612, 792}, 0}};
    canvas::DrawnPage drawn{{{0, 0}, {612, 792}}, 612, 792, 0};
    TextTool tool;
    edits::TypedInput input;
    std::optional<engine::Edit> pending;
    std::vector<FieldOutcome> outcomes;

    explicit TextToolRun(const base::SharedBytes& pdf = two_paragraph_pdf()) {
        auto opened = engine.open(engine::OpenRequest::file_bytes("t.pdf", std::nullopt, pdf, std::nullopt));
        EXPECT_TRUE(opened);
        id = *opened;
    }
    const engine::OpenDocument& doc() { return *engine.document(id); }
    // A point of PDF space on screen.
    static Vec2 at(float x, float y) { return {x, 792 - y}; }

    void frame(Context& ui) {
        const PageOnScreen on{0, drawn, pages};
        const PageText& text = tool.page_text(doc(), 0);
        paragraph_frames(ui, tool, input, {on, text, drawn.rect, true, doc().revision()}, pending);
        const FieldOutcome outcome = editing_overlay(ui, input, on, drawn.rect, id.value);
        outcomes.push_back(outcome);
        end_session(input, outcome);
        read_waiting_pages();
    }
    // What the App's job does for the pages whose reading waits: read them from a
    // snapshot of the document as it is, for the next frame.
    void read_waiting_pages() {
        const std::uint64_t revision = doc().revision();
        for (const std::size_t page : std::set<std::size_t>(tool.wanted))
            tool.take_reading(page, revision, revision, engine::read_page_text(*doc().text_edit_snapshot(), page));
    }
};

// A paragraph in the layer "Shown", on by the document's settings, and one in "Kept
// apart", which they turn off.
base::SharedBytes paragraphs_in_two_layers_pdf() {
    const std::string content = "/OC /Shown BDC BT /F1 24 Tf 72 700 Td (Shown words) Tj ET EMC "
                                "/OC /Apart BDC BT /F1 12 Tf 72 400 Td (Words kept apart) Tj ET EMC";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] /D << /OFF [7 0 R] >> >> >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
         "/Properties << /Shown 6 0 R /Apart 7 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /OCG /Name (Shown) >>", "<< /Type /OCG /Name (Kept apart) >>"});
}

// A few frames more: the field takes the keyboard a frame after it asks.
void settle(testing::Harness& h, const std::function<void(Context&)>& frame) {
    h.frames_until_idle(frame);
    for (int i = 0; i < 3; ++i) h.frame(frame);
}

TEST(TextTool, AClickEditsTheParagraphAndCtrlEnterQueuesItsEdit) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    h.move_to(TextToolRun::at(100, 708));
    h.frame(frame);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.input.paragraph_edit->paragraph, 0u);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hello world");
    // The caret starts at the end of the text.
    h.type(" again");
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hello world again");
    EXPECT_FALSE(run.input.queued_edit);
    h.press(Key::Enter, Modifiers{.ctrl = true});
    h.frames_until_idle(frame);
    EXPECT_FALSE(run.input.paragraph_edit);
    ASSERT_TRUE(run.input.queued_edit);
    const auto* edit = run.input.queued_edit->edit.get_if<engine::edits::EditParagraph>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text, "Hello world again");
    EXPECT_EQ(edit->paragraph, 0u);
    ASSERT_TRUE(run.input.queued_edit->committing_paragraph);
    ASSERT_TRUE(run.engine.apply_edit(run.id, run.input.queued_edit->edit));
    EXPECT_EQ(run.doc().page_paragraphs(0)[0].text, "Hello world again");
}

// A switch of the view's layers leaves the revision as it was; the tool reads the page
// again beside the frame, so that a paragraph whose layer the user turned on reads as
// shown text, and one turned off as hidden text.
TEST(TextTool, APageIsReadAgainWhenTheViewsLayersSwitch) {
    testing::Harness h;
    TextToolRun run(paragraphs_in_two_layers_pdf());
    const auto frame = [&](Context& ui) { run.frame(ui); };
    const auto invisible = [&] {
        std::vector<bool> out;
        for (const edit::Paragraph& p : *run.tool.page_text(run.doc(), 0).paragraphs) out.push_back(p.invisible);
        return out;
    };
    h.frame(frame);
    EXPECT_EQ(invisible(), (std::vector<bool>{false, true}));
    const std::uint64_t revision = run.doc().revision();
    const auto layer_index = [&](std::string_view name) {
        const std::vector<engine::LayerRecord>& layers = run.doc().summary().layers;
        const auto found = std::ranges::find(layers, name, &engine::LayerRecord::name);
        EXPECT_NE(found, layers.end()) << name;
        return static_cast<std::size_t>(found - layers.begin());
    };
    for (const auto& [layer, shown, read] : {std::tuple{"Kept apart", true, std::vector<bool>{false, false}},
                                             std::tuple{"Shown", false, std::vector<bool>{true, false}}}) {
        ASSERT_TRUE(run.engine.set_layer_visible(run.id, layer_index(layer), shown));
        run.tool.layers_switched();
        EXPECT_TRUE(run.tool.page_text(run.doc(), 0).waiting);
        h.frames_until_idle(frame);
        EXPECT_EQ(invisible(), read);
    }
    EXPECT_EQ(run.doc().revision(), revision);
}

TEST(TextTool, EscapeCancelsAndAnotherParagraphCommitsTheFirst) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    h.type("!");
    settle(h, frame);
    h.press(Key::Escape);
    h.frames_until_idle(frame);
    EXPECT_FALSE(run.input.paragraph_edit);
    EXPECT_FALSE(run.input.queued_edit);

    // Unchanged, a click on the second paragraph just moves the session there.
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    h.click(TextToolRun::at(90, 404));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.input.paragraph_edit->paragraph, 1u);
    EXPECT_FALSE(run.input.queued_edit);

    // Changed, it is queued with the session it came from, and the new one is open.
    h.type("?");
    settle(h, frame);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.queued_edit);
    ASSERT_TRUE(run.input.queued_edit->committing_paragraph);
    EXPECT_EQ(run.input.queued_edit->committing_paragraph->text, "Second paragraph?");
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.input.paragraph_edit->paragraph, 0u);

    // While that edit waits, a click on the other paragraph starts nothing there (the
    // open field, unchanged, just loses the keyboard) and the waiting edit stays.
    h.click(TextToolRun::at(90, 404));
    settle(h, frame);
    EXPECT_FALSE(run.input.paragraph_edit && run.input.paragraph_edit->paragraph == 1);
    ASSERT_TRUE(run.input.queued_edit);
    EXPECT_EQ(run.input.queued_edit->committing_paragraph->text, "Second paragraph?");
}

TEST(EditingFrame, TheGrowthOutsideTheFrameIsCutIntoBands) {
    const Rect inner{{10, 10}, {20, 20}};
    struct Case {
        const char* name;
        Rect outer;
        std::vector<Rect> parts;
    };
    const Case cases[] = {
        {"inside", {{12, 12}, {18, 18}}, {}},
        {"grown down", {{10, 10}, {20, 35}}, {{{10, 20}, {20, 35}}}},
        {"grown right and down", {{10, 10}, {30, 25}}, {{{10, 20}, {30, 25}}, {{20, 10}, {30, 20}}}},
        {"grown up and left", {{5, 4}, {20, 20}}, {{{5, 4}, {20, 10}}, {{5, 10}, {10, 20}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parts_outside(c.outer, inner), c.parts) << c.name;
}

// Two lines and, a little below them, a paragraph of its own.
base::SharedBytes paragraph_over_paragraph_pdf() {
    const std::string content = "BT /F1 12 Tf 14 TL 72 700 Td (First line of the page) Tj T* (second line of it) Tj ET "
                                "BT /F1 12 Tf 72 655 Td (Next paragraph below) Tj ET";
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// A paragraph typed longer than its frame grows over the paragraph below: the field
// covers that paragraph's words where its new rows stand, so that they read on their own.
TEST(TextTool, RowsGrownOverTheParagraphBelowCoverItsWords) {
    testing::Harness h;
    TextToolRun run(paragraph_over_paragraph_pdf());
    const auto frame = [&](Context& ui) { run.frame(ui); };
    const std::vector<edit::Paragraph> paragraphs = run.doc().page_paragraphs(0);
    ASSERT_EQ(paragraphs.size(), 2u);
    const geom::Rect below = paragraphs[1].bbox;
    h.frame(frame);
    h.click(TextToolRun::at(100, 703));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    ASSERT_EQ(run.input.paragraph_edit->paragraph, 0u);
    h.type(" and a good deal more text that runs on for rows and rows, well past the next paragraph");
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    ASSERT_TRUE(run.input.paragraph_edit->text_extent);
    const PdfBox laid = *run.input.paragraph_edit->text_extent;
    ASSERT_LT(laid[1], below.y0) << "the rows do not reach over the paragraph below";
    // The field's opaque quads in the backdrop's white.
    const ImGuiWindow* field = ImGui::FindWindowByName(("edit-text-line##" + std::to_string(run.id.value)).c_str());
    ASSERT_NE(field, nullptr);
    std::vector<Rect> white;
    const ImDrawList& list = *field->DrawList;
    for (int i = 0; i + 3 < list.VtxBuffer.Size; i += 4) {
        const ImDrawVert* v = &list.VtxBuffer[i];
        if (v[0].col != IM_COL32_WHITE || v[1].col != IM_COL32_WHITE || v[2].col != IM_COL32_WHITE ||
            v[3].col != IM_COL32_WHITE)
            continue;
        white.push_back({{std::min(v[0].pos.x, v[2].pos.x), std::min(v[0].pos.y, v[2].pos.y)},
                         {std::max(v[0].pos.x, v[2].pos.x), std::max(v[0].pos.y, v[2].pos.y)}});
    }
    // Every point of the lower paragraph's words inside the grown rows is covered.
    int tested = 0;
    for (double x = below.x0; x <= below.x1; x += 4)
        for (double y = below.y0; y <= below.y1; y += 2) {
            if (x > laid[2] || y < laid[1]) continue;
            const Vec2 p = TextToolRun::at(static_cast<float>(x), static_cast<float>(y));
            ++tested;
            EXPECT_TRUE(std::ranges::any_of(white, [&](const Rect& r) { return r.contains(p); }))
                << "the word below shows through at " << x << "," << y;
        }
    EXPECT_GT(tested, 20);
}

TEST(TextTool, TheFieldBreaksLinesUndoesAndKeepsItsSelectionInBytes) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    // Plain Enter breaks the line; the field's own undo takes it back.
    h.press(Key::Enter);
    h.type("\u00e9t\u00e9");
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hello world\n\u00e9t\u00e9");
    for (int i = 0; i < 3; ++i) h.press(Key::ArrowLeft, Modifiers{.shift = true});
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->selection, (std::pair<std::size_t, std::size_t>{12, 17}));
    h.press(Key::A, Modifiers{.ctrl = true, .command = true});
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->selection, (std::pair<std::size_t, std::size_t>{0, 17}));
    h.press(Key::ArrowRight);
    settle(h, frame);
    EXPECT_FALSE(run.input.paragraph_edit->selection);
    // One step for the typed word, one for the line break.
    h.press(Key::Z, Modifiers{.ctrl = true, .command = true});
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hello world\n");
    h.press(Key::Z, Modifiers{.ctrl = true, .command = true});
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hello world");
    EXPECT_FALSE(run.input.queued_edit);

    // Losing the keyboard with the pointer outside the canvas keeps the session; with it
    // inside (a click on empty page), the session finishes and its edit is queued.
    h.type("!");
    settle(h, frame);
    h.click({900, 400});
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_FALSE(run.input.queued_edit);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    // The click put the caret where it fell, inside "Hello".
    h.type("?");
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "Hel?lo world!");
    h.click(TextToolRun::at(400, 100));
    settle(h, frame);
    EXPECT_FALSE(run.input.paragraph_edit);
    ASSERT_TRUE(run.input.queued_edit);
    EXPECT_EQ(run.input.queued_edit->edit.get_if<engine::edits::EditParagraph>()->text, std::optional<std::string>("Hel?lo world!"));
}

// Key presses still in the frame's input after the field ran.
std::vector<KeyEvent> keys_left(Context& ui) {
    std::vector<KeyEvent> out;
    for (const Event& e : ui.input().events)
        if (const auto* k = std::get_if<KeyEvent>(&e); k && k->pressed) out.push_back(*k);
    return out;
}

TEST(TextTool, TheFieldHoldsTheKeyboardForEveryKeyItMovesAndSelectsWith) {
    testing::Harness h;
    TextToolRun run(three_page_pdf());
    std::vector<KeyEvent> left;
    bool focus_held = true;
    const auto frame = [&](Context& ui) {
        run.frame(ui);
        const std::vector<KeyEvent> now = keys_left(ui);
        left.insert(left.end(), now.begin(), now.end());
        if (run.input.paragraph_edit) focus_held = focus_held && any_widget_has_focus(ui);
    };
    h.frame(frame);
    h.click(TextToolRun::at(100, 704));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    // Rows of the field's own: the text retyped as three lines.
    constexpr Modifiers none{}, ctrl{.ctrl = true, .command = true}, shift{.shift = true};
    constexpr Modifiers ctrl_shift{.ctrl = true, .shift = true, .command = true};
    h.press(Key::A, ctrl);
    h.type("First line");
    h.press(Key::Enter);
    h.type("second");
    h.press(Key::Enter);
    h.type("third");
    settle(h, frame);
    const std::string text = "First line\nsecond\nthird";
    ASSERT_EQ(run.input.paragraph_edit->text, text);

    // Each key from the start or the end of the text or the start of its last row, then a
    // letter typed where it left the caret (over the selection it made).
    enum class From { Start, End, LastRow };
    struct Case {
        const char* name;
        From from;
        Key key;
        Modifiers mods;
        std::size_t caret;         // where the typed letter lands: bytes of the text before it
        std::size_t replaced = 0;  // bytes of the selection it replaces
    };
    const std::size_t second_row = text.find("second"), last_row = text.find("third");
    const Case cases[] = {
        {"Ctrl+Home", From::End, Key::Home, ctrl, 0},
        {"Ctrl+End", From::Start, Key::End, ctrl, text.size()},
        {"Right", From::Start, Key::ArrowRight, none, 1},
        {"Left", From::End, Key::ArrowLeft, none, text.size() - 1},
        {"End", From::Start, Key::End, none, second_row - 1},
        {"Home", From::End, Key::Home, none, last_row},
        {"Down", From::Start, Key::ArrowDown, none, second_row},
        {"Up", From::LastRow, Key::ArrowUp, none, second_row},
        {"PageDown", From::Start, Key::PageDown, none, last_row},
        {"PageUp", From::LastRow, Key::PageUp, none, 0},
        {"Ctrl+Right", From::Start, Key::ArrowRight, ctrl, text.find("line")},
        {"Ctrl+Shift+Right", From::Start, Key::ArrowRight, ctrl_shift, 0, text.find("line")},
        {"Ctrl+Shift+Left", From::End, Key::ArrowLeft, ctrl_shift, last_row, text.size() - last_row},
        {"Shift+Home", From::End, Key::Home, shift, last_row, text.size() - last_row},
        {"Ctrl+A", From::Start, Key::A, ctrl, 0, text.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.press(c.from == From::Start ? Key::Home : Key::End, ctrl);
        if (c.from == From::LastRow) h.press(Key::Home);
        settle(h, frame);
        left.clear();
        h.press(c.key, c.mods);
        settle(h, frame);
        EXPECT_TRUE(left.empty()) << "a key reached the page: " << static_cast<int>(left.front().key);
        h.type("#");
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit) << "the session ended";
        std::string wanted = text;
        wanted.replace(c.caret, c.replaced, "#");
        EXPECT_EQ(run.input.paragraph_edit->text, wanted);
        // One Ctrl+Z takes the letter back, and the selection it replaced with it.
        h.press(Key::Z, ctrl);
        settle(h, frame);
        ASSERT_EQ(run.input.paragraph_edit->text, text) << "Ctrl+Z did not take the letter back";
    }
    EXPECT_TRUE(focus_held) << "the field did not count as holding the keyboard";
    EXPECT_FALSE(run.input.queued_edit);
}

TEST(TextTool, TheFieldDeletesWordsAndUndoesOneChangeAtATime) {
    testing::Harness h;
    TextToolRun run(three_page_pdf());
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    h.click(TextToolRun::at(100, 704));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    constexpr Modifiers ctrl{.ctrl = true, .command = true};
    // The caret starts at the end: Ctrl+Backspace takes the last word, and the space
    // before it with the next.
    h.press(Key::Backspace, ctrl);
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "First line of the page second line of it and the third ");
    h.press(Key::Backspace, ctrl);
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "First line of the page second line of it and the ");
    // Two changes typed later come back one at a time.
    h.type("last");
    settle(h, frame);
    h.type(" row");
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "First line of the page second line of it and the last row");
    h.press(Key::Z, ctrl);
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "First line of the page second line of it and the last");
    h.press(Key::Z, ctrl);
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "First line of the page second line of it and the ");
    // Ctrl+Delete takes the word after the caret, and the space after it.
    h.press(Key::Home, ctrl);
    h.press(Key::Delete, ctrl);
    settle(h, frame);
    EXPECT_EQ(run.input.paragraph_edit->text, "line of the page second line of it and the ");

    EXPECT_FALSE(run.input.queued_edit);
}

TEST(TextTool, BorderDragsMoveTheParagraphAndHandlesChangeItsFrame) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    const edit::Paragraph second = run.doc().page_paragraphs(1 - 1)[1];
    // The border band just above the paragraph's box.
    const Vec2 border{90, 792 - static_cast<float>(second.bbox.y1) - 1};
    h.move_to(border);
    h.frame(frame);
    h.button(border, true);
    h.frame(frame);
    h.move_to(border + Vec2{30, -20});
    h.frame(frame);
    h.button(border + Vec2{30, -20}, false);
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.pending);
    const auto* move = run.pending->get_if<engine::edits::MoveObjects>();
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->objects.size(), 1u);
    EXPECT_EQ(move->objects[0].index, 1u);
    EXPECT_NEAR(move->dx, 30, 0.01);
    EXPECT_NEAR(move->dy, 20, 0.01);
    // The listing names the paragraph by the same number.
    auto listed = run.doc().page_objects(0);
    ASSERT_TRUE(listed);
    const auto text = std::ranges::find_if(*listed, [](const edit::ListedObject& o) {
        return o.kind == edit::PageObjectKind::Text && o.text == std::optional<std::string>("Second paragraph");
    });
    ASSERT_NE(text, listed->end());
    EXPECT_EQ(text->id, 1u);
    ASSERT_TRUE(run.engine.apply_edit(run.id, *run.pending));
    run.pending.reset();
    EXPECT_NEAR(run.doc().page_paragraphs(0)[1].bbox.x0, second.bbox.x0 + 30, 0.5);

    // Releasing a drag where it began makes no edit.
    const edit::Paragraph moved = run.doc().page_paragraphs(0)[1];
    const Vec2 right{static_cast<float>(moved.bbox.x1), 792 - static_cast<float>((moved.bbox.y0 + moved.bbox.y1) / 2)};
    h.move_to(right);
    h.frame(frame);
    h.button(right, true);
    h.frame(frame);
    h.button(right, false);
    h.frames_until_idle(frame);
    EXPECT_FALSE(run.pending);

    // The right handle pulled far to the left stops at the text's box plus 4 pixels.
    h.button(right, true);
    h.frame(frame);
    h.move_to(right - Vec2{400, 0});
    h.frame(frame);
    h.button(right - Vec2{400, 0}, false);
    h.frames_until_idle(frame);
    ASSERT_TRUE(run.pending);
    const auto* framed = run.pending->get_if<engine::edits::EditParagraph>();
    ASSERT_NE(framed, nullptr);
    ASSERT_TRUE(framed->style.frame && framed->style.width);
    EXPECT_NEAR(*framed->style.width, moved.bbox.x1 - moved.bbox.x0 + 4 + 0.01, 0.05);
    EXPECT_EQ(framed->text, "Second paragraph");
}

// The paragraphs' outlines are painted just over the page view: a dialog opened over it
// covers them, where the toolkit's foreground layer painted them over the dialog.
TEST(TextTool, TheOutlinesStayUnderADialogOverThePages) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) {
        // The page view's window as the window has it: never raised over what opens above it.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(testing::Harness::display_size.x, testing::Harness::display_size.y));
        ImGui::Begin("central", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        run.frame(ui);
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(40, 40));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("Document Properties", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::TextUnformatted("Title");
        ImGui::End();
    };
    h.frame(frame);
    h.frame(frame);
    const ImDrawData* data = h.draw_data();
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0) << "the outlines are painted over everything";
    int layer = -1, dialog = -1;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        if (data->CmdLists[i] == ImGui::FindWindowByName("page-tools-layer")->DrawList) layer = i;
        if (data->CmdLists[i] == ImGui::FindWindowByName("Document Properties")->DrawList) dialog = i;
    }
    ASSERT_GE(layer, 0) << "no outline is painted";
    ASSERT_GE(dialog, 0);
    EXPECT_GT(data->CmdLists[layer]->VtxBuffer.Size, 0) << "the paragraphs have no outlines";
    EXPECT_LT(layer, dialog) << "the outlines are painted over the dialog";
}

TEST(TextTool, ClaimsThePointerOnFramesBeforeTheOtherTools) {
    TextToolRun run;
    const PageOnScreen on{0, run.drawn, run.pages};
    const PageText& text = run.tool.page_text(run.doc(), 0);
    const edit::Paragraph& second = (*text.paragraphs)[1];
    const float top = 792 - static_cast<float>(second.bbox.y1);
    const float middle = 792 - static_cast<float>((second.bbox.y0 + second.bbox.y1) / 2);
    FrameInput in;
    const auto claims = [&](Vec2 at, Modifiers mods = {}) {
        in.pointer.latest = at;
        in.modifiers = mods;
        return text_tool_claims_pointer(run.tool, run.input, on, text, in);
    };
    EXPECT_TRUE(claims({90, top - 2}));  // the border band
    EXPECT_TRUE(claims({static_cast<float>(second.bbox.x1) + 2, middle}));  // the right handle
    EXPECT_FALSE(claims({100, middle}));  // inside the text
    EXPECT_FALSE(claims({90, top - 2}, Modifiers{.shift = true}));
    EXPECT_FALSE(claims({300, 600}));  // nothing there
    // Over an image added behind the page's text, the paragraphs come first: inside the
    // text too, but not with a modifier or away from every paragraph.
    const auto claims_over_image = [&](Vec2 at, Modifiers mods = {}) {
        in.pointer.latest = at;
        in.modifiers = mods;
        return text_tool_claims_pointer(run.tool, run.input, on, text, in, true);
    };
    EXPECT_TRUE(claims_over_image({100, middle}));
    EXPECT_FALSE(claims_over_image({100, middle}, Modifiers{.shift = true}));
    EXPECT_FALSE(claims_over_image({300, 600}));

    // With the first paragraph edited, the second is the text tool's wherever it is hit.
    run.input.paragraph_edit =
        edits::new_paragraph_session(0, 0, *text.paragraphs, *text.runs, 1, 200);
    EXPECT_TRUE(claims({100, middle}));
    EXPECT_FALSE(claims({100, middle}, Modifiers{.ctrl = true}));
    const Rect frame = session_frame(*run.input.paragraph_edit, on);
    EXPECT_TRUE(claims({frame.min.x + 20, frame.min.y - 2}));
    EXPECT_FALSE(claims({frame.min.x + 20, (frame.min.y + frame.max.y) / 2}));
}

TEST(TextTool, TheSessionFollowsItsParagraphThroughOtherEditsAndUndo) {
    TextToolRun run;
    const std::vector<edit::Paragraph> paragraphs = run.doc().page_paragraphs(0);
    run.input.paragraph_edit = edits::new_paragraph_session(0, 1, paragraphs, run.doc().page_text_runs(0), 1, 200);
    run.input.paragraph_edit->text = "Second paragraph, typed";
    edit_text::follow_document(run.tool, run.input, run.doc());
    // Another tool rewrites the first paragraph; then that is undone.
    edits::ParagraphEdit other = edits::new_paragraph_session(0, 0, paragraphs, {}, 1, 100);
    other.text = "A much longer first paragraph now";
    ASSERT_TRUE(run.engine.apply_edit(run.id, edits::paragraph_text_edit(other)));
    follow_document(run.tool, run.input, run.doc());
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.doc().page_paragraphs(0)[run.input.paragraph_edit->paragraph].text, "Second paragraph");
    EXPECT_EQ(run.input.paragraph_edit->text, "Second paragraph, typed");
    ASSERT_TRUE(run.engine.undo(run.id));
    follow_document(run.tool, run.input, run.doc());
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.doc().page_paragraphs(0)[run.input.paragraph_edit->paragraph].text, "Second paragraph");
    // The paragraph itself rewritten elsewhere: the session ends rather than finish over another.
    edits::ParagraphEdit itself = edits::new_paragraph_session(0, 1, run.doc().page_paragraphs(0), {}, 1, 100);
    itself.text = "Replaced";
    ASSERT_TRUE(run.engine.apply_edit(run.id, edits::paragraph_text_edit(itself)));
    follow_document(run.tool, run.input, run.doc());
    EXPECT_FALSE(run.input.paragraph_edit);
}

TEST(TextTool, APageReadBeforeAnEditIsReadAgainBesideTheFrame) {
    TextToolRun run;
    const PageText& first = run.tool.page_text(run.doc(), 0);
    ASSERT_FALSE(first.waiting) << "a page first asked is read at once";
    ASSERT_EQ(first.paragraphs->size(), 2u);
    edits::ParagraphEdit other = edits::new_paragraph_session(0, 0, *first.paragraphs, {}, 1, 100);
    other.text = "Changed";
    const std::uint64_t before = run.doc().revision();
    ASSERT_TRUE(run.engine.apply_edit(run.id, edits::paragraph_text_edit(other)));
    const std::uint64_t after = run.doc().revision();
    ASSERT_NE(before, after);
    // The frame after the edit reads nothing: the page waits, empty, for its reading.
    const PageText& waiting = run.tool.page_text(run.doc(), 0);
    EXPECT_TRUE(waiting.waiting);
    ASSERT_TRUE(waiting.paragraphs && waiting.runs && waiting.images);
    EXPECT_TRUE(waiting.paragraphs->empty() && waiting.runs->empty() && waiting.images->empty());
    EXPECT_EQ(run.tool.wanted, std::set<std::size_t>{0});
    // A reading made for a revision the document has left is dropped; the page still waits.
    run.tool.reading[0] = before;
    run.tool.take_reading(0, before, after, engine::read_page_text(*run.doc().text_edit_snapshot(), 0));
    EXPECT_TRUE(run.tool.page_text(run.doc(), 0).waiting);
    EXPECT_FALSE(run.tool.reading.contains(0));
    // The reading of the current revision is the page's text from then on.
    run.tool.take_reading(0, after, after, engine::read_page_text(*run.doc().text_edit_snapshot(), 0));
    const PageText& read = run.tool.page_text(run.doc(), 0);
    EXPECT_FALSE(read.waiting);
    ASSERT_EQ(read.paragraphs->size(), 2u);
    EXPECT_EQ((*read.paragraphs)[0].text, "Changed");
    EXPECT_EQ((*read.paragraphs)[1].text, run.doc().page_paragraphs(0)[1].text);
    EXPECT_TRUE(run.tool.wanted.empty());
}

TEST(TextTool, ADragFromAnOlderRevisionIsDropped) {
    testing::Harness h;
    TextToolRun run;
    const auto frame = [&](Context& ui) { run.frame(ui); };
    h.frame(frame);
    const edit::Paragraph second = run.doc().page_paragraphs(0)[1];
    const Vec2 border{90, 792 - static_cast<float>(second.bbox.y1) - 1};
    h.move_to(border);
    h.frame(frame);
    h.button(border, true);
    h.frame(frame);
    ASSERT_TRUE(run.tool.drag);
    // Another edit changes the document meanwhile.
    edits::ParagraphEdit other = edits::new_paragraph_session(0, 0, run.doc().page_paragraphs(0), {}, 1, 100);
    other.text = "Changed";
    ASSERT_TRUE(run.engine.apply_edit(run.id, edits::paragraph_text_edit(other)));
    h.move_to(border + Vec2{30, 0});
    h.frame(frame);
    h.button(border + Vec2{30, 0}, false);
    h.frames_until_idle(frame);
    EXPECT_FALSE(run.pending);
    EXPECT_FALSE(run.tool.drag);
}

// Frames until `done` holds; the background's work runs on threads of its own.
bool frames_until(testing::Harness& h, const std::function<void(Context&)>& frame, const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        h.frame(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// The format bar in a panel beside the page while the heading is edited: its font and
// size lists open and take a choice, whether the pointer clicks it or an assistive tool (the
// control channel's ui.click) presses it with the pointer still over the page.
struct FormatBarRun : TextToolRun {
    FormatBarAnswer answer;
    WidgetId font_list = 0;
    bool keep_source_shown = false;

    void frame(Context& ui) {
        TextToolRun::frame(ui);
        ImGui::SetNextWindowPos(ImVec2(700, 40));
        ImGui::SetNextWindowSize(ImVec2(400, 500));
        ImGui::Begin("tools-panel");
        ImGui::PushID("document-fonts");
        font_list = ImGui::GetID("##document-font-resource");
        ImGui::PopID();
        keep_source_shown = false;
        if (input.paragraph_edit) {
            const DocumentFontChoices fonts{{{"F1", "Helvetica"}}, std::vector<InstalledFont>{}};
            const FormatBarAnswer now = paragraph_format_bar(ui, light_palette(), *input.paragraph_edit, fonts);
            answer.changed = answer.changed || now.changed;
            const AccessTree* tree = access_tree(ui);
            keep_source_shown = tree && std::ranges::any_of(tree->nodes, [](const auto& node) {
                return node.second.role == WidgetRole::SelectableLabel && node.second.label == "Keep source fonts";
            });
        }
        ImGui::End();
    }
    // The id of the list's entry for a font, once the list is open.
    std::optional<WidgetId> entry(Context& ui, std::string_view label) {
        const AccessTree* tree = access_tree(ui);
        if (!tree) return std::nullopt;
        for (const auto& [id, node] : tree->nodes)
            if (node.role == WidgetRole::SelectableLabel && node.label == label) return id;
        return std::nullopt;
    }
};

TEST(FormatBar, TheFontAndSizeListsOpenWhileAParagraphIsEditedAndTakeAChoice) {
    for (const bool by_pointer : {true, false}) {
        SCOPED_TRACE(by_pointer ? "clicked with the pointer" : "pressed by an assistive tool");
        testing::Harness h;
        set_access_output(h.ui(), true);
        FormatBarRun run;
        const auto frame = [&](Context& ui) { run.frame(ui); };
        h.frame(frame);
        h.click(TextToolRun::at(100, 708));
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit);
        ASSERT_FALSE(run.keep_source_shown);
        if (by_pointer) {
            const AccessPlace* place = nullptr;
            if (const AccessTree* tree = access_tree(h.ui()); tree && tree->places.contains(run.font_list))
                place = &tree->places.at(run.font_list);
            ASSERT_TRUE(place && place->bounds);
            h.click((place->bounds->min + place->bounds->max) * 0.5f);
        } else {
            h.queue(AccessActionEvent{AccessAction::Click, run.font_list});
        }
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit) << "the session ended when the list was pressed";
        EXPECT_TRUE(run.keep_source_shown) << "the list did not open";
        const std::optional<WidgetId> helvetica = run.entry(h.ui(), "Helvetica");
        ASSERT_TRUE(helvetica);
        h.queue(AccessActionEvent{AccessAction::Click, *helvetica});
        settle(h, frame);
        EXPECT_TRUE(run.answer.changed);
        ASSERT_TRUE(run.input.paragraph_edit);
        EXPECT_EQ(run.input.paragraph_edit->font_resource, "F1");
        EXPECT_FALSE(run.input.queued_edit);

        // The size drop-down names its entries and takes a choice the same way.
        std::optional<std::pair<WidgetId, Rect>> sizes;
        if (const AccessTree* tree = access_tree(h.ui()))
            for (const auto& [id, node] : tree->nodes)
                if (node.role == WidgetRole::ComboBox && node.label == "font-size" && tree->places.contains(id) &&
                    tree->places.at(id).bounds)
                    sizes = {id, *tree->places.at(id).bounds};
        ASSERT_TRUE(sizes);
        h.frame(frame, 1.0);
        if (by_pointer) h.click((sizes->second.min + sizes->second.max) * 0.5f);
        else h.queue(AccessActionEvent{AccessAction::Click, sizes->first});
        settle(h, frame);
        const std::optional<WidgetId> twelve = run.entry(h.ui(), "12 pt");
        ASSERT_TRUE(twelve) << "the size drop-down did not open or names no entry";
        h.queue(AccessActionEvent{AccessAction::Click, *twelve});
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit);
        EXPECT_EQ(run.input.paragraph_edit->style.size, 12);

        // Escape right after the choice, before the field has the keyboard back, still
        // ends the paragraph's editing.
        h.press(Key::Escape);
        settle(h, frame);
        EXPECT_FALSE(run.input.paragraph_edit) << "Escape after a size was picked left the field open";
    }
}

// The letters of a page as mutool finds them, line by line: each letter's text and its
// box in points from the page's top-left corner.
struct PageLetter {
    std::string c;
    float x0 = 0, top = 0, x1 = 0, bottom = 0;
};
using PageLine = std::vector<PageLetter>;

std::vector<PageLine> mutool_letters(const std::string& path, int page) {
    const zantorel::testing::RunResult r =
        engine::testing::run_command("mutool draw -q -F stext -o - '" + path + "' " + std::to_string(page) + " 2>/dev/null");
    EXPECT_TRUE(r.ok()) << r.output;
    std::vector<PageLine> lines;
    std::istringstream in(r.output);
    constexpr std::string_view quad = "<char quad=\"", text = " c=\"";
    for (std::string row; std::getline(in, row);) {
        if (row.starts_with("<line ")) lines.emplace_back();
        const std::size_t corners = row.find(quad), c = row.rfind(text);
        if (lines.empty() || corners == std::string::npos || c == std::string::npos) continue;
        // The corners: top-left, top-right, bottom-left, bottom-right.
        std::istringstream numbers(row.substr(corners + quad.size()));
        float v[8] = {};
        for (float& f : v) numbers >> f;
        const std::size_t from = c + text.size();
        lines.back().push_back({row.substr(from, row.find('"', from) - from), v[0], v[1], v[2], v[7]});
    }
    return lines;
}

// The first place where `word` stands on a line: the line and its letters.
std::pair<std::size_t, std::vector<PageLetter>> find_word(const std::vector<PageLine>& lines, std::string_view word) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string text;
        for (const PageLetter& l : lines[n]) text += l.c;
        if (const std::size_t at = text.find(word); at != std::string::npos && lines[n].size() == text.size())
            return {n, std::vector<PageLetter>(lines[n].begin() + static_cast<std::ptrdiff_t>(at),
                                               lines[n].begin() + static_cast<std::ptrdiff_t>(at + word.size()))};
    }
    ADD_FAILURE() << "mutool finds no " << word;
    return {};
}

// A click into btxdoc's first paragraph, set in the page's own TeX faces, puts the caret
// where a reader expects it against the letters mutool finds on the page: after a letter
// clicked in its right half or just right of it, before one clicked in its left half, at
// a row's end for a click past it (not at the next row's start), and on the nearer row
// for a click between two rows. A letter typed there shows where the caret stood.
TEST(TextTool, AClickPutsTheCaretAtTheNearestGapBetweenTheLettersThePageShows) {
    const std::string btxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
    const std::vector<PageLine> lines = mutool_letters(btxdoc, 1);
    const auto [row, report] = find_word(lines, "report typos");
    const auto [next_row, biblio] = find_word(lines, "biblio@");
    const auto [short_row, welcome] = find_word(lines, "welcome.]");
    const auto [late_row, explanations] = find_word(lines, "explanations to");
    ASSERT_EQ(next_row, row + 1);
    ASSERT_EQ(late_row, row);
    ASSERT_EQ(report.front().x0, lines[row].front().x0) << "\"report\" begins its line";
    ASSERT_EQ(welcome.back().x1, lines[short_row].back().x1) << "\"welcome.]\" ends its line";

    testing::Harness h;
    TextToolRun run(engine::testing::read_bytes(btxdoc));
    constexpr float zoom = 2;
    run.drawn = {{{0, 0}, {612 * zoom, 792 * zoom}}, 612, 792, 0};
    const auto screen = [&](float x, float y) { return Vec2{x * zoom, y * zoom}; };
    // As the window does: the interface's fonts, and the page's for the session once it
    // is open.
    InterfaceFonts interface_fonts;
    bool page_fonts = false;
    const auto frame = [&](Context& ui) {
        interface_fonts.update(ui, InterfaceFontKind::General, "en");
        run.frame(ui);
        if (run.input.paragraph_edit && !page_fonts) {
            refresh_session_fonts(ui, *run.input.paragraph_edit, run.tool.page_text(run.doc(), 0),
                                  run.tool.page_fonts(run.doc(), 0));
            page_fonts = true;
        }
    };
    const float middle = (report.front().top + report.front().bottom) / 2;
    h.frame(frame);
    h.click(screen(report[2].x0, middle));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    ASSERT_FALSE(run.input.paragraph_edit->document_fonts.empty()) << "the page's faces are not in the field";
    // The field draws in the page's faces once they are baked; a second click, as a user
    // makes, goes into the open field.
    for (int i = 0; i < 30; ++i) h.frame(frame);
    h.click(screen(report[2].x0, middle));
    settle(h, frame);
    const std::string text = run.input.paragraph_edit->text;
    const float gap_top = lines[row].front().bottom, gap_bottom = lines[row + 1].front().top;
    ASSERT_LT(gap_top, gap_bottom);
    const auto across = [](const PageLetter& l, float share) { return l.x0 + (l.x1 - l.x0) * share; };
    struct Case {
        const char* name;
        Vec2 at;               // points from the page's top-left
        const char* anchor;    // text of the paragraph the caret is placed in
        std::size_t offset;    // the caret's place in it
    };
    const PageLetter& e = report[1];
    const float welcome_middle = (welcome.front().top + welcome.front().bottom) / 2;
    const Case cases[] = {
        {"just right of a word's last letter", {report[5].x1 + 0.6f, middle}, "report typos", 6},
        {"right half of a word's last letter", {across(report[5], 0.8f), middle}, "report typos", 6},
        {"left half of a word's last letter", {across(report[5], 0.2f), middle}, "report typos", 5},
        {"right half of a letter", {across(e, 0.75f), middle}, "report", 2},
        {"left half of a letter", {across(e, 0.25f), middle}, "report", 1},
        {"right half of the space after a word", {across(report[6], 0.8f), middle}, "report typos", 7},
        {"just right of a word's last letter late in a long row", {explanations[11].x1 + 0.6f, middle}, "explanations to", 12},
        {"near a letter's right edge late in a long row", {across(explanations[9], 0.85f), middle}, "explanations to", 10},
        {"right half of a letter late in a long row", {across(explanations[10], 0.7f), middle}, "explanations to", 11},
        {"left half of a letter late in a long row", {across(explanations[10], 0.3f), middle}, "explanations to", 10},
        {"just right of the paragraph's last letter", {welcome.back().x1 + 0.6f, welcome_middle}, "welcome.]", 9},
        {"past the paragraph's end", {welcome.back().x1 + 40, welcome_middle}, "welcome.]", 9},
        {"between rows, nearer the upper one", {across(e, 0.75f), gap_top + (gap_bottom - gap_top) * 0.25f}, "report", 2},
        {"between rows, nearer the lower one", {across(biblio[1], 0.75f), gap_top + (gap_bottom - gap_top) * 0.75f},
         "biblio@", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t anchor = text.find(c.anchor);
        ASSERT_NE(anchor, std::string::npos) << text;
        h.frame(frame, 1.0);  // no double click with the last case's click
        h.click(screen(c.at.x, c.at.y));
        settle(h, frame);
        h.type("Q");
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit) << "the session ended";
        std::string wanted = text;
        wanted.insert(anchor + c.offset, "Q");
        const std::string& typed = run.input.paragraph_edit->text;
        EXPECT_EQ(typed.substr(anchor, 24), wanted.substr(anchor, 24));
        EXPECT_EQ(typed, wanted);
        h.press(Key::Backspace);
        settle(h, frame);
        ASSERT_EQ(run.input.paragraph_edit->text, text);
    }

    // The row "... Suggestions for improve-" breaks inside the word, "improvements" in the
    // paragraph's text: a click past its last letter, or End on it, leaves the caret after the
    // row's last letter (where the input method's window opens, at the caret's foot), not
    // at the next row's start, and a letter typed there goes in between "improve" and "ments".
    const PageLine& broken = lines[next_row];
    ASSERT_GE(broken.size(), 2u);
    ASSERT_EQ(broken.back().c, "-");
    const PageLetter& row_end = broken[broken.size() - 2];
    const float broken_middle = (row_end.top + row_end.bottom) / 2;
    const std::size_t word = text.find("improvements");
    ASSERT_NE(word, std::string::npos) << text;
    for (const bool by_end : {false, true}) {
        SCOPED_TRACE(by_end ? "End" : "a click past the row's end");
        h.frame(frame, 1.0);
        // Past the row's end: on the page's hyphen, which the field's text has not.
        h.click(screen(by_end ? broken[broken.size() / 2].x0 : across(broken.back(), 0.5f), broken_middle));
        settle(h, frame);
        if (by_end) {
            h.press(Key::End);
            settle(h, frame);
        }
        // Within half the last letter of the page's row end (the field's letters stand within
        // a point of the page's late in the row), and on that row rather than the next.
        const ImVec2 ime = ImGui::GetCurrentContext()->PlatformImePos;
        EXPECT_NEAR((ime.x + 1) / zoom, row_end.x1, (row_end.x1 - row_end.x0) / 2);
        const float foot = ime.y / zoom, next_foot = lines[next_row + 1].front().bottom;
        EXPECT_LT(std::abs(foot - row_end.bottom), std::abs(foot - next_foot)) << "the caret is on the next row";
        h.type("Q");
        settle(h, frame);
        ASSERT_TRUE(run.input.paragraph_edit);
        EXPECT_EQ(run.input.paragraph_edit->text.substr(word, 13), "improveQments");
        h.press(Key::Backspace);
        settle(h, frame);
        ASSERT_EQ(run.input.paragraph_edit->text, text);
    }
    EXPECT_FALSE(run.input.queued_edit);
}

// After Escape a click into the same paragraph opens it again in the page's own faces,
// as the first click did: the session registers them though the document's revision is
// the one the first session had, and the caret stands where it stood the first time.
TEST(TextTool, ASecondSessionOfAParagraphAfterEscapeDrawsInThePagesFaces) {
    const std::string btxdoc = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
    const std::vector<PageLine> lines = mutool_letters(btxdoc, 1);
    const auto [row, report] = find_word(lines, "report typos");
    testing::Harness h;
    TextToolRun run(engine::testing::read_bytes(btxdoc));
    constexpr float zoom = 2;
    run.drawn = {{{0, 0}, {612 * zoom, 792 * zoom}}, 612, 792, 0};
    InterfaceFonts interface_fonts;
    const auto frame = [&](Context& ui) {
        interface_fonts.update(ui, InterfaceFontKind::General, "en");
        run.frame(ui);
        keep_session_fonts(ui, run.tool, run.input, run.doc());
    };
    const Vec2 at{report[3].x1 * zoom, (report[3].top + report[3].bottom) / 2 * zoom};
    // Opens the paragraph, lets its faces bake, and puts the caret after "repo": where
    // the field's letters put it.
    const auto open_and_place_caret = [&] {
        h.frame(frame, 1.0);
        h.click(at);
        settle(h, frame);
        EXPECT_TRUE(run.input.paragraph_edit);
        for (int i = 0; i < 30; ++i) h.frame(frame);
        h.frame(frame, 1.0);
        h.click(at);
        settle(h, frame);
        return ImGui::GetCurrentContext()->PlatformImePos;
    };
    h.frame(frame);
    const ImVec2 first = open_and_place_caret();
    ASSERT_TRUE(run.input.paragraph_edit);
    ASSERT_FALSE(run.input.paragraph_edit->document_fonts.empty()) << "the first session has no page faces";
    const std::uint64_t revision = run.doc().revision();
    h.press(Key::Escape);
    settle(h, frame);
    ASSERT_FALSE(run.input.paragraph_edit);

    const ImVec2 second = open_and_place_caret();
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(run.doc().revision(), revision);
    EXPECT_FALSE(run.input.paragraph_edit->document_fonts.empty()) << "the second session draws in a stand-in face";
    EXPECT_NEAR(second.x, first.x, 0.5f);
    EXPECT_NEAR(second.y, first.y, 0.5f);
    h.type("Q");
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_NE(run.input.paragraph_edit->text.find("repoQrt typos"), std::string::npos) << run.input.paragraph_edit->text;
}

// After a change of the document under an open session (here a font loaded into the
// page), the page's fonts come with its new reading beside the frame: until it is in,
// the format bar offers the fonts it had and no frame reads the page's font list; then
// the bar and the session's faces both take the reading's list, not one read again.
TEST(TextTool, ThePagesFontsAfterAChangeComeWithItsReadingBesideTheFrame) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const base::SharedBytes font = engine::testing::read_bytes(dejavu);
    ASSERT_FALSE(font.empty()) << dejavu;
    testing::Harness h;
    TextToolRun run;
    InterfaceFonts interface_fonts;
    const auto frame = [&](Context& ui) {
        interface_fonts.update(ui, InterfaceFontKind::General, "en");
        run.frame(ui);
        keep_session_fonts(ui, run.tool, run.input, run.doc());
    };
    h.frame(frame);
    h.click(TextToolRun::at(100, 708));
    settle(h, frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_TRUE(run.tool.page_fonts(run.doc(), 0).empty()) << "Helvetica has no program on the page";

    ASSERT_TRUE(run.engine.apply_edit(run.id, engine::edits::LoadDocumentFont{0, font}));
    ASSERT_EQ(run.doc().page_fonts(0).size(), 1u);
    // The frames while the page's reading is on its way, as the window's frames ask for
    // the page's text, draw the format bar and keep the session's faces.
    std::vector<std::size_t> offered_while_waiting;
    const auto fonts_frame = [&](Context& ui) {
        interface_fonts.update(ui, InterfaceFontKind::General, "en");
        run.tool.page_text(run.doc(), 0);
        offered_while_waiting.push_back(run.tool.page_fonts(run.doc(), 0).size());
        keep_session_fonts(ui, run.tool, run.input, run.doc());
    };
    for (int i = 0; i < 3; ++i) h.frame(fonts_frame);
    ASSERT_TRUE(run.tool.wanted.contains(0)) << "the page's reading was not asked for";
    EXPECT_EQ(offered_while_waiting, std::vector<std::size_t>(3, 0)) << "a frame read the page's font list";

    // The reading made beside the frame, its font marked: a list read again from the
    // document would not name it so.
    const std::uint64_t revision = run.doc().revision();
    engine::PageTextReading read = engine::read_page_text(*run.doc().text_edit_snapshot(), 0);
    ASSERT_EQ(read.fonts.size(), 1u);
    EXPECT_EQ(read.fonts[0].resource, "ZTFull0");
    EXPECT_EQ(read.fonts[0].display_name, "DejaVuSans");
    read.fonts[0].resource = "ZTAsRead";
    run.tool.take_reading(0, revision, revision, std::move(read));
    h.frame(fonts_frame);
    ASSERT_TRUE(run.input.paragraph_edit);
    EXPECT_EQ(offered_while_waiting.back(), 1u);
    EXPECT_EQ(run.tool.page_fonts(run.doc(), 0).front().resource, "ZTAsRead");
    EXPECT_TRUE(run.input.paragraph_edit->document_fonts.contains("ZTAsRead"));
    EXPECT_FALSE(run.input.paragraph_edit->document_fonts.contains("ZTFull0")) << "the session read the list again";
}

TEST(EditorBackground, ThePageWithoutTheParagraphAndTheExtentFollowTheSession) {
    testing::Harness h;
    TextToolRun run;
    const std::vector<edit::Paragraph> paragraphs = run.doc().page_paragraphs(0);
    edits::ParagraphEdit session = edits::new_paragraph_session(0, 0, paragraphs, run.doc().page_text_runs(0), 1, 300);
    EditorBackground background;
    const auto frame = [&](Context& ui) { update_editor_background(background, ui, run.doc(), &session, 2, 4096); };
    ASSERT_TRUE(frames_until(h, frame, [&] { return background.picture && background.predicted_extent; }));
    EXPECT_TRUE(picture_in_use(background, session));
    EXPECT_EQ(background.picture_key, 2000u);
    // The picture is the page without the heading: white where its text was drawn.
    const auto* texture = h.textures().find(background.picture->texture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 1224);
    const auto ink = [&](int x0, int y0, int x1, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) dark += texture->rgba[(std::size_t(y) * texture->width + x) * 4] < 128;
        return dark;
    };
    EXPECT_EQ(ink(144, 2 * (792 - 722), 2 * 220, 2 * (792 - 695)), 0);
    EXPECT_GT(ink(144, 2 * (792 - 412), 2 * 200, 2 * (792 - 398)), 0);
    const engine::Rect before = *background.predicted_extent;

    // Typing asks for a new extent, and no new picture.
    const int pictures = h.textures().created();
    session.text = "Hello world, and a good deal more of it";
    ASSERT_TRUE(frames_until(h, frame, [&] {
        return background.predicted_extent && background.predicted_extent->x1 > before.x1 + 50 && !background.predicting;
    }));
    EXPECT_EQ(h.textures().created(), pictures);

    // Another paragraph starts again from scratch; no session lets everything go.
    session = edits::new_paragraph_session(0, 1, paragraphs, run.doc().page_text_runs(0), 1, 300);
    ASSERT_TRUE(frames_until(h, frame, [&] { return background.picture && background.key->paragraph == 1; }));
    h.frame([&](Context& ui) { update_editor_background(background, ui, run.doc(), nullptr, 2, 4096); });
    EXPECT_FALSE(background.picture);
    EXPECT_EQ(h.textures().live(), 0u);
}

}  // namespace
}  // namespace zantorel::gui::edit_text
