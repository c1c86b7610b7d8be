// A form's pictures as image XObjects: JPEG bytes embedded as they are, PNG and GIF
// decoded to 8-bit samples with their transparency as a soft mask, each object marked
// with the digest of its source bytes so that a picture is written once per document.
#include <algorithm>

#include "zantorel/create/image_codec.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/xfa/pictures.hpp"
#include "zantorel/xfa/static_form.hpp"

namespace zantorel::xfa {

namespace {

namespace codec = create::image_codec;

constexpr std::string_view kLeftOut = "an image could not be decoded and is left out: ";
constexpr std::string_view kTooManyPixels = "an image has more than 20 million pixels and is left out";

// The decoders' limits: the picture limits, and 80,000,000 bytes of RGBA output.
constexpr codec::Limits kDecodeLimits{kMaxPictureSide, kMaxPicturePixels, 80'000'000};

std::string digest_hex(const PictureDigest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t byte : digest) {
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 15]);
    }
    return out;
}

PictureDigest digest_of(base::ByteView bytes) {
    const crypt::Sha256Digest digest = crypt::sha256({bytes});
    PictureDigest out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    return out;
}

// The object a stored digest names, when it is still an image stream.
std::optional<cos::ObjectId> reusable_picture(const StaticFormContext& context, const PictureDigest& digest) {
    const auto found = context.images.find(digest);
    if (found == context.images.end()) return std::nullopt;
    const cos::ObjectRef object = context.document.get_object(found->second.number);
    if (!object->as_stream() || object->as_dictionary()->get_name("Subtype") != "Image") return std::nullopt;
    return found->second;
}

cos::Dictionary image_dictionary(const PictureDigest& digest, std::uint32_t width, std::uint32_t height) {
    cos::Dictionary dict;
    dict.set("ZTXfaSHA256", cos::Object::string(cos::PdfString::literal(digest_hex(digest))));
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Image"));
    dict.set("BitsPerComponent", cos::Object::from_i64(8));
    dict.set("Width", cos::Object::from_i64(width));
    dict.set("Height", cos::Object::from_i64(height));
    return dict;
}

XfaResult<std::optional<cos::ObjectId>> write_jpeg(StaticFormContext& context, const PageItem::Image& image,
                                                   const PictureDigest& digest, std::string_view type) {
    const std::optional<JpegHeader> header = jpeg_header(image.data.view());
    if (!header) {
        context.warnings.push_back("a " + std::string(type) + " image is not a readable JPEG and is left out");
        return std::optional<cos::ObjectId>();
    }
    cos::Dictionary dict = image_dictionary(digest, header->width, header->height);
    const std::string_view space =
        header->components == 4 ? "DeviceCMYK" : (header->components == 1 ? "DeviceGray" : "DeviceRGB");
    dict.set("ColorSpace", cos::Object::name(space));
    if (header->components == 4 && header->adobe) {
        cos::Array decode;
        for (int i = 0; i < 4; ++i) {
            decode.push_back(cos::Object::from_i64(1));
            decode.push_back(cos::Object::from_i64(0));
        }
        dict.set("Decode", cos::Object::array(std::move(decode)));
    }
    dict.set("Filter", cos::Object::name("DCTDecode"));
    cos::Stream stream = cos::Stream::windowed(std::move(dict), image.data, 0, image.data.size());
    auto id = add_new_object(context.document, cos::Object::stream(std::move(stream)));
    if (!id) return std::unexpected(id.error());
    return std::optional<cos::ObjectId>(*id);
}

XfaResult<std::optional<cos::ObjectId>> write_decoded(StaticFormContext& context, const PageItem::Image& image,
                                                      const PictureDigest& digest) {
    auto decoded = decode_picture(image.data.view());
    if (!decoded) {
        context.warnings.push_back(std::move(decoded.error()));
        return std::optional<cos::ObjectId>();
    }
    cos::Dictionary dict = image_dictionary(digest, decoded->width, decoded->height);
    dict.set("ColorSpace", cos::Object::name(decoded->color_space));
    if (decoded->alpha) {
        cos::Dictionary mask;
        mask.set("Type", cos::Object::name("XObject"));
        mask.set("Subtype", cos::Object::name("Image"));
        mask.set("Width", cos::Object::from_i64(decoded->width));
        mask.set("Height", cos::Object::from_i64(decoded->height));
        mask.set("ColorSpace", cos::Object::name("DeviceGray"));
        mask.set("BitsPerComponent", cos::Object::from_i64(8));
        auto mask_id = add_new_object(
            context.document, cos::Object::stream(cos::Stream::new_flate(std::move(mask), *decoded->alpha)));
        if (!mask_id) return std::unexpected(mask_id.error());
        dict.set("SMask", cos::Object::reference(*mask_id));
    }
    auto id = add_new_object(context.document,
                             cos::Object::stream(cos::Stream::new_flate(std::move(dict), decoded->samples)));
    if (!id) return std::unexpected(id.error());
    return std::optional<cos::ObjectId>(*id);
}

// The PNG colour type byte of the IHDR chunk: 0 and 4 are grey, the others colour.
bool png_is_gray(base::ByteView bytes) { return bytes.size() > 25 && (bytes[25] == 0 || bytes[25] == 4); }

DecodedPicture split_rgba(const codec::Rgba& rgba, bool gray) {
    DecodedPicture out;
    out.width = rgba.width;
    out.height = rgba.height;
    out.color_space = gray ? "DeviceGray" : "DeviceRGB";
    const std::size_t pixels = std::size_t{rgba.width} * rgba.height;
    out.samples.reserve(pixels * (gray ? 1 : 3));
    std::vector<std::uint8_t> alpha(pixels);
    bool opaque = true;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = &rgba.pixels[i * 4];
        if (gray) {
            out.samples.push_back(p[0]);
        } else {
            out.samples.insert(out.samples.end(), p, p + 3);
        }
        alpha[i] = p[3];
        opaque = opaque && p[3] == 255;
    }
    if (!opaque) out.alpha = std::move(alpha);
    return out;
}

bool all_gray(const codec::Rgba& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.pixels.size(); i += 4)
        if (rgba.pixels[i] != rgba.pixels[i + 1] || rgba.pixels[i] != rgba.pixels[i + 2]) return false;
    return true;
}

std::string failure_text(const codec::DecodeFailure& failure) {
    if (failure.kind == codec::DecodeFailure::Kind::TooLarge) return std::string(kTooManyPixels);
    return std::string(kLeftOut) + failure.text;
}

}  // namespace

std::expected<DecodedPicture, std::string> decode_picture(base::ByteView bytes) {
    const std::optional<PictureSize> size = picture_size(bytes);
    if (!size) return std::unexpected(std::string(kLeftOut) + "unreadable header");
    if (!within_picture_limits(*size)) return std::unexpected(std::string(kTooManyPixels));
    const std::optional<PictureKind> kind = picture_kind(bytes);
    if (kind == PictureKind::Png) {
        auto decoded = codec::decode(bytes, codec::Format::Png, kDecodeLimits);
        if (!decoded) return std::unexpected(failure_text(decoded.error()));
        if (!within_picture_limits({decoded->image.width, decoded->image.height}))
            return std::unexpected(std::string(kTooManyPixels));
        if (decoded->image.pixels.size() < std::size_t{decoded->image.width} * decoded->image.height * 4)
            return std::unexpected(std::string(kLeftOut) + "short image data");
        return split_rgba(decoded->image, png_is_gray(bytes));
    }
    if (kind == PictureKind::Gif) {
        auto decoded = codec::decode_gif(bytes, kDecodeLimits);
        if (!decoded) return std::unexpected(failure_text(decoded.error()));
        if (!within_picture_limits({decoded->width, decoded->height})) return std::unexpected(std::string(kTooManyPixels));
        return split_rgba(*decoded, all_gray(*decoded));
    }
    return std::unexpected(std::string(kLeftOut) + "not a PNG or GIF");
}

XfaResult<std::optional<cos::ObjectId>> write_picture(StaticFormContext& context, const PageItem::Image& image) {
    const PictureDigest digest = digest_of(image.data.view());
    if (!context.images.empty())
        if (auto reused = reusable_picture(context, digest)) return reused;
    const std::string type = image.content_type.empty() ? "picture" : image.content_type;
    XfaResult<std::optional<cos::ObjectId>> written;
    switch (picture_kind(image.data.view()).value_or(static_cast<PictureKind>(255))) {
        case PictureKind::Jpeg: written = write_jpeg(context, image, digest, type); break;
        case PictureKind::Png:
        case PictureKind::Gif: written = write_decoded(context, image, digest); break;
        default:
            context.warnings.push_back("a " + type + " image is not a JPEG, PNG or GIF and is left out");
            return std::optional<cos::ObjectId>();
    }
    if (written && *written && (context.images.size() < kMaxWrittenPictures || context.images.contains(digest)))
        context.images[digest] = **written;
    return written;
}

}  // namespace zantorel::xfa
