// Runs over files: the result names that never replace a file, the worker's message
// with its failures, the step that failed named in English, starting and following a
// run through the shared record.
#include <gtest/gtest.h>

#include <stdexcept>

#include <fstream>
#include <thread>

#include "zantorel/gui/i18n/language.hpp"

#include "engine_fixture.hpp"
#include "zantorel/gui/actions/run.hpp"
#include "zantorel/gui/actions/worker.hpp"

namespace zantorel::gui::actions {
namespace {

using engine::Action;
using engine::ActionStep;
using enum engine::ActionStepKind;
using engine::testing::TempDir;

base::ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void touch(const std::filesystem::path& path) { std::ofstream(path) << "old"; }

TEST(ResultFiles, NumberedNamesNeverReplaceAFile) {
    TempDir dir;
    const std::filesystem::path folder = dir.file("");
    struct Case {
        std::string name;
        std::vector<std::string> existing;
        std::string written;
    };
    const Case cases[] = {
        {"report.pdf", {}, "report.pdf"},
        {"report.pdf", {"report.pdf"}, "report (2).pdf"},
        {"report.pdf", {"report.pdf", "report (2).pdf"}, "report (3).pdf"},
        {"scan", {"scan"}, "scan (2)"},
        {"a.b.pdf", {"a.b.pdf"}, "a.b (2).pdf"},
        {"/somewhere/else/name.pdf", {"name.pdf"}, "name (2).pdf"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const std::string& e : c.existing) touch(folder / e);
        auto written = write_result_file(folder, c.name, bytes_of("new"));
        ASSERT_TRUE(written) << written.error().message();
        EXPECT_EQ(written->filename(), c.written) << c.name;
        EXPECT_EQ(contents(*written), "new");
        for (const std::string& e : c.existing) EXPECT_EQ(contents(folder / e), "old") << e;
    }
    auto unnamed = write_result_file(folder, "", bytes_of("x"));
    ASSERT_FALSE(unnamed);
    EXPECT_EQ(unnamed.error().message(), "invalid input parameter");
}

TEST(ResultFiles, TenThousandNamesTaken) {
    TempDir dir;
    const std::filesystem::path folder = dir.file("");
    touch(folder / "r.pdf");
    for (int i = 2; i <= 9999; ++i) touch(folder / ("r (" + std::to_string(i) + ").pdf"));
    auto last = write_result_file(folder, "r.pdf", bytes_of("new"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->filename(), "r (10000).pdf");
    auto none = write_result_file(folder, "r.pdf", bytes_of("new"));
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().message(), "entity already exists");
    EXPECT_EQ(contents(folder / "r (10000).pdf"), "new");
}

TEST(ActionMessages, CountsAndFailures) {
    EXPECT_EQ(final_message("Draft", 1, {}), "Draft: 1 file done");
    EXPECT_EQ(final_message("Draft", 0, {"a.pdf: x", "b.pdf: y"}), "Draft: 0 files done; failed: a.pdf: x; b.pdf: y");
    EXPECT_EQ(final_message("Prepare for Distribution", 2, {"b.pdf: z"}),
              "Prepare for Distribution: 2 files done; failed: b.pdf: z");
    EXPECT_EQ(progress_text(0, 1), "Running action\u2026 file 1 of 1");
    EXPECT_EQ(progress_text(5, 1), "Running action\u2026 file 1 of 1");
    EXPECT_EQ(progress_text(0, 0), "Running action\u2026 file 1 of 1");
    EXPECT_EQ(progress_text(2, 3), "Running action\u2026 file 3 of 3");
}

TEST(ActionOnBytes, StepsSaveAndTheirFailures) {
    const Action draft{"Draft", "", {ActionStep(AddWatermark, "DRAFT"), ActionStep(SetTitle, "Marked")}, false};
    auto saved = run_action_on_bytes(draft, "a.pdf", engine::testing::simple_pdf(), false);
    ASSERT_TRUE(saved) << saved.error();
    TempDir dir;
    EXPECT_EQ(engine::testing::qpdf_check(dir, *saved).status, 0);
    EXPECT_NE(engine::testing::pdfinfo(dir, *saved).output.find("Marked"), std::string::npos);

    // The failing step is named by its English label, then the engine's message.
    const Action scripted{"S", "", {ActionStep(SetTitle, "x"), ActionStep(RunJavascript, "1")}, false};
    auto off = run_action_on_bytes(scripted, "a.pdf", engine::testing::simple_pdf(), true);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error(), "Run a JavaScript: JavaScript is turned off (Preferences \u25B8 JavaScript)");

    auto locked = engine::testing::qpdf_encrypt(dir, engine::testing::simple_pdf(), "user owner 256");
    ASSERT_TRUE(locked);
    auto refused = run_action_on_bytes(draft, "locked.pdf", *locked, false);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the document is protected by a password");

    auto signed_copy = run_action_on_bytes(draft, "signed.pdf", engine::testing::signed_pdf(), false);
    ASSERT_TRUE(signed_copy) << signed_copy.error();
    const base::SharedBytes source = engine::testing::signed_pdf();
    ASSERT_GT(signed_copy->size(), source.size());
    EXPECT_TRUE(std::equal(source.view().begin(), source.view().end(), signed_copy->view().begin()))
        << "a signed file takes the steps as an update of its bytes";
}

// What a removal step takes out must not stay behind in an earlier revision: a signed file
// is never given an update by one. The engine refuses such an edit on a signed document,
// so the file fails with its reason and nothing is written.
TEST(ActionOnBytes, ARemovalStepNeverAppendsToASignedFile) {
    const base::SharedBytes source = engine::testing::signed_pdf();
    for (const engine::ActionStepKind kind : {RemoveHiddenInformation, Sanitize}) {
        const Action removal{"Clean", "", {ActionStep(kind)}, false};
        auto cleaned = run_action_on_bytes(removal, "signed.pdf", source, false);
        ASSERT_FALSE(cleaned) << engine::step_kind_label(kind) << " gave " << cleaned->size() << " bytes";
        EXPECT_TRUE(cleaned.error().starts_with(std::string(engine::step_kind_label(kind)) + ": "));
        EXPECT_NE(cleaned.error().find("isn't possible in a signed document"), std::string::npos) << cleaned.error();
    }
    // Unsigned, the same steps give a whole new file.
    for (const engine::ActionStepKind kind : {RemoveHiddenInformation, Sanitize}) {
        auto cleaned = run_action_on_bytes(Action{"Clean", "", {ActionStep(kind)}, false}, "plain.pdf",
                                           engine::testing::simple_pdf(), false);
        ASSERT_TRUE(cleaned) << engine::step_kind_label(kind) << ": " << cleaned.error();
        TempDir dir;
        EXPECT_EQ(engine::testing::qpdf_check(dir, *cleaned).status, 0) << engine::step_kind_label(kind);
    }
}

TEST(ActionWorker, EveryFileInOrderAndTheMessage) {
    TempDir dir;
    const std::filesystem::path folder = dir.file("");
    touch(folder / "one.pdf");
    ActionJob job;
    job.action = Action{"Mark as Confidential", "", {ActionStep(AddWatermark, "CONFIDENTIAL")}, true};
    job.files = {{"one.pdf", engine::testing::simple_pdf()},
                 {"broken.pdf", base::SharedBytes::copy_of(std::string_view("not a pdf"))},
                 {"three.pdf", engine::testing::simple_pdf()}};
    job.folder = folder;
    job.run = std::make_shared<ActionRun>();
    job.run->with([](ActionRunState& r) { r.total = 3; });
    action_worker(job);
    std::optional<std::string> message;
    std::uint64_t done = 0;
    job.run->with([&](ActionRunState& r) {
        message = r.message;
        done = r.done;
    });
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("Mark as Confidential: 2 files done; failed: broken.pdf: the file is not a "
                                     "readable PDF"))
        << *message;
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(contents(folder / "one.pdf"), "old");
    EXPECT_TRUE(std::filesystem::exists(folder / "one (2).pdf"));
    EXPECT_TRUE(std::filesystem::exists(folder / "three.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder / "broken.pdf"));
}

TEST(ActionWorker, AFileWhoseWorkThrowsFailsAloneAndTheRunEnds) {
    TempDir dir;
    ActionJob job;
    job.action = Action{"Mark as Confidential", "", {ActionStep(AddWatermark, "CONFIDENTIAL")}, true};
    job.files = {{"hostile.pdf", engine::testing::simple_pdf()}, {"fine.pdf", engine::testing::simple_pdf()}};
    job.folder = dir.file("");
    job.run = std::make_shared<ActionRun>();
    action_worker(job, [&](const ActionFile& file) -> std::expected<base::SharedBytes, std::string> {
        if (file.name == "hostile.pdf") throw std::runtime_error("hostile input");
        return run_action_on_bytes(job.action, file.name, file.bytes, false);
    });
    std::optional<std::string> message;
    job.run->with([&](ActionRunState& r) { message = r.message; });
    EXPECT_EQ(message, "Mark as Confidential: 1 file done; failed: hostile.pdf: hostile input");
    EXPECT_TRUE(std::filesystem::exists(dir.file("fine.pdf")));
}

// In a translated interface the action's stored name and the failed step's label stay
// English (the worker's thread speaks the language it was given).
TEST(ActionWorker, TranslatedInterfaceKeepsEnglishNamesAndLabels) {
    const i18n::Language* german = i18n::Language::from_code("de");
    ASSERT_NE(german, nullptr);
    TempDir dir;
    ActionJob job;
    job.action = Action{"Prepare for Distribution", "", {ActionStep(RunJavascript, "1")}, true};
    job.files = {{"a.pdf", engine::testing::simple_pdf()}};
    job.folder = dir.file("");
    job.language = german;
    job.javascript_off = true;
    job.run = std::make_shared<ActionRun>();
    std::thread worker([&] { action_worker(job); });
    worker.join();
    std::optional<std::string> message;
    job.run->with([&](ActionRunState& r) { message = r.message; });
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->starts_with("Prepare for Distribution: ")) << *message;
    EXPECT_NE(message->find("a.pdf: Run a JavaScript: "), std::string::npos) << *message;
}

TEST(ActionRunStart, RefusalsStartFailureAndPolling) {
    ActionWizard w;
    std::function<void()> body;
    const ThreadStart hold = [&](std::string name, std::function<void()> f) -> std::expected<void, std::string> {
        EXPECT_EQ(name, "zantorel-action");
        body = std::move(f);
        return {};
    };
    const Action action{"Draft", "", {ActionStep(SetTitle, "T")}, false};
    TempDir dir;
    ASSERT_EQ(launch_action_run(w, action, {{"a.pdf", engine::testing::simple_pdf()}}, dir.file(""), nullptr, false,
                                hold),
              std::nullopt);
    ASSERT_TRUE(w.action_run);
    // Right after the start the text counts the first file.
    EXPECT_EQ(poll_action_run(w).progress, "Running action\u2026 file 1 of 1");
    EXPECT_EQ(launch_action_run(w, action, {}, dir.file(""), nullptr, false, hold), "An action is already running");
    body();
    const RunPoll done = poll_action_run(w);
    EXPECT_EQ(done.message, "Draft: 1 file done");
    EXPECT_FALSE(w.action_run);
    EXPECT_EQ(poll_action_run(w).message, std::nullopt);

    // A thread that can't start leaves no run behind.
    const ThreadStart refuse = [](std::string, std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Resource temporarily unavailable"));
    };
    EXPECT_EQ(launch_action_run(w, action, {}, dir.file(""), nullptr, false, refuse), "Resource temporarily unavailable");
    EXPECT_FALSE(w.action_run);

    // A broken record ends the run without a word.
    w.action_run = std::make_shared<ActionRun>();
    try {
        w.action_run->with([](ActionRunState&) { throw std::runtime_error("lost"); });
    } catch (const std::runtime_error&) {
    }
    const RunPoll broken = poll_action_run(w);
    EXPECT_FALSE(broken.message);
    EXPECT_FALSE(broken.progress);
    EXPECT_FALSE(w.action_run);
}

}  // namespace
}  // namespace zantorel::gui::actions
