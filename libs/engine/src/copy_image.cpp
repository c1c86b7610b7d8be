// A picture of a page taken out of the document: copied into a one-page document of
// its own on the interface thread, then written as an image file or drawn into pixels
// by the renderer, one pixel a sample, wherever the caller likes.
#include <algorithm>
#include <limits>

#include "image_codec.hpp"
#include "zantorel/create/assembly.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::engine {

namespace {

constexpr std::uint64_t kMaxCopiedPixels = 64'000'000;
constexpr std::uint64_t kMaxExportedPixels = 100'000'000;

std::string sized(std::string_view before, std::uint64_t w, std::uint64_t h, std::string_view after) {
    return std::string(before) + std::to_string(w) + " \u00d7 " + std::to_string(h) + std::string(after);
}

std::uint32_t dictionary_side(const cos::Dictionary& dict, std::string_view key) {
    const auto value = dict.get_integer(key);
    if (!value || *value < 1) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

// The image's filter names in order; a single name or an array of names.
std::vector<std::string> filter_names(const cos::Document& document, const cos::Dictionary& dict) {
    std::vector<std::string> names;
    const cos::Object* entry = dict.get("Filter");
    if (!entry) return names;
    const cos::ObjectRef filter = document.resolve(*entry);
    if (auto name = filter->as_name()) {
        names.emplace_back(*name);
    } else if (const cos::Array* list = filter->as_array()) {
        for (const cos::Object& item : *list)
            if (auto item_name = document.resolve(item)->as_name()) names.emplace_back(*item_name);
    }
    return names;
}

// The refusal of a last filter whose data can't be written as a file of its own.
std::optional<std::string> unexported_filter(const std::vector<std::string>& names) {
    if (names.empty()) return std::nullopt;
    const std::string& last = names.back();
    if ((last == "DCTDecode" || last == "DCT") && names.size() > 1)
        return "JPEG images inside other filters can't be exported yet";
    if (last == "JPXDecode") return "JPEG 2000 images can't be exported yet";
    if (last == "JBIG2Decode") return "JBIG2 images can't be exported yet";
    if (last == "CCITTFaxDecode" || last == "CCF") return "CCITT fax images can't be exported yet";
    return std::nullopt;
}

bool is_pure_jpeg(const std::vector<std::string>& names) {
    return names.size() == 1 && (names[0] == "DCTDecode" || names[0] == "DCT");
}

// Decode [a b ...] with b missing, not a number or below a: the samples read inverted.
bool decode_inverted(const cos::Document& document, const cos::Dictionary& dict) {
    const cos::Object* entry = dict.get("Decode");
    if (!entry) return false;
    const cos::ObjectRef decode = document.resolve(*entry);
    const cos::Array* values = decode->as_array();
    if (!values || values->empty()) return false;
    const auto first = (*values)[0].as_f64();
    if (!first) return false;
    if (values->size() < 2) return true;
    const auto second = (*values)[1].as_f64();
    return !second || *second < *first;
}

// A CMYK colour space: DeviceCMYK, or an ICC profile of four components.
bool is_cmyk(const cos::Document& document, const cos::Dictionary& dict) {
    const cos::Object* entry = dict.get("ColorSpace");
    if (!entry) return false;
    const cos::ObjectRef space = document.resolve(*entry);
    if (auto name = space->as_name()) return *name == "DeviceCMYK" || *name == "CMYK";
    const cos::Array* parts = space->as_array();
    if (!parts || parts->size() < 2 || (*parts)[0].as_name() != "ICCBased") return false;
    const cos::ObjectRef profile = document.resolve((*parts)[1]);
    const cos::Stream* stream = profile->as_stream();
    return stream && stream->dict.get_integer("N") == 4;
}

bool has_masks(const cos::Document& document, const cos::Dictionary& dict) {
    if (dict.get("SMask")) return true;
    const cos::Object* mask = dict.get("Mask");
    if (!mask) return false;
    const cos::ObjectRef resolved = document.resolve(*mask);
    return resolved->as_stream() || resolved->as_array();
}

const cos::Stream* image_stream(const cos::Document& document, cos::ObjectId id, cos::ObjectRef& held) {
    held = document.get_object(id.number);
    const cos::Stream* stream = held->as_stream();
    if (!stream || stream->dict.get_name("Subtype") != "Image") return nullptr;
    return stream;
}

// Adds the one page of width x height points drawing the image over all of it.
std::expected<void, std::string> add_image_page(PictureSource& picture) {
    auto pages = create::PageAssembly::start(picture.document);
    if (!pages) return std::unexpected(pages.error().message());
    cos::Dictionary xobjects;
    xobjects.set("Im0", cos::Object::reference(picture.image));
    cos::Dictionary resources;
    resources.set("XObject", cos::Object::from_dictionary(std::move(xobjects)));
    const std::string w = std::to_string(picture.width), h = std::to_string(picture.height);
    const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n";
    pages->add_page(std::max<double>(picture.width, 1), std::max<double>(picture.height, 1), std::move(resources),
                    base::as_bytes(content));
    pages->finish();
    return {};
}

// The renderer's premultiplied pixels in straight colour.
void unpremultiply(std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        if (a == 0 || a == 255) continue;
        for (std::size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (rgba[i + c] * 255u + a / 2) / a));
    }
}

std::expected<ImagePixels, std::string> draw_pixels(const PictureSource& picture) {
    auto page = cos::write_full(picture.document, cos::SaveOptions{});
    if (!page) return std::unexpected(page.error().message());
    auto drawn = render::draw_picture(*page, render::PictureFormat::Pdf,
                                      {static_cast<int>(picture.width), static_cast<int>(picture.height)});
    if (!drawn) return std::unexpected(std::string("the image can't be drawn"));
    unpremultiply(*drawn);
    return ImagePixels{picture.width, picture.height, std::move(*drawn)};
}

}  // namespace

std::expected<PictureSource, std::string> picture_source(const cos::Document& objects, cos::ObjectId id) {
    cos::ObjectRef held;
    const cos::Stream* stream = image_stream(objects, id, held);
    if (!stream) return std::unexpected(std::string("not an image"));

    PictureSource picture{cos::Document::create(), {}, dictionary_side(stream->dict, "Width"),
                          dictionary_side(stream->dict, "Height")};
    organize::IdMap map;
    const cos::Object copied = organize::copy_object_into(picture.document, objects, cos::Object::reference(id), map);
    const auto copied_id = copied.as_reference();
    if (!copied_id) return std::unexpected(std::string("not an image"));
    picture.image = *copied_id;
    if (auto paged = add_image_page(picture); !paged) return std::unexpected(paged.error());
    return picture;
}

std::expected<PictureSource, std::string> placed_picture(const OpenDocument& document, std::uint64_t page,
                                                         std::size_t index) {
    if (!document.editor()) return std::unexpected(std::string("the document can't be read"));
    if (!document.can_copy()) return std::unexpected(EngineError::not_permitted("copying text and images").message());
    const cos::Document& objects = document.editor()->document;
    const std::vector<edit::ImagePlacement> images = document.page_images(page);
    if (index >= images.size())
        return std::unexpected("page " + std::to_string(page + 1) + " has no image " + std::to_string(index + 1));
    const edit::ImagePlacement& placement = images[index];
    if (!placement.object) return std::unexpected(std::string("the image has no object"));
    cos::ObjectId id = *placement.object;
    if (placement.form_artwork) {
        const auto inside = find_artwork_picture(objects, id);
        if (!inside) return std::unexpected(std::string("this artwork holds no picture"));
        id = *inside;
    }
    return picture_source(objects, id);
}

std::expected<ImageFile, std::string> picture_file(const PictureSource& picture) {
    cos::ObjectRef held;
    const cos::Stream* stream = image_stream(picture.document, picture.image, held);
    if (!stream) return std::unexpected(std::string("not an image"));
    const cos::Document& document = picture.document;
    const std::vector<std::string> names = filter_names(document, stream->dict);
    if (auto refused = unexported_filter(names)) return std::unexpected(*refused);
    const bool pure_jpeg = is_pure_jpeg(names);
    const std::uint64_t w = picture.width, h = picture.height;
    const bool usable = w >= 1 && h >= 1 && w * h <= kMaxExportedPixels;
    const bool image_mask = document.resolve(stream->dict.get("ImageMask") ? *stream->dict.get("ImageMask")
                                                                           : cos::Object())->as_bool() == true;
    const bool masked = !image_mask && has_masks(document, stream->dict);
    const bool cmyk = pure_jpeg && !decode_inverted(document, stream->dict) && is_cmyk(document, stream->dict);
    if (pure_jpeg && (!usable || (!masked && !cmyk))) {
        const base::ByteView raw = stream->raw_data();
        return ImageFile{"jpg", base::ByteVec(raw.begin(), raw.end())};
    }
    if (w < 1 || h < 1) return std::unexpected(std::string("the image has no size"));
    if (!usable) return std::unexpected(sized("", w, h, " is too large to export"));
    auto pixels = draw_pixels(picture);
    if (!pixels) return std::unexpected(pixels.error());
    // Room for the rows stored without compression, as deflate falls back to.
    const std::uint64_t rows = (w * 4 + 1) * h;
    const std::size_t room = static_cast<std::size_t>(rows + rows / 64 + 65536);
    auto png = image_codec::encode_png({pixels->width, pixels->height, std::move(pixels->rgba)}, room);
    if (!png) return std::unexpected(png.error().text);
    return ImageFile{"png", std::move(*png)};
}

std::expected<ImagePixels, std::string> picture_pixels(const PictureSource& picture) {
    if (picture.width == 0 || picture.height == 0) return std::unexpected(std::string("the image is empty"));
    if (static_cast<std::uint64_t>(picture.width) * picture.height > kMaxCopiedPixels)
        return std::unexpected(
            sized("the image is too large to copy (", picture.width, picture.height, " pixels); use Save Image As"));
    return draw_pixels(picture);
}

std::expected<ImageFile, std::string> extract_placed_image(const OpenDocument& document, std::uint64_t page,
                                                           std::size_t index) {
    auto picture = placed_picture(document, page, index);
    if (!picture) return std::unexpected(picture.error());
    return picture_file(*picture);
}

std::expected<ImagePixels, std::string> copy_image_pixels(const OpenDocument& document, std::uint64_t page,
                                                          std::size_t index) {
    auto picture = placed_picture(document, page, index);
    if (!picture) return std::unexpected(picture.error());
    return picture_pixels(*picture);
}

}  // namespace zantorel::engine
