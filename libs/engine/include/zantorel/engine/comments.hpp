// What the engine makes of a document's comments and page text beyond edits: the
// display name of each comment kind, the plain-text comment summary, and the
// written web addresses that are not links yet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/annot/links.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::engine {

// "Sticky Note", "Text Box", "Callout", "Typewriter", "Cloud" ...: the intent first,
// then the Subtype; an unlisted Subtype shows as itself.
std::string comment_type_name(const CommentEntry& entry);

// The report "Summary of Comments on {name}": top-level comments numbered per page in
// list order and sorted as asked, each with its replies indented beneath it.
std::string comment_summary_text(std::string_view name, const std::vector<CommentEntry>& comments, CommentSort sort);

// A web address of a page that no link covers yet: the areas of its glyphs in PDF
// page coordinates, one per line it spans.
struct LinkCandidate {
    std::uint64_t page = 0;
    std::string address;
    std::vector<Rect> rects;

    friend bool operator==(const LinkCandidate&, const LinkCandidate&) = default;
};

// What the search for written web addresses reads of a document, copied so that the
// search can run on another thread while the document goes on changing.
struct WebAddressSource {
    base::SharedBytes bytes;
    std::string password;
    std::vector<PageRecord> pages;
    std::vector<std::pair<std::uint64_t, Rect>> link_areas;  // page and area of each link
};
WebAddressSource web_address_source(const OpenDocument& doc);
// The web addresses of the source's page text that no link covers yet, page by page;
// any thread may call. Engine::find_web_address_links is this on the open document.
std::vector<LinkCandidate> find_web_address_links(const WebAddressSource& source);

// The page text as one run of characters for the address search (white space as
// plain spaces, a space between words and lines), the addresses found in it stored in
// `matches`, and the inclusive glyph range of each.
std::vector<render::GlyphSpan> flatten_page_text(const render::PageText& text,
                                                 std::vector<annot::AddressMatch>& matches);

// A point of the displayed page (points, origin top left) in PDF page space.
Point view_to_pdf(const PageRecord& page, double x, double y);

}  // namespace zantorel::engine
