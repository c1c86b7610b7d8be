// Merging resource objects of equal content: one object of each group stays, the
// references to the others are pointed at it, and the others are deleted. Merged
// objects (content streams included) become shared, so code that edits one of them
// must store a new object rather than rewrite it in place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "zantorel/cos/document.hpp"

namespace zantorel::organize {

inline constexpr int kMaxDedupePasses = 16;

// Merges duplicates among the given objects; with `new_only` every other object of
// the document takes part too, may stay in place of a given one, and is never
// rewritten or deleted. Returns the number of objects deleted.
std::uint64_t merge_duplicate_resources(cos::Document& doc, const std::vector<cos::ObjectId>& given, bool new_only);

// Asked between objects; false stops the merge.
using StillWanted = std::function<bool()>;

// The same merge, asking `still_wanted` every so many objects of each of its loops.
// Stopped, it returns nothing and has deleted nothing; objects it had already pointed
// at the kept one of their group keep pointing at it, which is the same content.
std::optional<std::uint64_t> merge_duplicate_resources(cos::Document& doc, const std::vector<cos::ObjectId>& given,
                                                       bool new_only, const StillWanted& still_wanted);

// Every object of the document with its current generation.
std::vector<cos::ObjectId> all_object_ids(const cos::Document& doc);

}  // namespace zantorel::organize
