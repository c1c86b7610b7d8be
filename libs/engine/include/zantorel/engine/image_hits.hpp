// Which picture of a page lies under a point: the page's images and Form artwork as
// `OpenDocument::page_images` lists them, the topmost first; and the picture itself,
// taken out as an image file or as pixels for the clipboard.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The index in page_images of the topmost picture that the point (PDF user space)
// lies on, within its clip, edges included, and that can give a picture: an image with an object, or Form
// artwork with an image inside. None without an editable object tree or a picture there.
std::optional<std::size_t> image_at(const OpenDocument& document, std::uint64_t page, double x, double y);

// The largest image (by pixels; the first of equal ones) in the Form XObject's resources,
// searched through nested forms at most 12 levels down, each object once.
std::optional<cos::ObjectId> find_artwork_picture(const cos::Document& document, cos::ObjectId form);

// One picture of a page copied out of the document on the interface thread: a small
// document of its own drawing only the image XObject (with its masks and colour
// spaces), so that the decoding can run on any thread while the document changes.
struct PictureSource {
    cos::Document document;
    cos::ObjectId image;
    std::uint32_t width = 0, height = 0;  // the image dictionary's size
};

// The image XObject `image` of an object tree copied out the same way: "not an image"
// when it is none.
std::expected<PictureSource, std::string> picture_source(const cos::Document& objects, cos::ObjectId image);

// The picture at the index of the page's image list (for Form artwork, the largest
// image inside it): "the document can't be read", "page {p} has no image {i}", "the
// image has no object", "this artwork holds no picture", the security settings'
// refusal of copying, or "not an image".
std::expected<PictureSource, std::string> placed_picture(const OpenDocument& document, std::uint64_t page,
                                                         std::size_t index);

// An image as a file of its own, as image export writes it: the JPEG data itself when
// it stands alone, else an RGB or RGBA PNG of its samples and transparency.
using ImageFile = create::ExportedImage;
std::expected<ImageFile, std::string> picture_file(const PictureSource& picture);

// The picture's pixels, drawn by the renderer one pixel a sample: 8-bit straight RGBA,
// rows from the top. "the image is empty" for a side of 0, "the image is too large to
// copy ({w} × {h} pixels); use Save Image As" above 64,000,000 pixels.
struct ImagePixels {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};
std::expected<ImagePixels, std::string> picture_pixels(const PictureSource& picture);

// Both at once on the calling thread, for callers that hold the document.
std::expected<ImageFile, std::string> extract_placed_image(const OpenDocument& document, std::uint64_t page,
                                                           std::size_t index);
std::expected<ImagePixels, std::string> copy_image_pixels(const OpenDocument& document, std::uint64_t page,
                                                          std::size_t index);

}  // namespace zantorel::engine
