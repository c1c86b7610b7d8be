// Request kinds, keys and sizes.
#include <gtest/gtest.h>

#include <limits>

#include "zantorel/gui/canvas/requests.hpp"

namespace zantorel::gui::canvas {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(Keys, FloatsBecomeKeysWithSaturationAndNanAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float scale;
        std::uint64_t key;
    } cases[] = {{1.0f, 65536},        {1.5f, 98304},   {0.5f / 65536, 1},  {0.49f / 65536, 0},
                 {-3.0f, 0},           {-inf, 0},       {inf, kMax},        {std::numeric_limits<float>::quiet_NaN(), 0},
                 {3.0e38f, kMax},      {2.8e14f, 18350080508953624576ull}};
    for (const auto& c : cases) EXPECT_EQ(scale_key(c.scale), c.key) << c.scale;
    EXPECT_EQ(saturating_round(18446744073709551616.0), kMax);
    EXPECT_EQ(saturating_round(18446744073709549568.0), 18446744073709549568ull);
    EXPECT_EQ(saturating_round(2.5), 3u);
    EXPECT_EQ(print_preview_request(0, inf).key, kMax);
    EXPECT_EQ(print_preview_request(0, 1.0f).key, (std::uint64_t{1} << 60) | 65536);
}

TEST(Kinds, ByTextFlagAndKeyBits) {
    EXPECT_EQ(request_kind(text_request(3)), RequestKind::Text);
    EXPECT_EQ(text_request(3).key, std::uint64_t{1} << 62);
    EXPECT_EQ(request_kind(thumbnail_request(3, 0.5f)), RequestKind::Thumbnail);
    EXPECT_EQ(request_kind(print_preview_request(3, 0.5f)), RequestKind::PrintPreview);
    EXPECT_EQ(request_kind(page_request(3, kGridCardKey, 0.5f, std::nullopt, true)), RequestKind::GridCard);
    EXPECT_EQ(request_kind(page_request(3, 7, 0.5f, Tile{0, 0, 8, 8}, false)), RequestKind::Tile);
    EXPECT_EQ(request_kind(page_request(3, 7, 0.5f, std::nullopt, true)), RequestKind::Page);
    // Requests compare by every field, the scale by its bits.
    EXPECT_EQ(page_request(1, 2, 0.5f, std::nullopt, false), page_request(1, 2, 0.5f, std::nullopt, false));
    EXPECT_FALSE(page_request(1, 2, 0.5f, std::nullopt, false) == page_request(1, 2, 0.5f, std::nullopt, true));
    EXPECT_FALSE(page_request(1, 0, 0.0f, std::nullopt, false) == page_request(1, 0, -0.0f, std::nullopt, false));
    EXPECT_EQ(raster_bytes(480, 622), 1'194'240u);
    EXPECT_EQ(raster_bytes(std::uint64_t{1} << 31, std::uint64_t{1} << 31), kMax);
}

}  // namespace
}  // namespace zantorel::gui::canvas
