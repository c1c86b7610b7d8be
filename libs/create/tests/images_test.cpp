#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "create_fixture.hpp"
#include "decoders.hpp"
#include "zantorel/create/images.hpp"

namespace zantorel::create {
namespace {

using namespace testing;

// One fixture made by ImageMagick, and what reading it must give.
struct Fixture {
    std::string file;
    std::string make;  // convert arguments before the output name
    std::string colour_space;
    std::int64_t bits = 8;
    bool soft_mask = false;
    std::size_t images = 1;
    bool decoded = true;  // samples comparable with ImageMagick's own decoding
};

const std::string kGradient = "-size 8x6 gradient:red-blue -depth 8";

const std::vector<Fixture>& fixtures() {
    static const std::vector<Fixture> list = {
        {"alpha.png", kGradient + " -alpha set -channel A -fx 'i/w' +channel", "DeviceRGB", 8, true},
        {"deep.png", "-size 8x6 gradient:red-blue -depth 16 PNG48:", "DeviceRGB"},
        {"palette.png", "-size 8x6 xc:red -fill blue -draw 'point 1,1' -fill lime -draw 'point 2,2' -transparent blue PNG8:",
         "DeviceRGB", 8, true},
        {"grey.png", "-size 10x10 gradient: -depth 8 -units PixelsPerInch -density 300", "DeviceGray"},
        {"rgb.tif", kGradient, "DeviceRGB"},
        {"cmyk.tif", kGradient + " -colorspace CMYK", "DeviceCMYK", 8, false, 1, false},
        {"deep.tif", "-size 8x6 gradient:red-blue -depth 16", "DeviceRGB"},
        {"fax.tif", "-size 16x8 pattern:checkerboard -monochrome -compress Group4", "DeviceGray", 1, false, 1, false},
        {"tiled.tif", "-size 40x40 gradient:red-blue -depth 8 -define tiff:tile-geometry=16x16", "DeviceRGB"},
        {"pages.tif", "-size 4x4 xc:red xc:lime xc:blue -depth 8", "DeviceRGB", 8, false, 3, false},
        {"big.tif", kGradient + " TIFF64:", "DeviceRGB"},
        {"screen.gif", kGradient, "DeviceRGB"},
        {"v2.bmp", kGradient + " BMP2:", "DeviceRGB"},
        {"v3.bmp", kGradient + " BMP3:", "DeviceRGB"},
        {"v5.bmp", kGradient + " -alpha set -channel A -fx 'i/w' +channel BMP:", "DeviceRGB", 8, true},
        {"rle.bmp", kGradient + " -colors 16 -compress RLE BMP3:", "DeviceRGB"},
        {"cmyk.jpg", "-size 8x8 gradient:red-blue -depth 8 -colorspace CMYK", "DeviceCMYK", 8, false, 1, false},
    };
    return list;
}

std::string make_fixture(const TempDir& dir, const Fixture& f) {
    const std::string out = dir.file(f.file);
    std::string make = f.make;
    std::string prefix;
    if (const auto colon = make.rfind(' '); colon != std::string::npos && make.back() == ':') {
        prefix = make.substr(colon + 1);
        make.resize(colon);
    } else if (make.back() == ':') {
        prefix = make;
        make.clear();
    }
    const auto r = run_command("convert " + make + " " + prefix + quoted(out));
    EXPECT_EQ(r.status, 0) << f.file << ": " << r.output;
    return out;
}

class ImageFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    TempDir dir;
};

TEST_F(ImageFilesTest, EachFormatGivesItsColourSpaceDepthAndMask) {
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.file);
        const auto images = parse_image_file(f.file, read_bytes(make_fixture(dir, f)));
        ASSERT_TRUE(images) << images.error().message();
        ASSERT_EQ(images->size(), f.images);
        const PreparedImage& first = images->front();
        EXPECT_EQ(first.dictionary.get_name("ColorSpace"), f.colour_space);
        EXPECT_EQ(first.dictionary.get_integer("BitsPerComponent"), f.bits);
        EXPECT_EQ(first.soft_mask.has_value(), f.soft_mask);
    }
}

TEST_F(ImageFilesTest, ResolutionsAndTheFaxDecode) {
    auto grey = parse_image_file("grey.png", read_bytes(make_fixture(dir, fixtures()[3])));
    ASSERT_TRUE(grey);
    EXPECT_NEAR(grey->front().dpi_x, 300, 0.1);
    auto fax = parse_image_file("fax.tif", read_bytes(make_fixture(dir, fixtures()[7])));
    ASSERT_TRUE(fax);
    const cos::Array* decode = fax->front().dictionary.get_array("Decode");
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(cos::array_integers(*decode), (std::vector<std::int64_t>{1, 0}));
    const std::string cm = dir.file("cm.tif");
    ASSERT_EQ(run_command("convert " + kGradient + " -units PixelsPerCentimeter -density 118.11 " + quoted(cm)).status, 0);
    auto tiff = parse_image_file("cm.tif", read_bytes(cm));
    ASSERT_TRUE(tiff);
    EXPECT_NEAR(tiff->front().dpi_x, 300, 0.1);
}

TEST_F(ImageFilesTest, UnsupportedTiffsAreNamed) {
    struct Case {
        std::string make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"-size 32x32 gradient:red-blue -depth 8 -type Palette", "p.tif: Palette(8) TIFF images aren't supported yet"},
        {kGradient + " -depth 32 -define quantum:format=floating-point", "p.tif: this TIFF sample format isn't supported"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("p.tif");
        run_command("convert " + c.make + " " + quoted(path));
        const auto images = parse_image_file("p.tif", read_bytes(path));
        ASSERT_FALSE(images) << c.make;
        EXPECT_EQ(images.error().message(), c.message);
    }
}

// The document of every fixture passes qpdf's check; pdfimages lists each image with
// its source's size, colour and depth, and decodes the samples ImageMagick decodes.
TEST_F(ImageFilesTest, DocumentOfEveryFormatPassesTheOutsideCheckers) {
    if (!have_tool("qpdf") || !have_tool("pdfimages") || !have_tool("compare")) GTEST_SKIP();
    std::vector<ImageInput> inputs;
    for (const Fixture& f : fixtures()) inputs.push_back({f.file, read_bytes(make_fixture(dir, f))});
    const auto document = images_to_pdf(inputs);
    ASSERT_TRUE(document) << document.error().message();
    const std::string pdf = dir.file("all.pdf");
    ASSERT_TRUE(write_pdf(*document, pdf));
    const auto check = run_command("qpdf --check " + quoted(pdf));
    EXPECT_EQ(check.status, 0) << check.output;

    const auto list = run_command("pdfimages -list " + quoted(pdf));
    ASSERT_EQ(list.status, 0);
    std::istringstream rows(list.output);
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    std::size_t page = 0;
    for (const Fixture& f : fixtures()) {
        for (std::size_t i = 0; i < f.images; ++i) {
            ++page;
            ASSERT_TRUE(std::getline(rows, line)) << f.file;
            std::istringstream cols(line);
            std::string pg, num, type, width, height, color, comp, bpc;
            cols >> pg >> num >> type >> width >> height >> color >> comp >> bpc;
            EXPECT_EQ(type, "image") << f.file;
            EXPECT_EQ(bpc, std::to_string(f.bits)) << f.file;
            const std::string expected_color = f.colour_space == "DeviceGray" ? "gray"
                                               : f.colour_space == "DeviceRGB" ? "rgb" : "cmyk";
            EXPECT_EQ(color, expected_color) << f.file;
            if (f.soft_mask) {
                ASSERT_TRUE(std::getline(rows, line)) << f.file;
            }
            if (!f.decoded) continue;
            const std::string prefix = dir.file("out");
            ASSERT_EQ(run_command("pdfimages -png -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                  quoted(pdf) + " " + quoted(prefix)).status, 0);
            const std::string ref = dir.file("ref.png"), ref_alpha = dir.file("ref-alpha.png");
            const std::string src = quoted(dir.file(f.file)) + "[0]";
            run_command("convert " + src + " -alpha off -depth 8 " + quoted(ref));
            const auto ae = run_command("compare -metric AE " + quoted(prefix + "-000.png") + " " + quoted(ref) + " null:");
            EXPECT_EQ(ae.output, "0") << f.file;
            if (f.soft_mask) {
                run_command("convert " + src + " -alpha extract -depth 8 " + quoted(ref_alpha));
                const auto mask =
                    run_command("compare -metric AE " + quoted(prefix + "-001.png") + " " + quoted(ref_alpha) + " null:");
                EXPECT_EQ(mask.output, "0") << f.file << " mask";
            }
            run_command("rm -f " + quoted(prefix) + "-*.png");
        }
    }
}

TEST(ImagesToPdfTest, PagesAreSizedAndRefusalsNamed) {
    // A grey picture of 1000 x 500 at 72 dpi through prepare_rgba_image.
    const auto prepared = prepare_rgba_image("grey.png", base::ByteVec(1000 * 500 * 4, 255), 1000, 500, 72, 72);
    ASSERT_TRUE(prepared);
    const PreparedImage& image = *prepared;
    EXPECT_EQ(image.dictionary.get_name("ColorSpace"), "DeviceGray");
    EXPECT_FALSE(image.soft_mask);
    EXPECT_EQ(image.data.size(), 1000u * 500u);

    const std::vector<std::pair<std::optional<double>, bool>> dpis = {
        {0.5, false}, {1200.5, false}, {INFINITY, false}, {NAN, false}, {1, true}, {1200, true}};
    for (const auto& [dpi, ok] : dpis) {
        const auto document = images_to_pdf_with_dpi({}, dpi);
        ASSERT_FALSE(document);
        EXPECT_EQ(document.error().message(), ok ? "no images" : "image DPI must be finite and between 1 and 1200");
    }
    const auto unknown = images_to_pdf({{"a.png", base::SharedBytes::copy_of(base::as_bytes(std::string_view("\x89PNG")))},
                                        {"b.dat", base::SharedBytes::copy_of(base::as_bytes(std::string_view("hello")))}});
    ASSERT_FALSE(unknown);
    EXPECT_TRUE(unknown.error().message().starts_with("a.png: ")) << unknown.error().message();
    const auto other = parse_image_file("b.dat", base::SharedBytes::copy_of(base::as_bytes(std::string_view("hello"))));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "b.dat: use a PNG, JPEG, JPEG 2000, TIFF, GIF or BMP image");
}

TEST(BlankDocumentTest, SizesAndCountsAreChecked) {
    const auto ok = blank_document(595.28, 841.89, 3);
    ASSERT_TRUE(ok);
    const cos::ObjectRef catalog = ok->get_object(ok->catalog_id()->number);
    const cos::ObjectRef root = ok->get_object(catalog->as_dictionary()->get_reference("Pages")->number);
    EXPECT_EQ(root->as_dictionary()->get_integer("Count"), 3);
    for (const auto& [w, h, n] : std::vector<std::tuple<double, double, std::uint64_t>>{
             {2.9, 100, 1}, {100, 14'401, 1}, {100, 100, 0}, {100, 100, 10'001}, {NAN, 100, 1}}) {
        const auto bad = blank_document(w, h, n);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().message(), "invalid page size or count");
    }
}

}  // namespace
}  // namespace zantorel::create

namespace zantorel::create {
namespace {

using namespace testing;

std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

std::string png_chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc = static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
}

std::string tiff_entry(unsigned tag, unsigned type, std::uint32_t value) {
    return le16(tag) + le16(type) + le32(1) + le32(value);
}

base::SharedBytes shared(const std::string& s) { return base::SharedBytes::copy_of(base::as_bytes(std::string_view(s))); }

// Headers that claim enormous pictures get a message before anything that size is
// reserved.
TEST(HostileImagesTest, HugeClaimsAreRefusedCleanly) {
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) +
                            png_chunk("IHDR", be32(1'000'000) + be32(1'000'000) + std::string("\x08\x02\x00\x00\x00", 5)) +
                            png_chunk("IDAT", std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8)) + png_chunk("IEND", "");
    const std::string tiff_entries = tiff_entry(256, 4, 0x8000'0000u) + tiff_entry(257, 4, 1) + tiff_entry(258, 3, 16) +
                                     tiff_entry(259, 3, 1) + tiff_entry(262, 3, 1) + tiff_entry(273, 4, 8) +
                                     tiff_entry(277, 3, 1) + tiff_entry(278, 4, 1) + tiff_entry(279, 4, 0x8000'0000u);
    const std::string tiff = std::string("II*\0", 4) + le32(8) + le16(9) + tiff_entries + le32(0);
    const std::string gif = std::string("GIF89a", 6) + le16(65535) + le16(65535) + std::string("\x80\x00\x00", 3) +
                            std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + "," + le16(0) + le16(0) + le16(1) + le16(1) +
                            std::string("\x00\x02\x02\x44\x01\x00;", 7);
    const std::string bmp = "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(60000) + le32(60000) + le16(1) +
                            le16(32) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(8, '\xFF');
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"huge.png", png}, {"wide.tif", tiff}, {"screen.gif", gif}, {"huge.bmp", bmp},
             {"tall.bmp", bmp.substr(0, 22) + le32(0x8000'0000u) + bmp.substr(26)}}) {
        const auto images = parse_image_file(name, shared(bytes));
        ASSERT_FALSE(images) << name;
        EXPECT_TRUE(images.error().message().starts_with(name + ": ")) << images.error().message();
        EXPECT_EQ(images.error().message_text, "image too large") << name;
    }
}

// Every fixture cut short in ten places is refused with its name or still read:
// never a crash, never an allocation past the limits (the sanitizer build checks).
TEST_F(ImageFilesTest, FilesCutShortFailCleanly) {
    for (const Fixture& f : fixtures()) {
        const base::SharedBytes whole = read_bytes(make_fixture(dir, f));
        const base::ByteView view = whole.view();
        for (std::size_t i = 1; i <= 10; ++i) {
            const std::size_t cut = i == 10 ? view.size() - 1 : view.size() * i / 10;
            const auto images = parse_image_file(f.file, base::SharedBytes::copy_of(view.subspan(0, cut)));
            if (!images) {
                EXPECT_EQ(images.error().file, f.file) << cut;
            }
        }
    }
}

TEST_F(ImageFilesTest, RefusedReservationsAreAMessage) {
    const std::string path = dir.file("big.png");
    ASSERT_EQ(run_command("convert -size 100x100 gradient:red-blue -depth 8 " + quoted(path)).status, 0);
    detail::set_reservation_limit(1000);
    const auto refused = parse_image_file("big.png", read_bytes(path));
    detail::set_reservation_limit(std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "big.png: not enough memory for this image");
    EXPECT_TRUE(parse_image_file("big.png", read_bytes(path)));

    // The samples made of decoded pixels are a reservation too.
    detail::set_reservation_limit(1000);
    const auto image = prepare_rgba_image("photo.tif", base::ByteVec(100 * 100 * 4, 128), 100, 100, 72, 72);
    detail::set_reservation_limit(std::nullopt);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().message(), "photo.tif: not enough memory for this image");
}

}  // namespace
}  // namespace zantorel::create

namespace zantorel::create {
namespace {

using namespace testing;

// JPEG (baseline, CMYK, progressive arithmetic grey) and JPEG 2000 files go into the
// document byte for byte: what pdfimages takes out equals each file.
TEST(StoredImagesTest, JpegAndJpeg2000FilesAreStoredAsTheyAre) {
    for (const char* tool : {"convert", "cjpeg", "opj_compress", "pdfimages"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    const std::string ppm = quoted(dir.file("src.ppm")), pgm = quoted(dir.file("src.pgm"));
    ASSERT_EQ(run_command("convert -size 64x48 gradient:red-blue " + ppm + " && convert -size 64x48 gradient: " + pgm).status, 0);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.jpg", "convert " + ppm + " -quality 90 " + quoted(dir.file("a.jpg"))},
        {"b.jpg", "convert " + ppm + " -colorspace CMYK " + quoted(dir.file("b.jpg"))},
        {"c.jpg", "cjpeg -progressive -arithmetic -grayscale -outfile " + quoted(dir.file("c.jpg")) + " " + pgm},
        {"d.jp2", "opj_compress -i " + ppm + " -o " + quoted(dir.file("d.jp2"))},
        {"e.j2k", "opj_compress -i " + ppm + " -o " + quoted(dir.file("e.j2k"))},
    };
    std::vector<ImageInput> inputs;
    for (const auto& [name, make] : files) {
        ASSERT_EQ(run_command(make).status, 0) << make;
        inputs.push_back({name, read_bytes(dir.file(name))});
    }
    const auto document = images_to_pdf(inputs);
    ASSERT_TRUE(document) << document.error().message();
    const std::string pdf = dir.file("stored.pdf");
    ASSERT_TRUE(write_pdf(*document, pdf));
    EXPECT_EQ(run_command("qpdf --check " + quoted(pdf)).status, 0);
    ASSERT_EQ(run_command("pdfimages -j -jp2 " + quoted(pdf) + " " + quoted(dir.file("out"))).status, 0);
    const char* extensions[] = {"jpg", "jpg", "jpg", "jp2", "jp2"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string out = dir.file("out-00" + std::to_string(i) + "." + extensions[i]);
        EXPECT_EQ(run_command("cmp " + quoted(dir.file(files[i].first)) + " " + quoted(out)).status, 0) << files[i].first;
    }
}

}  // namespace
}  // namespace zantorel::create
