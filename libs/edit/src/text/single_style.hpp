// The layout of a paragraph written in one font, size and colour: the width of its
// lines, where each line starts, the distance between baselines, and the one
// self-contained list of operations (in q and Q) that draws it from the first run's
// text matrix on.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit::detail {

// A piece encoder: the text as (font resource, codes) pieces, or none.
struct PieceEncoder {
    const FallbackFonts* fallback = nullptr;  // the fallback fonts, else
    std::string standard_resource;            // one standard font with WinAnsi codes
    std::optional<std::vector<FontPiece>> operator()(std::string_view line) const;
};

// A row of its own left where it is, the text beside it on its line kept: how far its
// new text may reach from where the row begins, user space, and what stands there.
struct RowRoom {
    double length = 0;
    std::string beside;
};
// Why a row's new text, `over` points longer than its room, can't be written.
std::string row_overrun(const RowRoom& room, double over);
struct PageReading;
// How far a row of its own, drawn by the runs `sources`, may run on along its line from
// where it begins: up to the glyphs beside it whose boxes reach into its height (a large
// parenthesis, which has no text), and a space short of the text on its baseline, never
// short of where it ends now. None where nothing stands beside it on the right.
std::optional<RowRoom> room_on_line(const cos::Document& document, const PageReading& reading,
                                    std::span<const TextRun> sources);
// How far, in points, a cell's or a row's new text may reach past its room: the rounding
// of the numbers written.
inline constexpr double kCellSlack = 0.05;

// A word of a paragraph as the page drew it: its letters, and by letter the advance of
// the glyph that draws it alone and the white the page set after it before the next
// letter (none where a glyph draws more letters, or the word goes on in the next row).
struct DrawnWord {
    std::u32string letters;
    std::vector<std::optional<double>> width;
    std::vector<std::optional<double>> white_after;
    // By letter: how many letters the glyph it begins draws (a ligature's first letter
    // more than one), 0 for a ligature's later letters.
    std::vector<std::size_t> drawn;
    // By letter: the code of the glyph that draws it alone (none for a ligature's letters).
    std::vector<std::optional<std::uint32_t>> code;
    std::optional<double> gap_after;  // the white before the next word of its row
    std::size_t row = 0;
};
// What the single-style writer lays out, prepared by the rewrite.
struct SingleStyleInput {
    std::string text;        // words joined with single spaces
    double size = 0;         // the Tf operand, text space
    double scale = 1;        // the first run's text-space height, at least 1e-6
    double old_size = 0;     // of the first run's style
    TextState style;         // the first run's, Tc and Th replaced when asked
    std::string starting_font;
    const fonts::PdfFont* source = nullptr;  // loaded source font
    bool source_used = false;
    PieceEncoder encoder;    // when the source is not used
    double space_advance = 0.33;
    geom::Point move;        // user space
    geom::Point translation; // the move in the first run's space
    geom::Rect box;          // the paragraph's
    std::vector<const TextRun*> source_runs;
    geom::Rect crop;
    ParagraphStyle params;   // width filled from the paragraph's frame when absent
    bool bold = false, italic = false;
    StandardFamily family = StandardFamily::Helvetica;
    OperationList cover;
    // User space: the white the page set after a heading number opening the text, kept
    // where wider than a space.
    std::optional<double> number_white;
    // A heading of one row, its number set apart (number_white): how far it may run on
    // along its line, user space x, and why it can't go further. Such a heading is not
    // wrapped.
    struct HeadingEnd {
        double x = 0;
        std::string overrun;
    };
    std::optional<HeadingEnd> heading_end;
    std::optional<RowRoom> row_room;  // of a row of its own left where it is
    // User space x: where the column a row of its own stands in ends (the edge the page's
    // other lines there end at), which its text wraps at when it grows past its line.
    std::optional<double> column_right;
    // User space, one a space of the text: the white the page set there between the words
    // of a row of its own set again at its size, where the text keeps that white
    // (kept_row_gaps); NaN where the writer's own space stands. Empty where none is kept.
    std::vector<double> kept_gaps;
    // The paragraph's words as the page drew them (drawn_words), where its text is set
    // again in the page's own face at its size: the words the new text keeps keep the
    // white the page set between their letters. Empty where none is kept.
    std::vector<DrawnWord> page_words;
    // One cell of a table's row whose other cells are drawn by strings the rewrite keeps:
    // the cell writer sets it alone, as one of a row.
    bool lone_cell = false;
    // The page moved to lines with the first row's leading (TL) before the row was drawn:
    // for a paragraph of one row it is no distance between its rows.
    bool leading_moved_lines = false;
    // For the cell writer, where an accented letter a cell's face lacks takes its accent
    // from, as the styled writer draws it (accent_from_page_font): the page's runs, and
    // the page's font of a resource (none where it has none).
    std::span<const TextRun> page_runs;
    std::function<std::shared_ptr<const fonts::PdfFont>(const std::string& resource)> page_font;
    // The size the text is written at, user space: the Tf operand through the first run's
    // matrix and the em of the font written with.
    double points() const { return size * scale * (source_used && source ? source->em : 1.0); }
};

// Whether the word numbers a section, an entry or an item: digits, with dots between or
// after them ("4", "2.1", "3.").
bool section_number(std::string_view word);
// How the lines are measured.
LineMeasure line_measure(const SingleStyleInput& in);
// The largest width of a line, user space; fails when it is not a number, or when
// a given width has no range to be clamped to.
EditResult<double> paragraph_line_width(const SingleStyleInput& in, bool rtl_single_run);
// The x offset of a line in text space, with its measured width.
std::pair<double, double> line_offset(double width, const LineMeasure& measure, double scale,
                                      std::optional<TextAlign> alignment, bool rtl_single_run, double right_edge_width,
                                      bool right_to_left, std::string_view line);
// The distance between baselines, text space.
double paragraph_leading(const SingleStyleInput& in);
// The operations of the paragraph, before its text frame.
EditResult<OperationList> single_style_operations(const SingleStyleInput& in);

// A word of a row as its glyphs draw it, left to right, and the cell of a row of table
// cells it stands in.
struct CellWord {
    std::string text;
    std::size_t first = 0, end = 0;  // its glyphs
    std::size_t cell = 0;
};

// The row's words and cells, its glyphs given left to right along it: a word ends where
// the white after a glyph is wider than a fifth of the size (TeX's kerns are far
// narrower, its word spaces a third of it), a cell where it is wider than the size, or
// after a number opening the row where it is wider than 0.8 of it (the box TeX sets a
// contents entry's or a heading's number in).
std::vector<CellWord> cell_words(std::span<const PlacedGlyph> glyphs, double size);

// A glyph of a row of table cells with what draws it.
struct CellGlyph {
    PlacedGlyph glyph;
    std::string font;  // its font resource
    std::shared_ptr<const fonts::PdfFont> loaded;
    double font_size = 0;       // the Tf operand
    double space_advance = 0.33;  // of its font, text space per unit of size
    geom::Matrix matrix;        // text space to user space (a b c d of the text and current matrices)
    double char_spacing = 0, word_spacing = 0, horizontal_scaling = 1;
    ColourOperations colour;  // its fill colour
    // Whether the letter spacing is the glyph's cell's own: not where the glyph was cut
    // alone from a string that draws another cell too (that string's spacing carried the
    // pen across the white between the cells, and the cell's other letters set theirs).
    bool own_letter_spacing = true;
    // How far its font's glyphs reach, where its descriptor gives the whole glyph box as
    // its descent and ascent (GlyphReaches); none otherwise.
    std::shared_ptr<const GlyphReaches> reaches;
};

// Whether the row, its glyphs given left to right, opens with a number that is a cell of
// its own (cell_words).
bool number_set_apart(std::span<const CellGlyph> glyphs, double size);
// The white between a number opening the row, its glyphs given left to right, and the
// word after it, user space; none when no number opens it (cell_words).
std::optional<double> white_after_number(std::span<const CellGlyph> glyphs, double size);
// The white a space of the font resource takes at its natural width, text space per
// unit of size, as the page's rows in that face, at any size (one program scaled), show
// it where they were not stretched or shrunk to their column: a row, or a cell of one,
// ending more than its size short of where the rows next above and below it end (a
// paragraph's last row, a heading), not at the edge two other rows of the page end at (a
// justified row beside an overfull one that runs past that edge). Each space counts with its own white: not the white
// after a number opening a heading, after a sentence's end (TeX widens it) or between
// cells. The middle of those whites; none where no such row shows a space, and for a
// typewriter face. A face without a space glyph (TeX's) is known so.
std::optional<double> natural_space_advance(const cos::Document& document, const PageReading& reading,
                                            std::span<const TextRun> page_runs, std::string_view resource);
// How many words a new row keeps of its old one at its start and, after those, at its end.
std::pair<std::size_t, std::size_t> kept_ends(std::span<const std::string> old_words,
                                              std::span<const std::string> new_words);
// The white, user space, a row set again keeps at each space of its new text `to` from
// its gaps `gaps` between its old words `was` (gaps.size() + 1 words): a gap between two
// words it keeps either side of it, and beside a word put in, taken out or changed the
// gap that stood there; NaN at a space that keeps none.
std::vector<double> kept_gaps(std::span<const std::string> was, std::span<const double> gaps,
                              std::span<const std::string> to);
// The same for a row of its own whose glyphs (left to right) spell its old text `was`
// word for word (cell_words): empty where they do not. Where `number_apart` (a heading
// whose number the page set apart from its title), the white after a number both texts open
// with stays there, and the title's gaps are kept from the title's words alone: the number's
// white goes to no gap of the title.
std::vector<double> kept_row_gaps(std::span<const CellGlyph> glyphs, double size, std::string_view was,
                                  std::string_view to, bool number_apart = false);
// The row's glyphs, left to right, grouped by the words of its text (`text`, split at
// white space): each word the glyphs whose letters spell it. None where the glyphs spell
// other letters.
std::optional<std::vector<CellWord>> glyphs_by_words(std::span<const PlacedGlyph> glyphs, std::string_view text);
// A row of a paragraph as the page drew it: its glyphs left to right along its baseline,
// and its text.
struct DrawnRow {
    std::vector<PlacedGlyph> glyphs;
    std::string_view text;
};
// The paragraph's words as the page drew them, row by row; where `joins_broken`, a word
// the page broke over two rows with a hyphen taken whole as the paragraph's text `text`
// reads it. An accent drawn over its letter as a glyph of its own is part of that letter
// (accents_in_their_letters). A row whose glyphs do not spell its text gives no words.
std::vector<DrawnWord> drawn_words(std::span<const DrawnRow> rows, std::string_view text, bool joins_broken);
// The row's glyphs, left to right, with each accent drawn as a glyph of its own over the
// letter beside it taken into that letter, as the reading reads the two: the letter's
// glyph spells the accented letter and keeps its origin and advance, the accent's goes.
std::vector<PlacedGlyph> accents_in_their_letters(std::vector<PlacedGlyph> glyphs);
// The pairs (old, new) of words two texts share in order, as many as they can share: the
// words before and after the first and last change, and between those the longest
// sequence both hold. Past a bound on the work only the words at the two ends.
std::vector<std::pair<std::size_t, std::size_t>> shared_words(std::span<const std::u32string> old_words,
                                                              std::span<const std::u32string> new_words);
// The writer's advance, user space, of the glyph it draws for the letters [at, at + n) of
// a word; none where it draws them with no one glyph.
using LettersAdvance = std::function<std::optional<double>(std::size_t at, std::size_t n)>;
// The white the page set between the letters of a word it drew (`word`) that a writer
// keeps where it sets the word again (TeX's kerns): by letter, the white after it, none
// after the last letter, beside a glyph the writer draws otherwise (a ligature it does not
// form), where the page set none, or where it is more than half the size `size`. None
// when the writer draws a letter the page drew alone at another width than the page did
// (another face): such a word is left as the writer sets it.
std::optional<std::vector<std::optional<double>>> kept_word_whites(const DrawnWord& word, const LettersAdvance& advance,
                                                                   double size);
// Where a cell of a row of table cells stands along its row: from its first glyph's
// origin to its last glyph's end, in user space.
struct CellSpan {
    double left = 0, right = 0;
};
// What stands beside a row of table cells on its line, drawn by operations other than
// its own: where the text on its baseline ends left of the row and begins right of it
// (new words keep a space from it), and where the nearest glyphs whose boxes reach into
// the row's height from off its baseline do (a large raised parenthesis, a subscript:
// new words may come up to them, not over them). Infinite where there is none.
struct BesideRow {
    CellSpan on_line{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    CellSpan reaching{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

// The face and size a rewrite asks for one word of a row of table cells; an absent
// member keeps the cell's own.
struct CellWordStyle {
    struct Face {
        std::string font;  // its font resource
        std::shared_ptr<const fonts::PdfFont> loaded;
        double space_advance = 0.33;  // text space per unit of size
    };
    std::optional<Face> face;
    std::optional<double> size;  // points
    bool asked() const noexcept { return face || size; }
};

// Whether the row's glyphs, left to right, stand as a cell of a table's column set flush
// right: more of the page's other rows' cells (`others`) in its column share its right
// edge than its left edge, and no fewer its centre.
bool set_flush_right_in_column(std::span<const CellGlyph> row, std::span<const CellSpan> others);

// The paragraph, one row of table cells whose glyphs `row` gives left to right, in one
// or several fonts and colours and on raised or lowered baselines, drawn in the current matrix
// `ctm`, with the words of one cell changed from `old_text` to those of the new text:
// that cell written anew from its old start in the face of its first changed word, the
// words of it before the change kept where they were and those after it moved along as
// they are, every glyph of the other cells drawn again where it was, and with them the
// `blanks` (the row's spaces, left to right) that stand in their white; in a column that
// sets its cells at their right edges or centres (by `others`, the cells of the page's
// other rows) the changed cell keeps its right edge or centre instead, a cell at an end
// of the row growing outwards up to `beside` (where the text beside the row on its line
// ends before it and begins after it, infinite where there is none) or the wall that
// closes its column, or where nothing stands there, to the widest of its column's cells
// set so; a last cell set flush left grows to the right only where a wall closes its
// column. An accented letter of the new words their face lacks is drawn as its letter in
// that face with the accent over it from another font of the page, where one has it
// (accent_from_page_font). Fails when the new
// text changes words of two cells, when the words it changes mix faces or baselines,
// when their face lacks a letter of the new words, or when the changed cell runs into
// the next cell or into one of the `walls` (x of the vertical rulings across the row)
// between them, within a space of them, or past its own edge at either end of the row
// (but for that growth); the last cell of a contents entry reaches as far as it did, or
// to the `room` given (where other text on its baseline begins: its page number). None
// when the paragraph is not such a row (one cell is, given as a lone cell), or a font
// of it has codes of more than one length. Leader dots that end the changed cell stay where they were, cleared where its
// new words reach them, more on their grid where they fall short of them. `styles`
// gives the face and size asked for each word of the new text (none where it is
// shorter): a word given one is written anew in it though its text stays, and counts
// as changed.
EditResult<std::optional<OperationList>> cell_row_operations(const SingleStyleInput& in, std::span<const CellGlyph> row,
                                                             std::span<const CellGlyph> blanks, std::span<const double> walls,
                                                             std::optional<double> room,
                                                             std::span<const CellSpan> others, const BesideRow& beside,
                                                             std::string_view old_text, const geom::Matrix& ctm,
                                                             std::span<const CellWordStyle> styles = {});

}  // namespace zantorel::edit::detail
