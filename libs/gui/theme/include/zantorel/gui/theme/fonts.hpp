// The interface's fonts: four faces compiled in (Inter in three weights, JetBrains
// Mono), grouped into families that widgets choose from, with system faces appended
// for the scripts the compiled-in faces lack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/theme/system_fonts.hpp"

namespace zantorel::gui {

// Which system face joins the set, from the interface language: "zh-hans" Simplified
// Chinese, "zh-hant" Traditional Chinese, "ja" Japanese (kana and kanji: the general
// face has neither), every other language General (Arabic).
enum class InterfaceFontKind : std::uint8_t { General, SimplifiedChinese, TraditionalChinese, Japanese };
InterfaceFontKind interface_font_kind(std::string_view language_code);

struct FontFace {
    std::string name;
    base::ByteView data;  // the font file
    std::uint32_t face_index = 0;
    bool monospace = false;
    std::shared_ptr<const base::ByteVec> owner{};  // keeps a system file's bytes alive
    // The rasteriser's light hinting, the tweak the compiled-in faces get.
    bool light_hinting = false;
};

struct FontFamily {
    std::string name;  // "proportional", "monospace", "medium", "semibold"
    std::vector<std::string> faces;  // face names tried in order for each character
};

struct FontSet {
    std::vector<FontFace> faces;
    std::vector<FontFamily> families;

    const FontFace* face(std::string_view name) const;
    const FontFamily* family(std::string_view name) const;
};

// The compiled-in faces: "Inter", "Inter-Medium", "Inter-SemiBold", "JetBrainsMono".
base::ByteView embedded_face(std::string_view name);

// Puts a face into the set under `name`, replacing a face of that name. The compiled-in
// names get light hinting, except "JetBrainsMono" while `keep_full_hinting_off` is false:
// the monospaced face keeps full hinting, which holds its stems on whole pixels. Faces
// of any other name get no tweak.
void register_font(FontSet& set, bool keep_full_hinting_off, std::string name, FontFace face);

// The four compiled-in faces and the families proportional ("Inter"), monospace
// ("JetBrainsMono"), "medium" and "semibold" (their face, then the proportional list).
FontSet register_fonts();

// The system faces a set may take, as found.
struct SystemFaces {
    std::optional<FontData> devanagari;
    std::optional<FontData> telugu;
    std::optional<FontData> general;  // the face of the set's kind
};
// `register_fonts` with the faces found appended, in this order, to every family as
// "system-devanagari-fallback", "system-telugu-fallback" and "system-fallback".
FontSet add_system_fallback_fonts(const SystemFaces& faces);
// The same with the process's system faces for `kind` (each searched once per process).
FontSet add_system_fallback_fonts(InterfaceFontKind kind);

// The system face of a kind: Arabic for General, else the Chinese or Japanese face of that kind.
std::optional<FontData> load_system_fallback(InterfaceFontKind kind);
std::optional<FontData> find_system_fallback(InterfaceFontKind kind, const EnvironmentLookup& environment);

// The open document's own faces, registered as faces and named families called
// "pdf-source-" and a running number, taken out of the set before the next document's
// are registered; every other face and family stays.
void forget_document_fonts(FontSet& set);

}  // namespace zantorel::gui
