// The PDF Optimizer and Space Audit dialogs drawn headless: the tabs and their boxes,
// the discard list in ticking order, the resolution fields greyed out without
// downsampling, the quality list only for JPEG, the fixed clean-ups, the footer's
// answers, and the audit grid's rows and total.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/optimize/dialogs.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::optimize {
namespace {

using engine::HiddenInfoCategory;
using testing::Harness;

struct Window {
    Harness h;
    Window() { set_access_output(h.ui(), true); }
    template <class Draw>
    void frames(Draw&& draw, int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(700, 700));
                ImGui::Begin("dialog");
                draw(ui);
                ImGui::End();
            });
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
    template <class Draw>
    bool click(std::string_view label, Draw&& draw) {
        frames(draw);
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        frames(draw);
        return true;
    }
};

struct Optimizer : Window {
    OptimizeDialogState state;
    OptimizerAnswer answer;
    void draw(Context& ui) {
        const OptimizerAnswer a = pdf_optimizer_dialog(ui, state);
        answer.ok = answer.ok || a.ok;
        answer.cancel = answer.cancel || a.cancel;
    }
    void frames(int n = 3) { Window::frames([&](Context& ui) { draw(ui); }, n); }
    bool click(std::string_view label) { return Window::click(label, [&](Context& ui) { draw(ui); }); }
};

TEST(PdfOptimizerDialog, TabsShowTheirBoxesAndDiscardsKeepTickingOrder) {
    Optimizer d;
    d.frames();
    for (std::string_view label : {"PDF Optimizer", "Images", "Discard Objects", "Discard User Data", "Clean Up",
                                   "Color Images", "Grayscale Images", "Bicubic downsampling to", "for images above",
                                   "Compression", "Quality", "Audit space usage\u2026", "OK", "Cancel"})
        EXPECT_TRUE(d.node(label)) << label;

    ASSERT_TRUE(d.click("Discard User Data"));
    EXPECT_EQ(d.state.tab, OptimizeTab::DiscardUserData);
    EXPECT_FALSE(d.node("Color Images"));
    ASSERT_TRUE(d.click("Discard hidden text"));
    ASSERT_TRUE(d.click("Discard Objects"));
    EXPECT_FALSE(d.node("Discard bookmarks")->selected.value());
    EXPECT_TRUE(d.node("Discard embedded page thumbnails")->selected.value()) << "on by default";
    ASSERT_TRUE(d.click("Discard bookmarks"));
    EXPECT_EQ(d.state.discard, (std::vector{HiddenInfoCategory::HiddenText, HiddenInfoCategory::Bookmarks}));
    ASSERT_TRUE(d.click("Discard embedded print settings"));
    EXPECT_TRUE(d.state.options.discard_print_settings);
    ASSERT_TRUE(d.click("Discard User Data"));
    ASSERT_TRUE(d.click("Discard hidden text"));
    EXPECT_EQ(d.state.discard, (std::vector{HiddenInfoCategory::Bookmarks}));

    ASSERT_TRUE(d.click("Clean Up"));
    const WidgetDescription* fixed = d.node("Compress document structure (object streams)");
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->enabled);
    EXPECT_TRUE(fixed->selected.value());
    ASSERT_TRUE(d.click("Remove unused objects and merge identical ones"));
    EXPECT_TRUE(d.node("Remove unused objects and merge identical ones")->selected.value()) << "can't be unticked";
    ASSERT_TRUE(d.click("Remove unreferenced named destinations"));
    EXPECT_FALSE(d.state.options.remove_unreferenced_dests);
    EXPECT_FALSE(d.answer.ok || d.answer.cancel);
}

TEST(PdfOptimizerDialog, ImageGroupFieldsAndQuality) {
    Optimizer d;
    d.state.options.color_images.quality = 35;
    d.frames();
    EXPECT_TRUE(d.node("color-target")->enabled);
    ASSERT_TRUE(d.click("Bicubic downsampling to"));  // one of the two groups' boxes
    const bool colour_off = !d.state.options.color_images.downsample;
    EXPECT_NE(colour_off, !d.state.options.gray_images.downsample) << "one group changed";
    const std::string off = colour_off ? "color" : "gray", on = colour_off ? "gray" : "color";
    EXPECT_FALSE(d.node(off + "-target")->enabled) << "greyed out without downsampling";
    EXPECT_FALSE(d.node(off + "-threshold")->enabled);
    EXPECT_TRUE(d.node(on + "-threshold")->enabled);
    EXPECT_EQ(d.node(off + "-target")->value, 150) << "and keeps its number";

    ASSERT_TRUE(d.click("color-quality"));
    for (std::string_view preset : {"Minimum", "Low", "Medium", "High", "Maximum"}) {
        const WidgetDescription* entry = d.node(preset);
        ASSERT_TRUE(entry) << preset;
        EXPECT_FALSE(entry->selected.value()) << preset << " is not highlighted for 35";
    }
    ASSERT_TRUE(d.click("High"));
    EXPECT_EQ(d.state.options.color_images.quality, 80);

    ASSERT_TRUE(d.click("gray-compression"));
    ASSERT_TRUE(d.click("ZIP"));
    EXPECT_EQ(d.state.options.gray_images.compression, ImageCompression::Zip);
    int qualities = 0;
    for (const auto& [id, n] : access_tree(d.h.ui())->nodes) qualities += n.label == "Quality";
    EXPECT_EQ(qualities, 1) << "only the JPEG group has a quality";

    d.state.options.gray_images.target_ppi = 500;
    d.frames(1);
    EXPECT_EQ(d.state.options.gray_images.threshold_ppi, 500) << "settled in the same frame";
}

TEST(PdfOptimizerDialog, FooterAnswers) {
    Optimizer d;
    ASSERT_TRUE(d.click("Audit space usage\u2026"));
    EXPECT_TRUE(d.state.audit_requested);
    EXPECT_FALSE(d.answer.ok || d.answer.cancel);
    ASSERT_TRUE(d.click("Cancel"));
    EXPECT_TRUE(d.answer.cancel);
    ASSERT_TRUE(d.click("OK"));
    EXPECT_TRUE(d.answer.ok);
    const auto places = testing::labelled_places(d.h.ui());
    EXPECT_LT(places.at("Cancel").max.x, places.at("OK").min.x) << "OK is the rightmost";
    EXPECT_LT(places.at("Audit space usage\u2026").max.x, places.at("Cancel").min.x);
}

struct Audit : Window {
    std::vector<SpaceUsage> rows;
    bool ok = false;
    void draw(Context& ui) { ok = space_audit_dialog(ui, rows) || ok; }
    void frames() { Window::frames([&](Context& ui) { draw(ui); }); }
};

TEST(SpaceAuditDialog, RowsWithBytesThenTheTotal) {
    Audit d;
    d.frames();
    for (std::string_view label : {"Space Audit", "Description", "Bytes", "Percentage", "Total", "0", "100.00%", "OK"})
        EXPECT_TRUE(d.node(label)) << label << " without rows";

    for (std::size_t i = 0; i < zantorel::optimize::kSpaceCategoryCount; ++i)
        d.rows.push_back({static_cast<SpaceCategory>(i), 0, 0});
    d.rows[12] = {SpaceCategory::Patterns, 200, 12.5};
    d.rows[15] = {SpaceCategory::DocumentOverhead, 1034, 87.5};
    d.frames();
    for (std::string_view label : {"Patterns (graphics objects)", "200", "12.50%", "Document Overhead", "1034",
                                   "87.50%", "1234", "100.00%"})
        EXPECT_TRUE(d.node(label)) << label;
    EXPECT_FALSE(d.node("Images")) << "a category without bytes has no row";
    ASSERT_TRUE(d.click("OK", [&](Context& ui) { d.draw(ui); }));
    EXPECT_TRUE(d.ok);
}

}  // namespace
}  // namespace zantorel::gui::optimize
