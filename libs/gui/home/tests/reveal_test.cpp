#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zantorel/gui/home/reveal.hpp"

namespace zantorel::gui::home {
namespace {

// Records each call and answers from a script: exit 0, exit 1 or a start error.
struct Runner {
    struct Answer {
        bool started = true;
        bool success = true;
    };
    std::vector<Answer> answers;
    std::vector<ProgramCall> calls;
    ProgramRunner fn() {
        return [this](const std::string& program, const std::vector<std::string>& args) -> std::expected<bool, std::string> {
            calls.push_back({program, args});
            const Answer a = calls.size() <= answers.size() ? answers[calls.size() - 1] : Answer{};
            if (!a.started) return std::unexpected(std::string("No such file or directory"));
            return a.success;
        };
    }
};

TEST(RevealCommand, NamesTheFileManagerCallOfEachPlatform) {
    EXPECT_EQ(reveal_command("windows", "C:\\a b\\x.pdf").value(), (ProgramCall{"explorer.exe", {"/select,C:\\a b\\x.pdf"}}));
    EXPECT_EQ(reveal_command("macos", "/a/x.pdf").value(), (ProgramCall{"open", {"-R", "/a/x.pdf"}}));
    const ProgramCall linux = reveal_command("linux", "/home/ann/My File (1)\u00E9.pdf").value();
    EXPECT_EQ(linux.program, "dbus-send");
    ASSERT_EQ(linux.arguments.size(), 8u);
    EXPECT_EQ(linux.arguments[6], "array:string:file:///home/ann/My%20File%20%281%29%C3%A9.pdf");
    EXPECT_EQ(linux.arguments[7], "string:");
    EXPECT_EQ(reveal_command("freebsd", "/x").value().program, "dbus-send");
    EXPECT_EQ(reveal_command("haiku", "/x").error(), "File reveal is not available on this platform");
    EXPECT_EQ(percent_encode_path("A-z0._~/;%"), "A-z0._~/%3B%25");
}

TEST(OpenParentFolder, FallsBackToTheFoldersOwnWindowOnLinuxOnly) {
    const struct {
        std::string platform;
        std::string path;
        std::vector<Runner::Answer> answers;
        std::optional<std::string> error;  // none: success
        std::size_t calls;
    } cases[] = {
        {"linux", "/a/x.pdf", {{true, true}}, std::nullopt, 1},
        {"linux", "/a/x.pdf", {{true, false}, {true, true}}, std::nullopt, 2},
        {"linux", "/a/x.pdf", {{false, false}, {true, false}}, "Could not reveal the file in the system file manager", 2},
        {"linux", "/a/x.pdf", {{true, false}, {false, false}}, "No such file or directory", 2},
        {"linux", "/", {{true, false}}, "The file has no parent directory", 1},
        {"windows", "C:\\x.pdf", {{true, false}}, "Could not reveal the file in the system file manager", 1},
        {"plan9", "/x.pdf", {}, "File reveal is not available on this platform", 0},
    };
    for (const auto& c : cases) {
        Runner r{c.answers, {}};
        const auto result = open_parent_folder(c.platform, c.path, r.fn());
        if (c.error)
            EXPECT_EQ(result.error(), *c.error) << c.platform << c.path;
        else
            EXPECT_TRUE(result.has_value()) << c.platform << c.path;
        ASSERT_EQ(r.calls.size(), c.calls) << c.platform << c.path;
        if (c.calls == 2) { EXPECT_EQ(r.calls[1], (ProgramCall{"xdg-open", {"/a"}})); }
    }
}

TEST(RevealFile, AGoneFileIsSaidSoAndNothingRuns) {
    Runner r;
    EXPECT_EQ(reveal_file("/nowhere/gone.pdf", r.fn()).error(), "The file no longer exists");
    EXPECT_TRUE(r.calls.empty());
    const std::filesystem::path here = std::filesystem::temp_directory_path() / "zt-reveal-test.pdf";
    std::ofstream(here) << "x";
    EXPECT_TRUE(reveal_file(here.string(), r.fn()).has_value());
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].arguments[6], "array:string:file://" + here.string());
    std::filesystem::remove(here);
}

}  // namespace
}  // namespace zantorel::gui::home
