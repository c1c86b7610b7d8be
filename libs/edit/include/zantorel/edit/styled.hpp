// The measuring half of the styled paragraph writer: characters placed in runs,
// their advances as the writer will set them, shaping with the page's own face of
// a run's font, and moving a rewritten paragraph in front of the rest of the page.
//
// Everything runs on the caller's thread. The shaper keeps what one rewrite has
// loaded and shaped (each candidate face read once, each resource and text shaped
// once) and nothing beyond that rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/edit/error.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/fonts/shaping.hpp"

namespace zantorel::edit {

// One character of the replacement text placed in a run (an index into the writer's
// run list), with the font resource chosen for it.
struct GlyphItem {
    std::size_t run = 0;
    char32_t c = 0;
    std::string resource;
    double kern = 0;  // moved along the line from where the item before it ends, as its run was
    // What a space takes beyond its own advance: a gap between words kept as wide as the
    // page set it, written inside the line's show.
    double widen = 0;
    // A space after a sentence's end or a punctuation mark on a page that sets those wider
    // (TeX's space factor, over 1000): it stretches `factor` times as far as a word space
    // and shrinks by its inverse; `extra` is the white the face adds to it, part of its
    // advance (from a factor of 2 on).
    double factor = 1;
    double extra = 0;
    // A letter of a word the text keeps as the page set it: written at its font's own
    // widths, the page's kern after it in `widen`, where the rest of its run is fitted to
    // the run's width on the page. A word space of a line set at its natural width is
    // written at its own width too.
    bool own_widths = false;
    // A letter of the page whose accent another font draws: the item's font draws the
    // letter alone, which gives its advance, and the accent is drawn over it as the page
    // drew it.
    std::optional<DrawnAccent> accent = std::nullopt;
    // A space inside a formula (the white TeX sets around a relation or an operator): it
    // keeps the width the page gave it, `widen` beyond its own advance, as the line's
    // other spaces stretch or close up.
    bool fixed = false;
    // The code the page drew this letter with where its font would write the character
    // with another that reads the same (groff's minus glyph for the "-" of an option, its
    // hyphen in a compound): the letter keeps the glyph it was drawn with.
    std::optional<std::uint32_t> code = std::nullopt;
    // A space between two words of its own run's face (inside a phrase set in italic or
    // typewriter): it is that face's space and stretches and shrinks as that face's does.
    // A space beside a word of another face is the paragraph's face's, as TeX sets the
    // white after a phrase closes.
    bool in_face = false;
    // A space of a higher factor whose line set its word spaces of the same font back to
    // the face's space (closing_from_face): by how much, which it stretches from as well.
    double set_back = 0;
    friend bool operator==(const GlyphItem&, const GlyphItem&) = default;
};

// What character advances are read from; all borrowed from the writer.
struct AdvanceContext {
    std::span<const TextRun> runs;          // source runs, then restyled copies
    const TextRun* fallback_run = nullptr;  // for run indices past the list
    const std::map<std::string, fonts::PdfFont>* fonts = nullptr;  // loaded, by resource
    const std::map<std::size_t, StyleRange>* ranges = nullptr;     // of restyled runs
    const ParagraphStyle* style = nullptr;
    const cos::Document* document = nullptr;
    const cos::Dictionary* font_dictionary = nullptr;
    const std::map<std::size_t, double>* fit_factors = nullptr;
    // Space advances by resource, filled as they are found (none: found each time).
    std::map<std::string, double, std::less<>>* space_advances = nullptr;
};

// The run an index names: the list's, else the fallback run.
const TextRun& advance_run(const AdvanceContext& context, std::size_t index);
// The space advance of the loaded font under the resource name, found once a context.
double cached_space_advance(const AdvanceContext& context, const std::string& resource, const fonts::PdfFont& font);
// The width the character takes on the page in user space with the formatting that
// applies to its run; 0 when its font is not loaded.
double char_advance(const AdvanceContext& context, const GlyphItem& item);
// The same for the letters one glyph of the item's font draws together (a ligature's).
double letters_advance(const AdvanceContext& context, const GlyphItem& item, std::string_view letters);
// The length of the first axis of text matrix × CTM, else the run's scale.
double run_horizontal_scale(const TextRun& run);

// A text shaped with the face of a page font.
struct ShapedText {
    base::SharedBytes program;                // the face that shaped it
    std::vector<fonts::ShapedGlyph> glyphs;   // positions in em
    double advance = 0;                       // em
    std::string base_font;                    // of the font named
};

// Shapes texts with the complete faces of the page's fonts: the named font's own,
// else that of another font of the page with the same name after its subset
// prefix. Holds what it has loaded and shaped for the life of one rewrite.
class SourceShaper {
public:
    SourceShaper(const cos::Document& document, const cos::Dictionary& font_dictionary)
        : document_(&document), fonts_(&font_dictionary) {}

    // None when no character needs shaping; else the shaped text, or the refusal.
    EditResult<std::shared_ptr<const ShapedText>> shape(std::string_view resource, std::string_view text);

private:
    struct Candidate {
        std::string key;             // its name after font_name_key
        std::string base_font;
        std::optional<base::SharedBytes> program;
    };
    const Candidate* candidate(std::string_view resource);

    const cos::Document* document_;
    const cos::Dictionary* fonts_;
    std::map<std::string, std::optional<Candidate>, std::less<>> candidates_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const ShapedText>> shaped_;
};

// The text shaped with a face of the named page font (none: nothing needs shaping).
EditResult<std::shared_ptr<const ShapedText>> shape_with_source_face(const cos::Document& document,
                                                                     const cos::Dictionary& font_dictionary,
                                                                     std::string_view resource, std::string_view text);

// The advance of the items in user space: groups of one run and font that need
// shaping measured from the shaper, every other character from its advance.
EditResult<double> measure_glyph_items(const AdvanceContext& context, SourceShaper& shaper,
                                       std::span<const GlyphItem> items);

}  // namespace zantorel::edit

namespace zantorel::edit {

// Most operations and content bytes a page may have for a paragraph to be moved in
// front of it, and most saved states and open marked-content sequences before it.
inline constexpr std::size_t kMaxExpandedOperations = 1'000'000;
inline constexpr std::size_t kMaxExpandedContentBytes = 134'217'728;  // 128 MiB
inline constexpr std::size_t kMaxReplayDepth = 1024;

// The saves to put before and the restores to put after an operation list so that
// it stands in one saved graphics state, whatever it leaves unmatched.
struct StateBalance {
    std::size_t leading_saves = 0;
    std::size_t trailing_restores = 0;
};
EditResult<StateBalance> graphics_state_balance(std::span<const content::Operation> operations);
// The BMC and BDC operations of the list.
std::size_t count_marked_content_opens(std::span<const content::Operation> operations);

// What re-establishes, after the whole page content, the state in force before
// operation `position`: the operations before it with everything that paints taken
// out, spent save/restore blocks cut, and the open optional-content sequences
// reopened. Refuses a glyph clip still in force.
EditResult<OperationList> paragraph_state_replay(std::span<const content::Operation> operations, std::size_t position);

// The shows `kept` drawn again by their own operations: the text object's operations
// from its BT (`begin`) up to `end`, every other show reduced to its line move and marked
// content left out, closed with ET. After the replay of the state before `begin` they draw
// those glyphs where they were, and leave the text state as it stood at `end`. None when
// the stretch leaves the text object or a kept show lies outside it.
std::optional<OperationList> shows_drawn_again(std::span<const content::Operation> operations, std::size_t begin,
                                               std::size_t end, const std::unordered_set<std::size_t>& kept);

// The page's new Contents: its content (with the plan's edits) in a saved state,
// then the replay of the state before the paragraph's position and the paragraph's
// new operations, again in a saved state, painted over everything. New streams are
// added to the document; the page is not changed.
EditResult<cos::Object> expand_paragraph_to_foreground(cos::Document& document, std::span<const ContentPiece> pieces,
                                                       const content::PageContent& content,
                                                       std::span<const content::Operation> operations,
                                                       std::size_t position, std::map<std::size_t, OperationList> plan,
                                                       const OperationList& paragraph);

}  // namespace zantorel::edit
