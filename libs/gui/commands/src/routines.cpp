#include "zantorel/gui/commands/routines.hpp"

#include <array>
#include <limits>
#include <utility>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::commands {

namespace {

constexpr std::array<std::pair<std::string_view, Mode>, 5> kModeWords{{
    {"all", Mode::All}, {"read", Mode::Read}, {"edit", Mode::Edit}, {"convert", Mode::Convert}, {"sign", Mode::Sign},
}};

}  // namespace

std::optional<Mode> parse_workspace_mode(std::string_view word) noexcept {
    for (const auto& [text, mode] : kModeWords)
        if (text == word) return mode;
    return std::nullopt;
}

CombineItemId next_item_id(CombineItemId& counter) noexcept { return counter++; }

std::optional<std::size_t> combine_row_of(std::span<const CombineItemId> listed,
                                          std::optional<CombineItemId> id) noexcept {
    if (!id) return std::nullopt;
    for (std::size_t row = 0; row < listed.size(); ++row)
        if (listed[row] == *id) return row;
    return std::nullopt;
}

CombineInputStatus unreadable_combine_input(std::string_view error) {
    return {true, std::nullopt, i18n::fill_placeholders(i18n::tr("Can't be read: {e}"), {{"e", error}})};
}

PickedFileContent read_picked_file(PickedFile picked) {
    if (auto* bytes = std::get_if<base::ByteVec>(&picked.source)) return {std::move(picked.name), std::move(*bytes)};
    const auto& path = std::get<std::filesystem::path>(picked.source);
    // Only regular files: a FIFO or a device picked by mistake must not hang the reader,
    // nor a huge file exhaust the memory.
    auto read = base::read_regular_file(path, kPickedFileLimit);
    if (!read) return {std::move(picked.name), read.error().message()};
    return {std::move(picked.name), std::move(*read)};
}

void measurement_labels(std::span<const MeasurementRow> rows, std::vector<std::string>& labels) {
    const std::string_view page = i18n::tr("Page");
    for (const MeasurementRow& row : rows) {
        const std::uint64_t number = row.page == std::numeric_limits<std::uint64_t>::max() ? row.page : row.page + 1;
        std::string label(page);
        label += ' ';
        label += std::to_string(number);
        label += ": ";
        label += row.text;
        labels.push_back(std::move(label));
    }
}

Rect empty_screen_rect() noexcept {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{inf, inf}, {-inf, -inf}};
}

void item_screen_rects(std::span<const PageItem> items, const PageRectToScreen& to_screen, std::vector<Rect>& rects) {
    constexpr float kOutlineMargin = 2;
    for (const PageItem& item : items)
        rects.push_back(item.rect ? to_screen(item.page, *item.rect).expanded(kOutlineMargin) : empty_screen_rect());
}

}  // namespace zantorel::gui::commands
