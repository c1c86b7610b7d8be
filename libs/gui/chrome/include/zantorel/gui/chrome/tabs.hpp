// The arithmetic of the document tab strip: shortened titles, the common width cap,
// overflow and scrolling, where a dragged tab lands, and the order in which the
// next-tab and previous-tab commands walk the tabs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"

namespace zantorel::gui::chrome {

inline constexpr std::size_t kTabTitleCharacters = 28;
inline constexpr float kTabMinimumCap = 180;
inline constexpr float kTabScrollArrowWidth = 24;

// The title with at most 28 characters: a longer one keeps its first 27 and ends in "…".
std::string short_tab_title(std::string_view title);

// The width every tab may take at most so that all fit in `available`, or none when
// they fit at their natural widths. Narrower tabs keep their width; the cap is never
// below `minimum`.
std::optional<float> tab_width_cap(std::span<const float> widths, float available, float spacing, float minimum);

// The tab area of one frame: whether the scroll arrows show, the width left for the
// tabs, and the cap.
struct TabRowLayout {
    bool overflow = false;
    float budget = 0;
    std::optional<float> cap;
};
TabRowLayout tab_row_layout(std::span<const float> widths, float budget, float spacing);

// The tab area's horizontal scrolling as stored after the previous frame.
struct TabScroll {
    float offset = 0;
    float maximum = 0;

    bool can_scroll_left() const noexcept { return offset > 0.5f; }
    bool can_scroll_right() const noexcept { return offset < maximum - 0.5f; }
    float left_target(float spacing) const noexcept;
    float right_target(float spacing) const noexcept;
    // The offset to move to while a tab is dragged near an edge of the visible area
    // [left, right], or none.
    std::optional<float> drag_target(float pointer_x, float left, float right) const noexcept;
};

// One laid-out tab: its index in the tab list and its horizontal extent.
struct TabExtent {
    std::size_t index = 0;
    float left = 0;
    float right = 0;
};

// The place a dragged tab is dropped at: the number of the other tabs whose centre is
// left of the pointer.
std::size_t tab_drop_target(std::span<const TabExtent> tabs, std::size_t dragged, float pointer_x);

// Where the drop marker is drawn, or none when the tab would stay where it is.
std::optional<float> tab_drop_marker_x(std::span<const TabExtent> tabs, std::size_t dragged, std::size_t target,
                                       float spacing);

// What a tab's close button or context menu asked for in this frame.
struct TabAction {
    enum class Kind : std::uint8_t { Close, ReopenClosed, Reveal };
    Kind kind = Kind::Close;
    std::optional<engine::DocId> document;  // Close and Reveal
    friend bool operator==(const TabAction&, const TabAction&) = default;
};

// The places the next-tab and previous-tab commands walk: the document tabs in order,
// then the Combine view while it is open. Home is not a place.
struct TabPlaces {
    std::size_t document_tabs = 0;
    bool combine_open = false;
    std::optional<std::size_t> active_tab;
    bool combine_showing = false;
};

// The place to go to: a document tab's index, or the Combine view.
struct TabPlace {
    std::optional<std::size_t> tab;  // none: the Combine view
    friend bool operator==(const TabPlace&, const TabPlace&) = default;
};

// The next (forward) or previous place, or none when there is no place at all.
std::optional<TabPlace> cycle_tab(const TabPlaces& places, bool forward);

}  // namespace zantorel::gui::chrome
