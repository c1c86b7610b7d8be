#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zantorel/base/regex.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/fonts/cmap.hpp"

namespace zantorel::fonts {
namespace {

using K = CmapToken::Kind;

std::vector<CmapToken> tokens_of(std::string_view text) {
    CmapLexer lexer(base::as_bytes(text));
    std::vector<CmapToken> out;
    while (true) {
        auto t = lexer.next_token();
        bool end = t.is(K::End);
        out.push_back(std::move(t));
        if (end) break;
    }
    return out;
}

std::string describe(const CmapToken& t) {
    switch (t.kind) {
        case K::Word: return "W:" + std::string(base::as_chars(t.word));
        case K::HexString: {
            std::string s = "H:";
            char buf[4];
            for (auto b : t.bytes) std::snprintf(buf, sizeof buf, "%02X", b), s += buf;
            return s;
        }
        case K::ArrayStart: return "[";
        case K::ArrayEnd: return "]";
        case K::Invalid: return "INVALID";
        case K::End: return "END";
    }
    return "?";
}

std::string describe_all(std::string_view text) {
    std::string s;
    for (const auto& t : tokens_of(text)) s += describe(t) + " ";
    return s;
}

TEST(CmapLexer, Tokens) {
    struct Case {
        const char* input;
        const char* tokens;
    };
    const Case cases[] = {
        {"<0041>", "H:0041 END "},
        {"<041>", "INVALID END "},
        {"<>", "INVALID END "},
        {"<00G1>", "INVALID END "},
        {"<00 41>", "H:0041 END "},
        {"<0041", "INVALID END "},
        {"<a0fF>", "H:A0FF END "},
        {"(abc)", "W:(abc) END "},
        {"(a(b)c\\)d) x", "W:(a(b)c\\)d) W:x END "},
        {"(abc", "W:(abc END "},
        {"/Name/Other", "W:/Name W:/Other END "},
        {"1 begincidchar", "W:1 W:begincidchar END "},
        {"{ ) }", "W:{ W:) W:} END "},
        {"<< /A 1 >>", "W:<< W:/A W:1 W:>> END "},
        {"a>b", "W:a W:> W:b END "},
        {"[<01>]", "[ H:01 ] END "},
        {"% beginbfchar <01> <02>\nx", "W:x END "},
        {"%only a comment", "END "},
        {"", "END "},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_all(c.input), c.tokens) << c.input;
    EXPECT_EQ(describe_all(std::string_view("a\0b\fc", 5)), "W:a W:b W:c END ");
}

TEST(CmapNumbers, CidsAndCodes) {
    struct Case {
        const char* word;
        std::optional<std::uint32_t> cid;
    };
    const Case cases[] = {{"70000", 70000u}, {"+5", 5u},          {"4294967295", 4294967295u},
                          {"-1", std::nullopt}, {"4294967296", std::nullopt}, {"1.5", std::nullopt},
                          {"+", std::nullopt},  {"1a", std::nullopt},         {"(12)", std::nullopt}};
    for (const auto& c : cases) {
        auto toks = tokens_of(c.word);
        EXPECT_EQ(token_to_u32(toks[0]), c.cid) << c.word;
    }
    EXPECT_EQ(token_to_u32(tokens_of("<12>")[0]), std::nullopt);
    const std::uint8_t five[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(cmap_code_value(five), 0x02030405u);
}

TEST(EncodingCmap, SectionsAndEntries) {
    auto cmap = read_encoding_cmap(base::as_bytes(
        "%!PS begincodespacerange\n"
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "2 begincodespacerange <00> <80> <00> <FFFF> <8140> <9FFC> endcodespacerange\n"
        "3 begincidchar <0003> 70000 <0004> -1 <0005> 4294967296 <0006> 1.5 (x) 9 <0007> +8 endcidchar\n"
        "2 begincidrange <0010> <0020> 100 <0030> <0020> 5 <0040> <0041> nope endcidrange\n"
        "beginbfchar <01> <0041> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n"));
    ASSERT_EQ(cmap.codespace_ranges.size(), 2u);
    EXPECT_EQ(cmap.codespace_ranges[0], (CodespaceRange{{0x00}, 1, {0x80}}));
    EXPECT_EQ(cmap.codespace_ranges[1], (CodespaceRange{{0x81, 0x40}, 2, {0x9F, 0xFC}}));
    ASSERT_EQ(cmap.cid_ranges.size(), 4u);
    EXPECT_EQ(cmap.cid_ranges[0], (CidRange{3, 3, 70000}));
    EXPECT_EQ(cmap.cid_ranges[1], (CidRange{7, 7, 8}));
    EXPECT_EQ(cmap.cid_ranges[2], (CidRange{0x10, 0x20, 100}));
    EXPECT_EQ(cmap.cid_ranges[3], (CidRange{0x30, 0x20, 5}));  // taken, never matches
    EXPECT_FALSE(cmap.cid_ranges[3].contains(0x25));
    EXPECT_EQ(cmap.cid_ranges[2].cid_of(0x15), 105u);
    EXPECT_EQ((CidRange{0, 10, 4294967290u}).cid_of(9), 4294967295u);
    const std::uint8_t inside[] = {0x90, 0x50}, outside[] = {0x90, 0x30};
    EXPECT_TRUE(cmap.codespace_ranges[1].contains(inside));
    EXPECT_FALSE(cmap.codespace_ranges[1].contains(outside));
}

TEST(EncodingCmap, RangeLimit) {
    std::string text = "begincidrange\n";
    for (int i = 0; i < 65537; ++i) text += "<0000> <0001> " + std::to_string(i) + "\n";
    text += "endcidrange begincodespacerange\n";
    for (int i = 0; i < 65537; ++i) text += "<00> <FF>\n";
    text += "endcodespacerange";
    auto cmap = read_encoding_cmap(base::as_bytes(text));
    ASSERT_EQ(cmap.cid_ranges.size(), 65536u);
    EXPECT_EQ(cmap.cid_ranges.back().first_cid, 65535u);
    EXPECT_EQ(cmap.codespace_ranges.size(), 65536u);
}

struct ToUnicodeCase {
    const char* cmap;
    std::vector<std::pair<std::uint32_t, std::optional<std::u32string>>> expect;
};

TEST(ToUnicodeCmap, Entries) {
    const ToUnicodeCase cases[] = {
        {"beginbfrange <0000> <0005> <0041> endbfrange", {{0, U"A"}, {5, U"F"}, {6, std::nullopt}}},
        {"beginbfrange <0000> <0000> <0041> endbfrange", {{0, U"A"}}},
        {"beginbfrange <0000> <FFFF> <0041> endbfrange", {{0xFFFF, std::u32string(1, char32_t(0x40))}}},
        {"beginbfrange <000000> <010000> <0041> endbfrange", {{0, std::nullopt}, {5, std::nullopt}}},
        {"beginbfrange <0005> <0001> <0041> endbfrange", {{1, std::nullopt}, {5, std::nullopt}}},
        {"beginbfrange <0010> <0012> [<0041> <0042> <0043> <0044>] endbfrange",
         {{0x10, U"A"}, {0x11, U"B"}, {0x12, U"C"}, {0x13, std::nullopt}}},
        {"beginbfrange <0010> <0012> [<0041> (x) <0043>] endbfrange",
         {{0x10, U"A"}, {0x11, std::nullopt}, {0x12, U"C"}}},
        {"beginbfrange <0010> <0011> [<0041> [<0042>] <0043>] <0020> <0020> <0061> endbfrange",
         {{0x10, U"A"}, {0x11, std::nullopt}, {0x20, std::nullopt}}},  // nesting is not tracked
        // A word as low ends the section; the entries after it are not read.
        {"beginbfrange <0001> <0001> <0041> foo <0002> <0041> <0003> <0003> <0043> endbfrange",
         {{1, U"A"}, {3, std::nullopt}}},
        // A section reopened after the broken one is read again.
        {"beginbfrange x endbfrange beginbfrange <0003> <0003> <0043> endbfrange", {{3, U"C"}}},
        // Invalid and word destinations are passed over.
        {"beginbfrange <0001> <0002> <041> <0003> <0004> foo <0005> <0006> <0061> endbfrange",
         {{1, std::nullopt}, {3, std::nullopt}, {5, U"a"}}},
        {"beginbfchar <01> <0041> (a) <0042> <02> <0043> endbfchar", {{1, U"A"}, {2, U"C"}}},
        {"beginbfchar <01> <0041> <02> endbfchar <03> <0043>", {{1, U"A"}, {2, std::nullopt}, {3, std::nullopt}}},
        {"beginbfchar <01> <0041> <01> <0042> endbfchar", {{1, U"B"}}},
        {"beginbfchar <01> <D83D> <02> <D83DDE00> <03> <004100> endbfchar",
         {{1, U"\uFFFD"}, {2, U"\U0001F600"}, {3, std::u32string(U"A") + U'\0'}}},
        {"% beginbfchar <01> <0041> endbfchar", {{1, std::nullopt}}},
        {"begincodespacerange <00> <FF> endcodespacerange begincidchar <01> 5 endcidchar", {{1, std::nullopt}}},
        {"beginbfchar <01> <0041", {{1, std::nullopt}}},
        {"beginbfrange <0001> <0003> [<0041> <0042>", {{1, U"A"}, {2, U"B"}}},
    };
    for (const auto& c : cases) {
        UnicodeMap map;
        read_to_unicode_cmap(base::as_bytes(c.cmap), map);
        map.build_index();
        for (const auto& [code, text] : c.expect) EXPECT_EQ(map.lookup(code), text) << c.cmap << " code " << code;
    }
}

TEST(ToUnicodeCmap, BudgetStopsReading) {
    {
        // With one unit left a run is refused and reading stops, though a single would fit.
        UnicodeMap map;
        map.budget = 1;
        read_to_unicode_cmap(base::as_bytes("beginbfrange <01> <02> <0041> endbfrange beginbfchar <05> <0041> endbfchar"),
                             map);
        EXPECT_TRUE(map.runs.empty());
        EXPECT_TRUE(map.singles.empty());
    }
    {
        // 1,048,576 units: a full run of singles fills it, and later entries are dropped.
        std::string text = "beginbfrange <000000> <00FFFF> [";
        for (int i = 0; i < 65536; ++i) text += "<0041>";
        text += "] endbfrange beginbfchar";
        for (int i = 0; i < 16 * 65536; ++i) {
            char buf[40];
            std::snprintf(buf, sizeof buf, " <%06X> <0042>", 0x10000 + i);
            text += buf;
        }
        text += " endbfchar";
        UnicodeMap map;
        read_to_unicode_cmap(base::as_bytes(text), map);
        map.build_index();
        EXPECT_EQ(map.singles.size(), 1048576u);
        EXPECT_EQ(map.budget, 0u);
        EXPECT_EQ(map.order, 1048576u);
        EXPECT_EQ(map.lookup(0x10000 + 1048576 - 65536 - 1), U"B");
        EXPECT_EQ(map.lookup(0x10000 + 1048576 - 65536), std::nullopt);
    }
}

// Entries of a real CMap file, read with a plain regular expression.
std::vector<std::vector<std::string>> section_lines(const std::string& text, const std::string& section,
                                                    const std::regex& entry) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.find("begin" + section) != std::string::npos) inside = true;
        else if (line.find("end" + section) != std::string::npos) inside = false;
        else if (inside) {
            std::smatch m;
            if (std::regex_search(line, m, entry)) {
                std::vector<std::string> groups;
                for (std::size_t i = 1; i < m.size(); ++i) groups.push_back(m[i]);
                out.push_back(groups);
            }
        }
    }
    return out;
}

std::optional<std::string> read_text(const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::nullopt;
    return std::string(base::as_chars(*bytes));
}

TEST(RealCmaps, EncodingCmapMatchesItsText) {
    const char* path = "/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H";
    auto text = read_text(path);
    if (!text) GTEST_SKIP() << "poppler-data is not installed";
    auto cmap = read_encoding_cmap(base::as_bytes(*text));
    ASSERT_EQ(cmap.codespace_ranges.size(), 4u);
    EXPECT_EQ(cmap.codespace_ranges[1], (CodespaceRange{{0x81, 0x40}, 2, {0x9F, 0xFC}}));
    auto ranges = section_lines(*text, "cidrange", std::regex("<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*(\\d+)"));
    auto chars = section_lines(*text, "cidchar", std::regex("<([0-9a-fA-F]+)>\\s*(\\d+)"));
    ASSERT_EQ(cmap.cid_ranges.size(), ranges.size() + chars.size());
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(cmap.cid_ranges[0], (CidRange{0x20, 0x7D, 231}));
    // Every range line appears, in order, among the reader's ranges.
    std::size_t at = 0;
    for (const auto& r : ranges) {
        CidRange want{std::uint32_t(std::stoul(r[0], nullptr, 16)), std::uint32_t(std::stoul(r[1], nullptr, 16)),
                      std::uint32_t(std::stoul(r[2]))};
        while (at < cmap.cid_ranges.size() && !(cmap.cid_ranges[at] == want)) ++at;
        ASSERT_LT(at, cmap.cid_ranges.size()) << r[0];
    }
}

TEST(RealCmaps, ToUnicodeCmapMatchesItsText) {
    const char* path = "/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-UCS2";
    auto text = read_text(path);
    if (!text) GTEST_SKIP() << "poppler-data is not installed";
    UnicodeMap map;
    read_to_unicode_cmap(base::as_bytes(*text), map);
    map.build_index();
    auto chars = section_lines(*text, "bfchar", std::regex("^<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]{4})>"));
    auto ranges = section_lines(*text, "bfrange", std::regex("^<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]+)>\\s*<([0-9a-fA-F]{4})>"));
    ASSERT_GT(chars.size(), 1000u);
    EXPECT_EQ(map.singles.size() + map.runs.size(), chars.size() + ranges.size());
    for (const auto& c : chars) {
        auto code = std::uint32_t(std::stoul(c[0], nullptr, 16));
        ASSERT_EQ(map.lookup(code), std::u32string(1, char32_t(std::stoul(c[1], nullptr, 16)))) << c[0];
    }
    for (const auto& r : ranges) {
        auto lo = std::uint32_t(std::stoul(r[0], nullptr, 16)), hi = std::uint32_t(std::stoul(r[1], nullptr, 16));
        auto dst = char32_t(std::stoul(r[2], nullptr, 16));
        ASSERT_EQ(map.lookup(hi), std::u32string(1, char32_t(dst + (hi - lo)))) << r[0];
    }
}

TEST(Cmaps, MalformedInputNeverFails) {
    // Truncations of a real-looking CMap at every position.
    const std::string text =
        "begincodespacerange <00> <FF> <8140> <9FFC> endcodespacerange begincidrange <20> <7e> 1 endcidrange "
        "beginbfrange <01> <05> [<0041> (x <0042>] <06> <09> <D8> endbfrange beginbfchar <0a> <00410042> endbfchar";
    for (std::size_t n = 0; n <= text.size(); ++n) {
        auto view = base::as_bytes(std::string_view(text).substr(0, n));
        auto cmap = read_encoding_cmap(view);
        EXPECT_LE(cmap.codespace_ranges.size(), 2u);
        UnicodeMap map;
        read_to_unicode_cmap(view, map);
        map.build_index();
        for (std::uint32_t c = 0; c < 12; ++c) (void)map.lookup(c);
    }
}

}  // namespace
}  // namespace zantorel::fonts
