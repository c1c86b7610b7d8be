// Assembly of one glyph group into lines and reading order. Pure computation:
// no document access, no locks, no failures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::render {

// One glyph in the group's reading frame: x along the writing direction, y from
// one line to the next.
struct TextItem {
    std::string_view text;
    std::array<float, 4> box{};
};

// A line: its own span of kept positions [first, end), plus merged fragments.
struct TextLine {
    std::size_t first = 0;
    std::size_t end = 0;
    std::array<float, 4> box{};
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> merged;
    float tallest = 0.0f;
};

struct BuiltLines {
    std::vector<std::size_t> kept;  // input indices of the items that survive
    std::vector<TextLine> lines;
};

// Items in reading order (input indices) with line numbers and word breaks.
struct TextOrder {
    std::vector<std::size_t> order;
    std::vector<std::uint32_t> line_of;
    std::vector<std::uint8_t> space_before;
};

BuiltLines build_text_lines(std::span<const TextItem> items);
TextOrder order_text_lines(std::span<const TextItem> items, const std::vector<std::size_t>& kept,
                           const std::vector<TextLine>& lines);
TextOrder assemble_text(std::span<const TextItem> items);

}  // namespace zantorel::render
