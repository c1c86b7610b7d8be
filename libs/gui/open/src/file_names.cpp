#include "zantorel/gui/open/file_names.hpp"

#include <filesystem>

#include <unicode/uchar.h>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/open/worker.hpp"

namespace zantorel::gui::open {

namespace {

constexpr std::size_t kMaxSafeNameBytes = 200;

bool is_forbidden(char32_t c) {
    switch (c) {
        case U'"': case U'*': case U'/': case U':': case U'<': case U'>': case U'?': case U'\\': case U'|':
            return true;
        default: return false;
    }
}
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_bidi_format(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::u32string trim_start(std::u32string s) {
    std::size_t i = 0;
    while (i < s.size() && base::is_white_space(s[i])) ++i;
    return s.substr(i);
}
std::u32string trim_end(std::u32string s) {
    while (!s.empty() && base::is_white_space(s.back())) s.pop_back();
    return s;
}
std::u32string trim(std::u32string s) { return trim_start(trim_end(std::move(s))); }

char32_t ascii_upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

std::u32string upper_ascii(std::u32string s) {
    for (char32_t& c : s) c = ascii_upper(c);
    return s;
}

bool ends_with_pdf_any_case(const std::u32string& s) {
    return s.size() >= 4 && upper_ascii(s.substr(s.size() - 4)) == U".PDF";
}

std::string encode(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) base::append_utf8(out, c);
    return out;
}

// The part before the first full stop.
std::u32string device_part(const std::u32string& s) { return s.substr(0, s.find(U'.')); }

bool is_plain_device(const std::u32string& part) {
    return part == U"CON" || part == U"PRN" || part == U"AUX" || part == U"NUL";
}

bool is_port(const std::u32string& part, bool superscripts) {
    if (part.size() != 4) return false;
    const std::u32string head = part.substr(0, 3);
    if (head != U"COM" && head != U"LPT") return false;
    const char32_t d = part[3];
    if (d >= U'1' && d <= U'9') return true;
    return superscripts && (d == 0x00B9 || d == 0x00B2 || d == 0x00B3);
}

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
    const auto u = static_cast<UChar32>(c);
    const auto type = u_charType(u);
    return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
           type == U_OTHER_NUMBER;
}

// The text with every character that `keep` refuses, and every faulty byte, as "_";
// at most `limit` characters are read.
template <class Keep>
std::string filter_chars(std::string_view text, std::optional<std::size_t> limit, Keep keep) {
    std::string out;
    out.reserve(text.size());
    std::size_t read = 0;
    for (std::size_t i = 0; i < text.size() && (!limit || read < *limit); ++read) {
        const base::Utf8Char ch = base::decode_utf8(text, i);
        if (ch.valid && keep(ch.c))
            out.append(text.substr(i, ch.length));
        else
            out += '_';
        i += ch.length;
    }
    return out;
}

}  // namespace

std::string label_file_name(std::string_view text) {
    return filter_chars(text, std::nullopt, [](char32_t c) {
        return is_alphanumeric(c) || std::u32string_view(U" -_.,()").find(c) != std::u32string_view::npos;
    });
}

std::string identity_file_name(std::string_view text) {
    return filter_chars(text, std::nullopt, [](char32_t c) { return is_alphanumeric(c) || c == U'-' || c == U' '; });
}

std::string windows_file_name(std::string_view text, std::optional<std::size_t> limit) {
    return filter_chars(text, limit, [](char32_t c) { return !is_control(c) && !is_forbidden(c); });
}

std::string safe_file_name(std::string_view text) {
    std::u32string s = trim(base::decode_utf8(text));
    if (ends_with_pdf_any_case(s)) s.resize(s.size() - 4);
    std::string bytes = windows_file_name(encode(s));
    if (bytes.size() > kMaxSafeNameBytes) {
        std::size_t cut = kMaxSafeNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
        bytes.resize(cut);
    }
    s = trim(base::decode_utf8(bytes));
    while (!s.empty() && (s.back() == U'.' || s.back() == U' ')) s.pop_back();
    const std::u32string part = upper_ascii(device_part(s));
    const bool reserved = is_plain_device(part) || is_port(part, false);
    return reserved ? "_" + encode(s) : encode(s);
}

std::string attachment_file_name(std::string_view name) {
    std::u32string s;
    for (char32_t c : base::decode_utf8(name)) {
        if (is_control(c) || is_bidi_format(c)) continue;
        s.push_back(is_forbidden(c) ? U'_' : c);
    }
    s = trim_start(std::move(s));
    while (!s.empty() && (s.back() == U'.' || base::is_white_space(s.back()))) s.pop_back();
    if (s.empty()) return "attachment";
    const std::u32string part = upper_ascii(trim_end(device_part(s)));
    const bool reserved = is_plain_device(part) || is_port(part, true);
    return reserved ? "_" + encode(s) : encode(s);
}

std::string_view strip_pdf_extension(std::string_view name) {
    if (name.ends_with(".pdf") || name.ends_with(".PDF")) name.remove_suffix(4);
    return name;
}

std::pair<std::string, std::variant<base::SharedBytes, std::string>> default_file_name(const std::string& path) {
    const std::filesystem::path p(path);
    std::string name = base::utf8_lossy(p.filename().string());
    if (name.empty() || name == ".." || name == ".") name = "file.pdf";
    // Regular files only: a FIFO or a device would hold the interface.
    auto bytes = base::read_regular_file(p, kMaxOpenFileBytes);
    if (!bytes) return {std::move(name), bytes.error().message()};
    return {std::move(name), base::SharedBytes(std::move(*bytes))};
}

std::string display_name_of(const std::string& path) {
    const std::string name = base::utf8_lossy(std::filesystem::path(path).filename().string());
    return name.empty() ? path : name;
}

}  // namespace zantorel::gui::open
