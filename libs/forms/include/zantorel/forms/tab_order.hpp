// Tab order edits (the Tabs of pages, one field moved a step within its page's
// Annots) and the form queries the document engine asks beside value setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/forms/error.hpp"

namespace zantorel::forms {

// The tab order chosen for pages: Tabs R, C, S, or no Tabs at all.
enum class TabOrder : std::uint8_t { Rows, Columns, Structure, Unspecified };

// Sets Tabs of each listed page (0-based) in turn; a page past the last one fails
// with "page N does not exist" (1-based), the pages before it keeping their Tabs.
FormResult<void> set_tab_order(cos::Document& document, const std::vector<std::size_t>& pages, TabOrder order);

// Moves the field one place earlier (or later) among the fields of its first page:
// only the Annots slots that hold those fields' widgets are refilled, other
// annotations keep their places, and the page's Tabs goes so that the Annots order
// counts. Already first (or last): success without a write.
FormResult<void> move_field_in_tab_order(cos::Document& document, std::string_view name, bool earlier);

// A field whose widget records a character the standard fonts could not draw.
struct UndrawnFieldChar {
    std::string name;
    char32_t character = 0;
    friend bool operator==(const UndrawnFieldChar&, const UndrawnFieldChar&) = default;
};

// Per field in form order, the character recorded on its first widget that has one.
std::vector<UndrawnFieldChar> collect_field_records(const cos::Document& document);

}  // namespace zantorel::forms
