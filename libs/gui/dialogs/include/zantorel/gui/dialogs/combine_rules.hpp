// The selection rules of the Combine Files list: which files may be expanded into page
// cards, which cards exist, which files still wait for a password, which count as
// inputs, the pages a run of cards stands for, and the positions the control channel
// reports. Pure functions over the list, for the Combine view.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zantorel::gui::dialogs {

// The pages a file's page-range text selects: how many, and the first (0-based).
struct SelectedPages {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
    friend bool operator==(const SelectedPages&, const SelectedPages&) = default;
};

// The page-range text typed for one file. An empty text selects every page; an empty
// result is "No pages selected"; other faults give the range reader's message.
struct PageRangeInput {
    std::string text;
    std::expected<SelectedPages, std::string> pages(std::uint64_t page_count) const;
};

enum class CombineLock : std::uint8_t { NeedsOpenPassword, NeedsPermissionsPassword, Open };

struct CombineEntry {
    std::uint64_t id = 0;  // unique within the list
    std::string name;
    PageRangeInput page_selection;
    std::optional<std::string> problem;  // why the file can't be combined
    CombineLock lock = CombineLock::Open;
    std::uint64_t source_key = 0;
    std::uint64_t page_count = 0;
};

// A card of the grid: a file card, or a page card with the page it stands for.
struct CombineCard {
    std::uint64_t entry = 0;
    std::optional<std::uint64_t> page;  // 0-based; none for a file card
};

inline constexpr std::uint64_t kMinExpandablePages = 2;
inline constexpr std::uint64_t kMaxExpandablePages = 2000;

// Open files without a problem whose selection covers 2 to 2000 pages.
bool is_expandable(const CombineEntry& entry);
std::set<std::uint64_t> expandable_entry_ids(std::span<const CombineEntry> entries);
// (entry id, ordinal) for each selected page of each expanded file, in list order.
std::set<std::pair<std::uint64_t, std::uint64_t>> expanded_page_cards(std::span<const CombineEntry> entries,
                                                                      const std::set<std::uint64_t>& expanded);
// The source keys of the given files that still need a password, in the ids' order of
// first match.
std::set<std::uint64_t> locked_entry_keys(std::span<const std::uint64_t> ids, std::span<const CombineEntry> entries);
// Every file's key but those of open files with a problem.
std::set<std::uint64_t> combinable_entry_keys(std::span<const CombineEntry> entries);
// The page of each page card of a run, in card order; file cards are passed over.
std::vector<std::uint64_t> card_run_pages(std::span<const CombineCard> run);

// The positions in the list of the entries whose id is in the set, ascending.
std::vector<std::uint64_t> selected_entry_positions(std::span<const CombineEntry> entries,
                                                    const std::set<std::uint64_t>& selection);
std::vector<std::uint64_t> expanded_entry_positions(std::span<const CombineEntry> entries,
                                                    const std::set<std::uint64_t>& expanded);

}  // namespace zantorel::gui::dialogs
