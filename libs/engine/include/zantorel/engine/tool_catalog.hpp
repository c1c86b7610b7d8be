// The tool catalog: the cards of the "All tools" page, each with its sections and
// items; every item starts one command of the command catalog. A constant table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zantorel::engine {

// The readiness of a page or an item.
struct ToolStatus {
    enum class Kind : std::uint8_t { Ready, Planned, NeedsAiProvider };
    Kind kind = Kind::Ready;
    std::string_view milestone;  // "M4" to "M13" for a planned entry, else empty

    static constexpr ToolStatus ready() noexcept { return {Kind::Ready, {}}; }
    static constexpr ToolStatus planned(std::string_view milestone) noexcept { return {Kind::Planned, milestone}; }
    static constexpr ToolStatus needs_ai_provider() noexcept { return {Kind::NeedsAiProvider, {}}; }
    constexpr bool is_ready() const noexcept { return kind == Kind::Ready; }
    friend bool operator==(const ToolStatus&, const ToolStatus&) = default;
};

struct ToolItem {
    ToolStatus status;
    std::string_view label;
    std::string_view icon;     // Lucide icon name
    // A Ready item's id is a command of the catalog that this build runs; a planned
    // item's feature is not in this build, and its id is no command.
    std::string_view command;
};

struct ToolSection {
    std::string_view title;
    std::span<const ToolItem> items;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One card.
struct ToolPage {
    ToolStatus status;
    std::string_view id;  // lower case with underscores, unique
    std::string_view title;
    std::string_view icon;
    std::span<const ToolSection> sections;
    std::optional<std::string_view> badge;  // drawn in place of a status badge
    Rgb color;                              // accent of the card's icon, fully opaque
};

// Whether every item of the page is planned: a page is planned exactly then, and only
// such a page opens with the notice of its milestone.
bool all_items_planned(const ToolPage& page) noexcept;

// The 23 pages in card order.
std::span<const ToolPage> tool_pages() noexcept;
// The page with exactly this id, or none.
const ToolPage* find_tool_page(std::string_view id) noexcept;

}  // namespace zantorel::engine
