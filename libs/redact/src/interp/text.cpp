// The text side of a run: the text state, fonts by resource name, and the glyphs of
// each text-showing operation placed on the page and removed when they lie under an
// area; a removed glyph leaves a TJ adjustment of its width, so that the glyphs after
// it stay where they were.
#include <algorithm>
#include <cmath>
#include <limits>

#include "run.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::redact::detail {

namespace {

using content::Operation;
using cos::Object;

double number_or(const Operation& op, std::size_t i, double fallback) { return op.number_operand(i).value_or(fallback); }

std::int64_t saturating_integer(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

bool is_number(const Object& o) { return o.kind() == cos::ObjectKind::Integer || o.kind() == cos::ObjectKind::Real; }

// Adds a TJ adjustment, merged into a number the array already ends with.
void append_tj_adjustment(cos::Array& list, double n) {
    if (n == 0) return;
    if (!list.empty() && is_number(list.back())) {
        list.back() = content::number_object(*list.back().as_f64() + n);
        return;
    }
    list.push_back(content::number_object(n));
}

struct Glyph {
    std::uint32_t code = 0;
    std::size_t start = 0;
    std::size_t end = 0;
    double advance = 0;
    bool removed = false;
    geom::Matrix text_matrix;  // where the glyph starts
};

// Where a glyph draws in text space for a font size of 1: its advance across and the
// font's height up. A glyph that does not advance (a combining mark) draws over its
// neighbours, so its cell reaches half the font's height to each side of its origin.
geom::Rect glyph_cell(const fonts::PdfFont& font, double advance) {
    if (advance != 0) return {0, font.descent, advance, font.ascent};
    const double half = (font.ascent - font.descent) / 2;
    return {-half, font.descent, half, font.ascent};
}

Operation set_text_matrix(const geom::Matrix& m) {
    return Operation("Tm", {content::number_object(m.a), content::number_object(m.b), content::number_object(m.c),
                            content::number_object(m.d), content::number_object(m.e), content::number_object(m.f)});
}

}  // namespace

void ContentRun::text_state(const Operation& op) {
    TextState& t = state_.text;
    const auto move_line = [&](double tx, double ty) {
        line_matrix_ = geom::Matrix::multiply(geom::Matrix::translate(tx, ty), line_matrix_);
        text_matrix_ = line_matrix_;
    };
    if (op.is("Tc")) {
        t.char_spacing = number_or(op, 0, 0);
    } else if (op.is("Tw")) {
        t.word_spacing = number_or(op, 0, 0);
    } else if (op.is("Tz")) {
        t.horizontal_scaling = op.number_operand(0) ? *op.number_operand(0) / 100 : 1;
    } else if (op.is("TL")) {
        t.leading = number_or(op, 0, 0);
    } else if (op.is("Ts")) {
        t.rise = number_or(op, 0, 0);
    } else if (op.is("Tr")) {
        t.render_mode = op.number_operand(0) ? saturating_integer(*op.number_operand(0)) : 0;
    } else if (op.is("Tf")) {
        t.size = number_or(op, 1, t.size);
        if (const auto name = op.name_operand(0)) select_font(*name);
    } else if (op.is("Td") || op.is("TD")) {
        if (const auto p = content::read_point_operands(op)) {
            if (op.is("TD")) t.leading = -(*p)[1];
            move_line((*p)[0], (*p)[1]);
        }
    } else if (op.is("Tm")) {
        if (const auto m = content::read_matrix_operands(op)) {
            line_matrix_ = {(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
            text_matrix_ = line_matrix_;
        }
    } else if (op.is("T*")) {
        move_line(0, -t.leading);
    }
}

void ContentRun::select_font(std::string_view name) {
    const std::string key(name);
    auto cached = interp_.font_cache.find(key);
    if (cached == interp_.font_cache.end()) {
        const Object* entry = fonts_.get(name);
        const auto dict = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
        CachedFont loaded;
        loaded.type3 = dict && dict->get_name("Subtype") == "Type3";
        if (dict) {
            loaded.font = std::make_shared<const fonts::PdfFont>(fonts::PdfFont::load(document_, *dict));
            // A writing mode that can't be read is taken as vertical.
            const auto vertical = edit::font_is_vertical(document_, *dict);
            loaded.vertical = !vertical || *vertical;
        } else {
            loaded.font = std::make_shared<const fonts::PdfFont>(fonts::PdfFont::helvetica());
        }
        cached = interp_.font_cache.emplace(key, std::move(loaded)).first;
    }
    state_.text.font = cached->second.font;
    state_.text.vertical = cached->second.vertical;
    state_.text.type3 = cached->second.type3 ? std::optional<std::string>(key) : std::nullopt;
}

bool ContentRun::glyph_removed(const geom::Rect& box, const geom::Point& origin) const {
    const double w = box.width(), h = box.height();
    if (interp_.page_area) {
        const std::int64_t mode = state_.text.render_mode;
        if (mode == 3 || mode == 7) return true;
        return !(box.overlaps(*interp_.page_area, 0) || (w < 0.01 && h < 0.01));
    }
    const std::vector<geom::Rect>& areas = interp_.areas;
    if (w < 0.01 || h < 0.01) {
        return std::ranges::any_of(areas, [&](const geom::Rect& a) {
            return a.x0 <= origin.x && origin.x <= a.x1 && a.y0 <= origin.y && origin.y <= a.y1;
        });
    }
    const double tw = std::min(0.2 * w, 1.0), th = std::min(0.2 * h, 1.0);
    const auto or_box = [](double v, double fallback) { return std::isnan(v) ? fallback : v; };
    return std::ranges::any_of(areas, [&](const geom::Rect& a) {
        const double ox = std::min(or_box(a.x1, box.x1), box.x1) - std::max(or_box(a.x0, box.x0), box.x0);
        const double oy = std::min(or_box(a.y1, box.y1), box.y1) - std::max(or_box(a.y0, box.y0), box.y0);
        return ox > tw && oy > th;
    });
}

void ContentRun::note_removed_string(std::string& run) {
    if (!interp_.count_only && run.size() >= kShortestRemovedString &&
        std::ranges::find(interp_.summary->removed_strings, run) == interp_.summary->removed_strings.end())
        interp_.summary->removed_strings.push_back(run);
    run.clear();
}

void ContentRun::restore_line_matrix() {
    if (!line_matrix_moved_) return;
    line_matrix_moved_ = false;
    mark_changed();
    emit(set_text_matrix(line_matrix_));
}

void ContentRun::show_text(const Operation& op) {
    TextState& t = state_.text;
    const bool double_quote = op.is("\"");
    const bool quote = op.is("'") || double_quote;
    if (double_quote) {
        if (const auto w = op.number_operand(0)) t.word_spacing = *w;
        if (const auto c = op.number_operand(1)) t.char_spacing = *c;
    }
    if (quote) {
        restore_line_matrix();
        line_matrix_ = geom::Matrix::multiply(geom::Matrix::translate(0, -t.leading), line_matrix_);
        text_matrix_ = line_matrix_;
    }
    std::vector<const Object*> elements;
    if (op.is("TJ")) {
        if (const cos::Array* items = op.operands.empty() ? nullptr : op.operands.front().as_array())
            for (const Object& item : *items) elements.push_back(&item);
    } else if (!op.operands.empty()) {
        elements.push_back(&op.operands.back());
    }
    if (t.vertical && !interp_.count_only && !interp_.page_area && !interp_.areas.empty()) {
        for (const Object* e : elements)
            if (const cos::PdfString* s = e->as_string(); s && !s->bytes.empty()) result_.vertical_text = true;
    }
    const fonts::PdfFont& font = *t.font;
    // What replaces the operation: TJ, and at size 0, where a TJ number moves nothing,
    // Tm operations that put the glyphs after a removed one back in their place.
    std::vector<Operation> shown;
    cos::Array output;
    bool reposition = false;
    const auto close_array = [&] {
        if (output.empty()) return;
        shown.emplace_back("TJ", std::vector<Object>{Object::array(std::move(output))});
        output.clear();
    };
    std::uint64_t removed_count = 0;
    std::vector<Glyph> glyphs;
    std::string removed_run;
    for (const Object* element : elements) {
        if (is_number(*element)) {
            const double n = *element->as_f64();
            text_matrix_ = geom::Matrix::multiply(geom::Matrix::translate((n / -1000) * t.size * t.horizontal_scaling, 0),
                                                  text_matrix_);
            append_tj_adjustment(output, n);
            continue;
        }
        const cos::PdfString* string = element->as_string();
        if (!string) continue;
        glyphs.clear();
        std::size_t offset = 0;
        const geom::Matrix size_matrix{t.size * t.horizontal_scaling, 0, 0, t.size, 0, t.rise};
        for (const fonts::CharCode& code : font.split_codes(string->view())) {
            const double w0 = font.code_width(code.code);
            const bool spaced = fonts::PdfFont::applies_word_spacing(code.code, code.length);
            const geom::Matrix trm = geom::Matrix::multiply(geom::Matrix::multiply(size_matrix, text_matrix_), state_.ctm);
            const geom::Rect box = glyph_cell(font, w0).transform(trm);
            const geom::Point origin = trm.transform_point(0, 0);
            Glyph g;
            g.code = code.code;
            g.text_matrix = text_matrix_;
            g.start = offset;
            g.end = offset + code.length;
            g.removed = glyph_removed(box, origin) || (t.type3 && type3_procedure_reaches(code.code, trm));
            g.advance = w0 * t.size + t.char_spacing + (spaced ? t.word_spacing : 0);
            glyphs.push_back(g);
            offset = g.end;
            text_matrix_ = geom::Matrix::multiply(geom::Matrix::translate(g.advance * t.horizontal_scaling, 0), text_matrix_);
        }
        if (t.type3 && !interp_.count_only)
            for (const Glyph& g : glyphs) (g.removed ? type3_removed_ : type3_kept_)[*t.type3].insert(g.code);
        std::string buffer;
        const auto flush = [&] {
            if (buffer.empty()) return;
            output.push_back(content::literal_string(buffer));
            buffer.clear();
        };
        for (const Glyph& g : glyphs) {
            if (!g.removed) {
                note_removed_string(removed_run);
                if (reposition) {
                    flush();
                    close_array();
                    shown.push_back(set_text_matrix(g.text_matrix));
                    reposition = false;
                }
                buffer.append(string->bytes, g.start, g.end - g.start);
                continue;
            }
            ++removed_count;
            removed_run.append(string->bytes, g.start, g.end - g.start);
            flush();
            if (t.size != 0)
                append_tj_adjustment(output, g.advance * -1000 / t.size);
            else if (g.advance != 0)
                reposition = true;
        }
        flush();
    }
    note_removed_string(removed_run);
    if (reposition) {
        close_array();
        shown.push_back(set_text_matrix(text_matrix_));
    }
    if (shown.empty() || !output.empty()) shown.emplace_back("TJ", std::vector<Object>{Object::array(std::move(output))});
    if (removed_count == 0) return emit(op);
    if (interp_.count_only) {
        count_hits(removed_count);
        return emit(op);
    }
    interp_.summary->glyphs_removed += removed_count;
    mark_changed();
    glyphs_lost();
    if (double_quote) {
        emit(Operation("Tw", {content::number_object(t.word_spacing)}));
        emit(Operation("Tc", {content::number_object(t.char_spacing)}));
    }
    if (quote) emit(Operation("T*"));
    for (Operation& o : shown) {
        if (o.is("Tm")) line_matrix_moved_ = true;
        emit(std::move(o));
    }
}

}  // namespace zantorel::redact::detail
