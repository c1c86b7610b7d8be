#include "zantorel/fonts/outlines.hpp"

#include <algorithm>
#include <cmath>

#include "compiled_fonts.hpp"
#include "ft_face.hpp"
#include "sfnt.hpp"
#include "utf8_text.hpp"

namespace zantorel::fonts {

OutlinePoint FlatteningPen::transform(double x, double y) const {
    return {scale * x + x_offset + slant * scale * y, scale * y};
}

void FlatteningPen::add(OutlinePoint p) {
    if (points_used >= point_budget) {
        overflowed = true;
        return;
    }
    ++points_used;
    current.push_back(p);
}

void FlatteningPen::close() {
    if (current.size() >= 3) contours.push_back(std::move(current));
    current.clear();
}

void FlatteningPen::move(double x, double y) {
    close();
    add(transform(x, y));
}

void FlatteningPen::line(double x, double y) { add(transform(x, y)); }

void FlatteningPen::quad(double cx, double cy, double x, double y) {
    OutlinePoint p0 = current.empty() ? OutlinePoint{x_offset, 0} : current.back();
    OutlinePoint c = transform(cx, cy);
    OutlinePoint p2 = transform(x, y);
    for (int step = 1; step <= 8; ++step) {
        double t = step / 8.0;
        double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), d = t * t;
        add({a * p0.x + b * c.x + d * p2.x, a * p0.y + b * c.y + d * p2.y});
    }
}

void FlatteningPen::cubic(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    OutlinePoint p0 = current.empty() ? OutlinePoint{x_offset, 0} : current.back();
    OutlinePoint c1 = transform(c1x, c1y);
    OutlinePoint c2 = transform(c2x, c2y);
    OutlinePoint p3 = transform(x, y);
    for (int step = 1; step <= 8; ++step) {
        double t = step / 8.0, s = 1 - t;
        double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        add({a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y});
    }
}

geom::Rect OutlinePaths::bounds() const {
    geom::Rect r{0, descent, advance, ascent};
    for (const auto& path : paths)
        for (const auto& p : path) {
            if (!std::isnan(p.x)) r.x0 = std::min(r.x0, p.x), r.x1 = std::max(r.x1, p.x);
            if (!std::isnan(p.y)) r.y0 = std::min(r.y0, p.y), r.y1 = std::max(r.y1, p.y);
        }
    return r;
}

namespace {

struct OpenFont {
    detail::Sfnt sfnt;
    detail::FtFace face;
    detail::UnicodeCmap cmap;
    double per_unit;  // 1 / units per em

    static std::optional<OpenFont> open(base::ByteView bytes) {
        auto sfnt = detail::Sfnt::open(bytes);
        if (!sfnt) return std::nullopt;
        auto face = detail::FtFace::open(bytes);
        if (!face) return std::nullopt;
        std::uint16_t upem = sfnt->units_per_em();
        auto cmap = sfnt->unicode_cmap();
        return OpenFont{*sfnt, std::move(*face), cmap, 1.0 / (upem == 0 ? 1 : upem)};
    }
};

std::expected<GlyphOutline, OutlineFailure> outline_of(const OpenFont& font, std::uint32_t glyph, double advance) {
    FlatteningPen pen;
    pen.scale = font.per_unit;
    pen.point_budget = kGlyphPointBudget;
    if (!font.face.draw(glyph, pen)) return std::unexpected(OutlineFailure::NoGlyph);
    pen.close();
    if (pen.overflowed || pen.contours.size() > kMaxGlyphContours) return std::unexpected(OutlineFailure::TooComplex);
    GlyphOutline out;
    out.advance = advance;
    bool any = false;
    for (const auto& c : pen.contours)
        for (const auto& p : c) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::unexpected(OutlineFailure::NoGlyph);
            if (!any) {
                out.min_x = out.max_x = p.x;
                out.min_y = out.max_y = p.y;
                any = true;
            } else {
                out.min_x = std::min(out.min_x, p.x), out.max_x = std::max(out.max_x, p.x);
                out.min_y = std::min(out.min_y, p.y), out.max_y = std::max(out.max_y, p.y);
            }
        }
    if (!any) out.min_x = 0, out.min_y = 0, out.max_x = advance, out.max_y = 0;
    out.paths = std::move(pen.contours);
    return out;
}

}  // namespace

OutlinePaths outline_text(std::string_view text) {
    auto chars = detail::decode_utf8(text);
    if (chars.size() > kMaxSignatureChars) return {};
    auto sig = OpenFont::open(detail::signature_font_bytes());
    auto fb = OpenFont::open(detail::fallback_font_bytes());
    if (!sig) return {};
    double u = sig->per_unit;
    double v = 0;
    if (fb) {
        double r = 1;
        auto cap_s = sig->sfnt.cap_height();
        auto cap_f = fb->sfnt.cap_height();
        if (cap_s && cap_f && *cap_s > 0 && *cap_f > 0) r = (*cap_s * u) / (*cap_f * fb->per_unit);
        v = std::isfinite(r) ? fb->per_unit * std::clamp(r, 0.5, 2.0) : fb->per_unit;
    }
    FlatteningPen pen;
    pen.point_budget = kTextPointBudget;
    for (const auto& ch : chars) {
        if (std::uint32_t g = sig->cmap.lookup(ch.c); g != 0) {
            pen.scale = u;
            pen.slant = 0;
            sig->face.draw(g, pen);
            pen.close();
            pen.x_offset += sig->sfnt.advance(g).value_or(0) * u;
        } else if (std::uint32_t h = fb ? fb->cmap.lookup(ch.c) : 0; h != 0) {
            pen.scale = v;
            pen.slant = kFallbackSlant;
            fb->face.draw(h, pen);
            pen.close();
            pen.x_offset += fb->sfnt.advance(h).value_or(0) * v;
        }
    }
    pen.close();
    if (pen.overflowed) return {};
    OutlinePaths out;
    out.paths = std::move(pen.contours);
    out.advance = pen.x_offset;
    out.ascent = sig->sfnt.ascender() * u;
    out.descent = sig->sfnt.descender() * u;
    return out;
}

std::expected<GlyphOutline, OutlineFailure> glyph_outline(base::ByteView font, std::uint32_t glyph, double advance) {
    auto open = OpenFont::open(font);
    if (!open) return std::unexpected(OutlineFailure::NoGlyph);
    return outline_of(*open, glyph, advance);
}

std::expected<GlyphOutline, OutlineFailure> builtin_char_outline(const BuiltinFont& font, char32_t c) {
    auto open = OpenFont::open(font.face.bytes.view());
    if (!open || !open->cmap.present()) return std::unexpected(OutlineFailure::NoGlyph);
    std::uint32_t g = open->cmap.lookup(c);
    if (g == 0) return std::unexpected(OutlineFailure::NoGlyph);
    double a = open->sfnt.advance(g).value_or(0) * open->per_unit;
    if (!std::isfinite(a) || a <= 0 || a > 2) return std::unexpected(OutlineFailure::NoGlyph);
    return outline_of(*open, g, a);
}

}  // namespace zantorel::fonts
