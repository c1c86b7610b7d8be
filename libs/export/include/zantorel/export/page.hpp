// The pages handed to the export writers, and what the writers share: the
// reading-order flow rebuilt from positioned paragraphs, the tables found from
// aligned text, the document's body size, XML and RTF escaping and colour bytes.
// Positions are points of the displayed page, origin bottom-left, y upwards.
// Every function here is pure and never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::exports {

struct Colour {
    double r = 0, g = 0, b = 0;
};

// A stretch of a paragraph's text in a style of its own: the bytes [begin, end) of
// the paragraph's text.
struct TextRun {
    std::size_t begin = 0, end = 0;
    double size = 0;
    Colour color;
    bool bold = false;
    bool italic = false;
};

// An angle in degrees as the same turn in (-180, 180]: -360 and 720 are 0, 270 is
// -90. Not finite: 0.
double turn_degrees(double degrees);
// Whether an angle in degrees turns text off the upright, by more than a tenth of a
// degree either way, whole turns counting as none.
bool is_turned(double degrees);

// One paragraph of a page; its trimmed text is never empty. The style is that of
// most of its text; `runs`, when there are any, give every stretch its own (a word
// set in colour or in bold), covering the text from its start to its end in order.
struct TextItem {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double size = 0;
    Colour color;
    double rotation = 0;
    bool bold = false;
    bool italic = false;
    std::vector<TextRun> runs = {};
};

// Text turned by `turn` degrees counter-clockwise in its own frame, the page turned
// back by that much: upright, its box the one its box takes there, so that its lines
// run along x and follow each other down y. `on_page` turns such an item back onto
// the page, with the rotation given.
TextItem in_own_frame(const TextItem& item, double turn);
TextItem on_page(const TextItem& item, double turn);

// A paragraph's text in stretches of one style each: its runs, or the whole text in
// the paragraph's style when it has none (or runs that do not cover it in order).
struct StyledText {
    std::string_view text;
    double size = 0;
    Colour color;
    bool bold = false;
    bool italic = false;
};
std::vector<StyledText> styled_text(const TextItem& item);

// One image drawn on a page: its file ("jpg" or "png") and its placement.
struct ImageItem {
    base::ByteVec data;
    std::string ext;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width = 0, height = 0;
    double rotation = 0;
};

struct ExportPage {
    std::vector<TextItem> texts;
    std::vector<ImageItem> images;
    double width = 0, height = 0;
};

struct TableCell {
    std::string text;
    double size = 11.0;
    Colour color;
    unsigned span = 1;
    bool bold = false;
    bool italic = false;
};

struct DetectedTable {
    std::vector<double> columns;  // where the columns start, ascending
    std::vector<std::vector<TableCell>> rows;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct TableDetection {
    std::vector<DetectedTable> tables;
    std::vector<bool> used;  // one flag per text item: its text went into a cell
};

enum class HeadingLevel : std::uint8_t { Body = 0, One = 1, Two = 2 };

// Which of a page's text columns a block stands in, counted from the left: none for
// a block across the columns, and for every block of a page set in one column.
using PageColumn = std::optional<std::size_t>;

struct ParagraphBlock {
    const TextItem* item = nullptr;
    HeadingLevel level = HeadingLevel::Body;
    PageColumn column = std::nullopt;
};
struct TableBlock {
    DetectedTable table;
    PageColumn column = std::nullopt;
};
struct ImageBlock {
    const ImageItem* item = nullptr;
    PageColumn column = std::nullopt;
};
struct PageBreakBlock {};
// A page's watermark (see `is_watermark`): set behind the page's text, never read
// as part of it. It comes first among its page's blocks.
struct WatermarkBlock {
    const TextItem* item = nullptr;
};

// One element of the rebuilt document, in reading order. Items point into the
// pages the flow was made from.
using FlowBlock = std::variant<ParagraphBlock, TableBlock, ImageBlock, PageBreakBlock, WatermarkBlock>;

// Column and row alignment tolerance of table detection, in points.
inline constexpr double kAlignTolerance = 4.0;

// Whether a page's text item is a watermark: one word, turned, at least twice the
// page's body size, lying over or under other text of the page (a diagonal "draft"
// or "confidential").
std::vector<bool> watermarks(const ExportPage& page);
// A watermark's word as a shape: the centre of its item's box (page points, y
// upwards), the size its letters take unturned, and its turn clockwise in degrees,
// 0 <= turn < 360.
struct WatermarkShape {
    double cx = 0, cy = 0, width = 1, height = 1, clockwise = 0;
};
WatermarkShape watermark_shape(const TextItem& item);
// The width of a line of text `height` high that, turned clockwise by `clockwise`
// degrees, takes a box `box_width` wide and `box_height` high.
double unturned_width(double box_width, double box_height, double height, double clockwise);

// One page's paragraphs, tables and images in reading order: top to bottom and left
// to right, except on a page set in text columns, where each column is read before
// the next one between the items that reach across them. Tables are looked for
// within each column. Watermarks are left out of the reading and listed apart.
enum class PagePartKind : std::uint8_t { Paragraph, Table, Image };
struct PagePart {
    PagePartKind kind = PagePartKind::Paragraph;
    std::size_t index = 0;  // into the page's texts, the tables found or the page's images
    PageColumn column = std::nullopt;
};
struct PageOrder {
    TableDetection tables;
    std::vector<PagePart> parts;
    std::vector<std::size_t> watermarks;  // into the page's texts
    std::vector<double> gutters;          // where the columns divide, ascending
};
PageOrder order_page(const ExportPage& page);
// Where a page set in text columns divides them, ascending; none for one column.
// A gutter is an x the paragraphs on either side keep clear of, with either side
// holding a fifth of the text or running down half the height the text takes, little
// text reaching across, and either paragraphs of several lines whose two sides' items
// are not lined up row by row as a table's are, or two columns of one measure (as
// wide as each other, a narrow gutter between, and most lines reaching the right edge,
// the items not lined up, or every item of the left side before those of the right
// in TEXTS, the page's own order).
// Each side is searched again for columns of its own.
std::vector<double> column_gutters(const std::vector<TextItem>& texts);

std::vector<FlowBlock> layout_flow(std::span<const ExportPage> pages);

// The column a block of the flow stands in (none across the columns, and for a page
// break or a watermark).
PageColumn column_of_block(const FlowBlock& block);
// A run of a page's blocks that stand in its text columns, between blocks across them.
struct ColumnBand {
    std::size_t begin = 0, end = 0;  // into the page's flow
    std::size_t columns = 0;
};
// The bands of columns of the flow, in order; blocks of one column alone between
// blocks across the page (a running head's left part) are in none.
std::vector<ColumnBand> column_bands(const std::vector<FlowBlock>& flow);

// A flowing page's size and margins in twips: the margin on each side an eighth of
// the page's width (top and bottom: of its height), at most an inch, and closer to
// the edge, down to a quarter inch, where the page's own text and pictures come
// closer, so that the text finds about the room it had on the page.
struct PageMargins {
    std::int64_t width = 0, height = 0, horizontal = 0, vertical = 0;
};
PageMargins flow_page_margins(const ExportPage& page);
TableDetection detect_tables(const std::vector<TextItem>& texts);
// The most-used font size by text length, in half-point steps; 11 without text.
double body_font_size(std::span<const ExportPage> pages);
HeadingLevel heading_level(const TextItem& item, double body_size);

// Text fit for XML and HTML content and attribute values (invalid UTF-8 becomes U+FFFD).
std::string xml_escape(std::string_view text);
// Text fit for RTF: plain ASCII, other characters as \uN? escapes.
std::string rtf_escape(std::string_view text);
// A component 0..1 as a byte; NaN and infinities give 0.
std::uint8_t color_byte(double component);
// Six upper-case hexadecimal digits, red first; none for black.
std::optional<std::string> hex_color(const Colour& colour);
// round(v) as a 64-bit integer, halves away from zero, NaN 0, saturating.
std::int64_t round_to_i64(double v);

}  // namespace zantorel::exports
