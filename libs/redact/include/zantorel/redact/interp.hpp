// The redaction content interpreter: one content (the content streams of a page, or
// the stream of one Form XObject) read operation by operation with the graphics
// state that decides where each thing lands on the page, and written again without
// what would be drawn inside the areas. Text loses the glyphs under an area; painted
// paths are dropped or painted under a clip that cuts the areas out; images are
// removed or pixel-redacted; shadings are painted around the areas; Form XObjects
// are interpreted in turn and replaced by rewritten copies under fresh names.
//
// A run changes no existing object: it returns new bytes for each piece and the
// resource names and objects for its caller to apply, and adds new objects (form
// copies, redacted images) to the document. In count-only mode it adds nothing and
// counts the glyphs and inline images that would still be removed.
//
// A tiling pattern that fills a path lying partly under an area is rewritten as forms
// are, its cell without what its tiles put under the area, under a fresh name. The
// group of a soft mask set by a graphics state is rewritten like a form, and the state
// copied under a fresh name; one that can't be read refuses the run (`refusal`). A
// content that removed Type 3 glyphs selects a copy of the font without the procedures
// that no code it still shows draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/layers.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/redact/error.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

// Form XObjects are entered while fewer than this many are open.
inline constexpr std::uint64_t kMaxFormDepth = 32;
// The budget of one page run, nested forms included: a content that draws the same
// form many times at many levels would otherwise be read over and over.
inline constexpr std::uint64_t kMaxFormsPerRun = 4096;
inline constexpr std::uint64_t kMaxOperationsPerRun = 20'000'000;
// An area that covers whatever a content can draw, wherever it draws it: beyond any
// coordinate a reader keeps.
inline constexpr geom::Rect kEverywhere = {-1e100, -1e100, 1e100, 1e100};
// Page-tree nodes that pruning inherited XObject names visits at most.
inline constexpr std::uint64_t kMaxPruneNodes = 1'000'000;

// The resource kinds whose names a rewrite keeps track of, and the names of each kind
// that a content's operations give (Tf, Do, scn and SCN, sh, gs, BDC and DP), in that
// order.
inline constexpr std::array<std::string_view, 6> kNamedResourceKinds = {"Font",    "XObject",   "Pattern",
                                                                        "Shading", "ExtGState", "Properties"};
using ResourceNames = std::array<std::unordered_set<std::string>, kNamedResourceKinds.size()>;
// The kind (an index of kNamedResourceKinds) and the name an operation gives, if any.
std::optional<std::pair<std::size_t, std::string_view>> named_resource(const content::Operation& op);

// One Form XObject rewritten into a copy, for the structure-tree clean-up.
struct RewrittenForm {
    MarkedContentChanges changes;
    cos::ObjectId old_id;
    cos::ObjectId new_id;
};

// The result of one run.
struct ContentRewrite {
    // One entry per input piece: its new bytes, or none when it is unchanged.
    std::vector<std::optional<base::ByteVec>> pieces;
    // XObject names the new content draws, to be added to the resources' XObject
    // dictionary as references to the new objects.
    std::vector<std::pair<std::string, cos::ObjectId>> added_names;
    // Pattern names the new content paints with, to be added to the resources'
    // Pattern dictionary: rewritten copies of tiling patterns.
    std::vector<std::pair<std::string, cos::ObjectId>> added_patterns;
    // ExtGState names the new content sets: copies of graphics states whose soft-mask
    // group was rewritten.
    std::vector<std::pair<std::string, cos::ObjectId>> added_graphics_states;
    // Font names the new content selects: copies of Type 3 fonts without the glyph
    // procedures of glyphs removed.
    std::vector<std::pair<std::string, cos::ObjectId>> added_fonts;
    // Names a removed or replaced Do drew through.
    std::vector<std::string> released_names;
    // Properties names whose marked-content sequences lost glyphs: the new content
    // writes their property lists inline, without the alternate texts.
    std::vector<std::string> released_properties;
    // XObjects removed or replaced here and in the forms nested in it.
    std::vector<cos::ObjectId> released_objects;
    std::vector<RewrittenForm> rewritten_forms;
    // The resource names the new content's operations give, unchanged pieces included.
    ResourceNames used_names;
    // Count-only mode: the glyphs and inline images that would have been removed.
    std::uint64_t hits = 0;
    // A kept operation paints with the fill or stroke colour the content started with:
    // a form drawn with a pattern colour in force keeps that pattern in use.
    bool paints_inherited_fill = false;
    bool paints_inherited_stroke = false;
    // Vertical-writing text was shown while areas were pending.
    bool vertical_text = false;
    // The content could not be read whole (damaged, nested too deeply in marked
    // content, or beyond the run's budget): nothing of the result may be used.
    bool unreadable = false;

    bool changes_resources() const noexcept {
        return !added_names.empty() || !released_names.empty() || !released_properties.empty() ||
               !added_patterns.empty() || !added_graphics_states.empty() || !added_fonts.empty();
    }
};

// A Type 3 font whose copy left out the procedures of glyphs removed under the areas:
// the font object, and the names of those procedures.
struct Type3Removal {
    cos::ObjectId font;
    std::vector<std::string> glyphs;
};

// A loaded font of the content being interpreted, and whether it writes vertically.
struct CachedFont {
    std::shared_ptr<const fonts::PdfFont> font;
    bool vertical = false;
    bool type3 = false;
};

// The state of one page run, shared by the nested runs of the forms drawn on it.
class Interpreter {
public:
    Interpreter(std::vector<geom::Rect> areas, bool count_only, RedactionSummary& summary);

    // When set, text follows the page-area rule (invisible text and text outside the
    // page go) and forms are entered whatever their box.
    std::optional<geom::Rect> page_area;
    // Optional-content groups whose content is removed.
    std::vector<cos::ObjectId> hidden_groups;
    // XObject names handed out during the run.
    std::vector<std::string> issued_names;
    // The rectangles to clear, normalised, in the page's default user space.
    std::vector<geom::Rect> areas;
    RedactionSummary* summary;
    // The fonts of the content being interpreted, by resource name.
    std::unordered_map<std::string, CachedFont> font_cache;
    // Optional-content sections and XObjects removed because of hidden_groups.
    std::uint64_t hidden_sections = 0;
    // Form nesting depth, 0 for the caller's content.
    std::uint64_t depth = 0;
    // The forms and pattern cells being interpreted, outermost first. One that draws
    // itself, directly or through the others, is not entered again: a reader never
    // gets to the end of that drawing, so it is drawn once.
    std::vector<cos::ObjectId> open_streams;
    bool count_only = false;
    // A Type 3 procedure is being read to judge its glyph: an image it draws under the
    // areas counts too, as the glyph goes whole rather than redacted.
    bool judging_procedure = false;
    // Spent of the run's budget.
    std::uint64_t forms_entered = 0;
    std::uint64_t operations_read = 0;
    // Set when the budget ran out or a nested form's result can't be trusted; every
    // later result of the run is unreadable.
    bool failed = false;
    // Why the run failed, when something it met can't be redacted safely: names the
    // object and what is wrong with it.
    std::optional<std::string> refusal;
    // Count-only mode: where the first glyph or image counted is drawn, the innermost
    // form, soft-mask group or pattern cell holding it (object number 0: the caller's
    // own content).
    std::optional<cos::ObjectId> first_hit;
    // The Type 3 fonts copied without glyphs removed, in the page and its forms.
    std::vector<Type3Removal> type3_removals;

    bool is_open(cos::ObjectId id) const noexcept;
    // Enters a form or pattern cell, and leaves the innermost one.
    void open(cos::ObjectId id);
    void close() noexcept;

    // Interprets the decoded pieces of one content against its resources (an empty
    // dictionary when there are none), starting from the CTM.
    ContentRewrite rewrite(cos::Document& document, std::span<const base::ByteVec> pieces,
                           const cos::Dictionary& resources, const geom::Matrix& ctm);
};

// A stream's /Matrix (six numbers, else identity) and /BBox (four numbers, normalised).
geom::Matrix stream_matrix(const cos::Document& document, const cos::Dictionary& dict);
std::optional<geom::Rect> stream_box(const cos::Document& document, const cos::Dictionary& dict);

bool any_area_overlaps(std::span<const geom::Rect> areas, const geom::Rect& rect);
bool any_area_contains(std::span<const geom::Rect> areas, const geom::Rect& rect);

using content::oc_is_hidden;

// The operations that clip away every area overlapping the box (page space), written
// in the user space of the CTM: per area, the box grown by 10 and the area turned the
// other way, W* n. None when the CTM has no inverse; empty when no area overlaps.
std::optional<std::vector<content::Operation>> exclusion_clip(std::span<const geom::Rect> areas,
                                                              const geom::Matrix& ctm, const geom::Rect& box);

// The dictionary under the key of the resources (a reference followed), copied; an
// empty dictionary otherwise.
cos::Dictionary resource_subdictionary(const cos::Document& document, const cos::Dictionary& resources,
                                       std::string_view key);

// "ZTRedacted" and the lowest number from the count of issued names + 1 on that is
// neither in the dictionary nor issued; recorded as issued.
std::string fresh_redacted_name(Interpreter& interpreter, const cos::Dictionary& xobjects);

// Removes from the dictionary each listed name that no Do of the pieces draws
// (names drawn only inside nested forms count as not drawn).
void drop_stale_xobject_names(cos::Dictionary& xobjects, std::span<const std::string> names,
                              std::span<const base::ByteVec> pieces);

// The same for Properties names that no BDC of the pieces names.
void drop_stale_property_names(cos::Dictionary& properties, std::span<const std::string> names,
                               std::span<const base::ByteVec> pieces);

// The resources of a content after its rewrite: released XObject and Properties names
// that the new pieces no longer name dropped, the added XObject and Pattern names set,
// and then every name the new content no longer uses removed (without_unused_resources
// with the rewrite's used names).
cos::Dictionary resources_after_rewrite(const cos::Document& document, cos::Dictionary resources,
                                        const ContentRewrite& rewrite, std::span<const base::ByteVec> new_pieces);

// The resources without every Font, XObject, Pattern, Shading, ExtGState and
// Properties name that a content no longer uses. A name is used when the content's
// operations give it (`used`), or a form, tiling pattern or Type 3 font it uses that has
// no resources of its own (its names resolve in the same dictionary) names it. When
// such a content is damaged, every name its bytes hold counts as used (a reader that
// reads past the damage can give no other). Forms are followed at any depth.
// An unused graphics state that only sets numbers and modes stays: it draws nothing,
// and readers judge from it whether the page blends.
cos::Dictionary without_unused_resources(const cos::Document& document, cos::Dictionary resources,
                                         const ResourceNames& used);

// The glyph procedures of a Type 3 font that the codes draw: a code's name in the
// Differences, else each procedure whose name reads as the character the base encoding
// (the standard one when the font names none) gives the code. None when a code's
// procedure can't be told: a base encoding with no table known.
std::optional<std::unordered_set<std::string>> type3_glyphs_of_codes(const cos::Document& document,
                                                                    const cos::Dictionary& font,
                                                                    const cos::Dictionary& procs,
                                                                    const std::unordered_set<std::uint32_t>& codes);

// Every name token of the bytes (#xx escapes decoded), wherever it stands: in an
// operand, a string or a damaged stretch alike. What a damaged content could still
// name for a reader that reads past the damage.
std::unordered_set<std::string> name_tokens(base::ByteView bytes);

enum class XObjectUse : std::uint8_t { No, Yes, Undecided };

// Whether the pieces draw the name, directly or through forms without resources of
// their own that resolve names in the same dictionary. Damaged pieces or forms draw
// the names their bytes hold (name_tokens); undecided when such a form is nested too
// deeply.
XObjectUse content_uses_xobject(const cos::Document& document, std::span<const base::ByteVec> pieces,
                                const cos::Dictionary& xobjects, std::string_view name, std::uint64_t depth,
                                std::unordered_set<cos::ObjectId>& visited);

// After every page of an operation: removes from inherited resource dictionaries
// (of page-tree nodes and pages) the names of released objects that no page below
// still draws. A page whose content can't be read draws the names its bytes hold; a
// use that can't be decided (forms nested too deeply) refuses, naming the page.
RedactResult<void> prune_inherited_xobject_names(cos::Document& document, std::span<const cos::ObjectId> released);

}  // namespace zantorel::redact
