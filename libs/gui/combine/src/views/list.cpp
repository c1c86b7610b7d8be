// The list view of the Combine Files view: a table of the rows with a drag handle and
// five data columns the user sorts, moves and resizes.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "pieces.hpp"
#include "zantorel/gui/combine/inputs.hpp"
#include "zantorel/gui/combine/layout.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::combine {

namespace {

constexpr const char* kColumnPayload = "combine-column";
constexpr const char* kRowPayload = "combine-row";

struct HeaderAction {
    enum class Kind : std::uint8_t { Move, Sort, Reset } kind = Kind::Sort;
    SortKey dragged = SortKey::Name, target = SortKey::Name;
    bool after = false;
};

std::optional<SortKey> dragged_column() {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(kColumnPayload)) return std::nullopt;
    return *static_cast<const SortKey*>(payload->Data);
}

// A dragged row: its index when the drag began, and the list revision then.
struct RowPayload {
    std::size_t index = 0;
    std::uint64_t revision = 0;
};

std::optional<RowPayload> dragged_row() {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(kRowPayload)) return std::nullopt;
    return *static_cast<const RowPayload*>(payload->Data);
}

std::optional<HeaderAction> header_cell(Context& ctx, const ThemePalette& palette, SortKey key, const CombineState& state) {
    std::optional<HeaderAction> action;
    const std::string label = tr_text(column_label(key));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(static_cast<int>(key));
    const bool dragging_before = dragged_column().has_value();
    const bool pressed = ImGui::InvisibleButton("##heading", ImVec2(std::max(width, 1.0f), kHeaderHeight));
    const bool sorted = state.sort_direction != SortDirection::None && state.sort_column == key;
    const std::string direction = !sorted ? std::string()
                                  : state.sort_direction == SortDirection::Ascending ? tr_text("sorted ascending")
                                                                                     : tr_text("sorted descending");
    report_last_item(ctx, WidgetRole::Button, sorted ? label + ", " + direction : label);
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const std::optional<SortKey> dragging = dragged_column();
    if (dragging == key || ImGui::IsItemActive())
        list->AddRectFilled(min, max, toolkit_colour(colour(palette, Swatch::Pressed)), 4);
    else if (ImGui::IsItemHovered())
        list->AddRectFilled(min, max, toolkit_colour(colour(palette, Swatch::Hover)), 4);
    const Color32 text = sorted ? colour(palette, Swatch::Text) : colour(palette, Swatch::TextMuted);
    const FontId font = medium_font(12.5f);
    const Vec2 size = measure(ctx, font, label);
    list->PushClipRect(min, max, true);
    paint_text_at(ctx, list, ImVec2(min.x + 4, (min.y + max.y - size.y) / 2), font, text, label);
    list->PopClipRect();
    if (sorted) {
        const float cx = min.x + size.x + 14, cy = (min.y + max.y) / 2;
        paint_icon(ctx, list, Rect{{cx - 6, cy - 6}, {cx + 6, cy + 6}},
                   state.sort_direction == SortDirection::Ascending ? "chevron-up" : "chevron-down", 12, text);
    }
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
        ImGui::SetDragDropPayload(kColumnPayload, &key, sizeof key);
        ImGui::EndDragDropSource();
    }
    const bool over = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    const float centre = (min.x + max.x) / 2;
    const bool right_half = ImGui::GetIO().MousePos.x > centre;
    if (over && dragging && *dragging != key) {
        const float x = right_half ? max.x : min.x;
        list->PushClipRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), false);
        list->AddLine(ImVec2(x, min.y), ImVec2(x, max.y), toolkit_colour(colour(palette, Swatch::Accent)), 2.5f);
        list->PopClipRect();
    }
    if (over && dragging && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        ImGui::ClearDragDrop();
        if (*dragging != key) action = HeaderAction{HeaderAction::Kind::Move, *dragging, key, right_half};
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(dragging == key ? ImGuiMouseCursor_ResizeAll : ImGuiMouseCursor_Hand);
        if (!dragging) hover_text(tr_text("Click to sort, drag to move the column. Drag its edge to resize it."));
    }
    if (ImGui::BeginPopupContextItem("combine-header-menu")) {
        if (ImGui::Selectable(tr_text("Reset columns").c_str())) action = HeaderAction{HeaderAction::Kind::Reset};
        report_last_item(ctx, WidgetRole::Button, tr_text("Reset columns"));
        ImGui::EndPopup();
    }
    // A click sorts; a drag released on its own heading does nothing.
    if (pressed && !dragging_before) action = HeaderAction{HeaderAction::Kind::Sort, key, key};
    ImGui::PopID();
    return action;
}

// The label that follows a dragged heading, on the tooltip layer over every window.
void heading_drag_label(Context& ctx, const ThemePalette& palette) {
    const std::optional<SortKey> dragging = dragged_column();
    if (!dragging || !ImGui::IsMousePosValid()) return;
    const std::string label = tr_text(column_label(*dragging));
    const FontId font = medium_font(12.5f);
    const Vec2 size = measure(ctx, font, label);
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    const ImVec2 min(pointer.x + 10, pointer.y + 8), max(min.x + size.x + 16, min.y + size.y + 8);
    ImDrawList* list = top_layer_painter("combine-heading-drag", min, max);
    list->AddRectFilled(min, max, toolkit_colour(colour(palette, Swatch::Surface)), 4);
    list->AddRect(min, max, toolkit_colour(colour(palette, Swatch::Accent)), 4, 0, 1);
    paint_text_at(ctx, list, ImVec2(min.x + 8, min.y + 4), font, colour(palette, Swatch::Text), label);
}

void paint_drag_grip_at(ImDrawList* list, ImVec2 c, Color32 colour) { paint_drag_grip(list, c, colour); }

std::string pages_count_text(const CombineFile& row, const PageRangeResult& result) {
    if (row.status) return "\u2014";
    if (!result) return tr_fill("? of {n}", {{"n", std::to_string(row.range.page_count)}});
    return tr_fill("{k} of {n}", {{"k", std::to_string(result->count)}, {"n", std::to_string(row.range.page_count)}});
}

void name_cell(Context& ctx, const ThemePalette& palette, const CombineFile& row) {
    icon_image(ctx, "file-text", 16, colour(palette, Swatch::Icon));
    ImGui::SameLine(0, 6);
    const FontId font{ImGui::GetFontSize(), "proportional"};
    const std::string shown = elide_to_width(ctx, font, row.name, ImGui::GetContentRegionAvail().x).value_or("");
    coloured_text(ctx, shown, colour(palette, Swatch::Text));
    if (shown != row.name) hover_text(row.name);
}

void pages_cell(Context& ctx, const ThemePalette& palette, CombineFile& row, std::size_t index,
                const PageRangeResult& result, const FrameValues& frame) {
    const bool enabled = !row.status;
    const std::string count = pages_count_text(row, result);
    const float count_width = ImGui::CalcTextSize("000 of 000").x;
    ImGui::BeginDisabled(!enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, result ? 1.0f : 1.5f);
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit_vec4(result ? colour(palette, Swatch::Border) : kErrorRed));
    ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - count_width - 8, 40.0f));
    const std::string hint = tr_text("All pages");
    const bool changed = ImGui::InputTextWithHint("##pages", hint.c_str(), &row.range.page_range);
    report_text_field(ctx, ImGui::GetItemID(), enabled, row.range.page_range, hint, false);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    ImGui::EndDisabled();
    hover_text(result ? tr_fill("Pages of {name} to combine, e.g. 1-3, 6", {{"name", row.name}}) : result.error());
    if (ImGui::IsItemActivated()) {
        frame.out->begin_edit = true;
        frame.act(ClickRow{index, false, false});
    }
    if (changed) frame.out->commit_edit = true;
    ImGui::SameLine(0, 8);
    coloured_text(ctx, count, result ? Color32::rgb(0x6B, 0x6B, 0x73) : kErrorRed);
}

void modified_cell(Context& ctx, const ThemePalette& palette, const CombineFile& row) {
    if (!row.modified) {
        coloured_text(ctx, "\u2014", Color32::rgb(0x6B, 0x6B, 0x73));
        return;
    }
    coloured_text(ctx, relative_time_text(*row.modified), colour(palette, Swatch::TextMuted));
    hover_text(format_utc_minutes(*row.modified));
}

void warnings_cell(Context& ctx, const ThemePalette& palette, const CombineFile& row, std::size_t index,
                   const PageRangeResult& result, const FrameValues& frame) {
    std::vector<std::string> errors, warnings;
    if (row.status) errors.push_back(*row.status);
    if (!result) errors.push_back(result.error());
    warnings = row.warnings;
    if (frame.duplicate(index)) warnings.push_back(tr_text("Added more than once"));
    if (index < frame.input->collisions.size() && !frame.input->collisions[index].empty()) {
        const std::vector<std::string>& names = frame.input->collisions[index];
        std::string joined;
        for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
        const std::string_view one = "{n} field name collides with earlier files and will be renamed: {list}";
        const std::string_view many = "{n} field names collide with earlier files and will be renamed: {list}";
        warnings.push_back(tr_fill(names.size() == 1 ? one : many, {{"n", std::to_string(names.size())}, {"list", joined}}));
    }
    if (errors.empty() && warnings.empty()) return;
    const bool error = !errors.empty();
    icon_image(ctx, error ? "circle-x" : "triangle-alert", 15, error ? kErrorRed : kWarningOrange);
    if (row.locked()) {
        ImGui::SameLine(0, 6);
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(palette, Swatch::Accent)));
        ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
        const bool clicked = ImGui::SmallButton(tr_text("Unlock\u2026").c_str());
        ImGui::PopStyleColor(2);
        report_last_item(ctx, WidgetRole::Button, tr_text("Unlock\u2026"));
        hover_text(tr_text(row.lock == InputLock::Restricted ? "Enter the permissions password to allow combining"
                                                             : "Enter the password that opens it"));
        if (clicked) frame.act(Unlock{ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 6, index});
    }
    ImGui::SameLine(0, 6);
    coloured_text(ctx, error ? errors.front() : warnings.front(), error ? kErrorRed : colour(palette, Swatch::Text));
    std::string all;
    for (const auto* group : {&errors, &warnings})
        for (const std::string& t : *group) all += (all.empty() ? "" : "\n") + t;
    hover_text(all);
}

void row_ui(Context& ctx, CombineState& state, const settings::CombineColumns& columns, std::size_t index,
            const FrameValues& frame) {
    CombineFile& row = state.rows[index];
    const ThemePalette& palette = frame.palette;
    const PageRangeResult result = frame.page_result(index, row);
    ImGui::TableNextRow(ImGuiTableRowFlags_None, kRowHeight);
    ImGui::PushID(static_cast<int>(row.id));
    ImGui::TableSetColumnIndex(0);
    // The whole row answers clicks where its cells don't take them.
    const bool selected = state.selected.contains(row.id);
    const ImVec2 row_min = ImGui::GetCursorScreenPos();
    ImGui::Selectable("##row", selected, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                      ImVec2(0, kRowHeight));
    const bool row_clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const ImVec2 row_max(ImGui::GetItemRectMax().x, row_min.y + kRowHeight);
    const bool row_hovered = ImGui::IsMouseHoveringRect(ImVec2(ImGui::GetWindowPos().x, row_min.y),
                                                        ImVec2(ImGui::GetWindowPos().x + ImGui::GetWindowWidth(), row_max.y));
    if (row.locked() && ImGui::BeginPopupContextItem("combine-row-menu")) {
        if (ImGui::Selectable(("      " + tr_text("Unlock\u2026")).c_str()))
            frame.act(Unlock{row_min.x, row_max.y, index});
        paint_icon(ctx, ImGui::GetWindowDrawList(),
                   Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                        {ImGui::GetItemRectMin().x + 15, ImGui::GetItemRectMax().y}},
                   "lock-open", 15, colour(palette, Swatch::Text));
        ImGui::EndPopup();
    }
    // The handle: a drag source carrying the row's index.
    ImGui::SetCursorScreenPos(ImVec2(row_min.x + 3, row_min.y + (kRowHeight - 18) / 2));
    ImGui::PushID("combine-drag");
    ImGui::InvisibleButton("##grip", ImVec2(12, 18));
    ImGui::PopID();
    const bool grip_hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
    paint_drag_grip_at(ImGui::GetWindowDrawList(), ImVec2(row_min.x + 9, row_min.y + kRowHeight / 2),
                       grip_hot ? colour(palette, Swatch::TextMuted) : Color32::rgb(0x6B, 0x6B, 0x73));
    report_last_item(ctx, WidgetRole::Other, tr_text("Drag to reorder"));
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        hover_text(tr_text("Drag to reorder"));
    }
    if (ImGui::BeginDragDropSource()) {
        const RowPayload payload{index, state.revision};
        ImGui::SetDragDropPayload(kRowPayload, &payload, sizeof payload);
        state.drag = CombineDrag{row.id, state.revision};
        paint_drag_grip_at(ImGui::GetWindowDrawList(), ImGui::GetCursorScreenPos(), colour(palette, Swatch::TextMuted));
        ImGui::Dummy(ImVec2(12, 18));
        ImGui::EndDragDropSource();
    }
    for (std::size_t c = 0; c < columns.order.size(); ++c) {
        ImGui::TableSetColumnIndex(static_cast<int>(c) + 1);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (kRowHeight - ImGui::GetFrameHeight()) / 2);
        switch (columns.order[c]) {
            case SortKey::Name: name_cell(ctx, palette, row); break;
            case SortKey::Pages: pages_cell(ctx, palette, row, index, result, frame); break;
            case SortKey::Size:
                coloured_text(ctx, format_byte_size(row.pdf_bytes.size()), colour(palette, Swatch::TextMuted));
                break;
            case SortKey::Modified: modified_cell(ctx, palette, row); break;
            case SortKey::Warnings: warnings_cell(ctx, palette, row, index, result, frame); break;
        }
    }
    if (row_clicked && !frame.out->action) frame.act(ClickRow{index, shift_held(), command_held()});
    // The drop line shows where a dragged row lands; a release over the row moves it.
    // A drag begun before the list changed lands nowhere.
    if (const std::optional<RowPayload> from = dragged_row();
        from && from->revision == state.revision && row_hovered && from->index != index) {
        const float y = index < from->index ? row_min.y : row_max.y;
        const float left = ImGui::GetWindowPos().x, right = left + ImGui::GetWindowWidth();
        top_layer_painter("combine-drop-line", ImVec2(left, y - 1), ImVec2(right, y + 1))
            ->AddLine(ImVec2(left, y), ImVec2(right, y), toolkit_colour(colour(palette, Swatch::Accent)), 2);
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) frame.act(MoveRows{from->index, index});
    }
    ImGui::PopID();
}

}  // namespace

ImDrawList* top_layer_painter(const char* id, ImVec2 min, ImVec2 max) {
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(std::max(max.x - min.x, 1.0f), std::max(max.y - min.y, 1.0f)));
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::End();
    return list;
}

void paint_drag_grip(ImDrawList* list, ImVec2 c, Color32 colour) {
    if (colour.a == 0) return;
    for (float dx : {-2.5f, 2.5f})
        for (float dy : {-5.0f, 0.0f, 5.0f}) list->AddCircleFilled(ImVec2(c.x + dx, c.y + dy), 1.4f, toolkit_colour(colour));
}

void list_ui(Context& ctx, CombineState& state, settings::CombineColumns& columns, const FrameValues& frame,
             float height) {
    heading_drag_label(ctx, frame.palette);
    const float available = columns_available_width(ImGui::GetContentRegionAvail().x, ImGui::GetStyle().ItemSpacing.x);
    const std::array<float, 5> widths = column_widths_for_frame(state, columns, available);
    begin_child("combine-files-h", ImVec2(0, height), false, ImGuiWindowFlags_HorizontalScrollbar);
    std::optional<HeaderAction> header;
    const std::string table_id = "combine-files-" + std::to_string(state.table_generation);
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_RowBg | ImGuiTableFlags_NoSavedSettings;
    std::optional<std::array<float, 5>> reported;
    float total = kHandleColumn;
    for (float w : widths) total += w;
    total += 6 * 2 * ImGui::GetStyle().CellPadding.x;
    const ImVec2 outer(std::max(ImGui::GetContentRegionAvail().x, total), ImGui::GetContentRegionAvail().y);
    if (ImGui::BeginTable(table_id.c_str(), 6, flags, outer)) {
        ImGui::TableSetupColumn("##handle", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, kHandleColumn);
        for (SortKey key : columns.order)
            ImGui::TableSetupColumn(column_label(key).data(), ImGuiTableColumnFlags_WidthFixed,
                                    widths[static_cast<std::size_t>(key)]);
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers, kHeaderHeight);
        for (std::size_t c = 0; c < columns.order.size(); ++c) {
            ImGui::TableSetColumnIndex(static_cast<int>(c) + 1);
            if (auto a = header_cell(ctx, frame.palette, columns.order[c], state)) header = a;
        }
        for (std::size_t i = 0; i < state.rows.size(); ++i) row_ui(ctx, state, columns, i, frame);
        // The widths in use, by key; a column below its minimum is widened to it.
        ImGuiTable* table = ImGui::GetCurrentTable();
        std::array<float, 5> in_use{};
        for (std::size_t c = 0; c < columns.order.size(); ++c) {
            const std::size_t k = static_cast<std::size_t>(columns.order[c]);
            const float minimum = settings::CombineColumns::kMinimumWidths[k];
            float w = table->Columns[static_cast<int>(c) + 1].WidthRequest;
            if (w < minimum) {
                ImGui::TableSetColumnWidth(static_cast<int>(c) + 1, minimum);
                w = minimum;
            }
            in_use[k] = w;
        }
        reported = in_use;
        ImGui::EndTable();
    }
    ImGui::EndChild();
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !dragged_row()) state.drag.reset();
    if (reported) remember_column_widths(columns, widths, *reported);
    if (!header) return;
    switch (header->kind) {
        case HeaderAction::Kind::Move:
            if (move_column(columns, header->dragged, header->target, header->after)) ++state.table_generation;
            break;
        case HeaderAction::Kind::Sort: frame.act(SortBy{header->dragged}); break;
        case HeaderAction::Kind::Reset: reset_columns(columns, state); break;
    }
}

}  // namespace zantorel::gui::combine
