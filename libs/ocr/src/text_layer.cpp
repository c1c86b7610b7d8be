#include "zantorel/ocr/text_layer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/nan_order.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::ocr {

namespace {

constexpr std::u32string_view kTallMarks = U"bdfhijklt!?/\\()[]{}|'\"#$%&@";
constexpr std::u32string_view kDescenders = U"gjpqy()[]{}|_";

bool is_alphanumeric(char32_t c) {
    const auto cp = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(cp, UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(cp);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_tall(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
    if (c > 0x7F && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    return kTallMarks.find(c) != std::u32string_view::npos;
}

bool is_descending(char32_t c) { return kDescenders.find(c) != std::u32string_view::npos; }

bool all_finite(const geom::Matrix& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) && std::isfinite(m.e) &&
           std::isfinite(m.f);
}

float extent(float from, float to) {
    const float d = to - from;
    return std::isnan(d) ? 0.0f : std::max(0.0f, d);
}

}  // namespace

GlyphBand glyph_band(std::string_view text) {
    bool any_alphanumeric = false, tall = false, descending = false;
    base::for_each_utf8(text, [&](char32_t c) {
        any_alphanumeric = any_alphanumeric || is_alphanumeric(c);
        tall = tall || is_tall(c);
        descending = descending || is_descending(c);
    });
    if (!any_alphanumeric) return {0.72, -0.21};
    return {tall ? 0.718 : 0.523, descending ? -0.21 : 0.0};
}

std::optional<geom::Matrix> ocr_text_matrix(const OcrTextWord& word) {
    const double width = fonts::helvetica_text_width(word.text, 1.0);
    if (!(width > 0)) return std::nullopt;
    if (!(std::hypot(word.y_axis.x, word.y_axis.y) > 0)) return std::nullopt;
    const GlyphBand band = glyph_band(word.text);
    const double height = band.top - band.bottom;
    geom::Matrix m;
    m.a = word.x_axis.x / width;
    m.b = word.x_axis.y / width;
    m.c = word.y_axis.x / height;
    m.d = word.y_axis.y / height;
    m.e = word.origin.x - band.bottom * m.c;
    m.f = word.origin.y - band.bottom * m.d;
    if (!all_finite(m)) return std::nullopt;
    return m;
}

std::string format_ocr_number(double value) {
    if (!std::isfinite(value) || std::abs(value) < 1e-9) return "0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    std::string text(buffer);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") return "0";
    return text;
}

std::string write_ocr_text(std::span<const OcrTextWord> words) {
    std::string block = "/OCR BMC\nBT\n3 Tr\n/ZTHelv 1 Tf\n";
    for (const OcrTextWord& word : words) {
        const std::optional<geom::Matrix> m = ocr_text_matrix(word);
        if (!m) continue;
        for (double n : {m->a, m->b, m->c, m->d, m->e, m->f}) block += format_ocr_number(n) + " ";
        block += "Tm ";
        const base::ByteVec literal = content::content_literal_string(fonts::encode_win_ansi(word.text));
        block.append(reinterpret_cast<const char*>(literal.data()), literal.size());
        block += " Tj\n";
    }
    block += "ET\nEMC\n";
    return block;
}

float text_coverage(const OcrBox& box, std::span<const OcrBox> boxes) {
    const float area = extent(box[0], box[2]) * extent(box[1], box[3]);
    if (!(area > 0) || !std::isfinite(area)) return 0;
    float covered = 0;
    for (const OcrBox& other : boxes) {
        const float w = extent(base::max_ignoring_nan(box[0], other[0]), base::min_ignoring_nan(box[2], other[2]));
        const float h = extent(base::max_ignoring_nan(box[1], other[1]), base::min_ignoring_nan(box[3], other[3]));
        const float overlap = w * h;
        if (std::isfinite(overlap)) covered += overlap;
    }
    return std::min(covered / area, 1.0f);
}

void split_new_ocr_text(OcrTextSplit& split, OcrWord word) {
    const float s = split.scale;
    const OcrBox in_points{word.box[0] / s, word.box[1] / s, word.box[2] / s, word.box[3] / s};
    if (text_coverage(in_points, split.existing) < 0.5f) split.new_text.push_back(std::move(word));
    else split.already_present.push_back(std::move(word));
}

}  // namespace zantorel::ocr
