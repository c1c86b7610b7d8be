// Redaction marks: the Redact annotations of a document read as records of what to
// clear and how to paint it, and their removal without applying them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/redact/error.hpp"

namespace zantorel::redact {

// One Redact annotation that yields at least one area.
struct RedactionMark {
    std::uint64_t page_index = 0;          // 0-based, page-tree order
    cos::ObjectId annotation;              // the reference in the page's Annots
    std::vector<geom::Rect> areas;         // default user space, normalised; never empty
    std::optional<std::array<double, 3>> fill;  // RGB from IC; none paints nothing
    std::string overlay_text;              // UTF-8
    double font_size = 0;                  // 0 fits the text to the area
    std::array<double, 3> text_color{1, 0, 0};
    annot::CommentFont font = annot::CommentFont::Helvetica;
    std::uint8_t align = 1;                // 0 left, 1 centred, 2 right
    bool repeat = false;

    friend bool operator==(const RedactionMark&, const RedactionMark&) = default;
};

// Every mark of the document, pages in order and on a page in Annots order.
// Annotations that can't be read are passed over; never fails.
std::vector<RedactionMark> collect_redaction_marks(const cos::Document& document);

// Whether the 0-based page is chosen by an optional page list (none chooses all).
bool page_is_chosen(std::optional<std::span<const std::uint64_t>> pages, std::uint64_t index);

// The marks on the chosen pages.
std::vector<RedactionMark> chosen_marks(const cos::Document& document,
                                        std::optional<std::span<const std::uint64_t>> pages);

// Takes the marks of the chosen pages off their pages' Annots, with their popups,
// without applying them; the annotation objects stay, unreferenced. Returns how
// many marks went; NoMarks when there are none.
RedactResult<std::uint64_t> remove_redaction_marks(cos::Document& document,
                                                   std::optional<std::span<const std::uint64_t>> pages);

// Parts of reading a mark, shared with the clean-up of annotations under marks.
// The Rect of an annotation: an array whose elements, each followed, are exactly
// four finite numbers; normalised.
std::optional<geom::Rect> annotation_rect(const cos::Document& document, const cos::Dictionary& annotation);
// The elements of a page's Annots, the entry followed; none when it is no array.
cos::Array page_annotation_items(const cos::Document& document, const cos::Dictionary& page);

}  // namespace zantorel::redact
