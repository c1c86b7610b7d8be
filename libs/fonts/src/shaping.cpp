#include "zantorel/fonts/shaping.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "sfnt.hpp"
#include "shaping_face.hpp"
#include "utf8_text.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/bidi.hpp"

namespace zantorel::fonts {

namespace detail {

void HbFontDeleter::operator()(hb_font_t* f) const { hb_font_destroy(f); }

HbFont make_hb_font(base::ByteView bytes) {
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    hb_font_make_immutable(font);
    return HbFont(font);
}

std::optional<LoadedShapingFace> LoadedShapingFace::load(base::SharedBytes bytes) {
    auto sfnt = Sfnt::open(bytes.view());
    if (!sfnt) return std::nullopt;
    LoadedShapingFace face;
    face.upem = sfnt->units_per_em() == 0 ? 1 : sfnt->units_per_em();
    face.glyph_count = sfnt->glyph_count();
    face.font = make_hb_font(bytes.view());
    face.bytes = std::move(bytes);
    return face;
}

bool LoadedShapingFace::has_char(char32_t c) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(font.get(), c, &g) && g != 0;
}

namespace {

// The end of the cluster starting at `value`: the next larger cluster value, or
// the end of the text.
std::size_t cluster_end(const std::vector<unsigned>& sorted_values, unsigned value, std::size_t text_end) {
    auto it = std::upper_bound(sorted_values.begin(), sorted_values.end(), value);
    return it == sorted_values.end() ? text_end : *it;
}

std::vector<unsigned> sorted_clusters(const hb_glyph_info_t* info, unsigned count) {
    std::vector<unsigned> values(count);
    for (unsigned i = 0; i < count; ++i) values[i] = info[i].cluster;
    std::ranges::sort(values);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

struct HbBuffer {
    hb_buffer_t* buf = hb_buffer_create();
    ~HbBuffer() { hb_buffer_destroy(buf); }
};

}  // namespace

std::optional<std::vector<ShapedCluster>> shape_run_with(const LoadedShapingFace& face, ShapingFace which,
                                                         std::string_view text, bool rtl) {
    if (text.size() > kMaxShapedRowBytes) return std::nullopt;
    HbBuffer b;
    hb_buffer_add_utf8(b.buf, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_script(b.buf, which == ShapingFace::Arabic ? HB_SCRIPT_ARABIC : HB_SCRIPT_THAI);
    hb_buffer_set_direction(b.buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(b.buf);
    hb_shape(face.font.get(), b.buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b.buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b.buf, &count);
    auto values = sorted_clusters(info, count);
    std::vector<ShapedCluster> clusters;
    for (unsigned i = 0; i < count; ++i) {
        if (info[i].codepoint == 0) return std::nullopt;
        if (clusters.empty() || clusters.back().start != info[i].cluster) {
            ShapedCluster c;
            c.start = info[i].cluster;
            std::size_t end = cluster_end(values, info[i].cluster, text.size());
            c.text = std::string(text.substr(c.start, end - c.start));
            c.face = which;
            clusters.push_back(std::move(c));
        }
        auto& c = clusters.back();
        c.glyphs.push_back({info[i].codepoint, pos[i].x_offset / face.upem + c.advance, pos[i].y_offset / face.upem});
        c.advance += pos[i].x_advance / face.upem;
    }
    return clusters;
}

std::expected<GlyphOutline, ShapingFaceOutlineError> outline_with(const LoadedShapingFace* face,
                                                                  std::uint32_t glyph) {
    if (!face) return std::unexpected(ShapingFaceOutlineError::FaceAbsent);
    auto sfnt = Sfnt::open(face->bytes.view());
    if (!sfnt || glyph >= sfnt->glyph_count()) return std::unexpected(ShapingFaceOutlineError::BadGlyph);
    double advance = sfnt->advance(glyph).value_or(0) / face->upem;
    if (!std::isfinite(advance) || advance < 0 || advance > 8) return std::unexpected(ShapingFaceOutlineError::BadGlyph);
    auto outline = glyph_outline(face->bytes.view(), glyph, advance);
    if (!outline) {
        if (outline.error() == OutlineFailure::TooComplex) return std::unexpected(ShapingFaceOutlineError::TooComplex);
        GlyphOutline empty;
        empty.advance = advance;
        empty.max_x = advance;
        return empty;
    }
    return *outline;
}

}  // namespace detail

namespace {

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

bool needs_shaping(char32_t c) {
    return in(c, 0x0300, 0x036F) || in(c, 0x0590, 0x0FFF) || in(c, 0x1780, 0x17FF) || in(c, 0x200C, 0x200F) ||
           in(c, 0x202A, 0x202E) || in(c, 0x2066, 0x2069);
}

bool contextual(char32_t c) {
    return in(c, 0x0600, 0x06FF) || in(c, 0x0750, 0x077F) || in(c, 0x08A0, 0x0FFF) || in(c, 0x1780, 0x17FF);
}

const std::optional<detail::LoadedShapingFace>& shaping_face(ShapingFace which) {
    auto load = [](bool thai) -> std::optional<detail::LoadedShapingFace> {
        auto font = first_builtin_shaping_font(thai);
        if (!font) return std::nullopt;
        return detail::LoadedShapingFace::load(font->face.bytes);
    };
    if (which == ShapingFace::Thai) {
        static const std::optional<detail::LoadedShapingFace> thai = load(true);
        return thai;
    }
    static const std::optional<detail::LoadedShapingFace> arabic = load(false);
    return arabic;
}

}  // namespace

std::optional<char32_t> first_char_needing_shaping(std::string_view text) {
    std::optional<char32_t> found;
    detail::for_each_char(text, [&](char32_t c) {
        if (!found && needs_shaping(c)) found = c;
    });
    return found;
}

std::expected<ShapedRow, std::string> shape_text_row(base::ByteView font, std::string_view text) {
    if (text.size() > kMaxShapedRowBytes || text.find_first_of("\n\r") != std::string_view::npos)
        return std::unexpected(std::string("shape one bounded text row at a time"));
    if (text.empty()) return ShapedRow{};
    auto sfnt = detail::Sfnt::open(font);
    if (!sfnt) return std::unexpected(std::string("the font program is not a readable TrueType/OpenType font"));
    auto chars = detail::decode_utf8(text);
    if (std::ranges::any_of(chars, [](const auto& ch) { return contextual(ch.c); })) {
        auto gsub = sfnt->table(detail::tag("GSUB"));
        if (!gsub || gsub->size() < 10)
            return std::unexpected(
                std::string("the source subset has no contextual substitution tables; select its full font"));
    }
    double upem = sfnt->units_per_em() == 0 ? 1.0 : sfnt->units_per_em();
    // One row is one paragraph; its direction comes from its first strong character.
    const BidiText bidi = BidiText::analyse(text);
    const std::string_view analysed = bidi.text();
    const auto runs = bidi.visual_runs(0, 0, analysed.size());
    auto hb_font = detail::make_hb_font(font);

    ShapedRow row;
    double pen = 0;
    bool over_budget = false;
    for (const auto& run : runs) {
        std::string_view run_text = analysed.substr(run.start, run.end - run.start);
        detail::HbFont::pointer f = hb_font.get();
        hb_buffer_t* buf = hb_buffer_create();
        std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> guard(buf, hb_buffer_destroy);
        hb_buffer_add_utf8(buf, run_text.data(), static_cast<int>(run_text.size()), 0,
                           static_cast<int>(run_text.size()));
        hb_buffer_set_direction(buf, run.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        hb_shape(f, buf, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
        auto values = [&] {
            std::vector<unsigned> v(count);
            for (unsigned i = 0; i < count; ++i) v[i] = info[i].cluster;
            std::ranges::sort(v);
            v.erase(std::unique(v.begin(), v.end()), v.end());
            return v;
        }();
        std::vector<bool> seen(values.size(), false);
        for (unsigned i = 0; i < count; ++i) {
            if (info[i].codepoint == 0)
                return std::unexpected(
                    std::string("the full font lacks a required contextual glyph; choose the complete source face"));
            if (row.glyphs.size() >= kMaxShapedGlyphs) {
                over_budget = true;  // keep looking for a missing glyph, which is reported first
                continue;
            }
            ShapedGlyph g;
            g.glyph = info[i].codepoint;
            auto it = std::ranges::lower_bound(values, info[i].cluster);
            auto index = static_cast<std::size_t>(it - values.begin());
            if (!seen[index]) {
                seen[index] = true;
                std::size_t start = info[i].cluster;
                std::size_t end = index + 1 < values.size() ? values[index + 1] : run_text.size();
                if (start <= end && end <= run_text.size()) g.text = std::string(run_text.substr(start, end - start));
            }
            g.x = pen + pos[i].x_offset / upem;
            g.y = pos[i].y_offset / upem;
            pen += pos[i].x_advance / upem;
            row.glyphs.push_back(std::move(g));
        }
    }
    if (over_budget || !std::isfinite(pen)) return std::unexpected(std::string("shaped row exceeds its geometry budget"));
    row.width = pen;
    return row;
}

std::optional<BuiltinFont> first_builtin_shaping_font(bool thai) {
    auto fonts = thai ? builtin_thai_fonts() : builtin_arabic_fonts();
    if (fonts.empty()) return std::nullopt;
    return fonts.front();
}
std::optional<BuiltinFont> first_builtin_thai_font() { return first_builtin_shaping_font(true); }
std::optional<BuiltinFont> first_builtin_arabic_font() { return first_builtin_shaping_font(false); }
std::optional<BuiltinFont> first_builtin_font() { return first_builtin_face(); }

std::optional<std::string> shaping_face_family_name(ShapingFace face) {
    auto font = first_builtin_shaping_font(face == ShapingFace::Thai);
    if (!font) return std::nullopt;
    return font->family;
}

bool shaping_face_has_char(char32_t c) {
    const auto& face = shaping_face(ShapingFace::Arabic);
    return face && face->has_char(c);
}

bool second_shaping_face_has_char(char32_t c) {
    const auto& face = shaping_face(ShapingFace::Thai);
    return face && face->has_char(c);
}

std::optional<std::vector<ShapedCluster>> shape_arabic_run(std::string_view text, bool rtl) {
    const auto& face = shaping_face(ShapingFace::Arabic);
    if (!face) return std::nullopt;
    return detail::shape_run_with(*face, ShapingFace::Arabic, text, rtl);
}

std::optional<std::vector<ShapedCluster>> shape_thai_run(std::string_view text) {
    const auto& face = shaping_face(ShapingFace::Thai);
    if (!face) return std::nullopt;
    return detail::shape_run_with(*face, ShapingFace::Thai, text, false);
}

std::expected<GlyphOutline, ShapingFaceOutlineError> shaping_face_glyph_outline(ShapingFace which,
                                                                                std::uint32_t glyph) {
    const auto& face = shaping_face(which);
    return detail::outline_with(face ? &*face : nullptr, glyph);
}

std::optional<cos::ObjectId> find_embedded_full_font(const cos::Document& doc, base::ByteView font,
                                                     std::size_t limit) {
    auto it = doc.iter_objects();
    for (std::size_t examined = 0; examined < limit; ++examined) {
        auto number = it.next();
        if (!number) break;
        auto object = it.get(*number);
        const cos::Stream* stream = object ? object->as_stream() : nullptr;
        if (!stream || !stream->dict.contains_key(kFullFontKey)) continue;
        auto data = stream->raw_data();
        if (data.size() == font.size() && std::equal(data.begin(), data.end(), font.begin()))
            return cos::ObjectId{*number, doc.generation(*number)};
    }
    return std::nullopt;
}

}  // namespace zantorel::fonts
