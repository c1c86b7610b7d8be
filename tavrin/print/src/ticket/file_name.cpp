#include "tavrin/print/ticket/file_name.hpp"

#include "unicode.hpp"
#include "zantorel/base/utf8.hpp"

namespace tavrin::print {

namespace {

constexpr std::size_t kMaxCharacters = 100;

bool kept_as_is(char32_t c) {
    return is_alphanumeric(c) || c == ' ' || c == '(' || c == ')' || c == '-' || c == '.' || c == '_';
}

std::string safe_characters(std::string_view name) {
    std::string out;
    std::size_t count = 0;
    for (std::size_t i = 0; i < name.size() && count < kMaxCharacters; ++count) {
        const zantorel::base::Utf8Char ch = zantorel::base::decode_utf8(name, i);
        if (ch.valid && kept_as_is(ch.c)) out.append(name.substr(i, ch.length));
        else out += '_';
        i += ch.length;
    }
    return out;
}

std::string_view trimmed(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    return name;
}

bool is_device_name(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper(stem);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

}  // namespace

std::string print_file_name(std::string_view document_name) {
    std::string_view name = document_name;
    if (name.ends_with(".pdf") || name.ends_with(".PDF")) name.remove_suffix(4);
    const std::string safe = safe_characters(name);
    const std::string_view kept = trimmed(safe);
    if (kept.empty()) return "Print.pdf";
    return (is_device_name(kept) ? "_" : "") + std::string(kept) + ".pdf";
}

}  // namespace tavrin::print
