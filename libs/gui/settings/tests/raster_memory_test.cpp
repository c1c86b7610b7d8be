// The raster memory record and its JSON form.
#include <gtest/gtest.h>

#include <limits>

#include "zantorel/gui/settings/raster_memory.hpp"

namespace zantorel::gui::settings {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(RasterMemory, SerialisesAllEightKeysInAscendingOrder) {
    RasterMemory m{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(m.serialize().dump(),
              R"({"page_bytes":4,"page_count":3,"pending_requests":8,"thumbnail_bytes":2,"thumbnail_count":1,)"
              R"("thumbnail_demand":7,"tile_bytes":6,"tile_count":5})");
    RasterMemory big;
    big.tile_bytes = kMax;
    EXPECT_EQ(big.serialize()["tile_bytes"].get<std::uint64_t>(), kMax);
    EXPECT_NE(big.serialize().dump().find("18446744073709551615"), std::string::npos);
}

TEST(RasterMemory, TextureBytesAndSumsSaturate) {
    EXPECT_EQ(texture_bytes(4096, 4096), 67'108'864u);
    EXPECT_EQ(texture_bytes(0, 5), 0u);
    // 2^31 x 2^31 pixels is 2^62: the largest size, not 2^64 wrapped to 0.
    EXPECT_EQ(texture_bytes(std::uint64_t{1} << 31, std::uint64_t{1} << 31), kMax);
    EXPECT_EQ(texture_bytes(std::uint64_t{1} << 31, (std::uint64_t{1} << 31) - 1),
              ((std::uint64_t{1} << 62) - (std::uint64_t{1} << 31)) * 4);
    EXPECT_EQ(texture_bytes(kMax, kMax), kMax);
    EXPECT_EQ(add_bytes(kMax - 1, 5), kMax);
    EXPECT_EQ(add_bytes(kMax, 0), kMax);
    EXPECT_EQ(add_bytes(10, 5), 15u);
}

}  // namespace
}  // namespace zantorel::gui::settings
