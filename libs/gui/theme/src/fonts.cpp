#include "zantorel/gui/theme/fonts.hpp"

#include <algorithm>

#include "compiled_faces.hpp"

namespace zantorel::gui {

namespace {

FallbackScript script_of(InterfaceFontKind kind) {
    switch (kind) {
        case InterfaceFontKind::General: return FallbackScript::Arabic;
        case InterfaceFontKind::SimplifiedChinese: return FallbackScript::SimplifiedChinese;
        case InterfaceFontKind::TraditionalChinese: return FallbackScript::TraditionalChinese;
        case InterfaceFontKind::Japanese: return FallbackScript::Japanese;
    }
    return FallbackScript::Arabic;
}

void append_system_face(FontSet& set, std::string name, const std::optional<FontData>& font) {
    if (!font || !font->bytes) return;
    register_font(set, false, name, FontFace{{}, base::ByteView(*font->bytes), font->face_index, false, font->bytes});
    for (FontFamily& family : set.families) family.faces.push_back(name);
}

}  // namespace

InterfaceFontKind interface_font_kind(std::string_view language_code) {
    if (language_code == "zh-hans") return InterfaceFontKind::SimplifiedChinese;
    if (language_code == "zh-hant") return InterfaceFontKind::TraditionalChinese;
    if (language_code == "ja") return InterfaceFontKind::Japanese;
    return InterfaceFontKind::General;
}

const FontFace* FontSet::face(std::string_view name) const {
    for (const FontFace& f : faces)
        if (f.name == name) return &f;
    return nullptr;
}

const FontFamily* FontSet::family(std::string_view name) const {
    for (const FontFamily& f : families)
        if (f.name == name) return &f;
    return nullptr;
}

void register_font(FontSet& set, bool keep_full_hinting_off, std::string name, FontFace face) {
    constexpr std::string_view built_in[] = {"Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono"};
    const bool tweaked = std::ranges::find(built_in, name) != std::end(built_in);
    face.light_hinting = tweaked && (name != "JetBrainsMono" || keep_full_hinting_off);
    face.name = std::move(name);
    for (FontFace& existing : set.faces)
        if (existing.name == face.name) {
            existing = std::move(face);
            return;
        }
    set.faces.push_back(std::move(face));
}

base::ByteView embedded_face(std::string_view name) {
    if (name == "Inter") return detail::inter_regular();
    if (name == "Inter-Medium") return detail::inter_medium();
    if (name == "Inter-SemiBold") return detail::inter_semibold();
    if (name == "JetBrainsMono") return detail::jetbrains_mono_regular();
    return {};
}

FontSet register_fonts() {
    FontSet set;
    for (std::string_view name : {"Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono"})
        register_font(set, false, std::string(name), FontFace{{}, embedded_face(name), 0, name == "JetBrainsMono", nullptr});
    // The toolkit contributes no default faces of its own to a family: its built-in
    // bitmap face covers only ASCII, which every face here has.
    FontFamily proportional{"proportional", {"Inter"}};
    FontFamily monospace{"monospace", {"JetBrainsMono"}};
    FontFamily medium{"medium", {"Inter-Medium"}};
    FontFamily semibold{"semibold", {"Inter-SemiBold"}};
    medium.faces.insert(medium.faces.end(), proportional.faces.begin(), proportional.faces.end());
    semibold.faces.insert(semibold.faces.end(), proportional.faces.begin(), proportional.faces.end());
    set.families = {proportional, monospace, medium, semibold};
    return set;
}

FontSet add_system_fallback_fonts(const SystemFaces& faces) {
    FontSet set = register_fonts();
    append_system_face(set, "system-devanagari-fallback", faces.devanagari);
    append_system_face(set, "system-telugu-fallback", faces.telugu);
    append_system_face(set, "system-fallback", faces.general);
    return set;
}

FontSet add_system_fallback_fonts(InterfaceFontKind kind) {
    return add_system_fallback_fonts(SystemFaces{devanagari_fallback_font(), telugu_fallback_font(), load_system_fallback(kind)});
}

std::optional<FontData> load_system_fallback(InterfaceFontKind kind) { return fallback_font(script_of(kind)); }

std::optional<FontData> find_system_fallback(InterfaceFontKind kind, const EnvironmentLookup& environment) {
    return find_fallback_font(script_of(kind), environment);
}

void forget_document_fonts(FontSet& set) {
    constexpr std::string_view document_prefix = "pdf-source-";
    std::erase_if(set.faces, [&](const FontFace& f) { return f.name.starts_with(document_prefix); });
    std::erase_if(set.families, [&](const FontFamily& f) {
        const bool built_in = f.name == "proportional" || f.name == "monospace";
        return !built_in && f.name.starts_with(document_prefix);
    });
}

}  // namespace zantorel::gui
