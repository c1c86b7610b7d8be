// The images and Form artwork that a page draws: where each lands on the page, what
// clips it and which Do draws it; whether a point lies on one; and the edits of one
// of them: moving, resizing, turning and flipping it under a matrix of its own,
// replacing its picture and deleting it. The listings only read the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/geom/path.hpp"

namespace zantorel::edit {

// A clipping region in page space. Never changed once made, and shared by the walk,
// its saved states and every placement it clips.
struct ClipPath {
    geom::Path path;
    geom::FillRule rule = geom::FillRule::NonZero;
};
using SharedClipPath = std::shared_ptr<const ClipPath>;

// An image XObject or Form XObject that the page's content draws.
struct ImagePlacement {
    std::size_t stream_index = 0;
    // Of the Do within its stream parsed alone (in the deep listing: within the
    // content walked, a form's own for an image inside a form).
    std::size_t operation_index = 0;
    std::string name;
    std::optional<cos::ObjectId> object;
    bool form_artwork = false;
    geom::Matrix placement;  // own space to page space
    geom::Matrix ctm;        // at the Do
    geom::Rect bounds;
    std::optional<geom::Rect> visible;  // the bounds within the clip rectangle
    geom::Rect clip;                    // the clip rectangle at the Do
    std::vector<SharedClipPath> clip_paths;  // outermost first
    std::uint32_t width = 0, height = 0;     // pixels; 0 for form artwork

    // Whether the page point lies on what the object draws: inside the visible box,
    // for an image inside its unit square, and inside every clip path.
    bool hit_test(geom::Point point) const;
};

// Limits of one walk, which bound the work on hostile content.
inline constexpr double kMaxImageCoordinate = 1e12;
inline constexpr std::size_t kMaxImagePathElements = 16'384;
inline constexpr std::size_t kMaxImageSavedStates = 4'096;
inline constexpr std::size_t kMaxImageClipPaths = 256;

// The graphics state an image walk tracks: the clips, the matrix and the path under
// construction (already in page space).
struct ImageWalkState {
    struct Saved {
        std::vector<SharedClipPath> clip_paths;
        geom::Matrix ctm;
        geom::Rect clip;
    };
    std::vector<SharedClipPath> clip_paths;
    geom::Matrix ctm;
    geom::Rect clip;  // holds every clip path in force
    std::vector<Saved> saved;
    geom::Path path;
    std::optional<geom::FillRule> pending_clip;

    // Fails on a path or matrix number beyond kMaxImageCoordinate and, before the
    // operation is applied, when a limit above is already exceeded.
    EditResult<void> apply(const content::Operation& op);
};

// The overlap of two rectangles (a NaN side takes the other's); none when it is empty
// or not finite.
std::optional<geom::Rect> rect_intersection(const geom::Rect& a, const geom::Rect& b);

// The images and Form artwork the page's content streams draw directly, in painting
// order (the topmost object under a point is the last that the point hits). Forms are
// not entered; inline images are not listed.
EditResult<std::vector<ImagePlacement>> list_page_images(const cos::Document& document, std::uint64_t page);
// The images only, at any depth of the forms that a walk may enter; each form's
// content is decoded once.
EditResult<std::vector<ImagePlacement>> list_page_images_deep(const cos::Document& document, std::uint64_t page);

// A placement of list_page_images with its position in that list.
struct PositionedImage {
    std::size_t position = 0;
    ImagePlacement placement;
};
// The placements whose Do lies outside the content streams with the given ids.
EditResult<std::vector<PositionedImage>> page_object_images(const cos::Document& document, std::uint64_t page,
                                                            const std::unordered_set<cos::ObjectId>& excluded);

// ---------------------------------------------------------------------------
// Editing one image

// The change asked of one listed object.
struct ImageEdit {
    enum class Kind : std::uint8_t { Transform, Replace, Delete };
    Kind kind = Kind::Delete;
    geom::Matrix transform;  // Transform: applied after the present placement
    cos::ObjectId image;     // Replace: an image XObject already in the document

    static ImageEdit transform_by(const geom::Matrix& m) { return {Kind::Transform, m, {}}; }
    static ImageEdit replace_with(cos::ObjectId id) { return {Kind::Replace, {}, id}; }
    static ImageEdit remove() { return {Kind::Delete, {}, {}}; }
};

// What a transform puts under its new matrix: operations first..last of the page's
// joined content, and the matrix in force before the first.
struct TransformRange {
    std::size_t first = 0;
    std::size_t last = 0;
    geom::Matrix matrix;
    friend bool operator==(const TransformRange&, const TransformRange&) = default;
};

inline constexpr std::size_t kMaxTransformNesting = 256;

// The object at `position` (from 0) of the page's listing changed; a refusal changes
// nothing on the page.
EditResult<void> edit_image(cos::Document& document, std::uint64_t page, std::size_t position, const ImageEdit& edit);
// The placement's Do (or the q..Q group that holds it and its own clip) drawn under an
// added matrix, so that the object's page-space shape is mapped by `t`.
EditResult<void> transform_image(cos::Document& document, const content::PageRef& page,
                                 std::span<const ContentPiece> streams, const ImagePlacement& placement,
                                 const geom::Matrix& t);
// The range a transform of the Do at `target` wraps, over the page's joined operations.
EditResult<TransformRange> find_transform_range(std::span<const content::Operation> operations, std::size_t target,
                                                const geom::Matrix& listed_ctm);

// The matrix that maps one rectangle onto another (an empty side counts as 1e-6).
geom::Matrix rect_to_rect_matrix(const geom::Rect& from, const geom::Rect& to);
// Quarter turns clockwise on the page about the rectangle's centre, then the flips.
geom::Matrix quarter_turn_flip_matrix(const geom::Rect& rect, std::int64_t quarter_turns, bool flip_horizontal,
                                      bool flip_vertical);

// The resource name a replacement picture is drawn by: "ZTImg" and its object number.
std::string replacement_image_name(cos::ObjectId id);

}  // namespace zantorel::edit
