// The PDF/A dialog drawn headless: the declared conformance, the report box in its
// three states, the level choice and the buttons, and the toast texts.
#include <gtest/gtest.h>

#include <imgui.h>

#include "zantorel/gui/dialogs/pdfa.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/testing/widget_places.hpp"

namespace zantorel::gui::dialogs {
namespace {

preflight::PdfaFinding finding(std::string message, std::optional<std::string> argument, std::string clause,
                               bool fixable, std::optional<std::uint64_t> page = std::nullopt) {
    preflight::PdfaFinding f;
    f.template_text = message;
    f.message = message;
    f.argument = std::move(argument);
    if (f.argument) f.message.replace(f.message.find("{}"), 2, *f.argument);
    f.clause = std::move(clause);
    f.fixable = fixable;
    f.page = page;
    return f;
}

struct Window {
    testing::Harness h;
    engine::PdfaLevel level = engine::PdfaLevel::A2b;
    preflight::ConformanceClaims claims;
    PdfaReport report;
    bool busy = false;
    PdfaDialogAnswer answer;
    Window() { set_access_output(h.ui(), true); }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ui) {
                ImGui::SetNextWindowPos(ImVec2(20, 20));
                ImGui::SetNextWindowSize(ImVec2(600, 700));
                ImGui::Begin("window");
                const PdfaDialogAnswer a = pdfa_dialog_ui(ui, light_palette(), level, claims, report, busy);
                answer.verify |= a.verify;
                answer.save_as_pdfa |= a.save_as_pdfa;
                answer.close |= a.close;
                answer.level_changed |= a.level_changed;
                ImGui::End();
            });
    }
    const WidgetDescription* node(std::string_view label) {
        return testing::node_labelled(h.ui(), label);
    }
    bool click(std::string_view label) {
        frames();
        const std::optional<Vec2> at = testing::centre_of_label(h.ui(), label);
        if (!at) return false;
        h.click(*at);
        frames();
        return true;
    }
};

TEST(PdfaDialog, ShowsClaimsAndTheReportInItsThreeStates) {
    Window w;
    w.frames();
    EXPECT_TRUE(w.node("Declared conformance: none"));
    EXPECT_FALSE(w.node("Output intent: "));
    EXPECT_TRUE(w.node("Verify to see what the document needs."));

    w.claims.pdfa = preflight::PdfaClaim{2, "B"};
    w.claims.pdfua_part = 1;
    w.claims.output_intents = {"sRGB IEC61966-2.1", ""};
    w.report = std::vector<preflight::PdfaFinding>{};
    w.level = engine::PdfaLevel::A3b;
    w.frames();
    EXPECT_TRUE(w.node("Declared conformance: PDF/A-2b, PDF/UA-1"));
    EXPECT_TRUE(w.node("Output intent: sRGB IEC61966-2.1, "));
    EXPECT_TRUE(w.node("No problems found: the document conforms to PDF/A-3b."));

    w.report = std::vector<preflight::PdfaFinding>{
        finding("Page {} has additional actions", "3", "6.5.2", true, 2),
        finding("The font {} isn't embedded", "Zed", "6.2.11.4", false)};
    w.frames();
    EXPECT_TRUE(w.node("Page 3 has additional actions (page 3)"));
    EXPECT_TRUE(w.node("ISO 19005 6.5.2"));
    EXPECT_TRUE(w.node("The font Zed isn't embedded"));
    EXPECT_TRUE(w.node("ISO 19005 6.2.11.4  \u00B7 not fixable here"));
}

TEST(PdfaDialog, ButtonsAnswerAndWaitWhileChecking) {
    Window w;
    ASSERT_TRUE(w.click("Verify"));
    EXPECT_TRUE(w.answer.verify);
    ASSERT_TRUE(w.click("Save as PDF/A"));
    EXPECT_TRUE(w.answer.save_as_pdfa);
    EXPECT_FALSE(w.answer.close);
    w.answer = {};
    w.busy = true;
    w.frames();
    EXPECT_FALSE(w.node("Verify")->enabled);
    EXPECT_FALSE(w.node("Save as PDF/A")->enabled);
    ASSERT_TRUE(w.click("Close"));
    EXPECT_TRUE(w.answer.close);
    EXPECT_FALSE(w.answer.verify);
}

TEST(PdfaDialog, LevelChoiceReportsAChange) {
    Window w;
    ASSERT_TRUE(w.click("pdfa-level"));
    ASSERT_TRUE(w.click("PDF/A-3b"));
    EXPECT_EQ(w.level, engine::PdfaLevel::A3b);
    EXPECT_TRUE(w.answer.level_changed);
}

TEST(PdfaDialog, OutcomeTexts) {
    EXPECT_EQ(conversion_outcome(0, engine::PdfaLevel::A2b),
              "The document now conforms to PDF/A-2b; save it to keep the changes");
    EXPECT_EQ(conversion_outcome(1, engine::PdfaLevel::A2b), "Fixed what could be fixed; 1 problem remains");
    EXPECT_EQ(conversion_outcome(4, engine::PdfaLevel::A3b), "Fixed what could be fixed; 4 problems remain");
}

}  // namespace
}  // namespace zantorel::gui::dialogs
