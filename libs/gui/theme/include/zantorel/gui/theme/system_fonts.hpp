// Fonts borrowed from the system for scripts the interface's own faces lack: Arabic,
// Simplified and Traditional Chinese, Japanese, Telugu and Devanagari.
//
// When WINDIR or SystemRoot is set, candidates are the named files of the Windows font
// folder, tried in order. Otherwise fontconfig lists the faces that cover the script's
// probe character for its language, best match first (fonts::faces_covering). Either way each candidate passes
// the same checks (`read_font_file`): a regular file within the size limit that has a
// face mapping the probe character. Log target `zantorel_gui::system_fonts`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/gui/i18n/language.hpp"

namespace zantorel::gui {

// A face of a font file: the whole file's bytes, shared, and the face's index in it.
struct FontData {
    std::shared_ptr<const base::ByteVec> bytes;
    std::uint32_t face_index = 0;
    std::filesystem::path path;
};

// The file's bytes and the first face (of `preferred_face`, then 0 to 15) that maps
// `probe`, or none: missing, not a regular file (a symbolic link counts as none), larger
// than `limit` bytes, unreadable, or no face with the character.
std::optional<FontData> read_font_file(const std::filesystem::path& path, char32_t probe, std::uint64_t limit,
                                       std::optional<std::uint32_t> preferred_face = std::nullopt);
// Whether the face `index` of a font file maps `c`; the characters of `chars` it maps.
bool face_has_char(base::ByteView file, std::uint32_t index, char32_t c);
std::vector<char32_t> chars_in_face(base::ByteView file, std::uint32_t index, std::span<const char32_t> chars);

enum class FallbackScript : std::uint8_t { Arabic, SimplifiedChinese, TraditionalChinese, Telugu, Devanagari, Japanese };

struct FallbackCandidates {
    char32_t probe = 0;
    std::uint64_t limit = 0;
    std::span<const std::string_view> file_names;  // in the Windows font folder, in order
    std::string_view language;                     // fontconfig's language tag
};
const FallbackCandidates& fallback_candidates(FallbackScript script);

inline constexpr std::uint64_t fallback_limit = 33'554'432;          // 32 MiB
inline constexpr std::uint64_t chinese_fallback_limit = 100'663'296;  // 96 MiB, also for Japanese

using i18n::EnvironmentLookup;

// False when ZANTOREL_SYSTEM_FONTS is exactly "0".
bool system_fonts_enabled(const EnvironmentLookup& environment);
// "Fonts" in the folder of WINDIR, else of SystemRoot; none when neither is set.
std::optional<std::filesystem::path> windows_font_dir(const EnvironmentLookup& environment);
// The Windows font folder, or "C:\Windows\Fonts" when neither variable is set.
std::filesystem::path system_font_dir(const EnvironmentLookup& environment);

// The fallback face of a script, searched afresh: none when system fonts are off.
std::optional<FontData> find_fallback_font(FallbackScript script, const EnvironmentLookup& environment);
// The same for the process environment, searched once per process (a failed search is
// remembered too); concurrent first callers wait for the one search.
std::optional<FontData> fallback_font(FallbackScript script);
std::optional<FontData> telugu_fallback_font();
std::optional<FontData> devanagari_fallback_font();

}  // namespace zantorel::gui
