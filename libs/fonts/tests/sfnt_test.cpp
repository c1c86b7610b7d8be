#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

#include "sfnt.hpp"
#include "sfnt_builder.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zd = zantorel::fonts::detail;
using namespace zt_test;

namespace {

// The Unicode map of a font as fontTools reads it (getBestCmap, glyph ids).
std::optional<std::map<char32_t, std::uint32_t>> fonttools_cmap(const std::string& path) {
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom fontTools.ttLib import TTFont\n"
                      "f = TTFont(sys.argv[1], lazy=True)\nfor c, g in sorted(f.getBestCmap().items()):\n"
                      "    print(c, f.getGlyphID(g))\" '" + path + "' 2>/dev/null";
    const std::optional<std::string> listed = zantorel::testing::tool_output(cmd);
    if (!listed) return std::nullopt;
    std::map<char32_t, std::uint32_t> out;
    std::istringstream lines(*listed);
    unsigned long c = 0, g = 0;
    while (lines >> c >> g) out[char32_t(c)] = std::uint32_t(g);
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

TEST(SfntReader, UnicodeMapAgreesWithFontTools) {
    for (std::string path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansMath-Regular.ttf",
                             "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}) {
        SCOPED_TRACE(path);
        auto bytes = zantorel::base::read_file(path);
        if (!bytes) continue;
        auto expected = fonttools_cmap(path);
        if (!expected) GTEST_SKIP() << "python3-fonttools is not available";
        std::erase_if(*expected, [](auto& e) { return e.second == 0; });
        auto font = zd::Sfnt::open(*bytes);
        ASSERT_TRUE(font);
        auto cmap = font->unicode_cmap();
        std::map<char32_t, std::uint32_t> got;
        cmap.for_each([&](char32_t c, std::uint32_t g) {
            got[c] = g;
            return true;
        });
        EXPECT_EQ(got, *expected);
        for (auto [c, g] : *expected) ASSERT_EQ(cmap.lookup(c), g) << std::hex << std::uint32_t(c);
        EXPECT_EQ(cmap.lookup(0x10FFFD), 0u);
    }
}

TEST(SfntReader, HostileTablesStayInBounds) {
    Bytes font = read_fixture("mini.ttf");
    // Overlapping format 12 groups are read once each, in ascending order.
    auto f = SfntFile::parse(font);
    f.set("cmap", cmap12({{0x41, 0x10FFFF, 2}, {0x41, 0x10FFFF, 2}, {0x30, 0x50, 1}}));
    Bytes overlapping = f.build();
    auto sfnt = zd::Sfnt::open(overlapping);
    ASSERT_TRUE(sfnt);
    std::size_t count = 0;
    char32_t last = 0;
    bool ascending = true;
    sfnt->unicode_cmap().for_each([&](char32_t c, std::uint32_t) {
        ascending = ascending && (count == 0 || c > last);
        last = c;
        ++count;
        return true;
    });
    EXPECT_TRUE(ascending);
    EXPECT_EQ(count, 0x10FFFFu - 0x41 + 1 - 2048);  // surrogates skipped

    // A cmap subtable whose length runs past the table is cut at the table's end.
    auto g = SfntFile::parse(font);
    Bytes cmap = cmap12({{0x41, 0x42, 2}});
    set16(cmap, 12 + 4, 0x7FFF);  // length high half
    g.set("cmap", cmap);
    Bytes cut = g.build();
    auto cut_font = zd::Sfnt::open(cut);
    ASSERT_TRUE(cut_font);
    EXPECT_EQ(cut_font->unicode_cmap().lookup(0x42), 3u);

    // Name records pointing outside the table are skipped.
    auto h = SfntFile::parse(font);
    Bytes names = name_table({{1, "Family"}});
    set16(names, 6 + 10, 0x7000);
    h.set("name", names);
    Bytes bad_names = h.build();
    EXPECT_TRUE(zd::Sfnt::open(bad_names)->names(1).empty());
}
