// Character advances as the styled writer sets them.
#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"

namespace zantorel::edit {

namespace {

const StyleRange* range_of(const AdvanceContext& context, std::size_t index) {
    if (!context.ranges) return nullptr;
    const auto found = context.ranges->find(index);
    return found == context.ranges->end() ? nullptr : &found->second;
}

}  // namespace

double cached_space_advance(const AdvanceContext& context, const std::string& resource, const fonts::PdfFont& font) {
    if (context.space_advances)
        if (const auto known = context.space_advances->find(resource); known != context.space_advances->end())
            return known->second;
    const double space = context.document && context.font_dictionary
                             ? space_advance(*context.document, *context.font_dictionary, font)
                             : space_width(font).value_or(0.33 * font.em);
    if (context.space_advances) context.space_advances->emplace(resource, space);
    return space;
}

const TextRun& advance_run(const AdvanceContext& context, std::size_t index) {
    return index < context.runs.size() ? context.runs[index] : *context.fallback_run;
}

double run_horizontal_scale(const TextRun& run) {
    const geom::Matrix m = geom::Matrix::multiply(run.text_matrix, run.ctm);
    const double x = std::hypot(m.a, m.b);
    return std::isfinite(x) && x > 1e-9 ? x : run.scale;
}

double char_advance(const AdvanceContext& context, const GlyphItem& item) {
    std::string one;
    base::append_utf8(one, item.accent ? item.accent->letter : item.c);
    return letters_advance(context, item, one) + item.widen + item.extra;
}

double letters_advance(const AdvanceContext& context, const GlyphItem& item, std::string_view letters) {
    const TextRun& run = advance_run(context, item.run);
    if (!context.fonts) return 0;
    const auto font = context.fonts->find(item.resource);
    if (font == context.fonts->end()) return 0;
    const StyleRange* range = range_of(context, item.run);
    const ParagraphStyle* style = context.style;
    const double k = std::max(run.scale, 1e-6);

    double size = run.size;
    if (range && range->font_size) size = *range->font_size;
    else if (style && style->font_size) size = *style->font_size;
    const double text_size = std::max(size, 0.1) / k / font->second.em;

    double char_spacing = run.state.char_spacing;
    if (range && range->letter_spacing) char_spacing = *range->letter_spacing / k;
    else if (style && style->letter_spacing) char_spacing = *style->letter_spacing / k;

    double h = run.state.horizontal_scaling;
    if (range && range->horizontal_scaling) h = std::clamp(*range->horizontal_scaling / 100, 0.1, 10.0);
    else if (style && style->horizontal_scaling) h = std::clamp(*style->horizontal_scaling / 100, 0.1, 10.0);

    const double space = cached_space_advance(context, font->first, font->second);
    const bool own_code = item.code && base::decode_utf8(letters) == std::u32string(1, item.c);
    const double w = own_code ? code_width(font->second, *item.code, text_size, char_spacing, run.state.word_spacing)
                              : text_width(font->second, letters, text_size, space, char_spacing, run.state.word_spacing);
    double result = w * h * run_horizontal_scale(run);
    if (context.fit_factors && !item.own_widths)
        if (const auto fit = context.fit_factors->find(item.run); fit != context.fit_factors->end()) result *= fit->second;
    return result;
}

}  // namespace zantorel::edit
