#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>

#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/updates/dialog.hpp"
#include "zantorel/gui/updates/updates.hpp"

namespace zantorel::gui::updates {
namespace {

TEST(Versions, ReadThreeNumbersAndCompareThemAsNumbers) {
    const struct {
        std::string_view text;
        std::optional<Version> version;
    } cases[] = {
        {"1.2.3", Version{1, 2, 3}},  {"vv1.2.3", Version{1, 2, 3}},   {" V1.2.3 ", Version{1, 2, 3}},
        {"2", Version{2, 0, 0}},      {"2.1", Version{2, 1, 0}},       {"1.2.3-beta", Version{1, 2, 3}},
        {"1.2.3+build", Version{1, 2, 3}}, {"1..2", std::nullopt},     {"1.2.", std::nullopt},
        {"1.x", std::nullopt},        {"", std::nullopt},              {"1.2.3.4", std::nullopt},
        {"123456789012345678901", std::nullopt}, {"18446744073709551615", Version{18446744073709551615ull, 0, 0}},
        {"1.+2", std::nullopt},       {"-1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.version) << c.text;
    EXPECT_TRUE(is_newer("1.10.0", "1.9.9"));
    EXPECT_TRUE(is_newer("1.0.1", "1.0.0"));
    EXPECT_FALSE(is_newer("1.0.0", "1.0.0"));
    EXPECT_FALSE(is_newer("1.0.0-rc1", "1.0.0"));
    EXPECT_FALSE(is_newer("1.x", "1.0.0"));
    EXPECT_FALSE(is_newer("2.0.0", "junk"));
}

bool run_in_place(std::string, std::function<void()> body) {
    body();
    return true;
}
bool cannot_start(std::string, std::function<void()>) { return false; }

TEST(UpdateState, OneCheckAtATimeAndItsResultsAndFailures) {
    UpdateState state;
    int checks = 0;
    CheckOperation check = [&]() -> CheckResult {
        ++checks;
        return AvailableRelease{"V2.0.0", "https://varnell.example/2.0.0"};
    };
    EXPECT_FALSE(start_check(state, {}, nullptr, false, run_in_place)) << "no check operation";
    EXPECT_FALSE(start_check(state, check, nullptr, false, cannot_start));
    EXPECT_TRUE(std::holds_alternative<CheckNotRun>(state.check));
    EXPECT_TRUE(start_check(state, check, nullptr, true, run_in_place));
    EXPECT_FALSE(start_check(state, check, nullptr, false, run_in_place)) << "one is running";
    EXPECT_TRUE(take_update_results(state, "1.0.0")) << "a background check found a newer release";
    EXPECT_EQ(std::get<CheckFound>(state.check).release.version, "V2.0.0");
    EXPECT_EQ(checks, 1);

    CheckOperation throwing = []() -> CheckResult { throw std::runtime_error("offline"); };
    EXPECT_TRUE(start_check(state, throwing, nullptr, false, run_in_place));
    EXPECT_FALSE(take_update_results(state, "1.0.0"));
    EXPECT_EQ(std::get<CheckFailed>(state.check).message, "offline");

    // A worker gone without a result.
    state.check = Checking{};
    EXPECT_FALSE(take_update_results(state, "1.0.0"));
    EXPECT_EQ(std::get<CheckFailed>(state.check).message, "The update check stopped unexpectedly");
}

TEST(UpdateState, DownloadsTheFoundReleaseOnceAndMayRetryAFailure) {
    UpdateState state;
    std::vector<AvailableRelease> asked;
    DownloadResult answer = std::unexpected(std::string("bad signature"));
    DownloadOperation download = [&](const AvailableRelease& r) -> DownloadResult {
        asked.push_back(r);
        return answer;
    };
    EXPECT_FALSE(start_download(state, download, nullptr, run_in_place)) << "nothing found yet";
    state.check = CheckFound{{"2.0.0", "https://varnell.example/p"}};
    EXPECT_FALSE(start_download(state, {}, nullptr, run_in_place)) << "no download operation";
    EXPECT_TRUE(start_download(state, download, nullptr, run_in_place));
    EXPECT_FALSE(start_download(state, download, nullptr, run_in_place)) << "one is running";
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "bad signature");
    answer = StagedUpdate{"/tmp/staged"};
    EXPECT_TRUE(start_download(state, download, nullptr, run_in_place)) << "a failure may be retried";
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallReady>(state.install).staged.path, "/tmp/staged");
    EXPECT_FALSE(start_download(state, download, nullptr, run_in_place)) << "a verified one is ready";
    EXPECT_FALSE(start_check(state, [] { return CheckResult{}; }, nullptr, false, run_in_place));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].url, "https://varnell.example/p");

    state.install = Downloading{};
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "The update download stopped unexpectedly");
}

// The install runs off the frame; its refusal shows in the dialog, and only its success
// runs what the App asked for (closing the window).
TEST(UpdateState, InstallsTheReadyDownloadOnAThreadAndReportsEitherWay) {
    UpdateState state;
    std::vector<std::string> asked;
    InstallResult answer = std::string("Update checksum does not match");
    InstallOperation install = [&](const std::string& path) {
        asked.push_back(path);
        return answer;
    };
    int closed = 0;
    const auto close = [&] { ++closed; };
    EXPECT_FALSE(start_install(state, install, nullptr, close, run_in_place)) << "nothing is ready";
    state.install = InstallReady{{"/apps/.ostrel-update-1"}};
    EXPECT_FALSE(start_install(state, {}, nullptr, close, run_in_place)) << "no install operation";

    // A thread held back shows the job as running.
    std::function<void()> held;
    const ThreadStart hold = [&](std::string name, std::function<void()> body) {
        EXPECT_EQ(name, "zantorel-update-install");
        held = std::move(body);
        return true;
    };
    EXPECT_TRUE(start_install(state, install, nullptr, close, hold));
    EXPECT_TRUE(std::holds_alternative<Installing>(state.install));
    EXPECT_TRUE(state.dialog_open) << "the dialog shows the preparation";
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", "").progress,
              "Checking the update again and preparing the installation\u2026");
    EXPECT_FALSE(start_install(state, install, nullptr, close, run_in_place)) << "one runs";
    EXPECT_FALSE(start_download(state, [](const AvailableRelease&) { return DownloadResult{}; }, nullptr, run_in_place));
    take_update_results(state, "1.0.0");
    EXPECT_TRUE(std::holds_alternative<Installing>(state.install)) << "no result yet";
    held();
    state.dialog_open = false;
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "Update checksum does not match");
    EXPECT_TRUE(state.dialog_open) << "the refusal is shown";
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(asked, std::vector<std::string>{"/apps/.ostrel-update-1"});

    state.install = InstallReady{{"/apps/.ostrel-update-2"}};
    answer = std::nullopt;
    EXPECT_TRUE(start_install(state, install, nullptr, close, run_in_place));
    take_update_results(state, "1.0.0");
    EXPECT_TRUE(std::holds_alternative<InstallScheduled>(state.install));
    EXPECT_FALSE(state.dialog_open);
    EXPECT_EQ(closed, 1);
    take_update_results(state, "1.0.0");
    EXPECT_EQ(closed, 1) << "once";
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", "").progress, "The update will be installed when PDF Ostrel closes.");

    // A thrown failure, a worker gone without a word and a thread that can't be made are refusals.
    state.install = InstallReady{{"/apps/.ostrel-update-3"}};
    EXPECT_TRUE(start_install(state, [](const std::string&) -> InstallResult { throw std::runtime_error("disk gone"); },
                              nullptr, close, run_in_place));
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "disk gone");
    state.install = Installing{};
    take_update_results(state, "1.0.0");
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "The update installation stopped unexpectedly");
    state.install = InstallReady{{"/apps/.ostrel-update-4"}};
    EXPECT_TRUE(start_install(state, install, nullptr, close, cannot_start));
    EXPECT_EQ(std::get<InstallFailed>(state.install).message, "The update installation stopped unexpectedly");
    EXPECT_EQ(closed, 1);
}

TEST(UpdateDialog, TextsFollowTheStates) {
    UpdateState state;
    const std::string_view page = "https://varnell.example/releases";
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", page).status, "No check has run yet.");
    state.check = Checking{};
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", page).status_kind, UpdateDialogTexts::Status::Spinner);
    state.check = CheckFailed{"timeout"};
    UpdateDialogTexts t = update_dialog_texts(state, "1.0.0", page);
    EXPECT_EQ(t.status, "Couldn't check for updates: timeout");
    EXPECT_EQ(t.detail, "You have version 1.0.0. All releases are listed at https://varnell.example/releases.");
    EXPECT_FALSE(t.offered);
    // An edition without a page of releases names no address.
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", "").detail, "You have version 1.0.0.");

    state.check = CheckFound{{"V2.0.0", "https://varnell.example/2.0.0"}};
    t = update_dialog_texts(state, "1.0.0", page);
    EXPECT_EQ(t.status, "PDF Ostrel 2.0.0 is available.");
    EXPECT_EQ(t.detail, "You have version 1.0.0. Download and verify the new version before installing.");
    EXPECT_EQ(t.offered, "https://varnell.example/2.0.0");
    state.install = Downloading{};
    t = update_dialog_texts(state, "1.0.0", page);
    EXPECT_EQ(t.progress, "Downloading and verifying update...");
    EXPECT_FALSE(t.offered) << "withdrawn while downloading";
    state.install = InstallReady{};
    t = update_dialog_texts(state, "1.0.0", page);
    EXPECT_TRUE(t.ready);
    EXPECT_FALSE(t.offered);
    state.install = InstallFailed{"The installer refused"};
    EXPECT_EQ(update_dialog_texts(state, "1.0.0", page).progress, "The installer refused");

    state = {};
    state.check = CheckFound{{"v1.0.0", "https://varnell.example/1.0.0"}};
    t = update_dialog_texts(state, "1.0.0", page);
    EXPECT_EQ(t.status, "PDF Ostrel 1.0.0 is up to date.");
    EXPECT_FALSE(t.offered);
}

// The button row drawn in a window, its buttons found by their labels.
struct Buttons {
    testing::Harness h;
    std::optional<std::string> offered;
    UpdateDialogReport report;
    std::map<std::string, Rect> rects;
    Buttons() {
        apply_theme(h.ui(), false);
        set_motion_style(h.ui(), 0, 0, 0, unbounded_speed);
        set_access_output(h.ui(), true);
    }
    void frame(bool ready, bool updater, std::optional<std::string> offer) {
        h.frame([&](Context& ctx) {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(600, 200));
            ImGui::Begin("buttons", nullptr, ImGuiWindowFlags_NoDecoration);
            offered = offer;
            report = {};
            update_dialog_buttons(ctx, ready, updater, offered, report);
            rects.clear();
            const AccessTree* tree = access_tree(ctx);
            for (const auto& [id, d] : tree->nodes)
                if (d.label && tree->places.at(id).bounds) rects[*d.label] = *tree->places.at(id).bounds;
            ImGui::End();
        });
    }
    std::vector<std::string> labels() const {
        std::vector<std::pair<float, std::string>> by_x;
        for (const auto& [label, r] : rects) by_x.push_back({-r.min.x, label});
        std::ranges::sort(by_x);
        std::vector<std::string> out;
        for (auto& [x, label] : by_x) out.push_back(label);
        return out;
    }
    void click(bool ready, bool updater, std::optional<std::string> offer, const std::string& label) {
        frame(ready, updater, offer);
        const Rect r = rects.at(label);
        h.click({(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2});
        frame(ready, updater, offer);
        frame(ready, updater, offer);
    }
};

TEST(UpdateDialog, ButtonsRightToLeftAndWhatTheyReport) {
    Buttons b;
    b.frame(true, true, "https://x.example/p");
    EXPECT_EQ(b.labels(), (std::vector<std::string>{"Install and restart", "Later"})) << "no Download while ready";
    b.frame(false, true, "https://x.example/p");
    EXPECT_EQ(b.labels(), (std::vector<std::string>{"Download", "Later"}));
    EXPECT_FALSE(b.offered) << "the address stays only in the frame of a click";
    b.frame(false, true, std::nullopt);
    EXPECT_EQ(b.labels(), std::vector<std::string>{"Close"});

    b.click(false, true, "https://x.example/p", "Download");
    EXPECT_EQ(b.offered, "https://x.example/p");
    EXPECT_FALSE(b.report.close);
    b.click(false, false, "https://x.example/p", "Download");
    EXPECT_EQ(b.offered, "https://x.example/p");
    EXPECT_TRUE(b.report.close) << "without an updater Download also closes";
    b.click(false, true, "https://x.example/p", "Later");
    EXPECT_TRUE(b.report.close);
    EXPECT_FALSE(b.offered);
    b.click(true, true, std::nullopt, "Install and restart");
    EXPECT_TRUE(b.report.install);
}

// Every text of the row passes through the interface language, the install button's too.
TEST(UpdateDialog, TheButtonsSpeakTheInterfaceLanguage) {
    static const i18n::Language german("de", "Deutsch",
                                       "\tInstall and restart\tInstallieren und neu starten\n\tLater\tSp\u00e4ter\n",
                                       i18n::plural_one_other, false);
    const i18n::Language& before = i18n::current_language();
    i18n::set_current_language(german);
    Buttons b;
    b.frame(true, true, std::nullopt);
    EXPECT_EQ(b.labels(), (std::vector<std::string>{"Installieren und neu starten", "Sp\u00e4ter"}));
    i18n::set_current_language(before);
}

}  // namespace
}  // namespace zantorel::gui::updates
