// Flattening: chosen comments and form-field widgets drawn into their pages through
// their normal appearances (each a Form XObject resource ZTFl{n} of the page, drawn
// by one content stream marked /ZTMark /Flattened a page) and taken off the pages;
// replies and pop-ups of a flattened annotation go with it, and removed widgets leave
// the form's field tree. A read-only check first refuses the whole operation, with
// nothing changed, when an appearance shows "?" in place of a character that
// flattening would freeze.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"

namespace zantorel::edit {

enum class FlattenComments : std::uint8_t { None = 0, All = 1, FillSignOnly = 2 };

inline constexpr std::string_view kFlattenedMark = "Flattened";
inline constexpr std::size_t kMaxFieldTreeDepth = 64;

// Every page of the document, 0 to count - 1, as the callers pass them.
std::vector<std::uint64_t> all_page_indices(const cos::Document& document);

// The number of annotations drawn (widgets removed undrawn do not count). The pages
// are 0-based, each at most once; an index past the last page fails before anything
// is looked at. A failure while writing leaves the pages done so far changed.
EditResult<std::uint64_t> flatten_annotations(cos::Document& document, std::span<const std::uint64_t> pages,
                                              FlattenComments comments, bool fields);
// With every comment (or none) and the form fields or not.
EditResult<std::uint64_t> flatten_document(cos::Document& document, std::span<const std::uint64_t> pages,
                                           bool comments, bool fields);
// Only the marks of the Fill & Sign tool; widgets and the field tree stay.
EditResult<std::uint64_t> flatten_fill_sign(cos::Document& document, std::span<const std::uint64_t> pages);

// Flattening draws widgets through their normal appearances and removes the ones
// without undrawn: this builds those first (every field's when the form asks readers
// to build its appearances). A field that can't be built is left as it is.
void build_missing_field_appearances(cos::Document& document);

// Whether the annotation is one the choice takes.
bool annotation_selected(const cos::Document& document, const cos::Dictionary& annotation, FlattenComments comments,
                         bool fields);
// The stream of the annotation's normal appearance: /AP /N itself, or its entry under
// /AS; none when either is missing or no stream (there is no fallback state).
std::optional<cos::ObjectId> normal_appearance_id(const cos::Document& document, const cos::Dictionary& annotation);
// An array of numbers (each element resolved); none when one element is no number.
std::optional<std::vector<double>> read_number_array(const cos::Document& document, const cos::Object* value);
// Every reference in the /Annots of the pages.
std::unordered_set<cos::ObjectId> present_annotation_ids(const cos::Document& document,
                                                         std::span<const content::PageRef> pages);
// Whether the field stays in the tree: removed widgets leave it, a parent leaves with
// its last kid (its /Kids written shorter when some went), and with `present` a
// terminal field stays only when a page lists it. Below kMaxFieldTreeDepth nothing is
// examined.
bool keep_field(cos::Document& document, cos::ObjectId field, const std::unordered_set<cos::ObjectId>& removed_widgets,
                const std::unordered_set<cos::ObjectId>* present, std::size_t depth);

// The character as the refusal shows it between double quotes: itself when printable;
// \\, \", \' ; \0 \t \n \r; else \u{hex}.
std::string escaped_char(char32_t c);

}  // namespace zantorel::edit
