// Baking the interface fonts into the toolkit's atlas, between frames.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <imgui.h>

#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

const char* cjk_file = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// The embedded faces with the Simplified Chinese face of Noto Sans CJK as the system face.
FontSet set_with_cjk() {
    std::optional<FontData> cjk = read_font_file(cjk_file, 0x6B22, chinese_fallback_limit, 2);
    return add_system_fallback_fonts(SystemFaces{std::nullopt, std::nullopt, cjk});
}

struct Fixture {
    Harness h;
    InterfaceFonts fonts;
    std::function<FontSet()> make = register_fonts;
    InterfaceFontKind kind = InterfaceFontKind::General;
    std::string language = "en";

    // What the window does before its first frame: the fonts made ahead are taken and
    // their atlas is put in place before that frame.
    void start(std::unique_ptr<EarlyFonts> early) {
        fonts.take_early(std::move(early));
        fonts.update_with(h.ui(), kind, language, make);
    }
    // Frames with the font update in each: what is drawn in the first is noted, the
    // second asks for an atlas, which is built before the third.
    void frames(const std::function<void(Context&)>& draw = {}, int count = 3) {
        for (int i = 0; i < count; ++i)
            h.frame([&](Context& ctx) {
                fonts.update_with(ctx, kind, language, make);
                if (draw) draw(ctx);
            });
    }
};

TEST(FontAtlas, TheDefaultSizesAreBakedAtThePixelsPerPoint) {
    Fixture f;
    f.frames();
    EXPECT_EQ(f.h.font_atlas_rebuilds(), 1);
    Context& ctx = f.h.ui();
    for (const FontId& id : default_font_sizes()) {
        ImFont* font = ctx.font_for(id);
        ASSERT_NE(font, nullptr);
        EXPECT_FLOAT_EQ(font->FontSize, id.size) << id.family << " " << id.size;
    }
    EXPECT_TRUE(ctx.take_font_misses().empty());
    EXPECT_NE(ctx.font_for({13, "proportional"}), ctx.font_for({13, "medium"}));
    EXPECT_EQ(ImGui::GetIO().FontDefault, ctx.font_for({13, "proportional"}));

    // A zoom of 1.5 bakes every size again at 1.5 pixels per point.
    ctx.zoom_factor = 1.5f;
    f.frames();
    EXPECT_EQ(f.h.font_atlas_rebuilds(), 2);
    EXPECT_FLOAT_EQ(ctx.font_for({13, "proportional"})->FontSize, 13 * 1.5f);
    EXPECT_FLOAT_EQ(ctx.font_bake_scale, 1.5f);
    // Nothing changed: no new atlas.
    f.frames();
    EXPECT_EQ(f.h.font_atlas_rebuilds(), 2);
}

// The symbols of the program's own texts (shortcut labels, quotes, ellipses) are in the
// first atlas: the toolkit's menus and tooltips draw them without noting what they draw.
TEST(FontAtlas, TheSymbolsOfTheProgramsOwnTextsAreBakedFromTheStart) {
    Fixture f;
    f.frames();
    ImFont* body = f.h.ui().font_for({13, "proportional"});
    ASSERT_NE(body, nullptr);
    for (ImWchar c : {0x2212, 0x2026, 0x201C, 0x201D, 0x2014, 0x21E7, 0x2318, 0x2325})
        EXPECT_NE(body->FindGlyphNoFallback(c), nullptr) << std::hex << "U+" << c;
}

// Every font's lookup ends before the replacement character, which still stands, drawn
// and measured, for each character the font does not have. The program's system faces
// bring the replacement character.
TEST(FontAtlas, TheReplacementCharacterStandsInPastTheLookupsEnd) {
    Fixture f;
    f.make = [] { return add_system_fallback_fonts(InterfaceFontKind::General); };
    f.frames();
    const ImFont* body = f.h.ui().font_for({13, "proportional"});
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->FallbackGlyph, nullptr);
    if (body->FallbackGlyph->Codepoint != 0xFFFD) GTEST_SKIP() << "no system face has the replacement character";
    for (const FontId& id : default_font_sizes()) {
        const ImFont* font = f.h.ui().font_for(id);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->FallbackGlyph->Codepoint, 0xFFFD);
        EXPECT_LT(font->IndexLookup.Size, 0xFFFD) << id.family << " " << id.size;
        for (ImWchar c : {ImWchar(0xFFFD), ImWchar(0xFB01), ImWchar(0xFFFC)}) {
            EXPECT_EQ(font->FindGlyph(c), font->FallbackGlyph) << std::hex << "U+" << c;
            EXPECT_EQ(font->GetCharAdvance(c), font->FallbackAdvanceX);
        }
        EXPECT_NE(font->FindGlyphNoFallback(0x25A0), nullptr);
        EXPECT_EQ(font->FindGlyph('A')->Codepoint, 'A');
    }
}

TEST(FontAtlas, ASizeAskedForIsBakedForTheNextFrame) {
    Fixture f;
    f.frames();
    ImFont* stand_in = nullptr;
    f.frames([&](Context& ctx) {
        if (!stand_in) stand_in = ctx.font_for({15.5f, "medium"});
    });
    EXPECT_NE(stand_in, nullptr);  // the nearest size served meanwhile
    ImFont* exact = f.h.ui().font_for({15.5f, "medium"});
    ASSERT_NE(exact, nullptr);
    EXPECT_FLOAT_EQ(exact->FontSize, 15.5f);
}

// Bakes held back by the test, run on a thread of their own when it says.
struct HeldBakes {
    std::vector<std::function<void()>> tasks;
    InterfaceFonts::BakeRunner runner() {
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void run_all() {
        for (std::function<void()>& task : std::exchange(tasks, {})) std::thread(std::move(task)).join();
    }
};

// A character drawn for the first time is baked off the frame: the frames go on with
// the atlas in use (the character missing) and none waits; once the new atlas is made
// a frame is asked for, and the atlas is put in place before it.
TEST(FontAtlas, ANewAtlasIsBakedOffTheFrameAndPutInPlaceBetweenFrames) {
    Fixture f;
    f.frames();
    f.h.atlas_wait = AtlasWait::WhenAsked;
    HeldBakes held;
    f.fonts.set_bake_runner(held.runner());
    ImFontAtlas* const before = ImGui::GetIO().Fonts;
    const int rebuilds = f.h.font_atlas_rebuilds();
    f.frames([](Context& ctx) { ctx.note_text("\xD0\x96"); });  // Ж, beyond the base ranges
    ASSERT_EQ(held.tasks.size(), 1u);
    EXPECT_TRUE(f.fonts.atlas_coming());
    EXPECT_TRUE(f.h.ui().font_atlas_job_pending());
    // Pending: frames draw with the atlas in use, which lacks the character.
    f.h.repainter().reset();
    f.frames([](Context& ctx) { ctx.note_text("\xD0\xAF"); });  // Я, asked for while the bake runs
    EXPECT_EQ(ImGui::GetIO().Fonts, before);
    EXPECT_EQ(f.h.font_atlas_rebuilds(), rebuilds);
    EXPECT_EQ(f.h.ui().font_for({13, "proportional"})->FindGlyphNoFallback(0x416), nullptr);
    EXPECT_EQ(held.tasks.size(), 1u);  // one bake at a time
    EXPECT_EQ(f.h.repainter().repaints(), 0);

    held.run_all();
    EXPECT_FALSE(f.fonts.atlas_coming());
    EXPECT_GT(f.h.repainter().repaints(), 0);  // the frame that takes it
    f.frames({}, 1);
    EXPECT_NE(ImGui::GetIO().Fonts, before);
    EXPECT_EQ(f.h.font_atlas_rebuilds(), rebuilds + 1);
    ImFont* body = f.h.ui().font_for({13, "proportional"});
    EXPECT_NE(body->FindGlyphNoFallback(0x416), nullptr);
    EXPECT_EQ(body->FindGlyphNoFallback(0x42F), nullptr);
    EXPECT_EQ(ImGui::GetIO().FontDefault, body);
    // What was asked for meanwhile is baked next.
    ASSERT_EQ(held.tasks.size(), 1u);
    held.run_all();
    f.frames({}, 1);
    EXPECT_NE(f.h.ui().font_for({13, "proportional"})->FindGlyphNoFallback(0x42F), nullptr);
    EXPECT_EQ(f.h.font_atlas_rebuilds(), rebuilds + 2);
}

// The fonts made ahead while the window starts: the first frames' atlas, from the built-in
// faces alone, serves the first frame without another bake and without the system faces;
// once the first frame is on screen the system faces are looked up and the rest of the
// ranges is baked, drawn from then on. A first atlas that is not the one wanted (another
// scale) is drawn until the wanted one is in.
TEST(FontAtlas, TheFontsMadeAheadServeTheFirstFrame) {
    {
        Fixture f;
        f.h.atlas_wait = AtlasWait::WhenAsked;
        HeldBakes held;
        f.fonts.set_bake_runner(held.runner());
        auto lookups = std::make_shared<std::atomic<int>>(0);
        f.make = [lookups] {
            ++*lookups;
            return register_fonts();
        };
        f.start(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), f.make));
        f.frames({}, 1);
        EXPECT_EQ(f.fonts.builds_requested(), 0u);
        EXPECT_EQ(f.h.font_atlas_rebuilds(), 1);
        EXPECT_EQ(*lookups, 0);  // the built-in faces drew all of it
        EXPECT_FALSE(f.fonts.set_coming());
        EXPECT_GT(f.h.repainter().repaints(), 0);  // the frame that takes the rest in hand
        ImFont* body = f.h.ui().font_for({13, "proportional"});
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->FontSize, 13);
        EXPECT_NE(body->FindGlyphNoFallback(0x2026), nullptr);
        EXPECT_EQ(body->FindGlyphNoFallback(0x2192), nullptr);  // an arrow: not drawn by the first frames

        for (int i = 0; i < 1000 && (f.fonts.set_coming() || f.fonts.builds_requested() == 0); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            f.frames({}, 1);
        }
        EXPECT_EQ(*lookups, 1);
        ASSERT_EQ(held.tasks.size(), 1u);
        EXPECT_EQ(f.fonts.builds_requested(), 1u);
        held.run_all();
        f.frames({}, 1);
        EXPECT_EQ(f.h.font_atlas_rebuilds(), 2);
        body = f.h.ui().font_for({13, "proportional"});
        EXPECT_NE(body->FindGlyphNoFallback(0x2192), nullptr);
        EXPECT_FALSE(f.fonts.atlas_coming());
        f.frames();
        EXPECT_EQ(f.fonts.builds_requested(), 1u);
    }
    {
        Fixture f;
        f.h.atlas_wait = AtlasWait::WhenAsked;
        f.h.ui().zoom_factor = 2;
        HeldBakes held;
        f.fonts.set_bake_runner(held.runner());
        f.start(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), register_fonts));
        for (int i = 0; i < 1000 && held.tasks.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            f.frames({}, 1);
        }
        EXPECT_EQ(f.fonts.builds_requested(), 1u);
        EXPECT_FLOAT_EQ(f.h.ui().font_for({13, "proportional"})->FontSize, 13);  // drawn scaled meanwhile
        held.run_all();
        f.frames({}, 1);
        EXPECT_FLOAT_EQ(f.h.ui().font_for({13, "proportional"})->FontSize, 26);
        EXPECT_FLOAT_EQ(f.h.ui().font_bake_scale, 2);
    }
}

// A character the first atlas lacks, drawn before the rest is in, is drawn once the atlas
// that has it is in place; none of the frames waits for it.
TEST(FontAtlas, ACharacterOutsideTheFirstAtlasIsBakedAndDrawn) {
    struct Case {
        const char* name;
        InterfaceFontKind kind;
        const char* language;
        std::function<FontSet()> make;
        const char* text;
        std::vector<ImWchar> chars;
    };
    const Case cases[] = {
        {"an arrow of the base ranges", InterfaceFontKind::General, "en", register_fonts, "\xE2\x86\x92", {0x2192}},
        {"Cyrillic, beyond the base ranges", InterfaceFontKind::General, "en", register_fonts, "\xD0\x96", {0x416}},
        {"typed Chinese that no translation has", InterfaceFontKind::SimplifiedChinese, "zh-hans", set_with_cjk, "\xE9\x91\xAB", {0x946B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind != InterfaceFontKind::General && !std::filesystem::exists(cjk_file)) GTEST_SKIP() << "fonts-noto-cjk is needed";
        Fixture f;
        f.h.atlas_wait = AtlasWait::WhenAsked;
        f.kind = c.kind;
        f.language = c.language;
        f.make = c.make;
        f.start(std::make_unique<EarlyFonts>(c.kind, first_font_bake(c.language), c.make));
        auto draw = [&](Context& ctx) { ctx.note_text(c.text); };
        f.frames(draw, 1);
        const int rebuilds = f.h.font_atlas_rebuilds();
        for (ImWchar ch : c.chars) EXPECT_EQ(f.h.ui().font_for({13, "proportional"})->FindGlyphNoFallback(ch), nullptr);
        bool drawn = false;
        for (int i = 0; i < 2000 && !drawn; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            f.frames(draw, 1);
            drawn = true;
            for (ImWchar ch : c.chars)
                drawn = drawn && f.h.ui().font_for({13, "proportional"})->FindGlyphNoFallback(ch) != nullptr;
        }
        EXPECT_TRUE(drawn);
        // A new atlas took the old one's place (it may have the old one's address).
        EXPECT_GT(f.h.font_atlas_rebuilds(), rebuilds);
        for (const FontId& id : default_font_sizes())
            for (ImWchar ch : c.chars) EXPECT_NE(f.h.ui().font_for(id)->FindGlyphNoFallback(ch), nullptr) << id.family << " " << id.size;
    }
}

// A text laid out once and then drawn from its layout (a bookmark's title) notes its
// characters once, while the first atlas is in use: they are baked once the system faces
// have come in, whether they were noted before that lookup or in the frame just before it
// was taken.
TEST(FontAtlas, ACharacterNotedOnceIsBakedAfterTheSystemFacesComeIn) {
    struct Case {
        const char* name;
        bool noted_as_the_lookup_ends;
    };
    const Case cases[] = {
        {"noted while the system faces are looked up", false},
        {"noted in the frame before the looked-up faces are taken", true},
    };
    // ε (U+03B5) and ȳ (U+0233), both in the built-in faces and in none of the first atlas's ranges.
    const char* titles = "LaTeX2\xCE\xB5\xE2\x80\x94the new LaTeX release, \\=y (\xC8\xB3)";
    const std::vector<ImWchar> chars{0x03B5, 0x0233};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The lookup of the system faces, held until the test lets it go (or it ends early):
        // the fonts wait for their lookup as they end.
        struct Gate {
            std::promise<void> promise;
            std::shared_future<void> let_go = promise.get_future().share();
            bool open = false;
            void release() {
                if (!std::exchange(open, true)) promise.set_value();
            }
            ~Gate() { release(); }
        } gate;
        f.make = [let_go = gate.let_go] {
            let_go.wait_for(std::chrono::minutes(1));
            return register_fonts();
        };
        f.start(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), f.make));
        f.frames({}, 1);
        for (int i = 0; i < 100 && !f.fonts.set_coming(); ++i) f.frames({}, 1);
        ASSERT_TRUE(f.fonts.set_coming());
        for (ImWchar ch : chars) EXPECT_EQ(f.h.ui().font_for({13, "proportional"})->FindGlyphNoFallback(ch), nullptr);
        if (c.noted_as_the_lookup_ends) {
            f.frames([&](Context& ctx) {
                ctx.note_text(titles);
                // The lookup ends before the next frame, which takes it before the characters.
                const int repaints = f.h.repainter().repaints();
                gate.release();
                for (int i = 0; i < 60000 && f.h.repainter().repaints() == repaints; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }, 1);
        } else {
            f.frames([&](Context& ctx) { ctx.note_text(titles); }, 1);
            f.frames({}, 2);  // the characters are taken while the lookup is held
            gate.release();
        }
        for (int i = 0; i < 60000 && (f.fonts.set_coming() || f.fonts.atlas_coming()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            f.frames({}, 1);
        }
        ASSERT_FALSE(f.fonts.set_coming());
        f.frames({}, 3);  // drawn from the layout: nothing notes them again
        std::string lacking;
        for (const FontId& id : default_font_sizes())
            for (ImWchar ch : chars)
                if (!f.h.ui().font_for(id)->FindGlyphNoFallback(ch)) {
                    char code[16];
                    std::snprintf(code, sizeof code, " U+%04X; ", static_cast<unsigned>(ch));
                    lacking += id.family + " " + std::to_string(id.size) + code;
                }
        EXPECT_EQ(lacking, "");
        EXPECT_TRUE(glyphs_missing(f.h.ui()).empty());
    }
}

// The first frames' characters are in the built-in faces for the languages of Latin,
// Cyrillic and Greek script, so the start looks up no system faces for them; a language
// whose catalogue needs a system face bakes its first atlas from the full set.
TEST(FontAtlas, TheFirstFramesOfALatinLanguageNeedOnlyTheBuiltInFaces) {
    for (const char* language : {"en", "de", "fr", "pl", "ru", "el"})
        EXPECT_TRUE(built_in_faces_cover(first_font_bake(language))) << language;
    ASSERT_FALSE(first_font_bake("zh-hans").glyphs.empty());
    EXPECT_FALSE(built_in_faces_cover(first_font_bake("zh-hans")));
    FontBake full;
    full.fonts = default_font_sizes();
    EXPECT_FALSE(built_in_faces_cover(full));  // the base ranges reach beyond the built-in faces
}

TEST(FontAtlas, CharactersDrawnAreBakedWhenAFaceHasThem) {
    ASSERT_TRUE(std::filesystem::exists(cjk_file)) << "fonts-noto-cjk is needed";
    Fixture f;
    f.make = set_with_cjk;
    f.kind = InterfaceFontKind::SimplifiedChinese;
    f.frames();
    ImFont* body = f.h.ui().font_for({13, "proportional"});
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->FindGlyphNoFallback(0x4E2D), nullptr);  // not baked before it is drawn
    // Drawn: U+4E2D (in the Chinese face), U+0B95 (in no face), U+1F600 (above U+FFFF).
    f.frames([](Context& ctx) { ctx.note_text("\xE4\xB8\xAD \xE0\xAE\x95 \xF0\x9F\x98\x80"); });
    EXPECT_EQ(f.h.font_atlas_rebuilds(), 2);
    body = f.h.ui().font_for({13, "proportional"});
    EXPECT_NE(body->FindGlyphNoFallback(0x4E2D), nullptr);
    EXPECT_EQ(body->FindGlyphNoFallback(0x0B95), nullptr);
    EXPECT_TRUE(f.fonts.wanted().glyphs.contains(0x4E2D));
    EXPECT_FALSE(f.fonts.wanted().glyphs.contains(0x0B95));
    EXPECT_FALSE(f.fonts.wanted().glyphs.contains(0x1F600));
    // Drawing them again asks for nothing more.
    f.frames([](Context& ctx) { ctx.note_text("\xE4\xB8\xAD \xE0\xAE\x95"); });
    EXPECT_EQ(f.h.font_atlas_rebuilds(), 2);
    // The probe's record: drawn and still without a glyph; the baked one is not listed.
    EXPECT_EQ(glyphs_missing(f.h.ui()), (std::vector<char32_t>{0x0B95, 0x1F600}));
    // A language switch starts the record afresh.
    f.language = "de";
    f.frames();
    EXPECT_TRUE(glyphs_missing(f.h.ui()).empty());
}

// Arabic is drawn in its joined forms: the atlas holds the presentation forms of the
// catalogue's letters, not only the letters.
TEST(FontAtlas, TheArabicCatalogueIsBakedInItsJoinedForms) {
    Fixture f;
    f.language = "ar";
    f.frames();
    const std::set<char32_t>& glyphs = f.fonts.wanted().glyphs;
    // Joined forms the catalogue's translations use: lam initial, ain medial, yeh medial.
    for (char32_t c : {char32_t{0xFEDF}, char32_t{0xFECC}, char32_t{0xFEF4}}) EXPECT_TRUE(glyphs.contains(c)) << static_cast<unsigned>(c);
}

TEST(FontAtlas, TheLanguageCatalogueCharactersAreBaked) {
    Fixture f;
    f.make = set_with_cjk;
    f.kind = InterfaceFontKind::SimplifiedChinese;
    f.language = "zh-hans";
    f.frames();
    EXPECT_FALSE(f.fonts.wanted().glyphs.empty());
    ImFont* body = f.h.ui().font_for({13, "proportional"});
    for (char32_t c : f.fonts.wanted().glyphs) EXPECT_NE(body->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr);
    // Switching to Traditional Chinese builds the set again, once, off the frame: the
    // window keeps the atlas it has until the new faces are read.
    const std::size_t builds = f.fonts.builds_requested();
    const FontSet* before = f.fonts.font_set();
    f.kind = InterfaceFontKind::TraditionalChinese;
    f.language = "zh-hant";
    f.frames();
    for (int i = 0; i < 1000 && f.fonts.set_coming(); ++i) {
        EXPECT_EQ(f.fonts.font_set(), before);
        EXPECT_EQ(f.fonts.builds_requested(), builds);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        f.frames();
    }
    ASSERT_FALSE(f.fonts.set_coming());
    f.frames();
    EXPECT_NE(f.fonts.font_set(), before);
    EXPECT_EQ(f.fonts.builds_requested(), builds + 1);
    body = f.h.ui().font_for({13, "proportional"});
    for (char32_t c : f.fonts.wanted().glyphs) EXPECT_NE(body->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr);
}

// The system's Japanese face, read once the test lets the reader go (or after a minute):
// whether it has been read by then tells whether a frame waited for it.
class HeldFaceReader {
public:
    ~HeldFaceReader() { release(); }
    std::function<FontSet()> make() const {
        return [released = released_, read = read_] {
            released.wait_for(std::chrono::minutes(1));
            std::optional<FontData> japanese = read_font_file(cjk_file, 0x3042, chinese_fallback_limit, 0);
            read->store(true);
            return add_system_fallback_fonts(SystemFaces{std::nullopt, std::nullopt, japanese});
        };
    }
    bool read() const { return read_->load(); }
    void release() {
        if (!std::exchange(let_go_, true)) gate_.set_value();
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> released_ = gate_.get_future().share();
    std::shared_ptr<std::atomic<bool>> read_ = std::make_shared<std::atomic<bool>>(false);
    bool let_go_ = false;
};

// A new machine, whose font files are slow to read (the reader held back): the first switch
// to Japanese draws its frames with the atlas in use while the Japanese face is read, and no
// frame waits for it;
// once it is read, its atlas is baked and the kana are drawn.
TEST(FontAtlas, NoFrameOfTheFirstSwitchToJapaneseWaitsForItsFace) {
    ASSERT_TRUE(std::filesystem::exists(cjk_file)) << "fonts-noto-cjk is needed";
    const auto draw = [](Context& ctx) { ctx.note_text("\xE3\x81\x82\xE6\x97\xA5"); };  // あ日
    const auto has_kana = [](Fixture& f) {
        const ImFont* body = f.h.ui().font_for({13, "proportional"});
        return body && body->FindGlyphNoFallback(0x3042) != nullptr;
    };
    Fixture f;
    HeldFaceReader reader;  // let go before the fonts end, which wait for their lookup
    f.h.atlas_wait = AtlasWait::WhenAsked;
    f.start(std::make_unique<EarlyFonts>(InterfaceFontKind::General, first_font_bake("en"), f.make));
    f.frames();
    f.kind = InterfaceFontKind::Japanese;
    f.language = "ja";
    f.make = reader.make();
    ASSERT_NE(f.h.ui().font_for({13, "proportional"}), nullptr);
    f.frames(draw, 5);
    EXPECT_FALSE(reader.read()) << "a frame waited for the Japanese face";
    EXPECT_TRUE(f.fonts.set_coming());
    EXPECT_NE(f.h.ui().font_for({13, "proportional"}), nullptr) << "the frames lost the atlas in use";
    EXPECT_FALSE(has_kana(f));

    reader.release();
    for (int i = 0; i < 3000 && f.fonts.set_coming(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        f.frames(draw, 1);
    }
    ASSERT_FALSE(f.fonts.set_coming());
    f.h.atlas_wait = AtlasWait::Always;  // the harness follows the bake asked for
    f.frames(draw);
    EXPECT_TRUE(has_kana(f));
}

TEST(FontAtlas, ExtraCharactersThatDoNotFitTheLargestTextureAreLeftOut) {
    ImFontAtlas atlas;
    const FontSet set = set_with_cjk();
    FontBake bake;
    bake.fonts = {{13, "proportional"}, {24, "semibold"}};
    for (char32_t c = 0x4E00; c < 0x4E00 + 5000; ++c) bake.glyphs.insert(c);
    const BakedFonts big = bake_fonts(atlas, set, bake, 8192);
    EXPECT_FALSE(big.glyphs_dropped);
    EXPECT_GT(big.width * big.height, 1024 * 1024);
    const BakedFonts small = bake_fonts(atlas, set, bake, 1024);
    EXPECT_TRUE(small.glyphs_dropped);
    EXPECT_FALSE(small.drawn_only);
    EXPECT_LE(small.height, 1024);
    EXPECT_LE(small.width, 1024);
    EXPECT_EQ(small.fonts.size(), 2u);

    // Of characters that do not fit, those texts drew are baked all the same.
    bake.drawn = {0x4E01, 0x4E00 + 4000};
    const BakedFonts drawn = bake_fonts(atlas, set, bake, 1024);
    EXPECT_TRUE(drawn.glyphs_dropped);
    EXPECT_TRUE(drawn.drawn_only);
    EXPECT_LE(drawn.height, 1024);
    ASSERT_FALSE(drawn.fonts.empty());
    for (const auto& [id, font] : drawn.fonts) {
        EXPECT_NE(font->FindGlyphNoFallback(0x4E01), nullptr) << id.size;
        EXPECT_NE(font->FindGlyphNoFallback(0x4E00 + 4000), nullptr) << id.size;
        EXPECT_EQ(font->FindGlyphNoFallback(0x4E00 + 2000), nullptr) << id.size;
    }
}

// A glyph's coverage pixels in its atlas, row by row.
std::vector<unsigned char> glyph_pixels(const ImFontAtlas& atlas, const ImFontGlyph& g) {
    const int x0 = static_cast<int>(std::lround(g.U0 * static_cast<float>(atlas.TexWidth)));
    const int x1 = static_cast<int>(std::lround(g.U1 * static_cast<float>(atlas.TexWidth)));
    const int y0 = static_cast<int>(std::lround(g.V0 * static_cast<float>(atlas.TexHeight)));
    const int y1 = static_cast<int>(std::lround(g.V1 * static_cast<float>(atlas.TexHeight)));
    std::vector<unsigned char> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(atlas.TexPixelsAlpha8[y * atlas.TexWidth + x]);
    return out;
}

// Many fonts are baked in parts side by side and stacked into one atlas: each font's
// glyphs keep the metrics and pixels they have when the font is baked alone, on plain
// and on doubled displays.
TEST(FontAtlas, FontsBakedInPartsDrawAsEachFontBakedAlone) {
    const FontSet set = register_fonts();
    for (float pixels_per_point : {1.0f, 2.0f}) {
        SCOPED_TRACE(pixels_per_point);
        FontBake bake;
        bake.fonts = default_font_sizes();
        bake.pixels_per_point = pixels_per_point;
        ASSERT_GE(bake.fonts.size(), 12u);
        ImFontAtlas together;
        const BakedFonts all = bake_fonts(together, set, bake, 4096);
        ASSERT_EQ(all.fonts.size(), bake.fonts.size());
        EXPECT_EQ(together.Fonts.Size, static_cast<int>(bake.fonts.size()));
        EXPECT_EQ(all.height, together.TexHeight);
        for (std::size_t i = 0; i < bake.fonts.size(); ++i) {
            const auto& [id, font] = all.fonts[i];
            SCOPED_TRACE(id.family + " " + std::to_string(id.size));
            EXPECT_EQ(id.size, bake.fonts[i].size);
            EXPECT_EQ(id.family, bake.fonts[i].family);
            EXPECT_EQ(font->ContainerAtlas, &together);
            ASSERT_NE(font->ConfigData, nullptr);
            EXPECT_EQ(font->ConfigData->DstFont, font);
            FontBake one;
            one.fonts = {id};
            one.pixels_per_point = pixels_per_point;
            ImFontAtlas alone;
            ASSERT_EQ(bake_fonts(alone, set, one, 4096).fonts.size(), 1u);
            for (ImWchar c : {ImWchar('W'), ImWchar('g'), ImWchar(0x00E9), ImWchar(0x2714)}) {
                const ImFontGlyph* a = font->FindGlyphNoFallback(c);
                const ImFontGlyph* b = alone.Fonts[0]->FindGlyphNoFallback(c);
                ASSERT_EQ(a == nullptr, b == nullptr) << c;
                if (!a) continue;
                EXPECT_EQ(a->AdvanceX, b->AdvanceX) << c;
                EXPECT_EQ(a->X0, b->X0) << c;
                EXPECT_EQ(a->Y1, b->Y1) << c;
                EXPECT_EQ(glyph_pixels(together, *a), glyph_pixels(alone, *b)) << c;
            }
        }
        // The white pixel and the mouse cursors are those of the first part, still white.
        const int wx = static_cast<int>(together.TexUvWhitePixel.x * static_cast<float>(together.TexWidth));
        const int wy = static_cast<int>(together.TexUvWhitePixel.y * static_cast<float>(together.TexHeight));
        EXPECT_EQ(together.TexPixelsAlpha8[wy * together.TexWidth + wx], 255);
        ImVec2 offset, size, border[2], fill[2];
        EXPECT_TRUE(together.GetMouseCursorTexData(ImGuiMouseCursor_Arrow, &offset, &size, border, fill));
    }
}

// Every character of the first frames' atlas, baked from the built-in faces, draws and
// measures as in the full atlas baked from the system's set: the first frame is drawn as it
// would be with all the fonts, and the full atlas changes nothing of it once it is in.
TEST(FontAtlas, TheFirstFramesAtlasDrawsAsTheFullOne) {
    const FontSet full_set = add_system_fallback_fonts(InterfaceFontKind::General);
    for (float pixels_per_point : {1.0f, 2.0f}) {
        SCOPED_TRACE(pixels_per_point);
        FontBake first = first_font_bake("en");
        first.pixels_per_point = pixels_per_point;
        FontBake full = first;
        full.ranges = BakeRanges::Base;
        ImFontAtlas first_atlas, full_atlas;
        const BakedFonts a = bake_fonts(first_atlas, register_fonts(), first, 8192);
        const BakedFonts b = bake_fonts(full_atlas, full_set, full, 8192);
        ASSERT_EQ(a.fonts.size(), first.fonts.size());
        ASSERT_EQ(b.fonts.size(), first.fonts.size());
        EXPECT_LT(a.width * a.height, b.width * b.height);
        for (std::size_t i = 0; i < a.fonts.size(); ++i) {
            const ImFont* x = a.fonts[i].second;
            const ImFont* y = b.fonts[i].second;
            SCOPED_TRACE(a.fonts[i].first.family + " " + std::to_string(a.fonts[i].first.size));
            EXPECT_EQ(x->FontSize, y->FontSize);
            EXPECT_EQ(x->Ascent, y->Ascent);
            EXPECT_EQ(x->Descent, y->Descent);
            EXPECT_EQ(x->EllipsisChar, y->EllipsisChar);
            int compared = 0;
            for (const ImFontGlyph& g : x->Glyphs) {
                const ImFontGlyph* h = y->FindGlyphNoFallback(static_cast<ImWchar>(g.Codepoint));
                ASSERT_NE(h, nullptr) << g.Codepoint;
                EXPECT_EQ(g.AdvanceX, h->AdvanceX) << g.Codepoint;
                EXPECT_EQ(g.X0, h->X0) << g.Codepoint;
                EXPECT_EQ(g.Y0, h->Y0) << g.Codepoint;
                EXPECT_EQ(g.X1, h->X1) << g.Codepoint;
                EXPECT_EQ(g.Y1, h->Y1) << g.Codepoint;
                EXPECT_EQ(glyph_pixels(first_atlas, g), glyph_pixels(full_atlas, *h)) << g.Codepoint;
                ++compared;
            }
            EXPECT_GE(compared, 190);
        }
    }
}

TEST(FontAtlas, TheLightAppearanceRaisesGlyphCoverageByTheGamma) {
    const FontSet set = register_fonts();
    FontBake bake;
    bake.fonts = {{13, "proportional"}};
    ImFontAtlas plain_atlas, light_atlas;
    bake_fonts(plain_atlas, set, bake, 4096);
    bake.light_gamma = true;
    bake_fonts(light_atlas, set, bake, 4096);
    ASSERT_EQ(plain_atlas.TexWidth, light_atlas.TexWidth);
    ASSERT_EQ(plain_atlas.TexHeight, light_atlas.TexHeight);
    const ImFontGlyph* g = plain_atlas.Fonts[0]->FindGlyph('W');
    const int x0 = static_cast<int>(std::lround(g->U0 * plain_atlas.TexWidth)), x1 = static_cast<int>(std::lround(g->U1 * plain_atlas.TexWidth));
    const int y0 = static_cast<int>(std::lround(g->V0 * plain_atlas.TexHeight)), y1 = static_cast<int>(std::lround(g->V1 * plain_atlas.TexHeight));
    int partial = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int i = y * plain_atlas.TexWidth + x;
            const int c = plain_atlas.TexPixelsAlpha8[i];
            const int expected = static_cast<int>(std::lround(255.0 * std::pow(c / 255.0, 0.75)));
            EXPECT_EQ(light_atlas.TexPixelsAlpha8[i], expected);
            partial += c > 0 && c < 255;
        }
    EXPECT_GT(partial, 0);
}

TEST(FontAtlas, TheDarkAppearanceKeepsCoverageAndAThemeChangeBakesAgain) {
    Fixture f;
    f.frames();
    EXPECT_TRUE(f.fonts.wanted().light_gamma);  // light before any theme is applied
    const int builds = f.h.font_atlas_rebuilds();
    apply_theme(f.h.ui(), true);
    f.frames();
    EXPECT_FALSE(f.fonts.wanted().light_gamma);
    EXPECT_EQ(f.h.font_atlas_rebuilds(), builds + 1);
}

// A page's font program offered for edited text becomes a family of its own, baked with
// only the characters the page shows; the interface's faces fill in the rest, and a
// later page's offer takes the earlier one's place.
TEST(FontAtlas, ADocumentsFontsAreBakedWithTheCharactersTheyShow) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::optional<FontData> file = read_font_file(dejavu, U'Q', 16u << 20);
    ASSERT_TRUE(file) << dejavu;
    const std::set<char32_t> shown{U'Q', U'u', U'a'};
    EXPECT_TRUE(document_face_draws(*file->bytes, shown));
    const base::ByteVec garbage(4096, 0x41);
    EXPECT_FALSE(document_face_draws(garbage, shown));

    Fixture f;
    f.frames();
    DocumentFontOffer offer;
    offer.faces.push_back(FontFace{"pdf-source-0", *file->bytes, 0, false, file->bytes});
    offer.families.push_back(FontFamily{"pdf-source-0", {"pdf-source-0"}});
    offer.glyphs = shown;
    offer_document_fonts(f.h.ui(), offer);
    EXPECT_NEAR(document_font_em_height(f.h.ui(), "pdf-source-0"), 1.164, 0.01);
    EXPECT_EQ(document_font_em_height(f.h.ui(), "proportional"), 1);
    f.frames([](Context& ctx) { ctx.font_for({20, "pdf-source-0"}); }, 4);

    const FontFamily* family = f.fonts.font_set()->family("pdf-source-0");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->faces.front(), "pdf-source-0");
    EXPECT_EQ(family->faces.at(1), "Inter");
    ImFont* font = f.h.ui().font_for({20, "pdf-source-0"});
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->FontSize, 20);
    EXPECT_STREQ(font->ConfigData->Name, "pdf-source-0 20");
    // 'a' is the document's; 'z', not on the page, is the interface's own.
    const ImFontGlyph* a = font->FindGlyphNoFallback(U'a');
    const ImFontGlyph* z = font->FindGlyphNoFallback(U'z');
    ASSERT_TRUE(a && z);
    ImFont* inter = f.h.ui().font_for({20, "proportional"});
    EXPECT_NE(a->AdvanceX, inter->FindGlyphNoFallback(U'a')->AdvanceX);
    EXPECT_EQ(z->AdvanceX, inter->FindGlyphNoFallback(U'z')->AdvanceX);

    DocumentFontOffer next;
    next.faces.push_back(FontFace{"pdf-source-1", *file->bytes, 0, false, file->bytes});
    next.families.push_back(FontFamily{"pdf-source-1", {"pdf-source-1"}});
    next.glyphs = shown;
    offer_document_fonts(f.h.ui(), next);
    f.frames();
    EXPECT_EQ(f.fonts.font_set()->family("pdf-source-0"), nullptr);
    EXPECT_EQ(f.fonts.font_set()->face("pdf-source-0"), nullptr);
    EXPECT_NE(f.fonts.font_set()->family("pdf-source-1"), nullptr);
}

// Editing a paragraph again offers the page's fonts again, read anew from the changed
// document: the same program under the same name changes nothing, and a changed one is
// baked at the sizes its family is drawn at while the fonts in use go on drawing it, so
// the edited text never shows in the interface's face meanwhile.
TEST(FontAtlas, ThePageFontsOfferedAgainKeepTheirFamilysSizes) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::optional<FontData> file = read_font_file(dejavu, U'Q', 16u << 20);
    ASSERT_TRUE(file) << dejavu;
    const auto offer_of = [&](std::set<char32_t> glyphs) {
        // Each offer holds its own copy of the program, as a new read of the page gives.
        auto bytes = std::make_shared<const base::ByteVec>(file->bytes->begin(), file->bytes->end());
        DocumentFontOffer offer;
        offer.faces.push_back(FontFace{"pdf-source-0", base::ByteView(*bytes), 0, false, bytes});
        offer.families.push_back(FontFamily{"pdf-source-0", {"pdf-source-0"}});
        offer.glyphs = std::move(glyphs);
        return offer;
    };
    std::vector<std::string> drawn;
    const auto draw = [&](Context& ctx) {
        ImFont* font = ctx.font_for({20, "pdf-source-0"});
        drawn.push_back(font && font->ConfigData ? font->ConfigData->Name : "");
    };
    Fixture f;
    f.frames();
    offer_document_fonts(f.h.ui(), offer_of({U'Q', U'u', U'a'}));
    f.frames(draw, 4);
    ASSERT_EQ(drawn.back(), "pdf-source-0 20");
    const std::size_t builds = f.fonts.builds_requested();

    drawn.clear();
    offer_document_fonts(f.h.ui(), offer_of({U'Q', U'u', U'a'}));
    f.frames(draw, 4);
    EXPECT_EQ(f.fonts.builds_requested(), builds) << "the same fonts offered again";
    EXPECT_EQ(drawn, std::vector<std::string>(4, "pdf-source-0 20"));

    drawn.clear();
    offer_document_fonts(f.h.ui(), offer_of({U'Q', U'u', U'a', U'g', U'i', U'n'}));
    f.frames(draw, 4);
    EXPECT_EQ(f.fonts.builds_requested(), builds + 1) << "one bake, with the family's size";
    EXPECT_EQ(drawn, std::vector<std::string>(4, "pdf-source-0 20"));
    ImFont* font = f.h.ui().font_for({20, "pdf-source-0"});
    ASSERT_NE(font, nullptr);
    ImFont* inter = f.h.ui().font_for({20, "proportional"});
    EXPECT_NE(font->FindGlyphNoFallback(U'g')->AdvanceX, inter->FindGlyphNoFallback(U'g')->AdvanceX)
        << "'g' is the page's now";
}

}  // namespace
}  // namespace zantorel::gui
