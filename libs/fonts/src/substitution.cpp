#include "zantorel/fonts/substitution.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "tex_spaces.hpp"

namespace zantorel::fonts {

namespace {

constexpr std::array<std::string_view, 14> kStandardNames = {
    "Helvetica",   "Helvetica-Bold",   "Helvetica-Oblique",   "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",       "Times-Italic",        "Times-BoldItalic",
    "Courier",     "Courier-Bold",     "Courier-Oblique",     "Courier-BoldOblique",
    "Symbol",      "ZapfDingbats",
};

StandardFont face_of(StandardFont family, bool bold, bool italic) {
    return static_cast<StandardFont>(static_cast<int>(family) + (bold ? 1 : 0) + (italic ? 2 : 0));
}

bool has(std::string_view hay, std::string_view needle) { return hay.find(needle) != std::string_view::npos; }

FontSubstitution make(FontSubstitution::Kind kind, StandardFont standard = StandardFont::Helvetica) {
    FontSubstitution sub;
    sub.kind = kind;
    sub.standard = standard;
    return sub;
}

std::uint8_t code_of(SubstitutionReason reason) {
    switch (reason) {
        case SubstitutionReason::embedded: return 0;
        case SubstitutionReason::exact_name: return 1;
        case SubstitutionReason::name_hint: return 2;
        case SubstitutionReason::family_available: return 3;
        case SubstitutionReason::no_face_for_script: return 5;
        case SubstitutionReason::descriptor_flags: return 6;
    }
    return 0;
}

}  // namespace

std::string_view standard_font_name(StandardFont font) {
    auto i = static_cast<std::size_t>(font);
    return i < kStandardNames.size() ? kStandardNames[i] : std::string_view{};
}

std::optional<StandardFontIndex> standard_font_index(std::string_view name) {
    std::string key = font_name_key(name);
    bool bold = has(key, "bold");
    bool italic = has(key, "italic") || has(key, "oblique");
    using M = StandardFontMatch;
    if (has(key, "symbol")) return StandardFontIndex{StandardFont::Symbol, M::exact};
    if (has(key, "zapf") || has(key, "dingbat")) return StandardFontIndex{StandardFont::ZapfDingbats, M::exact};
    if (has(key, "courier")) return StandardFontIndex{face_of(StandardFont::Courier, bold, italic), M::exact};
    if (has(key, "mono")) return StandardFontIndex{face_of(StandardFont::Courier, bold, italic), M::hint};
    if (has(key, "times")) return StandardFontIndex{face_of(StandardFont::TimesRoman, bold, italic), M::exact};
    if (has(key, "serif") || has(key, "roman"))
        return StandardFontIndex{face_of(StandardFont::TimesRoman, bold, italic), M::hint};
    if (has(key, "helvetica") || has(key, "arial"))
        return StandardFontIndex{face_of(StandardFont::Helvetica, bold, italic), M::exact};
    return std::nullopt;
}

std::optional<std::string> FontSubstitution::name() const {
    switch (kind) {
        case Kind::Standard: return std::string(standard_font_name(standard));
        case Kind::Builtin:
            if (builtin) return join_font_name(builtin->family, builtin->style);
            return std::nullopt;
        case Kind::Embedded:
        case Kind::Undrawn: return std::nullopt;
    }
    return std::nullopt;
}

SubstitutionDecision substitute_font(std::string_view name, std::optional<std::string_view> ordering,
                                     std::uint32_t flags, bool embedded) {
    using K = FontSubstitution::Kind;
    if (embedded) return {make(K::Embedded), SubstitutionReason::embedded};
    if (auto std_font = standard_font_index(name)) {
        return {make(K::Standard, std_font->font),
                std_font->match == StandardFontMatch::exact ? SubstitutionReason::exact_name
                                                            : SubstitutionReason::name_hint};
    }
    if (auto found = builtin_fonts_matching(name); !found.empty()) {
        FontSubstitution sub = make(K::Builtin);
        sub.builtin = std::move(found.front());
        return {std::move(sub), SubstitutionReason::family_available};
    }
    if (ordering && (*ordering == "Japan1" || *ordering == "CNS1" || *ordering == "GB1" ||
                     *ordering == "Korea1" || *ordering == "KR"))
        return {make(K::Undrawn), SubstitutionReason::no_face_for_script};
    StandardFont family = (flags & kFlagFixedPitch) ? StandardFont::Courier
                          : (flags & kFlagSerif)    ? StandardFont::TimesRoman
                                                    : StandardFont::Helvetica;
    return {make(K::Standard, face_of(family, flags & kFlagForceBold, flags & kFlagItalic)),
            SubstitutionReason::descriptor_flags};
}

std::string_view reason_text(SubstitutionReason reason) {
    switch (reason) {
        case SubstitutionReason::embedded: return {};
        case SubstitutionReason::exact_name:
            return "names one of the standard 14 fonts, or a well-known alias of one, whose metrics are exact";
        case SubstitutionReason::name_hint:
            return "not embedded and not a known family, but its name hints at one (Serif, Roman or Mono),"
                   "                  so the nearest standard-14 face was chosen from that hint";
        case SubstitutionReason::family_available:
            return "this exact family is available, so no other family was chosen";
        case SubstitutionReason::no_face_for_script:
            return "no licensed face is available for the script this font declares, so nothing is drawn for it "
                   "rather than the wrong glyphs";
        case SubstitutionReason::descriptor_flags:
            return "not embedded and not a known family, so the nearest standard-14 face was chosen by its "
                   "descriptor flags";
    }
    return {};
}

FontSubstituteChoice choose_font_substitute(std::string_view name, std::optional<std::string_view> ordering,
                                            std::uint32_t flags, bool embedded) {
    auto decision = substitute_font(name, ordering, flags, embedded);
    return {std::move(decision.substitution), code_of(decision.reason)};
}

std::optional<std::string> substitute_display_name(const FontSubstituteChoice& choice) {
    return choice.substitution.name();
}

std::string_view substitution_reason_text(std::uint8_t code) {
    switch (code) {
        case 1: return reason_text(SubstitutionReason::exact_name);
        case 2: return reason_text(SubstitutionReason::name_hint);
        case 3: return reason_text(SubstitutionReason::family_available);
        case 5: return reason_text(SubstitutionReason::no_face_for_script);
        case 6: return reason_text(SubstitutionReason::descriptor_flags);
        default: return {};
    }
}

namespace {

// A TeX font shape (the letters between "cm", "ec" or "sf" and the design size), the
// Latin Modern family and style that draw it with the optical sizes that family has, and
// the Computer Modern Unicode face of that style (one size; none for small capitals and
// the Dunhill shape, which it lacks).
struct TexShape {
    std::string_view letters;
    TexFontShape face;
    std::string_view latin_modern;  // PostScript name before the size
    std::string_view style;         // after the size and the hyphen
    std::span<const int> sizes;
    std::string_view computer_modern_unicode;
};

constexpr int kRomanSizes[] = {5, 6, 7, 8, 9, 10, 12, 17};
constexpr int kBoldSizes[] = {5, 6, 7, 8, 9, 10, 12};
constexpr int kItalicSizes[] = {7, 8, 9, 10, 12};
constexpr int kSlantedSizes[] = {8, 9, 10, 12, 17};
constexpr int kMonoSizes[] = {8, 9, 10, 12};
constexpr int kTen[] = {10};
constexpr int kEight[] = {8};

constexpr TexFontShape kRoman{FaceKind::serif, false, false, 10};
constexpr TexFontShape kBold{FaceKind::serif, true, false, 10};
constexpr TexFontShape kItalic{FaceKind::serif, false, true, 10};
constexpr TexFontShape kBoldItalic{FaceKind::serif, true, true, 10};
constexpr TexFontShape kSans{FaceKind::sans, false, false, 10};
constexpr TexFontShape kSansBold{FaceKind::sans, true, false, 10};
constexpr TexFontShape kSansItalic{FaceKind::sans, false, true, 10};
constexpr TexFontShape kMono{FaceKind::mono, false, false, 10};
constexpr TexFontShape kMonoItalic{FaceKind::mono, false, true, 10};

constexpr TexShape kTexShapes[] = {
    {"r", kRoman, "LMRoman", "Regular", kRomanSizes, "CMUSerif-Roman"},
    {"rm", kRoman, "LMRoman", "Regular", kRomanSizes, "CMUSerif-Roman"},
    {"fib", kRoman, "LMRoman", "Regular", kRomanSizes, "CMUSerif-Roman"},
    {"csc", kRoman, "LMRomanCaps", "Regular", kTen, ""},
    {"cc", kRoman, "LMRomanCaps", "Regular", kTen, ""},
    {"dunh", kRoman, "LMRomanDunh", "Regular", kTen, ""},
    {"bx", kBold, "LMRoman", "Bold", kBoldSizes, "CMUSerif-Bold"},
    {"rb", kBold, "LMRoman", "Bold", kBoldSizes, "CMUSerif-Bold"},
    {"b", kBold, "LMRomanDemi", "Regular", kTen, "CMUSerif-BoldNonextended"},
    {"ti", kItalic, "LMRoman", "Italic", kItalicSizes, "CMUSerif-Italic"},
    {"mi", kItalic, "LMRoman", "Italic", kItalicSizes, "CMUSerif-Italic"},
    {"fi", kItalic, "LMRoman", "Italic", kItalicSizes, "CMUSerif-Italic"},
    {"sl", kItalic, "LMRomanSlant", "Regular", kSlantedSizes, "CMUSerif-RomanSlanted"},
    {"u", kItalic, "LMRomanUnsl", "Regular", kTen, "CMUSerif-UprightItalic"},
    {"bxti", kBoldItalic, "LMRoman", "BoldItalic", kTen, "CMUSerif-BoldItalic"},
    {"bi", kBoldItalic, "LMRoman", "BoldItalic", kTen, "CMUSerif-BoldItalic"},
    {"mib", kBoldItalic, "LMRoman", "BoldItalic", kTen, "CMUSerif-BoldItalic"},
    {"bxsl", kBoldItalic, "LMRomanSlant", "Bold", kTen, "CMUSerif-BoldSlanted"},
    {"bl", kBoldItalic, "LMRomanSlant", "Bold", kTen, "CMUSerif-BoldSlanted"},
    {"ss", kSans, "LMSans", "Regular", kSlantedSizes, "CMUSansSerif"},
    {"ssq", kSans, "LMSansQuot", "Regular", kEight, "CMUSansSerif"},
    {"ssbx", kSansBold, "LMSans", "Bold", kTen, "CMUSansSerif-Bold"},
    {"sx", kSansBold, "LMSans", "Bold", kTen, "CMUSansSerif-Bold"},
    {"ssdc", kSansBold, "LMSansDemiCond", "Regular", kTen, "CMUSansSerif-DemiCondensed"},
    {"ssi", kSansItalic, "LMSans", "Oblique", kSlantedSizes, "CMUSansSerif-Oblique"},
    {"si", kSansItalic, "LMSans", "Oblique", kSlantedSizes, "CMUSansSerif-Oblique"},
    {"ssqi", kSansItalic, "LMSansQuot", "Oblique", kEight, "CMUSansSerif-Oblique"},
    {"tt", kMono, "LMMono", "Regular", kMonoSizes, "CMUTypewriter-Regular"},
    {"tex", kMono, "LMMono", "Regular", kMonoSizes, "CMUTypewriter-Regular"},
    {"vtt", kMono, "LMMonoProp", "Regular", kTen, "CMUTypewriterVariable"},
    {"vt", kMono, "LMMonoProp", "Regular", kTen, "CMUTypewriterVariable"},
    {"tcsc", kMono, "LMMonoCaps", "Regular", kTen, ""},
    {"itt", kMonoItalic, "LMMono", "Italic", kTen, "CMUTypewriter-Italic"},
    {"it", kMonoItalic, "LMMono", "Italic", kTen, "CMUTypewriter-Italic"},
    {"sltt", kMonoItalic, "LMMonoSlant", "Regular", kTen, "CMUTypewriter-Oblique"},
    {"st", kMonoItalic, "LMMonoSlant", "Regular", kTen, "CMUTypewriter-Oblique"},
};

struct ReadTexName {
    const TexShape* shape;
    double design_size;
};

// The shape and design size a TeX short name spells, its subset prefix ignored.
std::optional<ReadTexName> read_tex_name(std::string_view name) {
    const std::string key = font_name_key(name);
    const std::string_view whole(key);
    if (!(whole.starts_with("cm") || whole.starts_with("ec") || whole.starts_with("sf"))) return std::nullopt;
    std::string_view letters = whole.substr(2);
    std::size_t digits = 0;
    while (digits < letters.size() && letters[letters.size() - 1 - digits] >= '0' &&
           letters[letters.size() - 1 - digits] <= '9')
        ++digits;
    if (digits == 0) return std::nullopt;
    const std::string_view size_digits = letters.substr(letters.size() - digits);
    letters.remove_suffix(digits);
    double size = 0;
    for (char c : size_digits) size = size * 10 + (c - '0');
    if (digits == 4) size /= 100;
    for (const TexShape& shape : kTexShapes)
        if (shape.letters == letters) return ReadTexName{&shape, size};
    return std::nullopt;
}

}  // namespace

std::optional<TexFontShape> tex_font_shape(std::string_view name) {
    const std::optional<ReadTexName> read = read_tex_name(name);
    if (!read) return std::nullopt;
    TexFontShape shape = read->shape->face;
    shape.design_size = read->design_size;
    return shape;
}

namespace {

std::optional<TexWordGlue> listed_tex_space(std::string_view key) {
    const auto found = std::ranges::lower_bound(detail::kTexSpaces, key, {}, &detail::TexSpace::name);
    if (found == detail::kTexSpaces.end() || found->name != key) return std::nullopt;
    return TexWordGlue{found->space, found->stretch, found->shrink};
}

// The letters and design size that end a name ("LMRoman12-Bold" gives "LMRoman", 12 and
// "Bold"); none without a size.
struct SizedName {
    std::string_view before;
    std::string_view size;
    std::string_view after;
};

std::optional<SizedName> split_at_size(std::string_view name) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = std::ranges::find_if(name, digit);
    if (first == name.end()) return std::nullopt;
    const auto past = std::find_if_not(first, name.end(), digit);
    const auto at = static_cast<std::size_t>(first - name.begin()), end = static_cast<std::size_t>(past - name.begin());
    return SizedName{name.substr(0, at), name.substr(at, end - at), name.substr(end)};
}

// The Computer Modern font a Latin Modern face redraws at the same design size
// ("LMRoman12-Bold" is cmbx12), by the face's PostScript name.
std::optional<std::string> computer_modern_of_face(std::string_view name) {
    const std::optional<SizedName> sized = split_at_size(name);
    if (!sized || !sized->before.starts_with("LM")) return std::nullopt;
    const std::string family = font_name_key(sized->before), style = font_name_key(sized->after);
    for (const TexShape& shape : kTexShapes)
        if (font_name_key(shape.latin_modern) == family && font_name_key(shape.style) == style)
            return "cm" + std::string(shape.letters) + std::string(sized->size);
    return std::nullopt;
}

// The same by Latin Modern's metric names ("lmbx12", "ec-lmri10"): their letters follow
// Computer Modern's but for the italic and oblique shapes.
std::optional<std::string> computer_modern_of_metrics(std::string lowered) {
    struct Renamed {
        std::string_view latin_modern, computer_modern;
    };
    constexpr Renamed kRenamed[] = {{"ri", "ti"},   {"ro", "sl"},     {"bxi", "bxti"}, {"bxo", "bxsl"},
                                    {"tti", "itt"}, {"tto", "sltt"}, {"sso", "ssi"},  {"ssqo", "ssqi"}};
    std::ranges::transform(lowered, lowered.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    std::string_view name = lowered;
    if (const std::size_t dash = name.find('-'); dash != std::string_view::npos) name.remove_prefix(dash + 1);
    const std::optional<SizedName> sized = split_at_size(name);
    if (!sized || !sized->after.empty() || !sized->before.starts_with("lm")) return std::nullopt;
    std::string_view letters = sized->before.substr(2);
    for (const Renamed& renamed : kRenamed)
        if (letters == renamed.latin_modern) letters = renamed.computer_modern;
    if (std::ranges::find(kTexShapes, letters, &TexShape::letters) == std::end(kTexShapes)) return std::nullopt;
    return "cm" + std::string(letters) + std::string(sized->size);
}

}  // namespace

std::optional<TexWordGlue> tex_word_glue(std::string_view name) {
    if (const std::size_t plus = name.rfind('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
    std::string key = font_name_key(name);
    if (key.starts_with("sf")) key.replace(0, 2, "ec");
    if (const std::optional<TexWordGlue> listed = listed_tex_space(key)) return listed;
    // Latin Modern keeps the metrics of Computer Modern at each design size.
    std::optional<std::string> drawn = computer_modern_of_face(name);
    if (!drawn) drawn = computer_modern_of_metrics(std::string(name));
    return drawn ? listed_tex_space(*drawn) : std::nullopt;
}

std::optional<double> tex_word_space(std::string_view name) {
    return tex_word_glue(name).transform([](const TexWordGlue& glue) { return glue.space; });
}

std::vector<std::string> computer_modern_faces_for(std::string_view name) {
    const std::optional<ReadTexName> read = read_tex_name(name);
    if (!read) return {};
    std::vector<int> sizes(read->shape->sizes.begin(), read->shape->sizes.end());
    std::stable_sort(sizes.begin(), sizes.end(), [&](int a, int b) {
        return std::abs(a - read->design_size) < std::abs(b - read->design_size);
    });
    std::vector<std::string> out;
    for (int size : sizes)
        out.push_back(std::string(read->shape->latin_modern) + std::to_string(size) + "-" +
                      std::string(read->shape->style));
    if (!read->shape->computer_modern_unicode.empty()) out.emplace_back(read->shape->computer_modern_unicode);
    return out;
}

}  // namespace zantorel::fonts
