// Signatures lifted out of photos: the decode limits and messages, frames clamped,
// proposed and turned, the filters against plain reference loops, and whole lifts of
// drawn scribbles on off-white paper.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zantorel/create/image_codec.hpp"
#include "zantorel/engine/signature_scan.hpp"

namespace zantorel::engine {
namespace {

using Kind = SignatureScanError::Kind;

SharedSignaturePhoto paper(std::uint32_t w, std::uint32_t h, std::uint8_t level = 238) {
    auto p = std::make_shared<SignaturePhoto>();
    p->width = w, p->height = h;
    p->rgb.assign(std::size_t{w} * h * 3, level);
    return p;
}

// A round pen of `radius` dragged from (x0, y0) to (x1, y1).
void stroke(SignaturePhoto& p, double x0, double y0, double x1, double y1, double radius,
            std::array<std::uint8_t, 3> ink = {20, 30, 90}) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(len * 2));
    for (int s = 0; s <= steps; ++s) {
        const double cx = x0 + (x1 - x0) * s / steps, cy = y0 + (y1 - y0) * s / steps;
        for (int y = static_cast<int>(cy - radius); y <= static_cast<int>(cy + radius); ++y)
            for (int x = static_cast<int>(cx - radius); x <= static_cast<int>(cx + radius); ++x) {
                if (x < 0 || y < 0 || x >= static_cast<int>(p.width) || y >= static_cast<int>(p.height)) continue;
                if (std::hypot(x - cx, y - cy) > radius) continue;
                std::copy(ink.begin(), ink.end(), p.rgb.begin() + (static_cast<std::size_t>(y) * p.width + x) * 3);
            }
    }
}

// A zigzag scribble filling the box [x, x + w) x [y, y + h).
void scribble(SignaturePhoto& p, double x, double y, double w, double h, double pen,
              std::array<std::uint8_t, 3> ink = {20, 30, 90}) {
    const int teeth = 6;
    for (int i = 0; i < teeth; ++i) {
        const double ax = x + w * i / teeth, bx = x + w * (i + 1) / teeth;
        const double ay = i % 2 ? y + h : y, by = i % 2 ? y : y + h;
        stroke(p, ax, ay, bx, by, pen, ink);
    }
}

std::uint8_t alpha_at(const SignatureImage& image, std::uint32_t x, std::uint32_t y) {
    return image.rgba().view()[(std::size_t{y} * image.size().first + x) * 4 + 3];
}

TEST(SignaturePhoto, RefusesOversizedAndForeignBytesBeforeDecoding) {
    const std::vector<std::uint8_t> huge(kSignatureFileLimit + 1, 0x89);
    auto big = decode_signature_photo(huge);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().kind(), Kind::TooLarge);
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    const std::string bmp = "BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00";
    for (const std::string& bytes : {gif, bmp}) {
        auto r = decode_signature_photo(base::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), "Choose a PNG or JPEG photo.");
    }
}

TEST(SignaturePhoto, ErrorTextsAreWholeSentences) {
    const struct {
        SignatureScanError error;
        const char* text;
    } rows[] = {
        {SignatureScanError(Kind::NotPngOrJpeg), "Choose a PNG or JPEG photo."},
        {SignatureScanError(Kind::TooLarge),
         "Choose a photo smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side)."},
        {SignatureScanError(Kind::NoSignature),
         "No signature was found in the frame. Move the frame over the signature or raise the ink sensitivity."},
        {SignatureScanError::read_failed("Permission denied"), "Couldn't read the photo: Permission denied"},
        {SignatureScanError(Kind::Decode, "bad Huffman table"), "Couldn't decode the photo: bad Huffman table"},
        {SignatureScanError(SignatureImageError(SignatureImageError::Kind::TooLargeToPreview)),
         "This signature image is larger than 4 megapixels (or 4096 pixels per side), so it can't be previewed."},
    };
    for (const auto& row : rows) EXPECT_EQ(row.error.message(), row.text);
}

TEST(SignaturePhoto, DecodesPngToRgbAndRefusesAHugeHeader) {
    create::image_codec::Rgba picture{3, 2, {}};
    for (int i = 0; i < 6; ++i) picture.pixels.insert(picture.pixels.end(), {std::uint8_t(i * 40), 7, 9, 128});
    const auto png = create::image_codec::encode_png(picture, 1 << 20);
    ASSERT_TRUE(png);
    auto photo = decode_signature_photo(*png);
    ASSERT_TRUE(photo) << photo.error().message();
    EXPECT_EQ((*photo)->size(), std::make_pair(3u, 2u));
    EXPECT_EQ((*photo)->rgb, (std::vector<std::uint8_t>{0, 7, 9, 40, 7, 9, 80, 7, 9, 120, 7, 9, 160, 7, 9, 200, 7, 9}));

    // A header claiming 9000 x 10 pixels is refused from the header alone.
    std::vector<std::uint8_t> header(png->begin(), png->end());
    header[16] = 0, header[17] = 0, header[18] = 0x23, header[19] = 0x28;  // IHDR width 9000
    const uLong crc = crc32(0, header.data() + 12, 17);
    for (int i = 0; i < 4; ++i) header[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    auto refused = decode_signature_photo(header);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::TooLarge);
}

TEST(SignaturePhoto, ClampsFrames) {
    const struct {
        ScanFrame in;
        std::uint32_t w, h;
        ScanFrame out;
    } rows[] = {
        {{10, 10, 0, 0}, 100, 50, {10, 10, 1, 1}},
        {{90, 45, 30, 20}, 100, 50, {70, 30, 30, 20}},
        {{0, 0, 500, 500}, 100, 50, {0, 0, 100, 50}},
        {{4'000'000'000u, 7, 4'000'000'000u, 3}, 100, 50, {0, 7, 100, 3}},
        {{5, 5, 10, 10}, 0, 0, {0, 0, 1, 1}},
    };
    for (const auto& row : rows) EXPECT_EQ(clamp_scan_frame(row.in, row.w, row.h), row.out);
}

TEST(SignaturePhoto, BlankSheetGivesTheDefaultFrameAndNoSignature) {
    SharedSignaturePhoto photo = paper(700, 1000);
    const SignaturePhoto* before = photo.get();
    EXPECT_EQ(suggest_signature_frame(photo), (ScanFrame{100, 350, 500, 300}));
    EXPECT_EQ(photo.get(), before);
    auto lifted = lift_signature(*photo, ScanFrame{100, 350, 500, 300}, 100, 900);
    ASSERT_FALSE(lifted);
    EXPECT_EQ(lifted.error().kind(), Kind::NoSignature);

    SharedSignaturePhoto tiny = paper(1, 1);
    EXPECT_EQ(suggest_signature_frame(tiny), (ScanFrame{0, 0, 1, 1}));
}

TEST(SignaturePhoto, ThresholdsFollowTheSensitivity) {
    const struct {
        std::uint8_t s;
        float strong, weak;
    } rows[] = {{0, 100, 50}, {100, 12, 6}, {250, 12, 6}, {50, 56, 28}};
    for (const auto& row : rows) {
        const auto [strong, weak] = ink_thresholds(row.s);
        EXPECT_FLOAT_EQ(strong, row.strong) << int(row.s);
        EXPECT_FLOAT_EQ(weak, row.weak) << int(row.s);
    }
}

TEST(SignaturePhoto, FiltersMatchPlainWindows) {
    std::mt19937 rng(7);
    for (std::size_t n : {1u, 2u, 5u, 13u, 40u})
        for (std::uint32_t r : {0u, 1u, 2u, 3u, 6u, 50u}) {
            std::vector<std::uint8_t> bytes(n);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() % 256);
            for (Extreme e : {Extreme::Minimum, Extreme::Maximum}) {
                std::vector<std::uint8_t> got = bytes;
                min_max_filter_line(got, r, e);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t lo = i >= r ? i - r : 0, hi = std::min(n - 1, i + r);
                    const auto [mn, mx] = std::minmax_element(bytes.begin() + lo, bytes.begin() + hi + 1);
                    EXPECT_EQ(got[i], e == Extreme::Maximum ? *mx : *mn) << n << " " << r << " " << i;
                }
            }
            std::vector<float> line(bytes.begin(), bytes.end()), got = line;
            box_average_line(got, r);
            for (std::size_t i = 0; i < n; ++i) {
                if (r == 0) {
                    EXPECT_EQ(got[i], line[i]);
                    continue;
                }
                const std::size_t lo = i >= r ? i - r : 0, hi = std::min(n - 1, i + r);
                double sum = 0;
                for (std::size_t j = lo; j <= hi; ++j) sum += line[j];
                EXPECT_NEAR(got[i], sum / double(hi - lo + 1), 1e-3) << n << " " << r << " " << i;
            }
        }
    std::vector<float> map(6, 1.0f);
    box_blur(map, 4, 2, 1);  // not 4 x 2 values: untouched
    EXPECT_EQ(map, std::vector<float>(6, 1.0f));
}

TEST(SignaturePhoto, LabelsEightConnectedComponentsWithoutRecursion) {
    // Diagonal neighbours join; numbering follows the first pixel in raster order.
    const std::vector<std::uint8_t> map = {
        0, 1, 0, 0, 1,  //
        1, 0, 0, 0, 1,  //
        0, 0, 1, 0, 0,  //
        0, 0, 0, 1, 1,
    };
    const ScanLabels l = label_components(map, 5, 4);
    EXPECT_EQ(l.count, 3u);
    EXPECT_EQ(l.labels, (std::vector<std::uint32_t>{0, 1, 0, 0, 2, 1, 0, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 3, 3}));

    // A serpentine of four million pixels is one component.
    const std::uint32_t side = 2000;
    std::vector<std::uint8_t> snake(std::size_t{side} * side, 0);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            if (y % 2 == 0 || x == (y % 4 == 1 ? side - 1 : 0)) snake[std::size_t{y} * side + x] = 1;
    EXPECT_EQ(label_components(snake, side, side).count, 1u);

    const std::uint64_t counts[] = {0, 5, 9, 9, 2};
    EXPECT_EQ(largest_component(counts), 4u);
    const std::uint64_t none[] = {0, 0};
    EXPECT_FALSE(largest_component(none));
}

TEST(SignaturePhoto, TurnsAndTurnsBack) {
    auto start = std::make_shared<SignaturePhoto>();
    start->width = 3, start->height = 2;
    for (std::uint8_t i = 0; i < 6; ++i) start->rgb.insert(start->rgb.end(), {i, i, i});
    SharedSignaturePhoto photo = start;
    const ScanFrame frame{1, 0, 2, 1};
    const ScanFrame cw = turn_signature_photo(photo, false, frame);
    EXPECT_EQ(photo->size(), std::make_pair(2u, 3u));
    // (px, py) -> (H - 1 - py, px): row 0 of the turned photo is column 0 bottom-up.
    EXPECT_EQ(photo->rgb[0], 3);
    EXPECT_EQ(photo->rgb[3], 0);
    EXPECT_EQ(cw, (ScanFrame{1, 1, 1, 2}));
    const ScanFrame back = turn_signature_photo(photo, true, cw);
    EXPECT_EQ(back, frame);
    EXPECT_EQ(photo->rgb, start->rgb);
    EXPECT_EQ(start->size(), std::make_pair(3u, 2u));  // the old photo is never changed

    // Differences below 0 count as 0, sums saturate.
    SharedSignaturePhoto small = paper(4, 4);
    EXPECT_EQ(turn_signature_photo(small, true, ScanFrame{4'294'967'000u, 2, 4'000'000'000u, 1}),
              (ScanFrame{2, 0, 1, 4'000'000'000u}));
}

TEST(SignaturePhoto, ProposesAFrameRoundTheSignatureAndItsDots) {
    SharedSignaturePhoto photo = paper(1200, 900);
    auto& p = const_cast<SignaturePhoto&>(*photo);
    scribble(p, 300, 400, 500, 120, 5);
    stroke(p, 850, 430, 850, 430, 9);       // the dot of an i, beside the band
    stroke(p, 100, 100, 140, 100, 6);       // a mark far above: not in the band
    const ScanFrame f = suggest_signature_frame(photo);
    EXPECT_EQ(photo->size(), std::make_pair(1200u, 900u));
    EXPECT_LE(f.x, 300u);
    EXPECT_LE(f.y, 400u);
    EXPECT_GE(f.x + f.width, 860u);
    EXPECT_GE(f.y + f.height, 520u);
    EXPECT_GT(f.y, 150u);
    EXPECT_LT(f.x + f.width, 1000u);
}

TEST(SignaturePhoto, SignatureOnTheEdgeIsNotDetected) {
    SharedSignaturePhoto photo = paper(700, 1000);
    scribble(const_cast<SignaturePhoto&>(*photo), 0, 500, 300, 100, 5);
    EXPECT_EQ(suggest_signature_frame(photo), (ScanFrame{100, 350, 500, 300}));
}

TEST(SignaturePhoto, AStandingSignatureTurnsThePhoto) {
    SharedSignaturePhoto photo = paper(800, 1000);
    // Three times as tall as wide, drawn as a zigzag down the page.
    auto& p = const_cast<SignaturePhoto&>(*photo);
    for (int i = 0; i < 6; ++i) stroke(p, i % 2 ? 350 : 450, 200 + i * 100, i % 2 ? 450 : 350, 300 + i * 100, 5);
    const SignaturePhoto* before = photo.get();
    const ScanFrame f = suggest_signature_frame(photo);
    ASSERT_NE(photo.get(), before);
    EXPECT_EQ(photo->size(), std::make_pair(1000u, 800u));
    EXPECT_GT(f.width, 2 * f.height);
    // The ink lay at x 345..455, y 195..805; turned counter-clockwise it lies at
    // x 195..805, y 345..455.
    EXPECT_LE(f.x, 195u);
    EXPECT_GE(f.x + f.width, 805u);
    EXPECT_LE(f.y, 345u);
    EXPECT_GE(f.y + f.height, 455u);
}

TEST(SignaturePhoto, LiftsInkInOneColourOnTransparentPaper) {
    SharedSignaturePhoto photo = paper(600, 400);
    auto& p = const_cast<SignaturePhoto&>(*photo);
    scribble(p, 150, 150, 300, 100, 4);
    // Dust: single pixels, too few to count as ink.
    for (int i = 0; i < 5; ++i) stroke(p, 60 + i * 100, 40, 60 + i * 100, 40, 0.5);
    const ScanFrame frame{20, 20, 560, 360};
    auto lifted = lift_signature(*photo, frame, 70, 2400);
    ASSERT_TRUE(lifted) << lifted.error().message();
    const auto [w, h] = lifted->size();
    // Ink spans 146..454 x 146..254 in the photo; the picture has 8 pixels more each side.
    EXPECT_NEAR(w, 309 + 16, 3);
    EXPECT_NEAR(h, 109 + 16, 3);
    EXPECT_EQ(alpha_at(*lifted, 0, 0), 0);
    EXPECT_EQ(alpha_at(*lifted, w - 1, h - 1), 0);
    const base::ByteView px = lifted->rgba().view();
    std::size_t inked = 0;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i], 20);
        EXPECT_EQ(px[i + 1], 30);
        EXPECT_EQ(px[i + 2], 90);
        inked += px[i + 3] == 255;
    }
    EXPECT_GT(inked, 1000u);

    // Where the frame cuts the ink, the box ends at the frame.
    auto cut = lift_signature(*photo, ScanFrame{200, 100, 100, 200}, 70, 2400);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size().first, 100u);

    // Dust alone is no signature.
    auto dust = lift_signature(*photo, ScanFrame{20, 20, 560, 60}, 100, 2400);
    ASSERT_FALSE(dust);
    EXPECT_EQ(dust.error().kind(), Kind::NoSignature);
}

TEST(SignaturePhoto, MoreSensitivityNeverLosesInk) {
    SharedSignaturePhoto photo = paper(500, 300);
    auto& p = const_cast<SignaturePhoto&>(*photo);
    scribble(p, 100, 100, 150, 80, 3, {150, 150, 160});  // faint pencil
    scribble(p, 280, 100, 150, 80, 3, {10, 10, 10});
    const ScanPixels crop = crop_and_fit(*photo, ScanFrame{0, 0, 500, 300}, 500);
    const std::vector<std::uint8_t> grey = scan_grey(crop);
    std::vector<std::uint8_t> previous(grey.size(), 0);
    for (std::uint8_t s : {0, 20, 40, 60, 80, 100}) {
        const InkMask mask = ink_mask(grey, 500, 300, InkMaskParams{std::nullopt, true, s});
        ASSERT_EQ(mask.alpha.size(), grey.size());
        for (std::size_t i = 0; i < grey.size(); ++i)
            if (previous[i] > 0) {
                ASSERT_GT(mask.alpha[i], 0) << int(s) << " at " << i;
            }
        previous = mask.alpha;
    }
    EXPECT_FALSE(ink_mask(grey, 501, 300, InkMaskParams{}).found);
}

TEST(SignaturePhoto, WorkingSideIsClampedAndThePreviewScales) {
    SharedSignaturePhoto photo = paper(300, 120);
    scribble(const_cast<SignaturePhoto&>(*photo), 60, 40, 180, 40, 4);
    const ScanFrame frame{0, 0, 300, 120};
    const struct {
        std::uint32_t asked, as;
    } rows[] = {{5, 16}, {10'000, 4096}};
    for (const auto& row : rows) {
        auto a = lift_signature(*photo, frame, 80, row.asked);
        auto b = lift_signature(*photo, frame, 80, row.as);
        ASSERT_EQ(a.has_value(), b.has_value()) << row.asked;
        if (a) {
            EXPECT_TRUE(std::ranges::equal(a->png().view(), b->png().view())) << row.asked;
        } else {
            EXPECT_EQ(a.error(), b.error());
        }
    }
    const ScanPixels small = crop_and_fit(*photo, frame, 16);
    EXPECT_EQ(small.width, 16u);
    EXPECT_EQ(small.height, 6u);

    const DecodedPicture preview = signature_photo_preview(*photo, 150);
    EXPECT_EQ(preview.width, 150u);
    EXPECT_EQ(preview.height, 60u);
    EXPECT_EQ(preview.rgba.view()[3], 255);
    EXPECT_EQ(signature_photo_preview(*photo, 1000).width, 300u);  // never enlarged
}

TEST(SignaturePhoto, RemovesWhitePaper) {
    const struct {
        std::uint8_t level, alpha;
    } rows[] = {{255, 0}, {245, 0}, {228, 124}, {210, 255}, {0, 255}};
    std::vector<std::uint8_t> px;
    for (const auto& row : rows) px.insert(px.end(), {row.level, 255, 255, 255});
    create::image_codec::Rgba picture{5, 1, px};
    auto png = create::image_codec::encode_png(picture, 1 << 20);
    ASSERT_TRUE(png);
    auto image = load_signature_image(*png);
    ASSERT_TRUE(image);
    auto clear = remove_paper(*image);
    ASSERT_TRUE(clear);
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(alpha_at(*clear, i, 0), rows[i].alpha) << i;
    auto reloaded = load_signature_image(clear->png().view());
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(alpha_at(*reloaded, 2, 0), 124);
}

}  // namespace
}  // namespace zantorel::engine
