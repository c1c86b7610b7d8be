// The command line, start paths, renderer choice, data folders, adapter choice and
// the control file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <imgui.h>

#include "adapters.hpp"
#include "command_line.hpp"
#include "folders.hpp"
#include "motion.hpp"
#include "start.hpp"
#include "zantorel/gui/home/view.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::app {
namespace {

std::filesystem::path fresh_dir(const std::string& name) {
    auto dir = std::filesystem::path(::testing::TempDir()) / ("zt_start_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

TEST(StartFonts, AreMadeForTheLanguageTheFirstFramesUse) {
    const std::string system(gui::i18n::system_language().code());
    struct Case {
        std::vector<StartOption> options;
        std::optional<std::string> stored;  // the early App's setting, when it is made
        std::string expected;
    };
    const Case cases[] = {
        {{}, std::nullopt, system},
        {{}, "auto", system},
        {{}, "de", "de"},
        {{{"language", "ja"}}, "de", "ja"},
        {{{"language", "AR"}}, std::nullopt, "ar"},
        {{{"language", "ja"}, {"theme", "dark"}, {"language", "zh-hans"}}, "de", "zh-hans"},
        {{{"language", "Auto"}}, "de", system},
        {{{"language", "xx"}}, "de", "de"},
    };
    for (const Case& c : cases) {
        StartArgs args;
        args.start_options = c.options;
        if (c.stored) {
            args.early_app = std::make_unique<gui::app::App>();
            args.early_app->language = *c.stored;
        }
        EXPECT_EQ(first_frames_language(args), c.expected) << (c.stored ? *c.stored : "no early App");
    }
}

// A start that shows the Home view draws its logo while the window opens, at the size
// the view's first frame asks for (which takes it) at the stored interface scale.
TEST(StartLogo, IsDrawnAheadAtTheSizeTheHomeViewShowsIt) {
    struct Case {
        const char* name;
        std::vector<std::string> start_paths;
        bool create_images;
        std::optional<float> ui_scale;
        bool drawn;
    };
    const Case cases[] = {
        {"the Home view", {}, false, std::nullopt, true},
        {"at 150 %", {}, false, 1.5f, true},
        {"a start file", {"/tmp/a.pdf"}, false, std::nullopt, false},
        {"the images dialog", {}, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        StartArgs args;
        args.start_paths = c.start_paths;
        args.create_images = c.create_images;
        args.early_app = std::make_unique<gui::app::App>();
        args.early_app->ui_scale = c.ui_scale;
        begin_start_logo(args, gui::testing::Harness::display_size);
        ASSERT_EQ(args.early_logo != nullptr, c.drawn) << c.name;
        if (!args.early_logo) continue;

        gui::testing::Harness h;
        h.ui().zoom_factor = c.ui_scale.value_or(1.0f);
        gui::use_early_logo(h.ui(), args.early_logo);
        h.frame([](gui::Context& ctx) {
            const gui::Vec2 size = gui::testing::Harness::display_size;
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
            ImGui::Begin("home", nullptr, ImGuiWindowFlags_NoDecoration);
            gui::home::home_view(ctx, {});
            ImGui::End();
        });
        EXPECT_TRUE(gui::early_logo_taken(*args.early_logo)) << c.name;
    }
}

TEST(CommandLine, SwitchesOptionsAndFiles) {
    auto cl = parse_command_line({"--theme", "dark", "report.pdf"});
    EXPECT_EQ(cl.start_options, (std::vector<StartOption>{{"theme", "dark"}}));
    EXPECT_EQ(cl.file_arguments, (std::vector<std::string>{"report.pdf"}));
    EXPECT_FALSE(may_hand_off(cl, {"report.pdf"}));

    cl = parse_command_line({"report.pdf", "--zoom"});
    EXPECT_EQ(cl.start_options, (std::vector<StartOption>{{"zoom", ""}}));

    cl = parse_command_line({"--theme=dark", "a.pdf", "----x", "--", "-", "--name", "--new-window"});
    EXPECT_EQ(cl.start_options, (std::vector<StartOption>{{"theme", "dark"}, {"x", "--"}, {"name", "--new-window"}}));
    EXPECT_EQ(cl.file_arguments, (std::vector<std::string>{"a.pdf", "-"}));
    EXPECT_FALSE(cl.new_window) << "an option's value is taken whatever it looks like";

    EXPECT_FALSE(parse_command_line({"--control"}).control_file);
    EXPECT_FALSE(parse_command_line({"--control", "a.json", "--control"}).control_file);
    EXPECT_EQ(parse_command_line({"--control", "a.json", "--control", "b.json"}).control_file, "b.json");

    cl = parse_command_line({"a.pdf", "--version", "--bogus"});
    EXPECT_TRUE(cl.version);
    EXPECT_EQ(version_line(), "PDF Ostrel 1.0.0 (upstream 0.7.1)");

    cl = parse_command_line({"--new-window", "--create-images", "a.png"});
    EXPECT_TRUE(cl.new_window);
    EXPECT_TRUE(cl.create_images);

    cl = parse_command_line({"a.pdf"});
    EXPECT_TRUE(may_hand_off(cl, {"a.pdf"}));
    EXPECT_FALSE(may_hand_off(cl, {}));
    EXPECT_FALSE(may_hand_off(parse_command_line({"a.pdf", "--new-window"}), {"a.pdf"}));
    EXPECT_FALSE(may_hand_off(parse_command_line({"a.pdf", "--control", "c"}), {"a.pdf"}));
}

TEST(CommandLine, FileUrls) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"file:///C:/My%20Files/a%2Bb.pdf", "C:/My Files/a+b.pdf"},
        {"file://localhost/C:/a.pdf", "C:/a.pdf"},
        {"file:///srv/a.pdf", "/srv/a.pdf"},
        {"file:///srv/%e2%82%ac.pdf", "/srv/\u20ac.pdf"},
        {"file://server/share/a.pdf", "file://server/share/a.pdf"},
        {"file://localhost", "file://localhost"},
        {"file:///C:/a%2", "C:/a%2"},
        {"file:///C:/a%zz.pdf", "C:/a%zz.pdf"},
        {"file:///C:/a%FF.pdf", "file:///C:/a%FF.pdf"},
        {"/plain/path.pdf", "/plain/path.pdf"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(file_url_to_path(in), out) << in;
}

TEST(CommandLine, StartPathsJoinedAtSpaces) {
    const auto dir = fresh_dir("paths");
    touch(dir / "Q1 final.pdf");
    touch(dir / "plain.pdf");
    std::filesystem::create_directories(dir / "folder");
    const std::string d = dir.string();
    EXPECT_EQ(collect_start_paths({d + "/Q1", "final.pdf"}), (std::vector<std::string>{d + "/Q1 final.pdf"}));
    EXPECT_EQ(collect_start_paths({d + "/plain.pdf", d + "/Q1", "final.pdf", "missing"}),
              (std::vector<std::string>{d + "/plain.pdf", d + "/Q1 final.pdf", "missing"}));
    EXPECT_EQ(collect_start_paths({d + "/folder", "x"}), (std::vector<std::string>{d + "/folder", "x"}));
    std::vector<std::string> words(40, "w");
    EXPECT_EQ(collect_start_paths(words).size(), 40u);
}

TEST(CommandLine, RendererChoice) {
    const std::pair<std::optional<std::string_view>, RendererChoice> cases[] = {
        {std::nullopt, RendererChoice::GpuWithFallback}, {" GL ", RendererChoice::OpenGl},
        {"OpenGL", RendererChoice::OpenGl},              {"gl2", RendererChoice::OpenGl},
        {"gl3", RendererChoice::GpuOnly},                {"vulkan", RendererChoice::GpuWithFallback},
        {"", RendererChoice::GpuWithFallback},           {"g\xffl", RendererChoice::GpuWithFallback},
    };
    for (auto [value, choice] : cases) EXPECT_EQ(renderer_choice(value), choice) << value.value_or("(unset)");
    EXPECT_TRUE(forced(RendererChoice::GpuOnly));
    EXPECT_TRUE(forced(RendererChoice::OpenGl));
    EXPECT_FALSE(uses_gpu(RendererChoice::OpenGl));
}

TEST(Folders, XdgRootsAndFallbacks) {
    auto env = [](std::map<std::string, std::string> m) {
        return [m](const char* name) -> std::optional<std::string> {
            auto it = m.find(name);
            return it == m.end() ? std::nullopt : std::optional(it->second);
        };
    };
    Folders f = Folders::from_environment(env({{"HOME", "/home/u"}}));
    EXPECT_EQ(f.data_folder(), std::filesystem::path("/home/u/.config/zantorel"));
    EXPECT_EQ(f.log_folder(), std::filesystem::path("/home/u/.local/state/zantorel/logs"));
    EXPECT_FALSE(f.runtime_folder()) << "single instance is off without XDG_RUNTIME_DIR";
    f = Folders::from_environment(env({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative"},
                                       {"XDG_STATE_HOME", "/s"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}));
    EXPECT_EQ(f.data_folder(), std::filesystem::path("/home/u/.config/zantorel")) << "a relative XDG path is ignored";
    EXPECT_EQ(f.local_folder(), std::filesystem::path("/s/zantorel"));
    EXPECT_EQ(f.runtime_folder(), std::filesystem::path("/run/user/1/zantorel"));
    EXPECT_FALSE(Folders::from_environment(env({})).data_folder());

    // Portable mode keeps the settings storage and the logs in the portable folder.
    f = Folders::from_environment(env({{"HOME", "/home/u"}}), std::filesystem::path("/opt/z/ZantorelData"));
    EXPECT_EQ(f.data_folder(), std::filesystem::path("/opt/z/ZantorelData"));
    EXPECT_EQ(f.log_folder(), std::filesystem::path("/opt/z/ZantorelData/logs"));
    EXPECT_EQ(Folders::from_environment(env({}), std::filesystem::path("/p")).data_folder(), std::filesystem::path("/p"));
}

TEST(Folders, EarlierProductsFoldersMoveOnce) {
    const auto root = fresh_dir("migrate");
    Folders f{root / "config", root / "state", std::nullopt};
    std::filesystem::create_directories(root / "config/dorvelline");
    touch(root / "config/dorvelline/app.json");
    std::filesystem::create_directories(root / "state/dorvelline");
    std::filesystem::create_directories(root / "state/zantorel");
    touch(root / "state/dorvelline/keep");
    migrate_data_folders(f);
    EXPECT_TRUE(std::filesystem::exists(root / "config/zantorel/app.json"));
    EXPECT_FALSE(std::filesystem::exists(root / "config/dorvelline"));
    EXPECT_TRUE(std::filesystem::exists(root / "state/dorvelline/keep")) << "both exist: neither is touched";
    EXPECT_TRUE(std::filesystem::is_empty(root / "state/zantorel"));
    migrate_data_folders(f);  // the next start moves nothing
    EXPECT_TRUE(std::filesystem::exists(root / "config/zantorel/app.json"));
}

TEST(Adapters, PciIdsFromDeviceIdTexts) {
    const std::string id = "PCI\\VEN_10DE&DEV_1C8D&SUBSYS_11111028&REV_A1";
    EXPECT_EQ(pci_id_from_device_id(id, "VEN_"), 0x10DEu);
    EXPECT_EQ(pci_id_from_device_id(id, "DEV_"), 0x1C8Du);
    EXPECT_EQ(pci_id_from_device_id("pci\\ven_8086&dev_9bc4", "VEN_"), 0x8086u);
    EXPECT_FALSE(pci_id_from_device_id("PCI\\VEN_&DEV_XYZ", "VEN_"));
    EXPECT_FALSE(pci_id_from_device_id("PCI\\VEN_&DEV_XYZ", "DEV_"));
    EXPECT_EQ(pci_id_from_device_id("VEN_zz&VEN_12", "VEN_"), 0x12u) << "the first part that reads counts";
    EXPECT_FALSE(pci_id_from_device_id("", "VEN_"));
}

TEST(Adapters, SelectionPrefersThePrimaryDisplaysAdapter) {
    const GpuAdapter integrated{"intel", 0x8086, 1, DeviceType::IntegratedGpu};
    const GpuAdapter discrete{"nvidia", 0x10de, 2, DeviceType::DiscreteGpu};
    GpuAdapter cpu{"llvmpipe", 0x10005, 0, DeviceType::Cpu};
    GpuAdapter cant{"nvidia", 0x10de, 2, DeviceType::DiscreteGpu, "OpenGL", false};
    struct Case {
        std::vector<DisplayAdapterEntry> entries;
        std::vector<GpuAdapter> adapters;
        std::optional<std::size_t> chosen;
    };
    const std::vector<Case> cases = {
        {{{0x8086, 1, true}, {0x10de, 2, false}}, {discrete, integrated}, 1},
        {{{0x8086, 1, false}, {0x10de, 2, true}}, {integrated, discrete}, 1},
        {{{0x8086, 1, false}, {0x10de, 2, false}}, {integrated, discrete}, 1},
        {{{0x8086, 1, false}}, {integrated, discrete}, 0},
        {{}, {cpu, integrated}, 1},
        {{}, {discrete, cpu}, 0},
        {{{0x10de, 2, true}}, {cant, integrated}, 1},
        {{{0x10de, 2, true}}, {cant}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto got = select_adapter(cases[i].entries, cases[i].adapters);
        if (!cases[i].chosen) {
            ASSERT_FALSE(got) << "case " << i;
            EXPECT_EQ(got.error(), "no GPU can draw to this window");
        } else {
            ASSERT_TRUE(got) << "case " << i;
            EXPECT_EQ(*got, *cases[i].chosen) << "case " << i;
        }
    }
    std::vector<DisplayAdapterEntry> list;
    add_display_adapter(list, {1, 2, false});
    add_display_adapter(list, {1, 2, true});
    add_display_adapter(list, {3, 4, false});
    EXPECT_EQ(list, (std::vector<DisplayAdapterEntry>{{1, 2, true}, {3, 4, false}}));
}

TEST(Adapters, DrmListAndPrimeChoice) {
    const auto drm = fresh_dir("drm");
    auto card = [&](const std::string& name, const std::string& vendor, const std::string& device, const char* boot) {
        const auto dev = drm / ("pci" + name);
        std::filesystem::create_directories(dev);
        std::ofstream(dev / "vendor") << vendor << "\n";
        std::ofstream(dev / "device") << device << "\n";
        if (boot) std::ofstream(dev / "boot_vga") << boot << "\n";
        std::filesystem::create_directories(drm / name);
        std::filesystem::create_directory_symlink(dev, drm / name / "device");
    };
    card("card0", "0x8086", "0x9bc4", "1");
    card("card1", "0x10de", "0x1c8d", "0");
    std::filesystem::create_directories(drm / "card0-HDMI-A-1");
    const DrmAdapters list = list_drm_adapters(drm);
    ASSERT_EQ(list.adapters.size(), 2u);
    EXPECT_EQ(list.entries[0], (DisplayAdapterEntry{0x8086, 0x9bc4, true}));
    EXPECT_EQ(list.adapters[1].type, DeviceType::DiscreteGpu);
    auto chosen = select_adapter(list.entries, list.adapters);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, 0u);
    EXPECT_FALSE(dri_prime_for(list.adapters[0], list.entries)) << "the primary adapter needs no DRI_PRIME";
    GpuAdapter other = list.adapters[1];
    other.pci_slot = "0000:01:00.0";
    EXPECT_EQ(dri_prime_for(other, list.entries), "pci-0000_01_00_0");
    EXPECT_TRUE(list_drm_adapters(drm / "missing").adapters.empty());
}

TEST(ControlFile, CompactJsonWrittenPrivatelyWithoutTemporaryLeft) {
    const auto dir = fresh_dir("control");
    const auto file = dir / "control.json";
    ASSERT_TRUE(write_control_file(file, 42, 51234, "tok"));
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), R"({"pid":42,"port":51234,"token":"tok"})");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(write_control_file(file, 43, 1, "t2")) << "an existing control file is replaced";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    for (auto bad : {dir / "..", dir / ".", std::filesystem::path("/")}) {
        auto r = write_control_file(bad, 1, 1, "t");
        ASSERT_FALSE(r) << bad;
        EXPECT_EQ(r.error(), "not a file name");
    }
    EXPECT_FALSE(write_control_file(dir / "missing" / "c.json", 1, 1, "t"));
}

TEST(ControlFile, RefusedInAFolderThatOthersCanChange) {
    const auto dir = fresh_dir("control-shared");
    for (auto mode : {std::filesystem::perms::group_write, std::filesystem::perms::others_write}) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all | mode);
        auto r = write_control_file(dir / "c.json", 1, 1, "t");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "the folder " + dir.string() + " can be changed by other users");
        EXPECT_FALSE(std::filesystem::exists(dir / "c.json"));
    }
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_TRUE(write_control_file(dir / "c.json", 1, 1, "t"));
}

TEST(Motion, AnswersAndTheLinesTheyLog) {
    std::optional<bool> last;
    EXPECT_EQ(system_animations(last, std::unexpected(std::string("no schema"))), std::nullopt);
    EXPECT_EQ(last, std::nullopt) << "a failure leaves the last answer";
    EXPECT_EQ(system_animations(last, false), true);
    EXPECT_EQ(last, true);
    EXPECT_EQ(system_animations(last, true), false);
    EXPECT_EQ(last, false);
    // Reading the real setting never aborts, whether or not the schema is installed.
    (void)read_desktop_animations();
}

TEST(AppIcon, TheBuiltInLogoDecodes) {
    auto icon = decode_app_icon();
    ASSERT_TRUE(icon) << icon.error();
    EXPECT_EQ(icon->width, 1024);
    EXPECT_EQ(icon->height, 1024);
    EXPECT_EQ(icon->rgba.size(), 1024u * 1024u * 4u);
}

}  // namespace
}  // namespace zantorel::app

namespace zantorel::app {
namespace {

TEST(CreateApp, EarlierSettingsKeyIsReadAndSavedUnderOurs) {
    gui::testing::Harness h;
    gui::shell::Storage storage;
    storage.set_string("dorvelline", "{\"theme\":\"Dark\"}");
    StartArgs args;
    gui::shell::CreationContext context{h.ui(), &storage, {}};
    context.renderer.device_type = gui::shell::DeviceType::Cpu;
    auto app = create_app(args, context);
    ASSERT_TRUE(app);
    EXPECT_TRUE(*args.app_created);
    EXPECT_EQ((*app)->theme, gui::ThemePreference::Dark);
    (*app)->app_save(storage);
    const std::optional<std::string> saved = storage.get_string("zantorel");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("\"theme\":\"Dark\""), std::string::npos);
    EXPECT_NE(saved->find("\"docking\":{"), std::string::npos);
    EXPECT_EQ((*app)->edition_version, edition_version);
    EXPECT_EQ((*app)->toast,
              "Zantorel is drawing without a graphics processor, so it may be slow. Updating the graphics driver may "
              "help.");
}

TEST(CreateApp, AControlFileInASharedFolderStopsTheCreation) {
    gui::testing::Harness h;
    StartArgs args;
    args.control_file = "/tmp/zt-control.json";
    gui::shell::CreationContext context{h.ui(), nullptr, {}};
    auto app = create_app(args, context);
    ASSERT_FALSE(app);
    EXPECT_EQ(app.error(),
              "--control /tmp/zt-control.json: the folder /tmp can be changed by other users. Use a control file in a "
              "folder only you can write, such as ~/.zantorel-control.json");
    EXPECT_TRUE(*args.app_created);
}

TEST(CreateApp, AControlFileInAPrivateFolderStartsTheChannel) {
    gui::testing::Harness h;
    const auto dir = fresh_dir("control-start");
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    StartArgs args;
    args.control_file = (dir / "c.json").string();
    gui::shell::CreationContext context{h.ui(), nullptr, {}};
    auto app = create_app(args, context);
    ASSERT_TRUE(app) << app.error();
    std::ifstream in(dir / "c.json");
    const auto details = nlohmann::json::parse(in);
    EXPECT_EQ(details["pid"], ::getpid());
    EXPECT_GT(details["port"].get<int>(), 0);
    EXPECT_EQ(details["token"].get<std::string>().size(), 32u);
    EXPECT_EQ(h.ui().plugins().size(), 1u) << "the toolkit hook is in place";
}

}  // namespace
}  // namespace zantorel::app

#include <thread>

#include "panic.hpp"

namespace zantorel::app {
namespace {

TEST(Panic, AnUncaughtExceptionIsReportedAndEndsWith101) {
    EXPECT_EXIT(
        {
            std::set_terminate(report_and_exit_on_terminate);
            // An exception leaving a thread body that does not catch it ends in std::terminate.
            std::thread([] { throw std::runtime_error("the page tree loops"); }).join();
        },
        ::testing::ExitedWithCode(101), "zantorel: internal error: the page tree loops");
}

}  // namespace
}  // namespace zantorel::app
