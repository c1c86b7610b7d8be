// Pictures drawn for the interface: SVG text and picture files, on contexts of the
// calling thread.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "zantorel/render/picture.hpp"

using namespace zantorel;
using namespace zantorel::render;

namespace {

// Red on the left half, nothing on the right.
constexpr std::string_view kHalfRed =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="5" height="10" fill="#f00"/></svg>)";

base::ByteVec file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return base::ByteVec(std::istreambuf_iterator<char>(in), {});
}

TEST(Picture, SvgIsScaledToTheAskedSize) {
    const auto rgba = draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {20, 4});
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size(), 20u * 4u * 4u);
    for (int y = 0; y < 4; ++y) {
        for (int x : {0, 9, 10, 19}) {
            const std::uint8_t* p = rgba->data() + (y * 20 + x) * 4;
            const bool red = x < 10;
            EXPECT_EQ(p[0], red ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[1], 0) << x << "," << y;
            EXPECT_EQ(p[3], red ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(Picture, PictureFilesHaveASizeAndAreResampled) {
    const base::ByteVec png = file_bytes(ZT_SOURCE_DIR "/apps/zantorel/assets/icon.png");
    ASSERT_FALSE(png.empty());
    const auto size = picture_size(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1024);
    EXPECT_EQ(size->height, 1024);
    const auto rgba = draw_picture(png, PictureFormat::Image, {16, 8});
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->size(), 16u * 8u * 4u);
}

TEST(Picture, UnreadableBytesAndEmptySizesGiveNothing) {
    const std::string garbage = "<not a picture";
    EXPECT_FALSE(draw_picture(base::as_bytes(garbage), PictureFormat::Svg, {8, 8}));
    EXPECT_FALSE(draw_picture(base::as_bytes(garbage), PictureFormat::Image, {8, 8}));
    EXPECT_FALSE(picture_size(base::as_bytes(garbage)));
    EXPECT_FALSE(picture_size({}));
    EXPECT_FALSE(draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {0, 8}));
    EXPECT_FALSE(draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {8, -1}));
}

TEST(Picture, ThreadsDrawOnContextsOfTheirOwn) {
    const auto here = draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {12, 12});
    ASSERT_TRUE(here);
    std::optional<std::vector<std::uint8_t>> there[2];
    std::thread a([&] { there[0] = draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {12, 12}); });
    std::thread b([&] { there[1] = draw_picture(base::as_bytes(kHalfRed), PictureFormat::Svg, {12, 12}); });
    a.join();
    b.join();
    EXPECT_EQ(there[0], here);
    EXPECT_EQ(there[1], here);
}

}  // namespace
