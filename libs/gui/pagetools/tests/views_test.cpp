// The page tools in headless frames: clicks on a drawn page reach the measuring tool
// and the measurement is painted; the Measure panel draws without a document and
// with one.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/pagetools/views.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::pagetools {
namespace {

void in_window(const std::function<void()>& body) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(gui::testing::Harness::display_size.x, gui::testing::Harness::display_size.y));
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body();
    ImGui::End();
}

// An open one-page letter-size document, drawn at half size with its top-left corner at
// (100, 50).
struct OnePage {
    engine::Engine engine;
    std::optional<engine::DocId> id;
    PageGeometry geometry;
    MeasurePage page{0, &geometry, canvas::DrawnPage{{{100, 50}, {406, 446}}, 612, 792, 0}};
    OnePage() {
        auto opened = engine.open(engine::OpenRequest::file_bytes(
            "m.pdf", std::nullopt,
            engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}),
            std::nullopt));
        if (opened) id = *opened;
        geometry.page_box = {0, 0, 612, 792};
        geometry.size = {612, 792};
    }
};

TEST(PageToolViews, ClicksOnTheDrawnPageMeasureAndPaint) {
    OnePage one;
    ASSERT_TRUE(one.id);
    const engine::OpenDocument& doc = *one.engine.document(*one.id);
    const MeasurePage& page = one.page;
    MeasureState state;
    std::optional<edits::QueuedEdit> pending;
    gui::testing::Harness h;
    auto frame = [&] {
        h.frame([&](Context& ui) {
            in_window([&] {
                measure_on_page(ui, state, pending,
                                {doc, page, MeasureKind::Distance, settings::Unit::Inches, "Ann", true,
                                 Rect{{0, 0}, {1440, 920}}});
            });
        });
    };
    frame();
    const int empty = h.vertex_count();
    h.click({136, 446 - 36});  // PDF (72, 72) at half size
    h.frames_until_idle([&](Context& ui) {
        in_window([&] {
            measure_on_page(ui, state, pending,
                            {doc, page, MeasureKind::Distance, settings::Unit::Inches, "Ann", true, Rect{{0, 0}, {1440, 920}}});
        });
    });
    ASSERT_EQ(state.vertices.size(), 1u);
    EXPECT_NEAR(state.vertices[0].x, 72, 1e-3);
    EXPECT_NEAR(state.vertices[0].y, 72, 1e-3);
    h.move_to({208, 410});
    frame();
    EXPECT_GT(h.vertex_count(), empty);  // the segment, its dots and the live value
    ASSERT_TRUE(state.live_value);
    EXPECT_EQ(state.live_value->text, "2.00 in");
    h.click({208, 410});
    h.frames_until_idle([&](Context& ui) {
        in_window([&] {
            measure_on_page(ui, state, pending,
                            {doc, page, MeasureKind::Distance, settings::Unit::Inches, "Ann", true, Rect{{0, 0}, {1440, 920}}});
        });
    });
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->edit.get_if<engine::edits::AddMeasurement>());

    // The panel: without a tab it only invites to open a document; with one it fills the
    // scale form for the current page, and draws the saved measurements it is given
    // without reading any (a job reads them).
    MeasurePanelActions none, with_doc;
    h.frame([&](Context& ui) { in_window([&] { none = measure_tool_page(ui, {}); }); });
    EXPECT_FALSE(none.kind || none.saved || none.apply_scale || none.export_csv);
    h.frame([&](Context& ui) {
        in_window([&] { with_doc = measure_tool_page(ui, {&state, &doc, MeasureKind::Distance, 0, settings::Unit::Inches}); });
    });
    EXPECT_FALSE(state.saved) << "the panel read the document's measurements itself";
    EXPECT_EQ(state.scale_form_page, 0u);
    take_saved_measurements(state, {doc.revision(), doc.measurements_reading().read()});
    h.frame([&](Context& ui) {
        in_window([&] { with_doc = measure_tool_page(ui, {&state, &doc, MeasureKind::Distance, 0, settings::Unit::Inches}); });
    });
    EXPECT_TRUE(state.saved && state.saved->result);
}

// A half-made measurement stays under a dialog drawn over the page view, and while a
// menu is open a click on the page adds no point.
TEST(PageToolViews, AMeasurementDrawsUnderDialogsAndTakesNoClickWhileAMenuIsOpen) {
    OnePage one;
    ASSERT_TRUE(one.id);
    const engine::OpenDocument& doc = *one.engine.document(*one.id);
    const MeasurePage& page = one.page;
    MeasureState state;
    std::optional<edits::QueuedEdit> pending;
    bool dialog = false, menu = false;
    gui::testing::Harness h;
    auto draw = [&](Context& ui) {
        // The central area as the window has it: never raised over what opens above it.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(gui::testing::Harness::display_size.x, gui::testing::Harness::display_size.y));
        ImGui::Begin("central", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        if (menu && !ImGui::IsPopupOpen("page-menu")) ImGui::OpenPopup("page-menu");
        if (ImGui::BeginPopup("page-menu")) {
            ImGui::TextUnformatted("Rotate");
            ImGui::EndPopup();
        }
        measure_on_page(ui, state, pending,
                        {doc, page, MeasureKind::Distance, settings::Unit::Inches, "Ann", true, Rect{{0, 0}, {1440, 920}}});
        ImGui::End();
        if (dialog) {
            ImGui::SetNextWindowPos(ImVec2(120, 60));
            ImGui::SetNextWindowSize(ImVec2(400, 400));
            ImGui::Begin("Print", nullptr, ImGuiWindowFlags_NoSavedSettings);
            ImGui::TextUnformatted("Print");
            ImGui::End();
        }
    };
    h.frame(draw);
    h.click({136, 410});
    h.frames_until_idle(draw);
    ASSERT_EQ(state.vertices.size(), 1u);
    h.move_to({208, 410});
    dialog = true;
    h.frame(draw);
    h.frame(draw);
    // Nothing on the foreground layer; the tool's layer comes before the dialog's list.
    const ImDrawData* data = h.draw_data();
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
    int layer = -1, print = -1;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        if (data->CmdLists[i] == ImGui::FindWindowByName("page-tools-layer")->DrawList) layer = i;
        if (data->CmdLists[i] == ImGui::FindWindowByName("Print")->DrawList) print = i;
    }
    ASSERT_GE(layer, 0);
    ASSERT_GE(print, 0);
    EXPECT_GT(data->CmdLists[layer]->VtxBuffer.Size, 0) << "the half-made measurement is drawn";
    EXPECT_LT(layer, print) << "the measurement is drawn over the dialog";
    // A menu opened over the page: the click that would add the second point closes nothing here
    // and adds nothing.
    dialog = false;
    menu = true;
    h.frame(draw);
    h.click({250, 300});
    h.frames_until_idle(draw);
    h.frame(draw);
    EXPECT_EQ(state.vertices.size(), 1u);
    EXPECT_FALSE(pending);
}

}  // namespace
}  // namespace zantorel::gui::pagetools
