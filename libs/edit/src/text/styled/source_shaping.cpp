// Shaping edited text with the complete face of the page's own font, and measuring
// placed characters with it.
#include <algorithm>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/styled.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

namespace {

constexpr std::string_view kNoResource = "the shaped text has no font resource";
constexpr std::string_view kNoFace =
    "complex text needs the complete source TrueType/OpenType face; load that font before editing";

std::optional<cos::Dictionary> font_entry(const cos::Document& document, const cos::Dictionary& fonts,
                                          std::string_view resource) {
    const cos::Object* entry = fonts.get(resource);
    if (!entry) return std::nullopt;
    return document.resolved_dictionary(*entry);
}

}  // namespace

const SourceShaper::Candidate* SourceShaper::candidate(std::string_view resource) {
    auto known = candidates_.find(resource);
    if (known == candidates_.end()) {
        std::optional<Candidate> loaded;
        if (const std::optional<cos::Dictionary> dict = font_entry(*document_, *fonts_, resource)) {
            const fonts::PdfFont font = fonts::PdfFont::load(*document_, *dict);
            Candidate c;
            c.key = fonts::font_name_key(font.name);
            c.base_font = font.name;
            if (std::optional<base::ByteVec> program = fonts::load_font_for_editing(*document_, *dict))
                c.program = base::SharedBytes(std::move(*program));
            loaded = std::move(c);
        }
        known = candidates_.emplace(std::string(resource), std::move(loaded)).first;
    }
    return known->second ? &*known->second : nullptr;
}

EditResult<std::shared_ptr<const ShapedText>> SourceShaper::shape(std::string_view resource, std::string_view text) {
    if (!first_char_needing_shaper(text)) return nullptr;
    const auto key = std::pair(std::string(resource), std::string(text));
    if (const auto done = shaped_.find(key); done != shaped_.end()) return done->second;

    const Candidate* named = candidate(resource);
    if (!named) return edit_failure(std::string(kNoResource));
    std::vector<const Candidate*> order{named};
    for (const cos::DictEntry& entry : *fonts_) {
        const Candidate* other = candidate(entry.first);
        if (other && other->key == named->key) order.push_back(other);
    }
    for (const Candidate* c : order) {
        if (!c->program || !fonts::font_covers(c->program->view(), text)) continue;
        auto row = fonts::shape_text_row(c->program->view(), text);
        if (!row) continue;
        auto shaped = std::make_shared<ShapedText>();
        shaped->program = *c->program;
        shaped->glyphs = std::move(row->glyphs);
        shaped->advance = row->width;
        shaped->base_font = named->base_font;
        shaped_.emplace(key, shaped);
        return std::shared_ptr<const ShapedText>(std::move(shaped));
    }
    return edit_failure(std::string(kNoFace));
}

EditResult<std::shared_ptr<const ShapedText>> shape_with_source_face(const cos::Document& document,
                                                                     const cos::Dictionary& font_dictionary,
                                                                     std::string_view resource, std::string_view text) {
    SourceShaper shaper(document, font_dictionary);
    return shaper.shape(resource, text);
}

namespace {

const StyleRange* range_at(const AdvanceContext& context, std::size_t index) {
    if (!context.ranges) return nullptr;
    const auto found = context.ranges->find(index);
    return found == context.ranges->end() ? nullptr : &found->second;
}

// The advance of a shaped group in user space.
double shaped_advance(const AdvanceContext& context, std::size_t index, std::string_view text, const ShapedText& shaped) {
    const TextRun& run = advance_run(context, index);
    const StyleRange* range = range_at(context, index);
    const ParagraphStyle* style = context.style;
    double h = run.state.horizontal_scaling;
    if (range && range->horizontal_scaling) h = std::clamp(*range->horizontal_scaling / 100, 0.1, 10.0);
    else if (style && style->horizontal_scaling) h = std::clamp(*style->horizontal_scaling / 100, 0.1, 10.0);
    const double k = std::max(run.scale, 0.000001);
    double c = run.state.char_spacing;
    if (range && range->letter_spacing) c = *range->letter_spacing / k;
    else if (style && style->letter_spacing) c = *style->letter_spacing / k;
    double size = run.size;
    if (range && range->font_size) size = *range->font_size;
    else if (style && style->font_size) size = *style->font_size;
    const double s = std::max(size, 0.1) / k;
    double n = 0;
    base::for_each_utf8(text, [&](char32_t) { n += 1; });
    const double m = static_cast<double>(std::ranges::count(text, ' '));
    return h * (c * n + shaped.advance * s + run.state.word_spacing * m) * run.scale;
}

// The advance of items of one run and font written as they stand: each character's,
// and a ligature glyph's for the letters the font draws only together.
double unshaped_advance(const AdvanceContext& context, std::span<const GlyphItem> items) {
    const fonts::PdfFont* font = nullptr;
    if (context.fonts)
        if (const auto found = context.fonts->find(items.front().resource); found != context.fonts->end())
            font = &found->second;
    std::u32string letters;
    for (const GlyphItem& item : items) letters.push_back(item.c);
    double total = 0;
    for (std::size_t k = 0; k < items.size();) {
        const auto ligature = font ? font->ligature_at(letters, k) : std::nullopt;
        if (!ligature) {
            total += char_advance(context, items[k++]);
            continue;
        }
        total += letters_advance(context, items[k], fonts::utf32_to_utf8(letters.substr(k, ligature->letters)));
        k += ligature->letters;
    }
    return total;
}

}  // namespace

EditResult<double> measure_glyph_items(const AdvanceContext& context, SourceShaper& shaper,
                                       std::span<const GlyphItem> items) {
    double total = 0;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t j = i;
        std::string text;
        // A kern inside a run parts its letters as it parts two runs.
        while (j < items.size() && items[j].run == items[i].run && items[j].resource == items[i].resource &&
               (j == i || items[j].kern == 0))
            base::append_utf8(text, items[j++].c);
        auto shaped = shaper.shape(items[i].resource, text);
        if (!shaped) return std::unexpected(shaped.error());
        if (*shaped) {
            total += shaped_advance(context, items[i].run, text, **shaped);
        } else {
            total += unshaped_advance(context, items.subspan(i, j - i));
        }
        // A kern before the first item is the measure's before these.
        if (i > 0) total += items[i].kern;
        i = j;
    }
    return total;
}

}  // namespace zantorel::edit
