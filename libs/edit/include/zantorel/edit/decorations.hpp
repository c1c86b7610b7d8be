// Page decorations: a watermark (text or artwork across the page), a background (a
// colour or artwork under the page) and a header and footer (six short texts in the
// margins with page numbers, dates and Bates numbers). Each is one marked content
// stream per page, an artifact of the type Pagination drawn in the page's displayed
// orientation. Removing them again is remove_decorations (marked.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/marked.hpp"

namespace zantorel::edit {

using Rgb = std::array<double, 3>;

struct Watermark {
    std::string text;                      // lines separated by line feeds
    std::optional<PageArtwork> artwork;    // drawn instead of the text when present
    double scale = 0.5;                    // artwork size relative to the largest that fits
    double font_size = 0;                  // points; 0 sizes the text to the page
    Rgb color{0.6, 0.6, 0.6};
    double opacity = 0.5;
    double rotation = 45;                  // degrees, counter-clockwise
    double offset_x = 0;                   // of the centre from the page centre, points
    double offset_y = 0;
    bool behind = false;                   // under the page's own content
    friend bool operator==(const Watermark&, const Watermark&) = default;
};

struct Background {
    Rgb color{1, 1, 0.85};
    double opacity = 1;
    double scale = 1;
    std::optional<PageArtwork> artwork;    // drawn instead of the colour when present
    friend bool operator==(const Background&, const Background&) = default;
};

inline constexpr std::size_t kHeaderFooterSlots = 6;

struct HeaderFooter {
    // Top left, top centre, top right, bottom left, bottom centre, bottom right; each
    // may hold placeholders between "<<" and ">>".
    std::array<std::string, kHeaderFooterSlots> texts;
    double font_size = 8;
    Rgb color{0, 0, 0};
    double margin_top = 36;     // of the header area from the top edge
    double margin_bottom = 36;  // of the lowest footer baseline from the bottom edge
    double margin_left = 72;
    double margin_right = 72;
    std::uint32_t start_number = 1;  // printed on the first listed page
    bool underline = false;
    friend bool operator==(const HeaderFooter&, const HeaderFooter&) = default;
};

// The current calendar date, for the date placeholders.
struct CalendarDate {
    std::int64_t year = 1970;
    std::uint32_t month = 1;  // 1 to 12
    std::uint32_t day = 1;
};

// The text printed on one page: "<<1>>", "<<n>>", "<<1 of n>>", "<<1/n>>", "<<Page 1>>",
// "<<Page 1 of n>>", the date forms and "<<Bates Number#digits#start#prefix#suffix>>"
// replaced; any other token, and "<<" without a later ">>", copied as it stands.
std::string expand_placeholders(std::string_view text, std::uint32_t page_number, std::uint64_t page_count,
                                std::uint64_t bates_number, const CalendarDate& date);
// The number the first page's Bates number starts from: the start field of the first
// complete Bates placeholder in slot order (1 when it is unusable); none without one.
std::optional<std::uint64_t> bates_start_number(std::span<const std::string, kHeaderFooterSlots> texts);

// The operations take the pages as 0-based indexes in the order of processing (it
// gives each page its position for page and Bates numbers). With `replace` the marks
// of the same kind on those pages are removed first. Every check runs before the
// first page is drawn; a failure while drawing leaves the earlier pages decorated.
EditResult<void> apply_watermark(cos::Document& document, std::span<const std::uint64_t> pages,
                                 const Watermark& watermark, bool replace);
EditResult<void> apply_background(cos::Document& document, std::span<const std::uint64_t> pages,
                                  const Background& background, bool replace);
EditResult<void> apply_header_footer(cos::Document& document, std::span<const std::uint64_t> pages,
                                     const HeaderFooter& header_footer, bool replace, const CalendarDate& today);

// The content pieces the operations write.
// "q\n/Artifact <</Type /Pagination /Subtype /{subtype} /ZTMark /{mark}>> BDC\n" and the
// upright matrix with "cm\n".
std::string artifact_prologue(DecorationKind kind, std::string_view subtype, const geom::Matrix& upright);
// "r g b rg", each component clamped to 0..1.
std::string fill_color_op(const Rgb& color);
// The artwork of natural size w × h scaled to `scale` of its fit on a W × H page,
// turned and moved from the centre, then drawn with /ZTPic{number} Do.
std::string artwork_placement(const PageArtwork& artwork, double page_width, double page_height, double scale,
                              double rotation, double offset_x, double offset_y);
// "1 0 0 1 x y Tm (line) Tj\n" with the line in WinAnsi bytes.
std::string text_line_op(double x, double y, std::string_view line);

}  // namespace zantorel::edit
