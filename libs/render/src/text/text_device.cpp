#include "text/text_device.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "text/text_unicode.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::render {

namespace {

bool debugging() { return std::getenv("ZANTOREL_TEXT_DEBUG") != nullptr; }

std::string matrix_text(const TextMatrix& m) {
    std::string s = "[";
    for (int i = 0; i < 6; ++i) {
        if (i) s += ", ";
        s += number_text(m[i]);
    }
    s += "]";
    return s;
}

void debug_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string number_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::uint64_t orientation_class(double dx, double dy) {
    if (std::fabs(dx) >= std::fabs(dy)) return dx >= 0 ? 0 : 2;  // NaN dx fails both: right to left
    if (std::fabs(dx) < std::fabs(dy)) return dy > 0 ? 1 : 3;
    return std::isnan(dx) ? 2 : 3;
}

void TextDevice::draw_glyph(const GlyphInfo& info, const TextMatrix& t, const TextMatrix& g) {
    // M = G then T.
    double ma = g[0] * t[0] + g[1] * t[2], mb = g[0] * t[1] + g[1] * t[3];
    double mc = g[2] * t[0] + g[3] * t[2], md = g[2] * t[1] + g[3] * t[3];
    double ox = g[4] * t[0] + g[5] * t[2] + t[4], oy = g[4] * t[1] + g[5] * t[3] + t[5];
    const char* kind = info.type3 ? "t3" : "ol";

    std::string text;
    if (!info.unicode) {
        if (!open_span) {
            if (debugging())
                debug_line(std::string("NOUNICODE ") + kind + " " + matrix_text({ma, mb, mc, md, ox, oy}) + "\n");
            return;
        }
    } else {
        text = *info.unicode;
        if (!open_span && !textu::has_non_control(text)) return;
    }
    if (debugging())
        debug_line(std::string(kind) + " " + text + " transform=" + matrix_text(t) + " glyph_transform=" +
                   matrix_text(g) + "\n");

    double f;
    if (info.type3) {
        f = info.advance && *info.advance > 0 && std::isfinite(*info.advance) ? *info.advance : 600.0;
    } else if (info.advance && *info.advance > 0) {
        f = *info.advance;
    } else {
        double w = info.outline_box ? (*info.outline_box)[2] - (*info.outline_box)[0] : 0.0;
        f = w > 500.0 ? w : 500.0;  // a NaN width also gives 500
    }

    bool vertical = !info.type3 && info.vertical;
    double dx = vertical ? -mc : ma, dy = vertical ? -md : mb;
    std::uint64_t orientation = orientation_class(dx, dy);

    // The cell reaches a fifth of an em below the baseline and four fifths above.
    const double em = info.type3 && info.type3_em && std::isfinite(*info.type3_em) ? *info.type3_em : 1.0;
    const double below = -200 * em, above = 800 * em;
    std::array<std::array<double, 2>, 4> pts;
    if (vertical)
        pts = {{{0, above}, {0, below}, {f, below}, {f, above}}};
    else
        pts = {{{0, below}, {f, below}, {f, above}, {0, above}}};
    CapturedGlyph cg;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    bool bad = false;
    for (int i = 0; i < 4; ++i) {
        double x = pts[i][0] * ma + pts[i][1] * mc + ox, y = pts[i][0] * mb + pts[i][1] * md + oy;
        if (std::isnan(x) || std::isnan(y)) bad = true;
        cg.glyph.quad[2 * i] = textu::to_f32(x);
        cg.glyph.quad[2 * i + 1] = textu::to_f32(y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (bad || !std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
    if (x1 - x0 > 10000.0 || y1 - y0 > 10000.0) return;
    for (float e : cg.glyph.box())
        if (!std::isfinite(e)) return;  // beyond the float range

    double h = std::hypot(dx, dy);
    if (std::isfinite(h) && h > 0) {
        cg.cos = dx / h;
        cg.sin = dy / h;
    } else {
        cg.cos = 1.0;
        cg.sin = 0.0;
    }
    cg.orientation = orientation;
    cg.glyph.cos = textu::to_f32(cg.cos);
    cg.glyph.sin = textu::to_f32(cg.sin);
    cg.glyph.text = text;
    if (open_span)
        open_span->glyphs.push_back(std::move(cg));
    else
        glyphs.push_back(std::move(cg));
}

void TextDevice::begin_marked_content() {
    if (depth < std::numeric_limits<std::uint64_t>::max()) ++depth;
}

void TextDevice::begin_marked_content(std::optional<std::string_view> actual_text) {
    begin_marked_content();
    if (actual_text) begin_actual_text(*actual_text);
}

void TextDevice::end_marked_content() {
    if (open_span && open_span->depth == depth) finish_span();
    if (depth > 0) --depth;
}

void TextDevice::begin_actual_text(std::string_view bytes) {
    if (open_span) return;
    open_span = ActualTextSpan{cos::decode_text_string(bytes), depth, {}};
}

void TextDevice::finish_span() {
    if (!open_span) return;
    ActualTextSpan span = std::move(*open_span);
    open_span.reset();
    auto replacement = replacement_glyph(span.glyphs, span.text);
    if (!replacement) {
        for (auto& g : span.glyphs) glyphs.push_back(std::move(g));
        return;
    }
    SpanRecord rec;
    if (textu::has_non_control(span.text)) {
        rec.replaced = true;
        rec.replacement_index = glyphs.size();
        glyphs.push_back(std::move(*replacement));
    }
    rec.text = std::move(span.text);
    rec.covered.reserve(span.glyphs.size());
    for (auto& g : span.glyphs) rec.covered.emplace_back(g.glyph.text.str(), g.glyph.box());
    spans.push_back(std::move(rec));
}

std::optional<CapturedGlyph> replacement_glyph(std::span<const CapturedGlyph> glyphs, std::string text) {
    if (glyphs.empty()) return std::nullopt;
    const CapturedGlyph& first = glyphs.front();
    double c = first.cos, s = first.sin;
    for (const auto& g : glyphs)
        if (!(c * g.cos + s * g.sin > 0) || !(std::fabs(c * g.sin - s * g.cos) <= 0.15)) return std::nullopt;
    auto along = [&](double x, double y) { return x * c + y * s; };
    auto across = [&](double x, double y) { return y * c - x * s; };
    double amin = std::numeric_limits<double>::infinity(), amax = -amin, nmin = amin, nmax = -amin;
    for (const auto& g : glyphs) {
        for (int i = 0; i < 4; ++i) {
            double x = g.glyph.quad[2 * i], y = g.glyph.quad[2 * i + 1];
            double a = along(x, y), n = across(x, y);
            if (!std::isfinite(a) || !std::isfinite(n)) return std::nullopt;
            amin = std::min(amin, a), amax = std::max(amax, a), nmin = std::min(nmin, n), nmax = std::max(nmax, n);
        }
    }
    const auto& q = first.glyph.quad;
    double h = across(q[0], q[1]) - across(q[6], q[7]);
    if (2.0 * std::fabs(h) < nmax - nmin) return std::nullopt;
    // The bottom side keeps the first glyph's sense: when its bottom lies at a
    // larger across value than its top (h >= 0), the bottom is the largest value.
    double b = h >= 0 ? nmax : nmin, t = h >= 0 ? nmin : nmax;
    auto back = [&](double a, double n) { return std::array<double, 2>{a * c - n * s, a * s + n * c}; };
    std::array<std::array<double, 2>, 4> corners = {back(amin, b), back(amax, b), back(amax, t), back(amin, t)};
    CapturedGlyph out;
    out.cos = c;
    out.sin = s;
    out.orientation = first.orientation;
    for (int i = 0; i < 4; ++i) {
        out.glyph.quad[2 * i] = textu::to_f32(corners[i][0]);
        out.glyph.quad[2 * i + 1] = textu::to_f32(corners[i][1]);
    }
    out.glyph.cos = first.glyph.cos;
    out.glyph.sin = first.glyph.sin;
    out.glyph.text = text;
    return out;
}

}  // namespace zantorel::render
