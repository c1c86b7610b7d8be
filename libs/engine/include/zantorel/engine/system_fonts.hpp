// The installed fonts the text tools offer for embedding: the font folders of the
// system and, below them, the font files fontconfig lists, taken within the bounds of
// one run as a depth first walk would meet them, keeping the TrueType and OpenType files
// the font layer admits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "zantorel/fonts/admission.hpp"

namespace zantorel::engine {

struct SystemFont {
    std::filesystem::path path;
    fonts::FontNames face;
};

// Bounds of one walk.
inline constexpr std::size_t kMaxFontFolders = 16;
inline constexpr std::uint32_t kMaxFontFolderDepth = 3;
inline constexpr std::size_t kMaxFontEntries = 4096;
inline constexpr std::uint64_t kMaxFontBytesTotal = 67108864;  // 64 MiB

// The folders to search, in order: WINDIR/Fonts and LOCALAPPDATA/Microsoft/Windows/Fonts
// when those variables are set, then /usr/share/fonts, /usr/local/share/fonts,
// $XDG_DATA_HOME/fonts (~/.local/share/fonts without it) and ~/.fonts.
std::vector<std::filesystem::path> system_font_folders();

// Takes the font files fontconfig's configuration lists below the folders (the last
// folder first, then in the order of a depth first walk taking the last name first)
// within the bounds, and lists the admitted fonts sorted by family, then path. Only
// files fontconfig takes for fonts count towards the entries and bytes; a folder its
// configuration does not cover gives nothing. Nothing fails as a whole: what can't be
// read is left out. Links to files count as the file they lead to, once per file;
// files below a link to a folder are left out.
std::vector<SystemFont> scan_font_folders(const std::vector<std::filesystem::path>& folders);

}  // namespace zantorel::engine
