// Paragraphs of a page: its text runs grouped into rows (the pieces of one visual
// line) and the rows into paragraphs (rows stacked at a plausible line spacing and
// aligned on the left, the centre or the right). Paragraphs are what the text tools
// show and rewrite; like runs they are named by their index in a fresh reading.
//
// Two modes: styled, which every editing operation uses, lets runs of different
// fonts, sizes and colours share a row and a paragraph but never mixes visible and
// invisible text; plain, which the reading for export uses, groups only runs of one
// style.
//
// Also here: the reading of a page's runs through the Form XObjects it draws (for
// export), where edited text takes the styles of its source runs, the direction of a
// run and the left edges of a paragraph's lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit {

// A byte range [start, end) of a text and the run (an index into the page's runs)
// whose text it holds.
struct TextRunRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t run = 0;
    friend bool operator==(const TextRunRange&, const TextRunRange&) = default;
};

struct Paragraph {
    std::optional<geom::Rect> frame;  // of its first run
    // The rows' texts trimmed and joined by one space, or by nothing after a row
    // that ends in "-" (the hyphen dropped).
    std::string text;
    // The style of its text, in the size most of its letters are set in: of the run that
    // gives its first row its baseline, or where that is in another size (a name of code
    // or a formula's sign set larger), of its first run in that size (font, size, colour,
    // weight and slant below).
    std::string base_font;
    std::vector<std::size_t> runs;           // in the order they were added
    std::vector<std::vector<std::size_t>> rows;
    // The runs' texts as they are: a line feed between rows, one space between two
    // runs of a row that stand visibly apart.
    std::string raw_text;
    std::vector<TextRunRange> spans;   // over raw_text, one a run
    std::vector<TextRunRange> ranges;  // over text, covering it in order
    geom::Rect bbox;
    // The boxes of its first and its last row (along the baseline for turned text).
    geom::Rect first_row, last_row;
    double size = 0;
    std::array<double, 3> color{0, 0, 0};
    bool bold = false;
    bool italic = false;
    double angle = 0;
    bool invisible = false;  // every run drawn with render mode 3
    bool editable = false;   // every code of every run read as text
};

// The runs grouped into paragraphs; never fails.
std::vector<Paragraph> detect_paragraphs(std::span<const TextRun> runs, bool styled);
// Whether two runs may share a row or paragraph by structure and direction: the
// same block and table cell, and text axes pointing the same way (the glyphs' up as the
// font's matrix turns them).
bool runs_aligned(const TextRun& r, const TextRun& s);
// Whether two runs look alike: font, weight, slant, colour, angle and size.
bool same_run_style(const TextRun& r, const TextRun& s);
// The direction of the run's baseline, in degrees.
double run_angle_degrees(const TextRun& run);

// The page's runs grouped in styled mode.
EditResult<std::vector<Paragraph>> page_paragraphs(const cos::Document& document, std::uint64_t page);
// The page's paragraphs in plain mode, text drawn inside Form XObjects included.
EditResult<std::vector<Paragraph>> deep_page_paragraphs(const cos::Document& document, std::uint64_t page);

// ---------------------------------------------------------------------------
// Runs read through Form XObjects

// Most decoded form content one page's reading holds.
inline constexpr std::uint64_t kMaxFormContentBytes = 134'217'728;  // 128 MiB

// What the reading of one page's runs through its forms shares: the runs so far,
// the forms being read, and each form's operations, decoded and parsed once.
class RunAssembly {
public:
    RunAssembly(const cos::Document& document, std::uint64_t streams) : next_source(streams), document_(&document) {}

    std::vector<TextRun> runs;             // content order; a form's runs where it is drawn
    std::vector<cos::ObjectId> form_chain;  // outermost first
    std::uint64_t next_source = 0;         // of the next form entered
    std::size_t forms_entered = 0;

    const cos::Document& document() const noexcept { return *document_; }
    // The form's operations: parsed from its stream the first time, within what is
    // left of kMaxFormContentBytes (empty when it does not decode within that).
    std::shared_ptr<const std::vector<content::Operation>> form_operations(const cos::ObjectRef& stream,
                                                                           std::optional<cos::ObjectId> id);
    std::uint64_t form_bytes() const noexcept { return form_bytes_; }

private:
    const cos::Document* document_;
    std::unordered_map<cos::ObjectId, std::shared_ptr<const std::vector<content::Operation>>> forms_;
    std::uint64_t form_bytes_ = 0;
};

// The runs of one content stream (and of the forms it draws) appended to the
// assembly; `record` is used and left as at the end of the stream.
void assemble_text_runs(RunAssembly& assembly, std::span<const content::Operation> operations,
                        const cos::Dictionary& resources, TextWalkRecord& record, std::uint64_t source);
// The runs of the form that a Do names, drawn in the state of the call.
void expand_form_text(RunAssembly& assembly, const cos::Dictionary& resources, std::string_view name,
                      const TextWalkState& state);

// ---------------------------------------------------------------------------
// Edited text and its source runs

inline constexpr std::size_t kMaxMappedTextBytes = 4'000'000;

// The run of every part of a new text: what is unchanged at its start and its end
// keeps its run, what lies between takes the run of the character before it (of the
// first character when the change is at the start); a new letter that would so go on
// in a run of symbols alone (an angle bracket, a bullet) takes the run of the next word
// when that word is on its row, else of its row's running text before it, else of the
// paragraph's. `old_ranges` cover the old text, whose line feeds end its rows;
// `first_run` stands for everything when a text is longer than kMaxMappedTextBytes.
// Consecutive ranges of the result hold different runs; empty for an empty text.
std::vector<TextRunRange> map_text_to_runs(std::string_view old_text, std::span<const TextRunRange> old_ranges,
                                           std::size_t first_run, std::string_view new_text);
// The same over the paragraph's raw text and its spans.
std::vector<TextRunRange> map_text_to_runs(const Paragraph& paragraph, std::string_view new_text);

// The rows of a paragraph that their author ended: each but the last that stops short
// of the paragraph's right edge with room left there for the first word of the next row
// (a heading the paragraph begins with, a line broken on purpose, the last line of a
// paragraph the reading joined with the next); in a paragraph of ragged rows, of the right
// edge of the text it stands in where that is further (a man page's rows ended by a break
// its author asked for, the widest of them too). In a centred paragraph, each but the last
// that would still have fitted the column it was centred in (the widest line of the
// page's other text centred on the same axis, else the paragraph's widest row) with the
// next row's first word, in the same face and size: a title block's author over its date.
std::vector<std::size_t> rows_ended_early(const Paragraph& paragraph, std::span<const TextRun> runs);
// Which of a paragraph's breaks a new text keeps: those with the text on both sides of
// the break unchanged, or every one whose space the new text keeps, whatever changed
// beside it (the rows of a block of code, each a line its author ended).
enum class BreaksKept : std::uint8_t { WithTheTextAround, WithTheirSpace };
// Where `new_text` keeps the paragraph's breaks after the rows `ended`: the offsets of its
// spaces that stand where the raw text breaks after one of those rows, with the text on
// both sides of the break unchanged (or as `kept` says). A rewrite that keeps its rows'
// places breaks its lines there.
std::vector<std::size_t> kept_row_breaks(const Paragraph& paragraph, std::string_view new_text,
                                         std::span<const std::size_t> ended,
                                         BreaksKept kept = BreaksKept::WithTheTextAround);

// The left edge of the first run of each line (lines without a run, or whose first
// index is past the runs, give nothing).
std::vector<double> line_start_edges(std::span<const std::vector<std::size_t>> lines, std::span<const TextRun> runs);

}  // namespace zantorel::edit
