// The small shared routines of the edit library: finding a page by its index,
// comparing font names, collecting referenced ids, the one way a dictionary object
// is changed, and the mirrored reversal of right-to-left text.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"

namespace zantorel::edit {

// The page at a 0-based index of the page tree, or PageMissing carrying the index.
// The tree is walked afresh on every call.
EditResult<content::PageRef> page_entry_at(const cos::Document& document, std::uint64_t index);

// Whether the font object (a font dictionary, or a reference to one) names the same
// face as the wanted name: both names compared after font_name_key (subset prefix
// dropped, letters and digits only, lower case).
bool font_name_matches(const cos::Document& document, std::string_view wanted, const cos::Object& font);

// Adds the id of a reference to the set; any other object adds nothing.
void collect_referenced_ids(std::unordered_set<cos::ObjectId>& ids, const cos::Object& object);

// Changes a dictionary object without touching the shared object the document
// handed out: the stored object (a dictionary, or a stream whose dictionary is
// changed and whose data is kept) is copied, the change is applied to the copy's
// dictionary once, and the copy is stored under the same id. An object that is not
// a dictionary or stream (a missing one reads as null; references are not followed)
// fails with the object layer's not-a-dictionary error, and nothing is stored.
template <class Change>
    requires std::invocable<Change&, cos::Dictionary&>
EditResult<void> update_dictionary_object(cos::Document& document, cos::ObjectId id, Change&& change) {
    cos::Object copy = *document.get_object(id.number);
    cos::Dictionary* dict = copy.as_dictionary_mut();
    if (!dict) return std::unexpected(EditError(cos::CosError::not_dictionary(id)));
    change(*dict);
    document.set_object(id.number, id.generation, std::move(copy));
    return {};
}

// Appends the characters of the text from the last to the first, each bracket of
// the pairs ( ) < > [ ] { } « » turned into its mirror image.
void reverse_mirrored(std::string_view text, std::string& out);

}  // namespace zantorel::edit
