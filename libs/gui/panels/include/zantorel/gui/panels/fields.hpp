// The Fields panel's rules without the toolkit: the order of the listed fields, their
// selection keys, the value text and hover text, and the selection toggles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::panels {

// The display name ("Text", "CheckBox" …) and icon of a listed field's kind.
std::string_view field_kind_name(render::ListedFieldKind kind);
std::string_view field_kind_icon(render::ListedFieldKind kind);

// One listed field with its group (none: unplaced) and the key that selects it.
struct FieldRow {
    std::size_t entry = 0;             // index into the summary's field list
    std::optional<std::size_t> group;  // page index; none for unplaced
    std::optional<FieldKey> key;
};
// The rows in list order: unplaced first, then by page, each page in tab order; a field
// unknown to the form model, or without widgets, last on its page.
std::vector<FieldRow> ordered_field_rows(std::span<const render::FieldInfo> fields,
                                         std::span<const engine::FormField> model);

// The rows of one document revision, ordered once: a form of thousands of fields is not
// sorted again every frame. Made again when the document, its revision or the lists read
// change.
struct FieldRowsCache {
    engine::DocId doc;
    std::uint64_t revision = 0;
    const render::FieldInfo* fields = nullptr;
    std::size_t field_count = 0;
    const engine::FormField* model = nullptr;
    std::size_t model_count = 0;
    bool filled = false;
    std::vector<FieldRow> rows;
};
const std::vector<FieldRow>& cached_field_rows(FieldRowsCache& cache, std::span<const render::FieldInfo> fields,
                                               std::span<const engine::FormField> model, engine::DocId doc,
                                               std::uint64_t revision);

// The value as the row shows it: whole up to 18 characters, else 17 and "…".
std::string shown_field_value(std::string_view value);
// "{kind} field", " — " and the tooltip, and the note on scripts.
std::string field_hover_text(const render::FieldInfo& field);
// "Page {label}", or "Unplaced" for no page or a page past the list.
std::string field_group_heading(std::optional<std::size_t> page, std::span<const render::PageGeometry> pages);

}  // namespace zantorel::gui::panels
