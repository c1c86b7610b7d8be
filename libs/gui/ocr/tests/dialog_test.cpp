// The "Recognize Text" dialog drawn headless: its sections and controls, the range
// fields enabled only for a range, the resolution list, and "Recognize text" while the
// models are missing.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/ocr/dialog.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::ocr {
namespace {

using testing::Harness;

struct Dialog {
    Harness h;
    OcrSettings settings;
    std::uint64_t pages = 5;
    bool models = true;
    OcrDialogAnswer answer;
    Dialog() { set_access_output(h.ui(), true); }
    void draw(Context& ui) {
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(560, 600));
        ImGui::Begin("dialog");
        const OcrDialogAnswer a = recognize_text_dialog(ui, settings, pages, models);
        answer.recognize = answer.recognize || a.recognize;
        answer.cancel = answer.cancel || a.cancel;
        ImGui::End();
    }
    void frame() {
        h.frame([&](Context& ui) { draw(ui); });
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) frame();
    }
    const WidgetDescription* node(std::string_view label) {
        const AccessTree* tree = access_tree(h.ui());
        for (const auto& [id, n] : tree->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        h.frames_until_idle([&](Context& ui) { draw(ui); });
        frames();
        return true;
    }
};

TEST(RecognizeTextDialog, SectionsControlsAndTheRangeKeptInTheDocument) {
    Dialog d;
    d.settings.from = 7;
    d.settings.to = 9;
    d.frames();
    EXPECT_EQ(d.settings.from, 5u) << "a range left from a longer document shrinks to this one";
    EXPECT_EQ(d.settings.to, 5u);
    for (std::string_view label : {"Recognize Text", "Pages", "All pages", "Current page", "From", "to", "Settings",
                                   "Document language", "Output", "Downsample to",
                                   "Also recognize pages that already have text", "Recognize text", "Cancel"})
        EXPECT_TRUE(d.node(label)) << label;
    EXPECT_FALSE(d.node("Text recognition isn't installed: its model files are missing. Reinstall Zantorel, or set "
                        "ZANTOREL_MODELS to the folder that holds them."));

    const WidgetDescription* from = d.node("ocr-from");
    ASSERT_TRUE(from);
    EXPECT_FALSE(from->enabled) << "the range fields wait for \"From\"";
    ASSERT_TRUE(d.click("From"));
    EXPECT_EQ(d.settings.page_choice, OcrPageChoice::Range);
    EXPECT_TRUE(d.node("ocr-from")->enabled);
    ASSERT_TRUE(d.click("Current page"));
    EXPECT_EQ(d.settings.page_choice, OcrPageChoice::CurrentPage);
    ASSERT_TRUE(d.click("Also recognize pages that already have text"));
    EXPECT_TRUE(d.settings.also_pages_with_text);
}

TEST(RecognizeTextDialog, TheResolutionList) {
    Dialog d;
    ASSERT_TRUE(d.click("ocr-dpi"));
    for (std::string_view entry : {"600 dpi", "300 dpi", "150 dpi", "72 dpi"}) EXPECT_TRUE(d.node(entry)) << entry;
    ASSERT_TRUE(d.click("150 dpi"));
    EXPECT_EQ(d.settings.dpi, 150u);
}

TEST(RecognizeTextDialog, RecognizeWaitsForTheModels) {
    Dialog d;
    d.models = false;
    d.frames();
    EXPECT_TRUE(d.node("Text recognition isn't installed: its model files are missing. Reinstall Zantorel, or set "
                       "ZANTOREL_MODELS to the folder that holds them."));
    ASSERT_TRUE(d.node("Recognize text"));
    EXPECT_FALSE(d.node("Recognize text")->enabled);
    ASSERT_TRUE(d.click("Recognize text"));
    EXPECT_FALSE(d.answer.recognize);
    ASSERT_TRUE(d.click("Cancel"));
    EXPECT_TRUE(d.answer.cancel);

    Dialog ready;
    ASSERT_TRUE(ready.click("Recognize text"));
    EXPECT_TRUE(ready.answer.recognize);
    EXPECT_FALSE(ready.answer.cancel);
}

}  // namespace
}  // namespace zantorel::gui::ocr
