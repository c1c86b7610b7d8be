// Pages of a document made from nothing: each page appended to the end of the page
// tree with its own resources and, optionally, a compressed content stream; the
// document information written last.
#pragma once

#include <optional>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/create/error.hpp"

namespace zantorel::create {

inline constexpr std::string_view kNoPageTree = "the new document has no page tree";

// Appends one page of width x height points: Type, Parent, MediaBox [0 0 w h] and the
// resources stored in the page itself, then Contents when content bytes are given
// (Flate-compressed, stored before the page). Fails, before adding anything, when the
// catalog has no Pages reference.
CreateResult<cos::ObjectId> add_page(cos::Document& document, double width, double height, cos::Dictionary resources,
                                     std::optional<base::ByteView> content);
// Appends a reference to the page to the Kids of the page tree root and sets Count.
void append_page_reference(cos::Document& document, cos::ObjectId root, cos::ObjectId page);
// Writes the information dictionary (Title, Producer "Zantorel") and points the
// trailer's Info at it.
void set_document_info(cos::Document& document, std::string_view title);

// Many pages appended in turn: the same objects in the same order as add_page makes
// them, with the page tree root stored once, when the pages are finished.
class PageAssembly {
public:
    static CreateResult<PageAssembly> start(cos::Document& document);

    cos::ObjectId add_page(double width, double height, cos::Dictionary resources,
                           std::optional<base::ByteView> content);
    // Stores the root with every page added.
    void finish();

private:
    PageAssembly(cos::Document& document, cos::ObjectId root) : document_(&document), root_(root) {}

    cos::Document* document_;
    cos::ObjectId root_;
    std::vector<cos::ObjectId> pages_;
};

// The title of a document made from a file: the name before its last ".", or the
// whole name when it has none.
std::string_view title_of_file_name(std::string_view name);

}  // namespace zantorel::create
