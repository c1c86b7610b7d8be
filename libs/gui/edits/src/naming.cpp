#include "zantorel/gui/edits/naming.hpp"

#include <algorithm>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/gui/i18n/case.hpp"

namespace zantorel::gui::edits {

namespace {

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

std::vector<NamedFile> split_file_names(std::span<const SplitPart> parts, std::string_view stem,
                                        std::span<const BookmarkStart> bookmarks, std::set<std::string>& used) {
    std::vector<NamedFile> files;
    files.reserve(parts.size());
    for (const SplitPart& part : parts) {
        std::string name(stem);
        const auto mark =
            std::ranges::find_if(bookmarks, [&](const BookmarkStart& b) { return b.page + 1 == part.first_page; });
        if (mark != bookmarks.end())
            name += " - " + open::label_file_name(mark->title) + ".pdf";
        else if (part.first_page == part.last_page)
            name += " (page " + std::to_string(part.first_page) + ").pdf";
        else
            name += " (pages " + std::to_string(part.first_page) + "-" + std::to_string(part.last_page) + ").pdf";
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
