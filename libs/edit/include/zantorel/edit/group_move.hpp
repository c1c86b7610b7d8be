// Moving several objects of one page by the same offset in one edit: text paragraphs,
// images and form artwork, and added items. Each kind has its own mover, which
// rewrites only the operations it must and keeps every other byte of the page content;
// `move_objects` checks the whole selection against a fresh listing of the page, runs
// the three movers on a copy of the document and keeps the copy only when all of them
// and a second listing succeeded.
#pragma once

#include <cstdint>
#include <span>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/page_objects.hpp"

namespace zantorel::edit {

inline constexpr std::size_t kMaxMovedObjects = 1000;

// An object of a listing (`list_page_objects`) as the interface hands it back.
struct ObjectRef {
    std::uint64_t id = 0;
    PageObjectKind kind = PageObjectKind::Added;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// The selection moved by (dx, dy) points on the page, all or nothing: the document is
// changed only on success.
EditResult<void> move_objects(cos::Document& document, std::uint64_t page, std::span<const ObjectRef> selection,
                              double dx, double dy);

// The movers of one kind each; `ids` are the listing's ids of that kind. They change
// the document they are given even when they fail half-way: `move_objects` calls them
// on its copy.
// The paragraphs' text operations shifted in place: a TJ displacement before and after
// each for a horizontal move, a text rise for a vertical one.
EditResult<void> move_text_group(cos::Document& document, std::uint64_t page, std::span<const std::uint64_t> ids,
                                 double dx, double dy);
// The images drawn under a translation of their own; an image in the clip-and-place
// shape of added images moves together with its clip.
EditResult<void> move_images_in_group(cos::Document& document, std::uint64_t page,
                                      std::span<const std::uint64_t> ids, double dx, double dy);
// The added items' placing cm moved, and their Rect following it against MoveOrigin.
EditResult<void> move_added_items(cos::Document& document, std::uint64_t page, std::span<const std::uint64_t> ids,
                                  double dx, double dy);

}  // namespace zantorel::edit
