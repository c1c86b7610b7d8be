// A string that draws cells of a table's row on both sides of a column rule: which of
// its glyphs belong to one cell, and the string cut so that the cell's glyphs can be
// taken out while the other cells' stay where they were drawn.
#include <algorithm>
#include <cmath>

#include "reading.hpp"

namespace zantorel::edit::detail {

namespace {

// How far past a piece's box a glyph's middle may stand and still lie in it: the
// numbers of a piece's box keep four decimals.
constexpr double kInPiece = 0.01;  // points

bool inks(const PlacedGlyph& glyph) {
    return glyph.text.empty() || std::ranges::any_of(glyph.text, [](char32_t c) { return c != U' '; });
}

bool within_any(std::span<const geom::Rect> boxes, double x) {
    return std::ranges::any_of(boxes, [&](const geom::Rect& b) { return x >= b.x0 - kInPiece && x <= b.x1 + kInPiece; });
}

}  // namespace

std::optional<SharedGlyphs> glyphs_of_chosen_pieces(std::span<const TextOperation> placed, std::span<const TextRun> runs,
                                                    std::span<const std::size_t> chosen) {
    std::map<std::size_t, std::vector<geom::Rect>> own, other;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const bool is_chosen = std::ranges::find(chosen, i) != chosen.end();
        for (std::size_t op : runs[i].ops) (is_chosen ? own : other)[op].push_back(runs[i].bbox);
    }
    SharedGlyphs out;
    for (const TextOperation& op : placed) {
        const auto mine = own.find(op.operation), theirs = other.find(op.operation);
        if (mine == own.end() || theirs == other.end()) continue;
        if (!same_angle(baseline_degrees(geom::Matrix::multiply(op.text_matrix, op.state.ctm)), 0)) return std::nullopt;
        std::vector<bool>& flags = out[op.operation];
        for (const PlacedGlyph& g : op.glyphs) {
            const double middle = g.origin.x + g.width / 2;
            const bool in_mine = within_any(mine->second, middle), in_theirs = within_any(theirs->second, middle);
            // White between the pieces (the space the column rule runs through) stays
            // with the other cells' glyphs.
            if (inks(g) && in_mine == in_theirs) return std::nullopt;
            flags.push_back(in_mine && !in_theirs);
        }
    }
    return out;
}

std::vector<TextOperation> with_pieces_apart(std::vector<TextOperation> placed, const SharedGlyphs& shared) {
    std::vector<TextOperation> out;
    out.reserve(placed.size() + shared.size());
    for (TextOperation& op : placed) {
        const auto flags = shared.find(op.operation);
        if (flags == shared.end() || flags->second.size() != op.glyphs.size()) {
            out.push_back(std::move(op));
            continue;
        }
        std::vector<PlacedGlyph> glyphs = std::move(op.glyphs);
        op.glyphs.clear();
        TextOperation others = op;
        others.operation = kNoOperation;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            (flags->second[i] ? op.glyphs : others.glyphs).push_back(std::move(glyphs[i]));
        // The spacing after a piece's one glyph only carries the pen across the white to
        // the next cell (Ghostscript's letter spacing across a column rule): it is none
        // of the cell's.
        if (lone_glyph_piece(op, shared)) op.state.char_spacing = op.state.word_spacing = 0;
        out.push_back(std::move(op));
        out.push_back(std::move(others));
    }
    return out;
}

bool lone_glyph_piece(const TextOperation& piece, const SharedGlyphs& shared) {
    return piece.glyphs.size() == 1 && shared.contains(piece.operation);
}

std::optional<OperationList> cut_out_glyphs(const content::Operation& operation, const TextOperation& placed,
                                            const std::vector<bool>& cut) {
    const TextWalkState& state = placed.state;
    const double size = state.font_size;
    if ((!operation.is("Tj") && !operation.is("TJ")) || operation.operands.empty() || !state.font ||
        !(std::fabs(size) > 1e-9) || cut.size() != placed.glyphs.size())
        return std::nullopt;
    const fonts::PdfFont& font = *state.font;
    OperationList out;
    cos::Array shown;  // the items of the show being gathered
    // White after the glyphs kept (blank glyphs, moves of a TJ): shown with them when more
    // glyphs kept follow, else taken into the move over the glyphs cut out, so that no
    // show kept reaches across the part.
    cos::Array white;
    double white_move = 0;  // thousandths of the size, as a TJ's numbers count
    double skipped = 0;     // the pen's move over the glyphs cut out so far, likewise
    bool skipping = false, whole = true;
    std::size_t glyph = 0;
    const auto show = [&](cos::Object item) {
        const cos::PdfString* string = item.as_string();
        cos::PdfString* last = shown.empty() ? nullptr : shown.back().as_string_mut();
        if (string && last && last->hex == string->hex)
            last->bytes += string->bytes;
        else
            shown.push_back(std::move(item));
    };
    const auto end_show = [&] {
        if (shown.empty()) return;
        if (operation.is("Tj") && shown.size() == 1 && shown.front().as_string())
            out.emplace_back("Tj", std::move(shown));
        else
            out.emplace_back("TJ", std::vector{cos::Object::array(std::move(shown))});
        shown = {};
    };
    const auto end_skip = [&] {
        if (!skipping) return;
        out.emplace_back("TJ", std::vector{cos::Object::array({content::number_object(skipped)})});
        skipped = 0;
        skipping = false;
    };
    const auto keep_white = [&] {
        for (cos::Object& item : white) show(std::move(item));
        white.clear();
        white_move = 0;
    };
    const auto add_white = [&](cos::Object item, double move) {
        if (skipping) {
            skipped += move;
            return;
        }
        white.push_back(std::move(item));
        white_move += move;
    };
    const auto show_string = [&](const cos::PdfString& string) {
        std::size_t at = 0;
        for (const fonts::CharCode& code : font.split_codes(string.view())) {
            if (glyph >= cut.size() || at + code.length > string.bytes.size()) {
                whole = false;
                return;
            }
            double spacing = state.char_spacing;
            if (fonts::PdfFont::applies_word_spacing(code.code, code.length)) spacing += state.word_spacing;
            const double move = -(font.code_width(code.code) * 1000 + spacing * 1000 / size);
            cos::Object bytes = cos::Object::string(cos::PdfString{string.bytes.substr(at, code.length), string.hex});
            at += code.length;
            const PlacedGlyph& g = placed.glyphs[glyph];
            if (cut[glyph++]) {
                end_show();
                skipping = true;
                skipped += white_move + move;
                white.clear();
                white_move = 0;
            } else if (!inks(g)) {
                add_white(std::move(bytes), move);
            } else {
                end_skip();
                keep_white();
                show(std::move(bytes));
            }
        }
        whole = whole && at == string.bytes.size();
    };
    if (operation.is("TJ")) {
        const cos::Array* items = operation.operands.front().as_array();
        if (!items) return std::nullopt;
        for (const cos::Object& item : *items) {
            if (const cos::PdfString* string = item.as_string()) show_string(*string);
            else if (auto n = item.as_f64()) add_white(item, *n);
        }
    } else if (const cos::PdfString* string = operation.operands.back().as_string()) {
        show_string(*string);
    }
    keep_white();
    end_show();
    end_skip();
    if (!whole || glyph != cut.size()) return std::nullopt;
    return out;
}

}  // namespace zantorel::edit::detail
