#include <gtest/gtest.h>

#include <cmath>

#include "fake_interpreter.hpp"
#include "zantorel/render/page_renderer.hpp"
#include "zantorel/render/raster.hpp"
#include "zantorel/fonts/builtin.hpp"

using namespace zantorel;
using namespace zantorel::render;
using fakes::FakeInterpreter;

TEST(SizeRule, ExtentsAndScaleCaps) {
    EXPECT_EQ(pixel_extent(612.0f, 1.0f), 612u);
    EXPECT_EQ(pixel_extent(612.004f, 1.0f), 612u);
    EXPECT_EQ(pixel_extent(612.02f, 1.0f), 613u);
    EXPECT_EQ(pixel_extent(0.0f, 1.0f), 1u);
    EXPECT_EQ(pixel_extent(1e30f, 1e30f), 1u);  // not finite
    EXPECT_EQ(pixel_extent(1e20f, 1.0f), 4294967295u);

    struct Case {
        float w, h, s, expect_scale;
        std::uint32_t pw, ph;
    };
    const Case cases[] = {
        {612, 792, 1.0f, 1.0f, 612, 792},
        {612, 792, 20.0f, 8192.0f / 792.0f, 6331, 8192},
        {100, 100, 100.0f, 80.0f, 8000, 8000},
    };
    for (const auto& c : cases) {
        float e = raster_scale_limit(c.w, c.h, c.s);
        EXPECT_NEAR(e, c.expect_scale, 1e-4);
        auto px = page_pixel_size(c.w, c.h, e);
        EXPECT_EQ(px.width, c.pw);
        EXPECT_EQ(px.height, c.ph);
    }
    EXPECT_NEAR(raster_scale_limit(612, 792, std::nanf("")), 8192.0f / 792.0f, 1e-4);
    EXPECT_NEAR(raster_scale_limit(612, 792, -1.0f), 8192.0f / 792.0f, 1e-4);
}

TEST(FloatText, ShortestPlainDecimal) {
    EXPECT_EQ(float_text(0.0f), "0");
    EXPECT_EQ(float_text(612.5f), "612.5");
    EXPECT_EQ(float_text(0.4f), "0.4");
    EXPECT_EQ(float_text(1e10f), "10000000000");
}

namespace {

struct Env {
    std::shared_ptr<FakeInterpreter> fake = std::make_shared<FakeInterpreter>();
};

RasterRequest req(std::uint64_t page, float scale = 1.0f, std::optional<Tile> tile = std::nullopt) {
    RasterRequest r;
    r.page = page;
    r.scale = scale;
    r.tile = tile;
    return r;
}

DrawOutcome draw(FakeInterpreter& fake, const RasterRequest& r, bool strict = false,
                 std::optional<ReadingParams> reading = std::nullopt) {
    auto doc = *parse_for_rendering(fake, {}, nullptr);
    auto ctx = doc->new_drawing_context();
    return render_page_pixels(*doc, *ctx, interpreter_settings(fake, {}), strict, reading, r);
}

std::string error_of(const DrawOutcome& o) {
    auto* f = std::get_if<DrawFailure>(&o);
    return f ? f->message : std::string();
}

}  // namespace

TEST(RenderPagePixels, FailuresAndLimits) {
    Env env;
    auto& fake = *env.fake;
    fake.pages = 3;
    EXPECT_EQ(error_of(draw(fake, req(3))), "page 4 does not exist");

    fake.size = {0.0f, 0.0f};
    EXPECT_EQ(error_of(draw(fake, req(0))), "page 1 has an empty or invalid page box (0\u00d70 pt)");
    fake.size = {0.4f, 100.0f};
    EXPECT_EQ(error_of(draw(fake, req(0))), "page 1 has an empty or invalid page box (0.4\u00d7100 pt)");
    fake.size = {0.5f, 100.0f};
    auto ok = draw(fake, req(0));
    ASSERT_TRUE(std::holds_alternative<Raster>(ok));
    EXPECT_EQ(std::get<Raster>(ok).width, 1u);

    fake.size = {612.0f, 792.0f};
    for (float s : {0.0f, -1.0f, 20.0f}) {
        auto o = draw(fake, req(0, s), true);
        EXPECT_NE(error_of(o).find("exceeds renderer limits (maximum scale"), std::string::npos) << s;
        EXPECT_FALSE(crashed(o));
    }
    EXPECT_EQ(error_of(draw(fake, req(1, 0.0f), true)),
              "requested page 2 raster scale 0 exceeds renderer limits (maximum scale 10.343434)");

    // Tiles: width 0 draws 1 wide, 5000 draws 4096 wide; the scale is clamped, not capped.
    auto t0 = draw(fake, req(0, 1000.0f, Tile{7, 0, 0, 10}));
    ASSERT_TRUE(std::holds_alternative<Raster>(t0));
    EXPECT_EQ(std::get<Raster>(t0).width, 1u);
    EXPECT_EQ(std::get<Raster>(t0).pixels[2], 7);  // offset handed to the renderer
    auto t1 = draw(fake, req(0, 1.0f, Tile{0, 0, 5000, 3}));
    EXPECT_EQ(std::get<Raster>(t1).width, 4096u);
    EXPECT_EQ(std::get<Raster>(t1).height, 3u);
}

TEST(RenderPagePixels, CrashGuardAndTextRequests) {
    Env env;
    env.fake->crash_pages = {1};
    auto o = draw(*env.fake, req(1));
    EXPECT_TRUE(crashed(o));
    EXPECT_EQ(error_of(o), "renderer crashed on page 2: boom");

    auto t = req(1);
    t.kind = RequestKind::Text;
    o = draw(*env.fake, t);
    EXPECT_TRUE(crashed(o));
    EXPECT_EQ(error_of(o), "text extraction crashed on page 2: text boom");
    t.page = 0;
    o = draw(*env.fake, t);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const PageText>>(o));
    EXPECT_EQ(std::get<std::shared_ptr<const PageText>>(o)->glyphs.at(0).text, "p0");
    t.page = 99;
    EXPECT_EQ(error_of(draw(*env.fake, t)), "page 100 does not exist");

    EXPECT_EQ(crash_message(std::make_exception_ptr(42)), "unknown panic");
    EXPECT_EQ(crash_message(std::make_exception_ptr(std::string("text"))), "text");
}

TEST(InterpreterSettings, WarningsAndFontSubstitution) {
    auto list = std::make_shared<WarningList>();
    InterpreterSettings s = with_warning_record({}, list);
    s.warning_callback(0);
    EXPECT_TRUE(list->take().empty());
    s.warning_callback(kWarningKindFont);
    s.warning_callback(kWarningKindFont);
    EXPECT_EQ(list->take().size(), 1u);
    EXPECT_TRUE(list->take().empty());

    // A Japanese gothic font is drawn with a built-in Japanese face when the build has one;
    // otherwise, and for the standard 14 fonts always, the interpreter's own resolver answers.
    int asked = 0;
    auto resolver = substitution_resolver([&](const FontQuery&) -> std::optional<FontSource> {
        ++asked;
        return std::nullopt;
    });
    FontQuery q;
    q.name = "KozGoPr6N-Bold";
    q.weight = 700;
    auto faces = zantorel::fonts::japanese_font_faces();
    auto gothic = resolver(q);
    EXPECT_EQ(gothic.has_value(), !faces.empty());
    if (gothic) {
        bool from_builtin_set = false;
        for (const auto& f : faces) from_builtin_set |= f.face.bytes.same_buffer(gothic->data);
        EXPECT_TRUE(from_builtin_set);
    }
    q.standard = true;
    EXPECT_FALSE(resolver(q).has_value());
    EXPECT_EQ(asked, faces.empty() ? 2 : 1);
}

TEST(PageRenderer, RecoversAfterCrashAndHonoursThumbnailKey) {
    auto fake = std::make_shared<FakeInterpreter>();
    fake->crash_pages = {2};
    RenderConfig config;
    config.reading = ReadingParams{{255, 255, 255}, {0, 0, 0}, false, true};
    PageRenderer renderer(fake, {}, config);
    EXPECT_EQ(fake->opens.load(), 1);

    auto crash = renderer.render_page(req(2));
    EXPECT_EQ(crash.error, "renderer crashed on page 3: boom");
    EXPECT_EQ(fake->opens.load(), 2);  // parsed again
    auto missing = renderer.render_page(req(10));
    EXPECT_EQ(missing.error, "page 11 does not exist");

    auto dark = renderer.render_page(req(0));
    ASSERT_FALSE(dark.error) << *dark.error;
    EXPECT_EQ(dark.pixels[1], 0);  // drawn over the reading background
    EXPECT_EQ(dark.warnings.size(), 1u);
    auto thumb = req(0);
    thumb.key = kKeyNoReadingColours | 5;
    auto white = renderer.render_page(thumb);
    EXPECT_EQ(white.pixels[1], 255);
    EXPECT_EQ(white.request, thumb);

    fake->open_fails = true;
    PageRenderer broken(fake, {}, {});
    EXPECT_EQ(broken.render_page(req(0)).error, "the document could not be parsed");
}
