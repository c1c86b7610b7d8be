#include "zantorel/gui/dialogs/combine_rules.hpp"

#include "zantorel/print/page_range.hpp"

namespace zantorel::gui::dialogs {

std::expected<SelectedPages, std::string> PageRangeInput::pages(std::uint64_t page_count) const {
    auto listed = print::parse_page_range(page_count, text, {}, print::PageSubset::All, false);
    if (!listed) {
        if (listed.error().kind() == print::PageRangeError::Kind::NoPages) return std::unexpected("No pages selected");
        return std::unexpected(listed.error().message());
    }
    if (listed->empty()) return std::unexpected("No pages selected");
    return SelectedPages{listed->size(), listed->front()};
}

bool is_expandable(const CombineEntry& entry) {
    if (entry.lock != CombineLock::Open || entry.problem) return false;
    const auto pages = entry.page_selection.pages(entry.page_count);
    return pages && pages->count >= kMinExpandablePages && pages->count <= kMaxExpandablePages;
}

std::set<std::uint64_t> expandable_entry_ids(std::span<const CombineEntry> entries) {
    std::set<std::uint64_t> ids;
    for (const CombineEntry& entry : entries)
        if (is_expandable(entry)) ids.insert(entry.id);
    return ids;
}

std::set<std::pair<std::uint64_t, std::uint64_t>> expanded_page_cards(std::span<const CombineEntry> entries,
                                                                      const std::set<std::uint64_t>& expanded) {
    std::set<std::pair<std::uint64_t, std::uint64_t>> cards;
    for (const CombineEntry& entry : entries) {
        if (!expanded.contains(entry.id)) continue;
        const auto pages = entry.page_selection.pages(entry.page_count);
        const std::uint64_t count = pages ? pages->count : 0;
        for (std::uint64_t k = 0; k < count; ++k) cards.emplace(entry.id, k);
    }
    return cards;
}

std::set<std::uint64_t> locked_entry_keys(std::span<const std::uint64_t> ids, std::span<const CombineEntry> entries) {
    std::set<std::uint64_t> keys;
    for (std::uint64_t id : ids)
        for (const CombineEntry& entry : entries)
            if (entry.id == id) {
                if (entry.lock != CombineLock::Open) keys.insert(entry.source_key);
                break;
            }
    return keys;
}

std::set<std::uint64_t> combinable_entry_keys(std::span<const CombineEntry> entries) {
    std::set<std::uint64_t> keys;
    for (const CombineEntry& entry : entries)
        if (!(entry.lock == CombineLock::Open && entry.problem)) keys.insert(entry.source_key);
    return keys;
}

std::vector<std::uint64_t> card_run_pages(std::span<const CombineCard> run) {
    std::vector<std::uint64_t> pages;
    for (const CombineCard& card : run)
        if (card.page) pages.push_back(*card.page);
    return pages;
}

namespace {

std::vector<std::uint64_t> positions_in(std::span<const CombineEntry> entries, const std::set<std::uint64_t>& ids) {
    std::vector<std::uint64_t> positions;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (ids.contains(entries[i].id)) positions.push_back(i);
    return positions;
}

}  // namespace

std::vector<std::uint64_t> selected_entry_positions(std::span<const CombineEntry> entries,
                                                    const std::set<std::uint64_t>& selection) {
    return positions_in(entries, selection);
}

std::vector<std::uint64_t> expanded_entry_positions(std::span<const CombineEntry> entries,
                                                    const std::set<std::uint64_t>& expanded) {
    return positions_in(entries, expanded);
}

}  // namespace zantorel::gui::dialogs
