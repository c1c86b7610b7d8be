// The Home view: what the document area shows while no document is active and the
// Combine view is not in front. The logo and title, the brand card, the recommended
// tools, the pinned folders with their newest PDFs, the recent files and the privacy
// note. The view reads what it shows and hands back what the user asked for; the App
// applies that right after the drawing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zantorel/gui/home/folders.hpp"

namespace zantorel::gui {
class Context;
}
namespace zantorel::gui::settings {
struct RecentFile;
}

namespace zantorel::gui::home {

// The recommended tools, in card order; ids missing from the catalogue are left out.
inline constexpr std::string_view kRecommendedTools[] = {"organize", "comment", "form", "edit", "protect"};

struct HomeInputs {
    const std::vector<settings::RecentFile>* recent = nullptr;
    const PinnedFolders* folders = nullptr;
};

// What the user asked for in one frame, at most one of each kind.
struct HomeActions {
    std::optional<std::string> open_path;      // a recent row or a folder's file
    std::optional<std::string> remove_recent;  // every recent entry of this path goes
    bool clear_recent = false;                 // runs "file.clear_recent"
    std::optional<std::string> run_command;    // a link of the brand card
    std::optional<std::string> open_tool;      // a recommended tool's page
    bool show_open_dialog = false;             // the "Open file" card
    bool pin_folder = false;                   // "Pin a folder…"
    std::optional<std::string> unpin;
    std::optional<std::string> toggle_expanded;
    bool empty() const;
};

// Draws the Home view filling the current layout region.
HomeActions home_view(Context& ctx, const HomeInputs& inputs);
// The "Folders" section alone, appending to `actions`.
void pinned_folders_view(Context& ctx, const PinnedFolders& folders, HomeActions& actions);

// "{n} page" or "{n} pages", two spaces, "·", two spaces, and the byte size.
std::string recent_size_text(const settings::RecentFile& file);
// The byte size and, when the time is known and has an age text, "  ·  " and the age.
std::string folder_file_detail(const FolderFile& file,
                               std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The rows a folder shows and its footer: "Show {n} more" or "Show less", and "The
// newest {n} of {total} PDFs"; empty texts where none is drawn.
struct FolderFooter {
    std::size_t rows = 0;
    bool footer = false;
    std::string link;
    std::string count;
};
FolderFooter folder_footer(const FolderScan& scan, bool expanded);

}  // namespace zantorel::gui::home
