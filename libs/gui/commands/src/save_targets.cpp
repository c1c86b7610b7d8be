#include "zantorel/gui/commands/save_targets.hpp"

#include <array>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::commands {

namespace {

constexpr std::array<std::string_view, 3> kMailAttachmentFolders{
    "/inetcache/content.outlook/",
    "/temporary internet files/content.outlook/",
    "/microsoft.outlookforwindows",
};

// Full lower-casing is not needed: every folder name compared against is ASCII, and
// lowering only ASCII letters keeps other characters from matching by accident.
std::string normalised(std::string_view path) {
    std::string text = base::ascii_lower(path);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

}  // namespace

bool is_mail_attachment_path(std::string_view path) {
    const std::string text = normalised(path);
    for (std::string_view folder : kMailAttachmentFolders)
        if (text.find(folder) != std::string::npos) return true;
    return false;
}

std::string file_display_name(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    const std::string& text = name.empty() ? path.native() : name.native();
    return base::utf8_lossy(base::as_bytes(std::string_view(text)));
}

bool save_needs_dialog(bool always_ask, const std::optional<std::string>& path) {
    return always_ask || !path || is_mail_attachment_path(*path);
}

std::string proposed_save_name(std::string_view display_name) {
    const bool has_extension =
        display_name.size() >= 4 && base::ascii_lower(display_name.substr(display_name.size() - 4)) == ".pdf";
    std::string name(display_name);
    if (!has_extension) name += ".pdf";
    return name;
}

}  // namespace zantorel::gui::commands
