#include "zantorel/fonts/substitution.hpp"

#include <array>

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

}  // namespace zantorel::fonts
