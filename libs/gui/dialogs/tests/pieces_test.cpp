// The small pieces of the combine, signing, redaction, compare, export and
// form-preparation windows: their rules without drawing, and the rows drawn headless.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/gui/dialogs/combine_rules.hpp"
#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::dialogs {
namespace {

using testing::Harness;
using Ids = std::set<std::uint64_t>;
using Positions = std::vector<std::uint64_t>;

CombineEntry entry(std::uint64_t id, std::uint64_t pages, std::string text = "") {
    CombineEntry e;
    e.id = id;
    e.name = "file" + std::to_string(id) + ".pdf";
    e.page_count = pages;
    e.page_selection.text = std::move(text);
    e.source_key = 100 + id;
    return e;
}

TEST(CombineRules, WhichFilesExpandAndWhichCardsExist) {
    std::vector<CombineEntry> list{entry(1, 1), entry(2, 2), entry(3, 2000), entry(4, 2001), entry(5, 50, "3-5"),
                                   entry(6, 50, "9-9"), entry(7, 10), entry(8, 10, "60")};
    list[6].lock = CombineLock::NeedsOpenPassword;
    EXPECT_EQ(expandable_entry_ids(list), (Ids{2, 3, 5}));
    list[1].problem = "damaged";
    EXPECT_EQ(expandable_entry_ids(list), (Ids{3, 5}));

    EXPECT_EQ(list[0].page_selection.pages(1), (SelectedPages{1, 0}));  // an empty text takes every page
    EXPECT_EQ(list[4].page_selection.pages(50), (SelectedPages{3, 2}));
    EXPECT_FALSE(list[7].page_selection.pages(10));
    // Cards for each selected page of the expanded files, whatever their lock or problem;
    // a selection with a message gives none.
    const auto cards = expanded_page_cards(list, Ids{2, 5, 7, 8});
    EXPECT_EQ(cards.size(), 2u + 3u + 10u);
    EXPECT_TRUE(cards.contains({5, 2}));
    EXPECT_FALSE(cards.contains({5, 3}));
    EXPECT_FALSE(cards.contains({8, 0}));

    const std::vector<CombineCard> run{{5, 4}, {5, std::nullopt}, {5, 2}};
    EXPECT_EQ(card_run_pages(run), (Positions{4, 2}));
}

TEST(CombineRules, PasswordsInputsAndPositions) {
    std::vector<CombineEntry> list{entry(1, 3), entry(2, 3), entry(3, 3), entry(4, 3)};
    list[1].lock = CombineLock::NeedsPermissionsPassword;
    list[1].problem = "needs its password";
    list[2].problem = "damaged";
    list[3].source_key = list[0].source_key;  // the same file twice
    const std::vector<std::uint64_t> ids{2, 1, 9};
    EXPECT_EQ(locked_entry_keys(ids, list), (Ids{102}));
    EXPECT_EQ(locked_entry_keys(std::vector<std::uint64_t>{1, 3}, list), Ids{});
    // An open file with a problem is left out; a locked one with a problem counts.
    EXPECT_EQ(combinable_entry_keys(list), (Ids{101, 102}));

    EXPECT_EQ(selected_entry_positions(list, Ids{4, 2, 77}), (Positions{1, 3}));
    EXPECT_EQ(selected_entry_positions(list, Ids{}), Positions{});
    EXPECT_EQ(expanded_entry_positions(list, Ids{1}), (Positions{0}));
}

TEST(ExportResolutions, PagesDrawnBelowTheAskedResolution) {
    // The side limit of 8192 pixels puts the resolution of a page 589824 / side points wide.
    const std::vector<std::array<float, 2>> sizes{{612, 792}, {589824.0f / 299.4f, 100}, {589824.0f / 299.6f, 100},
                                                  {589824.0f / 1200, 100}, {14400, 14400}};
    EXPECT_EQ(reduced_export_resolutions(sizes, std::vector<std::uint64_t>{0, 2}, 300), std::vector<double>{});
    const std::vector<double> reduced = reduced_export_resolutions(sizes, std::vector<std::uint64_t>{1, 0}, 300);
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_NEAR(reduced[0], 299.4, 0.01);
    EXPECT_EQ(reduced_export_resolutions(sizes, std::vector<std::uint64_t>{3, 9}, 2400), std::vector<double>{});
    EXPECT_EQ(effective_raster_dpi(sizes, 9, 2400), 1200);
    EXPECT_EQ(effective_raster_dpi(sizes, 9, 5), 18);
    EXPECT_NEAR(effective_raster_dpi(sizes, 4, 300), 72 * std::sqrt(64e6 / (14400.0 * 14400.0)), 0.01);  // the area limit

    EXPECT_EQ(reduced_resolution_note(std::vector<double>{212.7, 150.2}),
              " (2 at 150 dpi, the largest size they can be drawn at)");
    EXPECT_EQ(reduced_resolution_note(std::vector<double>{}), "");
}

TEST(ArrangedWidgets, OnlyRealMovesCount) {
    forms::FormField name;
    name.name = "person.name";
    name.widgets.resize(2);
    name.widgets[1].rect = {10, 20, 110, 40};
    const std::vector<forms::FormField> fields{name};
    struct Case {
        ArrangedWidget arranged;
        bool changed;
    };
    for (const Case& c : {Case{{"person.name", 1, {10, 20, 110, 40}}, false},
                          Case{{"person.name", 1, {10 + 1e-7, 20, 110, 40}}, false},
                          Case{{"person.name", 1, {10, 20, 110, 40.00001}}, true},
                          Case{{"person.name", 1, {12, 20, 112, 40}}, true}, Case{{"person.name", 2, {0, 0, 1, 1}}, false},
                          Case{{"person.Name", 1, {0, 0, 1, 1}}, false}})
        EXPECT_EQ(widget_rect_changed(fields, c.arranged), c.changed) << c.arranged.field << " " << c.arranged.rect[0];
}

// The rows drawn headless, found and clicked through the accessibility tree.
struct Rows {
    Harness h;
    std::function<void(Context&)> draw;
    Rows() { set_access_output(h.ui(), true); }
    void frame() { h.frame(draw); }
    const WidgetDescription* widget(std::string_view label, WidgetRole role) {
        for (const auto& [id, d] : access_tree(h.ui())->nodes)
            if (d.role == role && d.label == label) return &d;
        return nullptr;
    }
    void click(std::string_view label, WidgetRole role) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, d] : tree->nodes) {
            if (d.role != role || d.label != label) continue;
            const Rect r = *tree->places.at(id).bounds;
            h.click({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2});
            frame();
            frame();
            return;
        }
        ADD_FAILURE() << "no " << label;
    }
};

TEST(SigningPieces, GraphicOptionsFollowWhatIsThere) {
    Rows rows;
    SigningGraphicState state;
    rows.draw = [&](Context& ctx) {
        fill_sign_graphic_option(ctx, state);
        image_graphic_option(ctx, state);
        sign_cancel_buttons(ctx, state);
    };
    rows.frame();
    rows.frame();
    ASSERT_TRUE(rows.widget("Image", WidgetRole::SelectableLabel));
    EXPECT_FALSE(rows.widget("Image", WidgetRole::SelectableLabel)->enabled);
    EXPECT_FALSE(rows.widget("Fill & Sign signature", WidgetRole::SelectableLabel)->enabled);
    rows.click("Image", WidgetRole::SelectableLabel);
    EXPECT_TRUE(std::holds_alternative<SignerNameGraphic>(state.graphic));

    const base::SharedBytes first = base::SharedBytes::copy_of(std::string_view("first"));
    const base::SharedBytes last = base::SharedBytes::copy_of(std::string_view("last"));
    state.chosen_image = first;
    state.fill_sign_saved = true;
    rows.frame();
    rows.click("Image", WidgetRole::SelectableLabel);
    EXPECT_EQ(state.graphic, SigningGraphic(ImageGraphic{first}));
    state.chosen_image = last;
    rows.click("Fill & Sign signature", WidgetRole::SelectableLabel);
    EXPECT_TRUE(std::holds_alternative<FillSignGraphic>(state.graphic));
    rows.click("Image", WidgetRole::SelectableLabel);
    EXPECT_EQ(state.graphic, SigningGraphic(ImageGraphic{last}));  // the picture chosen last

    rows.click("Cancel", WidgetRole::Button);
    EXPECT_TRUE(state.cancel_requested);
    EXPECT_FALSE(state.sign_requested);
    rows.click("Sign", WidgetRole::Button);
    EXPECT_TRUE(state.sign_requested);
    // Sign sits right of Cancel.
    const AccessTree* tree = access_tree(rows.h.ui());
    float sign_x = 0, cancel_x = 0;
    for (const auto& [id, d] : tree->nodes) {
        if (d.label == "Sign") sign_x = tree->places.at(id).bounds->min.x;
        if (d.label == "Cancel") cancel_x = tree->places.at(id).bounds->min.x;
    }
    EXPECT_GT(sign_x, cancel_x);
}

TEST(SigningPieces, NoColourAndTheCompareActions) {
    Rows rows;
    RedactionFill fill = std::array<double, 3>{0.2, 0.4, 0.6};
    CompareAction action{CompareAction::Kind::GoToDifference, 3};
    rows.draw = [&](Context& ctx) {
        redaction_no_colour_checkbox(ctx, fill);
        compare_action_buttons(ctx, action);
    };
    rows.frame();
    rows.frame();
    EXPECT_EQ(action, (CompareAction{CompareAction::Kind::GoToDifference, 3}));  // no click keeps it
    rows.click("No colour", WidgetRole::Checkbox);
    EXPECT_FALSE(fill);
    rows.click("No colour", WidgetRole::Checkbox);
    EXPECT_EQ(fill, (std::array<double, 3>{0, 0, 0}));  // black, whatever it was before
    for (const auto& [label, kind] : {std::pair{"Mark as comments", CompareAction::Kind::MarkAsComments},
                                      std::pair{"Report\xE2\x80\xA6", CompareAction::Kind::Report},
                                      std::pair{"Clear", CompareAction::Kind::Clear}}) {
        rows.click(label, WidgetRole::Button);
        EXPECT_EQ(action.kind, kind) << label;
    }
}

}  // namespace
}  // namespace zantorel::gui::dialogs
