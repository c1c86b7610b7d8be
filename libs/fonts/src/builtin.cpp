#include "zantorel/fonts/builtin.hpp"

#include "builtin_set.hpp"

#include <algorithm>

namespace zantorel::fonts {

std::span<const BuiltinFont> builtin_font_table() {
    // The fonts the build compiled in from the built-in font folder; empty without one.
    return detail::builtin_set();
}

std::string font_name_key(std::string_view name) {
    if (auto plus = name.rfind('+'); plus != std::string_view::npos) name = name.substr(plus + 1);
    std::string key;
    key.reserve(name.size());
    for (char c : name) {
        if (c >= 'A' && c <= 'Z') key.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
    }
    return key;
}

std::string join_font_name(std::string_view family, std::string_view style) {
    std::string out(family);
    out.push_back(' ');
    out.append(style);
    return out;
}

namespace {
bool serves(const BuiltinFont& font, std::string_view script) {
    return std::ranges::find(font.scripts, script) != font.scripts.end();
}
bool same_face(const BuiltinFont& a, const BuiltinFont& b) {
    if (a.face.bytes.same_buffer(b.face.bytes)) return true;
    return a.family == b.family && a.style == b.style;
}
}  // namespace

namespace table {

std::vector<BuiltinFont> matching(std::span<const BuiltinFont> fonts, std::string_view name) {
    std::string key = font_name_key(name);
    std::vector<BuiltinFont> out;
    for (const auto& font : fonts) {
        if (font_name_key(font.family) == key || font_name_key(join_font_name(font.family, font.style)) == key)
            out.push_back(font);
    }
    return out;
}

std::vector<BuiltinFont> distinct(std::span<const BuiltinFont> fonts) {
    std::vector<BuiltinFont> out;
    for (const auto& font : fonts) {
        bool seen = std::ranges::any_of(out, [&](const BuiltinFont& f) { return same_face(f, font); });
        if (!seen) out.push_back(font);
    }
    return out;
}

std::vector<BuiltinFont> japanese(std::span<const BuiltinFont> fonts) {
    std::vector<BuiltinFont> out;
    for (const auto& font : fonts)
        if (serves(font, "Jpan")) out.push_back(font);
    std::ranges::stable_partition(out, [](const BuiltinFont& f) { return f.family == "BIZ UDPGothic"; });
    return out;
}

std::optional<BuiltinFont> first(std::span<const BuiltinFont> fonts) {
    auto all = distinct(fonts);
    if (all.empty()) return std::nullopt;
    return all.front();
}

}  // namespace table

std::vector<BuiltinFont> builtin_fonts_matching(std::string_view name) {
    return table::matching(builtin_font_table(), name);
}
std::vector<BuiltinFont> distinct_builtin_fonts() { return table::distinct(builtin_font_table()); }
std::vector<BuiltinFont> japanese_font_faces() { return table::japanese(builtin_font_table()); }
std::optional<BuiltinFont> first_builtin_face() { return table::first(builtin_font_table()); }

}  // namespace zantorel::fonts
