#include <gtest/gtest.h>

#include <cctype>

#include "engine_fixture.hpp"
#include "zantorel/engine/action_runs.hpp"
#include "zantorel/engine/javascript.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;
using enum ActionStepKind;

std::string page_text(const TempDir& dir, const base::SharedBytes& bytes, int page) {
    const auto path = dir.file("text.pdf");
    write_file(path, bytes);
    const std::string n = std::to_string(page);
    return run_command("pdftotext -raw -f " + n + " -l " + n + " '" + path.string() + "' -").output;
}

// Diagonal text comes out of pdftotext a few letters a line: compared without white space.
std::string without_spaces(std::string text) {
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return text;
}

TEST(ActionRuns, MarkStepsLandOnEveryPage) {
    struct Case {
        ActionStep step;
        std::string expected_on_page_2;
    };
    const std::vector<Case> cases{
        {ActionStep(AddWatermark, "DRAFT"), "DRAFT"},
        {ActionStep(AddFooter, "Page <<1>> of <<n>>"), "Page 2 of 3"},
        {ActionStep(AddHeader, "Quarterly"), "Quarterly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(step_kind_id(c.step.kind())));
        OpenedEngine e(simple_pdf());
        std::vector<std::string> log;
        auto done = run_action_on_file(e.engine, e.id, c.step, log);
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_EQ(*done, std::nullopt);
        EXPECT_EQ(log, std::vector<std::string>{std::string(step_kind_label(c.step.kind()))});
        auto bytes = e.engine.full_save_bytes(e.id);
        ASSERT_TRUE(bytes) << bytes.error().message();
        TempDir dir;
        EXPECT_EQ(qpdf_check(dir, *bytes).status, 0);
        EXPECT_NE(without_spaces(page_text(dir, *bytes, 2)).find(without_spaces(c.expected_on_page_2)), std::string::npos)
            << page_text(dir, *bytes, 2);
    }
}

TEST(ActionRuns, TitleAndDetectedFieldsAreLogged) {
    OpenedEngine e(simple_pdf());
    std::vector<std::string> log;
    ASSERT_TRUE(run_action_on_file(e.engine, e.id, ActionStep(SetTitle, "Annual report"), log));
    ASSERT_TRUE(run_action_on_file(e.engine, e.id, ActionStep(DetectFormFields), log));
    EXPECT_EQ(log, (std::vector<std::string>{"Set document title", "Detect form fields: 0"}));
    auto bytes = e.engine.full_save_bytes(e.id);
    ASSERT_TRUE(bytes);
    TempDir dir;
    EXPECT_NE(pdfinfo(dir, *bytes).output.find("Title:           Annual report"), std::string::npos)
        << pdfinfo(dir, *bytes).output;
}

// A refused edit is the step's failure, never a logged line after which the file
// would count as done without its mark.
TEST(ActionRuns, RefusedEditFailsTheStep) {
    TempDir dir;
    auto locked = qpdf_encrypt(dir, simple_pdf(), "'' owner 256 --modify=none --annotate=n --form=n");
    ASSERT_TRUE(locked);
    OpenedEngine e(*locked);
    std::vector<std::string> log;
    auto done = run_action_on_file(e.engine, e.id, ActionStep(AddWatermark, "DRAFT"), log);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), EngineError::Kind::NotPermitted) << done.error().message();
    EXPECT_TRUE(log.empty());
}

TEST(ActionRuns, StepsOfLibrariesNotBuiltAnswerNotAvailable) {
    // Removing hidden information and sanitising run; a file with nothing to remove passes.
    for (ActionStepKind kind : {RemoveHiddenInformation, Sanitize}) {
        OpenedEngine e(simple_pdf());
        std::vector<std::string> log;
        auto done = run_action_on_file(e.engine, e.id, ActionStep(kind), log);
        EXPECT_TRUE(done) << step_kind_id(kind) << ": " << (done ? "" : done.error().message());
    }
    {
        OpenedEngine e(simple_pdf());
        std::vector<std::string> log;
        auto done = run_action_on_file(e.engine, e.id, ActionStep(RunJavascript, "app.alert(1)"), log);
        ASSERT_TRUE(done) << done.error().message();
        auto broken = run_action_on_file(e.engine, e.id, ActionStep(RunJavascript, "this.("), log);
        ASSERT_TRUE(broken) << broken.error().message();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "Run a JavaScript");
        EXPECT_TRUE(log[1].starts_with("Run a JavaScript: ") && log[1].size() > 18) << log[1];
    }
    OpenedEngine e(simple_pdf());
    e.engine.javascript_off = true;
    std::vector<std::string> log;
    auto done = run_action_on_file(e.engine, e.id, ActionStep(RunJavascript, "1"), log);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), kJavaScriptOff);
}

TEST(ActionRuns, ReduceFileSizeReopensUnderANewIdEachTime) {
    OpenedEngine e(simple_pdf());
    std::vector<std::string> log;
    auto first = run_action_on_file(e.engine, e.id, ActionStep(ReduceFileSize), log);
    ASSERT_TRUE(first) << first.error().message();
    ASSERT_TRUE(*first);
    EXPECT_NE(**first, e.id);
    EXPECT_EQ(e.engine.document(e.id), nullptr);
    auto second = run_action_on_file(e.engine, **first, ActionStep(ReduceFileSize), log);
    ASSERT_TRUE(second && *second);
    EXPECT_NE(**second, **first);
    ASSERT_NE(e.engine.document(**second), nullptr);
    EXPECT_EQ(e.engine.document(**second)->name(), "doc.pdf");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].starts_with("Reduce file size: ")) << log[0];
    EXPECT_TRUE(log[0].ends_with(" bytes")) << log[0];

    OpenedEngine signed_doc(signed_pdf());
    auto refused = run_action_on_file(signed_doc.engine, signed_doc.id, ActionStep(ReduceFileSize), log);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), EngineError::Kind::SignedNeedsIncremental);
    EXPECT_NE(signed_doc.engine.document(signed_doc.id), nullptr);
}

TEST(ActionRuns, FlatteningStepsAndAMissingDocument) {
    OpenedEngine e(simple_pdf());
    std::vector<std::string> log;
    ASSERT_TRUE(run_action_on_file(e.engine, e.id, ActionStep(FlattenComments), log));
    ASSERT_TRUE(run_action_on_file(e.engine, e.id, ActionStep(FlattenFields), log));
    EXPECT_EQ(log, (std::vector<std::string>{"Flatten comments", "Flatten form fields"}));
    auto missing = run_action_on_file(e.engine, DocId{999}, ActionStep(FlattenComments), log);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::NoSuchDocument);
}

}  // namespace
}  // namespace zantorel::engine
