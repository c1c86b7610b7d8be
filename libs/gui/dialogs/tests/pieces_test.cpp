// The small pieces of the signing, redaction, compare, export and
// form-preparation windows: their rules without drawing, and the rows drawn headless.
#include <gtest/gtest.h>

#include <cmath>

#include "zantorel/engine/export.hpp"
#include "zantorel/gui/dialogs/output_pieces.hpp"
#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::dialogs {
namespace {

using testing::Harness;

TEST(ExportResolutions, PagesDrawnBelowTheAskedResolution) {
    // The side limit of 8192 pixels puts the resolution of a page 589824 / side points wide.
    const std::vector<std::array<float, 2>> sizes{{612, 792}, {589824.0f / 299.4f, 100}, {589824.0f / 299.6f, 100},
                                                  {589824.0f / 1200, 100}, {14400, 14400}};
    EXPECT_EQ(reduced_export_resolutions(sizes, std::vector<std::uint64_t>{0, 2}, 300), std::vector<double>{});
    const std::vector<double> reduced = reduced_export_resolutions(sizes, std::vector<std::uint64_t>{1, 0}, 300);
    ASSERT_EQ(reduced.size(), 1u);
    EXPECT_NEAR(reduced[0], 299.4, 0.01);
    EXPECT_EQ(reduced_export_resolutions(sizes, std::vector<std::uint64_t>{3, 9}, 2400), std::vector<double>{});
    EXPECT_EQ(engine::effective_raster_dpi(sizes, 9, 2400), 1200);
    EXPECT_EQ(engine::effective_raster_dpi(sizes, 9, 5), 18);
    // The area limit.
    EXPECT_NEAR(engine::effective_raster_dpi(sizes, 4, 300), 72 * std::sqrt(64e6 / (14400.0 * 14400.0)), 0.01);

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
    settings::SignGraphic graphic = settings::SignerName{};
    bool fill_sign_saved = false;
    std::optional<settings::SignatureImage> chosen;
    SignCancelAnswers answers;
    bool busy = false;
    rows.draw = [&](Context& ctx) {
        fill_sign_graphic_option(ctx, graphic, fill_sign_saved);
        image_graphic_option(ctx, graphic, chosen);
        sign_cancel_buttons(ctx, answers, !busy);
    };
    rows.frame();
    rows.frame();
    ASSERT_TRUE(rows.widget("Image", WidgetRole::RadioButton));
    EXPECT_FALSE(rows.widget("Image", WidgetRole::RadioButton)->enabled);
    EXPECT_FALSE(rows.widget("Fill & Sign signature", WidgetRole::RadioButton)->enabled);
    rows.click("Image", WidgetRole::RadioButton);
    EXPECT_TRUE(std::holds_alternative<settings::SignerName>(graphic));

    const settings::SignatureImage first{base::SharedBytes::copy_of(std::string_view("first"))};
    const settings::SignatureImage last{base::SharedBytes::copy_of(std::string_view("last"))};
    chosen = first;
    fill_sign_saved = true;
    rows.frame();
    rows.click("Image", WidgetRole::RadioButton);
    ASSERT_TRUE(std::holds_alternative<settings::SignatureImage>(graphic));
    EXPECT_EQ(std::get<settings::SignatureImage>(graphic).png.data(), first.png.data());
    rows.frame();
    EXPECT_TRUE(rows.widget("Image", WidgetRole::RadioButton)->selected.value_or(false)) << "shown as chosen";
    chosen = last;
    rows.click("Fill & Sign signature", WidgetRole::RadioButton);
    EXPECT_TRUE(std::holds_alternative<settings::FillSignSignature>(graphic));
    rows.click("Image", WidgetRole::RadioButton);
    ASSERT_TRUE(std::holds_alternative<settings::SignatureImage>(graphic));
    EXPECT_EQ(std::get<settings::SignatureImage>(graphic).png.data(), last.png.data()) << "the picture chosen last";

    busy = true;
    rows.frame();
    rows.click("Sign", WidgetRole::Button);
    EXPECT_FALSE(answers.sign_requested) << "a greyed Sign answers nothing";
    busy = false;
    rows.click("Cancel", WidgetRole::Button);
    EXPECT_TRUE(answers.cancel_requested);
    EXPECT_FALSE(answers.sign_requested);
    rows.click("Sign", WidgetRole::Button);
    EXPECT_TRUE(answers.sign_requested);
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
