// Encoding new text in an existing page font, and preparing its embedded program
// for shaping.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "embedded_glyphs.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::fonts {

using base::ByteVec;
using base::ByteView;

// ---------------------------------------------------------------------------
// Encoding text

std::optional<std::uint32_t> BfRangeRun::code_for_char(char32_t ch, const PdfFont& font) const {
    const std::uint32_t f = first_code, l = last_code;
    if (l < f || units.empty()) return std::nullopt;
    std::uint32_t offset = 0;
    if (units.size() == 2) {
        if (ch < 0x10000 || ch > 0x10FFFF) return std::nullopt;
        const base::Utf16Units pair = base::utf16_units(ch);
        const std::uint16_t high = pair.unit[0];
        const std::uint16_t low = pair.unit[1];
        if (high != units[0]) return std::nullopt;
        offset = std::uint16_t(low - units[1]);
    } else if (units.size() == 1 && ch == 0xFFFD) {
        // The codes whose text decodes to U+FFFD: a last unit on a surrogate or on FFFD.
        const std::uint64_t span = std::uint64_t(l) - f;
        for (std::uint64_t o = 0; o <= span && o < 65536; ++o) {
            const std::uint16_t unit = std::uint16_t(units[0] + o);
            if (!((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0xFFFD)) continue;
            const std::uint32_t code = std::uint32_t(f + o);
            if (font.code_draws_char(code, ch)) return code;
        }
        return std::nullopt;
    } else if (units.size() == 1 && ch < 0x10000) {
        offset = std::uint16_t(std::uint16_t(ch) - units[0]);
    } else {
        return std::nullopt;
    }
    const std::uint64_t code = std::uint64_t(f) + offset;
    if (code > l) return std::nullopt;
    if (!font.code_draws_char(std::uint32_t(code), ch)) return std::nullopt;
    return std::uint32_t(code);
}

std::optional<std::uint32_t> PdfFont::code_of_char(char32_t ch) const {
    if (auto it = page_codes.find(ch); it != page_codes.end()) return it->second;
    std::optional<std::uint32_t> best;
    auto offer = [&best](std::uint32_t code) {
        if (!best || code < *best) best = code;
    };
    if (auto it = reverse.find(ch); it != reverse.end()) offer(it->second);
    for (const auto& run : unicode.runs)
        if (auto code = run.code_for_char(ch, *this)) offer(*code);
    return best;
}

// A ligature glyph writes letters that have no code of their own, and, in a subset or
// where the page draws it wherever they meet, letters it kept the glyph for: the page set
// them so (TeX, groff).
std::optional<PdfFont::LigatureCode> PdfFont::ligature_at(std::u32string_view text, std::size_t at) const {
    if (ligatures.empty() || at >= text.size()) return std::nullopt;
    for (std::u32string_view letters : ligature_letter_sequences()) {
        if (text.substr(at, letters.size()) != letters) continue;
        const std::optional<char32_t> drawn_together = ligature_character(letters);
        if (!subset && !(drawn_together && page_codes.contains(*drawn_together)) &&
            std::ranges::all_of(letters, [&](char32_t ch) { return code_of_char(ch).has_value(); }))
            return std::nullopt;
        if (auto it = ligatures.find(std::u32string(letters)); it != ligatures.end())
            return LigatureCode{it->second, letters.size()};
    }
    // Characters the font draws only together, by one glyph (find_ligature_codes).
    for (const auto& [together, code] : ligatures)
        if (!is_ligature_letters(together) && text.substr(at, together.size()) == together)
            return LigatureCode{code, together.size()};
    return std::nullopt;
}

// A "↦" the font has the bar of (and no glyph of its own for, or one that is only the
// bar): the bar and then the arrow, as TeX sets it.
std::optional<ByteVec> PdfFont::drawn_over_bar(char32_t ch) const {
    const std::optional<char32_t> arrow = arrow_under_bar(ch);
    if (!arrow || !mapsto_bar) return std::nullopt;
    const std::optional<std::uint32_t> own = code_of_char(ch);
    if (own && own != mapsto_bar) return std::nullopt;
    const std::optional<std::uint32_t> arrow_code = code_of_char(*arrow);
    if (!arrow_code) return std::nullopt;
    ByteVec out = code_bytes(*mapsto_bar);
    const ByteVec drawn = code_bytes(*arrow_code);
    out.insert(out.end(), drawn.begin(), drawn.end());
    return out;
}

std::optional<ByteVec> PdfFont::encode_text(std::u32string_view given) const {
    const std::u32string text = ligatures_as_letters(std::u32string(given));
    // Each distinct character once.
    std::unordered_map<char32_t, std::optional<std::uint32_t>> codes;
    for (char32_t ch : text)
        if (auto [slot, added] = codes.try_emplace(ch); added) slot->second = code_of_char(ch);

    ByteVec out;
    out.reserve(text.size() * std::size_t(std::clamp<std::uint64_t>(code_length, 1, 4)));
    for (std::size_t i = 0; i < text.size();) {
        if (auto bar_and_arrow = drawn_over_bar(text[i])) {
            out.insert(out.end(), bar_and_arrow->begin(), bar_and_arrow->end());
            ++i;
            continue;
        }
        std::optional<std::uint32_t> code = codes.at(text[i]);
        std::size_t taken = 1;
        if (auto ligature = ligature_at(text, i)) std::tie(code, taken) = std::pair{ligature->code, ligature->letters};
        if (!code) return std::nullopt;
        const ByteVec bytes = code_bytes(*code);
        out.insert(out.end(), bytes.begin(), bytes.end());
        i += taken;
    }
    return out;
}

ByteVec PdfFont::code_bytes(std::uint32_t code) const {
    const std::size_t k = std::size_t(std::clamp<std::uint64_t>(code_length, 1, 4));
    ByteVec out;
    for (std::size_t b = k; b-- > 0;) out.push_back(std::uint8_t(code >> (8 * b)));
    return out;
}

std::optional<ByteVec> PdfFont::encode_text(std::string_view utf8_text) const {
    return encode_text(std::u32string_view(utf8_to_utf32(utf8_text)));
}

// ---------------------------------------------------------------------------
// Preparing the embedded program

std::uint32_t sfnt_table_checksum(ByteView bytes) noexcept {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t j = 0; j < 4; ++j) word = (word << 8) | (i + j < bytes.size() ? bytes[i + j] : 0);
        sum += word;
    }
    return sum;
}

namespace {

constexpr std::uint64_t kMaxProgramSize = 16777216;

struct FtLibrary {
    FT_Library lib = nullptr;
    FtLibrary() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~FtLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
    FtLibrary(const FtLibrary&) = delete;
    FtLibrary& operator=(const FtLibrary&) = delete;
};

struct FtFace {
    FT_Face face = nullptr;
    FtFace(FT_Library lib, ByteView data) {
        if (!lib || data.empty() ||
            FT_New_Memory_Face(lib, data.data(), FT_Long(data.size()), 0, &face) != 0)
            face = nullptr;
    }
    ~FtFace() {
        if (face) FT_Done_Face(face);
    }
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;
};

std::optional<ByteVec> sfnt_table(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0) return std::nullopt;
    ByteVec bytes(length);
    if (length > 0 && FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) return std::nullopt;
    return bytes;
}

bool has_units_per_em(FT_Face face) {
    auto head = sfnt_table(face, TTAG_head);
    return head && head->size() >= 54 && ((*head)[18] << 8 | (*head)[19]) != 0;
}

// Whether one of the font's Unicode cmap subtables maps some character to a glyph
// other than 0. Charmaps the reader makes up from glyph names (they have no subtable
// format) do not count: they are not in the file a shaper will read.
bool has_unicode_map(FT_Face face) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap charmap = face->charmaps[i];
        if (charmap->encoding != FT_ENCODING_UNICODE || FT_Get_CMap_Format(charmap) < 0) continue;
        if (FT_Set_Charmap(face, charmap) != 0) continue;
        FT_UInt glyph = 0;
        FT_Get_First_Char(face, &glyph);
        if (glyph != 0) return true;
    }
    return false;
}

// The glyph of a code in the first cmap subtable (in directory order) that maps it.
FT_UInt glyph_in_subtables(FT_Face face, FT_ULong code) {
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap charmap = face->charmaps[i];
        FT_Long format = FT_Get_CMap_Format(charmap);
        if (format != 0 && format != 4 && format != 6 && format != 10 && format != 12 && format != 13) continue;
        if (FT_Set_Charmap(face, charmap) != 0) continue;
        if (FT_UInt glyph = FT_Get_Char_Index(face, code); glyph != 0) return glyph;
    }
    return 0;
}

void put_u32(ByteVec& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
std::uint32_t get_u32(ByteView in, std::size_t at) {
    return std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16 | std::uint32_t(in[at + 2]) << 8 | in[at + 3];
}

std::uint16_t get_u16(ByteView in, std::size_t at) { return std::uint16_t(in[at] << 8 | in[at + 1]); }

void append_u16(ByteVec& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void append_u32(ByteVec& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

ByteVec format12_cmap(const std::map<char32_t, FT_UInt>& glyphs) {
    ByteVec table;
    append_u16(table, 12);
    append_u16(table, 0);
    append_u32(table, std::uint32_t(16 + 12 * glyphs.size()));
    append_u32(table, 0);
    append_u32(table, std::uint32_t(glyphs.size()));
    for (const auto& [ch, glyph] : glyphs) {
        append_u32(table, ch);
        append_u32(table, ch);
        append_u32(table, glyph);
    }
    return table;
}

// The characters of the Basic Multilingual Plane as a format-4 subtable: one segment per
// run of characters whose glyphs follow each other, then the closing 0xFFFF segment.
// None when the subtable would outgrow its 16-bit length.
std::optional<ByteVec> format4_cmap(const std::map<char32_t, FT_UInt>& glyphs) {
    struct Segment {
        std::uint32_t first, last, glyph;
    };
    std::vector<Segment> segments;
    for (const auto& [ch, glyph] : glyphs) {
        if (ch >= 0xFFFF || glyph > 0xFFFF) continue;
        if (!segments.empty() && segments.back().last + 1 == ch &&
            segments.back().glyph + (ch - segments.back().first) == glyph)
            segments.back().last = ch;
        else
            segments.push_back({ch, ch, glyph});
    }
    segments.push_back({0xFFFF, 0xFFFF, 0});
    const std::size_t count = segments.size();
    const std::size_t length = 16 + 8 * count;
    if (length > 0xFFFF) return std::nullopt;
    std::uint32_t search = 1, selector = 0;
    while (search * 2 <= count) {
        search *= 2;
        ++selector;
    }
    ByteVec table;
    append_u16(table, 4);
    append_u16(table, std::uint32_t(length));
    append_u16(table, 0);
    append_u16(table, std::uint32_t(2 * count));
    append_u16(table, 2 * search);
    append_u16(table, selector);
    append_u16(table, std::uint32_t(2 * count - 2 * search));
    for (const Segment& g : segments) append_u16(table, g.last);
    append_u16(table, 0);
    for (const Segment& g : segments) append_u16(table, g.first);
    // The closing segment's delta 1 maps 0xFFFF to glyph 0.
    for (const Segment& g : segments) append_u16(table, g.first == 0xFFFF ? 1 : (g.glyph - g.first) & 0xFFFF);
    for (std::size_t i = 0; i < count; ++i) append_u16(table, 0);
    return table;
}

// The program's cmap table with Windows Unicode subtables for the glyphs: (3, 1) in
// format 4 for the Basic Multilingual Plane, which every reader looks for, and (3, 10) in
// format 12 for all of them. The program's other subtables (Macintosh Roman, Windows
// Symbol ...) stay, with their data, so that its codes still find their glyphs; Unicode
// subtables it had are left out, since they mapped nothing.
std::optional<ByteVec> cmap_with_unicode(ByteView old, const std::map<char32_t, FT_UInt>& glyphs) {
    if (old.size() < 4) return std::nullopt;
    const std::size_t old_count = get_u16(old, 2);
    const std::size_t old_header = 4 + 8 * old_count;
    if (old_header > old.size()) return std::nullopt;
    struct Record {
        std::uint16_t platform, encoding;
        std::uint32_t offset;  // in the old table, or from the start of the new subtables
        bool added;
    };
    std::vector<Record> records;
    for (std::size_t i = 0; i < old_count; ++i) {
        const std::size_t rec = 4 + 8 * i;
        const std::uint16_t platform = get_u16(old, rec), encoding = get_u16(old, rec + 2);
        const std::uint32_t offset = get_u32(old, rec + 4);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode && offset >= old_header && offset < old.size()) records.push_back({platform, encoding, offset, false});
    }
    const std::optional<ByteVec> bmp = format4_cmap(glyphs);
    const ByteVec full = format12_cmap(glyphs);
    if (bmp) records.push_back({3, 1, 0, true});
    records.push_back({3, 10, bmp ? std::uint32_t(bmp->size()) : 0, true});
    std::ranges::sort(records, [](const Record& a, const Record& b) {
        return std::pair(a.platform, a.encoding) < std::pair(b.platform, b.encoding);
    });

    const std::size_t header = 4 + 8 * records.size();
    const std::size_t kept = old.size() - old_header;
    const std::size_t added_at = (header + kept + 3) / 4 * 4;
    const std::uint64_t size = std::uint64_t(added_at) + (bmp ? bmp->size() : 0) + full.size();
    if (size > 0xFFFFFFFFull) return std::nullopt;
    ByteVec table;
    table.reserve(static_cast<std::size_t>(size));
    append_u16(table, 0);
    append_u16(table, std::uint32_t(records.size()));
    for (const Record& r : records) {
        append_u16(table, r.platform);
        append_u16(table, r.encoding);
        append_u32(table, r.added ? std::uint32_t(added_at + r.offset) : std::uint32_t(r.offset - old_header + header));
    }
    table.insert(table.end(), old.begin() + std::ptrdiff_t(old_header), old.end());
    table.resize(added_at, 0);
    if (bmp) table.insert(table.end(), bmp->begin(), bmp->end());
    table.insert(table.end(), full.begin(), full.end());
    return table;
}

// The program with the new cmap appended and the directory and head checksum updated.
std::optional<ByteVec> patch_program(ByteVec data, const ByteVec& table) {
    if (data.size() < 6 || data.size() < 12) return std::nullopt;
    const std::size_t num_tables = std::size_t(data[4]) << 8 | data[5];
    if (num_tables > 256 || 12 + 16 * num_tables > data.size()) return std::nullopt;
    std::optional<std::size_t> cmap_record, head_record;
    for (std::size_t i = 0; i < num_tables; ++i) {
        const std::size_t rec = 12 + 16 * i;
        if (std::memcmp(data.data() + rec, "cmap", 4) == 0 && !cmap_record) cmap_record = rec;
        if (std::memcmp(data.data() + rec, "head", 4) == 0 && !head_record) head_record = rec;
    }
    if (!cmap_record) return std::nullopt;
    const std::size_t original_size = data.size();
    while (data.size() % 4 != 0) data.push_back(0);
    if (data.size() > 0xFFFFFFFFull || table.size() > 0xFFFFFFFFull ||
        data.size() + table.size() > 0xFFFFFFFFull)
        return std::nullopt;
    const auto offset = std::uint32_t(data.size());
    put_u32(data, *cmap_record + 4, sfnt_table_checksum(table));
    put_u32(data, *cmap_record + 8, offset);
    put_u32(data, *cmap_record + 12, std::uint32_t(table.size()));
    data.insert(data.end(), table.begin(), table.end());
    if (head_record) {
        // The head table must lie in the program as it was: an offset pointing into
        // the appended table would otherwise overwrite it.
        const std::uint64_t at = std::uint64_t(get_u32(data, *head_record + 8)) + 8;
        if (at + 4 > original_size) return std::nullopt;
        put_u32(data, std::size_t(at), 0);
        put_u32(data, std::size_t(at), 0xB1B0AFBAu - sfnt_table_checksum(data));
    }
    return data;
}

std::optional<ByteVec> prepare_program(const cos::Document& document, const cos::Dictionary& font,
                                       const cos::Object* value, FT_Library lib, std::optional<PdfFont>& pdf_font) {
    if (!value) return std::nullopt;
    auto resolved = document.resolve(*value);
    const cos::Stream* stream = resolved->as_stream();
    if (!stream) return std::nullopt;
    auto decoded = stream->decoded_data_limited(kMaxProgramSize);
    if (!decoded || decoded->size() > kMaxProgramSize) return std::nullopt;

    std::map<char32_t, FT_UInt> glyphs;
    std::optional<ByteVec> cmap;
    {
        FtFace face(lib, *decoded);
        if (!face.face || !has_units_per_em(face.face)) return std::nullopt;
        if (has_unicode_map(face.face)) return std::move(*decoded);
        cmap = sfnt_table(face.face, TTAG_cmap);
        if (!cmap || cmap->size() < 4) return std::nullopt;
        if (!pdf_font) pdf_font = PdfFont::load(document, font);
        if (pdf_font->is_cid) return std::nullopt;
        for (std::uint32_t code = 0; code < 256; ++code) {
            auto text = pdf_font->unicode.lookup(code);
            if (!text || text->size() != 1) continue;
            FT_UInt glyph = glyph_in_subtables(face.face, code);
            if (glyph == 0) glyph = glyph_in_subtables(face.face, code + 0xF000);
            if (glyph != 0) glyphs.try_emplace((*text)[0], glyph);
        }
    }
    if (glyphs.empty() || glyphs.size() > 65536) return std::nullopt;
    std::optional<ByteVec> table = cmap_with_unicode(*cmap, glyphs);
    if (!table) return std::nullopt;
    auto patched = patch_program(std::move(*decoded), *table);
    if (!patched) return std::nullopt;
    FtFace check(lib, *patched);
    if (!check.face || !has_unicode_map(check.face)) return std::nullopt;
    return patched;
}

// ---------------------------------------------------------------------------
// A bare CFF program as an OpenType font

void append_i16(ByteVec& out, std::int32_t v) { append_u16(out, std::uint32_t(std::uint16_t(std::int16_t(v)))); }

// A name table of the family, style, full and PostScript names (Windows, US English).
ByteVec name_table(const std::string& family, bool bold, bool italic) {
    const std::string style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    std::string postscript;
    for (char c : family)
        if (c > ' ' && c < 127 && c != '[' && c != ']' && c != '(' && c != ')' && c != '{' && c != '}' && c != '<' &&
            c != '>' && c != '/' && c != '%')
            postscript.push_back(c);
    if (postscript.empty()) postscript = "Embedded";
    const std::vector<std::pair<std::uint16_t, std::string>> names = {
        {1, family}, {2, style}, {4, style == "Regular" ? family : family + " " + style}, {6, postscript}};
    ByteVec strings;
    ByteVec table;
    append_u16(table, 0);
    append_u16(table, std::uint32_t(names.size()));
    append_u16(table, std::uint32_t(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        const std::size_t start = strings.size();
        for (char32_t ch : utf8_to_utf32(text)) {
            const base::Utf16Units units = base::utf16_units(ch);
            for (std::size_t i = 0; i < units.count; ++i) append_u16(strings, units.unit[i]);
        }
        for (std::uint32_t v : {3u, 1u, 0x409u, std::uint32_t(id), std::uint32_t(strings.size() - start),
                                std::uint32_t(start)})
            append_u16(table, v);
    }
    table.insert(table.end(), strings.begin(), strings.end());
    return table;
}

// The cmap table with (3, 1) in format 4 for the Basic Multilingual Plane and (3, 10)
// in format 12 for every character.
std::optional<ByteVec> unicode_cmap_table(const std::map<char32_t, FT_UInt>& glyphs) {
    const std::optional<ByteVec> bmp = format4_cmap(glyphs);
    if (!bmp) return std::nullopt;
    const ByteVec full = format12_cmap(glyphs);
    ByteVec table;
    append_u16(table, 0);
    append_u16(table, 2);
    for (std::uint32_t v : {3u, 1u}) append_u16(table, v);
    append_u32(table, 20);
    for (std::uint32_t v : {3u, 10u}) append_u16(table, v);
    append_u32(table, std::uint32_t(20 + bmp->size()));
    table.insert(table.end(), bmp->begin(), bmp->end());
    table.insert(table.end(), full.begin(), full.end());
    return table;
}

struct FaceMetrics {
    std::uint32_t units_per_em = 1000;
    std::int32_t ascender = 800;
    std::int32_t descender = -200;
    std::uint32_t glyph_count = 1;
    bool bold = false;
    bool italic = false;
};

ByteVec head_table(const FaceMetrics& m, std::int32_t widest) {
    ByteVec t;
    append_u32(t, 0x00010000);  // version
    append_u32(t, 0x00010000);  // font revision
    append_u32(t, 0);           // checksum adjustment, set last
    append_u32(t, 0x5F0F3CF5);  // magic number
    append_u16(t, 0x0003);      // baseline and left side bearing at 0
    append_u16(t, m.units_per_em);
    // Created and modified: 2024-01-01, in seconds since 1904 (readers take a zero for
    // a damaged date).
    constexpr std::uint32_t kMadeOn = 3786912000u;
    for (int i = 0; i < 2; ++i) {
        append_u32(t, 0);
        append_u32(t, kMadeOn);
    }
    for (std::int32_t v : {0, m.descender, widest, m.ascender}) append_i16(t, v);
    append_u16(t, (m.bold ? 1u : 0u) | (m.italic ? 2u : 0u));
    append_u16(t, 8);  // smallest readable size
    append_i16(t, 2);  // font direction hint
    append_i16(t, 0);  // index to location format
    append_i16(t, 0);  // glyph data format
    return t;
}

ByteVec hhea_table(const FaceMetrics& m, std::int32_t widest) {
    ByteVec t;
    append_u32(t, 0x00010000);
    for (std::int32_t v : {m.ascender, m.descender, 0}) append_i16(t, v);
    append_u16(t, std::uint32_t(std::max(widest, 0)));
    for (std::int32_t v : {0, 0, widest, 1, 0, 0, 0, 0, 0, 0, 0}) append_i16(t, v);
    append_u16(t, m.glyph_count);
    return t;
}

ByteVec os2_table(const FaceMetrics& m, const std::map<char32_t, FT_UInt>& glyphs, std::int32_t average) {
    ByteVec t;
    append_u16(t, 3);  // version
    append_i16(t, average);
    append_u16(t, m.bold ? 700 : 400);
    append_u16(t, 5);  // medium width
    append_u16(t, 0);  // installable: the program is the document's own
    const std::int32_t em = std::int32_t(m.units_per_em);
    for (std::int32_t v : {em * 65 / 100, em * 60 / 100, 0, em * 7 / 100, em * 65 / 100, em * 60 / 100, 0,
                           em * 48 / 100, em * 5 / 100, em * 26 / 100, 0})
        append_i16(t, v);  // sub- and superscript sizes and offsets, strikeout, family class
    for (int i = 0; i < 10; ++i) t.push_back(0);  // PANOSE
    for (int i = 0; i < 4; ++i) append_u32(t, 0);  // Unicode ranges
    for (char c : std::string_view("ZTED")) t.push_back(std::uint8_t(c));
    append_u16(t, m.italic ? 0x01 : m.bold ? 0x20 : 0x40);
    const char32_t first = glyphs.empty() ? 0 : glyphs.begin()->first;
    const char32_t last = glyphs.empty() ? 0 : glyphs.rbegin()->first;
    append_u16(t, std::min<std::uint32_t>(first, 0xFFFF));
    append_u16(t, std::min<std::uint32_t>(last, 0xFFFF));
    for (std::int32_t v : {m.ascender, m.descender, 0}) append_i16(t, v);
    append_u16(t, std::uint32_t(std::max(m.ascender, 0)));
    append_u16(t, std::uint32_t(std::max(-m.descender, 0)));
    append_u32(t, 1);  // Latin 1 code page
    append_u32(t, 0);
    for (std::int32_t v : {em / 2, em * 7 / 10}) append_i16(t, v);  // x-height, cap height
    for (std::uint32_t v : {0u, 32u, 2u}) append_u16(t, v);
    return t;
}

// The tables as one sfnt font file, in tag order, with the head's checksum adjustment.
ByteVec sfnt_file(std::vector<std::pair<std::string_view, ByteVec>> tables) {
    std::ranges::sort(tables, {}, &std::pair<std::string_view, ByteVec>::first);
    const std::size_t count = tables.size();
    std::uint32_t search = 1, selector = 0;
    while (search * 2 <= count) {
        search *= 2;
        ++selector;
    }
    ByteVec out;
    for (char c : std::string_view("OTTO")) out.push_back(std::uint8_t(c));
    append_u16(out, std::uint32_t(count));
    append_u16(out, 16 * search);
    append_u16(out, selector);
    append_u16(out, std::uint32_t(16 * count - 16 * search));
    std::size_t offset = 12 + 16 * count;
    std::optional<std::size_t> head_at;
    for (const auto& [tag, bytes] : tables) {
        for (char c : tag) out.push_back(std::uint8_t(c));
        append_u32(out, sfnt_table_checksum(bytes));
        append_u32(out, std::uint32_t(offset));
        append_u32(out, std::uint32_t(bytes.size()));
        if (tag == "head") head_at = offset;
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    if (head_at) put_u32(out, *head_at + 8, 0xB1B0AFBAu - sfnt_table_checksum(out));
    return out;
}

// The characters a font may write with a code: those of its reverse map and of its
// ToUnicode ranges, as far as their codes go, ligature characters left out.
std::vector<char32_t> written_characters(const PdfFont& font) {
    constexpr std::uint64_t kMaxRangeCodes = 65536;
    std::vector<char32_t> out;
    for (const auto& [ch, code] : font.reverse) out.push_back(ch);
    std::uint64_t spent = 0;
    for (const BfRangeRun& run : font.unicode.runs) {
        if (run.units.size() != 1 || run.last_code < run.first_code) continue;
        for (std::uint64_t code = run.first_code; code <= run.last_code && spent < kMaxRangeCodes; ++code, ++spent) {
            const std::u32string text = run.text_of(std::uint32_t(code));
            if (text.size() == 1) out.push_back(text[0]);
        }
    }
    // Ligature characters are written as their letters, so no code stands for them.
    std::erase_if(out, [](char32_t ch) { return ligature_letters(ch).has_value(); });
    std::ranges::sort(out);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::uint32_t code_value(ByteView bytes) {
    std::uint32_t code = 0;
    for (std::uint8_t b : bytes) code = code << 8 | b;
    return code;
}

// A page font's bare CFF program (a simple font's Type1C or a Type0 font's CID-keyed
// one) in an OpenType font whose cmap gives each character the font writes with a
// glyph of the program that glyph, so that the face draws what the font's text shows.
std::optional<ByteVec> cff_font_file(const cos::Document& document, const cos::Dictionary& font) {
    const std::optional<detail::EmbeddedGlyphs> program = detail::EmbeddedGlyphs::open(document, font);
    if (!program || program->kind() == detail::OutlineProgram::Type1 || program->kind() == detail::OutlineProgram::CidTrueType)
        return std::nullopt;
    const ByteView cff = program->program();
    if (cff.size() < 4 || cff[0] != 1) return std::nullopt;  // a CFF header, not an OpenType file
    PdfFont pdf_font = PdfFont::load(document, font);
    std::erase_if(pdf_font.reverse, [&](const auto& e) { return !program->draws(e.second, e.first, pdf_font); });
    program->add_builtin_codes(pdf_font);

    std::map<char32_t, FT_UInt> glyphs;
    for (char32_t ch : written_characters(pdf_font)) {
        const std::optional<ByteVec> bytes = pdf_font.encode_text(std::u32string_view(&ch, 1));
        if (!bytes) continue;
        const std::uint32_t code = code_value(*bytes);
        if (!program->draws(code, ch, pdf_font)) continue;
        if (const std::uint32_t glyph = program->glyph_of_code(code, pdf_font); glyph != 0) glyphs.emplace(ch, glyph);
    }
    FaceMetrics metrics;
    metrics.glyph_count = program->glyph_count();
    if (glyphs.empty() || metrics.glyph_count == 0 || metrics.glyph_count > 65535) return std::nullopt;
    const detail::FtFace& face = program->face();
    metrics.units_per_em = std::clamp<std::uint32_t>(face.units_per_em(), 16, 16384);
    metrics.ascender = std::clamp(face.ascender(), -32768, 32767);
    metrics.descender = std::clamp(face.descender(), -32768, 32767);
    metrics.bold = pdf_font.bold;
    metrics.italic = pdf_font.italic;

    // Advances of the glyphs the cmap reaches; the others are never drawn from here.
    std::vector<std::int32_t> advances(metrics.glyph_count, 0);
    std::int32_t widest = 0;
    std::int64_t sum = 0;
    for (const auto& [ch, glyph] : glyphs) {
        const std::int32_t advance = std::max(face.advance(program->face_index(glyph)).value_or(0), 0);
        advances[glyph] = advance;
        widest = std::max(widest, advance);
        sum += advance;
    }
    ByteVec hmtx;
    for (std::int32_t advance : advances) {
        append_u16(hmtx, std::uint32_t(advance));
        append_i16(hmtx, 0);
    }
    ByteVec maxp;
    append_u32(maxp, 0x00005000);
    append_u16(maxp, metrics.glyph_count);
    ByteVec post;
    append_u32(post, 0x00030000);
    append_u32(post, pdf_font.italic ? 0xFFF40000u : 0u);  // italic angle -12
    append_i16(post, -std::int32_t(metrics.units_per_em / 10));
    append_i16(post, std::int32_t(metrics.units_per_em / 20));
    for (int i = 0; i < 5; ++i) append_u32(post, 0);
    std::optional<ByteVec> cmap = unicode_cmap_table(glyphs);
    if (!cmap) return std::nullopt;

    const std::size_t plus = pdf_font.name.find('+');
    const std::string family = plus == std::string::npos ? pdf_font.name : pdf_font.name.substr(plus + 1);
    std::vector<std::pair<std::string_view, ByteVec>> tables;
    tables.emplace_back("CFF ", ByteVec(cff.begin(), cff.end()));
    tables.emplace_back("OS/2", os2_table(metrics, glyphs, std::int32_t(sum / std::int64_t(glyphs.size()))));
    tables.emplace_back("cmap", std::move(*cmap));
    tables.emplace_back("head", head_table(metrics, widest));
    tables.emplace_back("hhea", hhea_table(metrics, widest));
    tables.emplace_back("hmtx", std::move(hmtx));
    tables.emplace_back("maxp", std::move(maxp));
    tables.emplace_back("name", name_table(family.empty() ? "Embedded" : family, pdf_font.bold, pdf_font.italic));
    tables.emplace_back("post", std::move(post));
    return sfnt_file(std::move(tables));
}

}  // namespace

std::optional<ByteVec> load_font_for_editing(const cos::Document& document, const cos::Dictionary& font) {
    std::optional<cos::Dictionary> descendant;
    if (const cos::Object* fonts = font.get("DescendantFonts")) {
        auto array = document.resolve(*fonts);
        if (array->as_array() && !array->as_array()->empty()) {
            auto first = document.resolve(array->as_array()->front());
            if (first->as_dictionary()) descendant = *first->as_dictionary();
        }
    }
    const cos::Dictionary& holder = descendant ? *descendant : font;
    const cos::Object* descriptor_value = holder.get("FontDescriptor");
    if (!descriptor_value) return std::nullopt;
    auto descriptor_ref = document.resolve(*descriptor_value);
    const cos::Dictionary* descriptor = descriptor_ref->as_dictionary();
    if (!descriptor) return std::nullopt;

    FtLibrary ft;
    if (!ft.lib) return std::nullopt;
    std::optional<PdfFont> pdf_font;
    for (const char* key : {"FontFile2", "FontFile3"})
        if (auto program = prepare_program(document, font, descriptor->get(key), ft.lib, pdf_font)) return program;
    return cff_font_file(document, font);
}

}  // namespace zantorel::fonts
