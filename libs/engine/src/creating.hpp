// The engine's steps over the document-creation library that other engine files share.
#pragma once

#include <expected>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/error.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"

namespace zantorel::engine {

// New text documents: US Letter pages of 11-point text.
inline constexpr double kLetterWidth = 612, kLetterHeight = 792, kTextSize = 11;

// A creation failure as the engine reports it: "{file}: {message}" or the message.
EngineError create_error(const create::CreateError& error);

// The PDF bytes of one image file (a JPEG turned upright first), its page sized from
// the image's own resolution.
std::expected<base::SharedBytes, EngineError> convert_image_to_pdf(std::string_view name, const base::SharedBytes& bytes);
// The PDF bytes of a text file: US Letter pages of 11-point Helvetica, titled with the
// file name without its last extension.
std::expected<base::SharedBytes, EngineError> convert_text_to_pdf(std::string_view name, const base::SharedBytes& bytes);

// A picture placed into a document: the new XObject and its natural size in points.
struct Artwork {
    cos::ObjectId id;
    double width = 0;
    double height = 0;
    bool from_image = false;  // an image XObject, else a Form XObject of a PDF page
};

// The first image of an image file as an image XObject of the document, a JPEG
// turned upright first.
std::expected<Artwork, EngineError> image_from_file(cos::Document& document, std::string_view name,
                                                    const base::SharedBytes& bytes);
// The artwork of a file: a page of a PDF (one with "%PDF-" in its first 1024 bytes)
// as a Form XObject, any other file through image_from_file.
std::expected<Artwork, EngineError> artwork_from_file(cos::Document& document, const ArtworkFile& file);

}  // namespace zantorel::engine
