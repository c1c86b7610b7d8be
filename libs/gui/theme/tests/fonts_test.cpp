// The interface font set and the system fallback faces: the candidate walk in a
// Windows font folder (Debian fonts under Windows names) and fontconfig's faces.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "zantorel/base/log.hpp"
#include "zantorel/gui/theme/fonts.hpp"
#include "zantorel/gui/theme/system_fonts.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::gui {
namespace {

namespace fs = std::filesystem;

const fs::path noto = "/usr/share/fonts/truetype/noto";
const fs::path dejavu_sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string run(const std::string& command) {
    return zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output;
}

// A temporary Windows folder with a "Fonts" folder.
class WindowsFolder {
public:
    WindowsFolder() {
        char templ[] = "/tmp/zt-windir-XXXXXX";
        root_ = mkdtemp(templ);
        fs::create_directories(fonts());
    }
    ~WindowsFolder() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    fs::path fonts() const { return root_ / "Fonts"; }
    void copy(const fs::path& from, const std::string& name) const { fs::copy_file(from, fonts() / name); }

private:
    fs::path root_;
};

EnvironmentLookup env(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
        auto it = vars.find(std::string(name));
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

// Records the log lines of the system font search.
class Recorder final : public base::Logger {
public:
    bool enabled(base::LogLevel, std::string_view) const override { return true; }
    void log(base::LogLevel level, std::string_view target, std::string_view message) override {
        if (level == base::LogLevel::Info && target == "zantorel_gui::system_fonts") lines.emplace_back(message);
    }
    void flush() override {}
    std::vector<std::string> lines;
};
Recorder& recorder() {
    static Recorder* r = [] {
        auto* rec = new Recorder;
        base::set_logger(rec);
        base::set_max_level(base::LevelFilter::Trace);
        return rec;
    }();
    return *r;
}

TEST(InterfaceFonts, TheFourFacesAndTheirFamilies) {
    const FontSet set = register_fonts();
    ASSERT_EQ(set.faces.size(), 4u);
    const std::pair<const char*, const char*> files[] = {
        {"Inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf"},
        {"Inter-Medium", "/usr/share/fonts/opentype/inter/Inter-Medium.otf"},
        {"Inter-SemiBold", "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf"},
        {"JetBrainsMono", "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"},
    };
    for (const auto& [name, file] : files) {
        const FontFace* face = set.face(name);
        ASSERT_NE(face, nullptr) << name;
        // Compiled in whole from the Debian packages.
        EXPECT_EQ(face->data.size(), fs::file_size(file)) << name;
        EXPECT_TRUE(face_has_char(face->data, 0, U'A')) << name;
    }
    EXPECT_TRUE(set.face("JetBrainsMono")->monospace);
    EXPECT_FALSE(set.face("Inter")->monospace);
    EXPECT_EQ(set.family("proportional")->faces, (std::vector<std::string>{"Inter"}));
    EXPECT_EQ(set.family("monospace")->faces, (std::vector<std::string>{"JetBrainsMono"}));
    EXPECT_EQ(set.family("medium")->faces, (std::vector<std::string>{"Inter-Medium", "Inter"}));
    EXPECT_EQ(set.family("semibold")->faces, (std::vector<std::string>{"Inter-SemiBold", "Inter"}));
}

TEST(InterfaceFonts, SystemFacesEndEveryFamilyInTheirOrder) {
    const auto bytes = std::make_shared<const base::ByteVec>(base::ByteVec{1, 2, 3});
    SystemFaces faces{FontData{bytes, 0, "d"}, std::nullopt, FontData{bytes, 2, "g"}};
    const FontSet set = add_system_fallback_fonts(faces);
    for (const FontFamily& family : set.families) {
        ASSERT_GE(family.faces.size(), 3u);
        EXPECT_EQ(family.faces[family.faces.size() - 2], "system-devanagari-fallback") << family.name;
        EXPECT_EQ(family.faces.back(), "system-fallback") << family.name;
    }
    EXPECT_EQ(set.family("medium")->faces, (std::vector<std::string>{"Inter-Medium", "Inter", "system-devanagari-fallback",
                                                                      "system-fallback"}));
    EXPECT_EQ(set.face("system-fallback")->face_index, 2u);
    // With nothing found no system name is in any family.
    const FontSet bare = add_system_fallback_fonts(SystemFaces{});
    for (const FontFamily& family : bare.families)
        for (const std::string& name : family.faces) EXPECT_EQ(name.rfind("system-", 0), std::string::npos);
}

TEST(InterfaceFonts, KindFromTheLanguageCode) {
    EXPECT_EQ(interface_font_kind("zh-hans"), InterfaceFontKind::SimplifiedChinese);
    EXPECT_EQ(interface_font_kind("zh-hant"), InterfaceFontKind::TraditionalChinese);
    EXPECT_EQ(interface_font_kind("ja"), InterfaceFontKind::Japanese);
    for (std::string_view other : {"en", "ar", "zh", "zh-HANS", "JA", "ja-jp", "te"})
        EXPECT_EQ(interface_font_kind(other), InterfaceFontKind::General) << other;
}

// Japanese needs kana and kanji, which the general face lacks: its own kind finds the
// Japanese face of the system's CJK collection through fontconfig (fonts-noto-cjk).
TEST(FontFile, JapaneseHasAFaceWithKanaAndKanji) {
    const std::optional<FontData> general = find_system_fallback(InterfaceFontKind::General, env({}));
    ASSERT_TRUE(general);
    EXPECT_FALSE(face_has_char(*general->bytes, general->face_index, 0x3042)) << general->path;

    const std::optional<FontData> japanese = find_system_fallback(InterfaceFontKind::Japanese, env({}));
    ASSERT_TRUE(japanese) << "fonts-noto-cjk is needed";
    const std::string family = run("fc-query -i " + std::to_string(japanese->face_index) + " -f '%{family[0]}' '" +
                                   japanese->path.string() + "'");
    EXPECT_EQ(family, "Noto Sans CJK JP") << japanese->path;
    EXPECT_EQ(fallback_candidates(FallbackScript::Japanese).limit, chinese_fallback_limit);
    // Hiragana, katakana, kanji and the full-width punctuation of Japanese menus.
    const std::u32string sample = U"ファイルを開く… 印刷（P） 署名：　「注釈」";
    const std::vector<char32_t> chars(sample.begin(), sample.end());
    EXPECT_EQ(chars_in_face(*japanese->bytes, japanese->face_index, chars).size(), chars.size());
    // The set for "ja" ends every family with it.
    const FontSet set = add_system_fallback_fonts(SystemFaces{std::nullopt, std::nullopt, japanese});
    EXPECT_EQ(set.family("semibold")->faces.back(), "system-fallback");
    EXPECT_EQ(set.face("system-fallback")->face_index, japanese->face_index);
}

TEST(FontFile, ChecksOfOneCandidate) {
    WindowsFolder w;
    const fs::path dir = w.fonts();
    const fs::path devanagari = noto / "NotoSansDevanagari-Regular.ttf";
    const std::uint64_t size = fs::file_size(devanagari);
    w.copy(devanagari, "mangal.ttf");
    fs::create_directory(dir / "folder.ttf");
    fs::create_symlink(devanagari, dir / "link.ttf");
    std::ofstream(dir / "text.ttf") << "not a font";

    EXPECT_FALSE(read_font_file(dir / "missing.ttf", 0x0915, fallback_limit));
    EXPECT_FALSE(read_font_file(dir / "folder.ttf", 0x0915, fallback_limit));
    EXPECT_FALSE(read_font_file(dir / "link.ttf", 0x0915, fallback_limit));  // a symbolic link is not taken
    EXPECT_FALSE(read_font_file(dir / "text.ttf", 0x0915, fallback_limit));
    EXPECT_FALSE(read_font_file(dir / "mangal.ttf", 0x0C15, fallback_limit));  // no Telugu in it
    // Exactly at the limit it is read; one byte less of limit and it is skipped.
    const std::optional<FontData> at_limit = read_font_file(dir / "mangal.ttf", 0x0915, size);
    ASSERT_TRUE(at_limit);
    EXPECT_EQ(at_limit->face_index, 0u);
    EXPECT_EQ(at_limit->bytes->size(), size);
    EXPECT_FALSE(read_font_file(dir / "mangal.ttf", 0x0915, size - 1));
}

TEST(FontFile, ACollectionGivesTheFaceThatHasTheCharacter) {
    WindowsFolder w;
    const fs::path ttc = w.fonts() / "Nirmala.ttc";
    const std::string script = "from fontTools.ttLib import TTFont, TTCollection\n"
                               "c = TTCollection()\n"
                               "c.fonts = [TTFont('" + dejavu_sans.string() + "'), TTFont('" +
                               (noto / "NotoSansTelugu-Regular.ttf").string() + "')]\n"
                               "c.save('" + ttc.string() + "')\n";
    std::ofstream(w.root() / "make.py") << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + (w.root() / "make.py").string()).c_str()), 0);
    const std::optional<FontData> telugu = read_font_file(ttc, 0x0C15, fallback_limit);
    ASSERT_TRUE(telugu);
    EXPECT_EQ(telugu->face_index, 1u);
    const std::optional<FontData> latin = read_font_file(ttc, U'A', fallback_limit);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->face_index, 0u);

    // The Telugu walk tries "Nirmala.ttc" first; the Devanagari walk never does.
    w.copy(noto / "NotoSansDevanagari-Regular.ttf", "mangal.ttf");
    const auto e = env({{"WINDIR", w.root().string()}});
    const std::optional<FontData> t = find_fallback_font(FallbackScript::Telugu, e);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path, ttc);
    EXPECT_EQ(t->face_index, 1u);
    const std::optional<FontData> d = find_fallback_font(FallbackScript::Devanagari, e);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->path.filename(), "mangal.ttf");

    Recorder& log = recorder();
    log.lines.clear();
    ASSERT_TRUE(find_fallback_font(FallbackScript::Telugu, e));
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.back(), "interface font fallback: " + ttc.string() + " (face 1)");
}

TEST(FontFile, TheWindowsFolderWalk) {
    WindowsFolder w;
    fs::create_directory(w.fonts() / "segoeui.ttf");  // a folder under the first name is skipped
    w.copy(noto / "NotoSansArabic-Regular.ttf", "tahoma.ttf");
    w.copy(dejavu_sans, "arial.ttf");
    const auto e = env({{"WINDIR", w.root().string()}});
    const std::optional<FontData> arabic = find_fallback_font(FallbackScript::Arabic, e);
    ASSERT_TRUE(arabic);
    EXPECT_EQ(arabic->path.filename(), "tahoma.ttf");
    // Every language but the two Chinese variants takes the general (Arabic) face.
    const std::optional<FontData> general = find_system_fallback(InterfaceFontKind::General, e);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->path, arabic->path);
    // No usable file: no face.
    EXPECT_FALSE(find_fallback_font(FallbackScript::SimplifiedChinese, e));
    EXPECT_FALSE(find_fallback_font(FallbackScript::Devanagari, e));

    // WINDIR unset and SystemRoot set: the folder under SystemRoot.
    EXPECT_EQ(windows_font_dir(env({{"SystemRoot", w.root().string()}})), w.fonts());
    EXPECT_TRUE(find_fallback_font(FallbackScript::Arabic, env({{"SystemRoot", w.root().string()}})));
    EXPECT_EQ(system_font_dir(env({})), fs::path("C:\\Windows") / "Fonts");
}

TEST(FontFile, TheSwitchThatTurnsSystemFontsOff) {
    WindowsFolder w;
    w.copy(noto / "NotoSansArabic-Regular.ttf", "segoeui.ttf");
    struct Case {
        std::optional<std::string> value;
        bool search;
    };
    const Case cases[] = {{"0", false}, {"00", true}, {"false", true}, {"", true}, {"1", true}, {std::nullopt, true}};
    for (const Case& c : cases) {
        std::map<std::string, std::string> vars{{"WINDIR", w.root().string()}};
        if (c.value) vars["ZANTOREL_SYSTEM_FONTS"] = *c.value;
        EXPECT_EQ(find_fallback_font(FallbackScript::Arabic, env(vars)).has_value(), c.search) << c.value.value_or("(unset)");
    }
}

// Without a Windows folder, fontconfig offers the faces; the one taken is one that
// `fc-list` lists for the probe character.
TEST(FontFile, FontconfigFindsTheFacesFcListLists) {
    struct Case {
        FallbackScript script;
        const char* charset;
    };
    const Case cases[] = {{FallbackScript::Devanagari, "0915"},
                          {FallbackScript::Telugu, "0c15"},
                          {FallbackScript::Arabic, "0627"},
                          {FallbackScript::SimplifiedChinese, "6b22"},
                          {FallbackScript::TraditionalChinese, "8aaa"},
                          {FallbackScript::Japanese, "3042"}};
    for (const Case& c : cases) {
        std::set<fs::path> listed;
        const std::string out = run(std::string("fc-list ':charset=") + c.charset + "' file");
        for (std::size_t start = 0; start < out.size();) {
            std::size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            std::string line = out.substr(start, end - start);
            if (auto colon = line.rfind(':'); colon != std::string::npos) line = line.substr(0, colon);
            if (!line.empty()) listed.insert(fs::canonical(line));
            start = end + 1;
        }
        ASSERT_FALSE(listed.empty()) << c.charset << ": fonts-noto-core and fonts-noto-cjk are needed";
        const std::optional<FontData> found = find_fallback_font(c.script, env({}));
        ASSERT_TRUE(found) << c.charset;
        EXPECT_TRUE(listed.contains(found->path)) << found->path;
        EXPECT_TRUE(face_has_char(*found->bytes, found->face_index, fallback_candidates(c.script).probe));
    }
    EXPECT_FALSE(find_fallback_font(FallbackScript::Arabic, env({{"ZANTOREL_SYSTEM_FONTS", "0"}})));
}

TEST(FontFile, CandidateListsAndLimits) {
    EXPECT_EQ(fallback_candidates(FallbackScript::SimplifiedChinese).limit, 100'663'296u);
    EXPECT_EQ(fallback_candidates(FallbackScript::Arabic).limit, 33'554'432u);
    const auto names = fallback_candidates(FallbackScript::TraditionalChinese).file_names;
    EXPECT_EQ(std::vector<std::string_view>(names.begin(), names.end()),
              (std::vector<std::string_view>{"msjh.ttc", "msyh.ttc", "mingliu.ttc", "simsun.ttc"}));
    const auto dev = fallback_candidates(FallbackScript::Devanagari).file_names;
    EXPECT_EQ(std::vector<std::string_view>(dev.begin(), dev.end()),
              (std::vector<std::string_view>{"Nirmala.ttf", "NirmalaB.ttf", "mangal.ttf", "aparaj.ttf", "utsah.ttf"}));
}

TEST(DocumentFonts, OnlyTheDocumentsOwnFacesAndFamiliesAreForgotten) {
    FontSet set = register_fonts();
    for (std::string name : {"pdf-source-0", "pdf-source-12", "my-pdf-source-1"}) set.faces.push_back(FontFace{name, {}});
    set.families.push_back(FontFamily{"pdf-source-3", {"pdf-source-12"}});
    set.families.push_back(FontFamily{"pdf-sources", {"Inter"}});
    forget_document_fonts(set);
    std::vector<std::string> faces, families;
    for (const FontFace& f : set.faces) faces.push_back(f.name);
    for (const FontFamily& f : set.families) families.push_back(f.name);
    EXPECT_EQ(faces, (std::vector<std::string>{"Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono", "my-pdf-source-1"}));
    EXPECT_EQ(families, (std::vector<std::string>{"proportional", "monospace", "medium", "semibold", "pdf-sources"}));
}

}  // namespace
}  // namespace zantorel::gui
