#include "zantorel/fonts/admission.hpp"

#include <algorithm>
#include <array>

#include "sfnt.hpp"
#include "utf8_text.hpp"

namespace zantorel::fonts {

namespace {

using detail::Sfnt;
using detail::tag;

constexpr std::array<std::string_view, 5> kExcludedFamilyPrefixes = {
    "sourcehan", "sourceserif", "sourcesans", "notosanscjk", "notoserifcjk"};
constexpr std::array<std::string_view, 6> kLicenceMarkers = {
    "SIL OPEN FONT", "SIL Open Font", "Apache License", "Ubuntu Font Licence", "Bitstream Vera", "MIT License"};

std::unexpected<std::string> refuse(std::string_view message) { return std::unexpected(std::string(message)); }

std::optional<std::string> name_string(const Sfnt& font, std::uint16_t id) {
    auto records = font.names(id);
    const detail::NameRecord* chosen = nullptr;
    for (const auto& r : records)
        if (r.language_tag == "en") {
            chosen = &r;
            break;
        }
    if (!chosen && !records.empty()) chosen = &records.front();
    if (!chosen || chosen->text.empty() || chosen->text.size() > kMaxFontNameBytes) return std::nullopt;
    return chosen->text;
}

std::string joined_names(const Sfnt& font, std::uint16_t id) {
    std::string out;
    for (const auto& r : font.names(id)) out += r.text;
    return out;
}

bool has_script(const BuiltinFont& font, std::string_view script) {
    return std::ranges::find(font.scripts, script) != font.scripts.end();
}

}  // namespace

std::expected<void, std::string> validate_embeddable_font(base::ByteView bytes) {
    if (bytes.size() > kMaxFontFileSize) return refuse("the selected font exceeds 16 MiB");
    auto font = Sfnt::open(bytes);
    if (!font) return refuse("select a standalone TrueType/OpenType font (not a font collection)");
    if (auto fvar = font->table(tag("fvar")); fvar && fvar->size() >= 16)
        return refuse("select a static instance of this variable font before embedding");

    bool outlines = font->has_table(tag("glyf"));
    if (!outlines)
        if (auto cff = font->table(tag("CFF "))) outlines = detail::cff_header_readable(*cff);
    auto head = font->table(tag("head"));
    auto hhea = font->table(tag("hhea"));
    if (!outlines || !head || head->size() < 54 || !hhea || hhea->size() < 36 || !font->has_table(tag("hmtx")))
        return refuse("the selected font has no usable TrueType/CFF outlines and metrics");

    if (auto os2 = font->table(tag("OS/2")); os2 && os2->size() >= 78 && (detail::be16(*os2, 8) & 0x0206) != 0)
        return refuse("this font's embedding permissions prohibit editable outline embedding");

    auto cmap = font->unicode_cmap();
    bool any = false;
    cmap.for_each([&](char32_t, std::uint32_t) {
        any = true;
        return false;
    });
    if (font->units_per_em() == 0 || !any)
        return refuse("the selected font has no Unicode mapping or valid units per em");

    std::size_t count = 0;
    cmap.for_each([&](char32_t, std::uint32_t) { return ++count < kMaxUnicodeMappings + 1; });
    if (count > kMaxUnicodeMappings)
        return refuse("the selected font has too many Unicode mappings for one PDF font");

    std::uint32_t glyphs = font->glyph_count();
    bool outside = false;
    cmap.for_each([&](char32_t, std::uint32_t g) {
        outside = g >= glyphs;
        return !outside;
    });
    if (outside) return refuse("the selected font maps Unicode to a glyph outside its program");
    return {};
}

std::optional<std::string> font_name_string(base::ByteView bytes, std::uint16_t name_id) {
    auto font = Sfnt::open(bytes);
    if (!font) return std::nullopt;
    return name_string(*font, name_id);
}

std::expected<FontNames, std::string> load_embeddable_font(base::ByteView bytes) {
    if (auto ok = validate_embeddable_font(bytes); !ok) return std::unexpected(ok.error());
    auto font = Sfnt::open(bytes);
    if (!font) return refuse("select a standalone TrueType/OpenType font (not a font collection)");
    auto family = name_string(*font, 1);
    if (!family) return refuse("the font has no family name");
    FontNames names;
    names.family = *family;
    if (auto ps = name_string(*font, 6)) {
        names.postscript_name = *ps;
    } else {
        for (char c : *family)
            if (c != ' ') names.postscript_name.push_back(c);
    }
    return names;
}

std::expected<void, std::string> admit_user_font(base::ByteView bytes) {
    auto names = load_embeddable_font(bytes);
    if (!names) return std::unexpected(names.error());
    std::string key = font_name_key(names->family);
    for (auto prefix : kExcludedFamilyPrefixes)
        if (key.starts_with(prefix)) return refuse("this font family is excluded by the project's asset policy");

    auto font = Sfnt::open(bytes);
    if (!font) return refuse("select a standalone TrueType/OpenType font (not a font collection)");
    std::string maker = joined_names(*font, 0) + joined_names(*font, 8);
    for (auto& c : maker)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (maker.find("adobe") != std::string::npos)
        return refuse("Adobe-authored font assets are excluded by the project's asset policy");

    std::string licence = joined_names(*font, 13);
    for (auto marker : kLicenceMarkers)
        if (licence.find(marker) != std::string::npos) return {};
    return refuse(
        "select an openly licensed font whose name table declares its licence (OFL, Apache, Ubuntu, Bitstream Vera "
        "or MIT)");
}

bool font_covers(base::ByteView bytes, std::string_view text) {
    auto font = Sfnt::open(bytes);
    if (!font) return false;
    auto cmap = font->unicode_cmap();
    bool covered = true;
    std::size_t i = 0;
    while (covered && i < text.size()) {
        std::size_t len = 1;
        char32_t c = detail::decode_utf8_at(text, i, len);
        i += len;
        if (c == U'\n' || c == U'\r') continue;
        covered = cmap.present() && cmap.lookup(c) != 0;
    }
    return covered;
}

namespace table {

std::vector<BuiltinFont> with_script(std::span<const BuiltinFont> fonts, std::string_view script) {
    std::vector<BuiltinFont> out;
    for (const auto& f : fonts)
        if (has_script(f, script)) out.push_back(f);
    return out;
}

std::vector<BuiltinFont> cjk(std::span<const BuiltinFont> fonts, bool prefer_simplified_chinese) {
    std::vector<BuiltinFont> out;
    for (const auto& f : fonts)
        if (has_script(f, "Hans") || has_script(f, "Jpan")) out.push_back(f);
    std::string_view preferred = prefer_simplified_chinese ? "Hans" : "Jpan";
    std::ranges::stable_sort(out, [&](const BuiltinFont& a, const BuiltinFont& b) {
        auto rank = [&](const BuiltinFont& f) {
            return (has_script(f, preferred) ? 0 : 2) + (f.family == "BIZ UDPGothic" ? 0 : 1);
        };
        return rank(a) < rank(b);
    });
    return out;
}

}  // namespace table

std::vector<BuiltinFont> builtin_cjk_fonts(bool prefer_simplified_chinese) {
    return table::cjk(builtin_font_table(), prefer_simplified_chinese);
}
std::vector<BuiltinFont> builtin_hans_fonts() { return table::with_script(builtin_font_table(), "Hans"); }
std::vector<BuiltinFont> builtin_arabic_fonts() { return table::with_script(builtin_font_table(), "Arab"); }
std::vector<BuiltinFont> builtin_hebrew_fonts() { return table::with_script(builtin_font_table(), "Hebr"); }
std::vector<BuiltinFont> builtin_thai_fonts() { return table::with_script(builtin_font_table(), "Thai"); }
std::vector<BuiltinFont> builtin_telugu_fonts() { return table::with_script(builtin_font_table(), "Telu"); }

}  // namespace zantorel::fonts
