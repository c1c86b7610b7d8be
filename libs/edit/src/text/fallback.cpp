// Fallback Type 3 fonts for edited text, drawn from the outlines of built-in faces.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../lib/objects.hpp"
#include "../lib/type3.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/edit/text_walk.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/outlines.hpp"
#include "zantorel/fonts/type0.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

std::string code_point(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

bool is_hebrew(char32_t c) { return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F); }

bool is_hebrew_point(char32_t c) {
    return (c >= 0x0591 && c <= 0x05BD) || c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 || c == 0x05C5 ||
           c == 0x05C7 || c == 0xFB1E;
}

// Greek, Cyrillic and Greek Extended letters get their ink width as advance.
bool is_narrowed(char32_t c) { return (c >= 0x0370 && c <= 0x052F) || (c >= 0x1F00 && c <= 0x1FFF); }

void append_line(std::string& out, std::initializer_list<double> numbers, std::string_view op) {
    for (double n : numbers) {
        out += format_edit_number(n);
        out += ' ';
    }
    out += op;
    out += '\n';
}

std::vector<char32_t> distinct_chars(std::string_view text) {
    std::vector<char32_t> out;
    base::for_each_utf8(text, [&](char32_t c) {
        if (std::ranges::find(out, c) == out.end()) out.push_back(c);
    });
    return out;
}

bool face_has_all(const fonts::BuiltinFont& face, std::span<const char32_t> chars) {
    return std::ranges::all_of(chars, [&](char32_t c) { return fonts::builtin_char_outline(face, c).has_value(); });
}

const char* kHebrewMissing =
    "this text needs Zantorel's Hebrew fallback font (Noto Sans Hebrew), which this build doesn't include (to build "
    "it in, set TAVRIN_FONTS_DIR to a tavrin-fonts checkout that has it)";

std::string free_resource_name(const Dictionary& fonts, std::string_view prefix) {
    std::string name(prefix);
    for (std::uint64_t n = 1; fonts.contains_key(name); ++n) name = std::string(prefix) + std::to_string(n);
    return name;
}

struct Glyph {
    char32_t c = 0;
    GlyphProcedure procedure;
};

// Stores one Type 3 font for the glyphs (codes 1 on) and returns its dictionary.
EditResult<Dictionary> store_fallback_font(cos::Document& document, std::span<const Glyph> glyphs,
                                           const fonts::BuiltinFont& primary, bool hebrew) {
    Dictionary char_procs;
    cos::Array differences{Object::from_i64(1)};
    cos::Array widths;
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const std::string code = detail::hex_byte(i + 1);
        Dictionary dict;
        dict.set("Length", Object::from_i64(static_cast<std::int64_t>(glyphs[i].procedure.text.size())));
        auto stream = detail::add_new_object(document, Object::stream(cos::Stream::make(std::move(dict), glyphs[i].procedure.text)));
        if (!stream) return std::unexpected(stream.error());
        char_procs.set("g" + code, Object::reference(*stream));
        differences.push_back(Object::name("g" + code));
        widths.push_back(Object::real(std::round(glyphs[i].procedure.advance * 1000)));
        std::string character;
        base::append_utf8(character, glyphs[i].c);
        entries.push_back("<" + code + "> <" + fonts::utf16_hex(character) + ">\n");
    }
    const std::string cmap = detail::to_unicode_cmap(entries, kFallbackCodeLimit);
    Dictionary cmap_dict;
    cmap_dict.set("Length", Object::from_i64(static_cast<std::int64_t>(cmap.size())));
    auto to_unicode = detail::add_new_object(document, Object::stream(cos::Stream::make(std::move(cmap_dict), cmap)));
    if (!to_unicode) return std::unexpected(to_unicode.error());
    const std::int64_t flags = primary.family.find("Mincho") != std::string::npos ? 6 : 4;
    const std::string font_name = remove_char(primary.family + "-" + primary.style, U' ');
    auto descriptor =
        detail::add_new_object(document, Object::from_dictionary(detail::type3_descriptor(font_name, primary.family, flags)));
    if (!descriptor) return std::unexpected(descriptor.error());
    return detail::type3_font_dictionary(
        {std::string(hebrew ? "ZTHebrew" : "ZTJapanese"), *descriptor,
         Object::array({Object::from_i64(0), Object::from_i64(-300), Object::from_i64(1000), Object::from_i64(1000)}),
         glyphs.size(), std::move(widths), std::move(differences), std::move(char_procs), *to_unicode});
}

}  // namespace

const FallbackFaces& builtin_fallback_faces() {
    static const FallbackFaces faces = [] {
        FallbackFaces out;
        out.japanese = fonts::table::with_script(fonts::builtin_font_table(), "Jpan");
        std::ranges::stable_partition(out.japanese, [](const fonts::BuiltinFont& f) { return f.style == "Regular"; });
        const std::vector<fonts::BuiltinFont> hebrew = fonts::builtin_hebrew_fonts();
        if (!hebrew.empty()) out.hebrew = hebrew.front();
        return out;
    }();
    return faces;
}

EditError japanese_fallback_missing() {
    return EditError::message_text(
        "this text needs Zantorel's Japanese fallback font, which this build doesn't include (official releases do; to "
        "build it in, set TAVRIN_FONTS_DIR to a tavrin-fonts checkout)");
}

EditResult<GlyphProcedure> fallback_glyph_procedure(const fonts::BuiltinFont& face, char32_t c) {
    auto outline = fonts::builtin_char_outline(face, c);
    if (!outline) {
        if (outline.error() == fonts::OutlineFailure::TooComplex)
            return edit_failure("the " + face.family + " fallback glyph " + code_point(c) + " is too complex");
        return edit_failure("the " + face.family + " fallback font has no glyph for " + code_point(c));
    }
    const bool drawn = !outline->paths.empty();
    double advance = outline->advance, shift = 0;
    const double ink = outline->max_x - outline->min_x;
    if (is_narrowed(c) && drawn && ink > 0 && ink < advance) {
        advance = ink + 0.1;
        shift = 0.05 - outline->min_x;
    }
    GlyphProcedure out;
    out.advance = advance;
    if (drawn)
        append_line(out.text,
                    {advance * 1000, 0, std::floor((outline->min_x + shift) * 1000), std::floor(outline->min_y * 1000),
                     std::ceil((outline->max_x + shift) * 1000), std::ceil(outline->max_y * 1000)},
                    "d1");
    else
        append_line(out.text, {advance * 1000, 0, 0, 0, 0, 0}, "d1");
    for (const fonts::OutlineContour& contour : outline->paths) {
        if (contour.empty()) continue;
        for (std::size_t i = 0; i < contour.size(); ++i)
            append_line(out.text, {(contour[i].x + shift) * 1000, contour[i].y * 1000}, i == 0 ? "m" : "l");
        out.text += "h\n";
    }
    out.text += "f\n";
    return out;
}

EditResult<FallbackFonts> build_fallback_fonts(cos::Document& document, Dictionary& font_dictionary,
                                               std::string_view text, bool, bool, std::size_t code_limit,
                                               const FallbackFaces& faces) {
    const std::size_t limit = std::clamp<std::size_t>(code_limit, 1, kFallbackCodeLimit);
    std::vector<fonts::BuiltinFont> candidates = faces.japanese;
    bool hebrew = false;
    bool any_hebrew = false, any_point = false;
    base::for_each_utf8(text, [&](char32_t c) {
        any_hebrew = any_hebrew || is_hebrew(c);
        any_point = any_point || is_hebrew_point(c);
    });
    if (any_hebrew) {
        if (any_point)
            return edit_failure("Hebrew points (niqqud) can't be written into a PDF yet; type the text without them");
        if (!faces.hebrew) return edit_failure(kHebrewMissing);
        candidates.insert(candidates.begin(), *faces.hebrew);
        hebrew = true;
    }
    const std::vector<char32_t> chars = distinct_chars(text);
    if (chars.empty()) return edit_failure("replacement text is empty");
    if (candidates.empty()) return std::unexpected(japanese_fallback_missing());
    std::size_t primary = 0;
    if (!hebrew) {
        const auto full = std::ranges::find_if(candidates, [&](const auto& face) { return face_has_all(face, chars); });
        if (full != candidates.end()) primary = static_cast<std::size_t>(full - candidates.begin());
    }

    // The characters no face draws are named; a character the primary face lacks is drawn
    // with the first other face that has it.
    std::vector<char32_t> undrawn;
    for (char32_t c : chars)
        if (std::ranges::none_of(candidates, [&](const fonts::BuiltinFont& face) {
                const auto outline = fonts::builtin_char_outline(face, c);
                return outline || outline.error() == fonts::OutlineFailure::TooComplex;
            }))
            undrawn.push_back(c);
    if (!undrawn.empty()) {
        std::string names, listed;
        for (const fonts::BuiltinFont& face : candidates)
            if (names.find(face.family) == std::string::npos) names += (names.empty() ? "" : ", ") + face.family;
        for (char32_t c : undrawn) {
            listed += listed.empty() ? "" : ", ";
            listed += code_point(c);
            if (c >= 0x20) {
                listed += " \u201C";
                base::append_utf8(listed, c);
                listed += "\u201D";
            }
        }
        return edit_failure("no fallback face (" + names + ") draws " + listed);
    }
    std::vector<Glyph> glyphs;
    glyphs.reserve(chars.size());
    for (char32_t c : chars) {
        auto procedure = fallback_glyph_procedure(candidates[primary], c);
        for (std::size_t other = 0; !procedure && other < candidates.size(); ++other)
            if (other != primary)
                if (auto found = fallback_glyph_procedure(candidates[other], c)) procedure = std::move(found);
        if (!procedure) return std::unexpected(procedure.error());
        glyphs.push_back({c, std::move(*procedure)});
    }

    FallbackFonts out;
    out.family = candidates[primary].family;
    for (std::size_t first = 0; first < glyphs.size(); first += limit) {
        const std::span<const Glyph> chunk(glyphs.data() + first, std::min(limit, glyphs.size() - first));
        auto font = store_fallback_font(document, chunk, candidates[primary], hebrew);
        if (!font) return std::unexpected(font.error());
        std::string name = free_resource_name(font_dictionary, hebrew ? "ZTHe" : "ZTJp");
        font_dictionary.set(name, Object::from_dictionary(std::move(*font)));
        const std::size_t index = out.resources.size();
        out.resources.push_back(std::move(name));
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            out.advances.emplace_back(chunk[k].c, chunk[k].procedure.advance);
            out.codes[chunk[k].c] = {index, static_cast<std::uint8_t>(k + 1)};
        }
    }
    return out;
}

std::optional<std::vector<FontPiece>> split_into_fallback_runs(const FallbackFonts& fonts, std::string_view text) {
    std::vector<FontPiece> pieces;
    std::optional<std::size_t> current;
    bool missing = false;
    base::for_each_utf8(text, [&](char32_t c) {
        if (missing) return;
        auto it = fonts.codes.find(c);
        if (it == fonts.codes.end() || it->second.first >= fonts.resources.size()) {
            missing = true;
            return;
        }
        const auto [font, code] = it->second;
        if (current != font) {
            pieces.push_back({fonts.resources[font], {}});
            current = font;
        }
        pieces.back().codes.push_back(code);
    });
    if (missing) return std::nullopt;
    return pieces;
}

}  // namespace zantorel::edit
