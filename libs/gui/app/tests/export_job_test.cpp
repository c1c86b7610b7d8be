#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app_fixture.hpp"
#include "zantorel/gui/app/jobs/export_job.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {
namespace {

// An export that counts `reported` of its items, then answers `summary`.
struct FakeExport final : ExportJob {
    std::uint64_t reported = 0;
    std::string summary = "Exported 3 images";
    bool empty = false;
    enum class Throws { Nothing, Standard, Other } throws = Throws::Nothing;
    std::string run(const std::filesystem::path&, const std::shared_ptr<ExportProgress>& progress) override {
        if (throws == Throws::Standard) throw std::runtime_error("hostile input");
        if (throws == Throws::Other) throw 7;
        const std::lock_guard lock(progress->mutex);
        progress->done = reported;
        progress->empty = empty;
        return summary;
    }
};

ExportStart start_of(std::unique_ptr<FakeExport> job, std::shared_ptr<ExportProgress> progress,
                     const i18n::Language* language = nullptr) {
    return {"/out", std::move(job), "/out", std::move(progress), language};
}

TEST(ExportThread, TheRecordEndsCompleteWithTheClosingMessage) {
    auto progress = std::make_shared<ExportProgress>();
    progress->total = 9;
    auto job = std::make_unique<FakeExport>();
    job->reported = 4;
    run_export_thread(start_of(std::move(job), progress));
    EXPECT_EQ(progress->done, 9u) << "shown complete";
    EXPECT_EQ(progress->final_message, "Exported 3 images to /out");

    auto empty = std::make_shared<ExportProgress>();
    empty->total = 5;
    auto nothing = std::make_unique<FakeExport>();
    nothing->empty = true;
    nothing->summary = "Export stopped: disk full";
    empty->final_message = "an earlier message";
    run_export_thread(start_of(std::move(nothing), empty));
    EXPECT_EQ(empty->done, 0u);
    EXPECT_EQ(empty->total, 0u);
    EXPECT_EQ(empty->final_message, "Export stopped: disk full to /out") << "the earlier message is replaced";
}

TEST(ExportThread, AnExportThatThrowsEndsWithItsFailureInWords) {
    const struct {
        FakeExport::Throws throws;
        std::string_view message;
    } cases[] = {
        {FakeExport::Throws::Standard, "Export stopped: hostile input to /out"},
        {FakeExport::Throws::Other, "Export stopped: unknown error to /out"},
    };
    for (const auto& c : cases) {
        auto progress = std::make_shared<ExportProgress>();
        progress->total = 3;
        auto job = std::make_unique<FakeExport>();
        job->throws = c.throws;
        run_export_thread(start_of(std::move(job), progress));
        EXPECT_EQ(progress->final_message, c.message);
        EXPECT_EQ(progress->done, 3u) << "the record ends complete";
    }
}

TEST(ExportThread, TheClosingMessageIsInTheLanguageTheExportStartedIn) {
    static const i18n::Language german("de", "Deutsch", "\t{msg} to {dir}\t{msg} nach {dir}\n", i18n::plural_one_other,
                                       false);
    auto progress = std::make_shared<ExportProgress>();
    std::thread([&] { run_export_thread(start_of(std::make_unique<FakeExport>(), progress, &german)); }).join();
    EXPECT_EQ(progress->final_message, "Exported 3 images nach /out");
}

struct ExportFrames : testing::AppFrames {};

TEST_F(ExportFrames, ASecondExportDoesNotHideTheFirstOnesMessage) {
    auto first = std::make_unique<FakeExport>();
    first->summary = "Exported 2 pages";
    ASSERT_TRUE(start_export(app, "/a", std::move(first), 2));
    const std::shared_ptr<ExportProgress> first_progress = app.export_progress;
    ASSERT_TRUE(start_export(app, "/b", std::make_unique<FakeExport>(), 3));
    EXPECT_NE(app.export_progress, first_progress);
    for (int i = 0; i < 500 && (app.export_progress || !app.earlier_exports.empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
        if (app.toast && app.toast->find("Exported 2 pages to /a") != std::string::npos) break;
    }
    ASSERT_TRUE(app.toast);
    EXPECT_NE(app.toast->find("Exported 2 pages to /a"), std::string::npos) << *app.toast;
}

}  // namespace
}  // namespace zantorel::gui::app
