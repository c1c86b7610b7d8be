// A picture of a page taken out of the document: copied into a one-page document of
// its own on the interface thread, then written as an image file or drawn into pixels
// by the renderer, one pixel a sample, wherever the caller likes.
#include <algorithm>
#include <limits>

#include "zantorel/create/assembly.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/render/picture.hpp"

namespace zantorel::engine {

namespace {

constexpr std::uint64_t kMaxCopiedPixels = 64'000'000;

std::string sized(std::string_view before, std::uint64_t w, std::uint64_t h, std::string_view after) {
    return std::string(before) + std::to_string(w) + " \u00d7 " + std::to_string(h) + std::string(after);
}

std::uint32_t dictionary_side(const cos::Dictionary& dict, std::string_view key) {
    const auto value = dict.get_integer(key);
    if (!value || *value < 1) return 0;
    return static_cast<std::uint32_t>(std::min<std::int64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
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
    return create::decode_image_object(picture.document, picture.image.number);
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
