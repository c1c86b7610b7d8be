// The measure commands, the Measure panel's requests and the measurement export on the App.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app_fixture.hpp"
#include "engine_fixture.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using gui::testing::wait_until;

base::SharedBytes two_page_drawing() {
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
         "<< /Length 20 >>\nstream\n100 400 m 244 400 l S\nendstream",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

class PageToolsTest : public testing::DialogAppTest {
protected:
    void SetUp() override {
        DialogAppTest::SetUp();
        auto prepared = engine::prepare_open(
            app.engine.open_context(),
            engine::OpenRequest::file_bytes("drawing.pdf", std::nullopt, two_page_drawing(), std::nullopt));
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(add_document_tab(app, std::move(*prepared)));
    }

    canvas::DocumentTab& tab() { return app.tabs.at(*app.active_tab); }
    pagetools::MeasureState& measure() { return page_tools_of(app, tab().doc_id).measure; }
    // A measurement of the line on page 1 with the label, applied as the tool applies it.
    void add_measurement(std::string label) {
        measure().label = std::move(label);
        measure().scale = measure::scale_from_factor(1.0 / 72, "in", 2).value();
        measure().vertices = {{100, 400}, {244, 400}};
        std::optional<edits::QueuedEdit>& slot = app.typed_input[tab().doc_id].queued_edit;
        pagetools::finish_measurement(measure(), slot, *app.engine.document(tab().doc_id), 0,
                                      pagetools::MeasureKind::Distance, "Ann");
        ASSERT_TRUE(slot);
        ASSERT_TRUE(apply_active_tab_edit(app));
    }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(PageToolsTest, KindCommandsStartMeasuringAndOthersOnlyShowThePanel) {
    run_measure_command(app, "measure.info");
    EXPECT_EQ(app.tool_page, std::optional<std::string>("measure"));
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Select);
    measure().vertices = {{1, 1}};
    run_measure_command(app, "measure.area");
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Measure);
    EXPECT_EQ(app.canvas_tool.measure, MeasureKind::Area);
    EXPECT_TRUE(measure().vertices.empty());
    EXPECT_EQ(app.canvas_tool.word(), "measure-area");
}

TEST_F(PageToolsTest, PanelRequestsAreCarriedOutInOrder) {
    add_measurement("wall");
    auto listed = app.engine.document(tab().doc_id)->measurements();
    ASSERT_TRUE(listed && listed->measurements.size() == 1);
    const measure::MeasurementRecord& record = listed->measurements[0];
    app.canvas_tool.kind = CanvasTool::Kind::Measure;
    tab().go_to_page(1);

    pagetools::MeasurePanelActions saved;
    saved.saved = pagetools::SavedChoice{0, record.index, record.measurement, record.scale};
    apply_measure_panel_actions(app, saved);
    EXPECT_EQ(tab().current_page, 0u);
    EXPECT_EQ(tab().annotation_focus, (std::pair<std::size_t, std::size_t>{0, record.index}));
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Select);
    ASSERT_TRUE(measure().live_value);
    EXPECT_EQ(measure().live_value->text, "2.00 in");

    pagetools::MeasurePanelActions kind;
    kind.kind = pagetools::MeasureKind::Perimeter;
    measure().vertices = {{1, 1}};
    apply_measure_panel_actions(app, kind);
    EXPECT_EQ(app.canvas_tool.kind, CanvasTool::Kind::Measure);
    EXPECT_EQ(app.canvas_tool.measure, MeasureKind::Perimeter);
    EXPECT_TRUE(measure().vertices.empty());

    pagetools::MeasurePanelActions apply;
    apply.apply_scale = true;
    measure().page_distance = 144;
    measure().real_distance = 50;
    measure().unit = "mm";
    apply_measure_panel_actions(app, apply);
    const auto& slot = app.typed_input[tab().doc_id].queued_edit;
    ASSERT_TRUE(slot);
    EXPECT_TRUE(slot->edit.get_if<engine::edits::SetMeasureScale>());
    ASSERT_TRUE(apply_active_tab_edit(app));
    finish_all_jobs(app);
    EXPECT_EQ(app.engine.document(tab().doc_id)->last_undo_label(), "Set measurement scale");
}

// Whether a job writes the file named `name` now.
bool writing(const App& app, std::string_view name) {
    const std::string operation = "Saving \u201c" + std::string(name) + "\u201d\u2026";
    return std::ranges::any_of(app.running_jobs, [&](const RunningJob& job) { return job.operation == operation; });
}

// The Measure panel reads the saved list on a job once per revision, and draws the list
// it has meanwhile: the frame never reads every measurement of the document.
TEST_F(PageToolsTest, TheSavedListIsReadOnAJobOncePerRevision) {
    add_measurement("wall");
    app.tool_page = "measure";
    const engine::OpenDocument& doc = *app.engine.document(tab().doc_id);
    for (int i = 0; i < 3; ++i)
        h.frame([&](Context& ctx) { draw_measure_tool_page(app, ctx); });
    EXPECT_EQ(measure().saved_reading, std::optional<std::uint64_t>(doc.revision())) << "read on a job";
    EXPECT_EQ(app.running_jobs.size(), 1u) << "one reading for the revision, whatever the frames";
    finish_all_jobs(app);
    ASSERT_TRUE(measure().saved && measure().saved->result);
    EXPECT_EQ(measure().saved->revision, doc.revision());
    ASSERT_EQ(measure().saved->result->measurements.size(), 1u);
    EXPECT_EQ(measure().saved->result->measurements[0].label, "wall");

    add_measurement("door");
    h.frame([&](Context& ctx) { draw_measure_tool_page(app, ctx); });
    EXPECT_EQ(measure().saved->result->measurements.size(), 1u) << "the last list is drawn while the next is read";
    finish_all_jobs(app);
    EXPECT_EQ(measure().saved->result->measurements.size(), 2u);
    h.frame([&](Context& ctx) { draw_measure_tool_page(app, ctx); });
    EXPECT_TRUE(app.running_jobs.empty()) << "nothing changed, nothing read";
}

TEST_F(PageToolsTest, ExportIntoTheOutputFolderReplacesTheFile) {
    add_measurement("=1+1");
    app.output_folder = dir;
    std::ofstream(dir / "measurements.csv") << "old";
    export_measurements_csv(app);
    EXPECT_FALSE(app.toast) << "the list is read on a job";
    app.jobs.wait_for_all();
    take_job_results(app);
    EXPECT_TRUE(writing(app, "measurements.csv")) << "the file is written on a job";
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, std::optional<std::string>("Saved measurements."));
    const std::string csv = read(dir / "measurements.csv");
    EXPECT_TRUE(csv.starts_with("Page,Index,Type,Value,Unit,Label,Author,Scale\r\n"));
    EXPECT_NE(csv.find("\"'=1+1\""), std::string::npos);
    EXPECT_TRUE(backend->calls().empty());
    // Only the finished file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PageToolsTest, ExportThroughTheSaveDialog) {
    run_measure_command(app, "measure.export");
    finish_all_jobs(app);
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls().at(0);
    EXPECT_EQ(call.kind, pickers::DialogKind::SaveFile);
    EXPECT_EQ(call.description.file_name, std::optional<std::string>("measurements.csv"));
    ASSERT_EQ(call.description.filters.size(), 1u);
    backend->answer_paths({dir / "out.csv"});
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    EXPECT_TRUE(writing(app, "out.csv"));
    finish_all_jobs(app);
    EXPECT_EQ(app.toast, std::optional<std::string>("Saved measurements."));
    EXPECT_EQ(read(dir / "out.csv"), "Page,Index,Type,Value,Unit,Label,Author,Scale\r\n");

    // A place that can't be written: the system's reason, once the job has tried.
    run_measure_command(app, "measure.export");
    finish_all_jobs(app);
    ASSERT_TRUE(backend->wait_for_calls(2));
    backend->answer_paths({dir / "missing" / "out.csv"});
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    finish_all_jobs(app);
    EXPECT_NE(app.toast.value_or("Saved measurements."), "Saved measurements.");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
}  // namespace zantorel::gui::app
