#include "zantorel/fonts/type0.hpp"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "sfnt.hpp"
#include "utf8_text.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/shaping.hpp"

namespace zantorel::fonts {

namespace {

using cos::Object;

constexpr std::string_view kCmapHeader =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n";
constexpr std::string_view kCodespace = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
constexpr std::string_view kCmapTrailer =
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

std::unexpected<std::string> refuse(std::string_view m) { return std::unexpected(std::string(m)); }

void append_hex4(std::string& out, std::uint32_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[(v >> shift) & 0xF]);
}

Object name(std::string_view n) { return Object::name(n); }
Object ref(cos::ObjectId id) { return Object::reference(id); }

std::string resource_name(const cos::Dictionary& resources) {
    for (std::uint64_t i = 0;; ++i) {
        std::string candidate = std::string(kFullFontResourcePrefix) + std::to_string(i);
        if (!resources.contains_key(candidate)) return candidate;
    }
}

// The subset tag of a font file: six capitals drawn from a hash of its bytes, so that
// two different subsets of one face carry different names.
std::string subset_tag(base::ByteView bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(static_cast<char>('A' + hash % 26));
    return tag;
}

template <auto destroy>
struct HbDeleter {
    template <typename T>
    void operator()(T* p) const {
        destroy(p);
    }
};
using HbBlob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_destroy>>;
using HbFace = std::unique_ptr<hb_face_t, HbDeleter<hb_face_destroy>>;
using HbInput = std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_destroy>>;
using HbFont = std::unique_ptr<hb_font_t, HbDeleter<hb_font_destroy>>;

// The font file cut down by HarfBuzz to the glyphs of the characters (glyph 0 and the
// glyphs they are composed of come along), with its Unicode map kept for them.
std::expected<base::ByteVec, std::string> subset_font_file(base::ByteView bytes, std::u32string_view characters) {
    HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    HbFace face(hb_face_create(blob.get(), 0));
    HbInput input(hb_subset_input_create_or_fail());
    if (!input) return refuse("the font could not be cut down to the glyphs it shows");
    hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
    for (char32_t c : characters) hb_set_add(unicodes, static_cast<hb_codepoint_t>(c));
    HbFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset) return refuse("the font could not be cut down to the glyphs it shows");
    HbBlob written(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(written.get(), &length);
    if (!data || length == 0) return refuse("the font could not be cut down to the glyphs it shows");
    const auto* first = reinterpret_cast<const std::uint8_t*>(data);
    return base::ByteVec(first, first + length);
}

// How far above and below the baseline the glyphs reach, in font units; none when
// none of them draws anything.
struct InkHeights {
    double top = 0, bottom = 0;
};

std::optional<InkHeights> ink_heights(base::ByteView bytes, std::span<const GlyphMapping> glyphs) {
    HbBlob blob(hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    HbFace face(hb_face_create(blob.get(), 0));
    HbFont font(hb_font_create(face.get()));
    std::optional<InkHeights> out;
    for (const GlyphMapping& g : glyphs) {
        hb_glyph_extents_t extents{};
        if (!hb_font_get_glyph_extents(font.get(), g.glyph, &extents) || extents.height == 0) continue;
        const double top = extents.y_bearing, bottom = extents.y_bearing + extents.height;
        out = out ? InkHeights{std::max(out->top, top), std::min(out->bottom, bottom)} : InkHeights{top, bottom};
    }
    return out;
}

std::expected<std::string, std::string> embed_tagged_type0_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                                base::ByteView bytes, std::string_view family,
                                                                std::string_view tag,
                                                                std::span<const GlyphMapping> glyphs);

}  // namespace

std::string utf16_hex(std::string_view text) {
    std::string out;
    detail::for_each_char(text, [&](char32_t c) {
        const base::Utf16Units units = base::utf16_units(c);
        for (std::uint8_t k = 0; k < units.count; ++k) append_hex4(out, units.unit[k]);
    });
    return out;
}

cos::Array font_bbox_array(double x_min, double y_min, double x_max, double y_max, double scale) {
    return {Object::real(x_min * scale), Object::real(y_min * scale), Object::real(x_max * scale),
            Object::real(y_max * scale)};
}

std::optional<cos::ObjectId> add_data_stream(cos::Document& doc, base::ByteView bytes) {
    return doc.add_object(Object::stream(cos::Stream::make(cos::Dictionary{}, bytes)));
}

std::optional<cos::ObjectId> embed_font_file(cos::Document& doc, base::ByteView font, bool cff) {
    cos::Dictionary dict;
    dict.set("Length1", Object::from_i64(static_cast<std::int64_t>(font.size())));
    if (cff) dict.set("Subtype", name("OpenType"));
    dict.set(std::string(kFullFontKey), Object::boolean(true));
    return doc.add_object(Object::stream(cos::Stream::make(std::move(dict), font)));
}

std::optional<CodeForm> unicode_cmap_form(std::string_view cmap_name) {
    bool valid = true;
    for (std::size_t i = 0; i < cmap_name.size();) {
        std::size_t len = 1;
        if (detail::decode_utf8_at(cmap_name, i, len) == 0xFFFD &&
            cmap_name.substr(i, 3) != "\xEF\xBF\xBD")
            valid = false;
        i += len;
    }
    if (!valid || !cmap_name.starts_with("Uni") || !cmap_name.ends_with("-H")) return std::nullopt;
    std::size_t start = 0;
    while (start <= cmap_name.size()) {
        std::size_t end = cmap_name.find('-', start);
        std::string_view part = cmap_name.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                       : end - start);
        if (part == "UCS2") return CodeForm::Ucs2;
        if (part == "UTF16") return CodeForm::Utf16Be;
        if (part == "UTF8") return CodeForm::Utf8;
        if (part == "UTF32") return CodeForm::Ucs4;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<std::string, std::string> embed_type0_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                         base::ByteView bytes, std::string_view family,
                                                         std::span<const GlyphMapping> glyphs) {
    return embed_tagged_type0_font(doc, font_resources, bytes, family, "", glyphs);
}

namespace {

// embed_type0_font with the face named "tag+family" when a tag is given.
std::expected<std::string, std::string> embed_tagged_type0_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                                base::ByteView bytes, std::string_view family,
                                                                std::string_view tag,
                                                                std::span<const GlyphMapping> glyphs) {
    if (auto ok = validate_embeddable_font(bytes); !ok) return std::unexpected(ok.error());
    if (glyphs.size() > kMaxGlyphMappings) return refuse("shaped font mapping exceeds its budget");
    for (const auto& g : glyphs)
        if (g.text.size() > kMaxMappingTextBytes) return refuse("shaped font mapping exceeds its budget");

    auto font = detail::Sfnt::open(bytes);
    if (!font) return refuse("select a standalone TrueType/OpenType font (not a font collection)");
    bool cff = !font->has_table(detail::tag("glyf"));
    double upem = font->units_per_em();
    std::uint32_t glyph_count = font->glyph_count();
    double s = 1000.0 / upem;

    std::string to_unicode(kCmapHeader);
    to_unicode += "/CMapName /ZTUnicode def\n/CMapType 2 def\n";
    to_unicode += kCodespace;
    std::string encoding(kCmapHeader);
    encoding += "/CMapName /ZTGlyphs def\n/CMapType 1 def\n";
    encoding += kCodespace;
    base::ByteVec cid_to_gid = {0, 0};
    cos::Array widths_in_order;
    std::map<std::uint32_t, double> widths_by_glyph;

    for (std::size_t block = 0; block < glyphs.size(); block += kCmapBlockEntries) {
        std::size_t count = std::min(kCmapBlockEntries, glyphs.size() - block);
        to_unicode += std::to_string(count) + " beginbfchar\n";
        encoding += std::to_string(count) + " begincidchar\n";
        for (std::size_t i = block; i < block + count; ++i) {
            const auto& entry = glyphs[i];
            auto code = static_cast<std::uint32_t>(i + 1);
            if (entry.glyph >= 65536) return refuse("font glyph limit");
            if (entry.glyph == 0 || entry.glyph >= glyph_count)
                return refuse("font contains an unavailable shaped glyph");
            double w = font->advance(entry.glyph).value_or(0) * s;
            if (!std::isfinite(w) || w < 0 || w > 16000) return refuse("font contains an invalid advance");
            cid_to_gid.push_back(static_cast<std::uint8_t>(entry.glyph >> 8));
            cid_to_gid.push_back(static_cast<std::uint8_t>(entry.glyph & 0xFF));
            widths_in_order.push_back(Object::real(w));
            widths_by_glyph[entry.glyph] = w;
            to_unicode += '<';
            append_hex4(to_unicode, code);
            to_unicode += "> <" + utf16_hex(entry.text) + ">\n";
            encoding += '<';
            append_hex4(encoding, code);
            encoding += "> " + std::to_string(entry.glyph) + "\n";
        }
        to_unicode += "endbfchar\n";
        encoding += "endcidchar\n";
    }
    to_unicode += kCmapTrailer;
    encoding += kCmapTrailer;

    std::string base_font;
    for (char c : family)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            base_font.push_back(c);
    if (base_font.empty() || base_font.size() > kMaxFontNameBytes) return refuse("the font family name is invalid");
    if (!tag.empty()) base_font = std::string(tag) + "+" + base_font;

    // Nothing has been written so far; from here on the objects are added.
    auto no_number = [] { return refuse("the document has no free object number left"); };
    auto file_id = find_embedded_full_font(doc, bytes, kFullFontSearchLimit);
    if (!file_id) file_id = embed_font_file(doc, bytes, cff);
    if (!file_id) return no_number();

    auto head = font->table(detail::tag("head")).value_or(base::ByteView{});
    double ascent = font->ascender() * s;
    double descent = font->descender() * s;
    // A subset's glyphs are all it draws: its ascent and descent are theirs, so that a
    // reader's boxes of its letters reach no further than their ink (the whole face's
    // line heights would reach into the rows above and below a letter set among others).
    // A descent of 0 reads as none to readers, which then reach a third of the size below
    // the baseline: letters that stand on it ("N", "m") are given one unit below.
    if (!tag.empty())
        if (const std::optional<InkHeights> ink = ink_heights(bytes, glyphs)) {
            ascent = std::max(ink->top, 0.0) * s;
            descent = std::min(std::min(ink->bottom, 0.0) * s, -1.0);
        }
    auto cap = font->cap_height();
    double cap_height = cap ? *cap * s : ascent;

    cos::Dictionary descriptor;
    descriptor.set("Type", name("FontDescriptor"));
    descriptor.set("FontName", name(base_font));
    descriptor.set("FontFamily", Object::string(cos::PdfString::literal(family)));
    descriptor.set("Flags", Object::from_i64(4));
    descriptor.set("ItalicAngle", Object::real(font->italic_angle()));
    descriptor.set("Ascent", Object::real(ascent));
    descriptor.set("Descent", Object::real(descent));
    descriptor.set("CapHeight", Object::real(cap_height));
    descriptor.set("StemV", Object::from_i64(80));
    descriptor.set("FontBBox", Object::array(font_bbox_array(detail::be16s(head, 36), detail::be16s(head, 38),
                                                             detail::be16s(head, 40), detail::be16s(head, 42), s)));
    descriptor.set(cff ? "FontFile3" : "FontFile2", ref(*file_id));
    auto descriptor_id = doc.add_dictionary(std::move(descriptor));
    if (!descriptor_id) return no_number();

    std::optional<cos::ObjectId> cid_map_id;
    if (!cff) {
        cid_map_id = add_data_stream(doc, cid_to_gid);
        if (!cid_map_id) return no_number();
    }

    cos::Dictionary system_info;
    system_info.set("Registry", Object::string(cos::PdfString::literal(std::string_view("Adobe"))));
    system_info.set("Ordering", Object::string(cos::PdfString::literal(std::string_view("Identity"))));
    system_info.set("Supplement", Object::from_i64(0));
    cos::Dictionary cid_font;
    cid_font.set("Type", name("Font"));
    cid_font.set("Subtype", name(cff ? "CIDFontType0" : "CIDFontType2"));
    cid_font.set("BaseFont", name(base_font));
    cid_font.set("CIDSystemInfo", Object::from_dictionary(std::move(system_info)));
    cid_font.set("FontDescriptor", ref(*descriptor_id));
    cos::Array w;
    if (!cff) {
        cid_font.set("CIDToGIDMap", ref(*cid_map_id));
        w.push_back(Object::from_i64(1));
        w.push_back(Object::array(std::move(widths_in_order)));
    } else {
        for (const auto& [glyph, width] : widths_by_glyph) {
            w.push_back(Object::from_i64(glyph));
            w.push_back(Object::array({Object::real(width)}));
        }
    }
    cid_font.set("W", Object::array(std::move(w)));
    auto cid_font_id = doc.add_dictionary(std::move(cid_font));
    if (!cid_font_id) return no_number();

    std::optional<cos::ObjectId> encoding_id;
    if (cff) {
        encoding_id = add_data_stream(doc, base::as_bytes(encoding));
        if (!encoding_id) return no_number();
    }
    auto to_unicode_id = add_data_stream(doc, base::as_bytes(to_unicode));
    if (!to_unicode_id) return no_number();

    cos::Dictionary type0;
    type0.set("Type", name("Font"));
    type0.set("Subtype", name("Type0"));
    type0.set("BaseFont", name(base_font));
    type0.set("Encoding", cff ? ref(*encoding_id) : name("Identity-H"));
    type0.set("DescendantFonts", Object::array({ref(*cid_font_id)}));
    type0.set("ToUnicode", ref(*to_unicode_id));
    auto type0_id = doc.add_dictionary(std::move(type0));
    if (!type0_id) return no_number();

    std::string resource = resource_name(font_resources);
    font_resources.set(resource, ref(*type0_id));
    return resource;
}

}  // namespace

std::expected<std::string, std::string> embed_full_font(cos::Document& doc, cos::Dictionary& font_resources,
                                                        base::ByteView bytes, std::string_view family) {
    if (auto ok = validate_embeddable_font(bytes); !ok) return std::unexpected(ok.error());
    auto font = detail::Sfnt::open(bytes);
    if (!font) return refuse("select a standalone TrueType/OpenType font (not a font collection)");
    std::vector<GlyphMapping> glyphs;
    font->unicode_cmap().for_each([&](char32_t c, std::uint32_t g) {
        if (g != 0 && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF) {
            GlyphMapping m;
            detail::append_utf8(m.text, c);
            m.glyph = g;
            glyphs.push_back(std::move(m));
        }
        return glyphs.size() <= kMaxGlyphMappings;
    });
    return embed_type0_font(doc, font_resources, bytes, family, glyphs);
}

std::expected<std::string, std::string> embed_font_subset(cos::Document& doc, cos::Dictionary& font_resources,
                                                          base::ByteView bytes, std::string_view family,
                                                          std::u32string_view characters) {
    if (auto ok = validate_embeddable_font(bytes); !ok) return std::unexpected(ok.error());
    auto subset = subset_font_file(bytes, characters);
    if (!subset) return std::unexpected(subset.error());
    auto font = detail::Sfnt::open(*subset);
    if (!font) return refuse("the font could not be cut down to the glyphs it shows");
    const detail::UnicodeCmap cmap = font->unicode_cmap();
    std::vector<GlyphMapping> glyphs;
    std::u32string mapped;
    for (char32_t c : characters) {
        const std::uint32_t glyph = cmap.lookup(c);
        if (glyph == 0 || mapped.find(c) != std::u32string::npos) continue;
        mapped.push_back(c);
        GlyphMapping m;
        detail::append_utf8(m.text, c);
        m.glyph = glyph;
        glyphs.push_back(std::move(m));
    }
    if (glyphs.empty()) return refuse("the font shows none of the characters");
    return embed_tagged_type0_font(doc, font_resources, *subset, family, subset_tag(*subset), glyphs);
}

std::vector<GlyphMapping> shaped_row_mappings(const ShapedRow& row) {
    std::vector<GlyphMapping> out;
    out.reserve(row.glyphs.size());
    for (const auto& g : row.glyphs) out.push_back({g.text, g.glyph});
    return out;
}

std::string shaped_row_content(std::string_view resource_name, const ShapedRow& row, double size, double x,
                               double y) {
    auto number = [](double v) { return cos::serialize_object_text(Object::real(v)); };
    std::string out = "BT\n";
    base::ByteVec name_bytes;
    cos::write_name(resource_name, name_bytes);
    out += std::string(base::as_chars(name_bytes)) + " " + number(size) + " Tf\n";
    for (std::size_t i = 0; i < row.glyphs.size() && i < kMaxGlyphMappings; ++i) {
        const auto& g = row.glyphs[i];
        out += "1 0 0 1 " + number(x + g.x * size) + " " + number(y + g.y * size) + " Tm <";
        append_hex4(out, static_cast<std::uint32_t>(i + 1));
        out += "> Tj\n";
    }
    out += "ET\n";
    return out;
}

}  // namespace zantorel::fonts
