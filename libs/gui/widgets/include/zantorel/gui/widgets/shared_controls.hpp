// Small pieces several windows share: the text tab of tab rows, the semibold font,
// the size of a file in words, the lookup of an open document by its path and the
// button row of the revert confirmation.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/theme/response.hpp"

namespace zantorel::engine {
class Engine;
}

namespace zantorel::gui {

// A text tab: (text width + 22) × 48 points, "medium" 13.5 pt, "semibold" while
// selected with an accent underline. The caller decides what a click means.
Response selectable_tab(Context& ctx, std::string_view text, bool selected);

FontId semibold_font(float size);

// "0 bytes", "1 byte", "1023 bytes", "1.2 KB", "1024.0 KB", "1.0 MB", ... (one decimal,
// no unit above MB).
std::string format_byte_size(std::uint64_t bytes);

// The last of the tabs (their documents in tab order) whose document is open in the
// engine with exactly this stored path; documents without a path never match.
std::optional<engine::DocId> find_open_document_by_path(std::span<const engine::DocId> tabs,
                                                        const engine::Engine& engine, std::string_view path);

// "Revert" (primary) sets confirm and close; "Cancel" sets close.
void revert_confirmation_buttons(Context& ctx, bool& confirm, bool& close);

}  // namespace zantorel::gui
