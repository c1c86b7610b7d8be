// A page's text as runs: the text operations of its content joined into pieces drawn
// along one baseline, in one font, size and colour, in one content stream, table
// cell and structure block. Runs are what the editing features select, replace and
// move; the interface calls them lines. Nothing is stored: every call reads the page
// again, and a run is named by its index in that fresh reading.
//
// Also here: the page's content pieces and the Contents rebuilt from them, table
// cells and text frames, and replacing the text of a run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/edit/text_walk.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

// ---------------------------------------------------------------------------
// Content pieces

// One stream of a page's Contents: the entry as stored (normally a reference) and
// its decoded data, empty when the entry is no stream or does not decode strictly
// within the document's decode limit.
struct ContentPiece {
    cos::Object entry;
    base::ByteVec data;
};

// The pieces in Contents order; none without Contents. Never fails.
std::vector<ContentPiece> page_content_pieces(const cos::Document& document, const cos::Dictionary& page);
// The joined data of the pieces (each followed by a line feed).
content::PageContent join_content_pieces(std::span<const ContentPiece> pieces);
// The new Contents value for one new byte string per piece: an unchanged piece keeps
// its entry, a changed one becomes a new Flate stream with the other keys of its old
// dictionary; one entry stands alone, any other number makes an array.
EditResult<cos::Object> rebuild_page_contents(cos::Document& document, std::span<const ContentPiece> pieces,
                                              std::span<const base::ByteVec> data);
// Stores a new Contents value in the page, and with `resources` its Resources too
// (direct).
EditResult<void> store_page_contents(cos::Document& document, cos::ObjectId page, cos::Object contents,
                                     const cos::Dictionary* resources);

// ---------------------------------------------------------------------------
// Table cells and text frames

inline constexpr std::size_t kMaxRulings = 4096;
inline constexpr std::size_t kMaxRulingSaves = 256;
inline constexpr double kMaxFrameCoordinate = 1'000'000;
inline constexpr double kMaxFrameSize = 14400;
inline constexpr std::string_view kTextFrameKey = "ZantorelTextFrame";

// A horizontal or vertical line segment in user space.
struct Ruling {
    double position = 0;  // y of a horizontal ruling, x of a vertical one
    double low = 0, high = 0;
    bool vertical = false;
    friend bool operator==(const Ruling&, const Ruling&) = default;
};

// How collect_rulings takes a filled box wider and taller than a rule (a ground painted
// under words): its edges as rulings, or only where another ground or a rule lines up
// at its left or right edge, as a table's coloured cells do.
enum class Grounds { AsRules, LinedUp };
// The stroked lines and rectangle edges a page draws, cut to the box of the clip they are
// drawn under; empty when it saves more than 256 states deep or draws more than 4095 of them.
std::vector<Ruling> collect_rulings(std::span<const content::Operation> operations, Grounds grounds = Grounds::AsRules);
// A path the page fills or strokes, or an image or a shading it paints: the painting
// operation and the part of its box the clip lets show, in user space (a shape the clip
// hides is left out).
// A path it only strokes paints along its pieces, not inside them (a frame around words):
// `strokes` holds the box of each piece, its lines, rectangle edges and curves, widened by
// half the line width and cut to the clip; empty for a fill, an image, or a stroke of very
// many pieces, which paint anywhere in the box.
struct PaintedShape {
    std::size_t operation = 0;
    geom::Rect box;
    std::vector<geom::Rect> strokes = {};
    // Whether the shape paints at the point.
    bool paints_at(const geom::Point& p) const;
    friend bool operator==(const PaintedShape&, const PaintedShape&) = default;
};
// A form the page's resources hold, by what it paints: its box (BBox) and the matrix
// that takes its space into the space it is drawn in (Matrix).
struct FormExtent {
    geom::Rect box;
    geom::Matrix matrix;
};
// By the name the page's resources give each form.
using FormExtents = std::map<std::string, FormExtent, std::less<>>;
// The forms of the resources' XObjects that have a box (and a matrix, where they give one).
FormExtents form_extents(const cos::Document& document, const cos::Dictionary& resources);
// The shapes the operations paint, in painting order; empty where collect_rulings gives up.
// A form drawn by Do paints its box (`forms`, under its matrix and the current one); an
// image, or a form not in `forms`, the unit square of the current matrix.
std::vector<PaintedShape> painted_shapes(std::span<const content::Operation> operations, const FormExtents& forms = {});
// Appends the segment when it is horizontal or vertical (and the list not full).
void push_ruling(std::vector<Ruling>& rulings, double x0, double y0, double x1, double y1);
// The cell of a ruled table around the box's centre, or none.
std::optional<geom::Rect> table_cell_around(std::span<const Ruling> rulings, const geom::Rect& box);
// The lowest horizontal ruling over the box, at most `reach` above its top and running
// across its width (a table's rule over a row), or none.
std::optional<Ruling> rule_over(std::span<const Ruling> rulings, const geom::Rect& box, double reach);

struct TextRun;
// Gives each run that begins inside a text frame (a BDC whose properties carry
// ZantorelTextFrame) that frame in user space.
void assign_text_frames(std::span<const content::Operation> operations, std::vector<TextRun>& runs);

// ---------------------------------------------------------------------------
// Runs

// Operations times rulings above which no table cell is looked for.
inline constexpr std::uint64_t kMaxCellPairs = 16'000'000;

// An accent the page draws over a letter of the run by a show of its own in another font
// (TeX's math accent from the roman face over a letter of the math italic one): the run
// reads the accented letter, and a rewrite that keeps it draws the accent so again.
struct DrawnAccent {
    char32_t accented = 0;  // the letter the run's text holds
    char32_t letter = 0;    // the letter its own font draws
    char32_t accent = 0;    // the spacing accent
    std::string resource;   // the accent's font resource
    // From the letter's origin to the accent's, in text space per unit of the letter's
    // font size, and the accent's font size per unit of the letter's.
    double along = 0, up = 0, size = 1;
    // The page's operation that draws it (which may draw letters before it too); none for
    // an accent the page does not draw over this letter.
    std::optional<std::size_t> operation;
    friend bool operator==(const DrawnAccent&, const DrawnAccent&) = default;
};

struct TextRun {
    std::optional<geom::Rect> frame;
    std::optional<geom::Rect> cell;
    // The page's rule drawn over an upright run within its size above it and across it.
    std::optional<Ruling> rule_above;
    std::optional<std::uint64_t> block;
    std::string text;
    std::string resource;   // the font resource name as UTF-8
    std::string base_font;
    std::optional<std::string> font_identity;
    std::vector<std::size_t> ops;  // first the anchor
    TextState state;        // at the first operation
    TextState start_state;  // at the BT of its text object
    geom::Matrix text_matrix;  // a b c d, and the start e f
    geom::Matrix line_matrix;
    geom::Matrix ctm;
    double scale = 0;       // length of the second axis of text matrix × CTM
    double em = 1;          // the font's em, text space per unit of size (PdfFont::em)
    bool turned_over = false;  // the font's matrix turns its glyphs over (PdfFont::turned_over)
    // The height of its small letters, text space per unit of size (PdfFont::x_height);
    // none where its font gives none; measured from its glyphs where the font gives no
    // x-height, off the design height by up to `x_height_slack` (TextWalkState).
    std::optional<double> x_height;
    double x_height_slack = 0;
    double baseline = 0;    // user-space origin, rise applied
    double origin_x = 0;
    // User space, along the baseline: what its spaces take on the page (the gaps and
    // space glyphs of its operations, the gaps between them); 0 when not known.
    double gaps = 0;
    std::uint64_t text_object = 0;  // the BT operation's index
    geom::Rect bbox;
    // The box in user space turned so that the run's baseline points right (the turn
    // its angle asks for): the run's own extent along and across its baseline, where
    // `bbox` of text set at a slant takes the larger box around it. None for a run not
    // read from a page.
    std::optional<geom::Rect> along_box;
    double size = 0;        // in user space
    std::array<double, 3> color{0, 0, 0};
    bool bold = false;
    bool italic = false;
    std::uint64_t source = 0;  // content piece of the first operation
    // The page's Do that draws it, for a run a form XObject draws (another page laid over
    // this one, the labels of a placed drawing): its operations are the form's, not the
    // page's, so `ops` is empty and the run is read, never edited.
    std::optional<std::size_t> form_call;
    bool decoded = true;
    bool indic = false;
    bool rtl_actual_text = false;
    bool actual_text = false;
    // A row of a ruled table's cells: an operation of it, or of a run on its baseline
    // between the same rules, draws words on both sides of a column rule.
    bool ruled_row = false;
    // The run opens a cell of a table's row, parted from its string where the code of
    // other rows begins a column, or where cells of other rows read apart begin: the row
    // reads it apart from the text before it.
    bool opens_code_column = false;
    // The run is a cell of one of two tables set side by side, parted from its row's
    // string at a gutter: the row reads it apart from another such cell beside it across
    // a gutter's white.
    bool beside_table = false;
    // The document says groff set it (its Info's Creator or Producer): groff breaks a word
    // at a row's end inside a compound ("un-com-" over "ment"), TeX only at its hyphens.
    bool set_by_groff = false;
    std::shared_ptr<const std::string> fallback_base;
    // The BDC operations whose ActualText the run shows, in content order.
    std::vector<std::size_t> actual_text_markers;
    // Its letters whose accents another font draws.
    std::vector<DrawnAccent> drawn_accents;
    // Where the page drew the accents its own font sets over its letters, in text order.
    std::vector<AccentPlace> accent_places;
};

// The page's runs in content order, then the runs of the forms its content draws, form
// by form in the order it draws them.
EditResult<std::vector<TextRun>> read_text_runs(const cos::Document& document, std::uint64_t page);

// The run's line height: its leading times its scale, else 1.2 times its size.
double run_line_height(const TextRun& run);
// Where the run's first operation starts, in user space.
geom::Point run_start_point(const TextRun& run);

// Whether an operation of another text object may continue the run.
bool run_accepts_operation(const TextRun& run, const TextOperation& op);
// The operations of every run drawn over one of the selected runs (a copy printed
// twice to look bold, a shadow); the selected runs' own operations included.
std::unordered_set<std::size_t> overlapping_run_operations(std::span<const TextRun> runs,
                                                           std::span<const TextRun> selected);

// ---------------------------------------------------------------------------
// Replacing the text of a run

inline constexpr std::size_t kMaxReplacementBytes = 4'000'000;

// Puts a new text in place of the text of run `run` of page `page` (both from 0):
// in the run's own font when it can show it, else in fallback Type 3 fonts for text
// beyond WinAnsiEncoding, else in a standard Type 1 font. The note names the font
// brought in ("Times-Bold", "BIZ UDPGothic Type3"); none for the run's own font. An
// upright line keeps to its room: a new text wider than the old one may run on to the
// column's or cell's right edge (the page's margin) when nothing follows on its row,
// and to the old end when something does; beyond that it is squeezed to fit, down to
// 85 % of its width, or refused. A refusal leaves the page as it was (fallback font
// objects made before it stay).
EditResult<std::optional<std::string>> replace_run_text(cos::Document& document, std::uint64_t page, std::uint64_t run,
                                                        std::string_view text,
                                                        const FallbackFaces& faces = builtin_fallback_faces());

}  // namespace zantorel::edit
