// Which files count as inputs to combine, the listing of a folder's inputs, and the
// names and times the list shows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/i18n/natural.hpp"
#include "zantorel/gui/i18n/relative_time.hpp"

namespace zantorel::gui::combine {

// pdf, png, jpg, jpeg, tif, tiff, gif, bmp, jp2, j2k, jpx, txt, text, in any ASCII case.
bool accepted_input_extension(std::string_view extension);

inline constexpr std::size_t kFolderListLimit = 1000;
inline constexpr std::size_t kFolderDepthLimit = 16;

struct InputFiles {
    std::vector<std::filesystem::path> paths;  // in natural order of their full paths
    bool stopped_at_limit = false;
};

// The accepted files of a folder (down to 16 levels of subfolders when asked), at most
// 1000. Folders whose name begins with "." are not entered, links to folders are not
// followed, and what can't be listed or read is passed over.
InputFiles list_input_files(const std::filesystem::path& folder, bool with_subfolders);

// The name without its last extension when that is an accepted one: Report.PDF gives
// Report; notes.final and .pdf stay as they are.
std::string strip_input_extension(std::string_view name);

// Names in natural order: case does not count, digit runs compare as numbers.
using i18n::compare_natural;
using i18n::format_utc_minutes;
using i18n::relative_time_text;

}  // namespace zantorel::gui::combine
