// Whether a written text reaches a reader of the saved file: pdftotext must read it on
// the page, and every letter of it, where mutool places it, must be drawn in the page
// pdftoppm renders (a font may give a letter a width and a code without a glyph, so
// that extractors read it and nothing is drawn); and whether an edit left the page's
// other text as it was, not written over.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::tools {

// Whether pdftotext and pdftoppm can open the file: they give up on a file whose
// cross-reference table is cut short or points astray, which this program and mutool
// rebuild from the objects themselves.
bool outside_readers_open(const std::string& pdf);

// Writes to `copy` the file with its cross-references rebuilt by mutool, for the
// readers that cannot open the file itself; false when mutool could not.
bool write_rebuilt_copy(const std::string& pdf, const std::string& copy);

// What is wrong with the text on the page (1-based) of the file; none when pdftotext
// reads it and every letter of it is drawn. The `unread` characters are left out of
// the text and of the readings. A word of the text (counted as split at white space)
// that `unread_words` marks may go unread, wholly or in part: a word set past the edge of
// the page, where no reader finds it. Given the file the page was edited from
// (`original`), a letter need not be drawn where that page drew nothing either and set
// text in the letter's colour on its line that its render does not show (white words on
// white paper): the edit keeps them as unseen as the page had them.
std::optional<std::string> outside_reading_problem(const std::string& pdf, std::uint64_t page, std::string_view text,
                                                   std::u32string_view unread = {},
                                                   const std::vector<bool>& unread_words = {},
                                                   const std::string& original = {});

// The characters of a paragraph's old text that pdftotext reads nowhere on the page
// (1-based) of the file it was made from, and that its new text holds no more often: a
// glyph whose font gives it a character pdftotext does not take up (TeX's large circle
// drawn around the c of a copyright sign), which a rewrite that keeps it cannot make
// readable either. The dot too, when both texts are entries of a table of contents
// (leader dots, each a word of its own, and a page number): a title that grows clears the
// dots it reaches, and cell_row_problem judges where the rest stand.
std::u32string unread_characters(const std::string& before, std::uint64_t page, std::string_view old_text,
                                 std::string_view new_text);

// A box on a page in points from its top left, as pdftotext places words.
struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The words of a paragraph's new text (split at white space) that it keeps of its old
// text and that pdftotext did not read on the page (1-based) of the file it was made
// from, where the paragraph's old lines (`edited`) reach past the page's edges: set
// there, they are read neither before nor after. Others are none of them: each word
// pdftotext read of the old text, and each new word, must be read on the edited page.
std::vector<bool> words_past_the_page(const std::string& before, std::uint64_t page, std::span<const PageBox> edited,
                                      std::string_view old_text, std::string_view new_text);

// What a rewrite changed of the page's other text: a word pdftotext reads on the page
// (1-based) of the file it was made from, away from the `edited` boxes (the old lines of
// what it rewrote), that it no longer reads with those letters at that place on the
// edited page; or a word it reads there now that was neither on the page nor is one of
// the new `text`'s. None when the rest of the page reads as before.
std::optional<std::string> outside_change_problem(const std::string& before, const std::string& after,
                                                  std::uint64_t page, std::span<const PageBox> edited,
                                                  std::string_view text);

// What a rewrite moved of the words of a ragged paragraph it kept in place ahead of its
// first changed word: a word pdftotext reads inside the `edited` boxes (the old lines) on
// the page (1-based) of the file it was made from, before the words `text` changes of
// `old_text`, that it no longer reads with those letters at that place on the edited
// page. Ragged: three rows at least, their words the same white apart (within a tenth
// of a point, the middle white of each row of three words or more), no two ending
// within a third of a point of each other (rows set out to a common end), none before
// the last at the right edge of the page's text (justified rows end there, stretched row
// by row, and a rewrite may set a changed row's spaces again). On the row with the change a word is judged only where
// the row's first word stayed (a centred row moves as a whole). None for other text.
std::optional<std::string> kept_lead_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                             std::span<const PageBox> edited, std::string_view old_text,
                                             std::string_view text);

// A word ahead of the first word a rewrite changed that it yet moved, worth a note (not
// a failure): a word pdftotext reads inside the `edited` boxes (the old lines) on the page
// (1-based) of the file it was made from, before the words `text` changes of `old_text`,
// on a row before the change's that it no longer reads at that place on the edited page,
// or on the change's row that it no longer reads on that line (the row with the change
// may be set again along its line): a table's rows read as one paragraph and set anew
// move cells of rows the rewrite did not change. None when every such word stayed.
std::optional<std::string> moved_lead_note(const std::string& before, const std::string& after, std::uint64_t page,
                                           std::span<const PageBox> edited, std::string_view old_text,
                                           std::string_view text);

// What a rewrite did to a row its author ended, where the text from the next row on is
// unchanged and new text stands ahead of it: pdftotext reads the next row's first word on
// the page (1-based) of the edited file after a word of the rewritten text on its line
// (the rewrite ran the rows together; edit::run_on_row over pdftotext's words read inside
// the old lines before and those the rewrite wrote after). `edited` holds the paragraph's
// old lines, `rows` its raw text row by row and `ended` the rows its author ended
// (rows_ended_early). None when those breaks stand.
std::optional<std::string> kept_break_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                              std::span<const PageBox> edited, std::string_view old_text,
                                              std::string_view text, std::span<const std::string> rows,
                                              std::span<const std::size_t> ended);

// How far an edit moved what it rewrote on the page as shown, in points: right and down.
struct PageShift {
    double dx = 0, dy = 0;
};

// What a rewrite of a row of table cells moved: a word of the row that pdftotext reads
// on the page (1-based) of the file it was made from, inside the `edited` boxes, in a
// cell other than those whose words `text` changes of `old_text`, that it no longer reads
// at that place on the edited page. A row is one of cells when the white between its
// words is on average wider than twice its height, and its cells part where a word
// stands further from the one before it than the row is high. An entry of a table of
// contents is such a row too: its number, its title, its leader dots and its page number;
// its dots may be cleared where the title grew, or added on their grid before the first
// where it shrank, but none drawn off that grid. Dots run on from the title without a
// space are leaders too, parted from it where mutool places the first of them.
// Words of the new text that meet a byte range of `restyled` (given a face or size) count
// as changed. Where the rewrite `moved` the row, its words are looked for moved so.
// None for text that is not such a row.
std::optional<std::string> cell_row_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                            std::span<const PageBox> edited, std::string_view old_text,
                                            std::string_view text,
                                            std::span<const std::pair<std::size_t, std::size_t>> restyled = {},
                                            PageShift moved = {});

// What an edit wrote over on the page (1-based) of the edited file, against the page of
// the file it was made from: a word pdftotext reads on the edited page but not at the
// same place on the old one whose box meets another word's where no two words of the
// old page met, or pixels pdftoppm draws differently inside a word of the page's other
// text that both pages hold at the same place (the words inside the `edited` boxes, the
// old lines of what the edit rewrote, may be drawn anew). None when the edit kept to its
// own place. Where what the edit rewrote is set at a slant (at an angle that is not a
// right angle), two words of what it wrote (inside the edited boxes, or not at their old
// place) are not judged by their boxes. Where the edit drew its own words as the page drew
// them (`own`: only their text changed), a word inside the edited boxes that both pages
// hold at the same place and that pdftoppm draws lighter than the page did (later painting
// of the page laid over it) is wrong too.
enum class Slant { Square, Slanted };
enum class OwnWords { AsOnThePage, Restyled };
std::optional<std::string> overprint_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                             std::span<const PageBox> edited, Slant slant, OwnWords own);

// Which way a paragraph's rows run on the page as it is shown: along its width, or
// along its height (text turned a quarter on the page as shown).
enum class RowDirection { Across, Down };

// What a rewrite did to a centred paragraph's rows: where pdftotext read the old rows of
// the paragraph (its words on the page of the file it was made from inside the `edited`
// boxes, its old lines), two or more, centred on one axis (their middles within a fifth
// of its text's `size` of each other, their left edges and their right edges each more
// than half a point apart: no rows of one edge, nor justified ones), a row of the new
// paragraph (the words pdftotext reads on the edited page but not where they were outside
// those boxes) whose middle stands further from that axis than the old rows did, by more
// than a tenth of the size. None when the old rows were not centred or the new ones are.
std::optional<std::string> centred_rows_problem(const std::string& before, const std::string& after,
                                                std::uint64_t page, std::span<const PageBox> edited,
                                                RowDirection direction, double size);

// What a rewrite did to a paragraph's right edge, where its rows end: where pdftotext
// read the old rows of the paragraph (its words on the page of the file it was made from
// inside the `edited` boxes, its old lines) running in `direction` as the page is shown,
// the end of the one reaching furthest is the paragraph's right edge when another ends
// within half a point of it (rows set out to one measure; a ragged or centred paragraph
// has none); a row of the new paragraph (the words pdftotext reads on the edited page but
// not where they were outside those boxes) ending more than half a point past it is
// wrong. A new row ending in a mark TeX hangs into the margin (a comma, a stop, a hyphen,
// a closing bracket or quote) may reach as far as the old page's rows ending in that mark
// within three tenths of the paragraph's `size` of its edge (its column's) reach, when they
// reach past it. Rows end where their words run to (right, or up or down the page for
// turned rows), as the first and the last word of most rows stand. None when the old rows
// had no common edge, ran on past the paper's edge, or the new ones keep inside it.
std::optional<std::string> right_edge_problem(const std::string& before, const std::string& after,
                                              std::uint64_t page, std::span<const PageBox> edited,
                                              RowDirection direction, double size);

}  // namespace zantorel::tools
