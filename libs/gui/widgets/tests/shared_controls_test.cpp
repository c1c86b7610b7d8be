// Byte sizes, the selectable tab, the lookup of an open document by path, and the
// button rows of the dialogs.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

#include "draw_probe.hpp"
#include "window.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;
using testwin::in_window;

TEST(ByteSize, InEnglish) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},          {1, "1 byte"},          {1023, "1023 bytes"},       {1024, "1.0 KB"},
        {1280, "1.2 KB"},        {1536, "1.5 KB"},       {1792, "1.8 KB"},           {1'048'575, "1024.0 KB"},
        {1'048'576, "1.0 MB"},   {5ull << 30, "5120.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_byte_size(bytes), text) << bytes;
}

TEST(SelectableTab, SizeUnderlineAndPress) {
    Harness h;
    set_access_output(h.ui(), true);
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    const ThemePalette p = light_palette();
    Response plain, chosen;
    Vec2 medium, semibold;
    auto draw = in_window([&](Context& ctx) {
        plain = selectable_tab(ctx, "Description", false);
        ImGui::SameLine();
        chosen = selectable_tab(ctx, "Security", true);
        medium = measure(ctx, {13.5f, "medium"}, "Description");
        semibold = measure(ctx, semibold_font(13.5f), "Security");
    });
    h.frame(draw);
    h.frame(draw);
    EXPECT_FLOAT_EQ(plain.rect.width(), medium.x + 22);
    EXPECT_FLOAT_EQ(chosen.rect.width(), semibold.x + 22);
    EXPECT_EQ(plain.rect.height(), 48);
    const std::optional<Rect> underline = probe::colour_bounds(colour(p, Swatch::Accent));
    ASSERT_TRUE(underline);
    // The solid vertices of an anti-aliased shape lie half a point inside its edge.
    EXPECT_NEAR(underline->min.x, chosen.rect.min.x + 10, 0.51);
    EXPECT_NEAR(underline->max.x, chosen.rect.max.x - 10, 0.51);
    EXPECT_NEAR(underline->max.y, chosen.rect.max.y, 0.51);
    EXPECT_NEAR(underline->max.y - underline->min.y, 2, 1.01);
    EXPECT_EQ(access_node(h.ui(), chosen.id)->selected, true);
    EXPECT_EQ(access_node(h.ui(), plain.id)->selected, false);
    // A selected tab never shows a hover background; held, it shows the pressed colour.
    const Vec2 c{(chosen.rect.min.x + chosen.rect.max.x) / 2, (chosen.rect.min.y + chosen.rect.max.y) / 2};
    h.move_to(c);
    h.frame(draw);
    EXPECT_FALSE(probe::drawn(colour(p, Swatch::Hover)));
    h.button(c, true);
    h.frame(draw);
    EXPECT_TRUE(probe::drawn(colour(p, Swatch::Pressed)));
}

TEST(OpenDocuments, TheLaterTabWithThePathWins) {
    engine::Engine engine;
    const base::SharedBytes pdf = engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>", "<< >>"});
    auto add = [&](std::optional<std::string> path) {
        return engine.open(engine::OpenRequest::file_bytes("d.pdf", std::move(path), pdf)).value();
    };
    const engine::DocId a = add("/tmp/a.pdf"), b = add("/tmp/a.pdf"), none = add(std::nullopt);
    std::vector<engine::DocId> tabs{a, b, none};
    EXPECT_EQ(find_open_document_by_path(tabs, engine, "/tmp/a.pdf"), b);
    EXPECT_FALSE(find_open_document_by_path(tabs, engine, "/tmp/A.pdf"));
    EXPECT_FALSE(find_open_document_by_path(tabs, engine, ""));
    engine.close_document(b);
    EXPECT_EQ(find_open_document_by_path(tabs, engine, "/tmp/a.pdf"), a);
}

TEST(ButtonRows, NothingClickedAndTheRulesOfThePrimaryButton) {
    Harness h;
    RowClicks clicks{true, true};
    h.frame(in_window([&](Context& ctx) { clicks = dialog_buttons(ctx, "Apply"); }));
    EXPECT_FALSE(clicks.primary);
    EXPECT_FALSE(clicks.cancel);
    EXPECT_EQ(print_primary_label(false), "Save as PDF");
    EXPECT_EQ(print_primary_label(true), "Print");
    EXPECT_TRUE(export_range_has_pages(false, 1, 3, 10));
    EXPECT_TRUE(export_range_has_pages(false, 0, 1, 10));   // the first page counts from 1
    EXPECT_TRUE(export_range_has_pages(false, 8, 20, 10));  // the last page is capped
    EXPECT_FALSE(export_range_has_pages(false, 11, 20, 10));
    EXPECT_FALSE(export_range_has_pages(false, 5, 4, 10));
    EXPECT_TRUE(export_range_has_pages(true, 0, 0, 10));
}

TEST(ButtonRows, ClicksSetTheCallersFlags) {
    Harness h;
    set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
    bool confirm = false, close = false;
    Rect ok_rect;
    auto draw = in_window([&](Context& ctx) {
        confirm_close_row(ctx, "OK", true, confirm, close);
        ok_rect = {from_toolkit(ImGui::GetItemRectMin()), from_toolkit(ImGui::GetItemRectMax())};
    });
    h.frame(draw);
    h.frame(draw);
    // The last item is "Cancel": it only closes.
    h.click({(ok_rect.min.x + ok_rect.max.x) / 2, (ok_rect.min.y + ok_rect.max.y) / 2});
    h.frames_until_idle(draw);
    h.frame(draw);
    EXPECT_FALSE(confirm);
    EXPECT_TRUE(close);
}

// What a button pair's host holds after a click.
struct PairResult {
    bool start = false, cancel = false;
    std::optional<std::string> pending;
    friend bool operator==(const PairResult&, const PairResult&) = default;
};

// Each button pair drawn alone, its buttons found by their labels; a click on each, in
// turn, and what the host's flags or pending command then hold.
TEST(ButtonPairs, DisabledButtonsRequestNothingAndTheOthersSetTheirResult) {
    using Result = PairResult;
    enum class Row { Ocr, Redaction, Accessibility };
    struct Case {
        Row row;
        bool flag;  // OCR: the dialog can start; redaction: there are marks
        std::string button;
        bool enabled;
        Result after;
    };
    const Case cases[] = {
        {Row::Ocr, false, "Recognize text", false, {}},
        {Row::Ocr, false, "Cancel", true, {false, true, {}}},
        {Row::Ocr, true, "Recognize text", true, {true, false, {}}},
        {Row::Redaction, false, "Redact all", false, {}},
        {Row::Redaction, false, "Clear all", false, {}},
        {Row::Redaction, true, "Redact all", true, {false, false, "redact.apply"}},
        {Row::Redaction, true, "Clear all", true, {false, false, "redact.clear"}},
        {Row::Accessibility, false, "Start Checking", true, {true, false, {}}},
        {Row::Accessibility, false, "Cancel", true, {false, true, {}}},
    };
    for (const Case& c : cases) {
        Harness h;
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
        Result result;
        auto draw = in_window([&](Context& ctx) {
            switch (c.row) {
                case Row::Ocr: ocr_start_row(ctx, c.flag, result.start, result.cancel); break;
                case Row::Redaction: redaction_footer_buttons(ctx, c.flag ? 3 : 0, result.pending); break;
                case Row::Accessibility: accessibility_start_row(ctx, result.start, result.cancel); break;
            }
        });
        h.frame(draw);
        h.frame(draw);
        std::optional<Rect> rect;
        std::optional<bool> enabled;
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, d] : tree->nodes)
            if (d.label == c.button) rect = tree->places.at(id).bounds, enabled = d.enabled;
        ASSERT_TRUE(rect) << c.button;
        EXPECT_EQ(enabled, c.enabled) << c.button;
        h.click({(rect->min.x + rect->max.x) / 2, (rect->min.y + rect->max.y) / 2});
        h.frames_until_idle(draw);
        EXPECT_EQ(result, c.after) << c.button << " with flag " << c.flag;
    }
}

}  // namespace
}  // namespace zantorel::gui
