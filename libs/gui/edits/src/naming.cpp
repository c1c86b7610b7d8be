#include "zantorel/gui/edits/naming.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/gui/i18n/case.hpp"

namespace zantorel::gui::edits {

namespace {

bool kept_in_title(UChar32 c) {
    if (c < 0) return false;
    const auto type = u_charType(c);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
        type == U_OTHER_NUMBER)
        return true;
    return c == ' ' || c == '-' || c == '_' || c == '.' || c == ',' || c == '(' || c == ')';
}

// The code point at `i` (advancing `i`), or a negative value for an invalid byte.
UChar32 next_char(std::string_view text, std::int32_t& i) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i, static_cast<std::int32_t>(text.size()), c);
    return c;
}

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

std::string_view trim_white_space(std::string_view text) {
    std::int32_t i = 0;
    std::size_t start = text.size();
    std::size_t end = 0;
    while (i < static_cast<std::int32_t>(text.size())) {
        const auto before = static_cast<std::size_t>(i);
        if (!is_white_space(next_char(text, i))) {
            start = std::min(start, before);
            end = static_cast<std::size_t>(i);
        }
    }
    return start >= end ? std::string_view() : text.substr(start, end - start);
}

bool is_control(UChar32 c) { return (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F); }

bool is_reserved_device_name(std::string_view name) {
    std::string part(name.substr(0, name.find('.')));
    for (char& ch : part)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL") return true;
    return part.size() == 4 && (part.starts_with("COM") || part.starts_with("LPT")) && part[3] >= '1' &&
           part[3] <= '9';
}

bool ends_with_pdf_any_case(std::string_view name) {
    if (name.size() < 4) return false;
    std::string end(name.substr(name.size() - 4));
    for (char& ch : end)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return end == ".pdf";
}

std::string unique_name(std::string candidate, std::set<std::string>& used) {
    if (used.insert(i18n::lower_case(candidate)).second) return candidate;
    std::string_view base = candidate;
    while (base.ends_with(".pdf")) base.remove_suffix(4);
    for (std::int32_t counter = 2;; ++counter) {
        std::string next = std::string(base) + " (" + std::to_string(counter) + ").pdf";
        if (used.insert(i18n::lower_case(next)).second) return next;
    }
}

}  // namespace

std::string_view strip_pdf_extension(std::string_view name) {
    if (name.ends_with(".pdf") || name.ends_with(".PDF")) name.remove_suffix(4);
    return name;
}

std::string safe_file_name(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    if (ends_with_pdf_any_case(trimmed)) trimmed.remove_suffix(4);
    constexpr std::string_view kNotInNames = "\"*/:<>?\\|";
    constexpr std::size_t kMaxBytes = 200;
    std::string out;
    std::int32_t i = 0;
    while (i < static_cast<std::int32_t>(trimmed.size())) {
        const auto start = static_cast<std::size_t>(i);
        const UChar32 c = next_char(trimmed, i);
        const bool replaced = c < 0 || is_control(c) || (c < 0x80 && kNotInNames.find(static_cast<char>(c)) !=
                                                                         std::string_view::npos);
        const std::string_view piece =
            replaced ? std::string_view("_") : trimmed.substr(start, static_cast<std::size_t>(i) - start);
        if (out.size() + piece.size() > kMaxBytes) break;
        out += piece;
    }
    std::string_view result = trim_white_space(out);
    while (!result.empty() && (result.back() == '.' || result.back() == ' ')) result.remove_suffix(1);
    if (is_reserved_device_name(result)) return "_" + std::string(result);
    return std::string(result);
}

std::string safe_title(std::string_view title) {
    std::string out;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(title.size());
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(title.data()), i, length, c);
        if (kept_in_title(c))
            out.append(title.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        else
            out.push_back('_');
    }
    return out;
}

std::vector<NamedFile> split_file_names(std::span<const SplitPart> parts, std::string_view stem,
                                        std::span<const BookmarkStart> bookmarks, std::set<std::string>& used) {
    std::vector<NamedFile> files;
    files.reserve(parts.size());
    for (const SplitPart& part : parts) {
        std::string name(stem);
        const auto mark =
            std::ranges::find_if(bookmarks, [&](const BookmarkStart& b) { return b.page + 1 == part.first; });
        if (mark != bookmarks.end())
            name += " - " + safe_title(mark->title) + ".pdf";
        else if (part.first == part.last)
            name += " (page " + std::to_string(part.first) + ").pdf";
        else
            name += " (pages " + std::to_string(part.first) + "-" + std::to_string(part.last) + ").pdf";
        files.push_back({unique_name(std::move(name), used), part.bytes});
    }
    return files;
}

bool is_plain_file_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::expected<void, WriteFailure> write_named_files(const std::filesystem::path& folder,
                                                    std::span<const NamedFile> files) {
    for (const NamedFile& file : files) {
        if (!is_plain_file_name(file.name))
            return std::unexpected(WriteFailure{file.name, "the name is not a plain file name"});
        if (auto written = base::write_file_atomically(folder / file.name, file.bytes.view()); !written)
            return std::unexpected(WriteFailure{file.name, written.error().message()});
    }
    return {};
}

}  // namespace zantorel::gui::edits
