#include "zantorel/fonts/system_fonts.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <fontconfig/fontconfig.h>

namespace zantorel::fonts {

namespace {

struct ConfigRelease {
    void operator()(FcConfig* config) const noexcept { FcConfigDestroy(config); }
};
using OwnedConfig = std::unique_ptr<FcConfig, ConfigRelease>;

struct FontSetRelease {
    void operator()(FcFontSet* set) const noexcept { FcFontSetDestroy(set); }
};
using OwnedFontSet = std::unique_ptr<FcFontSet, FontSetRelease>;

// The file and face of a font fontconfig listed; the high bits of its index name an
// instance of a variable face, not another face.
std::optional<SystemFace> face_of(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    return SystemFace{reinterpret_cast<const char*>(file), static_cast<std::uint32_t>(index & 0xFFFF)};
}

void add_once(std::vector<SystemFace>& out, SystemFace face) {
    if (std::find(out.begin(), out.end(), face) == out.end()) out.push_back(std::move(face));
}

}  // namespace

std::vector<SystemFace> installed_faces() {
    std::vector<SystemFace> out;
    const OwnedConfig config(FcInitLoadConfigAndFonts());
    if (!config) return out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    const OwnedFontSet listed(FcFontList(config.get(), pattern, objects));
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!listed) return out;
    for (int i = 0; i < listed->nfont; ++i)
        if (std::optional<SystemFace> face = face_of(listed->fonts[i])) out.push_back(std::move(*face));
    std::sort(out.begin(), out.end(), [](const SystemFace& a, const SystemFace& b) {
        if (a.path != b.path) return a.path < b.path;
        return a.face_index < b.face_index;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// fontconfig's configuration, loaded once per process and released when it ends.
struct SharedConfig {
    OwnedConfig config{FcInitLoadConfigAndFonts()};
    std::mutex mutex;
};

SharedConfig& shared_config() {
    static SharedConfig fc;
    return fc;
}

// The face as a real path and a face index, added to `out` when it covers `probe` and is
// not there yet.
void add_covering(std::vector<SystemFace>& out, FcPattern* font, char32_t probe) {
    FcCharSet* covered = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &covered) != FcResultMatch || !FcCharSetHasChar(covered, probe))
        return;
    std::optional<SystemFace> face = face_of(font);
    if (!face) return;
    std::error_code ec;
    face->path = std::filesystem::canonical(face->path, ec);
    if (ec) return;
    add_once(out, std::move(*face));
}

// The faces fontconfig sorts first for the pattern (which it takes over) that cover
// `probe`, each as a real path and a face index; at most `limit` of them.
std::vector<SystemFace> sorted_faces_covering(FcPattern* pattern, char32_t probe, std::size_t limit) {
    std::vector<SystemFace> out;
    SharedConfig& fc = shared_config();
    if (!fc.config) {
        FcPatternDestroy(pattern);
        return out;
    }
    std::lock_guard lock(fc.mutex);
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, probe);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fc.config.get(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    const OwnedFontSet sorted(FcFontSort(fc.config.get(), pattern, FcFalse, nullptr, &result));
    if (sorted) {
        for (int i = 0; i < sorted->nfont && out.size() < limit; ++i) add_covering(out, sorted->fonts[i], probe);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return out;
}

}  // namespace

std::vector<SystemFace> faces_covering(std::string_view language, char32_t probe, std::size_t limit) {
    FcPattern* pattern = FcPatternCreate();
    const std::string lang(language);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
    return sorted_faces_covering(pattern, probe, limit);
}

std::vector<SystemFace> faces_of_kind(FaceKind kind, bool bold, bool italic, char32_t probe, std::size_t limit) {
    FcPattern* pattern = FcPatternCreate();
    const char* family = kind == FaceKind::serif ? "serif" : kind == FaceKind::mono ? "monospace" : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    return sorted_faces_covering(pattern, probe, limit);
}

std::vector<SystemFace> faces_named(std::span<const std::string> postscript_names, char32_t probe) {
    std::vector<SystemFace> out;
    SharedConfig& fc = shared_config();
    if (!fc.config) return out;
    std::lock_guard lock(fc.mutex);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, nullptr);
    for (const std::string& name : postscript_names) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        const OwnedFontSet listed(FcFontList(fc.config.get(), pattern, objects));
        FcPatternDestroy(pattern);
        if (listed)
            for (int i = 0; i < listed->nfont; ++i) add_covering(out, listed->fonts[i], probe);
    }
    FcObjectSetDestroy(objects);
    return out;
}

}  // namespace zantorel::fonts
