// What dragging a placed signature or initials picture shows: the stamp's picture as
// pixels, its turn and opacity, and the document saved without the stamp, so that the
// page can be drawn as it will look once the stamp has moved. Building it decodes the
// picture and saves a copy of the document, so it runs away from the interface thread:
// the work is taken from the open document on the interface thread (copies only) and
// carried out wherever the caller likes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zantorel/cos/document.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/image_hits.hpp"
#include "zantorel/engine/signature_image.hpp"
#include "zantorel/render/pool.hpp"

namespace zantorel::engine {

struct StampPreview {
    SignatureImage picture;  // pixels and size (no PNG)
    std::int64_t rotation = 0;  // degrees
    float opacity = 1;
    RenderSnapshot stamp_free;  // the pages, the copy's bytes, the password and reading options

    // A pool of one worker drawing the stamp-free copy.
    render::RenderPool render_pool() const;
};

// Everything building a preview needs, copied out of the document.
struct StampPreviewWork {
    cos::Document tree;
    std::uint64_t page = 0;
    std::uint64_t annotation = 0;  // in the page's Annots
    PictureSource picture;
    std::int64_t rotation = 0;
    float opacity = 1;
    std::vector<PageRecord> pages;
    render::RenderConfig params;
};

// The work for the annotation at `annotation` of `page`'s Annots: none when it is not a
// stamp holding a Fill & Sign signature or initials picture; "the document can't be
// read" without an object tree.
std::expected<std::optional<StampPreviewWork>, std::string> stamp_preview_work(const OpenDocument& document,
                                                                               std::uint64_t page,
                                                                               std::uint64_t annotation);

// The picture drawn into pixels and the copy saved without the stamp; any thread.
std::expected<StampPreview, std::string> build_stamp_preview(StampPreviewWork work);

// Both on the calling thread.
std::expected<std::optional<StampPreview>, std::string> stamp_preview(const OpenDocument& document, std::uint64_t page,
                                                                      std::uint64_t annotation);

}  // namespace zantorel::engine
