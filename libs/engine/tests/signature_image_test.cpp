// Signature pictures: limits before decoding, reduction sizes, EXIF orientation,
// the PNG kept, and the placement edit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <png.h>
#include <jpeglib.h>
#include <zlib.h>
// clang-format on

#include "engine_fixture.hpp"
#include "zantorel/create/image_codec.hpp"
#include "zantorel/engine/signature_image.hpp"

namespace zantorel::engine {
namespace {

using Kind = SignatureImageError::Kind;

std::vector<std::uint8_t> solid_rgba(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    return px;
}

// A big-endian TIFF block whose IFD0 holds only the orientation.
std::string exif_block(std::uint16_t orientation) {
    const char block[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                          0, static_cast<char>(orientation), 0, 0, 0, 0, 0, 0};
    return std::string(block, sizeof block);
}

std::string png_chunk(const std::string& type, const std::string& data) {
    std::string out;
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    out += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    out += type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + 4), static_cast<uInt>(out.size() - 4));
    out += {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8),
            static_cast<char>(crc)};
    return out;
}

// PNG bytes of RGBA pixels, with an eXIf chunk after the header when asked.
std::string make_png(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& px,
                     std::optional<std::uint16_t> orientation = std::nullopt) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, px.data(), 0, nullptr));
    std::string out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, px.data(), 0, nullptr));
    out.resize(size);
    if (orientation) out.insert(33, png_chunk("eXIf", exif_block(*orientation)));  // after signature and IHDR
    return out;
}

// A baseline JPEG of pixels with `components` bytes each in the colour space, with
// an EXIF orientation when asked.
std::string write_jpeg(std::uint32_t w, std::uint32_t h, J_COLOR_SPACE space, int components,
                       const std::vector<std::uint8_t>& px, int quality,
                       std::optional<std::uint16_t> orientation = std::nullopt) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (orientation) {
        const std::string app1 = std::string("Exif\0\0", 6) + exif_block(*orientation);
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                          static_cast<unsigned>(app1.size()));
    }
    while (info.next_scanline < h) {
        JSAMPROW row = const_cast<JSAMPROW>(&px[std::size_t{info.next_scanline} * w * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string make_jpeg(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& rgb,
                      std::optional<std::uint16_t> orientation = std::nullopt) {
    return write_jpeg(w, h, JCS_RGB, 3, rgb, 95, orientation);
}

// A 16 x 16 JPEG of one colour in another colour space: grey (1 component) or CMYK
// stored inverted, as Adobe's programs write it (4 components).
std::string make_jpeg_in(J_COLOR_SPACE space, int components, const std::vector<std::uint8_t>& pixel) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 16 * 16; ++i) px.insert(px.end(), pixel.begin(), pixel.end());
    return write_jpeg(16, 16, space, components, px, 100);
}

std::vector<std::uint8_t> solid_rgb(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> px(std::size_t{w} * h * 3, 0);
    for (std::size_t i = 0; i < px.size(); i += 3) px[i] = 200;
    return px;
}

base::ByteView view(const std::string& s) { return base::as_bytes(s); }

TEST(SignatureImage, ReducesLargePicturesToTheKeptLimits) {
    struct Case {
        const char* name;
        bool jpeg;
        std::uint32_t w, h, want_w, want_h;
    };
    const Case cases[] = {
        {"exactly 32 megapixels", false, 8192, 4096, 2896, 1448},
        {"photo", true, 3000, 2000, 2508, 1672},
        {"wide strip", false, 5000, 100, 4050, 81},
        {"small enough already", false, 600, 200, 600, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.jpeg ? make_jpeg(c.w, c.h, solid_rgb(c.w, c.h))
                                        : make_png(c.w, c.h, solid_rgba(c.w, c.h, 200, 0, 0));
        auto decoded = decode_signature_image(view(file));
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(decoded->width, c.want_w);
        EXPECT_EQ(decoded->height, c.want_h);
        ASSERT_EQ(decoded->rgba.size(), std::size_t{c.want_w} * c.want_h * 4);
        // An even colour stays that colour through the averaging.
        const auto* mid = decoded->rgba.data() + (std::size_t{c.want_h / 2} * c.want_w + c.want_w / 2) * 4;
        EXPECT_NEAR(mid[0], 200, 3);
        EXPECT_NEAR(mid[1], 0, 3);
        EXPECT_EQ(mid[3], 255);
    }
}

TEST(SignatureImage, RefusesBeforeDecoding) {
    const std::string small_png = make_png(4, 4, solid_rgba(4, 4, 1, 2, 3));
    std::string at_limit = small_png;
    at_limit.resize(kSignatureFileLimit, '\0');  // trailing bytes after the image's end
    std::string over_limit = at_limit + '\0';
    std::string header_only = make_jpeg(16, 16, solid_rgb(16, 16));
    header_only.resize(header_only.size() / 4);
    std::string broken_png = small_png;
    broken_png.resize(40);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Kind> want;
    };
    const std::vector<Case> cases = {
        {"4 MiB exactly", at_limit, std::nullopt},
        {"one byte over 4 MiB", over_limit, Kind::TooLarge},
        {"too wide", make_png(8193, 10, solid_rgba(8193, 10, 0, 0, 0)), Kind::TooLarge},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", Kind::NotPngOrJpeg},
        {"PDF", "%PDF-1.7\n1 0 obj\n<<>>\nendobj\n", Kind::NotPngOrJpeg},
        {"nothing known", "hello", Kind::NotPngOrJpeg},
        {"empty", "", Kind::NotPngOrJpeg},
        {"PNG cut short", broken_png, Kind::DecodeFailed},
        {"JPEG cut short", header_only, Kind::DecodeFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = load_signature_image(view(c.bytes));
        if (!c.want) {
            ASSERT_TRUE(loaded) << loaded.error().message();
            continue;
        }
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind(), *c.want) << loaded.error().message();
    }
}

TEST(SignatureImage, ReadsGreyAndCmykJpegsAsRgba) {
    struct Case {
        const char* name;
        std::string file;
        std::array<int, 3> want;
    };
    const Case cases[] = {
        {"grey", make_jpeg_in(JCS_GRAYSCALE, 1, {128}), {128, 128, 128}},
        {"CMYK red, inverted", make_jpeg_in(JCS_CMYK, 4, {255, 0, 0, 255}), {255, 0, 0}},
        {"CMYK half black, inverted", make_jpeg_in(JCS_CMYK, 4, {255, 255, 255, 127}), {127, 127, 127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = decode_signature_image(view(c.file));
        ASSERT_TRUE(decoded) << decoded.error().message();
        ASSERT_EQ(decoded->width, 16u);
        const auto* p = decoded->rgba.data() + (8 * 16 + 8) * 4;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.want[i], 3) << i;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(SignatureImage, ErrorTexts) {
    EXPECT_EQ(SignatureImageError(Kind::NotPngOrJpeg).message(), "Choose a PNG or JPEG image.");
    EXPECT_EQ(SignatureImageError(Kind::TooLarge).message(),
              "Choose an image smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side).");
    EXPECT_EQ(SignatureImageError(Kind::TooLargeToPreview).message(),
              "This signature image is larger than 4 megapixels (or 4096 pixels per side), so it can't be previewed.");
    EXPECT_EQ(SignatureImageError::read_failed("No such file or directory").message(),
              "Couldn't read the signature image: No such file or directory");
    std::string broken = make_png(4, 4, solid_rgba(4, 4, 1, 2, 3));
    broken.resize(40);
    auto failed = load_signature_image(view(broken));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().starts_with("Couldn't decode the signature image: ")) << failed.error().message();
    EXPECT_FALSE(failed.error().detail().empty());
}

// Pixels A..F of a 3 x 2 picture, as letters of their red channel.
std::string letters(const DecodedPicture& p) {
    std::string out;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        if (y) out += '/';
        for (std::uint32_t x = 0; x < p.width; ++x) out += static_cast<char>(p.rgba.data()[(y * p.width + x) * 4]);
    }
    return out;
}

TEST(SignatureImage, TurnsPicturesUprightByTheirExifOrientation) {
    std::vector<std::uint8_t> px;
    for (char c : std::string("ABCDEF")) px.insert(px.end(), {static_cast<std::uint8_t>(c), 0, 0, 255});
    const std::pair<std::uint16_t, const char*> cases[] = {
        {1, "ABC/DEF"},        {2, "CBA/FED"},        {3, "FED/CBA"},        {4, "DEF/ABC"},
        {5, "AD/BE/CF"},       {6, "DA/EB/FC"},       {7, "FC/EB/DA"},       {8, "CF/BE/AD"},
    };
    for (const auto& [orientation, want] : cases) {
        SCOPED_TRACE(orientation);
        auto decoded = decode_signature_image(view(make_png(3, 2, px, orientation)));
        ASSERT_TRUE(decoded) << decoded.error().message();
        EXPECT_EQ(letters(*decoded), want);
    }
    // A JPEG photo taken turned: the kept picture has width and height swapped, and
    // what was the left edge is now on top.
    std::vector<std::uint8_t> rgb(std::size_t{64} * 32 * 3);
    for (std::size_t y = 0; y < 32; ++y)
        for (std::size_t x = 0; x < 64; ++x) rgb[(y * 64 + x) * 3 + (x < 32 ? 0 : 2)] = 255;
    auto turned = load_signature_image(view(make_jpeg(64, 32, rgb, 6)));
    ASSERT_TRUE(turned) << turned.error().message();
    EXPECT_EQ(turned->size(), (std::pair<std::uint32_t, std::uint32_t>{32, 64}));
    const auto* top = turned->rgba().data() + (4 * 32 + 16) * 4;
    const auto* bottom = turned->rgba().data() + (60 * 32 + 16) * 4;
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_GT(bottom[2], 200);
    EXPECT_LT(bottom[0], 60);
}

TEST(SignatureImage, ExifReaderStaysWithinItsBytes) {
    std::string block = exif_block(6);
    EXPECT_EQ(create::image_codec::exif_orientation(view(block)), 6);
    for (std::size_t n = 0; n < 20; ++n)  // the value ends at byte 20
        EXPECT_EQ(create::image_codec::exif_orientation(view(block.substr(0, n))), std::nullopt) << n;
    std::string far_ifd = block;
    far_ifd[4] = '\x7F';  // IFD0 offset far past the end
    EXPECT_EQ(create::image_codec::exif_orientation(view(far_ifd)), std::nullopt);
    std::string many = block;
    many[8] = '\xFF', many[9] = '\xFF';  // 65,535 entries claimed
    many[10] = 0, many[11] = 1;          // the first is another tag
    EXPECT_EQ(create::image_codec::exif_orientation(view(many)), std::nullopt);
    std::string bad_value = exif_block(9);
    EXPECT_EQ(create::image_codec::exif_orientation(view(bad_value)), std::nullopt);
}

TEST(SignatureImage, KeepsAPngThatOutsideToolsRead) {
    testing::TempDir dir;
    auto loaded = load_signature_image(view(make_jpeg(5000, 100, solid_rgb(5000, 100))));
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_EQ(loaded->size(), (std::pair<std::uint32_t, std::uint32_t>{4050, 81}));
    EXPECT_EQ(create::image_codec::sniff(loaded->png().view()), create::image_codec::Format::Png);
    // The PNG decodes to the very pixels kept beside it.
    auto again = decode_signature_image(loaded->png().view());
    ASSERT_TRUE(again);
    EXPECT_TRUE(std::equal(again->rgba.view().begin(), again->rgba.view().end(), loaded->rgba().view().begin(),
                           loaded->rgba().view().end()));
    const TextureData texture = loaded->texture_data();
    EXPECT_EQ(texture.width, 4050u);
    EXPECT_EQ(texture.height, 81u);
    EXPECT_EQ(texture.pixels.data(), loaded->rgba().data());
    if (!testing::have_tool("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
    testing::write_file(dir.file("kept.png"), loaded->png());
    auto identified = testing::run_command("identify -format '%m %w %h' '" + dir.file("kept.png").string() + "'");
    EXPECT_EQ(identified.status, 0) << identified.output;
    EXPECT_EQ(identified.output, "PNG 4050 81");
}

TEST(SignatureImage, PlacementSizesAndRectangles) {
    const auto picture = [](std::uint32_t w, std::uint32_t h) {
        return SignatureImage(base::SharedBytes::copy_of(std::string_view("png")), {}, w, h);
    };
    struct Case {
        const char* name;
        std::uint32_t w, h;
        bool initials;
        std::int32_t rotation;
        Point at;
        Rect want;
    };
    const Case cases[] = {
        {"signature", 600, 200, false, 0, {300, 400}, {300, 384, 396, 416}},
        {"wide signature", 1200, 100, false, 0, {0, 0}, {0, -6.25, 150, 6.25}},
        {"initials", 600, 200, true, 0, {10, 20}, {10, 8, 82, 32}},
        {"page turned 90", 600, 200, false, 90, {300, 400}, {284, 400, 316, 496}},
        {"page turned 180", 600, 200, false, 180, {300, 400}, {204, 384, 300, 416}},
        {"page turned 270", 600, 200, false, 270, {300, 400}, {284, 304, 316, 400}},
        {"page turned -90", 600, 200, false, -90, {300, 400}, {284, 304, 316, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rect = picture(c.w, c.h).placement_rect(c.rotation, c.at, c.initials);
        ASSERT_TRUE(rect);
        EXPECT_DOUBLE_EQ(rect->x0, c.want.x0);
        EXPECT_DOUBLE_EQ(rect->y0, c.want.y0);
        EXPECT_DOUBLE_EQ(rect->x1, c.want.x1);
        EXPECT_DOUBLE_EQ(rect->y1, c.want.y1);
    }
    EXPECT_FALSE(picture(600, 200).placement_rect(0, {NAN, 1}, false));
    EXPECT_FALSE(picture(600, 200).placement_edit(0, 0, {1, INFINITY}, false, "x"));
    EXPECT_FALSE(picture(0, 0).placement_rect(0, {1, 1}, false));
}

TEST(SignatureImage, PlacementEditStampsTheKeptPng) {
    auto loaded = load_signature_image(view(make_png(600, 200, solid_rgba(600, 200, 0, 0, 80))));
    ASSERT_TRUE(loaded);
    for (bool initials : {false, true}) {
        auto edit = loaded->placement_edit(90, 2, {300, 400}, initials, "Ada Lovelace");
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->label().text, initials ? "Add initials" : "Add signature");
        const auto* batch = edit->get_if<edits::Batch>();
        ASSERT_TRUE(batch);
        ASSERT_EQ(batch->edits.size(), 1u);
        const auto* stamp = batch->edits[0].get_if<edits::AddStamp>();
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->page, 2u);
        EXPECT_EQ(stamp->artwork.name, "signature.png");
        EXPECT_EQ(stamp->artwork.bytes.data(), loaded->png().data());
        EXPECT_EQ(stamp->label, initials ? "Initials" : "Signature");
        EXPECT_EQ(stamp->author, "Ada Lovelace");
        EXPECT_EQ(stamp->rect, *loaded->placement_rect(90, {300, 400}, initials));
    }
}

}  // namespace
}  // namespace zantorel::engine

namespace zantorel::engine {
namespace {

const annot::CommentKind::TypedSignature& typed(const NewComment& c) {
    return *c.kind.get_if<annot::CommentKind::TypedSignature>();
}

bool within_rect(const NewComment& c) {
    const Rect& r = typed(c).rect;
    for (const auto& line : typed(c).outline)
        for (const Point& p : line)
            if (p.x < r.x0 - 1e-9 || p.x > r.x1 + 1e-9 || p.y < r.y0 - 1e-9 || p.y > r.y1 + 1e-9) return false;
    return true;
}

// A point of the outline as a fraction of the rectangle.
Point fraction(const NewComment& c, const Point& p) {
    const Rect& r = typed(c).rect;
    return {(p.x - r.x0) / (r.x1 - r.x0), (p.y - r.y0) / (r.y1 - r.y0)};
}

TEST(TypedSignature, OutlineFillsTheRectangleAlongTheReadingDirection) {
    const auto upright = typed_signature_strokes("Ada Lovelace", 32, 0, {100, 200});
    ASSERT_TRUE(upright);
    ASSERT_TRUE(upright->kind.get_if<annot::CommentKind::TypedSignature>());
    EXPECT_EQ(add_comment_label(upright->kind), "Add signature");
    const auto outline = typed_signature_outline("Ada Lovelace");
    ASSERT_TRUE(outline);
    EXPECT_EQ(typed(*upright).outline.size(), outline->paths.size());
    EXPECT_TRUE(within_rect(*upright));
    const Rect r = typed(*upright).rect;
    EXPECT_DOUBLE_EQ(r.x0, 100);
    EXPECT_DOUBLE_EQ(r.y0, 184);
    EXPECT_DOUBLE_EQ(r.y1, 216);
    const double width = r.x1 - r.x0;
    EXPECT_GT(width, 100);  // a name in handwriting is several times wider than high

    // On a page turned by 90 degrees the text runs up the page from the anchor.
    const auto turned = typed_signature_strokes("Ada Lovelace", 32, 90, {100, 200});
    ASSERT_TRUE(turned);
    const Rect t = typed(*turned).rect;
    EXPECT_DOUBLE_EQ(t.x0, 84);
    EXPECT_DOUBLE_EQ(t.x1, 116);
    EXPECT_DOUBLE_EQ(t.y0, 200);
    EXPECT_NEAR(t.y1, 200 + width, 1e-9);
    EXPECT_TRUE(within_rect(*turned));
    // The same outline point, turned: (u, v) becomes (1 - v, u).
    const Point a = fraction(*upright, typed(*upright).outline[0][0]);
    const Point b = fraction(*turned, typed(*turned).outline[0][0]);
    EXPECT_NEAR(b.x, 1 - a.y, 1e-9);
    EXPECT_NEAR(b.y, a.x, 1e-9);
}

TEST(TypedSignature, NothingToDraw) {
    EXPECT_FALSE(typed_signature_strokes("", 32, 0, {0, 0}));
    EXPECT_FALSE(typed_signature_strokes("Ada", 0, 0, {0, 0}));
    EXPECT_FALSE(typed_signature_strokes("Ada", -3, 0, {0, 0}));
    EXPECT_FALSE(typed_signature_strokes("Ada", INFINITY, 0, {0, 0}));
    EXPECT_FALSE(typed_signature_strokes("Ada", 32, 0, {NAN, 0}));
    EXPECT_FALSE(typed_signature_strokes("   ", 32, 0, {0, 0}));  // spaces advance but draw nothing
    EXPECT_FALSE(typed_signature_outline(""));
    EXPECT_FALSE(typed_signature_outline("   "));
}

TEST(DrawnSignature, StartsAtTheClickCentredAcrossAndTurnsWithThePage) {
    const std::vector<std::vector<std::array<float, 2>>> strokes{{{0, 0.1f}, {0.5f, 0.3f}}, {}, {{1, 0.2f}}};
    const auto upright = drawn_signature_strokes(strokes, 0, {100, 200});
    ASSERT_TRUE(upright);
    EXPECT_EQ(add_comment_label(upright->kind), "Add signature");
    const auto* ink = upright->kind.get_if<annot::CommentKind::InkSignature>();
    ASSERT_TRUE(ink);
    ASSERT_EQ(ink->strokes.size(), 2u) << "the empty stroke is left out";
    // 0.2 pad units high is 30 points, centred on the click.
    EXPECT_NEAR(ink->strokes[0][0].x, 100, 1e-4);
    EXPECT_NEAR(ink->strokes[0][0].y, 185, 1e-4);
    EXPECT_NEAR(ink->strokes[0][1].x, 175, 1e-4);
    EXPECT_NEAR(ink->strokes[0][1].y, 215, 1e-4);
    EXPECT_NEAR(ink->strokes[1][0].x, 250, 1e-4);

    const auto turned = drawn_signature_strokes(strokes, 90, {100, 200});
    ASSERT_TRUE(turned);
    const auto& t = turned->kind.get_if<annot::CommentKind::InkSignature>()->strokes;
    EXPECT_NEAR(t[0][1].x, 100 - 15, 1e-4) << "on a page turned by 90 degrees the drawing runs up the page";
    EXPECT_NEAR(t[0][1].y, 200 + 75, 1e-4);

    const std::vector<std::vector<std::array<float, 2>>> flat{{{0, 0.5f}, {1, 0.5f}}};
    const auto line = drawn_signature_strokes(flat, 0, {0, 0});
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->kind.get_if<annot::CommentKind::InkSignature>()->strokes[0][0].y, -3.75, 1e-4)
        << "a flat drawing counts as 0.05 units high";
    EXPECT_FALSE(drawn_signature_strokes(std::vector<std::vector<std::array<float, 2>>>{{}, {}}, 0, {0, 0}));
    EXPECT_FALSE(drawn_signature_strokes(strokes, 0, {NAN, 0}));
}

}  // namespace
}  // namespace zantorel::engine
