#include "zantorel/engine/signature_scan.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>

#include "zantorel/create/image_codec.hpp"

namespace zantorel::engine {

namespace codec = create::image_codec;

namespace {

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kDetectSide = 1024;
constexpr std::uint8_t kDetectSensitivity = 70;
constexpr std::uint32_t kLiftMargin = 8;
constexpr std::size_t kLiftEncodeLimit = 64u << 20;

// Float to unsigned conversions saturate: below 0 gives 0, beyond the maximum the maximum.
std::uint32_t saturate_u32(double v) noexcept {
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(kU32Max)) return kU32Max;
    return static_cast<std::uint32_t>(v);
}
std::uint8_t saturate_u8(double v) noexcept {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(v);
}
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) noexcept { return a > b ? a - b : 0; }
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) noexcept {
    return a > kU32Max - b ? kU32Max : a + b;
}

// The triangle filter's weights of one output line over one input line.
struct Taps {
    std::vector<std::uint32_t> first;   // first input index per output index
    std::vector<std::uint32_t> count;   // inputs per output index
    std::vector<float> weights;         // normalised, `count` per output index, in order
    std::vector<std::size_t> offset;    // start of each output index's weights
};

Taps triangle_taps(std::uint32_t from, std::uint32_t to) {
    Taps t;
    t.first.resize(to), t.count.resize(to), t.offset.resize(to);
    const float ratio = static_cast<float>(from) / static_cast<float>(to);
    const float scale = std::max(ratio, 1.0f);
    const float support = scale;
    for (std::uint32_t o = 0; o < to; ++o) {
        const float centre = (static_cast<float>(o) + 0.5f) * ratio;
        const auto lo = static_cast<std::int64_t>(std::floor(centre - support));
        const auto hi = static_cast<std::int64_t>(std::ceil(centre + support));
        const std::int64_t left = std::clamp<std::int64_t>(lo, 0, static_cast<std::int64_t>(from) - 1);
        const std::int64_t right = std::clamp<std::int64_t>(hi, left + 1, from);
        t.offset[o] = t.weights.size();
        float sum = 0;
        for (std::int64_t i = left; i < right; ++i) {
            const float x = (static_cast<float>(i) - centre + 0.5f) / scale;
            const float w = std::max(0.0f, 1.0f - std::abs(x));
            t.weights.push_back(w);
            sum += w;
        }
        const std::size_t n = static_cast<std::size_t>(right - left);
        if (sum > 0) {
            for (std::size_t k = 0; k < n; ++k) t.weights[t.offset[o] + k] /= sum;
        } else {
            // The nearest input alone.
            for (std::size_t k = 0; k < n; ++k) t.weights[t.offset[o] + k] = k == 0 ? 1.0f : 0.0f;
        }
        t.first[o] = static_cast<std::uint32_t>(left);
        t.count[o] = static_cast<std::uint32_t>(n);
    }
    return t;
}

ScanPixels rgb_pixels(const SignaturePhoto& photo) {
    ScanPixels out{photo.width, photo.height, 3, photo.rgb};
    return out;
}

}  // namespace

std::string SignatureScanError::message() const {
    switch (kind_) {
        case Kind::NotPngOrJpeg: return "Choose a PNG or JPEG photo.";
        case Kind::TooLarge: return "Choose a photo smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side).";
        case Kind::NoSignature:
            return "No signature was found in the frame. Move the frame over the signature or raise the ink "
                   "sensitivity.";
        case Kind::Read: return "Couldn't read the photo: " + detail_;
        case Kind::Decode: return "Couldn't decode the photo: " + detail_;
        case Kind::Image: return image_ ? image_->message() : std::string();
    }
    return {};
}

std::expected<SharedSignaturePhoto, SignatureScanError> decode_signature_photo(base::ByteView bytes) {
    using Kind = SignatureScanError::Kind;
    if (bytes.size() > kSignatureFileLimit) return std::unexpected(SignatureScanError(Kind::TooLarge));
    auto decoded = decode_signature_image(bytes);
    if (!decoded) {
        switch (decoded.error().kind()) {
            case SignatureImageError::Kind::NotPngOrJpeg:
                return std::unexpected(SignatureScanError(Kind::NotPngOrJpeg));
            case SignatureImageError::Kind::TooLarge: return std::unexpected(SignatureScanError(Kind::TooLarge));
            default: return std::unexpected(SignatureScanError(decoded.error()));
        }
    }
    auto photo = std::make_shared<SignaturePhoto>();
    photo->width = decoded->width;
    photo->height = decoded->height;
    const base::ByteView rgba = decoded->rgba.view();
    const std::size_t n = std::size_t{decoded->width} * decoded->height;
    photo->rgb.resize(n * 3);
    for (std::size_t i = 0; i < n && i * 4 + 3 < rgba.size(); ++i) {
        photo->rgb[i * 3] = rgba[i * 4];
        photo->rgb[i * 3 + 1] = rgba[i * 4 + 1];
        photo->rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    return SharedSignaturePhoto(std::move(photo));
}

ScanFrame clamp_scan_frame(ScanFrame f, std::uint32_t W, std::uint32_t H) noexcept {
    f.width = f.width == 0 ? 1 : std::min(f.width, std::max(W, 1u));
    f.height = f.height == 0 ? 1 : std::min(f.height, std::max(H, 1u));
    f.x = std::min(f.x, saturating_sub(W, f.width));
    f.y = std::min(f.y, saturating_sub(H, f.height));
    return f;
}

ScanPixels resize_triangle(const ScanPixels& picture, std::uint32_t width, std::uint32_t height) {
    width = std::max(width, 1u), height = std::max(height, 1u);
    const std::uint32_t c = picture.channels;
    ScanPixels out{width, height, picture.channels, {}};
    if (picture.width == 0 || picture.height == 0 ||
        picture.pixels.size() < std::size_t{picture.width} * picture.height * c) {
        out.pixels.assign(std::size_t{width} * height * c, 0);
        return out;
    }
    // Across first, into floats, then down.
    const Taps across = triangle_taps(picture.width, width);
    std::vector<float> mid(std::size_t{width} * picture.height * c);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t{y} * picture.width * c;
        float* dst = mid.data() + std::size_t{y} * width * c;
        for (std::uint32_t o = 0; o < width; ++o) {
            const float* w = across.weights.data() + across.offset[o];
            for (std::uint32_t ch = 0; ch < c; ++ch) {
                float sum = 0;
                for (std::uint32_t k = 0; k < across.count[o]; ++k)
                    sum += w[k] * static_cast<float>(row[std::size_t{across.first[o] + k} * c + ch]);
                dst[std::size_t{o} * c + ch] = sum;
            }
        }
    }
    const Taps down = triangle_taps(picture.height, height);
    out.pixels.resize(std::size_t{width} * height * c);
    const std::size_t stride = std::size_t{width} * c;
    for (std::uint32_t o = 0; o < height; ++o) {
        const float* w = down.weights.data() + down.offset[o];
        std::uint8_t* dst = out.pixels.data() + std::size_t{o} * stride;
        for (std::size_t i = 0; i < stride; ++i) {
            float sum = 0;
            for (std::uint32_t k = 0; k < down.count[o]; ++k)
                sum += w[k] * mid[std::size_t{down.first[o] + k} * stride + i];
            dst[i] = saturate_u8(std::round(sum));
        }
    }
    return out;
}

ScanPixels crop_and_fit(const SignaturePhoto& photo, ScanFrame frame, std::uint32_t L) {
    const ScanFrame f = clamp_scan_frame(frame, photo.width, photo.height);
    ScanPixels crop{std::min(f.width, photo.width), std::min(f.height, photo.height), 3, {}};
    crop.pixels.resize(std::size_t{crop.width} * crop.height * 3);
    for (std::uint32_t y = 0; y < crop.height; ++y) {
        const std::size_t from = (std::size_t{f.y + y} * photo.width + f.x) * 3;
        if (from + std::size_t{crop.width} * 3 > photo.rgb.size()) break;
        std::copy_n(photo.rgb.data() + from, std::size_t{crop.width} * 3,
                    crop.pixels.data() + std::size_t{y} * crop.width * 3);
    }
    const std::uint32_t longer = std::max(crop.width, crop.height);
    if (longer <= L || longer == 0) return crop;
    const double scale = static_cast<double>(L) / longer;
    const std::uint32_t w = std::max(1u, saturate_u32(std::round(crop.width * scale)));
    const std::uint32_t h = std::max(1u, saturate_u32(std::round(scale * crop.height)));
    return resize_triangle(crop, w, h);
}

std::vector<std::uint8_t> scan_grey(const ScanPixels& rgb) {
    const std::size_t n = std::size_t{rgb.width} * rgb.height;
    std::vector<std::uint8_t> grey(n);
    for (std::size_t i = 0; i < n && i * rgb.channels + 2 < rgb.pixels.size(); ++i) {
        const std::uint8_t* p = rgb.pixels.data() + i * rgb.channels;
        const float v = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        grey[i] = saturate_u8(std::round(v));
    }
    return grey;
}

void box_average_line(std::span<float> line, std::uint32_t radius) {
    const std::size_t n = line.size();
    if (n == 0 || radius == 0) return;
    const std::vector<float> in(line.begin(), line.end());
    const std::size_t r = radius;
    float sum = 0;
    for (std::size_t j = 0; j < std::min(r, n); ++j) sum += in[j];
    for (std::size_t i = 0; i < n; ++i) {
        if (i + r < n) sum += in[i + r];
        if (i >= r + 1) sum -= in[i - r - 1];
        const std::size_t lo = i >= r ? i - r : 0;
        const std::size_t hi = std::min(i + r, n - 1);
        line[i] = sum / static_cast<float>(hi - lo + 1);
    }
}

void box_blur(std::vector<float>& map, std::uint32_t width, std::uint32_t height, std::uint32_t radius) {
    if (width == 0 || height == 0 || radius == 0 || map.size() != std::size_t{width} * height) return;
    for (std::uint32_t y = 0; y < height; ++y)
        box_average_line(std::span<float>(map.data() + std::size_t{y} * width, width), radius);
    std::vector<float> column(height);
    for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t y = 0; y < height; ++y) column[y] = map[std::size_t{y} * width + x];
        box_average_line(column, radius);
        for (std::uint32_t y = 0; y < height; ++y) map[std::size_t{y} * width + x] = column[y];
    }
}

void min_max_filter_line(std::span<std::uint8_t> line, std::uint32_t radius, Extreme extreme) {
    const std::size_t n = line.size();
    if (n == 0 || radius == 0) return;
    const std::size_t r = radius, k = 2 * r + 1, m = n + 2 * r;
    const auto pick = [extreme](std::uint8_t a, std::uint8_t b) {
        return extreme == Extreme::Maximum ? std::max(a, b) : std::min(a, b);
    };
    std::vector<std::uint8_t> padded(m);
    std::fill_n(padded.begin(), r, line[0]);
    std::copy(line.begin(), line.end(), padded.begin() + static_cast<std::ptrdiff_t>(r));
    std::fill(padded.begin() + static_cast<std::ptrdiff_t>(r + n), padded.end(), line[n - 1]);
    std::vector<std::uint8_t> forward(m), backward(m);
    for (std::size_t j = 0; j < m; ++j) forward[j] = j % k == 0 ? padded[j] : pick(forward[j - 1], padded[j]);
    for (std::size_t j = m; j-- > 0;)
        backward[j] = (j + 1) % k == 0 || j + 1 == m ? padded[j] : pick(backward[j + 1], padded[j]);
    for (std::size_t i = 0; i < n; ++i) line[i] = pick(backward[i], forward[i + 2 * r]);
}

void min_max_filter(std::vector<std::uint8_t>& map, std::uint32_t width, std::uint32_t height, std::uint32_t radius,
                    Extreme extreme) {
    if (width == 0 || height == 0 || radius == 0 || map.size() != std::size_t{width} * height) return;
    for (std::uint32_t y = 0; y < height; ++y)
        min_max_filter_line(std::span<std::uint8_t>(map.data() + std::size_t{y} * width, width), radius, extreme);
    std::vector<std::uint8_t> column(height);
    for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t y = 0; y < height; ++y) column[y] = map[std::size_t{y} * width + x];
        min_max_filter_line(column, radius, extreme);
        for (std::uint32_t y = 0; y < height; ++y) map[std::size_t{y} * width + x] = column[y];
    }
}

ScanLabels label_components(std::span<const std::uint8_t> map, std::uint32_t width, std::uint32_t height) {
    const std::size_t n = std::size_t{width} * height;
    ScanLabels out;
    out.labels.assign(n, 0);
    if (map.size() < n) return out;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (map[start] != 1 || out.labels[start] != 0) continue;
        const std::uint32_t label = ++out.count;
        out.labels[start] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            const std::uint32_t px = static_cast<std::uint32_t>(p % width), py = static_cast<std::uint32_t>(p / width);
            const std::uint32_t x0 = px > 0 ? px - 1 : 0, x1 = std::min(px + 1, width - 1);
            const std::uint32_t y0 = py > 0 ? py - 1 : 0, y1 = std::min(py + 1, height - 1);
            for (std::uint32_t y = y0; y <= y1; ++y)
                for (std::uint32_t x = x0; x <= x1; ++x) {
                    const std::size_t q = std::size_t{y} * width + x;
                    if (map[q] == 1 && out.labels[q] == 0) {
                        out.labels[q] = label;
                        stack.push_back(q);
                    }
                }
        }
    }
    return out;
}

std::optional<std::uint32_t> largest_component(std::span<const std::uint64_t> ink_counts) {
    std::optional<std::uint32_t> best;
    std::uint64_t most = 0;
    for (std::size_t i = 0; i < ink_counts.size(); ++i)
        if (ink_counts[i] > 0 && ink_counts[i] >= most) most = ink_counts[i], best = static_cast<std::uint32_t>(i + 1);
    return best;
}

std::pair<float, float> ink_thresholds(std::uint8_t sensitivity) noexcept {
    const float s = static_cast<float>(std::min<std::uint8_t>(sensitivity, 100));
    const float strong = (s / 100.0f) * -88.0f + 100.0f;
    return {strong, strong / 2.0f};
}

namespace {

std::vector<float> floats_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The paper's brightness under every pixel: the smoothed grey closed (dark strokes
// narrower than the window filled in) and blurred, never darker than the pixel itself.
std::vector<std::uint8_t> paper_background(std::span<const std::uint8_t> grey, std::uint32_t w, std::uint32_t h,
                                           std::uint32_t r) {
    std::vector<float> blurred = floats_of(grey);
    box_blur(blurred, w, h, std::max(r / 6, 1u));
    std::vector<std::uint8_t> closed(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
        closed[i] = saturate_u8(std::round(std::min(blurred[i], static_cast<float>(grey[i]))));
    min_max_filter(closed, w, h, r, Extreme::Maximum);
    min_max_filter(closed, w, h, r, Extreme::Minimum);
    std::vector<float> soft = floats_of(closed);
    box_blur(soft, w, h, std::max(r / 4, 1u));
    std::vector<std::uint8_t> background(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i)
        background[i] = std::clamp<std::uint8_t>(
            saturate_u8(std::round(std::max(soft[i], static_cast<float>(grey[i])))), 1, 255);
    return background;
}

// How much darker than its paper each pixel is, 0 where the paper itself is uneven.
std::vector<float> ink_contrast(std::span<const std::uint8_t> grey, const std::vector<std::uint8_t>& background,
                                std::uint32_t w, std::uint32_t h) {
    const std::uint32_t M = std::max(w, h);
    std::vector<float> contrast(grey.size());
    for (std::size_t i = 0; i < grey.size(); ++i) {
        const float B = background[i], G = grey[i];
        contrast[i] = G < B ? (B - G) * 255.0f / B : 0.0f;
    }
    box_blur(contrast, w, h, M / 1000);
    std::vector<std::uint8_t> high = background, low = background;
    min_max_filter(high, w, h, M / 1000 + 2, Extreme::Maximum);
    min_max_filter(low, w, h, M / 1000 + 2, Extreme::Minimum);
    for (std::size_t i = 0; i < contrast.size(); ++i)
        if (static_cast<float>(low[i]) < 0.45f * static_cast<float>(high[i])) contrast[i] = 0;
    return contrast;
}

}  // namespace

InkMask ink_mask(std::span<const std::uint8_t> grey, std::uint32_t w, std::uint32_t h, const InkMaskParams& params) {
    const std::size_t n = std::size_t{w} * h;
    InkMask mask;
    if (n == 0 || grey.size() != n) {
        mask.alpha.assign(grey.size(), 0);
        return mask;
    }
    const std::uint32_t M = std::max(w, h);
    const std::uint32_t r =
        std::max(params.stroke_radius.value_or(saturate_u32(std::round(static_cast<float>(M) * 0.012f))), 4u);
    const std::vector<std::uint8_t> background = paper_background(grey, w, h, r);
    const std::vector<float> contrast = ink_contrast(grey, background, w, h);

    const auto [strong, weak] = ink_thresholds(params.sensitivity);
    std::vector<std::uint8_t> weak_map(n);
    for (std::size_t i = 0; i < n; ++i) weak_map[i] = contrast[i] >= weak ? 1 : 0;
    const ScanLabels components = label_components(weak_map, w, h);
    std::vector<std::uint64_t> strong_count(std::size_t{components.count} + 1, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (components.labels[i] != 0 && contrast[i] >= strong) ++strong_count[components.labels[i]];
    const std::uint64_t needed =
        params.drop_specks ? std::max<std::uint64_t>(6, static_cast<std::uint64_t>(std::round(n * 0.00002))) : 1;

    mask.alpha.assign(n, 0);
    const float span = std::max(strong - weak, FLT_EPSILON);
    std::uint32_t x0 = kU32Max, y0 = kU32Max, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t label = components.labels[i];
        if (label == 0 || strong_count[label] < needed) continue;
        const float v = std::clamp((contrast[i] - weak) / span, 0.0f, 1.0f);
        const std::uint8_t a = saturate_u8(std::round((3.0f - 2.0f * v) * ((v * 255.0f) * v)));
        mask.alpha[i] = a;
        if (a >= 128) {
            const auto x = static_cast<std::uint32_t>(i % w), y = static_cast<std::uint32_t>(i / w);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            mask.found = true;
        }
    }
    if (mask.found) mask.x = x0, mask.y = y0, mask.width = x1 - x0 + 1, mask.height = y1 - y0 + 1;
    return mask;
}

namespace {

struct Box {
    std::uint32_t x0 = kU32Max, y0 = kU32Max, x1 = 0, y1 = 0;  // inclusive
    void add(std::uint32_t x, std::uint32_t y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const Box& b) { add(b.x0, b.y0), add(b.x1, b.y1); }
};

struct Component {
    std::uint64_t ink = 0;
    Box box;
    bool touches_border = false;
};

}  // namespace

std::optional<ScanFrame> detect_signature_frame(const SignaturePhoto& photo) {
    const ScanPixels work = crop_and_fit(photo, ScanFrame{0, 0, photo.width, photo.height}, kDetectSide);
    const std::uint32_t w = work.width, h = work.height;
    const std::vector<std::uint8_t> grey = scan_grey(work);
    const InkMask mask = ink_mask(grey, w, h, InkMaskParams{std::nullopt, true, kDetectSensitivity});
    if (!mask.found) return std::nullopt;

    const std::size_t n = std::size_t{w} * h;
    std::vector<std::uint8_t> ink(n);
    for (std::size_t i = 0; i < n; ++i) ink[i] = mask.alpha[i] >= 128 ? 255 : 0;
    const std::uint32_t d = std::max(2u, saturate_u32(std::round(std::max(w, h) * 0.03)));
    std::vector<std::uint8_t> grown = ink;
    min_max_filter(grown, w, h, d, Extreme::Maximum);
    for (std::uint8_t& v : grown) v = v != 0 ? 1 : 0;
    const ScanLabels labels = label_components(grown, w, h);

    std::vector<Component> parts(labels.count + std::size_t{1});
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t label = labels.labels[i];
        if (label == 0) continue;
        const auto x = static_cast<std::uint32_t>(i % w), y = static_cast<std::uint32_t>(i / w);
        Component& c = parts[label];
        if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) c.touches_border = true;
        if (ink[i] != 0) ++c.ink, c.box.add(x, y);
    }
    std::vector<std::uint64_t> candidates(labels.count, 0);
    for (std::uint32_t l = 1; l <= labels.count; ++l)
        if (!parts[l].touches_border) candidates[l - 1] = parts[l].ink;
    const std::optional<std::uint32_t> best = largest_component(candidates);
    if (!best) return std::nullopt;

    const Component& top = parts[*best];
    const std::int64_t span = std::int64_t{top.box.y1} - top.box.y0;
    const std::int64_t band_top = std::max<std::int64_t>(std::int64_t{top.box.y0} - span, 0);
    const std::int64_t band_bottom = std::int64_t{top.box.y1} + span;
    Box all;
    for (std::uint32_t l = 1; l <= labels.count; ++l) {
        const Component& c = parts[l];
        if (candidates[l - 1] == 0) continue;
        if (static_cast<double>(c.ink) < 0.1 * static_cast<double>(top.ink)) continue;
        if (std::int64_t{c.box.y1} < band_top || std::int64_t{c.box.y0} > band_bottom) continue;
        all.add(c.box);
    }
    const std::uint32_t x0 = saturating_sub(all.x0, d), y0 = saturating_sub(all.y0, d);
    const std::uint32_t x1 = std::min(saturating_add(saturating_add(all.x1, d), 1), w);
    const std::uint32_t y1 = std::min(saturating_add(saturating_add(all.y1, d), 1), h);
    const double k = static_cast<double>(photo.width) / std::max(w, 1u);
    const ScanFrame frame{saturate_u32(std::round(x0 * k)), saturate_u32(std::round(y0 * k)),
                          saturate_u32(std::round((x1 - x0) * k)), saturate_u32(std::round((y1 - y0) * k))};
    return clamp_scan_frame(frame, photo.width, photo.height);
}

ScanFrame turn_signature_photo(SharedSignaturePhoto& photo, bool counter_clockwise, ScanFrame f) {
    if (!photo) return f;
    const SignaturePhoto& src = *photo;
    const std::uint32_t W = src.width, H = src.height;
    auto turned = std::make_shared<SignaturePhoto>();
    turned->width = H;
    turned->height = W;
    turned->rgb.assign(src.rgb.size(), 0);
    if (src.rgb.size() >= std::size_t{W} * H * 3) {
        // Square tiles, so that the column-wise writes stay within a few cache lines; a
        // pixel-by-pixel walk misses the cache on every write of a large photo.
        constexpr std::uint32_t kTile = 64;
        const std::uint8_t* from = src.rgb.data();
        std::uint8_t* to = turned->rgb.data();
        for (std::uint32_t ty = 0; ty < H; ty += kTile)
            for (std::uint32_t tx = 0; tx < W; tx += kTile)
                for (std::uint32_t py = ty; py < std::min(ty + kTile, H); ++py)
                    for (std::uint32_t px = tx; px < std::min(tx + kTile, W); ++px) {
                        const std::uint32_t nx = counter_clockwise ? py : H - 1 - py;
                        const std::uint32_t ny = counter_clockwise ? W - 1 - px : px;
                        const std::uint8_t* p = from + (std::size_t{py} * W + px) * 3;
                        std::uint8_t* q = to + (std::size_t{ny} * H + nx) * 3;
                        q[0] = p[0], q[1] = p[1], q[2] = p[2];
                    }
    }
    photo = std::move(turned);
    return turn_scan_frame(f, W, H, counter_clockwise);
}

ScanFrame turn_scan_frame(ScanFrame f, std::uint32_t W, std::uint32_t H, bool counter_clockwise) noexcept {
    if (counter_clockwise) return ScanFrame{f.y, saturating_sub(W, saturating_add(f.x, f.width)), f.height, f.width};
    return ScanFrame{saturating_sub(H, saturating_add(f.y, f.height)), f.x, f.height, f.width};
}

ScanFrame suggest_signature_frame(SharedSignaturePhoto& photo) {
    if (!photo) return {};
    if (const std::optional<ScanFrame> found = detect_signature_frame(*photo)) {
        if (std::uint64_t{found->height} > std::uint64_t{found->width} * 2)
            return turn_signature_photo(photo, true, *found);
        return *found;
    }
    const std::uint64_t W = photo->width, H = photo->height;
    const std::uint64_t width = 5 * W < 7 ? 1 : std::min<std::uint64_t>(5 * W / 7, std::max<std::uint64_t>(W, 1));
    const std::uint64_t height = 3 * H < 10 ? 1 : std::min<std::uint64_t>(3 * H / 10, std::max<std::uint64_t>(H, 1));
    const std::uint64_t x = std::min(W > width ? W - width : 0, W / 7);
    const std::uint64_t y = std::min(H > height ? H - height : 0, 7 * H / 20);
    return ScanFrame{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                     static_cast<std::uint32_t>(height)};
}

DecodedPicture signature_photo_preview(const SignaturePhoto& photo, std::uint32_t L) {
    const double longer = std::max({photo.width, photo.height, 1u});
    const double factor = std::min(1.0, std::max(L, 1u) / longer);
    const std::uint32_t w = std::max(1u, saturate_u32(std::round(photo.width * factor)));
    const std::uint32_t h = std::max(1u, saturate_u32(std::round(photo.height * factor)));
    const ScanPixels rgb = w == photo.width && h == photo.height ? rgb_pixels(photo) : resize_triangle(rgb_pixels(photo), w, h);
    std::vector<std::uint8_t> rgba(std::size_t{w} * h * 4, 255);
    for (std::size_t i = 0; i < std::size_t{w} * h && i * 3 + 2 < rgb.pixels.size(); ++i)
        std::copy_n(rgb.pixels.data() + i * 3, 3, rgba.data() + i * 4);
    return DecodedPicture{w, h, base::SharedBytes(std::move(rgba))};
}

namespace {

// The mean colour of the pixels drawn at full ink; black when there are none.
std::array<std::uint8_t, 3> ink_colour(const ScanPixels& crop, const std::vector<std::uint8_t>& alpha) {
    std::uint64_t sum[3] = {0, 0, 0}, count = 0;
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        if (alpha[i] != 255) continue;
        for (int c = 0; c < 3; ++c) sum[c] += crop.pixels[i * 3 + c];
        ++count;
    }
    if (count == 0) return {0, 0, 0};
    return {static_cast<std::uint8_t>(std::min<std::uint64_t>(sum[0] / count, 255)),
            static_cast<std::uint8_t>(std::min<std::uint64_t>(sum[1] / count, 255)),
            static_cast<std::uint8_t>(std::min<std::uint64_t>(sum[2] / count, 255))};
}

// The lifted picture brought within the kept limits of signature pictures.
ScanPixels within_kept_limits(ScanPixels picture) {
    const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
    const std::uint32_t longer = std::max(picture.width, picture.height);
    if (longer <= kSignatureKeptSide && pixels <= kSignatureKeptPixels) return picture;
    const double factor = std::min(static_cast<double>(kSignatureKeptSide) / longer,
                                   std::sqrt(static_cast<double>(kSignatureKeptPixels) / static_cast<double>(pixels)));
    const std::uint32_t w = std::max(1u, saturate_u32(std::floor(picture.width * factor)));
    const std::uint32_t h = std::max(1u, saturate_u32(std::floor(picture.height * factor)));
    return resize_triangle(picture, w, h);
}

}  // namespace

std::expected<SignatureImage, SignatureScanError> lift_signature(const SignaturePhoto& photo, ScanFrame frame,
                                                                 std::uint8_t sensitivity,
                                                                 std::uint32_t working_side) {
    using Kind = SignatureScanError::Kind;
    const ScanFrame f = clamp_scan_frame(frame, photo.width, photo.height);
    const std::uint32_t side = std::clamp<std::uint32_t>(working_side, 16, 4096);
    const ScanPixels crop = crop_and_fit(photo, f, side);
    const std::uint32_t cw = crop.width, ch = crop.height;
    const float radius = static_cast<float>(std::max(photo.width, photo.height)) * 0.012f *
                         (static_cast<float>(cw) / static_cast<float>(std::max(f.width, 1u)));
    const std::vector<std::uint8_t> grey = scan_grey(crop);
    const InkMask mask = ink_mask(grey, cw, ch, InkMaskParams{saturate_u32(std::round(radius)), true, sensitivity});
    if (!mask.found) return std::unexpected(SignatureScanError(Kind::NoSignature));

    const std::array<std::uint8_t, 3> colour = ink_colour(crop, mask.alpha);
    const std::uint32_t x0 = saturating_sub(mask.x, kLiftMargin), y0 = saturating_sub(mask.y, kLiftMargin);
    const std::uint32_t x1 = std::min(saturating_add(saturating_add(mask.x, mask.width), kLiftMargin), cw);
    const std::uint32_t y1 = std::min(saturating_add(saturating_add(mask.y, mask.height), kLiftMargin), ch);
    if (x1 <= x0 || y1 <= y0) return std::unexpected(SignatureScanError(Kind::NoSignature));

    ScanPixels out{x1 - x0, y1 - y0, 4, {}};
    out.pixels.resize(std::size_t{out.width} * out.height * 4);
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x) {
            std::uint8_t* p = out.pixels.data() + (std::size_t{y - y0} * out.width + (x - x0)) * 4;
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
            p[3] = mask.alpha[std::size_t{y} * cw + x];
        }
    out = within_kept_limits(std::move(out));

    const codec::Rgba rgba{out.width, out.height, std::move(out.pixels)};
    auto png = codec::encode_png(rgba, kLiftEncodeLimit);
    if (!png) return std::unexpected(SignatureScanError(Kind::Decode, png.error().text));
    auto image = load_signature_image(*png);
    if (!image) return std::unexpected(SignatureScanError(image.error()));
    return *image;
}

std::expected<SignatureImage, SignatureImageError> remove_paper(const SignatureImage& image, std::uint8_t white,
                                                                std::uint8_t softness) {
    using Kind = SignatureImageError::Kind;
    const auto [w, h] = image.size();
    const base::ByteView src = image.rgba().view();
    const std::size_t n = std::size_t{w} * h;
    std::vector<std::uint8_t> pixels(src.begin(), src.end());
    pixels.resize(n * 4, 0);
    const double ramp = std::max<double>(softness, 1);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* p = pixels.data() + i * 4;
        const double m = std::min({p[0], p[1], p[2]});
        const double keep = std::clamp((white - m) / ramp, 0.0, 1.0);
        p[3] = saturate_u8(std::round(p[3] * keep));
    }
    codec::Rgba rgba{w, h, pixels};
    auto png = codec::encode_png(rgba, kSignatureFileLimit);
    if (!png) {
        if (png.error().kind == codec::EncodeFailure::Kind::TooLarge)
            return std::unexpected(SignatureImageError(Kind::TooLarge));
        return std::unexpected(SignatureImageError(Kind::DecodeFailed, png.error().text));
    }
    return SignatureImage(base::SharedBytes(std::move(*png)), base::SharedBytes(std::move(pixels)), w, h);
}

}  // namespace zantorel::engine
