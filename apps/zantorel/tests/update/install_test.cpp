#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "unprivileged.hpp"
#include "update/download.hpp"
#include "update/install.hpp"
#include "update_fixture.hpp"

namespace zantorel::app::update {
namespace {

using namespace testing;
using namespace std::chrono_literals;

const UpdaterTiming kQuick{3, 20ms, 8, 100ms, 2000ms};

bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// An application folder with the probe as its program ("old"), and a stage folder beside
// it holding a verified download of the probe as a new version ("new"): the two differ in
// the bytes added after the probe's end, which don't change how it runs.
struct Installation : ::testing::Test {
    TempFolder keys{"install-keys"}, app{"install-app"}, pids{"install-pids"};
    SigningKey key{keys.path()};
    UpdateService service{"https://updates.varnell.example", ""};
    std::string old_program, new_program;
    fs::path target, stage;

    void SetUp() override {
        ASSERT_TRUE(key.ok()) << "openssl could not make an Ed25519 key";
        service.key_text = key.text();
        const std::string probe = read_text(ZT_UPDATE_PROBE);
        ASSERT_FALSE(probe.empty());
        old_program = probe + "old version";
        new_program = probe + "new version";
        target = app / "zantorel";
        write_text(target, old_program);
        fs::permissions(target, fs::perms(0755));
        stage = make_stage(app.path(), ".ostrel-update-0123456789abcdef0123456789abcdef");
        // The processes an updater starts find the service and report their pids here.
        ::setenv("ZANTOREL_TEST_UPDATE_SERVICE", service.base_address.c_str(), 1);
        ::setenv("ZANTOREL_TEST_UPDATE_KEY", service.key_text.c_str(), 1);
        ::setenv("ZT_PROBE_PIDS", pids.path().c_str(), 1);
        ::setenv("ZT_PROBE_SECONDS", "30", 1);
        ::unsetenv("ZT_PROBE_MODE");
    }
    void TearDown() override {
        // Only the probes this test started, by the pids they wrote.
        for (const pid_t pid : probe_pids()) ::kill(pid, SIGKILL);
        for (const char* name : {"ZANTOREL_TEST_UPDATE_SERVICE", "ZANTOREL_TEST_UPDATE_KEY", "ZT_PROBE_PIDS",
                                 "ZT_PROBE_SECONDS", "ZT_PROBE_MODE"})
            ::unsetenv(name);
    }

    fs::path make_stage(const fs::path& folder, std::string_view name, std::uint64_t expires = 4102444800) const {
        const fs::path s = folder / name;
        fs::create_directories(s);
        write_text(s / "package.exe", new_program);
        ManifestFields m = manifest_for(service, "1.0.1", new_program);
        m.expires = expires;
        const std::string text = m.text();
        write_text(s / "release.json", envelope_of(text, key.sign(text)));
        return s;
    }
    std::vector<pid_t> probe_pids() const {
        std::vector<pid_t> out;
        for (const auto& entry : fs::directory_iterator(pids.path())) out.push_back(std::stoi(entry.path().filename()));
        return out;
    }
};

TEST_F(Installation, TheUpdaterWaitsForTheProgramThenInstallsAndTheNewVersionConfirms) {
    UpdaterSlot slot;
    ASSERT_TRUE(schedule_install_for(service, stage, target, slot)) << "scheduled";
    EXPECT_EQ(read_text(stage / "updater.exe"), old_program);
    EXPECT_EQ(failure(schedule_install_for(service, stage, target, slot), ""), "An update is already scheduled");

    // While this "program" runs, the updater only waits.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(stage / "result.txt"));
    EXPECT_EQ(read_text(target), old_program);

    // A child the program starts in its own way meanwhile (a browser, a print job)
    // inherits every descriptor not marked close-on-exec; it must not hold the pipe.
    const pid_t other_child = ::fork();
    if (other_child == 0) {
        ::execl("/bin/sleep", "sleep", "120", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    slot.release();
    const bool finished = wait_for_file(stage / "result.txt", 100s);
    const bool other_still_runs = ::kill(other_child, 0) == 0;
    ::kill(other_child, SIGKILL);
    ::waitpid(other_child, nullptr, 0);
    ASSERT_TRUE(finished) << "the updater wrote no result";
    EXPECT_TRUE(other_still_runs);
    EXPECT_EQ(read_text(stage / "result.txt"), "Update installed");
    write_text(app / "old.check", old_program);
    EXPECT_TRUE(run("cmp -s " + quoted(stage / "previous.exe") + " " + quoted(app / "old.check")));
    EXPECT_EQ(read_text(target), new_program);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_TRUE(is_lower_hex(read_text(stage / "started.txt"), 32));
    EXPECT_FALSE(fs::exists(stage / "package.exe"));
    EXPECT_FALSE(fs::exists(stage / "failed.exe"));
    ASSERT_EQ(probe_pids().size(), 1u) << "the new version runs on after the updater";
    EXPECT_EQ(::kill(probe_pids()[0], 0), 0);
}

TEST_F(Installation, ANewVersionThatEndsAtOnceIsRolledBackAndTheOldOneStartedAgain) {
    ::setenv("ZT_PROBE_MODE", "exit", 1);
    const auto message = apply_update(service, stage, target, kQuick);
    EXPECT_EQ(message, "New version did not start; the previous version was restored");
    EXPECT_EQ(read_text(stage / "result.txt"), *message);
    EXPECT_EQ(read_text(target), old_program);
    EXPECT_EQ(read_text(stage / "failed.exe"), new_program);
    EXPECT_FALSE(fs::exists(stage / "previous.exe"));
}

TEST_F(Installation, AHealthFileWithAnythingButTheTokenDoesNotCount) {
    ::setenv("ZT_PROBE_MODE", "other-token", 1);
    const auto message = apply_update(service, stage, target, kQuick);
    EXPECT_EQ(message, "New version did not start; the previous version was restored");
    EXPECT_EQ(read_text(stage / "started.txt"), "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(read_text(target), old_program);
    // The new version was stopped; the old one started again runs, without the variables.
    for (int i = 0; i < 100 && probe_pids().size() < 2; ++i) std::this_thread::sleep_for(100ms);
    std::vector<pid_t> started = probe_pids();
    ASSERT_EQ(started.size(), 2u);
    const int alive = (::kill(started[0], 0) == 0) + (::kill(started[1], 0) == 0);
    EXPECT_EQ(alive, 1);
}

TEST_F(Installation, AnExecutableThatCantBeMovedIsLeftInPlace) {
    for (const fs::path& p : {app.path(), stage}) fs::permissions(p, fs::perms(0755));
    for (const char* name : {"package.exe", "release.json"}) fs::permissions(stage / name, fs::perms(0644));
    const std::string seen = zantorel::test_users::as_unprivileged_user(
        [&] { return apply_update(service, stage, target, kQuick).value_or("installed"); });
    EXPECT_EQ(seen, "Close all PDF Ostrel windows and retry the update");
    EXPECT_EQ(read_text(target), old_program);
    EXPECT_FALSE(fs::exists(stage / "previous.exe"));
}

TEST_F(Installation, TheStageFolderTheTargetAndTheirFilesAreCheckedBeforeAnythingIsStarted) {
    TempFolder elsewhere("install-elsewhere");
    const fs::path inner = make_stage(app / "sub", ".ostrel-update-inner");
    const fs::path outside = make_stage(elsewhere.path(), ".ostrel-update-outside");
    fs::create_directory_symlink(outside, app / ".ostrel-update-link");
    const fs::path unnamed = make_stage(app.path(), "update-unnamed");
    const fs::path expired = make_stage(app.path(), ".ostrel-update-expired", 1000);
    const fs::path changed_package = make_stage(app.path(), ".ostrel-update-package");
    write_text(changed_package / "package.exe", new_program.substr(0, new_program.size() - 1) + "X");
    const fs::path changed_release = make_stage(app.path(), ".ostrel-update-release");
    std::string release = read_text(changed_release / "release.json");
    release[20] = release[20] == 'A' ? 'B' : 'A';
    write_text(changed_release / "release.json", release);
    write_text(app / "pdf-ostrel", old_program);

    const struct {
        fs::path stage, target;
        std::string outcome;
    } cases[] = {
        {stage, target, "ok"},
        {stage, app / "pdf-ostrel", "ok"},
        {stage, "zantorel", "Missing application folder"},
        {stage, app / "Zantorel", "Invalid update installation path"},
        {stage, app / "zantorel.exe", "Invalid update installation path"},
        {inner, target, "Invalid update installation path"},
        {app / ".ostrel-update-link", target, "Invalid update installation path"},
        {unnamed, target, "Invalid update installation path"},
        {app / ".ostrel-update-missing", target, "No such file or directory"},
        {expired, target, "Invalid or expired Varnell release metadata"},
        {changed_package, target, "Update checksum does not match"},
        {changed_release, target, "Invalid Varnell update signature"},
    };
    for (const auto& c : cases) {
        const auto got = validate_staged_update(service, c.stage, c.target);
        EXPECT_EQ(got ? std::string("ok") : got.error(), c.outcome) << c.stage << " " << c.target;
    }
    // A refused stage starts nothing and copies nothing.
    UpdaterSlot slot;
    EXPECT_EQ(failure(schedule_install_for(service, expired, target, slot), ""), kBadMetadata);
    EXPECT_FALSE(fs::exists(expired / "updater.exe"));
}

TEST_F(Installation, TheSwitchesAreReadFromTheFirstArgumentOnly) {
    const struct {
        std::vector<std::string> arguments;
        UpdaterOutcome::Kind kind;
        std::string message;
    } cases[] = {
        {{}, UpdaterOutcome::Kind::NotUpdater, ""},
        {{"--new-window", "--ostrel-update-check"}, UpdaterOutcome::Kind::NotUpdater, ""},
        {{"--ostrel-update"}, UpdaterOutcome::Kind::NotUpdater, ""},
        {{"\xff--ostrel-update-check"}, UpdaterOutcome::Kind::NotUpdater, ""},
        {{"--ostrel-verify-update"}, UpdaterOutcome::Kind::Failed, "Missing stage"},
        {{"--ostrel-verify-update", stage.string()}, UpdaterOutcome::Kind::Failed, "Missing target"},
        {{"--ostrel-apply-update", stage.string()}, UpdaterOutcome::Kind::Failed, "Missing target"},
        {{"--ostrel-verify-update", stage.string(), (app / "Zantorel").string()}, UpdaterOutcome::Kind::Failed,
         "Invalid update installation path"},
        {{"--ostrel-verify-update", stage.string(), target.string(), "ignored"}, UpdaterOutcome::Kind::Done, ""},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        const UpdaterOutcome got = run_updater_mode_with(c.arguments, service);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(got.kind, c.kind) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(got.message, c.message) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(printed, c.kind == UpdaterOutcome::Kind::Done ? "Verified 1.0.1\n" : "");
    }
    EXPECT_EQ(run_updater_mode_with({"--ostrel-update-check"}, std::nullopt).message,
              "updates are not available yet: this build has no update service");
}

// The health file is written only where an updater of this application would look.
TEST_F(Installation, TheHealthFileIsWrittenOnlyInAStageFolderOfThisApplication) {
    const std::string token = "0123456789ABCDEF0123456789abcdef";
    TempFolder elsewhere("health-elsewhere");
    fs::create_directories(stage / "deeper");
    write_text(elsewhere / "victim.txt", "untouched");
    fs::create_directories(app / ".ostrel-update-linked");
    fs::create_symlink(elsewhere / "victim.txt", app / ".ostrel-update-linked" / "started.txt");
    const struct {
        std::optional<fs::path> health;
        std::optional<std::string> token;
        std::optional<fs::path> written;
    } cases[] = {
        {stage / "started.txt", token, stage / "started.txt"},
        {stage / "deeper" / "started.txt", token, std::nullopt},
        {stage / "health.txt", token, std::nullopt},
        {elsewhere / "started.txt", token, std::nullopt},
        {stage / "started.txt", token.substr(1), std::nullopt},
        {stage / "started.txt", token.substr(1) + "g", std::nullopt},
        {stage / "started.txt", std::nullopt, std::nullopt},
        {std::nullopt, token, std::nullopt},
        {app / ".ostrel-update-linked" / "started.txt", token, std::nullopt},
    };
    for (const auto& c : cases) {
        for (const fs::path& p : {stage / "started.txt", stage / "deeper" / "started.txt", stage / "health.txt",
                                  elsewhere / "started.txt"})
            fs::remove(p);
        if (c.health) ::setenv("PDF_OSTREL_UPDATE_HEALTH", c.health->c_str(), 1);
        else ::unsetenv("PDF_OSTREL_UPDATE_HEALTH");
        if (c.token) ::setenv("PDF_OSTREL_UPDATE_TOKEN", c.token->c_str(), 1);
        else ::unsetenv("PDF_OSTREL_UPDATE_TOKEN");
        confirm_update_health_for(target);
        const std::string label = c.health.value_or("(none)").string() + " " + c.token.value_or("(none)");
        if (c.written) {
            EXPECT_EQ(read_text(*c.written), token) << label;
        } else {
            for (const fs::path& p : {stage / "started.txt", stage / "deeper" / "started.txt", stage / "health.txt",
                                      elsewhere / "started.txt"})
                EXPECT_FALSE(fs::exists(p)) << label << ": " << p;
        }
        // The variables stay for whatever the program starts.
        if (c.health) {
            EXPECT_STREQ(std::getenv("PDF_OSTREL_UPDATE_HEALTH"), c.health->c_str());
        }
    }
    EXPECT_EQ(read_text(elsewhere / "victim.txt"), "untouched") << "written through a link";
    ::unsetenv("PDF_OSTREL_UPDATE_HEALTH");
    ::unsetenv("PDF_OSTREL_UPDATE_TOKEN");
}

}  // namespace
}  // namespace zantorel::app::update
