#include "zantorel/gui/theme/system_fonts.hpp"

#include <array>
#include <mutex>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "zantorel/base/log.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/fonts/system_fonts.hpp"

namespace zantorel::gui {

namespace {

constexpr std::string_view log_target = "zantorel_gui::system_fonts";
constexpr std::uint32_t faces_examined = 16;

constexpr std::string_view arabic_files[] = {"segoeui.ttf", "tahoma.ttf", "arial.ttf"};
constexpr std::string_view simplified_files[] = {"msyh.ttc", "msjh.ttc", "simsun.ttc", "mingliu.ttc"};
constexpr std::string_view traditional_files[] = {"msjh.ttc", "msyh.ttc", "mingliu.ttc", "simsun.ttc"};
constexpr std::string_view telugu_files[] = {"Nirmala.ttc", "Nirmala.ttf", "gautami.ttf"};
constexpr std::string_view devanagari_files[] = {"Nirmala.ttf", "NirmalaB.ttf", "mangal.ttf", "aparaj.ttf", "utsah.ttf"};
constexpr std::string_view japanese_files[] = {"YuGothR.ttc", "meiryo.ttc", "msgothic.ttc"};

const FallbackCandidates candidate_table[] = {
    {0x0627, fallback_limit, arabic_files, "ar"},
    {0x6B22, chinese_fallback_limit, simplified_files, "zh-cn"},
    {0x8AAA, chinese_fallback_limit, traditional_files, "zh-tw"},
    {0x0C15, fallback_limit, telugu_files, "te"},
    {0x0915, fallback_limit, devanagari_files, "hi"},
    {0x3042, chinese_fallback_limit, japanese_files, "ja"},  // U+3042 HIRAGANA LETTER A
};

// One FreeType library per call: faces are opened only while fonts are searched.
class FreeType {
public:
    FreeType() {
        if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
    }
    ~FreeType() {
        if (lib_) FT_Done_FreeType(lib_);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;

    bool face_has(base::ByteView file, std::uint32_t index, char32_t c) const {
        const char32_t one[] = {c};
        return !chars_in(file, index, one).empty();
    }
    std::vector<char32_t> chars_in(base::ByteView file, std::uint32_t index, std::span<const char32_t> chars) const {
        std::vector<char32_t> out;
        if (!lib_ || file.empty()) return out;
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(lib_, file.data(), static_cast<FT_Long>(file.size()), static_cast<FT_Long>(index), &face) != 0)
            return out;
        for (char32_t c : chars)
            if (FT_Get_Char_Index(face, c) != 0) out.push_back(c);
        FT_Done_Face(face);
        return out;
    }

private:
    FT_Library lib_ = nullptr;
};

void log_found(const FontData& font) {
    base::log_info(log_target, "interface font fallback: " + font.path.string() + " (face " +
                                   std::to_string(font.face_index) + ")");
}

std::optional<FontData> walk_windows_folder(const std::filesystem::path& folder, const FallbackCandidates& c) {
    for (std::string_view name : c.file_names)
        if (auto font = read_font_file(folder / std::string(name), c.probe, c.limit)) return font;
    return std::nullopt;
}

std::optional<FontData> walk_fontconfig(const FallbackCandidates& c) {
    for (const fonts::SystemFace& candidate : fonts::faces_covering(c.language, c.probe))
        if (auto font = read_font_file(candidate.path, c.probe, c.limit, candidate.face_index)) return font;
    return std::nullopt;
}

std::size_t script_index(FallbackScript s) { return static_cast<std::size_t>(s); }

}  // namespace

bool face_has_char(base::ByteView file, std::uint32_t index, char32_t c) { return FreeType().face_has(file, index, c); }

std::vector<char32_t> chars_in_face(base::ByteView file, std::uint32_t index, std::span<const char32_t> chars) {
    return FreeType().chars_in(file, index, chars);
}

std::optional<FontData> read_font_file(const std::filesystem::path& path, char32_t probe, std::uint64_t limit,
                                       std::optional<std::uint32_t> preferred_face) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > limit) return std::nullopt;
    auto bytes = base::read_regular_file(path, limit);
    if (!bytes) return std::nullopt;
    auto shared = std::make_shared<const base::ByteVec>(std::move(*bytes));
    const FreeType freetype;
    auto chosen = [&](std::uint32_t index) -> std::optional<FontData> {
        if (!freetype.face_has(*shared, index, probe)) return std::nullopt;
        FontData font{shared, index, path};
        log_found(font);
        return font;
    };
    if (preferred_face && *preferred_face < faces_examined)
        if (auto font = chosen(*preferred_face)) return font;
    for (std::uint32_t index = 0; index < faces_examined; ++index) {
        if (preferred_face && index == *preferred_face) continue;
        if (auto font = chosen(index)) return font;
    }
    return std::nullopt;
}

const FallbackCandidates& fallback_candidates(FallbackScript script) { return candidate_table[script_index(script)]; }

bool system_fonts_enabled(const EnvironmentLookup& environment) {
    const std::optional<std::string> value = environment("ZANTOREL_SYSTEM_FONTS");
    return !(value && *value == "0");
}

std::optional<std::filesystem::path> windows_font_dir(const EnvironmentLookup& environment) {
    if (auto windir = environment("WINDIR")) return std::filesystem::path(*windir) / "Fonts";
    if (auto root = environment("SystemRoot")) return std::filesystem::path(*root) / "Fonts";
    return std::nullopt;
}

std::filesystem::path system_font_dir(const EnvironmentLookup& environment) {
    return windows_font_dir(environment).value_or(std::filesystem::path("C:\\Windows") / "Fonts");
}

std::optional<FontData> find_fallback_font(FallbackScript script, const EnvironmentLookup& environment) {
    if (!system_fonts_enabled(environment)) return std::nullopt;
    const FallbackCandidates& c = fallback_candidates(script);
    if (auto folder = windows_font_dir(environment)) return walk_windows_folder(*folder, c);
    return walk_fontconfig(c);
}

std::optional<FontData> fallback_font(FallbackScript script) {
    struct Slot {
        std::once_flag once;
        std::optional<FontData> font;
    };
    static std::array<Slot, std::size(candidate_table)> slots;
    Slot& slot = slots[script_index(script)];
    std::call_once(slot.once, [&] { slot.font = find_fallback_font(script, i18n::process_environment); });
    return slot.font;
}

std::optional<FontData> telugu_fallback_font() { return fallback_font(FallbackScript::Telugu); }
std::optional<FontData> devanagari_fallback_font() { return fallback_font(FallbackScript::Devanagari); }

}  // namespace zantorel::gui
