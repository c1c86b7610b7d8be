// The settings record of the App: its 41 keys, every reading rule, the keys this
// build can't read kept as stored, and Python reproducing its bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app_fixture.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/settings/measurement.hpp"
#include "python_json.hpp"
#include "zantorel/gui/app/frame/settings_record.hpp"

namespace zantorel::gui::app {
namespace {

using settings::Json;
namespace st = settings;

Json record_of(const App& app) { return st::parse_json(settings_to_json(app)).value(); }

SettingsReaders readers_with_files() {
    SettingsReaders r = SettingsReaders::available();
    r.file_exists = [](const std::string& path) { return !path.starts_with("/gone"); };
    return r;
}

// The record after reading `text` into a fresh App.
Json read_back(std::string_view text, const SettingsReaders& readers = readers_with_files()) {
    App app;
    apply_settings_json(app, text, readers);
    return record_of(app);
}

Json key_after(std::string_view key, std::string_view value_text) {
    return read_back("{\"" + std::string(key) + "\":" + std::string(value_text) + "}")[std::string(key)];
}

TEST(SettingsRecord, AFreshAppWritesEveryKeyWithItsDefault) {
    App app;
    const std::string text = settings_to_json(app);
    const Json r = st::parse_json(text).value();
    EXPECT_EQ(r.size(), 41u);
    EXPECT_TRUE(text.starts_with("{\"actions\":[],"));
    EXPECT_TRUE(text.ends_with(",\"units\":" + std::string(st::word(st::default_unit()).empty() ? "" : "\"") +
                               std::string(st::word(st::default_unit())) + "\"}"));
    const std::pair<const char*, Json> defaults[] = {
        {"default_layout", "continuous"}, {"default_zoom", "fit-width"}, {"theme", "Light"},
        {"scroll_speed", "normal"},       {"ui_scale", nullptr},         {"fill_text_size", 10.0},
        {"combine_zoom", 1.0},            {"combine_view", "grid"},      {"javascript", true},
        {"date_format", "m/d/yyyy"},      {"date_language", nullptr},    {"last_session", nullptr},
        {"docking_right", nullptr},       {"language", "auto"},          {"animation_effects", "system"},
        {"sign_graphic", "Name"},         {"signature", nullptr},        {"signature_text", nullptr},
        {"signature_image", nullptr},     {"initials", nullptr},         {"docking_left_open", true},
        {"reload_changed_files", true},   {"default_mode", "all"},       {"trusted", Json::array()},
        {"units", std::string(st::word(st::default_unit()))},
    };
    for (const auto& [key, value] : defaults) EXPECT_EQ(r[key], value) << key;
    EXPECT_EQ(r["comment_styles"].size(), 19u);
    EXPECT_EQ(r["comment_styles"][0]["tool"], "comment.eraser");
    EXPECT_NE(text.find("\"fill_text_size\":10.0"), std::string::npos);
    EXPECT_EQ(base::testing::oracle_mismatches({text}), std::vector<int>{});
}

TEST(SettingsRecord, NotJsonOrNotAnObjectLeavesEveryDefault) {
    const std::string fresh = settings_to_json(App());
    for (std::string_view text : {"{", "[1,2]", "\"text\"", "", "{\"theme\":\"Dark\"} trailing"}) {
        App app;
        apply_settings_json(app, text);
        EXPECT_EQ(settings_to_json(app), fresh) << text;
    }
}

TEST(SettingsRecord, ReadingRulesOfSingleKeys) {
    struct Case {
        const char* key;
        const char* stored;
        Json written;
    };
    const Case cases[] = {
        {"ui_scale", "3.0", 3.0},
        {"ui_scale", "3.5", nullptr},
        {"ui_scale", "\"1.5\"", nullptr},
        {"ui_scale", "1.1", static_cast<double>(1.1f)},
        {"combine_zoom", "5", 2.0},
        {"combine_zoom", "0.1", static_cast<double>(0.6f)},
        {"combine_zoom", "\"1.5\"", 1.0},
        {"fill_text_size", "3.9", 10.0},
        {"fill_text_size", "300.5", 10.0},
        {"fill_text_size", "300", 300.0},
        {"fill_text_size", "4", 4.0},
        {"default_zoom", "\"  150 %  \"", "150%"},
        {"default_zoom", "\"FIT-PAGE\"", "fit-page"},
        {"default_zoom", "\"7%\"", "fit-width"},
        {"default_zoom", "\"6401\"", "fit-width"},
        {"default_zoom", "\"6400%\"", "6400%"},
        {"default_layout", "\"TWO-UP\"", "two-up"},
        {"default_layout", "\" two-up-single \"", "two-page"},
        {"default_layout", "\"two\"", "continuous"},
        {"language", "\"JA\"", "ja"},
        {"language", "\"AUTO\"", "auto"},
        {"language", "\"xx\"", "auto"},
        {"language", "\"zh-HANT\"", "zh-hant"},
        {"author", "\"    \"", std::nullptr_t{}},
        {"author", "\"  Ann  \"", "Ann"},
        {"theme", "\"dark\"", "Light"},
        {"theme", "\"System\"", "System"},
        {"units", "\"Millimetres\"", std::string(st::word(st::default_unit()))},
        {"units", "\"points\"", "points"},
        {"combine_view", "\"List\"", "grid"},
        {"combine_view", "\"list\"", "list"},
        {"default_mode", "\"Read\"", "all"},
        {"default_mode", "\"convert\"", "convert"},
        {"sign_graphic", "null", "Name"},
        {"sign_graphic", "\"Signature\"", "Name"},
        {"sign_graphic", "\"FillSign\"", "FillSign"},
        {"custom_stamps", "{}", Json::array()},
        {"actions", "{}", Json::array()},
        {"reopen_last_session", "1", false},
        {"highlight_fields", "true", true},
        {"javascript", "false", false},
        {"javascript", "0", true},
        {"date_language", "\"DE\"", "de"},
        {"date_language", "\"xx\"", nullptr},
        {"recent", R"([{"name":"a","path":"/a","pages":1}])", Json::array()},
        {"recent", R"([{"name":"a","path":"/gone/a","pages":1,"size":2},{"name":"b","path":"/b","pages":1,"size":2}])",
         Json::parse(R"([{"name":"b","pages":1,"path":"/b","size":2}])")},
        {"recent", R"([{"name":"a","path":"files/a","pages":1,"size":2},{"name":"b","path":"/b","pages":1,"size":2}])",
         Json::parse(R"([{"name":"b","pages":1,"path":"/b","size":2}])")},
        {"digital_ids", R"([{"path":"/a"}])", Json::array()},
        {"trusted", R"(["not a certificate"])", Json::array()},
        {"pinned_folders", R"(["/a/","rel","","/a"])", Json::parse(R"(["/a"])")},
        {"pinned_folders", R"("/a")", Json::array()},
        {"default_mode", R"({"edit":null})", "edit"},
        {"default_mode", R"({"edit":0})", "all"},
        {"default_mode", R"({"edit":null,"read":null})", "all"},
        {"default_mode", R"({"Edit":null})", "all"},
        {"recent", R"([["n","/b",3,1024]])", Json::parse(R"([{"name":"n","pages":3,"path":"/b","size":1024}])")},
        {"recent", R"([["n","/b",3]])", Json::array()},
        // One entry that can't be read leaves the others in the list.
        {"recent", R"([{"name":"a","path":"/b","pages":"3","size":2},{"name":"b","path":"/b","pages":1,"size":2}])",
         Json::parse(R"([{"name":"b","pages":1,"path":"/b","size":2}])")},
    };
    const std::string author_default = record_of(App())["author"];
    for (const Case& c : cases) {
        const Json written = c.written.is_null() && std::string_view(c.key) == "author" ? Json(author_default) : c.written;
        EXPECT_EQ(key_after(c.key, c.stored), written) << c.key << " " << c.stored;
    }
    EXPECT_EQ(key_after("author", ("\"" + std::string(250, 'n') + "\"").c_str()), std::string(200, 'n'));
}

// Each trusted entry is read on its own: one that gives no certificate is passed over,
// one with two certificate blocks gives both; they are written back one PEM each.
TEST(SettingsRecord, TrustedEntriesThatFailArePassedOver) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zt-trusted-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> pems;
    for (const char* name : {"one", "two"}) {
        const std::string cert = (dir / (std::string(name) + ".pem")).string();
        ASSERT_EQ(std::system(("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" +
                               std::string(name) + " -keyout " + (dir / "k.pem").string() + " -out " + cert + " 2>/dev/null")
                                  .c_str()),
                  0);
        std::ifstream in(cert);
        pems.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const Json stored = {{"trusted", {pems[0], "-----BEGIN CERTIFICATE-----\nMAA=\n-----END CERTIFICATE-----\n", "text",
                                      "key\n" + pems[1] + pems[0]}}};
    App app;
    apply_settings_json(app, stored.dump(), readers_with_files());
    ASSERT_EQ(app.engine.trusted_certificates()->size(), 3u);
    EXPECT_EQ(app.engine.trusted_certificates()->at(1).subject_name(), "two");
    EXPECT_EQ(record_of(app)["trusted"], Json({pems[0], pems[1], pems[0]}));
    std::filesystem::remove_all(dir);
}

TEST(SettingsRecord, DockingGovernsItsTwoKeys) {
    // With the dock's reader: a layout that fails leaves Tools shown, whatever the flag says.
    SettingsReaders readers = readers_with_files();
    readers.read_workspace = [](App&, const Json& docking) -> std::optional<bool> {
        if (!docking.is_object()) return std::nullopt;
        return docking.value("tools", false);
    };
    auto after = [&](std::string_view text) { return read_back(text, readers); };
    EXPECT_EQ(after(R"({"docking":7,"docking_left_open":false,"docking_right":"Pages"})")["docking_left_open"], true);
    EXPECT_EQ(after(R"({"docking":7,"docking_left_open":false,"docking_right":"Pages"})")["docking_right"], nullptr);
    EXPECT_EQ(after(R"({"docking":{"tools":true}})")["docking_left_open"], true);
    EXPECT_EQ(after(R"({"docking":{"tools":false}})")["docking_left_open"], false);
    EXPECT_EQ(after(R"({"docking":{"tools":false},"docking_left_open":true,"docking_right":"Pages"})")["docking_right"],
              "Pages");
    EXPECT_EQ(after(R"({"docking":{},"docking_right":"pages"})")["docking_right"], nullptr);
    EXPECT_EQ(after(R"({"docking":{},"docking_right":{"Pages":null}})")["docking_right"], "Pages");
    EXPECT_EQ(after(R"({"docking":{},"docking_right":{"Pages":true}})")["docking_right"], nullptr);
    EXPECT_EQ(after(R"({"docking":{},"docking_right":"Compare"})")["docking_right"], "Compare");
}

// Without the picture loader and the date-format check, their keys are written back
// exactly as they were stored. The workspace is read by the dock: one that fails its
// rules gives the default arrangement.
TEST(SettingsRecord, KeysThisBuildCannotReadAreKeptAsStored) {
    const std::string picture = base::encode_base64(std::string_view("\x89PNG\r\n\x1a\n picture"));
    const std::string stored = R"({"docking":{"layout":{"root":null,"floating":[]},"hidden":[]},"docking_left_open":false,)"
                               R"("docking_right":"Bookmarks","signature_image":{"Image":")" + picture + R"("},)"
                               R"("signature_text":"Ann","initials":{"Image":")" + picture + R"("},)"
                               R"("sign_graphic":{"Image":")" + picture + R"("},"date_format":"dd.mm.yyyy"})";
    const Json in = st::parse_json(stored).value();
    SettingsReaders without_pictures = readers_with_files();
    without_pictures.load_signature_image = nullptr;
    const Json out = read_back(stored, without_pictures);
    for (const char* key : {"signature_image", "initials", "sign_graphic", "date_format"})
        EXPECT_EQ(out[key], in[key]) << key;
    EXPECT_EQ(out["signature_text"], "Ann");
    EXPECT_EQ(out["docking"], tavrin::ui::serialize(default_workspace_layout()));
    EXPECT_EQ(out["docking_left_open"], true);
    EXPECT_EQ(out["docking_right"], nullptr);
    // Absent keys are not invented.
    const Json fresh = read_back("{}");
    EXPECT_EQ(fresh["docking"], tavrin::ui::serialize(default_workspace_layout()));
    EXPECT_EQ(fresh["date_format"], "m/d/yyyy");
    // A picture that is not valid Base64 is no picture: nothing to keep.
    EXPECT_EQ(read_back(R"({"initials":{"Image":"Zh=="}})")["initials"], nullptr);
}

// This build decodes stored pictures as picked ones are: a picture that decodes is kept as
// its PNG re-encoding, one that does not is no picture.
TEST(SettingsRecord, StoredPicturesAreDecoded) {
    const std::vector<std::uint8_t> pixels(4 * 3 * 4, 0x80);
    const std::vector<std::uint8_t> png = control::encode_png_rgba(4, 3, pixels).value();
    const std::string picture = base::encode_base64(png);
    const std::string stored = R"({"signature_image":{"Image":")" + picture + R"("},"initials":{"Image":")" + picture +
                               R"("},"sign_graphic":{"Image":")" + picture + R"("}})";
    const Json out = read_back(stored);
    for (const char* key : {"signature_image", "initials", "sign_graphic"}) {
        ASSERT_TRUE(out[key].is_object()) << key;
        const auto kept = base::decode_base64(out[key]["Image"].get<std::string>());
        ASSERT_TRUE(kept) << key;
        EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(kept->data()), kept->size()).starts_with("\x89PNG"))
            << key;
    }
    EXPECT_EQ(read_back(out.dump()), out) << "a kept picture reads back the same";
    const std::string broken = base::encode_base64(std::string_view("\x89PNG\r\n\x1a\n picture"));
    const Json dropped = read_back(R"({"signature_image":{"Image":")" + broken + R"("},"initials":{"Image":")" + broken +
                                   R"("},"sign_graphic":{"Image":")" + broken + R"("}})");
    EXPECT_EQ(dropped["signature_image"], nullptr);
    EXPECT_EQ(dropped["initials"], nullptr);
    EXPECT_EQ(dropped["sign_graphic"], "Name");
}

TEST(SettingsRecord, SavedSignatureOverThreeKeys) {
    EXPECT_EQ(read_back(R"({"signature":[[[1,2]]],"signature_text":"Ann"})")["signature"], nullptr);
    const Json typed = read_back(R"({"signature":[[[1,2]]],"signature_text":" Ann "})");
    EXPECT_EQ(typed["signature_text"], " Ann ");
    EXPECT_EQ(typed["signature_image"], nullptr);
    EXPECT_EQ(read_back(R"({"signature":[[[1e39,2]]]})")["signature"], nullptr);
    EXPECT_EQ(read_back(R"({"signature":[[[1,2],[3,4.5]]]})")["signature"], Json::parse("[[[1.0,2.0],[3.0,4.5]]]"));
    EXPECT_EQ(read_back(R"({"signature_text":"   "})")["signature_text"], nullptr);
    EXPECT_EQ(read_back(R"({"signature_image":{"Typed":"Ann"}})")["signature_text"], nullptr);
    EXPECT_EQ(read_back(R"({"initials":{"Typed":"AL"}})")["initials"], Json::parse(R"({"Typed":"AL"})"));
    EXPECT_EQ(read_back(R"({"initials":{"Drawn":[[[0,1]]]}})")["initials"], Json::parse(R"({"Drawn":[[[0.0,1.0]]]})"));
}

TEST(SettingsRecord, CommentStylesMergeIntoTheDefaults) {
    const Json styles = read_back(R"({"comment_styles":[{"tool":"comment.ink","width":40,"opacity":0},)"
                                  R"({"tool":"Comment.line","width":5}]})")["comment_styles"];
    for (const Json& s : styles) {
        if (s["tool"] == "comment.ink") {
            EXPECT_EQ(s["width"], 12.0);
            EXPECT_EQ(s["opacity"], 0.1);
        }
        if (s["tool"] == "comment.line") {
            EXPECT_EQ(s["width"], 2.0);
        }
    }
}

TEST(SettingsRecord, LastSessionAndDigitalIds) {
    App app;
    testing::add_tab(app, "a.pdf", "/docs/a.pdf");
    testing::add_tab(app, "new.pdf");
    testing::add_tab(app, "b.pdf", "/docs/b.pdf");
    app.active_tab = 2;
    app.tabs[2].current_page = 0;
    EXPECT_EQ(record_of(app)["last_session"], nullptr) << "not asked to reopen";
    app.reopen_last_session = true;
    EXPECT_EQ(record_of(app)["last_session"],
              Json::parse(R"({"active":"/docs/b.pdf","files":[{"page":0,"path":"/docs/a.pdf"},{"page":0,"path":"/docs/b.pdf"}]})"));
    app.quitting_session = st::LastSession{{{"/docs/q.pdf", 4}}, std::nullopt};
    EXPECT_EQ(record_of(app)["last_session"], Json::parse(R"({"active":null,"files":[{"page":4,"path":"/docs/q.pdf"}]})"));

    app.digital_ids = {{"windows:ab12", "N", "I", "e", "x", {}}, {"/ids/me.p12", "N", "I", "e", "x", "expired"}};
    EXPECT_EQ(record_of(app)["digital_ids"],
              Json::parse(R"([{"email":"e","expires":"x","issuer":"I","name":"N","path":"/ids/me.p12","unusable":"expired"}])"));
}

// Every key away from its default survives a write and a read; the second write gives
// the same bytes, and so does Python.
TEST(SettingsRecord, AFullRecordRoundTrips) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zt-record-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "c.pem").string();
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=trusted -keyout " +
                           (dir / "k.pem").string() + " -out " + cert + " 2>/dev/null")
                              .c_str()),
              0);
    std::ifstream in(cert);
    const std::string pem{std::istreambuf_iterator<char>(in), {}};
    const std::string stamp = base::encode_base64(std::string(3000, 's'));

    const std::string stored = std::string(R"({"actions":[{"description":"d","name":"Tidy","steps":[["add_footer","p"],["sanitize",""]]}],)")
        + R"("animation_effects":"off","author":"Ann Lee","combine_columns":{"order":["size","name","pages","warnings","modified"],"widths":[130.5,110.0,60.0,80.0,4000.0]},)"
        + R"("combine_view":"list","combine_zoom":1.5,"comments_panel_closed":true,)"
        + R"("custom_stamps":[{"category":"Mine","data":")" + stamp + R"(","file":"/s.pdf","name":"S","page":2}],)"
        + R"("date_language":"fr","default_layout":"two-page","default_mode":"edit","default_zoom":"150%",)"
        + R"("digital_ids":[{"email":"a@b","expires":"2030","issuer":"I","name":"N","path":"/id.p12"}],)"
        + R"("fill_text_size":12.5,"flatten_fill_sign":true,"highlight_fields":true,"initials":{"Typed":"AL"},)"
        + R"("javascript":false,"language":"pt-br","last_session":null,"pinned_folders":["/home","/tmp"],)"
        + R"("reading_colors":{"params":{"background":[0,0,0],"line_art":true,"only_black":false,"text":[255,255,0]}},)"
        + R"("recent":[{"name":"r.pdf","pages":3,"path":"/r.pdf","size":1234}],"reload_changed_files":false,)"
        + R"("reopen_last_session":false,"right_panel_closed":true,"scroll_speed":"fast","sign_graphic":"FillSign",)"
        + R"("signature":[[[1.5,2.0],[3.0,4.25]]],"system_title_bar":true,"theme":"Dark",)"
        + R"("trusted":[)" + Json(pem).dump() + R"(],"ui_scale":1.25,"units":"centimetres"})";
    App app;
    apply_settings_json(app, stored, readers_with_files());
    const std::string first = settings_to_json(app);
    App again;
    apply_settings_json(again, first, readers_with_files());
    EXPECT_EQ(settings_to_json(again), first);
    const Json r = st::parse_json(first).value();
    const Json s = st::parse_json(stored).value();
    for (const auto& [key, value] : s.items()) EXPECT_EQ(r[key], value) << key;
    EXPECT_EQ(r["trusted"][0], pem);
    EXPECT_EQ(again.engine.trusted_certificates()->size(), 1u);
    EXPECT_EQ(base::testing::oracle_mismatches({first}), std::vector<int>{});
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zantorel::gui::app
