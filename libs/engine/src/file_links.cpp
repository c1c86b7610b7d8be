// File links: a link's file reference turned into a local path, and the linked PDF read
// under fixed limits.
//
// References follow Windows rules, as documents made on Windows write them. On this
// system a relative reference has its "\" separators turned into "/" before it is
// joined to the linking document's folder; an absolute one (a drive letter path) is
// kept as written and names no file here unless one exists under that name.
#include <algorithm>

#include "text_util.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/engine/links.hpp"

namespace zantorel::engine {

namespace {

using Kind = FileLinkError::Kind;

std::unexpected<FileLinkError> refuse(Kind kind) { return std::unexpected(FileLinkError{kind, {}}); }

bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_network_path(std::string_view reference) {
    return reference.size() >= 2 && is_separator(reference[0]) && is_separator(reference[1]);
}

// A URL scheme, or a drive letter without a separator after it ("C:name.pdf").
bool names_other_place(std::string_view reference) {
    const auto parts = split_at_colon(reference);
    if (!parts) return false;
    const std::string_view before = parts->before;
    if (before.empty() || !is_ascii_letter(before.front()) || !is_scheme_tail(before)) return false;
    return before.size() > 1 || !is_absolute_file_spec(reference);
}

// The folder of the linking document; nothing for a root or a bare file name.
std::optional<std::filesystem::path> source_folder(const std::filesystem::path& source) {
    if (!source.has_relative_path()) return std::nullopt;
    std::filesystem::path folder = source.parent_path();
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::filesystem::path with_slashes(std::string_view reference) {
    std::string text(reference);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

FileLinkError from_read_error(const base::RegularFileError& error) {
    switch (error.kind) {
        case base::RegularFileError::Kind::NotRegularFile: return {Kind::NotRegularFile, {}};
        case base::RegularFileError::Kind::TooLarge: return {Kind::TooLarge, {}};
        case base::RegularFileError::Kind::Unreadable: return {Kind::Unreadable, error.text};
    }
    return {Kind::Unreadable, error.text};
}

}  // namespace

std::string FileLinkError::message() const {
    switch (kind) {
        case Kind::Empty: return "the file specification is empty";
        case Kind::TooLong: return "the file specification is too long";
        case Kind::HiddenCharacters: return "the file specification contains hidden or control characters";
        case Kind::NotLocal: return "only local document paths are supported";
        case Kind::NeedsSourcePath: return "a relative link needs a source document path";
        case Kind::NotPdf: return "the linked file is not a .pdf file";
        case Kind::NotRegularFile: return "the linked path is not a regular file";
        case Kind::TooLarge: return "the linked file is too large to open";
        case Kind::Unreadable: return "the linked file couldn't be read: " + text;
    }
    return {};
}

bool is_absolute_file_spec(std::string_view reference) {
    if (is_network_path(reference)) return true;  // network, device and verbatim prefixes
    return reference.size() >= 3 && is_ascii_letter(reference[0]) && reference[1] == ':' && is_separator(reference[2]);
}

std::expected<std::filesystem::path, FileLinkError> resolve_file_link(
    const std::optional<std::filesystem::path>& source, std::string_view reference) {
    if (trim_white_space(reference).empty()) return refuse(Kind::Empty);
    if (reference.size() > kMaxFileLinkBytes) return refuse(Kind::TooLong);
    if (has_hidden_characters(reference)) return refuse(Kind::HiddenCharacters);
    if (is_network_path(reference) || names_other_place(reference)) return refuse(Kind::NotLocal);
    if (is_absolute_file_spec(reference)) return std::filesystem::path(std::string(reference));
    if (!source) return refuse(Kind::NeedsSourcePath);
    const auto folder = source_folder(*source);
    if (!folder) return refuse(Kind::NeedsSourcePath);
    return *folder / with_slashes(reference);
}

std::expected<base::ByteVec, FileLinkError> read_linked_file(const std::filesystem::path& path) {
    if (ascii_lower(path.extension().string()) != ".pdf") return refuse(Kind::NotPdf);
    auto bytes = base::read_regular_file(path, kMaxLinkedFileBytes);
    if (!bytes) return std::unexpected(from_read_error(bytes.error()));
    return std::move(*bytes);
}

}  // namespace zantorel::engine
