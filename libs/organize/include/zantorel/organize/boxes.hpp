// The five page boxes: reading the effective boxes of every page, and setting,
// narrowing by margins or removing one kind of box on chosen pages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/organize/error.hpp"

namespace zantorel::organize {

enum class PageBoxKind : std::uint8_t { MediaBox, CropBox, BleedBox, TrimBox, ArtBox };

struct BoxRemove {};
struct BoxRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Measured inwards from the page's media box.
struct BoxMargins {
    double left = 0, bottom = 0, right = 0, top = 0;
};
using BoxChange = std::variant<BoxRemove, BoxRect, BoxMargins>;

struct PageBoxes {
    geom::Rect media, crop, bleed, trim, art;
};

std::string_view page_box_key(PageBoxKind kind);
// The engine's box mode 0-4 (media, crop, bleed, trim, art); nothing for another value.
std::optional<PageBoxKind> page_box_kind_from_mode(std::uint8_t mode);
// The engine's selector: 0 removes, 1 sets the four values as a rectangle, any other
// value takes them as margins (left, bottom, right, top).
BoxChange box_change_from_selector(std::uint8_t selector, double a, double b, double c, double d);

// The numbers among a box value's resolved elements, when there are exactly four.
std::optional<std::array<double, 4>> box_numbers(const cos::Document& doc, const cos::Object& value);
// A box value: exactly four finite numbers among its resolved elements, normalised.
std::optional<geom::Rect> parse_box_rect(const cos::Document& doc, const cos::Object& value);
// The effective boxes of every page in page order.
OrganizeResult<std::vector<PageBoxes>> page_boxes(const cos::Document& doc);
// Plans the new box of every listed page, then writes them all.
OrganizeResult<void> set_page_boxes(cos::Document& doc, std::span<const std::uint64_t> pages, PageBoxKind kind,
                                    const BoxChange& change);

}  // namespace zantorel::organize
