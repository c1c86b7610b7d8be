// Picture kinds and pixel sizes read from headers: JPEG marker scans, PNG and GIF headers.
#include <gtest/gtest.h>

#include "zantorel/xfa/pictures.hpp"

using namespace zantorel;
using namespace zantorel::xfa;

namespace {

base::ByteVec bytes_of(std::initializer_list<int> values) {
    base::ByteVec out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

void append(base::ByteVec& out, const base::ByteVec& more) { out.insert(out.end(), more.begin(), more.end()); }

void append_segment(base::ByteVec& out, std::uint8_t marker, const base::ByteVec& data) {
    const std::size_t length = data.size() + 2;
    append(out, bytes_of({0xFF, marker, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}));
    append(out, data);
}

base::ByteVec frame_header(int width, int height, int components) {
    return bytes_of({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components, 1, 0x11, 0, 2, 0x11, 0,
                     3, 0x11, 0});
}

// SOI, the given segments, a frame header and the end.
base::ByteVec jpeg(const std::vector<std::pair<std::uint8_t, base::ByteVec>>& segments, std::uint8_t frame, int width,
                   int height, int components = 3) {
    base::ByteVec out = bytes_of({0xFF, 0xD8});
    for (const auto& [marker, data] : segments) append_segment(out, marker, data);
    append_segment(out, frame, frame_header(width, height, components));
    append(out, bytes_of({0xFF, 0xD9}));
    return out;
}

base::ByteVec text_bytes(std::string_view text) { return base::ByteVec(text.begin(), text.end()); }

base::ByteVec png_header(std::uint32_t width, std::uint32_t height, std::string_view chunk = "IHDR") {
    base::ByteVec out = bytes_of({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13});
    append(out, text_bytes(chunk));
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    append(out, bytes_of({8, 2, 0, 0, 0}));
    return out;
}

base::ByteVec gif_header(std::string_view version, int width, int height) {
    base::ByteVec out = text_bytes(version);
    append(out, bytes_of({width & 0xFF, width >> 8, height & 0xFF, height >> 8, 0, 0, 0}));
    return out;
}

}  // namespace

TEST(PictureKind, BySignature) {
    EXPECT_EQ(picture_kind(bytes_of({0xFF, 0xD8})), PictureKind::Jpeg);
    EXPECT_EQ(picture_kind(png_header(1, 1)), PictureKind::Png);
    EXPECT_EQ(picture_kind(gif_header("GIF89a", 1, 1)), PictureKind::Gif);
    EXPECT_EQ(picture_kind(gif_header("GIF87a", 1, 1)), PictureKind::Gif);
    EXPECT_EQ(picture_kind(gif_header("GIF88a", 1, 1)), std::nullopt);
    EXPECT_EQ(picture_kind(bytes_of({0xFF})), std::nullopt);
    EXPECT_EQ(picture_kind(bytes_of({0x89, 0x50, 0x4E, 0x47})), std::nullopt);
    EXPECT_EQ(picture_kind({}), std::nullopt);
}

TEST(JpegHeader, SkipsSegmentsByLength) {
    const base::ByteVec app0 = text_bytes("JFIF\0\1\1\0\0\1\0\1\0\0");
    const auto plain = jpeg_header(jpeg({{0xE0, app0}}, 0xC0, 640, 480));
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, (JpegHeader{640, 480, 3, false}));

    // Progressive and an Adobe segment before the frame: a CMYK picture.
    const auto cmyk = jpeg_header(jpeg({{0xEE, text_bytes("Adobe\0\144\0\0\0\0\2")}}, 0xC2, 7, 9, 4));
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(*cmyk, (JpegHeader{7, 9, 4, true}));

    // A 60,000-byte segment is skipped in one step.
    const auto behind = jpeg_header(jpeg({{0xE1, base::ByteVec(60'000, 0x41)}}, 0xC0, 1, 1));
    ASSERT_TRUE(behind);
    EXPECT_EQ(behind->width, 1);

    // Fill bytes and markers without a segment are stepped over; DHT, JPG and DAC are no frames.
    base::ByteVec odd = bytes_of({0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xD0});
    append_segment(odd, 0xC4, base::ByteVec(20, 0));
    append_segment(odd, 0xCC, base::ByteVec(4, 0));
    append_segment(odd, 0xCB, frame_header(3, 5, 1));
    const auto lossless = jpeg_header(odd);
    ASSERT_TRUE(lossless);
    EXPECT_EQ(*lossless, (JpegHeader{3, 5, 1, false}));
}

TEST(JpegHeader, RefusesWhatItCannotReach) {
    // More than 10,000 stray bytes before the first marker run out of steps.
    base::ByteVec stray = bytes_of({0xFF, 0xD8});
    append(stray, base::ByteVec(10'001, 0x00));
    append_segment(stray, 0xC0, frame_header(2, 2, 3));
    EXPECT_EQ(jpeg_header(stray), std::nullopt);
    base::ByteVec few = bytes_of({0xFF, 0xD8});
    append(few, base::ByteVec(9'000, 0x00));
    append_segment(few, 0xC0, frame_header(2, 2, 3));
    EXPECT_TRUE(jpeg_header(few));

    EXPECT_EQ(jpeg_header(jpeg({}, 0xC0, 0, 10)), std::nullopt);  // zero width
    base::ByteVec cut = jpeg({}, 0xC0, 10, 10);
    cut.resize(2 + 4 + 5);  // the frame header ends before its components byte
    EXPECT_EQ(jpeg_header(cut), std::nullopt);
    EXPECT_EQ(jpeg_header(bytes_of({0xFF, 0xD8, 0xFF})), std::nullopt);
    EXPECT_EQ(jpeg_header(png_header(1, 1)), std::nullopt);
    // A segment length below 3 still moves on.
    base::ByteVec short_length = bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01});
    append_segment(short_length, 0xC0, frame_header(4, 4, 3));
    EXPECT_TRUE(jpeg_header(short_length));
}

TEST(PictureSize, HeadersAndLimits) {
    EXPECT_EQ(picture_size(png_header(300, 200)), (PictureSize{300, 200}));
    EXPECT_EQ(picture_size(gif_header("GIF89a", 513, 2)), (PictureSize{513, 2}));
    EXPECT_EQ(picture_size(jpeg({}, 0xC1, 65'535, 2)), (PictureSize{65'535, 2}));
    base::ByteVec short_png = png_header(3, 3);
    short_png.resize(23);
    EXPECT_EQ(picture_size(short_png), std::nullopt);
    EXPECT_EQ(picture_size(png_header(3, 3, "IDAT")), std::nullopt);
    EXPECT_EQ(picture_size(png_header(0, 3)), std::nullopt);
    EXPECT_EQ(picture_size(gif_header("GIF89a", 4, 0)), std::nullopt);
    base::ByteVec short_gif = gif_header("GIF89a", 4, 4);
    short_gif.resize(9);
    EXPECT_EQ(picture_size(short_gif), std::nullopt);
    EXPECT_EQ(picture_size(text_bytes("BM not a picture here")), std::nullopt);

    const std::pair<PictureSize, bool> limits[] = {
        {{65'535, 305}, true},  {{65'536, 1}, false}, {{1, 65'536}, false},
        {{5'000, 4'000}, true}, {{5'000, 4'001}, false},
    };
    for (const auto& [size, within] : limits) {
        EXPECT_EQ(within_picture_limits(size), within) << size.width << "x" << size.height;
        EXPECT_EQ(picture_size_within_limits(png_header(size.width, size.height)).has_value(), within);
    }
}
