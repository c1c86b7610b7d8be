// One call of Interpreter::rewrite: the graphics and text state, the held path, the
// optional-content filter and the output of each piece. Paths, images and the
// operator loop are in run.cpp, text in text.cpp, Form XObjects in forms.cpp.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "zantorel/content/content.hpp"
#include "zantorel/redact/interp.hpp"

namespace zantorel::redact::detail {

struct TextState {
    std::shared_ptr<const fonts::PdfFont> font;
    double size = 0;
    double char_spacing = 0;
    double word_spacing = 0;
    std::int64_t render_mode = 0;
    double horizontal_scaling = 1;
    double leading = 0;
    double rise = 0;
    bool vertical = false;
    // The font's resource name, when it is a Type 3 font.
    std::optional<std::string> type3;
};

struct GraphicsState {
    geom::Matrix ctm;
    TextState text;
    // The pattern colours in force, as indices into the run's pattern colour list.
    std::optional<std::size_t> fill_pattern;
    std::optional<std::size_t> stroke_pattern;
    // No colour operation of this content set the colour yet: painting uses the colour
    // of whatever drew the content (a form paints with its caller's pattern colour).
    bool inherited_fill = true;
    bool inherited_stroke = true;
};

// An scn or SCN of the output that sets a pattern colour, and whether an operation the
// output keeps may paint with it. One that nothing kept paints with leaves the output,
// so that a pattern whose last use went no longer stays named.
struct PatternColour {
    std::size_t piece = 0;
    std::size_t index = 0;  // in the piece's output
    content::Operation op;
    bool used = false;
};

// What a partly covered painting does with the tiling pattern it paints with.
struct PatternRewrite {
    enum class Kind : std::uint8_t { Unchanged, Replaced, Refused };
    Kind kind = Kind::Unchanged;
    std::string name;  // Replaced: the copy's resource name
};

// What rewriting the content of one form (or soft-mask group) gave.
struct FormCopy {
    enum class Kind : std::uint8_t { Unchanged, Replaced, Unreadable, Failed };
    Kind kind = Kind::Unchanged;
    cos::ObjectId id;     // Replaced: the copy
    std::string problem;  // Unreadable: why, for a refusal
    bool paints_inherited_fill = false;
    bool paints_inherited_stroke = false;

    static FormCopy unreadable(std::string why) {
        FormCopy out;
        out.kind = Kind::Unreadable;
        out.problem = std::move(why);
        return out;
    }
    static FormCopy failed() {
        FormCopy out;
        out.kind = Kind::Failed;
        return out;
    }
};

// A graphics state with a soft mask met under one CTM, and the name of its copy (none
// when its group kept everything).
struct MaskCopy {
    std::string name;
    geom::Matrix ctm;
    std::optional<std::string> copy;
};

// Whether the painting operator fills (or strokes) its path.
bool painting_uses(const content::Operation& paint, bool stroke);

// A marked-content sequence open in the output.
struct OpenSection {
    std::size_t piece = 0;
    std::size_t index = 0;  // of its BDC or BMC in the piece's output
    bool lost_glyphs = false;
};

class ContentRun {
public:
    ContentRun(Interpreter& interpreter, cos::Document& document, const cos::Dictionary& resources,
               const geom::Matrix& ctm);

    ContentRewrite run(std::span<const base::ByteVec> pieces);

private:
    // run.cpp
    std::vector<bool> optional_content_filter(std::span<const content::Operation> operations);
    void process(const content::Operation& op);
    // Count-only mode: glyphs or images that would still be removed.
    void count_hits(std::uint64_t count);
    void emit(content::Operation op);
    void emit_held();
    void mark_changed() { changed_[piece_] = true; }
    void add_point(double x, double y);
    void path_construction(const content::Operation& op);
    void painting(const content::Operation& op);
    // Whether an image drawn over the rectangle (page space) lies under the areas; in a
    // procedure judged for its glyph, by the glyphs' rule, so that a bitmap glyph beside
    // a mark that its edge grazes stays as an outline glyph would.
    bool image_under_areas(const geom::Rect& rect) const;
    void inline_image(const content::Operation& op);
    void shading(const content::Operation& op);
    void xobject(const content::Operation& op);
    void image_xobject(const content::Operation& op, cos::ObjectId id, const cos::Stream& image);
    void release(std::string name, cos::ObjectId id);
    void open_section(const content::Operation& op);
    void close_section(const content::Operation& op);
    void glyphs_lost();
    void strip_alternate_texts(const OpenSection& section);

    // text.cpp
    void text_state(const content::Operation& op);
    void restore_line_matrix();
    void select_font(std::string_view name);
    void show_text(const content::Operation& op);
    bool glyph_removed(const geom::Rect& box, const geom::Point& origin) const;
    // Keeps a run of removed glyphs' bytes for the check of the written file, and empties it.
    void note_removed_string(std::string& run);

    // tiling.cpp
    void pattern_colour(const content::Operation& op);
    void pattern_used(bool fill, bool stroke);
    // The colour operation that paints the pending path partly under the areas with a
    // rewritten pattern, emitted inside the clipped painting; none when the painting
    // keeps its colour. False when the pattern can't be rewritten: the path then goes.
    bool repaint_patterns(const content::Operation& paint, std::vector<content::Operation>& colours);
    PatternRewrite rewrite_pattern(const PatternColour& colour, const geom::Rect& painted);
    void drop_unused_pattern_colours();

    // forms.cpp
    // The form's content interpreted from the CTM; a changed one stored as a new
    // stream (counted as a form rewritten), its results joined to this run's.
    FormCopy copy_form(cos::ObjectId id, const cos::Stream& form, const geom::Matrix& ctm);
    void form_xobject(const content::Operation& op, cos::ObjectId id, const cos::Stream& form);
    void drop_form(const content::Operation& op, cos::ObjectId id);
    void graphics_state(const content::Operation& op);

    // type3.cpp
    // Type 3 fonts that lost glyphs get copies without the procedures of the codes no
    // kept text shows, named by this content's Tf operations instead.
    void strip_type3_procedures();
    // Whether the procedure of a Type 3 code, drawn with the glyph's rendering matrix,
    // shows text or draws an image under the areas: a procedure can draw anywhere, not
    // only inside its glyph box.
    bool type3_procedure_reaches(std::uint32_t code, const geom::Matrix& rendering);

    Interpreter& interp_;
    cos::Document& document_;
    const cos::Dictionary& resources_;
    cos::Dictionary fonts_;
    cos::Dictionary xobjects_;
    cos::Dictionary patterns_;
    // The CTM the content starts from: pattern space is placed against it.
    geom::Matrix base_ctm_;
    std::vector<PatternColour> pattern_colours_;
    std::optional<cos::Dictionary> properties_;
    std::optional<cos::Dictionary> graphics_states_;
    std::vector<MaskCopy> mask_copies_;
    // Codes of Type 3 fonts, by resource name, that the output shows and that lost
    // glyphs.
    std::unordered_map<std::string, std::unordered_set<std::uint32_t>> type3_kept_;
    std::unordered_map<std::string, std::unordered_set<std::uint32_t>> type3_removed_;

    GraphicsState state_;
    std::vector<GraphicsState> saved_;
    geom::Matrix text_matrix_;
    geom::Matrix line_matrix_;
    // Text at size 0 lost glyphs and the output set the text matrix with Tm, which set
    // the line matrix too: the next operation that starts from the line matrix first
    // gets it back.
    bool line_matrix_moved_ = false;

    std::vector<content::Operation> held_;
    std::optional<geom::Rect> held_box_;
    bool held_clip_ = false;

    std::vector<OpenSection> sections_;
    std::vector<OpenSection> stripped_;

    std::size_t piece_ = 0;
    std::vector<std::vector<content::Operation>> outputs_;
    std::vector<bool> changed_;
    ContentRewrite result_;
};

}  // namespace zantorel::redact::detail
