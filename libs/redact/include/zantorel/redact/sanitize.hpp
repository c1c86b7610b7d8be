// Removal of information a reader of the pages does not see: metadata, attachments,
// comments, form fields, hidden text, hidden layers, bookmarks, links and scripts,
// and other applications' private data. A scan counts each category; the removal
// takes the chosen ones away; sanitising takes them all.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zantorel/content/layers.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/redact/hidden_category.hpp"

namespace zantorel::redact {

// "Metadata", "File attachments", "Comments and markups", "Form fields", "Hidden
// text", "Hidden layers", "Bookmarks", "Links, actions and JavaScripts", "Private
// data of other applications".
std::string_view label(HiddenInfoCategory category);

struct HiddenInfoCount {
    HiddenInfoCategory category = HiddenInfoCategory::Metadata;
    std::uint64_t count = 0;
    friend bool operator==(const HiddenInfoCount&, const HiddenInfoCount&) = default;
};

// The nine counts in category order, zeros included. The document is not changed (the
// dry runs of the hidden-content pass work on a copy); never fails.
std::vector<HiddenInfoCount> scan_hidden_information(const cos::Document& document);

// Removes the chosen categories; the counts of the chosen categories the scan found,
// in the order given. NoMarks when nothing of them was found or there is no catalog.
// On success the next save is a full rewrite.
RedactResult<std::vector<HiddenInfoCount>> remove_hidden_information(cos::Document& document,
                                                                     std::span<const HiddenInfoCategory> categories);

// Every category; finding nothing is success with an empty report.
RedactResult<std::vector<HiddenInfoCount>> sanitize_document(cos::Document& document);

// Text drawn invisibly or outside the visible box, and content of hidden layers: the
// number found (a dry run without `apply`) or removed.
RedactResult<std::uint64_t> remove_hidden_content(cos::Document& document, bool hidden_text, bool hidden_layers,
                                                  bool apply);

using content::hidden_layer_groups;

// Deepest outline level and longest sibling chain counted.
inline constexpr std::uint64_t kMaxOutlineDepth = 64;
inline constexpr std::uint64_t kMaxOutlineSiblings = 100'000;

// The outline items reachable from `first` (its siblings and their children).
std::uint64_t count_outline_items(const cos::Document& document, const cos::Object* first, std::uint64_t depth);

// Comments and markups: every subtype but Redact, FileAttachment, Link, Widget, Popup,
// Screen, Movie, RichMedia, 3D, TrapNet, PrinterMark and Watermark (none counts too).
bool is_comment_subtype(std::string_view subtype);

}  // namespace zantorel::redact
