// Moving a rewritten paragraph in front of the rest of the page: the page's content
// closed in a saved state, then the state before the paragraph replayed without
// painting, then the paragraph.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_set>

#include "../reading.hpp"
#include "../text_edits.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

constexpr std::string_view kTooComplex = "the paragraph's graphics state is too complex to expand safely";
constexpr std::string_view kGlyphClip = "text inside a glyph clipping path cannot be expanded over later artwork";

bool is_any(const Operation& op, std::initializer_list<std::string_view> keywords) {
    return std::ranges::any_of(keywords, [&](std::string_view k) { return op.is(k); });
}

// A copy of an operation for new content (no source range).
Operation copy_of(const Operation& op) {
    Operation out = op;
    out.range = {};
    return out;
}

struct SavedState {
    double render_mode = 0;
    std::size_t replay_length = 0;
    bool glyph_clip = false;
    bool open = false;  // a path or a text object was open at the q
};

class Replay {
public:
    EditResult<void> visit(const Operation& op);
    EditResult<OperationList> finish();

private:
    EditResult<void> save(const Operation& op);
    void restore(const Operation& op);
    void show_text(const Operation& op);

    double render_mode_ = 0;
    bool glyph_clip_ = false;
    bool path_open_ = false;
    bool in_text_ = false;
    std::vector<SavedState> saved_;
    std::vector<Operation> marked_;
    OperationList out_;
};

EditResult<void> Replay::save(const Operation& op) {
    if (saved_.size() >= kMaxReplayDepth) return edit_failure(std::string(kTooComplex));
    saved_.push_back({render_mode_, out_.size(), glyph_clip_, path_open_ || in_text_});
    out_.push_back(copy_of(op));
    return {};
}

void Replay::restore(const Operation& op) {
    if (saved_.empty()) {
        out_.push_back(copy_of(op));
        return;
    }
    const SavedState entry = saved_.back();
    saved_.pop_back();
    render_mode_ = entry.render_mode;
    glyph_clip_ = entry.glyph_clip;
    if (!entry.open && !path_open_ && !in_text_) out_.resize(entry.replay_length);
    else out_.push_back(copy_of(op));
}

void Replay::show_text(const Operation& op) {
    if (render_mode_ >= 4) glyph_clip_ = true;
    if (!op.is("\"")) return;
    const auto operand = [&](std::size_t i) {
        return i < op.operands.size() ? op.operands[i] : cos::Object::from_i64(0);
    };
    out_.emplace_back("Tw", std::vector<cos::Object>{operand(0)});
    out_.emplace_back("Tc", std::vector<cos::Object>{operand(1)});
}

EditResult<void> Replay::visit(const Operation& op) {
    if (op.is("q")) return save(op);
    if (op.is("Q")) {
        restore(op);
    } else if (op.is("BT") || op.is("ET")) {
        in_text_ = op.is("BT");
        out_.push_back(copy_of(op));
    } else if (is_any(op, {"m", "l", "c", "v", "y", "h", "re"})) {
        path_open_ = true;
        out_.push_back(copy_of(op));
    } else if (op.is("n")) {
        path_open_ = false;
        out_.push_back(copy_of(op));
    } else if (is_any(op, {"b", "b*", "s"})) {
        out_.emplace_back("h");
        out_.emplace_back("n");
        path_open_ = false;
    } else if (is_any(op, {"B", "B*", "F", "S", "f", "f*"})) {
        out_.emplace_back("n");
        path_open_ = false;
    } else if (op.is("Tr")) {
        render_mode_ = op.number_operand(0).value_or(0);
        out_.push_back(copy_of(op));
    } else if (is_any(op, {"Tj", "TJ", "'", "\""})) {
        show_text(op);
    } else if (op.is("BMC") || op.is("BDC")) {
        if (marked_.size() >= kMaxReplayDepth) return edit_failure(std::string(kTooComplex));
        marked_.push_back(copy_of(op));
    } else if (op.is("EMC")) {
        if (!marked_.empty()) marked_.pop_back();
    } else if (!is_any(op, {"BI", "Do", "sh", "MP", "DP"})) {
        out_.push_back(copy_of(op));
    }
    return {};
}

EditResult<OperationList> Replay::finish() {
    if (glyph_clip_) return edit_failure(std::string(kGlyphClip));
    if (in_text_) out_.emplace_back("ET");
    out_.emplace_back("n");
    for (Operation& open : marked_)
        if (open.name_operand(0) == "OC") out_.push_back(std::move(open));
    return std::move(out_);
}

void append_operators(base::ByteVec& out, std::string_view op, std::size_t times) {
    for (std::size_t i = 0; i < times; ++i) {
        out.insert(out.end(), op.begin(), op.end());
        out.push_back('\n');
    }
}

}  // namespace

EditResult<StateBalance> graphics_state_balance(std::span<const Operation> operations) {
    std::int64_t depth = 0, lowest = 0;
    constexpr auto limit = static_cast<std::int64_t>(kMaxReplayDepth);
    for (const Operation& op : operations) {
        if (op.is("q")) ++depth;
        else if (op.is("Q")) --depth;
        else continue;
        lowest = std::min(lowest, depth);
        if (depth < -limit || depth > limit) return edit_failure(std::string(kTooComplex));
    }
    return StateBalance{static_cast<std::size_t>(1 - lowest), static_cast<std::size_t>(depth + 1 - lowest)};
}

std::size_t count_marked_content_opens(std::span<const Operation> operations) {
    return static_cast<std::size_t>(
        std::ranges::count_if(operations, [](const Operation& op) { return op.is("BMC") || op.is("BDC"); }));
}

EditResult<OperationList> paragraph_state_replay(std::span<const Operation> operations, std::size_t position) {
    if (position > operations.size()) return edit_failure(std::string(kTooComplex));
    Replay replay;
    for (const Operation& op : operations.first(position))
        if (auto visited = replay.visit(op); !visited) return std::unexpected(visited.error());
    return replay.finish();
}

std::optional<OperationList> shows_drawn_again(std::span<const Operation> operations, std::size_t begin,
                                               std::size_t end, const std::unordered_set<std::size_t>& kept) {
    if (begin >= end || end > operations.size() || !operations[begin].is("BT")) return std::nullopt;
    if (std::ranges::any_of(kept, [&](std::size_t index) { return index <= begin || index >= end; })) return std::nullopt;
    OperationList out{copy_of(operations[begin])};
    for (std::size_t i = begin + 1; i < end; ++i) {
        const Operation& op = operations[i];
        if (is_any(op, {"BT", "ET", "BI", "Do", "sh", "q", "Q", "m", "re", "f", "F", "S", "B", "n"})) return std::nullopt;
        if (is_any(op, {"BMC", "BDC", "EMC", "MP", "DP"})) continue;
        if (is_any(op, {"Tj", "TJ", "'", "\""}) && !kept.contains(i)) {
            const OperationList moved = detail::line_move_of(op);
            out.insert(out.end(), moved.begin(), moved.end());
        } else {
            out.push_back(copy_of(op));
        }
    }
    out.emplace_back("ET");
    return out;
}

EditResult<cos::Object> expand_paragraph_to_foreground(cos::Document& document, std::span<const ContentPiece> pieces,
                                                       const content::PageContent& content,
                                                       std::span<const Operation> operations, std::size_t position,
                                                       std::map<std::size_t, OperationList> plan,
                                                       const OperationList& paragraph) {
    if (operations.size() > kMaxExpandedOperations || content.bytes.size() > kMaxExpandedContentBytes)
        return edit_failure(std::string(kTooComplex));
    auto replay = paragraph_state_replay(operations, position);
    if (!replay) return std::unexpected(replay.error());
    const auto page_balance = graphics_state_balance(operations);
    if (!page_balance) return std::unexpected(page_balance.error());
    const auto replay_balance = graphics_state_balance(*replay);
    if (!replay_balance) return std::unexpected(replay_balance.error());
    const std::size_t reopened = count_marked_content_opens(*replay);

    replay->insert(replay->end(), paragraph.begin(), paragraph.end());
    for (std::size_t i = 0; i < reopened; ++i) replay->emplace_back("EMC");
    const base::ByteVec written = content::write_content(*replay);
    if (written.size() > kMaxExpandedContentBytes) return edit_failure(std::string(kTooComplex));

    std::vector<base::ByteVec> data = splice_content_edits(content, operations, std::move(plan));
    if (data.empty()) return edit_failure(std::string(kTooComplex));
    base::ByteVec first;
    append_operators(first, "q", page_balance->leading_saves);
    data.front().insert(data.front().begin(), first.begin(), first.end());
    base::ByteVec& last = data.back();
    last.push_back('\n');
    append_operators(last, "Q", page_balance->trailing_restores);
    append_operators(last, "q", replay_balance->leading_saves);
    last.insert(last.end(), written.begin(), written.end());
    if (!written.empty() && written.back() != '\n') last.push_back('\n');
    append_operators(last, "Q", replay_balance->trailing_restores);
    return rebuild_page_contents(document, pieces, data);
}

namespace {

geom::Rect box_around(std::initializer_list<geom::Point> points) {
    geom::Rect box{points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
    for (const geom::Point& p : points)
        box = geom::Rect{std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
    return box;
}

// Whether a piece of a stroked path crosses the box by more than a sliver each way (a
// tenth of a point): a line drawn through where the glyph has its ink, a white underline
// through its descender.
bool strokes_cross(const PaintedShape& shape, const geom::Rect& ink) {
    constexpr double kSliver = 0.1;
    return std::ranges::any_of(shape.strokes, [&](const geom::Rect& piece) {
        return std::min(piece.x1, ink.x1) - std::max(piece.x0, ink.x0) > kSliver &&
               std::min(piece.y1, ink.y1) - std::max(piece.y0, ink.y0) > kSliver;
    });
}

// Where the glyph has its ink, as an upright box in user space: around its outline where
// its font's program gives it (`outline`, text space for a size of 1, x taken along the
// glyph's width), else from a fifth of its size below its baseline to seven tenths
// above, over its width. `at` places a point given in widths along and sizes up.
template <class Place>
geom::Rect ink_of(const PlacedGlyph& glyph, const std::optional<geom::Rect>& outline, const fonts::PdfFont* font,
                  const Place& at) {
    const double advance = font ? font->code_width(glyph.code) : 0;
    if (!outline || !(advance > 1e-9) || !(glyph.width > 0))
        return box_around({at(0, -0.2), at(1, -0.2), at(0, 0.7), at(1, 0.7)});
    const double x0 = outline->x0 / advance, x1 = outline->x1 / advance;
    return box_around({at(x0, outline->y0), at(x1, outline->y0), at(x0, outline->y1), at(x1, outline->y1)});
}

// The outline boxes of the glyphs of the page's fonts, each font's program read once.
class PageGlyphBoxes {
public:
    PageGlyphBoxes(const cos::Document& document, const cos::Dictionary& fonts) : document_(document), fonts_(fonts) {}

    // The box of the glyph's outline in text space for a font size of 1; none where its
    // font has no program to read it from.
    std::optional<geom::Rect> box(const TextOperation& op, const PlacedGlyph& glyph) {
        if (!op.state.font || !op.state.font_resource) return std::nullopt;
        const auto [found, added] = read_.try_emplace(*op.state.font_resource);
        if (added) {
            const cos::Object* entry = fonts_.get(*op.state.font_resource);
            const auto dict = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
            if (dict) found->second = fonts::GlyphBoxes::open(document_, *dict);
        }
        if (!found->second) return std::nullopt;
        return found->second->box(glyph.code, *op.state.font);
    }

private:
    const cos::Document& document_;
    const cos::Dictionary& fonts_;
    std::map<std::string, std::optional<fonts::GlyphBoxes>> read_;
};

}  // namespace

bool detail::paints_under_later_glyphs(const cos::Document& document, const detail::PageReading& reading,
                                       std::span<const TextRun> runs) {
    std::size_t first = reading.operations.size(), last = 0;
    std::unordered_set<std::size_t> own;
    for (const TextRun& run : runs)
        for (std::size_t op : run.ops) {
            first = std::min(first, op);
            last = std::max(last, op);
            own.insert(op);
        }
    if (first >= last) return false;
    std::vector<PaintedShape> between;
    for (const PaintedShape& shape : painted_shapes(reading.operations, form_extents(document, reading.resources)))
        if (shape.operation > first && shape.operation < last) between.push_back(shape);
    if (between.empty()) return false;
    PageGlyphBoxes outlines(document, reading.fonts);
    for (const TextOperation& op : detail::placed_operations(document, reading)) {
        if (!own.contains(op.operation)) continue;
        const geom::Matrix m = geom::Matrix::multiply(op.text_matrix, op.state.ctm);
        const double along = std::hypot(m.a, m.b), up = std::hypot(m.c, m.d);
        if (!(along > 1e-9) || !(up > 1e-9)) continue;
        const geom::Point forward{m.a / along, m.b / along}, upward{m.c / up, m.d / up};
        for (const PlacedGlyph& g : op.glyphs) {
            if (!g.shown || std::ranges::all_of(g.text, [](char32_t c) { return c == U' '; })) continue;
            const auto at = [&](double x, double y) {
                return geom::Point{g.origin.x + x * g.width * forward.x + y * g.size * upward.x,
                                   g.origin.y + x * g.width * forward.y + y * g.size * upward.y};
            };
            std::vector<geom::Point> middle;
            for (const double x : {0.25, 0.75})
                for (const double y : {0.15, 0.5}) middle.push_back(at(x, y));
            const geom::Rect ink = ink_of(g, outlines.box(op, g), op.state.font.get(), at);
            if (std::ranges::any_of(between, [&](const PaintedShape& shape) {
                    return shape.operation < op.operation &&
                           (std::ranges::all_of(middle, [&](const geom::Point& p) { return shape.paints_at(p); }) ||
                            strokes_cross(shape, ink));
                }))
                return true;
        }
    }
    return false;
}

}  // namespace zantorel::edit
