#include "sfnt.hpp"

#include <array>
#include <cmath>

#include "utf8_text.hpp"

namespace zantorel::fonts::detail {

namespace {

constexpr std::array<char16_t, 128> kMacRoman = {
0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7
};

std::optional<std::string> utf16be_text(base::ByteView b) {
    std::string out;
    if (b.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < b.size(); i += 2) {
        char32_t u = be16(b, i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 4 > b.size()) return std::nullopt;
            char32_t lo = be16(b, i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        append_utf8(out, u);
    }
    return out;
}

std::string mac_roman_text(base::ByteView b) {
    std::string out;
    for (auto c : b) append_utf8(out, c < 0x80 ? char32_t(c) : char32_t(kMacRoman[c - 0x80]));
    return out;
}

std::string windows_language_tag(std::uint16_t lcid) {
    switch (lcid) {
        case 0x0409: return "en";
        case 0x0809: return "en-GB";
        case 0x0C09: return "en-AU";
        case 0x1009: return "en-CA";
        case 0x0407: return "de";
        case 0x040C: return "fr";
        case 0x0410: return "it";
        case 0x0C0A: return "es";
        case 0x0411: return "ja";
        case 0x0804: return "zh-Hans";
        case 0x0404: return "zh-Hant";
        case 0x0412: return "ko";
        default: break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string t = "x-lcid-";
    for (int shift = 12; shift >= 0; shift -= 4) t.push_back(hex[(lcid >> shift) & 0xF]);
    return t;
}

// Reads an INDEX at pos; returns the position after it, or none.
std::optional<std::size_t> skip_cff_index(base::ByteView cff, std::size_t pos) {
    if (pos + 2 > cff.size()) return std::nullopt;
    std::size_t count = be16(cff, pos);
    if (count == 0) return pos + 2;
    if (pos + 3 > cff.size()) return std::nullopt;
    std::size_t off_size = cff[pos + 2];
    if (off_size < 1 || off_size > 4) return std::nullopt;
    std::size_t offsets = pos + 3;
    std::size_t table_end = offsets + (count + 1) * off_size;
    if (table_end > cff.size()) return std::nullopt;
    auto read_off = [&](std::size_t k) {
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < off_size; ++j) v = (v << 8) | cff[offsets + k * off_size + j];
        return v;
    };
    std::uint32_t prev = read_off(0);
    if (prev != 1) return std::nullopt;
    for (std::size_t k = 1; k <= count; ++k) {
        std::uint32_t cur = read_off(k);
        if (cur < prev) return std::nullopt;
        prev = cur;
    }
    std::size_t data_end = table_end - 1 + prev;
    if (data_end > cff.size()) return std::nullopt;
    return data_end;
}

}  // namespace

std::optional<Sfnt> Sfnt::open(base::ByteView bytes) {
    if (bytes.size() < 12) return std::nullopt;
    std::uint32_t version = be32(bytes, 0);
    if (version != 0x00010000u && version != tag("OTTO") && version != tag("true")) return std::nullopt;
    std::size_t count = be16(bytes, 4);
    if (count == 0 || 12 + 16 * count > bytes.size()) return std::nullopt;
    Sfnt font;
    font.bytes_ = bytes;
    font.tables_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = 12 + 16 * i;
        Entry e{be32(bytes, rec), be32(bytes, rec + 8), be32(bytes, rec + 12)};
        if (std::uint64_t(e.offset) + e.length > bytes.size()) return std::nullopt;
        font.tables_.push_back(e);
    }
    return font;
}

std::optional<base::ByteView> Sfnt::table(std::uint32_t t) const {
    for (const auto& e : tables_)
        if (e.tag == t) return bytes_.subspan(e.offset, e.length);
    return std::nullopt;
}

std::uint16_t Sfnt::units_per_em() const {
    auto head = table(tag("head"));
    return head ? be16(*head, 18) : 0;
}

std::uint32_t Sfnt::glyph_count() const {
    auto maxp = table(tag("maxp"));
    if (!maxp || maxp->size() < 6) return 0;
    return be16(*maxp, 4);
}

std::optional<std::uint16_t> Sfnt::advance(std::uint32_t glyph) const {
    auto hhea = table(tag("hhea"));
    auto hmtx = table(tag("hmtx"));
    if (!hhea || !hmtx || hhea->size() < 36) return std::nullopt;
    std::size_t n = be16(*hhea, 34);
    if (n == 0) return std::nullopt;
    std::size_t k = glyph < n ? glyph : n - 1;
    if (4 * k + 2 > hmtx->size()) return std::nullopt;
    return be16(*hmtx, 4 * k);
}

double Sfnt::ascender() const {
    auto os2 = table(tag("OS/2"));
    auto hhea = table(tag("hhea"));
    bool has_typo = os2 && os2->size() >= 72;
    bool has_win = os2 && os2->size() >= 78;
    if (has_typo && os2->size() >= 64 && (be16(*os2, 62) & 0x80)) return be16s(*os2, 68);
    std::int16_t a = hhea && hhea->size() >= 8 ? be16s(*hhea, 4) : 0;
    std::int16_t d = hhea && hhea->size() >= 8 ? be16s(*hhea, 6) : 0;
    if (a != 0 || d != 0) return a;
    if (has_typo && (be16s(*os2, 68) != 0 || be16s(*os2, 70) != 0)) return be16s(*os2, 68);
    if (has_win) return be16(*os2, 74);
    return 0;
}

double Sfnt::descender() const {
    auto os2 = table(tag("OS/2"));
    auto hhea = table(tag("hhea"));
    bool has_typo = os2 && os2->size() >= 72;
    bool has_win = os2 && os2->size() >= 78;
    if (has_typo && os2->size() >= 64 && (be16(*os2, 62) & 0x80)) return be16s(*os2, 70);
    std::int16_t a = hhea && hhea->size() >= 8 ? be16s(*hhea, 4) : 0;
    std::int16_t d = hhea && hhea->size() >= 8 ? be16s(*hhea, 6) : 0;
    if (a != 0 || d != 0) return d;
    if (has_typo && (be16s(*os2, 68) != 0 || be16s(*os2, 70) != 0)) return be16s(*os2, 70);
    if (has_win) return -double(be16(*os2, 76));
    return 0;
}

std::optional<std::int16_t> Sfnt::cap_height() const {
    auto os2 = table(tag("OS/2"));
    if (!os2 || os2->size() < 90 || be16(*os2, 0) < 2) return std::nullopt;
    return be16s(*os2, 88);
}

double Sfnt::italic_angle() const {
    auto post = table(tag("post"));
    if (!post || post->size() < 8) return 0;
    return static_cast<std::int32_t>(be32(*post, 4)) / 65536.0;
}

std::uint16_t Sfnt::os2_fs_type() const {
    auto os2 = table(tag("OS/2"));
    if (!os2 || os2->size() < 78) return 0;
    return be16(*os2, 8);
}

std::vector<NameRecord> Sfnt::names(std::uint16_t name_id) const {
    std::vector<NameRecord> out;
    auto name = table(tag("name"));
    if (!name || name->size() < 6) return out;
    std::size_t count = be16(*name, 2);
    std::size_t storage = be16(*name, 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = 6 + 12 * i;
        if (rec + 12 > name->size()) break;
        if (be16(*name, rec + 6) != name_id) continue;
        NameRecord r;
        r.platform = be16(*name, rec);
        r.encoding = be16(*name, rec + 2);
        r.language = be16(*name, rec + 4);
        r.name_id = name_id;
        std::size_t len = be16(*name, rec + 8);
        std::size_t off = storage + be16(*name, rec + 10);
        if (off > name->size() || name->size() - off < len) continue;
        auto raw = name->subspan(off, len);
        std::optional<std::string> text;
        if (r.platform == 0 || (r.platform == 3 && (r.encoding == 0 || r.encoding == 1 || r.encoding == 10))) {
            text = utf16be_text(raw);
            if (r.platform == 3) r.language_tag = windows_language_tag(r.language);
        } else if (r.platform == 1 && r.encoding == 0) {
            text = mac_roman_text(raw);
            r.language_tag = r.language == 0 ? "en" : "x-mac-" + std::to_string(r.language);
        }
        if (!text) continue;
        r.text = std::move(*text);
        out.push_back(std::move(r));
    }
    return out;
}

UnicodeCmap Sfnt::unicode_cmap() const {
    auto cmap = table(tag("cmap"));
    if (!cmap || cmap->size() < 4) return {};
    std::size_t count = be16(*cmap, 2);
    int best_rank = 100;
    base::ByteView best;
    std::uint16_t best_format = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = 4 + 8 * i;
        if (rec + 8 > cmap->size()) break;
        std::uint16_t platform = be16(*cmap, rec);
        std::uint16_t encoding = be16(*cmap, rec + 2);
        std::uint32_t offset = be32(*cmap, rec + 4);
        int rank;
        if (platform == 3 && encoding == 10) rank = 0;
        else if (platform == 0 && encoding == 6) rank = 1;
        else if (platform == 0 && encoding == 4) rank = 2;
        else if (platform == 3 && encoding == 1) rank = 3;
        else if (platform == 0 && encoding <= 3) rank = 4 + (3 - encoding);
        else continue;
        if (rank >= best_rank || offset + std::uint64_t(4) > cmap->size()) continue;
        auto rest = cmap->subspan(offset);
        std::uint16_t format = be16(rest, 0);
        std::uint64_t length;
        switch (format) {
            case 0:
            case 4:
            case 6: length = be16(rest, 2); break;
            case 12:
            case 13:
                if (rest.size() < 8) continue;
                length = be32(rest, 4);
                break;
            default: continue;
        }
        if (length > rest.size()) length = rest.size();
        best_rank = rank;
        best = rest.first(static_cast<std::size_t>(length));
        best_format = format;
    }
    if (best_format == 0xFFFF) return {};
    return UnicodeCmap(best, best_format);
}

std::uint32_t format4_glyph(base::ByteView s, std::size_t seg2, std::size_t i, std::uint32_t c) {
    std::uint32_t start = be16(s, 16 + seg2 + 2 * i);
    std::uint16_t delta = be16(s, 16 + 2 * seg2 + 2 * i);
    std::size_t range_pos = 16 + 3 * seg2 + 2 * i;
    std::uint16_t range = be16(s, range_pos);
    if (range == 0) return (c + delta) & 0xFFFF;
    std::size_t at = range_pos + range + 2 * std::size_t(c - start);
    if (at + 2 > s.size()) return 0;
    std::uint32_t g = be16(s, at);
    return g == 0 ? 0 : (g + delta) & 0xFFFF;
}

std::uint32_t UnicodeCmap::lookup(char32_t c) const {
    const auto& s = sub_;
    switch (format_) {
        case 0: return c < 256 && 6 + c < s.size() ? s[6 + c] : 0;
        case 4: {
            if (c > 0xFFFF) return 0;
            std::size_t seg2 = be16(s, 6);
            std::size_t segs = seg2 / 2;
            if (s.size() < 16 + 4 * seg2) return 0;
            // Segments are sorted by their end codes: the first whose end is at
            // or above c is the only one that can hold it.
            std::size_t lo = 0, hi = segs;
            while (lo < hi) {
                std::size_t mid = lo + (hi - lo) / 2;
                if (be16(s, 14 + 2 * mid) < c) lo = mid + 1;
                else hi = mid;
            }
            if (lo == segs) return 0;
            std::uint32_t start = be16(s, 16 + seg2 + 2 * lo);
            if (c < start) return 0;
            return format4_glyph(s, seg2, lo, c);
        }
        case 6: {
            std::uint32_t first = be16(s, 6);
            std::uint32_t count = be16(s, 8);
            if (c < first || c - first >= count) return 0;
            return be16(s, 10 + 2 * (c - first));
        }
        case 12:
        case 13: {
            std::uint64_t groups = be32(s, 12);
            std::uint64_t fit = s.size() >= 16 ? (s.size() - 16) / 12 : 0;
            if (groups > fit) groups = fit;
            // Groups are sorted by their start codes: the last that starts at or
            // below c is the only one that can hold it.
            std::uint64_t lo = 0, hi = groups;
            while (lo < hi) {
                std::uint64_t mid = lo + (hi - lo) / 2;
                if (be32(s, 16 + 12 * mid) <= c) lo = mid + 1;
                else hi = mid;
            }
            if (lo == 0) return 0;
            std::size_t at = 16 + 12 * (lo - 1);
            std::uint32_t start = be32(s, at);
            std::uint32_t end = be32(s, at + 4);
            if (c < start || c > end) return 0;
            std::uint64_t g = format_ == 12 ? std::uint64_t(be32(s, at + 8)) + (c - start) : be32(s, at + 8);
            return g > 0xFFFFFFFFu ? 0 : std::uint32_t(g);
        }
        default: return 0;
    }
}

bool cff_header_readable(base::ByteView cff) {
    if (cff.size() < 4) return false;
    if (cff[0] != 1) return false;
    std::size_t header_size = cff[2];
    if (header_size < 4 || header_size > cff.size()) return false;
    auto after_names = skip_cff_index(cff, header_size);
    if (!after_names) return false;
    auto after_top = skip_cff_index(cff, *after_names);
    return after_top.has_value();
}

}  // namespace zantorel::fonts::detail
