// One reading of a page's text content, shared by the run reader and the writers
// that change runs: the page, its resources and fonts, its content pieces joined and
// parsed, and the runs found in them.
#pragma once

#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/splice.hpp"
#include "zantorel/edit/text_rises.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace zantorel::edit::detail {

// Adds what a show written by encode_in_source_font draws to `items`, the items of one TJ
// array: a Tj's string, or a TJ's strings and moves. False for any other operation (the
// Ts around an accent raised over a capital), which its writer sets as it stands.
bool append_shown(cos::Array& items, const content::Operation& show);

// The width of a space of the font in text space per unit of size: space_width, else
// that of a font of the dictionary with the same name after its subset prefix; none when
// neither has one.
std::optional<double> known_space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary,
                                          const fonts::PdfFont& font);

// The advance of a space in `font`, the font resource `resource` of the runs, text space
// per unit of size, for a writer that sets the runs again: the font's own
// (known_space_advance); for a font without one, the white the page gives a space in the
// runs of that resource, the runs in reading order (the paragraph's last row, set at its
// natural spacing where the rows above are stretched, or the narrowest white among the
// rows where that row shows none or more than a stretched row; for a resource whose runs
// show no space, another resource of the same font's), where that is plainly not
// the 0.33 of a size a space is otherwise taken to be (the wider white after a sentence's
// end counts in it); else the space a TeX face's metrics give (fonts::tex_word_space), or
// 0.33 for any other face. Where the page shows the face's natural space, each space
// measured on its own (`natural`, asked only for a font without a space of its own:
// natural_space_advance), that is taken before the runs' (a row of its own, whose mean
// white holds a heading number's), or in place of those (rows set again together,
// whose own white a ragged setting may have stretched past the face's).
// The white TeX sets for a space of the font resource among the runs, text space per
// unit of its size (`em` the font's), as TeX faces' metrics give it: the face's own where
// it is the runs' main face (the most letters) or a run of it sets two of its words
// apart, else the main face's at that face's size (the space after a word of another
// face among the main face's, \texttt{…}, is the main face's). None where the face it
// takes is no TeX face.
std::optional<double> tex_space_among(std::span<const TextRun> runs, std::string_view resource, double em);
enum class NaturalSpace { BeforeTheRuns, BeforeTheTaken };
double written_space_advance(const cos::Document& document, const cos::Dictionary& font_dictionary,
                             const fonts::PdfFont& font, std::span<const TextRun> runs, std::string_view resource,
                             const std::function<std::optional<double>()>& natural, NaturalSpace first);

// The font resource's font, or none, for accent_from_page_font.
using PageFontLookup = std::function<const fonts::PdfFont*(const std::string& resource)>;
// An accented letter of the run its font cannot draw by itself, drawn as TeX draws a math
// accent from another font over the letter (the roman face's circumflex over a letter of
// the math italic one): the letter in the run's font, the accent from a font of the page
// that has it, raised by the letter's height less that font's x-height and centred over
// the letter. The page's own accent over that letter where it draws one so; else the font
// it draws this accent from over letters of the run's font, else an upright font of its
// text at the run's size (of the letter's weight first). None where no font of the page
// has the accent, or for a face not TeX's over whose letters the page draws no such accent.
std::optional<DrawnAccent> accent_from_page_font(char32_t accented, const TextRun& run, const fonts::PdfFont& letter_font,
                                                 std::span<const TextRun> page_runs, const PageFontLookup& font_of);

// Whether an accent drawn apart over its letter stands too high for readers to take it
// into the letter before or after it (over a capital's own accent): its baseline more
// than 0.3 of the size over the letter's. Such a pair is written with the letter first
// and marked as the letter it draws.
bool accent_read_apart(const DrawnAccent& accent);
// The BDC that opens a span readers read as `text` in place of what it draws.
content::Operation actual_text_span(std::string_view text);

struct PageReading {
    content::PageRef page;
    cos::Dictionary resources;  // a copy of the page's (inherited) Resources
    cos::Dictionary fonts;      // a copy of their Font dictionary
    std::vector<ContentPiece> pieces;
    content::PageContent content;
    std::vector<content::Operation> operations;
};

EditResult<PageReading> read_page(const cos::Document& document, std::uint64_t page);

// A new run from one text operation, in a table cell (or none) of a source (the
// content stream, or a form read for export).
TextRun run_from_operation(TextOperation&& op, std::optional<geom::Rect> cell, std::uint64_t source);
// Whether each of the operations is drawn inside a layer that is off as the document is
// viewed (by name in the resources' Properties, or by a membership written in place):
// viewers show none of it.
std::vector<bool> in_hidden_layer(const cos::Document& document, std::span<const content::Operation> operations,
                                  const cos::Dictionary& resources);
// Whether a form belongs to a layer that is off by the optional-content entry of its own
// dictionary: viewers draw none of it, wherever it is drawn.
bool form_in_hidden_layer(const cos::Document& document, const cos::Dictionary& form);
// Whether op may continue the run whose last operation was prev: the same block and
// direction, the text state across text objects, the font, size and colour (blank
// text excepted), and the baseline and gap.
bool continues_run(const TextRun& run, const TextOperation& prev, const TextOperation& op);
// How far op starts past the end of prev, measured along prev's baseline, and how far
// it stands off that baseline: page x and y for upright text, the turned frame's for
// turned text.
struct BaselineStep {
    double along = 0;
    double across = 0;
};
BaselineStep step_along_baseline(const TextOperation& prev, const TextOperation& op);
// Adds op to the run, with a space before it across a word gap.
void join_operation(TextRun& run, TextOperation& op, double gap);

// The reading's text operations with their glyphs placed, walked as the run reading
// walks them.
std::vector<TextOperation> placed_operations(const cos::Document& document, const PageReading& reading);
// Whether the page paints a shape, between the first and the last show of the runs, under
// a glyph of theirs drawn after it (a coloured box behind a later word, a white line under
// a later keyword): written where the runs began, new text would go under the shape, so it
// goes in front of the page. A fill covers the glyph's middle: the middle half of its
// width, from 0.15 to 0.5 of its size above its baseline; a stroke crosses where the glyph
// has its ink, the box of its outline where its font's embedded program gives it (a white
// underline under letters without descenders crosses none), else from a fifth of its size
// below its baseline to seven tenths above. A rule beside the glyphs or between their rows,
// a frame around them, or a line drawn through glyphs the page drew before it, leaves them
// where they are drawn.
bool paints_under_later_glyphs(const cos::Document& document, const PageReading& reading,
                               std::span<const TextRun> runs);
// The codes the runs draw their characters with where their fonts would write another
// code that reads the same (groff draws "-" with its minus glyph where the font's lowest
// code for "-" is its hyphen): by font resource, each character the runs draw -> the
// code of that font they draw it with most, where one code does so more often than any
// other (fonts::PdfFont::page_codes). A word kept takes its own codes (the styled writer's
// GlyphItem::code).
using PageCodes = std::map<std::string, std::unordered_map<char32_t, std::uint32_t>>;
PageCodes page_codes(const cos::Document& document, const PageReading& reading, std::span<const TextRun> runs);
// What each removed operation leaves in the content: its line move (line_move_of), and
// for a Tj or TJ followed on its line by a show the edit keeps (a contents entry's page
// number set after its title by the pen alone), a TJ of its advance, so that the kept
// text is drawn where it was.
std::map<std::size_t, OperationList> removed_operation_edits(const cos::Document& document, const PageReading& reading,
                                                             const std::unordered_set<std::size_t>& removed);
// The glyphs the runs' operations show, not blank, left to right along user space x;
// none when `font` is given and one of them is drawn in another font resource.
std::vector<PlacedGlyph> shown_glyphs(const cos::Document& document, const PageReading& reading,
                                      std::span<const TextRun> runs, const std::optional<std::string>& font);
// Whether the paragraph is one row of table cells: its white on average wider than one
// and a half of its sizes a space.
bool row_spread_into_cells(std::span<const TextRun> runs, const Paragraph& paragraph);
// Whether the paragraph is a name of a table whose names are set flush right, each a
// gutter left of what it stands for (flush_right_label_columns), read apart from the
// cell after it on its row.
bool flush_right_label_cell(std::span<const TextRun> runs, const Paragraph& paragraph);
// Whether the paragraph is a block of code: rows, two or more, whose letters and figures
// are all set in a typewriter face.
bool set_as_code(std::span<const TextRun> runs, const Paragraph& paragraph);
// Whether every row of the paragraph, one or more, sets its letters and figures in a
// typewriter face.
bool set_in_typewriter(std::span<const TextRun> runs, const Paragraph& paragraph);
// Where in the row (a row of the paragraph's runs) the line's number it begins with
// stands, a numbered listing's: its first run that shows anything holds figures alone, set
// in a face other than typewriter (a listing's numbers in a small roman), and runs of the
// row follow it. None for a row that begins otherwise.
std::optional<std::size_t> line_number_run(std::span<const TextRun> runs, const std::vector<std::size_t>& row);
// Where in the row a numbered listing's line number stands: a line's number
// (line_number_run) set smaller than the text after it. None for a row that opens otherwise.
std::optional<std::size_t> listing_number(std::span<const TextRun> runs, const std::vector<std::size_t>& row);
// Whether the paragraph is part of a numbered listing: rows, two or more, each opening
// with its line's number (listing_number), code or not.
bool numbered_listing(std::span<const TextRun> runs, const Paragraph& paragraph);
// Whether the row (a row of the paragraph's runs) sets its letters and figures in a
// typewriter face, after the line's number it may begin with (a numbered listing's).
bool row_in_typewriter(std::span<const TextRun> runs, const std::vector<std::size_t>& row);
// Whether the text is an entry of a table of contents, or of a list of figures or tables:
// it ends in dot leaders (four dots or more, spaced or not) and a page number.
bool contents_entry_text(std::string_view text);
// The runs of the paragraph's first rows, in reading order, that make a heading run in
// to its text: a phrase in bold or in a sans or small-capitals face opening the
// paragraph (a name of code in a typewriter face in it), up to three rows long, its
// last row going on in a roman face beside it.
// None for a paragraph that opens otherwise.
std::vector<std::size_t> run_in_heading_runs(std::span<const TextRun> runs, const Paragraph& paragraph);
// Where the text of a list item starts when the paragraph is one whose label hangs left
// of its rows: its first row opens with the label, its second starts at the item's text,
// right of the label, a line under it; or where the title of a numbered heading broken
// over two rows starts, its second row hung under it. None for a paragraph that is
// neither.
std::optional<double> hanging_item_edge(std::span<const TextRun> runs, const Paragraph& paragraph);
// Where the title of a numbered heading that TeX broke over two rows starts, when the
// paragraph is one: its first row opens with the number and breaks a word or runs to its
// column's edge, its second is hung under the title in the heading's face. None for
// another paragraph.
std::optional<double> hanging_heading_edge(std::span<const TextRun> runs, const Paragraph& paragraph);
// Where the text of a tagged paragraph may start after its tag: the paragraph's first row
// opens further left than its second, by more than half a size and up to eight (a tag of
// any word, "-H", hung out of the paragraph's indent), in one size, reaching as far right,
// a line over it. Its text after the tag starts at the second row's edge where the first
// row's glyphs say so (the writer looks); none for a paragraph that hangs no such row.
std::optional<double> tagged_row_edge(std::span<const TextRun> runs, const Paragraph& paragraph);

// Whether an operation of the chosen runs (indices into `runs`) draws another run too: a
// cell of a table's row set in one string with other cells, all of them chosen (Within)
// or some not (Outside).
enum class SharedOperations { None, Within, Outside };
SharedOperations shared_operations(std::span<const TextRun> runs, std::span<const std::size_t> chosen);
// Why a change of such runs is refused.
inline constexpr std::string_view kSharedOperationReason =
    "the text is drawn in one piece with other cells of its table row; changing it alone would remove them";
// Why a change of runs a form draws is refused (TextRun::form_call), and whether one of
// the chosen runs (indices into `runs`) is such a run.
inline constexpr std::string_view kFormTextReason =
    "the text is drawn by a form the page draws (a page laid over this one, or a placed drawing), not by the "
    "page's own content; it can be read but not edited in place";
bool drawn_by_form(std::span<const TextRun> runs, std::span<const std::size_t> chosen);
// Why a change of the chosen runs that share an operation with another run is refused:
// where each string they share draws only an accent over a letter of the other side (TeX
// sets "By (22), " and the circumflex over the u after it in one string), that the text
// and the accent are drawn in one piece; else kSharedOperationReason.
std::string shared_operation_reason(std::span<const TextRun> runs, std::span<const std::size_t> chosen);

// By operation, for each string the chosen runs (indices into `runs`) share with other
// runs: each of its glyphs in drawing order, true where it stands in a chosen run's
// piece of it. The white between the pieces goes with the other runs.
using SharedGlyphs = std::map<std::size_t, std::vector<bool>>;
// None where the string is turned, or a glyph that inks stands in neither kind of piece
// or in both.
std::optional<SharedGlyphs> glyphs_of_chosen_pieces(std::span<const TextOperation> placed, std::span<const TextRun> runs,
                                                    std::span<const std::size_t> chosen);
// An operation index no operation has.
inline constexpr std::size_t kNoOperation = static_cast<std::size_t>(-1);
// The placed operations with each shared string keeping the chosen glyphs alone, the
// others put in a record after it that stands for no operation of the page (they are
// drawn beside the chosen ones, not by them); a piece of one glyph takes no spacing.
std::vector<TextOperation> with_pieces_apart(std::vector<TextOperation> placed, const SharedGlyphs& shared);
// Whether `piece`, as with_pieces_apart keeps it of a shared string, is one glyph alone:
// the letter and word spacing the string gave it only carried the pen across the white
// to another cell's glyphs, none of its own cell's.
bool lone_glyph_piece(const TextOperation& piece, const SharedGlyphs& shared);
// The Tj or TJ `operation` (placed as `placed`) with the glyphs `cut` marks taken out:
// shows of the glyphs kept, and where glyphs are cut out a TJ that moves the pen as far
// as they did (and the white between them and the glyphs kept: blank glyphs, moves), so
// that every glyph kept is drawn where it was, no show kept reaches across the part, and
// the pen ends where the string left it. None for another operator, a size of 0, or
// glyphs that do not match.
std::optional<OperationList> cut_out_glyphs(const content::Operation& operation, const TextOperation& placed,
                                            const std::vector<bool>& cut);

// The runs of the reading's operations.
std::vector<TextRun> runs_of(const cos::Document& document, const PageReading& reading);

// A stretch of a run's text drawn off the run's baseline.
using RunRise = TextRise;

// The runs of the reading and, by run, the pieces of their texts joined from
// operations on other baselines, in text order.
struct RisenRuns {
    std::vector<TextRun> runs;
    std::vector<std::vector<RunRise>> rises;
};
// `part_cells`: operations that set a table's row as one string are parted at their
// gutters, a run a cell (the reading of paragraphs); else a run keeps them whole.
RisenRuns runs_with_rises(const cos::Document& document, const PageReading& reading, bool part_cells = true);

// An accent drawn by an operation of its own, `accent`, the last one the run took, over
// the first letter of `op`, the next one it takes (as TeX draws an accent over a capital
// of a font without the accented capital: raised, a show of its own): the accent leaves
// the run's text, and op's text begins with the accented letter. The accent must stand
// over the letter as a reader composes them (fonts::accent_over_letter), on its baseline
// or raised. `rises`, where given, are the run's and lose the accent's stretch. Where the
// run took the accent after a white this wide (`spaced_white`, 0 for none) and so a word
// space before it, that space goes too when the letter starts no word space after the
// glyph before the accent (an accent centred over a wider letter, TeX's dot over a b). False,
// with nothing changed, where op does not take the accent.
bool take_accent_into_letter(TextRun& run, const TextOperation& accent, TextOperation& op, std::vector<RunRise>* rises,
                             double spaced_white = 0);
// The same for an accent in another font than op's, which the run ends with and op does
// not join (TeX's math accent from the roman face over a letter of the math italic one),
// raised at most the letter's size: the accent and its operation leave the run (its
// `rises` lose the accent's stretch), op's text begins with the accented letter, and the
// accent drawn is returned for the letter's run to keep. None, with nothing changed,
// where op does not take the accent.
std::optional<DrawnAccent> take_accent_of_other_font(TextRun& run, std::vector<RunRise>* rises,
                                                     const TextOperation& accent, TextOperation& op);
// An accent `accent` draws, a show of one glyph, over the letter that ends the run, the
// last glyph of `letters`, the show before it (a letter drawn first and the accent set back
// over it, on the letter's baseline or raised): the run reads the letter with the accent
// over it as a reader composes them (a letter with an accent already takes a second one
// where a character has both),
// and takes the accent's operation and its place. False, with nothing changed, where the
// accent stands over no such letter.
bool take_accent_after_letter(TextRun& run, const TextOperation& letters, const TextOperation& accent,
                              std::vector<RunRise>* rises);
// The letter's run that took such an accent keeps it: the accent's operation after its
// first, its box joined to the run's, and what it draws.
void keep_drawn_accent(TextRun& run, const TextOperation& accent, DrawnAccent drawn);
// The letter op's first letter and the accent `mark` that `accent`, a show in another font
// than op's, draws over it make (as take_accent_of_other_font takes them); none where the
// accent does not stand over that letter so.
std::optional<fonts::AccentOverLetter> accent_of_other_font_over(const TextOperation& accent, char32_t mark,
                                                               const TextOperation& op);
// The operations with a show that draws letters and then, as its last glyph, an accent
// that stands over the first letter of the next show in another font (TeX's ")\hat y",
// the parenthesis and the circumflex in one string of the roman face) parted in two: its
// letters, and the accent alone, which the letter after it then takes. Both parts keep
// the show's operation.
std::vector<TextOperation> parted_before_accents(const cos::Document& document, const PageReading& reading,
                                                 std::vector<TextOperation> operations);
// A run begun by the letter that took the accent of a run of that accent alone: its
// operations come first, and its box joins the run's.
void begin_run_with_accent(TextRun& run, const TextRun& accent);

// The stretch of a run's text drawn off its baseline that holds byte `at`; none when
// the byte stands on the baseline.
const RunRise* rise_stretch_at(std::span<const RunRise> rises, std::size_t at);

// The paragraph written holds the rows of a longer one from its first changed row on,
// the rows before staying on the page: its first row is a full row. Lines that would take
// more rows than it has are not written (they would go in front of the page, apart from
// the rows kept): `outgrown` says so, and the page is left as it was.
// With `carried`, runs kept before the rows on their first row (a heading run in to them),
// lines that need more rows are written too, from the rows' place on: the carried runs
// are drawn again by their own operations in front of the page with them, so they stay
// where they were and read before the rows; `outgrown` only where that can't be done.
// `ragged`: the longer paragraph is set ragged (rows_set_ragged), so that a row of it
// ending at its right edge is its widest, not one set flush. `centred`: the longer
// paragraph's rows stand centred (centred_rows); rows of one that does not are set from
// their left edges but for a display centred under its rows, though the rows left (a
// full row over such a display, a row hung under a list item's text) may read as
// centred on their own. `longer`: that paragraph, whose rows above the rows tell a
// display from a row that starts where a word above it starts.
// `widest_alone`: its only row at that edge is its widest (widest_row_alone_at_edge), so
// its rows are not set flush.
struct ContinuedRows {
    bool outgrown = false;
    std::vector<std::size_t> carried;
    bool ragged = false;
    bool centred = false;
    const Paragraph* longer = nullptr;
    bool widest_alone = false;
};

// A paragraph and the page's runs as the writer lays them out: turned text with the runs
// and the paragraph turned by `turn` so that it reads upright, upright text as it is.
struct UprightParagraph {
    Paragraph paragraph;
    std::vector<TextRun> runs;
    geom::Matrix turn = geom::Matrix::identity();
};
UprightParagraph upright_paragraph(const Paragraph& paragraph, std::span<const TextRun> runs);

// write_styled_paragraph given the rises of the page's runs (runs_with_rises); none
// when `rises` does not go by `runs`. `continued`: see ContinuedRows.
EditResult<std::optional<std::string>> write_styled_paragraph_with_rises(
    cos::Document& document, std::uint64_t page, const Paragraph& paragraph, std::span<const TextRun> runs,
    std::span<const std::vector<RunRise>> rises, std::optional<std::string_view> text, const ParagraphStyle& style,
    ContinuedRows* continued = nullptr);

// Where the runs `runs` in the font `resource` drew its accents over their letters, run by
// run in text order: what the writers draw a letter's accent by again.
std::vector<AccentPlace> accent_places_in(std::span<const TextRun* const> runs, std::string_view resource);

// The union of the boxes of a row's runs (indices past the runs are skipped).
geom::Rect row_box(const std::vector<std::size_t>& row, std::span<const TextRun> runs);
// The run of a paragraph's row whose baseline the row takes: its largest, the first of
// those; a smaller piece beside it may be raised or lowered off that baseline.
std::size_t row_main_run(std::span<const std::size_t> row, std::span<const TextRun> runs);
// Whether `piece` may stand raised or lowered in the line `line` sets: smaller than it,
// within half the larger size of its baseline.
bool set_off_line(const TextRun& line, const TextRun& piece);
// Where `p` is the second of a letter's two scripts set one over the other at the
// letter's end (the e of e⁽ⁿ⁾₁, A⁽ⁱ⁾ₓ): the row's runs end in the first script,
// smaller than the letter and raised over its baseline or lowered under it, and `p`,
// of the scripts' size on the other side, starts back where the letter ends as that
// script does. The index of the letter's run; none where `p` is no such script.
std::optional<std::size_t> stacked_script_base(std::span<const TextRun> runs, std::span<const std::size_t> row,
                                               const TextRun& p);
// A letter's two scripts stacked at its end on a row of a paragraph, by run: the first
// drawn and the second, drawn back where the letter ends; the run after them on the row,
// if any; how far the second starts right of the first; and how far the first reaches
// past the second's end (0 where it does not).
struct StackedScripts {
    std::size_t base = 0;
    std::vector<std::size_t> first, second;
    std::optional<std::size_t> after;
    double offset = 0;
    double overhang = 0;
};
std::vector<StackedScripts> stacked_scripts(std::span<const TextRun> runs, std::span<const std::size_t> row);
// Whether two axes point the same way: their unit vectors differ by less than 0.001 in
// each component; both must have a length.
bool same_direction(double ax, double ay, double bx, double by);
// Whether a run's glyphs stand upright on the page along a baseline that points right:
// its text matrix by the CTM, turned over once more where the font's matrix turns its
// glyphs over (PdfFont::turned_over).
bool drawn_upright(const TextRun& run);
// Whether `piece` is a letter or two of the line's own size set off its baseline by
// more than a tenth of the size and less than half (the lowered E of the TeX and BibTeX
// logos, the lowered ε of LaTeX2ε): it belongs to the line where it is kerned into its
// neighbours.
bool letter_off_line(const TextRun& line, const TextRun& piece);
// Whether `piece` is a large operator of mathematics (∑, ∏, ∫, ⨁ …) of the line's size
// set in it above its baseline, by less than one and a half of its size: TeX draws those
// glyphs of its math extension font hanging from their origin and raises them to the
// formula's axis ("the same type—∏, ∐, ⨂").
bool operator_on_axis(const TextRun& line, const TextRun& piece);
// Whether two directions in degrees differ by less than a hundredth of a degree,
// modulo 360.
bool same_angle(double a, double b);
// The turn of user space that brings a baseline `degrees` from the page's x axis to
// point right.
geom::Matrix upright_turn(double degrees);
// The direction in degrees of the baseline of text drawn with `text_to_user`.
double baseline_degrees(const geom::Matrix& text_to_user);
// The run with its box, origin and transform turned by the upright turn of `degrees`:
// where it stands in the frame of the page whose x axis runs at that angle. Its box is
// its own extent along its baseline turned on from there, so that a run set at that
// angle (or at it plus a right angle) gets its exact box whatever the angle.
TextRun turned_run(const TextRun& run, double degrees);

// Which side of a row other text of the page stands on, inside the paragraph's column.
enum class RowSide { Left, Right };

// Whether other text of the page stands on the row's baseline on the given side of it,
// inside the paragraph's column. Left: the paragraph begins in the middle of a line that
// another one begins. Right: the page's reading ended the paragraph in the middle of a
// line (at a logo, say) and the rest of the line begins another piece.
bool other_text_beside(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row, RowSide side);

// Where a paragraph of one row may run on to the right along its line: the right edge of
// the column it stands in, or, short of that edge, the left edge of other text on its line
// (`other`, the run there). The column's edge is where the lines of the page's other text
// that span the row end (a line's pieces less than 0.8 of their size apart, so that a
// gutter parts two columns; lines of the row's table cell only): the end most of them
// share, three at least. A row set across the columns (a heading above two columns, the
// nearest line above or below it running on past the column's edge with no other text
// right of that edge between them) runs on to the right edge of the text instead. None
// where neither is found, or the paragraph is no one row.
struct RowEnd {
    double x = 0;
    const TextRun* other = nullptr;
};
std::optional<RowEnd> row_end_on_right(const Paragraph& paragraph, std::span<const TextRun> runs);
// Why a heading of one row can't be written: its text would have to go past `end`.
std::string heading_overrun(const RowEnd& end);
// Where an upright paragraph of one row set flush right may grow to on the left, its
// right end kept: the left edge of the text it stands in, or, short of it, the right edge
// of other text on its line (`other`, the run there): a running head or a page number
// set to the right of its page, a date set to the right. The row is flush right where it ends within 0.1 pt of the end
// most lines of the page's other text that span it share (row_end_on_right), and starts
// more than three sizes right of where most of them start, and of other text on its line.
// None otherwise.
std::optional<RowEnd> flush_right_row_start(const Paragraph& paragraph, std::span<const TextRun> runs);
// Why a row set flush right can't be written: its text would have to go left of `start`.
std::string flush_right_overrun(const RowEnd& start);

// Whether the paragraph's rows stand centred on it: their left edges and their right
// edges spread over more than half the text's size `size` (or apart at all, in a column
// more than four sizes wider, centred in it: centred_column) while each row's middle lies
// within `size` of the paragraph's (justified rows under an indented first row end
// where the paragraph does). A first row that begins in the middle of another paragraph's line starts
// where that text ends, not where a centring put it, so it does not count as centred.
// Rows of which two or more run the paragraph's full width, from its left edge to its
// right, are justified text (a display centred under them is one row of it), not centred.
bool centred_rows(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// Whether a font name names a face of math letters: TeX's math italic ("CMMI10",
// "CMMIB10") or a face with "Math" in its name ("LMMathItalic10-Regular", "XITSMath").
bool math_font_name(std::string_view font_name);
// Whether a font name names a face TeX sets formulas in: one of math letters
// (math_font_name), or of math symbols and large operators ("CMSY10", "CMEX10", "MSAM10",
// "MSBM10").
bool formula_font_name(std::string_view font_name);

// Whether row `row` of the paragraph ends where the paragraph does, within a quarter of
// its size.
bool row_ends_flush(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row);
// Whether row `row` of the paragraph ends at the right edge of the text it stands in
// (text_right_edge) and two pieces at least of the page's other text end there too: the
// row reaches the edge of a justified column.
bool row_ends_at_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t row);
// Whether the paragraph's rows from `first` up to its last end where the paragraph
// does, half of them at least, as justified rows do (the others end paragraphs of the
// source that the reading joined).
bool rows_set_flush(const Paragraph& paragraph, std::span<const TextRun> runs, std::size_t first);
// Whether the paragraph is two rows, the first ending at the edge the page's other lines
// end at, of prose or with its white stretched past the last row's (not set ragged): a
// justified paragraph's last two rows, which rows_set_flush cannot tell.
bool first_of_two_rows_at_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs);

// The width of the widest line of other text of the page, in the paragraph's direction,
// that stands centred on the paragraph's middle within `size` and is wider than the
// paragraph: the column its centred rows were set in (a justified line of the text
// under a title). None when no such line.
std::optional<double> centred_column(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// Where the most lines of the page's other text that span the paragraph end, two at
// least, as the lines of a justified column do; none where no two end together.
std::optional<double> justified_column_edge(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// The right edge of the text the paragraph stands in, its size `size`: where the most
// lines of the page's other text that span it end, two at least, as the lines of a
// justified column do; else where the widest of them ends; else where the page's other
// text that begins left of the paragraph's right edge ends furthest right.
double text_right_edge(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// Where the widest line of the page's other text that spans the paragraph ends (as
// text_right_edge reads lines); where none spans it, where the page's other text that
// begins left of the paragraph's right edge ends furthest right. The rows of a numbered
// listing end where their author ended them, so rows alike of it that end together (two
// guards of one text) tell nothing of the edge of the text they stand in: this does.
double widest_text_line_end(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// Whether the paragraph's rows are ragged: each row but the last set with spaces as wide
// as its last row's, none stretched or shrunk to fill a measure as justified rows are.
// Under a last row of one word, the rows above tell alone: lines their author ended, or
// rows with spaces alike that end apart.
bool rows_set_ragged(const Paragraph& paragraph, std::span<const TextRun> runs);
// Whether the paragraph's widest row is the only one, the last too, that ends at its edge,
// in rows set ragged: the edge is then that row's own end, which a row reaches whatever
// the setting, so rows_set_flush's count of rows ending there tells nothing (three or four
// ragged rows whose longest falls between the first and the last). Two rows ending
// together (a list of lines its author ended, the last as long as another) keep their edge.
bool widest_row_alone_at_edge(const Paragraph& paragraph, std::span<const TextRun> runs);

// Whether a paragraph of one row stands centred over or under the nearest line of other
// text within three of its sizes `size` (a title over its authors, a date under them):
// their middles within `size` of each other, both edges more than half of it apart.
bool centred_over_line_beside(const Paragraph& paragraph, std::span<const TextRun> runs, double size);
// Whether a paragraph of one row stands centred in the column of justified lines of the
// page's other text, two at least sharing both edges (a short caption over a table, a
// title over the text): its middle within a point of the column's, both its edges more
// than half its size `size` inside the column's, and no other line starting where it does
// but one centred on the same middle.
bool centred_in_text_column(const Paragraph& paragraph, std::span<const TextRun> runs, double size);

// The new text with a line feed for the space that stands where the paragraph's raw
// text breaks after each of the rows `ended` (indices of its rows), when the new text
// keeps that break and the text on both sides of it unchanged (or as `kept` says).
std::string with_row_breaks_kept(const Paragraph& paragraph, std::string_view new_text,
                                 std::span<const std::size_t> ended,
                                 BreaksKept kept = BreaksKept::WithTheTextAround);

// A word the page broke over two of the paragraph's rows with a hyphen, one its text drops
// or one of its own, as the new text keeps it: `at`, the byte of the new text where the
// word's second piece begins, and `row`, the row its first piece ends (with the hyphen).
struct HyphenBreak {
    std::size_t at = 0;
    std::size_t row = 0;
};
// Those of the paragraph's hyphen breaks whose letters on both sides the new text keeps.
std::vector<HyphenBreak> hyphen_breaks_kept(const Paragraph& paragraph, std::string_view new_text);

// A break between two of the paragraph's rows at a space, as the new text keeps it: `at`,
// the byte of the new text's space that stands where the raw text breaks after row `row`.
struct RowBreak {
    std::size_t at = 0;
    std::size_t row = 0;
};
// Every break after a row that the new text keeps at a space of the page's, whatever
// changed beside it (a break inside a word broken with a hyphen is no space: see
// hyphen_breaks_kept).
std::vector<RowBreak> row_breaks_kept(const Paragraph& paragraph, std::string_view new_text);

}  // namespace zantorel::edit::detail
