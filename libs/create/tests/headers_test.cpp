// JPEG and JPEG 2000 files are walked, never decoded: hand-made marker and box bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zantorel/create/images.hpp"

namespace zantorel::create {
namespace {

base::SharedBytes bytes_of(const std::string& s) { return base::SharedBytes::copy_of(base::as_bytes(std::string_view(s))); }

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

std::string segment(unsigned char marker, const std::string& payload) {
    return std::string("\xFF") + static_cast<char>(marker) + be16(static_cast<unsigned>(payload.size() + 2)) + payload;
}
std::string frame(unsigned char marker, unsigned h, unsigned w, unsigned char components, unsigned char precision = 8) {
    return segment(marker, std::string(1, static_cast<char>(precision)) + be16(h) + be16(w) +
                               std::string(1, static_cast<char>(components)) + std::string(3 * components, '\x11'));
}
std::string jfif(unsigned char unit, unsigned x, unsigned y) {
    return segment(0xE0, std::string("JFIF\0\x01\x02", 7) + static_cast<char>(unit) + be16(x) + be16(y) + std::string(2, '\0'));
}
std::string icc(unsigned char seq, unsigned char count, const std::string& body) {
    return segment(0xE2, std::string("ICC_PROFILE\0", 12) + static_cast<char>(seq) + static_cast<char>(count) + body);
}
const std::string kSoi = "\xFF\xD8";
const std::string kScan = "\xFF\xDA" + be16(2) + "\xFF\xD9";

TEST(JpegHeaderTest, SizeComponentsAndResolution) {
    struct Case {
        std::string name;
        std::string bytes;
        double dpi;
        std::string space;
    };
    const std::vector<Case> cases = {
        {"inch", kSoi + jfif(1, 300, 300) + frame(0xC0, 20, 30, 3) + kScan, 300, "DeviceRGB"},
        {"centimetre", kSoi + jfif(2, 118, 118) + frame(0xC2, 20, 30, 1) + kScan, 299.72, "DeviceGray"},
        {"aspect only", kSoi + jfif(0, 300, 300) + frame(0xC9, 20, 30, 3) + kScan, 72, "DeviceRGB"},
        {"zero density", kSoi + jfif(1, 0, 300) + frame(0xC1, 20, 30, 4) + kScan, 72, "DeviceCMYK"},
        {"garbage between", kSoi + "junk" + frame(0xC0, 20, 30, 3) + "\x00\x00" + kScan, 72, "DeviceRGB"},
        {"short second frame", kSoi + frame(0xC0, 20, 30, 3) + segment(0xC2, "ab") + kScan, 72, "DeviceRGB"},
    };
    for (const Case& c : cases) {
        const auto image = prepare_jpeg(c.name, bytes_of(c.bytes));
        ASSERT_TRUE(image) << c.name << ": " << image.error().message();
        EXPECT_EQ(image->width, 30u) << c.name;
        EXPECT_EQ(image->height, 20u) << c.name;
        EXPECT_NEAR(image->dpi_x, c.dpi, 1e-9) << c.name;
        EXPECT_EQ(image->dictionary.get_name("ColorSpace"), c.space) << c.name;
        EXPECT_EQ(image->dictionary.get_name("Filter"), "DCTDecode") << c.name;
        EXPECT_TRUE(image->encoded);
        EXPECT_EQ(image->data.size(), c.bytes.size());
    }
}

TEST(JpegHeaderTest, AdobeCmykIsInvertedAndIccChunksAssembled) {
    const auto adobe = prepare_jpeg("a", bytes_of(kSoi + segment(0xEE, "Adobe\0\0\0\0\0\x02") + frame(0xC0, 2, 2, 4) + kScan));
    ASSERT_TRUE(adobe);
    EXPECT_EQ(adobe->dictionary.begin()->first, "Decode");
    EXPECT_EQ(cos::array_integers(*adobe->dictionary.get_array("Decode")),
              (std::vector<std::int64_t>{1, 0, 1, 0, 1, 0, 1, 0}));
    const auto plain = prepare_jpeg("p", bytes_of(kSoi + frame(0xC0, 2, 2, 4) + kScan));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->dictionary.get_array("Decode"), nullptr);

    const std::string shuffled = kSoi + icc(2, 3, "BB") + icc(3, 3, "CC") + icc(1, 3, "AA") + frame(0xC0, 2, 2, 3) + kScan;
    const auto whole = prepare_jpeg("i", bytes_of(shuffled));
    ASSERT_TRUE(whole && whole->icc_profile);
    EXPECT_EQ(std::string(whole->icc_profile->begin(), whole->icc_profile->end()), "AABBCC");
    for (const std::string& broken : {kSoi + icc(1, 3, "AA") + icc(3, 3, "CC"), kSoi + icc(1, 2, "AA") + icc(2, 3, "BB")}) {
        const auto dropped = prepare_jpeg("i", bytes_of(broken + frame(0xC0, 2, 2, 3) + kScan));
        ASSERT_TRUE(dropped);
        EXPECT_FALSE(dropped->icc_profile);
    }
}

TEST(JpegHeaderTest, DamagedAndUndrawableFilesAreRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\xFF\xD8\xFF", "not a JPEG file"},
        {std::string("\xFF\xD8\x00\xFF", 4), "truncated JPEG marker"},
        {kSoi + "\xFF\xE0\x00", "truncated JPEG segment length"},
        {kSoi + "\xFF\xE0" + be16(0) + "xx", "invalid JPEG segment length"},
        {kSoi + "\xFF\xE0" + be16(1) + "xx", "invalid JPEG segment length"},
        {kSoi + "\xFF\xE0" + be16(40) + "xx", "truncated JPEG segment"},
        {kSoi + segment(0xC0, "\x08\x00\x02"), "bad frame header"},
        {kSoi + kScan, "no image size"},
        {kSoi + frame(0xC0, 0, 30, 3) + kScan, "no image size"},
        {kSoi + frame(0xC0, 2, 2, 2) + kScan, "2 colour components are not supported"},
        {kSoi + frame(0xC3, 2, 2, 3) + kScan, "lossless or hierarchical JPEG images aren't supported"},
        {kSoi + segment(0xDE, "xxxx") + frame(0xC0, 2, 2, 3) + kScan, "lossless or hierarchical JPEG images aren't supported"},
        {kSoi + frame(0xC0, 2, 2, 3, 12) + kScan, "12-bit JPEG images aren't supported"},
        {kSoi + frame(0xC0, 2, 2, 3), "the JPEG file has no image data"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto image = prepare_jpeg("x.jpg", bytes_of(bytes));
        ASSERT_FALSE(image) << message;
        EXPECT_EQ(image.error().message(), "x.jpg: " + message);
    }
}

std::string box(const std::string& type, const std::string& payload) { return be32(static_cast<std::uint32_t>(payload.size() + 8)) + type + payload; }
const std::string kSignature = std::string("\0\0\0\x0CjP  \r\n\x87\n", 12);
std::string ihdr(std::uint32_t h, std::uint32_t w) { return box("ihdr", be32(h) + be32(w) + std::string(6, '\0')); }
std::string res(const std::string& type, unsigned n, unsigned d) {
    return box(type, be16(n) + be16(d) + be16(n) + be16(d) + std::string(2, '\0'));
}
std::string codestream(std::uint32_t xsiz, std::uint32_t ysiz, std::uint32_t xo, std::uint32_t yo) {
    return std::string("\xFF\x4F\xFF\x51", 4) + be16(41) + be16(0) + be32(xsiz) + be32(ysiz) + be32(xo) + be32(yo) + "tail";
}

TEST(Jpeg2000HeaderTest, SizesAndResolutions) {
    struct Case {
        std::string name;
        std::string bytes;
        std::uint32_t width, height;
        double dpi;
    };
    const std::vector<Case> cases = {
        {"plain", kSignature + box("jp2h", ihdr(2000, 3000)), 3000, 2000, 72},
        {"resc", kSignature + box("jp2h", ihdr(20, 30) + box("res ", res("resc", 11811, 1))), 30, 20, 299.9994},
        {"resd first", kSignature + box("jp2h", ihdr(20, 30) + box("res ", res("resd", 11811, 1) + res("resc", 3937, 1))), 30, 20, 299.9994},
        {"zero denominator", kSignature + box("jp2h", ihdr(20, 30) + box("res ", res("resc", 11811, 0))), 30, 20, 72},
        {"one dpi", kSignature + box("jp2h", ihdr(20, 30) + box("res ", res("resc", 39, 1))), 30, 20, 72},
        {"cut box", kSignature + be32(1000) + "jp2h" + ihdr(20, 30), 30, 20, 72},
        {"long length", kSignature + be32(1) + "jp2h" + be32(0) + be32(16 + 22) + ihdr(20, 30), 30, 20, 72},
        {"codestream", codestream(1100, 600, 100, 0), 1000, 600, 72},
        {"largest", codestream(100'000, 1, 0, 0), 100'000, 1, 72},
    };
    for (const Case& c : cases) {
        const auto image = prepare_jpeg2000(c.name, bytes_of(c.bytes));
        ASSERT_TRUE(image) << c.name << ": " << image.error().message();
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        EXPECT_NEAR(image->dpi_x, c.dpi, 1e-6) << c.name;
        EXPECT_EQ(image->dictionary.get_name("Filter"), "JPXDecode");
        EXPECT_FALSE(image->dictionary.get_name("ColorSpace"));
    }
}

TEST(Jpeg2000HeaderTest, DamagedFilesAreRefused) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {kSignature, "a JPEG 2000 file without a header"},
        {kSignature + be32(4) + "junk" + box("jp2h", ihdr(2, 2)), "a JPEG 2000 file without a header"},
        {kSignature + be32(1) + "jp2h" + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + box("colr", "x"), "a JPEG 2000 file without image size"},
        {kSignature + box("jp2h", box("colr", "x")), "a JPEG 2000 file without image size"},
        {kSignature + box("jp2h", box("ihdr", "1234567")), "bad image header"},
        {codestream(1100, 600, 100, 0).substr(0, 23), "a damaged JPEG 2000 codestream"},
        {codestream(100, 600, 100, 0), "a damaged JPEG 2000 codestream"},
        {codestream(100'001, 1, 0, 0), "unusual JPEG 2000 image size"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto image = prepare_jpeg2000("x.jp2", bytes_of(bytes));
        ASSERT_FALSE(image) << message;
        EXPECT_EQ(image.error().message(), "x.jp2: " + message);
    }
}

}  // namespace
}  // namespace zantorel::create
