#include "zantorel/fonts/pdf_font.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "embedded_glyphs.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/encoding.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/type3_glyphs.hpp"

namespace zantorel::fonts {

using cos::Dictionary;
using cos::Document;
using cos::Object;

// Whether a bitmap font's code from 192 up names the same accented letter in TeX's
// 8-bit text encoding (T1, "é" at 233) as in Latin-1, which other readers take such a
// code for: all but the four codes where the two differ (Œ or ×, SS or ß, œ or ÷, ß or ÿ).
static bool latin_letter_code(std::uint32_t code) {
    return code >= 192 && code <= 255 && code != 215 && code != 223 && code != 247 && code != 255;
}

// The code a two-character glyph name stands for when a PostScript converter renames
// the glyphs of a bitmap font after their codes: a capital from "A" counting the code's
// 36s, then the remainder as a digit or capital ("CP" for 97, "H3" for 255).
static std::optional<std::uint32_t> base36_glyph_code(std::string_view name) {
    if (name.size() != 2 || name[0] < 'A' || name[0] > 'Z') return std::nullopt;
    const char c = name[1];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    return std::uint32_t(name[0] - 'A') * 36 + std::uint32_t(digit);
}

// Whether a two-character or a driver's glyph name numbers the code it stands at.
static bool names_its_code(std::string_view name, std::uint32_t code) {
    if (auto named = base36_glyph_code(name)) return *named == code;
    const std::uint32_t base = name.empty() ? 0 : name[0] == 'a' ? 10 : name[0] == 'x' ? 16 : 0;
    if (base == 0 || name.size() > 4 || name.size() < (base == 10 ? 3u : 2u)) return false;
    std::uint32_t number = 0;
    for (char c : name.substr(1)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        number = number * base + std::uint32_t(digit);
    }
    return number == code;
}

std::optional<char32_t> numbered_glyph_char(std::string_view name, std::uint32_t code) {
    const bool printable = (code >= 33 && code <= 126) || latin_letter_code(code);
    if (!printable || !names_its_code(name, code)) return std::nullopt;
    return char32_t(code);
}

// What TeX's 8-bit text encoding draws at the codes other readers take for control
// characters or for other letters: quotes, guillemets, dashes, ligatures and three
// letters of its own.
static std::optional<char32_t> tex_text_encoding_char(std::uint32_t code) {
    static constexpr char32_t kLow[] = {U'\u201A', U'\u2039', U'\u203A', U'\u201C', U'\u201D', U'\u201E',
                                        U'\u00AB', U'\u00BB', U'\u2013', U'\u2014'};
    if (code >= 13 && code <= 22) return kLow[code - 13];
    if (code >= 27 && code <= 31) return char32_t(0xFB00 + (code - 27));
    if (code == 215) return U'\u0152';
    if (code == 247) return U'\u0153';
    if (code == 255) return U'\u00DF';
    return std::nullopt;
}

// The top of a numbered font's small letters without ascenders, the middle one.
static std::optional<double> numbered_x_height(std::span<const NumberedGlyph> glyphs) {
    std::vector<double> tops;
    for (const NumberedGlyph& g : glyphs)
        if (g.box && g.code < 128 && std::string_view("acemnorsuvwxz").find(char(g.code)) != std::string_view::npos &&
            names_its_code(g.name, g.code))
            tops.push_back((*g.box)[3]);
    if (tops.empty()) return std::nullopt;
    std::ranges::nth_element(tops, tops.begin() + std::ptrdiff_t(tops.size() / 2));
    return tops[tops.size() / 2];
}

// Whether a glyph is drawn as a dash: a bar many times wider than high, over the
// baseline and under the x-height.
static bool drawn_as_dash(const NumberedGlyph& g, std::optional<double> x_height) {
    if (!g.box || !x_height) return false;
    const auto& [left, bottom, right, top] = *g.box;
    constexpr double kFlat = 6;
    return right - left > kFlat * (top - bottom) && top > bottom && bottom > 0 && top < *x_height;
}

std::vector<std::pair<std::uint32_t, char32_t>> numbered_glyph_chars(std::span<const NumberedGlyph> glyphs) {
    const bool eight_bit = std::ranges::any_of(
        glyphs, [](const NumberedGlyph& g) { return latin_letter_code(g.code) && names_its_code(g.name, g.code); });
    const std::optional<double> x_height = eight_bit ? std::nullopt : numbered_x_height(glyphs);
    std::vector<std::pair<std::uint32_t, char32_t>> chars;
    for (const NumberedGlyph& g : glyphs) {
        if (!names_its_code(g.name, g.code)) continue;
        const std::optional<char32_t> tex = tex_text_encoding_char(g.code);
        if (tex && (eight_bit || ((g.code == 21 || g.code == 22) && drawn_as_dash(g, x_height))))
            chars.emplace_back(g.code, *tex);
        else if (auto c = numbered_glyph_char(g.name, g.code))
            chars.emplace_back(g.code, *c);
    }
    return chars;
}

namespace {

constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

// Reading helpers: every value is resolved through the document first.
struct Reader {
    const Document& doc;

    cos::ObjectRef get(const Dictionary& dict, std::string_view key) const {
        const Object* value = dict.get(key);
        if (!value) return nullptr;
        return doc.resolve(*value);
    }
    std::optional<double> number(const Dictionary& dict, std::string_view key) const {
        auto value = get(dict, key);
        return value ? value->as_f64() : std::nullopt;
    }
    std::optional<std::string> name(const Dictionary& dict, std::string_view key) const {
        auto value = get(dict, key);
        if (!value) return std::nullopt;
        auto n = value->as_name();
        if (!n) return std::nullopt;
        return std::string(*n);
    }
    // Elements resolved one by one; a non-number counts as 0; any other value is empty.
    std::vector<double> number_array(const Dictionary& dict, std::string_view key) const {
        std::vector<double> out;
        auto value = get(dict, key);
        const cos::Array* array = value ? value->as_array() : nullptr;
        if (!array) return out;
        out.reserve(array->size());
        for (const auto& element : *array) out.push_back(doc.resolve(element)->as_f64().value_or(0.0));
        return out;
    }
    std::optional<Dictionary> dictionary(const Dictionary& dict, std::string_view key) const {
        auto value = get(dict, key);
        if (!value || !value->as_dictionary()) return std::nullopt;
        return *value->as_dictionary();
    }
};

std::uint32_t to_u32_saturating(double v) {
    if (std::isnan(v) || v < 0) return 0;
    if (v > double(kMaxU32)) return kMaxU32;
    return std::uint32_t(v);
}

std::string utf8_clean(std::string_view bytes) { return utf32_to_utf8(utf8_to_utf32(bytes)); }

bool has_subset_tag(std::string_view name) {
    if (name.size() < 7 || name[6] != '+') return false;
    for (int i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (auto w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

void read_w_array(const Reader& r, const Dictionary& descendant, PdfFont& font) {
    auto value = r.get(descendant, "W");
    const cos::Array* array = value ? value->as_array() : nullptr;
    if (!array) return;
    std::vector<cos::ObjectRef> e;
    e.reserve(array->size());
    for (const auto& element : *array) e.push_back(r.doc.resolve(element));
    const std::size_t n = e.size();
    std::size_t i = 0;
    while (i < n) {
        auto first = e[i]->as_f64();
        if (!first || i + 1 == n) break;
        if (const cos::Array* widths = e[i + 1]->as_array()) {
            std::uint64_t c = to_u32_saturating(*first);
            for (std::size_t m = 0; m < widths->size(); ++m) {
                if (c + m > kMaxU32) break;
                if (auto w = r.doc.resolve((*widths)[m])->as_f64()) font.cid_widths[std::uint32_t(c + m)] = *w;
            }
            i += 2;
        } else {
            auto last = e[i + 1]->as_f64();
            if (last && i + 2 < n) {
                if (auto w = e[i + 2]->as_f64())
                    font.width_ranges.push_back(WidthRange{to_u32_saturating(*first), to_u32_saturating(*last), *w});
            }
            i += 3;
        }
    }
}

void read_descriptor_metrics(const Reader& r, const Dictionary& descriptor, bool type3, PdfFont& font) {
    std::uint32_t flags = 0;
    if (auto f = r.number(descriptor, "Flags")) {
        double t = std::trunc(*f);
        std::int64_t v = std::isnan(t) ? 0
                         : t >= 9.2233720368547758e18 ? std::numeric_limits<std::int64_t>::max()
                         : t <= -9.2233720368547758e18 ? std::numeric_limits<std::int64_t>::min()
                                                        : std::int64_t(t);
        if (v >= 0 && v <= std::int64_t(kMaxU32)) flags = std::uint32_t(v);
    }
    const auto angle = r.number(descriptor, "ItalicAngle");
    if ((angle && std::fabs(*angle) > 0.1) || (flags & 64)) font.italic = true;
    // Faces lean by less than 45 degrees; an angle past it is no slant of letters.
    constexpr double kSteepest = 45, kDegrees = 3.14159265358979323846 / 180;
    if (angle && std::fabs(*angle) < kSteepest) font.slant = std::tan(-*angle * kDegrees);
    if (auto weight = r.number(descriptor, "FontWeight"); (weight && *weight >= 600) || (flags & 262144))
        font.bold = true;
    if (!(type3 && !descriptor.contains_key("Ascent"))) {
        double a = r.number(descriptor, "Ascent").value_or(0.0) / 1000.0;
        font.ascent = a > 0.3 ? std::min(a, 1.5) : 0.9;
    }
    if (!(type3 && !descriptor.contains_key("Descent"))) {
        double d = r.number(descriptor, "Descent").value_or(0.0) / 1000.0;
        font.descent = d < -0.05 ? std::max(d, -0.6) : -0.25;
    }
    // A Type 3 font's descriptor counts in its own glyph space; the heights are kept for
    // the others only, and only where they make sense (a capital above the x-height).
    if (type3) return;
    const auto cap = r.number(descriptor, "CapHeight"), x = r.number(descriptor, "XHeight");
    if (cap && x && *x > 0 && *cap > *x && *cap < 1500) {
        font.cap_height = *cap / 1000.0;
        font.x_height = *x / 1000.0;
    }
}

// Embedded Type 1 and CFF programs past this size are not read for their glyphs.
constexpr std::uint64_t kMaxGlyphProgramSize = 16777216;

// The Type 1 or CFF program of a simple font's descriptor, decoded.
std::optional<base::ByteVec> embedded_glyph_program(const Reader& r, const Dictionary& font) {
    const std::string subtype = r.name(font, "Subtype").value_or("Type1");
    if (subtype != "Type1" && subtype != "MMType1") return std::nullopt;
    const std::optional<Dictionary> descriptor = r.dictionary(font, "FontDescriptor");
    if (!descriptor) return std::nullopt;
    for (const char* key : {"FontFile", "FontFile3"}) {
        const cos::ObjectRef file = r.get(*descriptor, key);
        const cos::Stream* stream = file ? file->as_stream() : nullptr;
        if (!stream) continue;
        auto decoded = stream->decoded_data_limited(kMaxGlyphProgramSize);
        if (!decoded || decoded->empty() || decoded->size() > kMaxGlyphProgramSize) return std::nullopt;
        return std::move(*decoded);
    }
    return std::nullopt;
}

// The text of every code of the embedded Type 1 or CFF program's own encoding, by the
// names it gives its glyphs; empty without a readable program.
// Whether a glyph name is TeX's "↦" bar: "mapsto" in the Latin Modern fonts, "mapstochar"
// in the Computer Modern ones.
bool names_mapsto_bar(std::string_view name) { return name == "mapsto" || name == "mapstochar"; }

// The texts of an embedded program's own encoding, and the code it gives the "↦" bar.
struct EmbeddedEncoding {
    std::vector<std::pair<std::uint32_t, std::u32string>> texts;
    std::optional<std::uint32_t> mapsto_bar;
};

EmbeddedEncoding embedded_encoding(const Reader& r, const Dictionary& font) {
    EmbeddedEncoding out;
    const std::optional<base::ByteVec> program = embedded_glyph_program(r, font);
    if (!program) return out;
    const std::optional<detail::FtFace> face = detail::FtFace::open(*program);
    if (!face) return out;
    for (const auto& [code, name] : face->own_encoding_names()) {
        if (auto text = glyph_name_to_unicode(name)) out.texts.emplace_back(code, std::move(*text));
        if (!out.mapsto_bar && names_mapsto_bar(name)) out.mapsto_bar = code;
    }
    return out;
}

// The base of a simple font's encoding when the font names none: an embedded
// program's own encoding (a TeX font's ligatures and quotes sit where
// StandardEncoding has other characters or none), else the default table.
void apply_implicit_base(const Reader& r, const Dictionary& dict, const EncodingTable* table, PdfFont& font) {
    EmbeddedEncoding own = embedded_encoding(r, dict);
    if (own.texts.empty()) {
        if (table) apply_base_encoding(font.unicode, *table);
        return;
    }
    for (auto& [code, text] : own.texts) font.unicode.by_encoding[code] = std::move(text);
    font.mapsto_bar = own.mapsto_bar;
}

// Procedures past this size are not read for the box they declare.
constexpr std::uint64_t kMaxGlyphProcedureSize = 1048576;

// The glyph names a Type 3 font's Differences give its codes.
std::vector<std::pair<std::uint32_t, std::string>> differences_names(const Reader& r, const Dictionary& dict) {
    std::vector<std::pair<std::uint32_t, std::string>> names;
    const std::optional<Dictionary> encoding = r.dictionary(dict, "Encoding");
    const cos::ObjectRef differences = encoding ? r.get(*encoding, "Differences") : nullptr;
    const cos::Array* array = differences ? differences->as_array() : nullptr;
    if (!array) return names;
    std::uint32_t code = 256;
    for (const Object& element : *array) {
        const cos::ObjectRef value = r.doc.resolve(element);
        if (auto number = value->as_integer()) {
            code = *number < 0 || *number > 255 ? 256 : std::uint32_t(*number);
        } else if (auto name = value->as_name()) {
            if (code < 256) names.emplace_back(code, std::string(*name));
            if (code < 256) ++code;
        }
    }
    return names;
}

// The characters a Type 3 font's glyphs named after their codes give the codes that
// have no text by their names. Where a converter renamed every glyph of the font after
// its code in two characters ("CL" for 93), those characters, which the font's
// ToUnicode map may have to give way to (see prefer_encoding_over_name_guesses).
std::vector<std::pair<std::uint32_t, char32_t>> read_numbered_glyph_names(const Reader& r, const Dictionary& dict,
                                                                          UnicodeMap& map) {
    const std::vector<std::pair<std::uint32_t, std::string>> names = differences_names(r, dict);
    const std::optional<Dictionary> procedures = r.dictionary(dict, "CharProcs");
    std::vector<NumberedGlyph> glyphs;
    glyphs.reserve(names.size());
    for (const auto& [code, name] : names) {
        NumberedGlyph glyph{code, name, std::nullopt};
        const cos::ObjectRef procedure = procedures ? r.get(*procedures, name) : nullptr;
        if (const cos::Stream* stream = procedure ? procedure->as_stream() : nullptr)
            if (auto data = stream->decoded_data_limited(kMaxGlyphProcedureSize)) glyph.box = declared_glyph_box(*data);
        glyphs.push_back(glyph);
    }
    std::vector<std::pair<std::uint32_t, char32_t>> chars = numbered_glyph_chars(glyphs);
    for (const auto& [code, ch] : chars)
        if (!map.by_encoding.contains(code)) map.by_encoding[code] = std::u32string(1, ch);
    const bool renamed = !names.empty() && std::ranges::all_of(names, [](const auto& named) {
        return named.second.size() == 2 && names_its_code(named.second, named.first);
    });
    if (!renamed) chars.clear();
    return chars;
}

bool is_control_text(std::u32string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char32_t c) { return c < 0x20 || c == 0x7F; });
}

// A Type 3 font's ToUnicode map that gives a glyph a control character (a converter's
// guess from a glyph name such as "CR" that only numbers the code) names no drawn
// text: the glyph reads as its encoding reads it, where that gives text. Nor does it
// where the converter renamed every glyph after its code (`renamed`, as
// read_numbered_glyph_names gives them) and guessed the text from the new name: randbild's
// "]" at 93, renamed "CL", is no centre line "℄"; such a glyph reads as its code.
void prefer_encoding_over_name_guesses(UnicodeMap& map, std::span<const std::pair<std::uint32_t, char32_t>> renamed) {
    std::vector<std::pair<std::uint32_t, std::u32string>> preferred;
    for (const auto& [code, ch] : renamed)
        if (auto mapped = map.lookup(code); mapped && *mapped != std::u32string_view(&ch, 1))
            preferred.emplace_back(code, std::u32string(1, ch));
    const auto is_renamed = [&](std::uint32_t code) {
        return std::ranges::any_of(renamed, [&](const auto& named) { return named.first == code; });
    };
    for (const auto& [code, text] : map.by_encoding)
        if (auto mapped = map.lookup(code); mapped && *mapped != text && is_control_text(*mapped) && !is_renamed(code))
            preferred.emplace_back(code, text);
    if (preferred.empty()) return;
    for (auto& [code, text] : preferred) map.insert_single(code, std::move(text));
    map.build_index();
}

// A standard font shown without Widths: the codes a Differences array renames take
// the widths of the glyphs they name, not those of the glyphs the font's own
// encoding puts at those codes ("degree" at code 1 of Symbol).
void read_named_widths(std::span<const DifferencesElement> elements, StandardFont standard, PdfFont& font) {
    std::uint32_t code = 0;
    for (const auto& element : elements) {
        if (const auto* value = std::get_if<std::int64_t>(&element)) {
            code = *value < 0 || *value > 255 ? 256 : std::uint32_t(*value);
        } else if (const auto* name = std::get_if<std::string_view>(&element)) {
            if (code < 256) {
                if (const std::uint16_t width = standard_font_glyph_width(standard, *name); width != 0)
                    font.named_widths.insert_or_assign(code, width / 1000.0);
                else
                    font.named_widths.erase(code);
            }
            ++code;
        }
    }
}

// The code a Differences array gives TeX's "↦" bar, the glyph "mapsto" of the Latin Modern
// fonts or "mapstochar" of the Computer Modern ones.
std::optional<std::uint32_t> mapsto_bar_code(std::span<const DifferencesElement> elements) {
    std::uint32_t code = 0;
    for (const auto& element : elements) {
        if (const auto* value = std::get_if<std::int64_t>(&element)) {
            code = *value < 0 || *value > 255 ? 256 : std::uint32_t(*value);
        } else if (const auto* name = std::get_if<std::string_view>(&element)) {
            if (code < 256 && names_mapsto_bar(*name)) return code;
            ++code;
        }
    }
    return std::nullopt;
}

// The font's encoding read into its Unicode map; the characters of a Type 3 font's glyphs
// a converter renamed after their codes, as read_numbered_glyph_names gives them.
std::vector<std::pair<std::uint32_t, char32_t>> read_simple_encoding(const Reader& r, const Dictionary& dict,
                                                                     std::string_view base_font, PdfFont& font) {
    UnicodeMap& map = font.unicode;
    const EncodingTable* table = &standard_encoding_table();
    if (auto index = standard_font_index(base_font);
        index && (index->font == StandardFont::Symbol || index->font == StandardFont::ZapfDingbats))
        table = nullptr;

    auto encoding = r.get(dict, "Encoding");
    const Dictionary* encoding_dict = encoding ? encoding->as_dictionary() : nullptr;
    std::optional<std::string> base_name;
    if (encoding) {
        if (auto n = encoding->as_name()) base_name = std::string(*n);
        else if (encoding_dict) base_name = r.name(*encoding_dict, "BaseEncoding");
    }
    if (base_name) {
        if (const EncodingTable* named = base_encoding_table(*base_name)) table = named;
        else if (*base_name == "MacExpertEncoding") table = nullptr;
        if (table) apply_base_encoding(map, *table);
    } else {
        apply_implicit_base(r, dict, table, font);
    }

    if (!encoding_dict) return {};
    auto differences = r.get(*encoding_dict, "Differences");
    const cos::Array* array = differences ? differences->as_array() : nullptr;
    if (!array) return {};
    std::vector<DifferencesElement> elements;
    elements.reserve(array->size());
    for (const auto& element : *array) {
        if (element.kind() == cos::ObjectKind::Integer)
            elements.emplace_back(*element.as_integer());
        else if (auto n = element.as_name())
            elements.emplace_back(*n);
        else
            elements.emplace_back(DifferencesOther{});
    }
    apply_differences(map, elements);
    if (const std::optional<std::uint32_t> bar = mapsto_bar_code(elements)) font.mapsto_bar = bar;
    std::vector<std::pair<std::uint32_t, char32_t>> renamed;
    if (r.name(dict, "Subtype") == "Type3") renamed = read_numbered_glyph_names(r, dict, map);
    if (font.standard_font) read_named_widths(elements, *font.standard_font, font);
    return renamed;
}

// A Type 3 font whose glyph space is not a thousandth of an em (a bitmap font drawn in
// device pixels, its FontMatrix one unit a pixel): its em in text space for a font size
// of 1, measured by the heights its glyph procedures declare for the letters and figures
// it draws, and the height its glyphs span, from the same boxes rather than a FontBBox
// that may be any size. A font whose em measures within a factor of two of 1 is left
// as its matrix gives it.
void read_type3_glyph_heights(const Reader& r, const Dictionary& dict, double matrix_d, PdfFont& font) {
    const std::optional<Dictionary> procedures = r.dictionary(dict, "CharProcs");
    if (!procedures || matrix_d == 0) return;
    std::vector<DeclaredGlyph> glyphs;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const auto& [code, name] : differences_names(r, dict)) {
        const cos::ObjectRef procedure = r.get(*procedures, name);
        const cos::Stream* stream = procedure ? procedure->as_stream() : nullptr;
        if (!stream) continue;
        auto data = stream->decoded_data_limited(kMaxGlyphProcedureSize);
        if (!data) continue;
        const std::optional<std::array<double, 4>> box = declared_glyph_box(*data);
        if (!box || !((*box)[3] > (*box)[1])) continue;
        low = std::min({low, (*box)[1] * matrix_d, (*box)[3] * matrix_d});
        high = std::max({high, (*box)[1] * matrix_d, (*box)[3] * matrix_d});
        const std::optional<std::u32string> text = font.code_text(code);
        glyphs.push_back({*box, text && text->size() == 1 ? (*text)[0] : char32_t{0}});
    }
    const std::optional<double> em = measured_type3_em(glyphs, matrix_d);
    if (!em) return;
    font.em = *em;
    font.ascent = high;
    font.descent = low;
}

bool is_indic_char(char32_t ch) { return ch >= 0x0900 && ch <= 0x0D7F; }

bool has_indic_text(const UnicodeMap& map) {
    for (const auto& [code, entry] : map.singles)
        if (std::any_of(entry.text.begin(), entry.text.end(), is_indic_char)) return true;
    for (const auto& [code, text] : map.by_encoding)
        if (std::any_of(text.begin(), text.end(), is_indic_char)) return true;
    for (const auto& run : map.runs)
        if (std::any_of(run.units.begin(), run.units.end(), [](std::uint16_t u) { return is_indic_char(u); }))
            return true;
    return false;
}

// Whether a code's text of several characters names a glyph that draws them together
// where the font draws none of them alone: Ghostscript's copies of TeX's faces read their
// ligatures as two CJK characters ("\u6600\u6900" for fi), and that glyph writes them again.
bool drawn_only_together(const PdfFont& font, std::u32string_view text) {
    return text.size() >= 2 && std::ranges::none_of(text, [&](char32_t ch) {
               return ch <= U' ' || font.reverse.contains(ch);
           });
}

// The ligature glyphs of a font (`PdfFont::ligatures`): codes whose text is a ligature
// character or its letters, through the encoding, ToUnicode entries or ToUnicode ranges,
// and codes whose text of several characters the font draws only with them.
void find_ligature_codes(PdfFont& font) {
    font.ligatures.clear();
    auto offer = [&font](std::uint32_t code, const std::u32string& text) {
        std::u32string letters = ligatures_as_letters(text);
        if (!is_ligature_letters(letters) && !drawn_only_together(font, letters)) return;
        if (!font.code_draws_letters(code, letters)) return;
        auto [it, inserted] = font.ligatures.try_emplace(std::move(letters), code);
        if (!inserted && code < it->second) it->second = code;
    };
    for (const auto& [code, entry] : font.unicode.singles) offer(code, entry.text);
    for (const auto& [code, text] : font.unicode.by_encoding) offer(code, text);
    for (char32_t ch = 0xFB00; ch <= 0xFB06; ++ch)
        for (const auto& run : font.unicode.runs)
            if (auto code = run.code_for_char(ch, font)) offer(*code, std::u32string(1, ch));
    // A range of one code whose text is several characters, as Ghostscript writes them.
    for (const auto& run : font.unicode.runs)
        if (run.units.size() >= 2 && run.first_code == run.last_code)
            if (auto text = font.unicode.lookup(run.first_code)) offer(run.first_code, *text);
}

// The codes that draw each character alone (`PdfFont::reverse`) and each ligature's
// letters, through the encoding and ToUnicode entries, of the codes that have a glyph.
void find_codes_of_characters(PdfFont& font) {
    font.reverse.clear();
    auto offer = [&font](std::uint32_t code, const std::u32string& text) {
        if (text.size() != 1 || !font.code_draws_char(code, text[0])) return;
        auto [it, inserted] = font.reverse.try_emplace(text[0], code);
        if (!inserted && code < it->second) it->second = code;
    };
    for (const auto& [code, entry] : font.unicode.singles) offer(code, entry.text);
    for (const auto& [code, text] : font.unicode.by_encoding) offer(code, text);
    find_ligature_codes(font);
}

}  // namespace

PdfFont PdfFont::helvetica() {
    PdfFont font;
    for (std::uint32_t c = 32; c <= 126; ++c) {
        font.unicode.by_encoding[c] = std::u32string(1, char32_t(c));
        font.reverse[char32_t(c)] = c;
    }
    font.name = "Helvetica";
    return font;
}

PdfFont PdfFont::load(const Document& document, const Dictionary& dict) {
    const Reader r{document};
    PdfFont font = helvetica();
    font.standard_font.reset();

    const std::string subtype = r.name(dict, "Subtype").value_or("Type1");
    const bool type3 = subtype == "Type3";
    const std::optional<std::string> base_font = r.name(dict, "BaseFont");
    std::optional<Dictionary> descriptor;

    if (subtype != "Type0") {
        if (auto first = r.number(dict, "FirstChar")) font.first_char = to_u32_saturating(*first);
        font.widths = r.number_array(dict, "Widths");
        descriptor = r.dictionary(dict, "FontDescriptor");
        font.default_width = descriptor ? r.number(*descriptor, "MissingWidth").value_or(0.0) : 0.0;
        if (type3) {
            auto matrix = r.number_array(dict, "FontMatrix");
            if (matrix.size() == 6) {
                font.scale = matrix[0];
                font.turned_over = matrix[3] < 0;
                auto bbox = r.number_array(dict, "FontBBox");
                const double d = matrix[3];
                if (bbox.size() == 4 && d != 0) {
                    // A matrix that turns glyph space upside down puts the top of the box below the baseline.
                    double ascent = std::max(bbox[1] * d, bbox[3] * d);
                    font.ascent = ascent > 0.5 ? ascent : 0.5;
                    double descent = std::min(bbox[1] * d, bbox[3] * d);
                    font.descent = descent < -0.1 ? descent : -0.1;
                }
            }
        } else if (font.widths.empty()) {
            auto index = standard_font_index(base_font.value_or(""));
            font.standard_font = index ? index->font : StandardFont::Helvetica;
        }
    } else {
        font.is_cid = true;
        font.default_width = 1000;
        font.code_space.kind = CodeSpace::Kind::TwoByte;
        if (auto encoding = r.get(dict, "Encoding"); encoding && encoding->as_stream()) {
            if (auto data = encoding->as_stream()->decoded_data()) {
                EncodingCmap cmap = read_encoding_cmap(*data);
                if (!cmap.codespace_ranges.empty()) {
                    font.code_space.kind = CodeSpace::Kind::Ranges;
                    font.code_space.ranges = std::move(cmap.codespace_ranges);
                    std::stable_sort(font.code_space.ranges.begin(), font.code_space.ranges.end(),
                                     [](const CodespaceRange& a, const CodespaceRange& b) {
                                         return a.byte_count < b.byte_count;
                                     });
                }
                font.cid_ranges = std::move(cmap.cid_ranges);
            }
        }
        Dictionary descendant;
        if (auto fonts = r.get(dict, "DescendantFonts"); fonts && fonts->as_array() && !fonts->as_array()->empty()) {
            auto first = document.resolve(fonts->as_array()->front());
            if (first->as_dictionary()) descendant = *first->as_dictionary();
        }
        if (auto dw = r.number(descendant, "DW")) font.default_width = *dw;
        read_w_array(r, descendant, font);
        descriptor = r.dictionary(descendant, "FontDescriptor");
    }

    if (descriptor) read_descriptor_metrics(r, *descriptor, type3, font);

    if (base_font)
        font.name = utf8_clean(*base_font);
    else if (type3 && descriptor)
        font.name = utf8_clean(r.name(*descriptor, "FontName").value_or(""));
    else
        font.name.clear();

    // Name flags.
    font.subset = font.name.size() >= 8 && has_subset_tag(font.name);
    {
        auto plus = font.name.find('+');
        std::string key = ascii_lower(plus == std::string::npos ? font.name : font.name.substr(plus + 1));
        if (contains_any(key, {"bold", "black", "heavy", "semibold", "demi"})) font.bold = true;
        if (contains_any(key, {"italic", "oblique", "slanted"})) font.italic = true;
    }

    switch (font.code_space.kind) {
        case CodeSpace::Kind::OneByte: font.code_length = 1; break;
        case CodeSpace::Kind::TwoByte: font.code_length = 2; break;
        case CodeSpace::Kind::Ranges: font.code_length = font.code_space.ranges.back().byte_count; break;
    }

    // The Unicode map and the character-to-code map.
    font.unicode = UnicodeMap{};
    font.named_widths.clear();
    std::vector<std::pair<std::uint32_t, char32_t>> renamed;
    if (!font.is_cid) renamed = read_simple_encoding(r, dict, base_font.value_or(""), font);
    if (auto to_unicode = r.get(dict, "ToUnicode"); to_unicode && to_unicode->as_stream()) {
        if (auto data = to_unicode->as_stream()->decoded_data()) read_to_unicode_cmap(*data, font.unicode);
    }
    font.unicode.build_index();
    if (type3) prefer_encoding_over_name_guesses(font.unicode, renamed);
    if (type3)
        if (auto matrix = r.number_array(dict, "FontMatrix"); matrix.size() == 6)
            read_type3_glyph_heights(r, dict, matrix[3], font);

    find_codes_of_characters(font);

    // Legacy Indic fonts.
    {
        std::string_view key = font.name;
        if (has_subset_tag(key)) key.remove_prefix(7);
        std::string lower = ascii_lower(key);
        bool candidate = contains_any(lower, {"kruti", "devlys", "chanakya", "shusha", "shivaji", "walkman", "akruti"}) ||
                         lower.starts_with("aps-") || lower.starts_with("dv-");
        font.legacy_indic = candidate && has_indic_text(font.unicode);
    }
    return font;
}

std::vector<CharCode> PdfFont::split_codes(base::ByteView bytes) const {
    std::vector<CharCode> out;
    const std::size_t n = bytes.size();
    out.reserve(code_space.kind == CodeSpace::Kind::TwoByte ? (n + 1) / 2 : n);
    std::size_t p = 0;
    while (p < n) {
        std::uint64_t k = 1;
        if (code_space.kind == CodeSpace::Kind::TwoByte) {
            k = 2;
        } else if (code_space.kind == CodeSpace::Kind::Ranges && !code_space.ranges.empty()) {
            k = code_space.ranges.front().byte_count;
            for (const auto& range : code_space.ranges) {
                if (range.byte_count <= n - p && range.contains(bytes.subspan(p, range.byte_count))) {
                    k = range.byte_count;
                    break;
                }
            }
        }
        std::size_t take = std::size_t(std::max<std::uint64_t>(1, std::min<std::uint64_t>(k, n - p)));
        out.push_back(CharCode{cmap_code_value(bytes.subspan(p, take)), take});
        p += take;
    }
    return out;
}

std::uint32_t PdfFont::cid_of(std::uint32_t code) const {
    if (!is_cid || cid_ranges.empty()) return code;
    for (const auto& range : cid_ranges)
        if (range.contains(code)) return range.cid_of(code);
    return 0;
}

double PdfFont::code_width(std::uint32_t code) const {
    if (is_cid) {
        const std::uint32_t cid = cid_of(code);
        if (auto it = cid_widths.find(cid); it != cid_widths.end()) return it->second * scale;
        for (const auto& range : width_ranges)
            if (range.first_cid <= cid && cid <= range.last_cid) return range.width * scale;
        return default_width * scale;
    }
    if (code >= first_char && std::uint64_t(code) - first_char < widths.size()) return widths[code - first_char] * scale;
    if (const auto named = named_widths.find(code); named != named_widths.end()) return named->second;
    if (standard_font && code < 256) {
        if (std::uint16_t w = standard_font_code_width(*standard_font, std::uint8_t(code)); w != 0) return w / 1000.0;
    }
    return default_width * scale;
}

std::optional<std::u32string> PdfFont::code_text(std::uint32_t code) const {
    auto text = unicode.lookup(code);
    if (!text) return std::nullopt;
    return ligatures_as_letters(std::move(*text));
}

std::u32string PdfFont::decode_text_u32(base::ByteView bytes) const {
    std::u32string text;
    for (const auto& c : split_codes(bytes))
        if (auto t = code_text(c.code)) text += *t;
    return text;
}

std::string PdfFont::decode_text(base::ByteView bytes) const { return utf32_to_utf8(decode_text_u32(bytes)); }

bool PdfFont::code_draws_char(std::uint32_t code, char32_t ch) const {
    auto text = unicode.lookup(code);
    return text && text->size() == 1 && (*text)[0] == ch && has_glyph(code);
}

bool PdfFont::code_draws_letters(std::uint32_t code, std::u32string_view letters) const {
    auto text = code_text(code);
    return text && *text == letters && has_glyph(code);
}

bool PdfFont::has_glyph(std::uint32_t code) const {
    if (is_cid) {
        const std::uint32_t cid = cid_of(code);
        if (cid_widths.contains(cid)) return true;
        for (const auto& range : width_ranges)
            if (range.first_cid <= cid && cid <= range.last_cid) return true;
        if (drawn_cids) return cid != 0 && drawn_cids->contains(cid);
        return !subset;
    }
    if (drawn_codes && (code > 255 || !drawn_codes->test(code))) return false;
    if (code >= first_char && std::uint64_t(code) - first_char < widths.size())
        return widths[code - first_char] > 0 || code == 32;
    if (!widths.empty()) return false;
    return !subset;
}

// The heights of the capitals, the small letters and the letters rising above them, from
// the tops of the program's own "H", "x" and "h": letters without overshoot, standing as
// high as the face's design heights (TeX's metrics give "H" and "h" those heights, and
// its x-height is the "x"'s). Where the program lacks one the descriptor's value stays.
// The tops of its small letters are kept too, each as its program draws it.
namespace {

void read_letter_heights(const detail::EmbeddedGlyphs& glyphs, PdfFont& font) {
    const detail::FtFace& face = glyphs.face();
    const double units = face.units_per_em();
    if (!(units > 0)) return;
    const auto top_of = [&](std::string_view name) -> std::optional<double> {
        const std::uint32_t glyph = face.named_glyph(name);
        const auto top = glyph ? face.outline_top(glyph) : std::nullopt;
        if (!top || *top <= 0) return std::nullopt;
        return *top / units;
    };
    const auto cap = top_of("H"), x = top_of("x");
    if (cap) font.cap_height = cap;
    if (x) font.x_height = x;
    font.ascender_height = top_of("h");
    for (char32_t c = U'a'; c <= U'z'; ++c)
        if (const auto top = top_of(std::string(1, static_cast<char>(c)))) font.small_letter_tops[c] = *top;
    if (const auto top = top_of("dotlessi")) font.small_letter_tops[U'\u0131'] = *top;
    if (const auto top = top_of("dotlessj")) font.small_letter_tops[U'\u0237'] = *top;
    else if (const auto uni = top_of("uni0237")) font.small_letter_tops[U'\u0237'] = *uni;
    if (!font.cap_height || !font.x_height || !(*font.cap_height > *font.x_height) || *font.cap_height > 1.5) {
        font.cap_height.reset();
        font.x_height.reset();
    }
}

}  // namespace

std::optional<GlyphBoxes> GlyphBoxes::open(const cos::Document& document, const cos::Dictionary& font_dictionary) {
    std::optional<detail::EmbeddedGlyphs> glyphs = detail::EmbeddedGlyphs::open(document, font_dictionary);
    if (!glyphs || !(glyphs->face().units_per_em() > 0)) return std::nullopt;
    GlyphBoxes boxes;
    boxes.glyphs_ = std::make_shared<const detail::EmbeddedGlyphs>(std::move(*glyphs));
    return boxes;
}

std::optional<geom::Rect> GlyphBoxes::box(std::uint32_t code, const PdfFont& font) const {
    const std::uint32_t glyph = glyphs_->glyph_of_code(code, font);
    if (glyph == 0) return std::nullopt;
    const std::optional<geom::Rect> units = glyphs_->face().outline_box(glyphs_->face_index(glyph));
    if (!units) return std::nullopt;
    const double em = glyphs_->face().units_per_em();
    return geom::Rect{units->x0 / em, units->y0 / em, units->x1 / em, units->y1 / em};
}

void limit_to_embedded_glyphs(const cos::Document& document, const cos::Dictionary& font_dictionary, PdfFont& font) {
    const std::optional<detail::EmbeddedGlyphs> glyphs = detail::EmbeddedGlyphs::open(document, font_dictionary);
    if (!glyphs) return;
    const bool cid_keyed =
        glyphs->kind() == detail::OutlineProgram::CidCff || glyphs->kind() == detail::OutlineProgram::CidTrueType;
    if (cid_keyed) {
        // The program tells which CIDs have a glyph, where W only tells which have a
        // width of their own.
        font.drawn_cids = glyphs->cids();
        find_codes_of_characters(font);
    }
    // A TrueType program adds the letters it draws at the default width; the codes W
    // gives widths of their own are taken as drawn, as before its glyphs were read.
    if (glyphs->kind() == detail::OutlineProgram::CidTrueType) return;
    std::erase_if(font.reverse, [&](const auto& entry) { return !glyphs->draws(entry.second, entry.first, font); });
    std::erase_if(font.ligatures,
                  [&](const auto& entry) { return !glyphs->draws_letters(entry.second, entry.first, font); });
    glyphs->add_builtin_codes(font);
    if (cid_keyed) return;
    read_letter_heights(*glyphs, font);
    std::bitset<256> drawn;
    for (std::uint32_t code = 0; code < 256; ++code) drawn.set(code, glyphs->glyph_of_code(code, font) != 0);
    // TeX's subsets leave the space glyph out: their space code shows the .notdef, which
    // still writes a space where it draws nothing.
    if (!drawn.test(32) && !glyphs->notdef_draws_ink()) drawn.set(32);
    font.drawn_codes = drawn;
}

}  // namespace zantorel::fonts
