// Image export: colour spaces, masks and samples, the JPEG and PNG routes with their
// pixel rules, and the walk over the pages' images. PNG results are read back with
// libpng; a document of many image kinds is checked against pdfimages.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "create_fixture.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/create/extract.hpp"

namespace zantorel::create {
namespace {

using namespace testing;
using cos::Dictionary;
using cos::Document;
using cos::Object;
using cos::ObjectId;

Object parse(std::string_view text) {
    cos::Lexer lex(text);
    auto o = lex.read_object();
    EXPECT_TRUE(o) << text;
    return o ? *o : Object();
}

Dictionary dict(std::string_view text) { return *parse(text).as_dictionary(); }

std::string bytes_of(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

ObjectId add_stream(Document& doc, std::string_view dictionary, std::string_view data) {
    return *doc.add_object(Object::stream(cos::Stream::make(dict(dictionary), data)));
}

ObjectId add_flate(Document& doc, std::string_view dictionary, std::string_view data) {
    return *doc.add_object(Object::stream(cos::Stream::new_flate(dict(dictionary), base::as_bytes(data))));
}

std::string ref(ObjectId id) { return std::to_string(id.number) + " 0 R"; }

struct Png {
    std::uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<std::uint8_t> rgba;  // always 4 bytes a pixel
};

Png read_png(const base::ByteVec& bytes) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    Png out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) out.rgba.clear();
    return out;
}

Png export_png(const Document& doc, ObjectId id) {
    auto result = decode_image_object(doc, id.number);
    EXPECT_TRUE(result) << (result ? "" : result.error());
    if (!result) return {};
    EXPECT_EQ(result->extension, "png");
    return read_png(result->bytes);
}

std::string export_error(const Document& doc, ObjectId id) {
    auto result = decode_image_object(doc, id.number);
    return result ? "exported as " + result->extension : result.error();
}

// Bytes of a JPEG made by ImageMagick in the run.
std::string make_jpeg(const TempDir& dir, const std::string& name, const std::string& args) {
    const auto path = dir.file(name);
    const auto made = run_command("convert " + args + " " + quoted(path));
    EXPECT_EQ(made.status, 0) << made.output;
    const auto bytes = base::read_file(path);
    return bytes ? std::string(base::as_chars(*bytes)) : std::string();
}

// ---------------------------------------------------------------------------

TEST(ImageColourSpace, NamesAndArraysReadAsTheirKindOrTheirMessage) {
    Document doc = Document::create();
    const auto icc2 = add_stream(doc, "<< /N 2 >>", "profile");
    const auto icc_none = add_stream(doc, "<< >>", "profile");
    const auto icc4 = add_stream(doc, "<< /N 4 >>", "profile");
    const auto lookup = add_flate(doc, "<< >>", bytes_of({1, 2, 3, 4, 5, 6}));
    struct Case {
        std::string value;
        std::string expect;  // kind name or message
    };
    const std::vector<Case> cases = {
        {"/DeviceGray", "gray"},
        {"/G", "gray"},
        {"/CalRGB", "rgb"},
        {"[/CalRGB << /WhitePoint [1 1 1] >>]", "rgb"},
        {"[/CalGray << >>]", "gray"},
        {"/CMYK", "cmyk"},
        {"[/ICCBased " + ref(icc4) + "]", "cmyk"},
        {"[/ICCBased " + ref(icc2) + "]", "an ICC colour space with an unusual number of components"},
        {"[/ICCBased " + ref(icc_none) + "]", "an ICC colour space with an unusual number of components"},
        {"[/ICCBased /DeviceRGB]", "a damaged ICC colour space"},
        {"[/Indexed /DeviceRGB 1 (abcdef)]", "indexed rgb 6"},
        {"[/I /G 1 " + ref(lookup) + "]", "indexed gray 6"},
        {"[/Indexed [/Indexed /DeviceRGB 1 (abc)] 1 (abc)]", "nested indexed colour spaces aren't valid"},
        {"[/Indexed /DeviceRGB 1]", "an indexed colour space without a lookup table"},
        {"[/Indexed /DeviceRGB 1 5]", "an indexed colour space without a lookup table"},
        {"[/Indexed]", "the image has no colour space"},
        {"[/Indexed /Lab 1 (abc)]", "Lab images can't be exported yet"},
        {"[/Separation /Spot /DeviceCMYK 0]", "Separation images can't be exported yet"},
        {"[/DeviceRGB]", "DeviceRGB images can't be exported yet"},
        {"/Pattern", "Pattern images can't be exported yet"},
        {"[]", "a damaged colour space"},
        {"[1 2]", "a damaged colour space"},
        {"12", "a damaged colour space"},
    };
    const std::map<ColourKind, std::string> names = {
        {ColourKind::Gray, "gray"}, {ColourKind::Rgb, "rgb"}, {ColourKind::Cmyk, "cmyk"}, {ColourKind::Indexed, "indexed"}};
    for (const auto& c : cases) {
        const Object value = parse(c.value);
        const auto space = read_image_colour_space(doc, &value);
        std::string got = space ? names.at(space->kind) : space.error();
        if (space && space->kind == ColourKind::Indexed)
            got += " " + names.at(space->base) + " " + std::to_string(space->lookup.size());
        EXPECT_EQ(got, c.expect) << c.value;
    }
    EXPECT_EQ(read_image_colour_space(doc, nullptr).error(), "the image has no colour space");
}

TEST(ImageSamples, UnpackingFollowsRowsOfWholeBytes) {
    // 10 x 2 at 1 bit: 2 bytes a row, the last 6 bits of each row unused.
    const auto ones = unpack_samples(base::as_bytes(bytes_of({0b10100000, 0b01000000, 0xFF, 0xC0})), 10, 2, 1, 1);
    ASSERT_TRUE(ones);
    EXPECT_EQ(*ones, (base::ByteVec{1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_FALSE(unpack_samples(base::as_bytes(bytes_of({0, 0, 0})), 10, 2, 1, 1));
    const auto nibbles = unpack_samples(base::as_bytes(bytes_of({0x12, 0x30})), 3, 1, 1, 4);
    EXPECT_EQ(*nibbles, (base::ByteVec{1, 2, 3}));
    const auto twos = unpack_samples(base::as_bytes(bytes_of({0b11100100})), 4, 1, 1, 2);
    EXPECT_EQ(*twos, (base::ByteVec{3, 2, 1, 0}));
    const auto deep = unpack_samples(base::as_bytes(bytes_of({0xAB, 0xCD, 0x12, 0x34, 0xFF, 0x00, 9})), 1, 1, 3, 16);
    EXPECT_EQ(*deep, (base::ByteVec{0xAB, 0x12, 0xFF}));
}

TEST(ImageExport, RefusalsAndSizeAndDataMessages) {
    Document doc = Document::create();
    struct Case {
        std::string dictionary;
        std::string data;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"<< /Subtype /Image /Width 2 /Height 2 /Filter /JPXDecode >>", "x", "JPEG 2000 images can't be exported yet"},
        {"<< /Subtype /Image /Width 2 /Height 2 /Filter [/FlateDecode /JBIG2Decode] >>", "x", "JBIG2 images can't be exported yet"},
        {"<< /Subtype /Image /Width 2 /Height 2 /Filter /CCF >>", "x", "CCITT fax images can't be exported yet"},
        {"<< /Subtype /Image /Width 2 /Height 2 /Filter [/FlateDecode /DCTDecode] >>", "x",
         "JPEG images inside other filters can't be exported yet"},
        {"<< /Subtype /Image /Width 0 /Height 2 /ColorSpace /DeviceGray >>", "x", "the image has no size"},
        {"<< /Subtype /Image /Height 2 /ColorSpace /DeviceGray >>", "x", "the image has no size"},
        {"<< /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray >>", "x",
         "20000 \u00d7 20000 is too large to export"},
        {"<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 3 >>", "xxxx",
         "3 bits per component isn't supported"},
        {"<< /Subtype /Image /Width 10 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", "xxx",
         "the image data is shorter than its size says"},
        {"<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /Lab >>", "xxx", "Lab images can't be exported yet"},
        {"<< /Subtype /Image /Width 1 /Height 1 >>", "xxx", "the image has no colour space"},
        {"<< /Subtype /Form >>", "", "not an image"},
        {"<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /Filter [/DCTDecode /FlateDecode] >>", "x",
         "the data can't be decoded"},
    };
    for (const auto& c : cases) {
        const auto id = add_stream(doc, c.dictionary, c.data);
        const auto got = export_error(doc, id);
        if (c.expect == "the data can't be decoded") {
            // The object layer's own filter message, whatever its wording.
            EXPECT_NE(got.find("DCT"), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, c.expect) << c.dictionary;
        }
    }
    const auto plain = doc.add_dictionary(dict("<< /Subtype /Image >>"));
    EXPECT_EQ(export_error(doc, *plain), "not an image");
}

TEST(ImageExport, FlateBombIsRefusedWithoutInflatingIt) {
    Document doc = Document::create();
    // 64 MiB of zeros behind a 4 x 4 grey image.
    const std::string zeros(64u << 20, '\0');
    const auto id = add_flate(doc, "<< /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray >>", zeros);
    const auto got = export_error(doc, id);
    EXPECT_NE(got.find("limit"), std::string::npos) << got;
}

TEST(ImageExport, PixelRulesOfEachColourSpace) {
    Document doc = Document::create();
    struct Case {
        std::string dictionary;
        std::string data;
        std::vector<std::uint8_t> rgba;  // expected pixels
        bool alpha = false;
    };
    const std::vector<Case> cases = {
        // An image mask paints its 1 samples: 0 white, 1 black; Decode [1 0] reverses that.
        {"/Width 2 /Height 1 /ImageMask true", bytes_of({0b01000000}), {255, 255, 255, 255, 0, 0, 0, 255}},
        {"/Width 2 /Height 1 /ImageMask true /Decode [1 0]", bytes_of({0b01000000}), {0, 0, 0, 255, 255, 255, 255, 255}},
        // 2-bit grey scales by 255 / 3; Decode [1 0] inverts.
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2", bytes_of({0b01100000}),
         {85, 85, 85, 255, 170, 170, 170, 255}},
        {"/Width 1 /Height 1 /ColorSpace /DeviceGray /Decode [1 0]", bytes_of({10}), {245, 245, 245, 255}},
        // 16-bit RGB keeps the high bytes.
        {"/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 16", bytes_of({0x12, 0xFF, 0x80, 0, 0xFE, 1}),
         {0x12, 0x80, 0xFE, 255}},
        // CMYK: (255 - C) x (255 - K) / 255.
        {"/Width 1 /Height 1 /ColorSpace /DeviceCMYK", bytes_of({0, 255, 100, 51}), {204, 0, 124, 255}},
        // 4-bit Indexed with two RGB entries: index 2 and above is black.
        {"/Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <0A0B0C0D0E0F>] /BitsPerComponent 4",
         bytes_of({0x01, 0x20}), {10, 11, 12, 255, 13, 14, 15, 255, 0, 0, 0, 255}},
        // Indexed over CMYK: a missing entry is white.
        {"/Width 2 /Height 1 /ColorSpace [/Indexed /DeviceCMYK 0 <00FF0033>]", bytes_of({0, 1}),
         {204, 0, 204, 255, 255, 255, 255, 255}},
        // Colour key [0 0] on grey: value 0 transparent.
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /Mask [0 0]", bytes_of({0, 7}), {0, 0, 0, 0, 7, 7, 7, 255}, true},
        // An odd colour key is ignored.
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /Mask [0 0 255]", bytes_of({0, 7}), {0, 0, 0, 255, 7, 7, 7, 255}},
        // A 16-bit colour key compares the high byte with its ranges shifted by 8.
        {"/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16 /Mask [256 511]",
         bytes_of({1, 0xFF, 2, 0}), {1, 1, 1, 0, 2, 2, 2, 255}, true},
    };
    for (const auto& c : cases) {
        const auto id = add_stream(doc, "<< /Subtype /Image " + c.dictionary + " >>", c.data);
        const auto png = export_png(doc, id);
        EXPECT_EQ(png.rgba, c.rgba) << c.dictionary;
        EXPECT_EQ(png.alpha, c.alpha) << c.dictionary;
    }
}

TEST(ImageExport, SoftAndStencilMasksAndMatte) {
    Document doc = Document::create();
    // A 2 x 1 soft mask stretched over a 4 x 1 image.
    const auto soft = add_stream(doc, "<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                                 bytes_of({0, 255}));
    const auto stretched = add_stream(doc, "<< /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceGray /SMask " +
                                               ref(soft) + " >>",
                                      bytes_of({1, 2, 3, 4}));
    const auto a = export_png(doc, stretched);
    ASSERT_EQ(a.rgba.size(), 16u);
    EXPECT_TRUE(a.alpha);
    EXPECT_EQ(a.rgba[3], 0);
    EXPECT_EQ(a.rgba[15], 255);
    EXPECT_LT(a.rgba[7], a.rgba[11]);

    // A stencil mask whose samples are 0 leaves the image fully opaque; 1 samples cut it out.
    const auto stencil = add_stream(doc, "<< /Width 2 /Height 1 /ImageMask true >>", bytes_of({0b01000000}));
    const auto cut = add_stream(doc, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /Mask " +
                                         ref(stencil) + " >>",
                                bytes_of({9, 9}));
    EXPECT_EQ(export_png(doc, cut).rgba, (std::vector<std::uint8_t>{9, 9, 9, 255, 9, 9, 9, 0}));

    // An unreadable soft mask falls back to the stencil mask.
    const auto broken = add_stream(doc, "<< /Width 0 /Height 1 >>", "");
    const auto fallback = add_stream(doc, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /SMask " +
                                              ref(broken) + " /Mask " + ref(stencil) + " >>",
                                     bytes_of({9, 9}));
    EXPECT_EQ(export_png(doc, fallback).rgba, (std::vector<std::uint8_t>{9, 9, 9, 255, 9, 9, 9, 0}));

    // Matte [0.5] on grey: 128 for all three channels, un-premultiplied by the alpha.
    const auto matte_mask = add_stream(doc, "<< /Width 2 /Height 1 /ColorSpace /DeviceGray /Matte [0.5] >>",
                                       bytes_of({128, 0}));
    const auto premultiplied = add_stream(doc, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /SMask " +
                                                   ref(matte_mask) + " >>",
                                          bytes_of({192, 77}));
    const auto image_dict = doc.get_object(premultiplied.number)->as_stream()->dict;
    const auto matte = read_matte(doc, image_dict, ImageColourSpace{});
    ASSERT_TRUE(matte);
    EXPECT_EQ(matte->r, 128);
    EXPECT_EQ(matte->b, 128);
    // 128 + (192 - 128) x 255 / 128 = 255; the transparent pixel is left as it is.
    EXPECT_EQ(export_png(doc, premultiplied).rgba, (std::vector<std::uint8_t>{255, 255, 255, 128, 77, 77, 77, 0}));
}

TEST(ImageExport, JpegRoutes) {
    TempDir dir;
    const auto rgb = make_jpeg(dir, "rgb.jpg", "-size 16x8 gradient:red-blue -quality 90");
    const auto cmyk = make_jpeg(dir, "cmyk.jpg", "-size 16x8 gradient:red-blue -colorspace CMYK -quality 90");
    ASSERT_FALSE(rgb.empty());
    ASSERT_FALSE(cmyk.empty());
    Document doc = Document::create();
    const auto as_is = [&](const std::string& dictionary, const std::string& data) {
        const auto id = add_stream(doc, "<< /Subtype /Image /Filter /DCTDecode " + dictionary + " >>", data);
        auto result = decode_image_object(doc, id.number);
        EXPECT_TRUE(result);
        return result ? result->extension == "jpg" && result->bytes == base::ByteVec(rgb.begin(), rgb.end()) ? "same jpg"
                                                                                                             : result->extension
                      : result.error();
    };
    // Without masks the stream's own bytes, whatever the size says.
    EXPECT_EQ(as_is("/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8", rgb), "same jpg");
    EXPECT_EQ(as_is("/Width 0 /ColorSpace /DeviceRGB", rgb), "same jpg");
    // Through Decode [1 0 ...] a grey or RGB JPEG shows as its negative: a PNG of the inverted pixels.
    const auto negative = add_stream(
        doc, "<< /Subtype /Image /Filter /DCTDecode /Width 16 /Height 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0] >>", rgb);
    const auto inverted_png = export_png(doc, negative);
    ASSERT_EQ(inverted_png.rgba.size(), 16u * 8 * 4);
    EXPECT_LT(inverted_png.rgba[0], 55);   // red comes out cyan
    EXPECT_GT(inverted_png.rgba[1], 200);
    EXPECT_FALSE(inverted_png.alpha);
    EXPECT_EQ(as_is("/Width 15 /Height 8 /ColorSpace /DeviceRGB /Decode [1 0 1 0 1 0]", rgb), "same jpg");

    // With a soft mask: an RGBA PNG when the JPEG's size matches, its data when it doesn't.
    const auto soft = add_stream(doc, "<< /Width 16 /Height 8 /ColorSpace /DeviceGray >>", std::string(128, '\x80'));
    const auto masked = add_stream(
        doc, "<< /Subtype /Image /Filter /DCT /Width 16 /Height 8 /ColorSpace /DeviceRGB /SMask " + ref(soft) + " >>", rgb);
    const auto png = export_png(doc, masked);
    EXPECT_TRUE(png.alpha);
    EXPECT_EQ(png.width, 16u);
    ASSERT_EQ(png.rgba.size(), 16u * 8 * 4);
    EXPECT_GT(png.rgba[0], 200);  // red on the left
    EXPECT_EQ(png.rgba[3], 0x80);
    EXPECT_EQ(as_is("/Width 15 /Height 8 /ColorSpace /DeviceRGB /SMask " + ref(soft), rgb), "same jpg");

    // A CMYK JPEG is converted; with Decode [1 0 ...] it goes out as it is.
    const auto cmyk_id = add_stream(doc, "<< /Subtype /Image /Filter /DCTDecode /Width 16 /Height 8 /ColorSpace /DeviceCMYK >>", cmyk);
    const auto cmyk_png = export_png(doc, cmyk_id);
    ASSERT_EQ(cmyk_png.rgba.size(), 16u * 8 * 4);
    EXPECT_FALSE(cmyk_png.alpha);
    const auto inverted = add_stream(
        doc, "<< /Subtype /Image /Filter /DCTDecode /Width 16 /Height 8 /ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0] >>",
        cmyk);
    EXPECT_EQ(decode_image_object(doc, inverted.number)->extension, "jpg");
}

// ---------------------------------------------------------------------------
// Pages

struct PagesFixture {
    Document doc = Document::create();
    ObjectId image(std::uint32_t w, std::uint32_t h, std::string_view extra = "") {
        return add_stream(doc,
                          "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                              std::to_string(h) + " /ColorSpace /DeviceGray " + std::string(extra) + " >>",
                          std::string(static_cast<std::size_t>(w) * h, '\x40'));
    }
    ObjectId form(std::string_view xobjects) {
        return add_stream(doc, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " +
                                   std::string(xobjects) + " >> >> >>",
                          "");
    }
    void pages(const std::vector<std::string>& xobjects) {
        std::string kids;
        for (const auto& x : xobjects) {
            const auto page = doc.add_dictionary(
                dict("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 10 10] /Resources << /XObject << " + x + " >> >> >>"));
            kids += ref(*page) + " ";
        }
        doc.set_object(1, 0, parse("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(xobjects.size()) + " >>"));
    }
};

std::vector<std::pair<std::uint32_t, std::uint32_t>> found(const PageImages& result) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list;
    for (const auto& i : result.images) list.emplace_back(i.page_index, i.id.number);
    return list;
}

TEST(PageImages, RequestOrderEachImageOnceAndFormsPerPage) {
    PagesFixture f;
    const auto shared = f.image(2, 2), first = f.image(3, 3), third = f.image(4, 4), inner = f.image(5, 5);
    const auto form = f.form("/In " + ref(inner) + " /Me " + ref(shared));
    f.pages({"/A " + ref(first) + " /S " + ref(shared) + " /F " + ref(form),
             "/X 99 0 R /N 5",
             "/T " + ref(third) + " /S " + ref(shared) + " /Again " + ref(third) + " /F " + ref(form) + " /G " +
                 ref(form)});
    const auto result = extract_page_images(f.doc, {2, 7, 0}, 0);
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(found(result), (std::vector<P>{{2, third.number}, {2, shared.number}, {2, inner.number}, {0, first.number}}));
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.images[0].width, 4u);
    EXPECT_EQ(result.images[0].image.extension, "png");
    EXPECT_EQ(decode_image_object(f.doc, form.number).error(), "not an image");
}

TEST(PageImages, DepthLimitSmallImagesAndFailures) {
    PagesFixture f;
    // A chain of 13 forms: the image in the twelfth is found, in the thirteenth not.
    const auto deep12 = f.image(6, 6), deep13 = f.image(7, 7);
    ObjectId link = f.form("/Im " + ref(deep13));
    for (int level = 12; level >= 1; --level)
        link = f.form("/Next " + ref(link) + (level == 12 ? " /Im " + ref(deep12) : std::string()));
    const auto thin = f.image(40, 400);
    const auto jpx = add_stream(f.doc, "<< /Subtype /Image /Width 60 /Height 60 /Filter /JPXDecode >>", "x");
    const auto big = f.image(60, 60);
    f.pages({"/Chain " + ref(link) + " /Thin " + ref(thin) + " /J " + ref(jpx) + " /B " + ref(big)});

    const auto all = extract_page_images(f.doc, {0}, 0);
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(found(all), (std::vector<P>{{0, deep12.number}, {0, thin.number}, {0, big.number}}));
    ASSERT_EQ(all.failures.size(), 1u);
    EXPECT_EQ(all.failures[0].id.number, jpx.number);
    EXPECT_EQ(all.failures[0].message, "JPEG 2000 images can't be exported yet");

    const auto large = extract_page_images(f.doc, {0}, 50);
    EXPECT_EQ(found(large), (std::vector<P>{{0, big.number}}));
    EXPECT_EQ(large.failures.size(), 1u);
}

// A document of many image kinds written to disk: pdfimages -png gives the same
// pixels, and pdfimages -j the same JPEG bytes.
TEST(PageImages, MatchPdfimages) {
    for (const char* tool : {"pdfimages", "compare", "convert"}) ASSERT_TRUE(have_tool(tool)) << tool;
    TempDir dir;
    const auto jpeg = make_jpeg(dir, "photo.jpg", "-size 24x16 gradient:yellow-navy -quality 85");
    PagesFixture f;
    std::string grey16, rgb;
    for (int i = 0; i < 12 * 10; ++i) grey16 += bytes_of({i * 2 & 0xFF, 0x55});
    for (int i = 0; i < 9 * 7; ++i) rgb += bytes_of({i * 4 & 0xFF, 255 - i, i * 3 & 0xFF});
    std::string bits1(4 * 20, '\x5A');
    const std::vector<ObjectId> ids = {
        add_flate(f.doc, "<< /Subtype /Image /Width 12 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 16 >>", grey16),
        add_flate(f.doc, "<< /Subtype /Image /Width 9 /Height 7 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", rgb),
        add_flate(f.doc, "<< /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 1 >>", bits1),
        add_flate(f.doc,
                  "<< /Subtype /Image /Width 8 /Height 4 /ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFFFFF00>] "
                  "/BitsPerComponent 2 >>",
                  bytes_of({0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B, 0xE4})),
        add_stream(f.doc, "<< /Subtype /Image /Width 24 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode >>",
                   jpeg),
    };
    std::string xobjects;
    for (std::size_t i = 0; i < ids.size(); ++i) xobjects += "/Im" + std::to_string(i) + " " + ref(ids[i]) + " ";
    std::string content;
    for (std::size_t i = 0; i < ids.size(); ++i) content += "q 1 0 0 1 0 " + std::to_string(i) + " cm /Im" + std::to_string(i) + " Do Q ";
    const auto contents = add_stream(f.doc, "<< >>", content);
    f.pages({xobjects});
    auto page = *f.doc.get_object(f.doc.get_object(1)->as_dictionary()->get_array("Kids")->at(0).as_reference()->number);
    page.as_dictionary_mut()->set("Contents", Object::reference(contents));
    f.doc.set_object(f.doc.get_object(1)->as_dictionary()->get_array("Kids")->at(0).as_reference()->number, 0, page);
    const auto pdf = dir.file("images.pdf");
    ASSERT_TRUE(write_pdf(f.doc, pdf));
    const auto result = extract_page_images(f.doc, {0}, 0);
    ASSERT_TRUE(result.failures.empty());
    ASSERT_EQ(result.images.size(), ids.size());
    ASSERT_EQ(run_command("pdfimages -png " + quoted(pdf) + " " + quoted(dir.file("png"))).status, 0);
    ASSERT_EQ(run_command("pdfimages -j " + quoted(pdf) + " " + quoted(dir.file("j"))).status, 0);
    for (std::size_t i = 0; i < result.images.size(); ++i) {
        const auto& image = result.images[i];
        const auto ours = dir.file("ours-" + std::to_string(i) + "." + image.image.extension);
        ASSERT_TRUE(base::write_file_atomic(ours, image.image.bytes).has_value());
        char index[24];
        std::snprintf(index, sizeof index, "%03zu", i);
        if (image.image.extension == "jpg") {
            EXPECT_EQ(run_command("cmp " + quoted(ours) + " " + quoted(dir.file("j-" + std::string(index) + ".jpg"))).status, 0);
            continue;
        }
        const auto ae = run_command("compare -metric AE " + quoted(ours) + " " +
                                    quoted(dir.file("png-" + std::string(index) + ".png")) + " null:");
        EXPECT_EQ(ae.output, "0") << "image " << i;
    }
}

}  // namespace
}  // namespace zantorel::create
