#include "zantorel/engine/signature_image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zantorel/create/image_codec.hpp"

namespace zantorel::engine {

namespace codec = create::image_codec;

std::string SignatureImageError::message() const {
    switch (kind_) {
        case Kind::NotPngOrJpeg: return "Choose a PNG or JPEG image.";
        case Kind::TooLarge:
            return "Choose an image smaller than 4 MiB and 32 megapixels (at most 8192 pixels per side).";
        case Kind::TooLargeToPreview:
            return "This signature image is larger than 4 megapixels (or 4096 pixels per side), so it can't be "
                   "previewed.";
        case Kind::ReadFailed: return "Couldn't read the signature image: " + detail_;
        case Kind::DecodeFailed: return "Couldn't decode the signature image: " + detail_;
    }
    return {};
}

std::pair<std::uint32_t, std::uint32_t> reduced_signature_size(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return {width, height};
    const double w = width, h = height;
    const double s = std::min(std::sqrt(static_cast<double>(kSignatureKeptPixels) / (w * h)),
                              static_cast<double>(kSignatureKeptSide) / std::max(w, h));
    if (!(s < 1)) return {width, height};
    const double box_w = std::max(1.0, std::floor(w * s));
    const double box_h = std::max(1.0, std::floor(h * s));
    const double f = std::min(box_w / w, box_h / h);
    const auto side = [](double v) { return static_cast<std::uint32_t>(std::max(1.0, std::round(v))); };
    return {side(w * f), side(h * f)};
}

std::expected<DecodedPicture, SignatureImageError> decode_signature_image(base::ByteView bytes) {
    using Kind = SignatureImageError::Kind;
    if (bytes.size() > kSignatureFileLimit) return std::unexpected(SignatureImageError(Kind::TooLarge));
    const codec::Format format = codec::sniff(bytes);
    if (format == codec::Format::Other) return std::unexpected(SignatureImageError(Kind::NotPngOrJpeg));
    const codec::Limits limits{kSignatureDecodeSide, kSignatureDecodePixels, kSignatureDecodeAlloc};
    auto decoded = codec::decode(bytes, format, limits);
    if (!decoded) {
        if (decoded.error().kind == codec::DecodeFailure::Kind::TooLarge)
            return std::unexpected(SignatureImageError(Kind::TooLarge));
        return std::unexpected(SignatureImageError(Kind::DecodeFailed, decoded.error().text));
    }
    // Reducing before turning upright gives the same size (the rule is symmetric in
    // width and height) and turns the smaller picture.
    codec::Rgba picture = std::move(decoded->image);
    const auto [w, h] = reduced_signature_size(picture.width, picture.height);
    if (w != picture.width || h != picture.height) picture = codec::reduce(picture, w, h);
    picture = codec::apply_orientation(std::move(picture), decoded->orientation);
    return DecodedPicture{picture.width, picture.height, base::SharedBytes(std::move(picture.pixels))};
}

std::expected<SignatureImage, SignatureImageError> load_signature_image(base::ByteView bytes) {
    using Kind = SignatureImageError::Kind;
    auto decoded = decode_signature_image(bytes);
    if (!decoded) return std::unexpected(decoded.error());
    codec::Rgba picture{decoded->width, decoded->height,
                        std::vector<std::uint8_t>(decoded->rgba.view().begin(), decoded->rgba.view().end())};
    auto png = codec::encode_png(picture, kSignatureFileLimit);
    if (!png) {
        if (png.error().kind == codec::EncodeFailure::Kind::TooLarge)
            return std::unexpected(SignatureImageError(Kind::TooLarge));
        return std::unexpected(SignatureImageError(Kind::DecodeFailed, png.error().text));
    }
    return SignatureImage(base::SharedBytes(std::move(*png)), decoded->rgba, decoded->width, decoded->height);
}

TextureData SignatureImage::texture_data() const { return TextureData{TextureData::Kind::Rgba, width_, height_, pixels_}; }

namespace {

struct RotationMatrix {
    double a, b, c, d;
};

// The turn of a page shown rotated by 0, 90, 180 or 270 degrees.
RotationMatrix rotation_matrix(std::int32_t rotation) {
    switch (((rotation % 360) + 360) % 360) {
        case 90: return {0, 1, -1, 0};
        case 180: return {-1, 0, 0, -1};
        case 270: return {0, -1, 1, 0};
        default: return {1, 0, 0, 1};
    }
}

}  // namespace

std::optional<Rect> SignatureImage::placement_rect(std::int32_t page_rotation, Point at, bool initials) const {
    const double w = width_, h = height_;
    const double s = std::min(150.0 / w, (initials ? 24.0 : 32.0) / h);
    const double pw = w * s, ph = h * s;
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(pw) || !std::isfinite(ph)) return std::nullopt;
    const RotationMatrix m = rotation_matrix(page_rotation);
    const double half_x = std::abs(m.c * ph / 2), half_y = std::abs(m.d * ph / 2);
    Rect r{std::min(0.0, m.a * pw) + at.x - half_x, std::min(0.0, m.b * pw) + at.y - half_y,
           std::max(0.0, m.a * pw) + at.x + half_x, std::max(0.0, m.b * pw) + at.y + half_y};
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return std::nullopt;
    return r;
}

std::optional<Edit> SignatureImage::placement_edit(std::int32_t page_rotation, std::uint64_t page, Point at,
                                                   bool initials, std::string_view text) const {
    const auto rect = placement_rect(page_rotation, at, initials);
    if (!rect) return std::nullopt;
    edits::AddStamp stamp{page, ArtworkFile{"signature.png", png_, 0}, *rect, initials ? "Initials" : "Signature",
                          std::string(text)};
    return Edit(edits::Batch{initials ? "Add initials" : "Add signature", {Edit(std::move(stamp))}});
}

std::optional<NewComment> typed_signature_strokes(std::string_view text, double height, std::int32_t page_rotation,
                                                  Point anchor) {
    const fonts::OutlinePaths outline = fonts::outline_text(text);
    const Rect bounds = outline.bounds();
    const double t = std::max(bounds.y1 - bounds.y0, 0.1);
    const double width = bounds.x1 - bounds.x0;
    if (outline.paths.empty() || !(outline.advance > 0) || !(height > 0) || !std::isfinite(height) || !(width > 0) ||
        !std::isfinite(anchor.x) || !std::isfinite(anchor.y))
        return std::nullopt;
    const double scaled_width = width * (height / t);
    if (!std::isfinite(scaled_width)) return std::nullopt;

    const RotationMatrix m = rotation_matrix(page_rotation);
    const double a = m.a * scaled_width, b = m.b * scaled_width;
    const double c = std::abs(m.c * height * 0.5), d = std::abs(m.d * height * 0.5);
    const Rect rect{std::min(a, 0.0) + anchor.x - c, std::min(b, 0.0) + anchor.y - d, std::max(a, 0.0) + anchor.x + c,
                    std::max(b, 0.0) + anchor.y + d};
    annot::CommentKind::TypedSignature kind{rect, {}};
    for (const fonts::OutlineContour& path : outline.paths) {
        annot::PointList line;
        line.reserve(path.size());
        for (const fonts::OutlinePoint& p : path) {
            const double u = (p.x - bounds.x0) / width, v = (p.y - bounds.y0) / t;
            // The point as a fraction of the rectangle, turned with the page.
            const double fx = m.a * u + m.c * v + std::max(-m.a, 0.0) + std::max(-m.c, 0.0);
            const double fy = m.b * u + m.d * v + std::max(-m.b, 0.0) + std::max(-m.d, 0.0);
            line.push_back({rect.x0 + fx * (rect.x1 - rect.x0), rect.y0 + fy * (rect.y1 - rect.y0)});
        }
        kind.outline.push_back(std::move(line));
    }
    NewComment comment;
    comment.kind = std::move(kind);
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    return comment;
}

std::optional<NewComment> drawn_signature_strokes(std::span<const std::vector<std::array<float, 2>>> strokes,
                                                  std::int32_t page_rotation, Point anchor) {
    constexpr double kPadUnit = 150;
    if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) return std::nullopt;
    double min_y = INFINITY, max_y = -INFINITY;
    for (const auto& stroke : strokes)
        for (const auto& p : stroke) min_y = std::min<double>(min_y, p[1]), max_y = std::max<double>(max_y, p[1]);
    if (!(min_y <= max_y)) return std::nullopt;
    const double across = std::max(max_y - min_y, 0.05) * kPadUnit;
    const RotationMatrix m = rotation_matrix(page_rotation);
    annot::CommentKind::InkSignature kind;
    for (const auto& stroke : strokes) {
        if (stroke.empty()) continue;
        annot::PointList line;
        line.reserve(stroke.size());
        for (const auto& p : stroke) {
            const double u = p[0] * kPadUnit, v = (p[1] - min_y) * kPadUnit - across / 2;
            line.push_back({m.a * u + m.c * v + anchor.x, m.b * u + m.d * v + anchor.y});
        }
        kind.strokes.push_back(std::move(line));
    }
    if (kind.strokes.empty()) return std::nullopt;
    NewComment comment;
    comment.kind = std::move(kind);
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    return comment;
}

std::optional<fonts::OutlinePaths> typed_signature_outline(std::string_view text) {
    fonts::OutlinePaths outline = fonts::outline_text(text);
    const bool drawable =
        std::any_of(outline.paths.begin(), outline.paths.end(), [](const auto& path) { return path.size() > 2; });
    if (!drawable) return std::nullopt;
    return outline;
}

}  // namespace zantorel::engine
