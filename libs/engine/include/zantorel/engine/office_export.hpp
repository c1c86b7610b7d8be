// The export of a document's pages to Word, PowerPoint, HTML and RTF: every page's
// displayed size, its paragraphs and its image placements in the displayed page's
// points (y upwards), handed to the format's writer with the title.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/export/page.hpp"

namespace zantorel::engine {

enum class ExportFormat : std::uint8_t { Docx, Pptx, Html, Rtf };

// "docx", "pptx", "html" or "rtf".
std::string_view export_extension(ExportFormat format) noexcept;

// The Info title when there is one, else the display name without a trailing ".pdf".
std::string export_title(const std::optional<std::string>& info_title, std::string_view name);
// Displayed size over the page box width (the displayed height on pages turned by 90
// or 270 degrees); 1 when either is not usable.
double export_display_scale(const PageRecord& page);
// Style read from a font name: "bold", "black" or "heavy"; "italic" or "oblique".
bool font_name_is_bold(std::string_view font);
bool font_name_is_italic(std::string_view font);
// The size and angle of an image placed by the matrix [a b c d e f] on a page shown
// at `scale` and turned by `page_rotation` degrees.
struct PlacedSize {
    double width = 0, height = 0, rotation = 0;
};
PlacedSize placed_image_size(double a, double b, double c, double d, double scale, std::int32_t page_rotation);
// "jpg" for a decoded JPEG, else "png".
std::string_view export_image_extension(std::string_view decoded_extension);

// One paragraph as the page's plain reading gives it: text of one style, and the
// number of rows it spans.
struct ParagraphPiece {
    exports::TextItem item;
    std::size_t rows = 1;
    // Whether the file draws a space at its start or its end (the text is trimmed).
    bool space_before = false, space_after = false;
    // Where its first row begins and its last row ends, when known (upright text).
    std::optional<double> first_x0{}, last_x1{};
    // Pieces read as one (a letter with its stacked scripts): where each begins in the
    // text, in its own style; none for a piece of one style.
    std::vector<std::pair<std::size_t, exports::TextItem>> parts{};
};
// Pieces that continue one another joined into whole paragraphs, in their order: a
// piece in another style that goes on along the row where the paragraph's last
// piece ends (no further away than a space), or a piece that starts the next row at
// the paragraph's left edge with a small letter after a paragraph not ended by a
// full stop. Pieces that meet along a row join without a space (a logo's letter in
// another face), from where the rows of pieces of several rows begin and end when
// known. A paragraph takes the style of most of its text. Pieces turned alike join the
// same way along their own lines; a logo's letter drawn turned inside an upright row
// (one or two letters) reads as part of that row. A letter's stacked scripts read with
// the letter, and a fraction of such letters as a piece of its own, numerator first.
std::vector<exports::TextItem> join_paragraph_pieces(std::vector<ParagraphPiece> pieces);

// One page record a page: its paragraphs (read as for export, through the forms it
// draws) and the images it draws from image objects, in the displayed page's points
// with y upwards. A page that can't be read has no paragraphs or no images; no tree
// gives no pages.
std::vector<exports::ExportPage> office_export_pages(const cos::Document* tree, std::span<const PageRecord> pages);
// The file of the format's writer over the pages (RTF takes no title).
base::ByteVec write_office(ExportFormat format, const std::vector<exports::ExportPage>& pages,
                           std::string_view title);
// The document as the format's file: its pages as the tree holds them now, titled by
// the Info title or the display name. Never fails.
base::ByteVec export_office(const OpenDocument& document, ExportFormat format);

}  // namespace zantorel::engine
