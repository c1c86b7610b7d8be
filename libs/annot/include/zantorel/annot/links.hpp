// Link annotations: created, edited and removed one at a time, removed page by page,
// listed with their targets and looks; and the web and e-mail addresses of page text,
// which become links in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/annot/error.hpp"
#include "zantorel/annot/model.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::annot {

// Where a link goes. `Other` is never written: it describes what list_links finds
// ("named destination", "no action", or the action's S such as "Launch").
struct LinkTarget {
    struct Page {
        std::size_t page = 0;
        friend bool operator==(const Page&, const Page&) = default;
    };
    struct Web {
        std::string address;
        friend bool operator==(const Web&, const Web&) = default;
    };
    struct Other {
        std::string description;
        friend bool operator==(const Other&, const Other&) = default;
    };
    std::variant<Page, Web, Other> value = Other{"no action"};

    LinkTarget() = default;
    template <class T>
        requires std::is_constructible_v<decltype(value), T&&>
    LinkTarget(T&& target) : value(std::forward<T>(target)) {}  // NOLINT: a target converts implicitly

    friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

// What a viewer does while the link is pressed.
enum class LinkHighlight : std::uint8_t { None, Invert, Outline, Inset };
// "None", "Invert", "Outline", "Inset".
std::string_view label(LinkHighlight highlight);

struct LinkStyle {
    Rgb colour{0, 0, 1};
    double width = 1;
    LinkHighlight highlight = LinkHighlight::Invert;
    bool border = false;
    bool dashed = false;
    bool underline = false;

    friend bool operator==(const LinkStyle&, const LinkStyle&) = default;
};

struct LinkInfo {
    std::size_t page = 0;
    std::size_t index = 0;              // position in the page's Annots
    std::optional<cos::ObjectId> id;    // none for a link stored inside Annots
    Rect rect;                          // normalised
    LinkTarget target;
    LinkStyle style;

    friend bool operator==(const LinkInfo&, const LinkInfo&) = default;
};

// One address to link: the areas it covers on the page, each of which becomes a link.
struct FoundAddress {
    std::vector<Rect> boxes;
    std::size_t page = 0;
    std::string address;

    friend bool operator==(const FoundAddress&, const FoundAddress&) = default;
};

// The new link's position in the page's Annots.
AnnotResult<std::size_t> create_link(cos::Document& doc, std::size_t page, const Rect& rect, const LinkTarget& target,
                                     const LinkStyle& style);
// What is not given stays; links stored inside Annots can't be edited.
AnnotResult<void> edit_link(cos::Document& doc, std::size_t page, std::size_t position, const std::optional<Rect>& rect,
                            const std::optional<LinkTarget>& target, const std::optional<LinkStyle>& style);
AnnotResult<void> remove_link(cos::Document& doc, std::size_t page, std::size_t position);
// Every link of the listed pages (of all pages without a list); how many were removed.
AnnotResult<std::size_t> remove_links(cos::Document& doc, const std::optional<std::vector<std::size_t>>& pages);
// The links of every page in page order, then Annots order.
std::vector<LinkInfo> list_links(const cos::Document& doc);
// A link over every box of every address; the number made, or the first failure.
AnnotResult<std::size_t> create_web_links(cos::Document& doc, const std::vector<FoundAddress>& addresses,
                                          const LinkStyle& style);

// --- web-address detection ------------------------------------------------------------------

// One address found in a text: the characters start..end and the URI to open
// ("http://" put before a "www." address, "mailto:" before an e-mail address).
struct AddressMatch {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string address;

    friend bool operator==(const AddressMatch&, const AddressMatch&) = default;
};
// The addresses in increasing order of start, without overlaps.
std::vector<AddressMatch> find_web_addresses(std::u32string_view text);
// Whether the text at the position begins with the prefix, ASCII letters compared
// without regard to case.
bool has_prefix_ignore_case(std::u32string_view text, std::size_t position, std::string_view prefix);

}  // namespace zantorel::annot
