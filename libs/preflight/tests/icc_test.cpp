#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <tuple>

#include "zantorel/preflight/icc.hpp"

namespace zantorel::preflight {
namespace {

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::string text(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(SrgbProfile, HasTheHeaderAndTagTable) {
    const std::vector<std::uint8_t> p = build_srgb_profile();
    ASSERT_EQ(p.size(), kSrgbProfileSize);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 12),
              (std::vector<std::uint8_t>{0, 0, 9, 0xDC, 0, 0, 0, 0, 2, 0x10, 0, 0}));
    EXPECT_EQ(text(p, 12, 12), "mntrRGB XYZ ");
    EXPECT_EQ(text(p, 36, 4), "acsp");
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 68, p.begin() + 80),
              (std::vector<std::uint8_t>{0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D}));
    for (std::size_t i = 84; i < 128; ++i) EXPECT_EQ(p[i], 0) << i;
    EXPECT_EQ(u32(p, 128), 9u);
    const std::tuple<std::string, std::uint32_t, std::uint32_t> entries[] = {
        {"desc", 240, 106}, {"cprt", 348, 33},  {"wtpt", 384, 20},   {"rXYZ", 404, 20},   {"gXYZ", 424, 20},
        {"bXYZ", 444, 20},  {"rTRC", 464, 2060}, {"gTRC", 464, 2060}, {"bTRC", 464, 2060}};
    for (std::size_t i = 0; i < 9; ++i) {
        const auto& [signature, offset, size] = entries[i];
        EXPECT_EQ(text(p, 132 + 12 * i, 4), signature);
        EXPECT_EQ(u32(p, 136 + 12 * i), offset) << signature;
        EXPECT_EQ(u32(p, 140 + 12 * i), size) << signature;
        EXPECT_EQ(offset % 4, 0u);
    }
    EXPECT_EQ(u32(p, 248), 16u);
    EXPECT_EQ(text(p, 252, 16), std::string("sRGB (Zantorel)") + '\0');
    EXPECT_EQ(text(p, 348, 33), std::string("text\0\0\0\0No copyright, use freely", 32) + '\0');
    EXPECT_EQ(build_srgb_profile(), p);
}

TEST(SrgbProfile, ColorantsAndCurveAreTheSrgbOnes) {
    const std::vector<std::uint8_t> p = build_srgb_profile();
    const std::pair<std::size_t, std::array<std::uint32_t, 3>> xyz[] = {
        {384, {63190, 65536, 54061}}, {404, {28580, 14582, 911}}, {424, {25238, 46983, 6364}}, {444, {9378, 3971, 46799}}};
    for (const auto& [offset, values] : xyz) {
        EXPECT_EQ(text(p, offset, 4), "XYZ ");
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(u32(p, offset + 8 + 4 * i), values[i]) << offset;
    }
    EXPECT_EQ(text(p, 464, 4), "curv");
    EXPECT_EQ(u32(p, 472), 1024u);
    const std::pair<std::size_t, std::uint16_t> curve[] = {{0, 0},    {1, 5},      {2, 10},     {41, 203},
                                                           {42, 208}, {511, 13998}, {512, 14057}, {1023, 65535}};
    for (const auto& [i, value] : curve)
        EXPECT_EQ(std::uint16_t(p[476 + 2 * i] << 8 | p[477 + 2 * i]), value) << i;
    EXPECT_EQ(xyz_tag_data(-1e12, std::nan(""), 1e12),
              (std::vector<std::uint8_t>{'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace zantorel::preflight
