// Small routines other views call: the workspace-mode words, the running numbers and
// rows of the Combine Files list, reading a file picked in a file dialog, and the list
// labels of the measurement panel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/geom/matrix.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/types.hpp"

namespace zantorel::gui::commands {

// "all", "read", "edit", "convert" or "sign", exactly; anything else gives none.
std::optional<Mode> parse_workspace_mode(std::string_view word) noexcept;

// The number of one entry of the Combine Files list while it is listed.
using CombineItemId = std::uint64_t;

// The counter's current value; the counter moves on by one.
CombineItemId next_item_id(CombineItemId& counter) noexcept;

// The row of the first listed id equal to `id`; none without an id or when it is not listed.
std::optional<std::size_t> combine_row_of(std::span<const CombineItemId> listed,
                                          std::optional<CombineItemId> id) noexcept;

// The status of a Combine Files entry whose input could not be read.
struct CombineInputStatus {
    bool failed = false;
    std::optional<std::uint64_t> page_count;  // none: nothing was read
    std::string message;
};

// Failed, nothing read, and the translated "Can't be read: {e}" with the error text.
CombineInputStatus unreadable_combine_input(std::string_view error);

// A file chosen in a file dialog: its name for messages, and its path or its bytes.
struct PickedFile {
    std::string name;
    std::variant<std::filesystem::path, base::ByteVec> source;
};

// The picked file's bytes, or the system's text of the error that reading it gave.
struct PickedFileContent {
    std::string name;
    std::variant<base::ByteVec, std::string> content;  // bytes, or the error text
};

// Picked and dropped files are read whole on the interface thread: regular files of at
// most 1 GiB, as for the files documents link to.
inline constexpr std::uint64_t kPickedFileLimit = std::uint64_t{1} << 30;

// Reads a picked file by those rules; bytes already in memory come back as they are.
PickedFileContent read_picked_file(PickedFile picked);

// One row of the measurement panel.
struct MeasurementRow {
    std::uint64_t page = 0;  // 0-based
    std::string text;
};

// Appends "Page 3: 12.5 mm" (the translated "Page", the 1-based page number) per row.
void measurement_labels(std::span<const MeasurementRow> rows, std::vector<std::string>& labels);

// An item the content-editing tools outline: its page and its rectangle in the page's
// user space, which some kinds of item lack.
struct PageItem {
    std::uint64_t page = 0;
    std::optional<geom::Rect> rect;
};

// Maps a rectangle of a page to the screen (the page view's geometry and scroll position);
// tests/routines_test.cpp gives a fixed mapping.
using PageRectToScreen = std::function<Rect(std::uint64_t page, const geom::Rect& rect)>;

// The nothing-outlining rectangle of an item without one.
Rect empty_screen_rect() noexcept;

// Appends, per item, its screen rectangle grown by 2 points on every side; an item
// without a rectangle gets the empty rectangle.
void item_screen_rects(std::span<const PageItem> items, const PageRectToScreen& to_screen, std::vector<Rect>& rects);

}  // namespace zantorel::gui::commands
