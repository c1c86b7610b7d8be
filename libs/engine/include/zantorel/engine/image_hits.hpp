// Which picture of a page lies under a point: the page's images and Form artwork as
// `OpenDocument::page_images` lists them, the topmost first.
#pragma once

#include <cstdint>
#include <optional>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"

namespace zantorel::engine {

// The index in page_images of the topmost picture whose box holds the point (PDF user
// space, edges included) and that can give a picture: an image with an object, or Form
// artwork with an image inside. None without an editable object tree or a picture there.
std::optional<std::size_t> image_at(const OpenDocument& document, std::uint64_t page, double x, double y);

// The largest image (by pixels; the first of equal ones) in the Form XObject's resources,
// searched through nested forms at most 12 levels down, each object once.
std::optional<cos::ObjectId> find_artwork_picture(const cos::Document& document, cos::ObjectId form);

}  // namespace zantorel::engine
