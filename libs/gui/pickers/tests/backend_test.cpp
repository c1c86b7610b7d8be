#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::gui::pickers {
namespace {

namespace fs = std::filesystem;

TEST(Backends, GlobsMatchExtensionsInAnyCase) {
    EXPECT_EQ(extension_glob("pdf"), "*.[pP][dD][fF]");
    EXPECT_EQ(extension_glob("jp2"), "*.[jJ][pP]2");
    EXPECT_EQ(extension_glob("TXT"), "*.[tT][xX][tT]");
}

TEST(Backends, FileAddressesBecomePaths) {
    struct Case {
        std::string uri;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {"file:///home/u/a%20b.pdf", "/home/u/a b.pdf"},
        {"file:///home/u/%C3%BCber%20%E6%97%A5%E6%9C%AC.pdf", "/home/u/\xc3\xbc" "ber \xe6\x97\xa5\xe6\x9c\xac.pdf"},
        {"file://localhost/tmp/x.pdf", "/tmp/x.pdf"},
        {"FILE:///tmp/%25.pdf", "/tmp/%.pdf"},
        {"file:///tmp/raw space.pdf", "/tmp/raw space.pdf"},
        {"file://server/share/x.pdf", std::nullopt},  // another machine
        {"https://example.org/x.pdf", std::nullopt},
        {"file:///tmp/%zz.pdf", std::nullopt},
        {"file:///tmp/%2", std::nullopt},
        {"file:///tmp/a%00b", std::nullopt},
        {"file:///tmp/x.pdf?download=1", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto p = path_from_file_uri(c.uri);
        if (c.path)
            EXPECT_EQ(p, fs::path(*c.path)) << c.uri;
        else
            EXPECT_FALSE(p) << c.uri;
    }
}

TEST(Backends, TheSettingPicksABackend) {
    EXPECT_EQ(parse_backend_setting(std::nullopt), BackendSetting{});
    EXPECT_EQ(parse_backend_setting(""), BackendSetting{});
    EXPECT_EQ(parse_backend_setting("portal")->choice, BackendChoice::Portal);
    EXPECT_EQ(parse_backend_setting("zenity")->choice, BackendChoice::Zenity);
    EXPECT_FALSE(parse_backend_setting("kdialog"));
    EXPECT_FALSE(parse_backend_setting("script:"));
    ASSERT_TRUE(scripted_backend_built()) << "the test build has the test hooks";
    EXPECT_EQ(parse_backend_setting("script:/tmp/a b.jsonl"),
              (BackendSetting{BackendChoice::Script, "/tmp/a b.jsonl"}));
    EXPECT_EQ(backend_for({BackendChoice::Zenity, {}})->name(), "zenity");
    EXPECT_EQ(backend_for({BackendChoice::Portal, {}})->name(), "portal");
    EXPECT_EQ(backend_for({})->name(), "automatic");
}

TEST(Backends, ZenityArgumentsKeepEveryValueInsideItsOption) {
    DialogDescription d;
    d.title = "--help";  // a title that would be an option on its own
    d.file_name = "-rf (optimized).pdf";
    d.filters = {{"PDF", {"pdf"}}, {"A | B", {"png", "jpg"}}};
    using V = std::vector<std::string>;
    EXPECT_EQ(zenity_arguments(DialogKind::SaveFile, d),
              (V{"--file-selection", "--save", "--confirm-overwrite", "--filename=-rf (optimized).pdf", "--title=--help",
                 "--file-filter=PDF | *.[pP][dD][fF]", "--file-filter=A / B | *.[pP][nN][gG] *.[jJ][pP][gG]"}));
    d.file_name.reset();
    EXPECT_EQ(zenity_arguments(DialogKind::OpenFiles, d),
              (V{"--file-selection", "--multiple", "--separator=\n", "--title=--help",
                 "--file-filter=PDF | *.[pP][dD][fF]", "--file-filter=A / B | *.[pP][nN][gG] *.[jJ][pP][gG]"}));
    EXPECT_EQ(zenity_arguments(DialogKind::PickFolder, DialogDescription{}), (V{"--file-selection", "--directory"}));
    EXPECT_EQ(zenity_arguments(DialogKind::OpenFile, DialogDescription{}), (V{"--file-selection"}));
}

// The folder a dialog is asked to open in reaches zenity: with the proposed name for a
// save, as a folder (a trailing slash) otherwise.
TEST(Backends, ZenityOpensInTheStartFolder) {
    DialogDescription d;
    d.start_folder = std::filesystem::path("/srv/my papers");
    d.file_name = "report.pdf";
    using V = std::vector<std::string>;
    EXPECT_EQ(zenity_arguments(DialogKind::SaveFile, d),
              (V{"--file-selection", "--save", "--confirm-overwrite", "--filename=/srv/my papers/report.pdf"}));
    EXPECT_EQ(zenity_arguments(DialogKind::OpenFile, d), (V{"--file-selection", "--filename=/srv/my papers/"}));
    d.start_folder = std::filesystem::path("/");
    EXPECT_EQ(zenity_arguments(DialogKind::PickFolder, d), (V{"--file-selection", "--directory", "--filename=/"}));
}

TEST(Backends, ZenityAnswersKeepOnlyPathsThatAreThere) {
    const fs::path dir = fs::path(::testing::TempDir()) / "zt_pickers_zenity_paths";
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "a.pdf") << "x";
    std::ofstream(dir / "line\nbreak.pdf") << "x";
    const std::string a = (dir / "a.pdf").string(), broken = (dir / "line\nbreak.pdf").string();

    std::vector<std::string> dropped;
    EXPECT_EQ(zenity_paths(DialogKind::OpenFiles, a + "\n" + broken + "\n", &dropped), std::vector<fs::path>{a});
    EXPECT_EQ(dropped, (std::vector<std::string>{(dir / "line").string(), "break.pdf"}))
        << "a name with a line break is ambiguous in the list";
    EXPECT_EQ(zenity_paths(DialogKind::OpenFile, broken + "\n"), std::vector<fs::path>{broken})
        << "one path is read whole";
    EXPECT_EQ(zenity_paths(DialogKind::SaveFile, (dir / "new.csv").string() + "\n"),
              std::vector<fs::path>{dir / "new.csv"});
    EXPECT_TRUE(zenity_paths(DialogKind::SaveFile, (dir / "gone" / "new.csv").string() + "\n").empty());
    EXPECT_EQ(zenity_paths(DialogKind::PickFolder, (dir / "sub").string() + "\n"), std::vector<fs::path>{dir / "sub"});
    EXPECT_TRUE(zenity_paths(DialogKind::PickFolder, a + "\n").empty()) << "a folder pick never gives a file";
    EXPECT_TRUE(zenity_paths(DialogKind::OpenFiles, "").empty());
    fs::remove_all(dir);
}

TEST(Backends, ZenityThatCantStartOrFailsIsAFailureNotACancel) {
    auto missing = make_zenity_backend("zt-no-such-dialog-program")->run(DialogKind::OpenFile, {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().reason.find("couldn't be started"), std::string::npos) << missing.error().reason;
    // "false" exits with 1, zenity's cancel; "test" refuses zenity's arguments with 2.
    EXPECT_EQ(make_zenity_backend("false")->run(DialogKind::OpenFile, {}), std::vector<fs::path>{});
    auto refused = make_zenity_backend("test")->run(DialogKind::PickFolder, {});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().reason.starts_with("zenity ended with status 2")) << refused.error().reason;
}

}  // namespace
}  // namespace zantorel::gui::pickers
