// The Combine Files view's state: its rows (one per input, in the order they are
// combined), the selection, the grid's page selection, the undo history and the prompt.
// Plain records over which the other files of this area are functions; the App keeps
// one `CombineState` and replaces it by a fresh one when the view is closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/gui/combine/password.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"
#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::combine {

enum class InputLock : std::uint8_t { NeedsPassword, Restricted, None };

// Where a row came from: a file, or a document open in a tab.
struct FromFile {
    friend bool operator==(const FromFile&, const FromFile&) = default;
};
struct FromDocument {
    engine::DocId doc;
    friend bool operator==(const FromDocument&, const FromDocument&) = default;
};
using Origin = std::variant<FromFile, FromDocument>;

// A page's width and height in points.
struct PageSize {
    float width = 0;
    float height = 0;
    friend bool operator==(const PageSize&, const PageSize&) = default;
};
using PageSizes = std::shared_ptr<const std::vector<PageSize>>;


// What a page-range text selects: how many pages (a page named twice counts twice)
// and the first of them, 0-based, in the order written.
struct PageRangeSummary {
    std::uint64_t count = 0;
    std::uint64_t first = 0;
    friend bool operator==(const PageRangeSummary&, const PageRangeSummary&) = default;
};
using PageRangeResult = std::expected<PageRangeSummary, std::string>;

// A row's page selection: its Pages text, its page count and the last reading of the
// text. The messages are the range reader's English texts, shown as they come.
struct PageRangeInput {
    struct Cache {
        std::string text;
        PageRangeResult result;
    };
    std::string page_range;  // empty: every page
    std::uint64_t page_count = 0;
    std::optional<Cache> page_range_cache;

    // Reads the text unless the cache holds this very text; failures are cached too.
    PageRangeResult pages();
    // The 0-based pages in the order written, repeats kept; never uses the cache.
    std::expected<std::vector<std::uint64_t>, std::string> page_list() const;
    // The first page selected: from the cache when it holds this text, else read now.
    std::optional<std::uint64_t> first_page() const;
};

struct CombineFile {
    std::uint64_t id = 0;
    std::uint64_t source_key = 0;
    Origin origin;
    std::string name;
    std::optional<std::string> note;
    base::SharedBytes source_bytes;
    base::SharedBytes pdf_bytes;
    std::optional<std::chrono::system_clock::time_point> modified;
    std::optional<std::string> status;
    InputLock lock = InputLock::None;
    std::vector<std::string> warnings;
    Password password;
    PageSizes pages = std::make_shared<const std::vector<PageSize>>();
    PageRangeInput range;
    std::uint64_t generation = 0;

    // No status and no lock: the row can be combined.
    bool readable() const { return !status && lock == InputLock::None; }
    // A status without a lock: "Can't be read: {e}", left out of the combined file.
    bool unreadable() const { return status && lock == InputLock::None; }
    bool locked() const { return lock != InputLock::None; }
};

// The five columns of the list, as the settings keep their order and widths.
using SortKey = settings::SortKey;
enum class SortDirection : std::uint8_t { Ascending, Descending, None };

// One undo step: the rows (their bytes and page lists stay shared), the selection and
// the sort.
struct CombineSnapshot {
    std::vector<CombineFile> rows;
    std::set<std::uint64_t> selected;
    SortKey sort_column = SortKey::Name;
    SortDirection sort_direction = SortDirection::None;
};

// The open password prompt: the rows it unlocks, what is typed and the error shown.
struct UnlockPrompt {
    std::vector<std::uint64_t> ids;
    SecretText password;
    std::optional<std::string> error;
    float x = 0, y = 0;
    bool focus_set = false;
    bool submitted = false;
};

// A page of the grid: (row id, position among the row's taken pages).
using PagePosition = std::pair<std::uint64_t, std::uint64_t>;

// The page preview: the row and the position shown, when open; the page shown once a
// frame has resolved it, and the row's taken pages it walks through.
struct CombinePreview {
    struct Pages {
        std::string text;
        std::uint64_t page_count = 0;
        std::shared_ptr<const std::vector<std::uint64_t>> list;
    };
    std::optional<std::uint64_t> id;
    std::optional<std::uint64_t> position;
    std::optional<std::uint64_t> page{};
    std::optional<Pages> pages_cache{};
    bool open() const { return id.has_value(); }
};

// The taken pages of an expanded row as the grid laid them out, in written order and
// sorted, with the text and page count they were read for.
struct ExpandedPages {
    std::string text;
    std::uint64_t page_count = 0;
    std::shared_ptr<const std::vector<std::uint64_t>> pages;
    std::shared_ptr<const std::vector<std::uint64_t>> sorted;
};

// The card kept in place while the grid zooms: its row, its position among the row's
// taken pages (0 for a file card), its top below the grid's top, and when it was set.
struct ZoomAnchor {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
    float offset = 0;
    double time = 0;
};

// A row or card being dragged, with the list revision it began at.
struct CombineDrag {
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
};

inline constexpr std::size_t kUndoLimit = 100;

struct CombineState {
    bool open = false;
    bool active = false;
    std::vector<CombineFile> rows;
    std::uint64_t next_id = 0;
    std::uint64_t revision = 0;
    std::set<std::uint64_t> selected;
    std::optional<std::uint64_t> anchor;
    std::optional<std::uint64_t> focus;
    std::optional<std::uint64_t> scroll_to_row;
    std::set<std::uint64_t> expanded;
    std::set<PagePosition> selected_pages;
    std::optional<PagePosition> page_anchor;
    // The grid's layout records: the page lists of the expanded cards it laid out, the
    // count of laid-out expanded cards (0 whenever that list is empty), its columns,
    // its items of the last frame (each the index of its row), the zoom anchor and the
    // card that held the keyboard focus.
    std::map<std::uint64_t, ExpandedPages> expanded_pages;
    std::uint64_t expanded_page_count = 0;
    std::size_t grid_columns = 0;
    std::vector<std::size_t> grid_cells;
    std::optional<ZoomAnchor> zoom_anchor;
    std::optional<PagePosition> focused_card;
    std::optional<std::uint32_t> focused_card_widget;
    SortKey sort_column = SortKey::Name;
    SortDirection sort_direction = SortDirection::None;
    std::deque<CombineSnapshot> undo;
    std::vector<CombineSnapshot> redo;
    std::optional<CombineSnapshot> pending_snapshot;
    std::optional<UnlockPrompt> unlock_prompt;
    bool skip_notice = false;
    std::optional<float> zoom_request;
    std::optional<std::uint32_t> page_size_control;
    std::uint64_t table_generation = 0;
    float available_width = 0;
    std::optional<std::pair<std::uint64_t, std::shared_ptr<const std::vector<bool>>>> duplicates;
    CombinePreview preview;
    // A drag in progress in the view; undo and redo wait while it lasts.
    std::optional<CombineDrag> drag;
    // The pictures of the grid's cards and of the preview.
    ThumbnailStore thumbnails;

    const CombineFile* row(std::uint64_t id) const;
    CombineFile* row(std::uint64_t id);
    std::optional<std::size_t> position(std::uint64_t id) const;
};

// The view is in front: its tab is open and selected and no document tab is current.
bool combine_showing(const CombineState& state, bool document_tab_current);

// The state after the view is closed: fresh, with the revision raised by one so that
// a drag or drop begun before does not apply to the new list.
CombineState closed_state(const CombineState& old);

// A new generation number from the one process-wide counter; every stored check takes one.
std::uint64_t next_generation();

// The keep test of the thumbnails: for each row whose page selection reads, under its
// source key, its bytes and generation and the pages it wants: the first taken page,
// and every taken page when the row is expanded; rows of one source share the entry of
// the first of them. The preview key is kept while the preview shows a page of a row
// that exists.
KeepTest combine_keep_test(CombineState& state);

}  // namespace zantorel::gui::combine
