// The fonts installed on the system, as fontconfig knows them: every scalable face of
// its configuration, and the faces that best cover a character for a language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::fonts {

// One face of a font file.
struct SystemFace {
    std::filesystem::path path;
    std::uint32_t face_index = 0;
    bool operator==(const SystemFace&) const = default;
};

// Every scalable face of fontconfig's configuration, read afresh on each call (so
// FONTCONFIG_FILE and the other fontconfig variables in force at the time apply), each
// under the path fontconfig found its file by (a file reached through a symbolic link
// keeps the link's path), sorted by path, then face. Empty when fontconfig can't start.
std::vector<SystemFace> installed_faces();

// The faces fontconfig's configuration offers for a language (a tag such as "ar" or
// "zh-cn") that cover `probe`, best first, each as a real path (symbolic links
// resolved) and a face index; at most `limit` of them. The configuration is read once
// per process.
std::vector<SystemFace> faces_covering(std::string_view language, char32_t probe, std::size_t limit = 16);

// The generic family a face is asked for by.
enum class FaceKind { serif, sans, mono };

// The faces fontconfig's configuration offers for a generic family with the weight and
// slant that cover `probe`, nearest first (a face of another family or style only
// after those that match), as faces_covering gives them; at most `limit` of them.
std::vector<SystemFace> faces_of_kind(FaceKind kind, bool bold, bool italic, char32_t probe, std::size_t limit = 8);

// The faces fontconfig's configuration lists under the PostScript names ("LMRoman12-Regular")
// that cover `probe`, in the order of the names, each as faces_covering gives them.
std::vector<SystemFace> faces_named(std::span<const std::string> postscript_names, char32_t probe);

}  // namespace zantorel::fonts
