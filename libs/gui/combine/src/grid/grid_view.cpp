// The grid view of the Combine Files view: the page cards of the rows in a centred
// block of equal cells, dragging cards with drop lines, zooming around the card under
// the pointer, and the page preview over the view.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "../views/pieces.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/combine/layout.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::combine {

namespace {

constexpr const char* kCardPayload = "combine-card";

// What a dragged card carries: its kind, row, position and the list revision.
struct CardDragPayload {
    std::uint8_t kind = 0;  // 0 a file card, 1 a page card
    std::uint64_t id = 0;
    std::uint64_t position = 0;
    std::uint64_t row = 0;
    std::uint64_t revision = 0;
};

std::optional<CardDragPayload> dragged_card() {
    const ImGuiPayload* payload = ImGui::GetDragDropPayload();
    if (!payload || !payload->IsDataType(kCardPayload)) return std::nullopt;
    return *static_cast<const CardDragPayload*>(payload->Data);
}

ImTextureID texture_id(const canvas::Texture* texture) {
    return reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->toolkit_id()));
}

struct CardTool {
    std::string label;
    std::string_view icon;
    CombineAction action;
};

struct Card {
    bool page = false;
    std::uint64_t position = 0;
    std::uint64_t page_index = 0;
    std::uint64_t count = 0;
    PageRangeResult taken;
    std::size_t row_index = 0;
    ImVec2 min, max;
    std::uint64_t revision = 0;
    float thumb_width = 0, thumb_height = 0;
    float pixels_per_point = 1;
    bool selected = false;
    bool duplicate = false;
};

struct Badge {
    std::string text;
    std::string_view icon;
    Color32 colour;
};

std::string card_id_text(const Card& card, const CombineFile& row) {
    return card.page ? "combine-page-" + std::to_string(row.id) + "-" + std::to_string(card.position)
                     : "combine-card-" + std::to_string(row.id);
}

std::string elided(Context& ctx, std::string_view name, const FontId& font, float width) {
    return elide_file_name(name, width, [&](std::string_view t) { return measure(ctx, font, t).x; });
}

// One card; its action, if the user asked for one.
std::optional<CombineAction> page_card(Context& ctx, const ThemePalette& palette, CombineFile& row, const Card& card,
                                       ThumbnailStore& store, WidgetId& id_out, bool& drag_started) {
    std::optional<CombineAction> action;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 inner_min(card.min.x + 4, card.min.y + 4), inner_max(card.max.x - 4, card.max.y - 4);
    const std::string id_text = card_id_text(card, row);
    ImGui::SetCursorScreenPos(inner_min);
    const bool was_dragging = ImGui::GetDragDropPayload() != nullptr;
    const bool pressed =
        ImGui::InvisibleButton(id_text.c_str(), ImVec2(inner_max.x - inner_min.x, inner_max.y - inner_min.y));
    ImGui::SetItemAllowOverlap();
    id_out = ImGui::GetItemID();
    const bool clicked = pressed && !was_dragging;
    // A drag that starts on the card carries it, with the list revision it began at.
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
        const CardDragPayload p{static_cast<std::uint8_t>(card.page ? 1 : 0), row.id, card.page ? card.position : 0,
                                row.id, card.revision};
        ImGui::SetDragDropPayload(kCardPayload, &p, sizeof p);
        drag_started = true;
        ImGui::EndDragDropSource();
    }
    const bool hovered_card = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenOverlapped);

    // Texts.
    const std::string title = card.page ? tr_fill("Page {label}", {{"label", std::to_string(card.page_index + 1)}}) : "";
    const std::string pages_text =
        card.page ? tr_fill("Page {p} of {n}", {{"p", std::to_string(card.page_index + 1)},
                                                  {"n", std::to_string(row.range.page_count)}})
        : row.range.page_count == 1 ? tr_text("1 page")
                                    : tr_fill("{n} pages", {{"n", std::to_string(row.range.page_count)}});
    const std::string accessible = card.page ? title + " \u00b7 " + row.name : row.name;

    // Background.
    list->PushClipRect(card.min, card.max, true);
    const ImVec2 back_min(card.min.x + 6, card.min.y + 6), back_max(card.max.x - 6, card.max.y - 6);
    if (card.selected) {
        list->AddRectFilled(back_min, back_max, toolkit_colour(colour(palette, Swatch::Selected)), 8);
        list->AddRect(ImVec2(back_min.x + 0.75f, back_min.y + 0.75f), ImVec2(back_max.x - 0.75f, back_max.y - 0.75f),
                      toolkit_colour(colour(palette, Swatch::Accent)), 8, 0, 1.5f);
    } else if (hovered_card) {
        list->AddRectFilled(back_min, back_max, toolkit_colour(colour(palette, Swatch::Hover)), 8);
    }

    // The page shown and its size.
    std::optional<std::uint64_t> shown;
    std::optional<std::string> range_error;
    if (card.page) {
        shown = card.page_index;
    } else if (const PageRangeResult taken = row.range.pages()) {
        shown = taken->first;
    } else {
        range_error = taken.error();
    }
    float w = 612, h = 792;
    bool missing = true;
    if (shown && *shown < row.pages->size()) {
        const PageSize size = (*row.pages)[*shown];
        const float s = std::min(card.thumb_width / size.width, card.thumb_height / size.height);
        if (std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0 &&
            std::isfinite(s)) {
            w = size.width;
            h = size.height;
            missing = false;
        }
    }
    const float s = std::min(card.thumb_width / w, card.thumb_height / h);
    const float tw = std::isfinite(s) ? w * s : card.thumb_width, th = std::isfinite(s) ? h * s : card.thumb_height;
    const float cx = (card.min.x + card.max.x) / 2;
    const ImVec2 page_min(cx - tw / 2 - 3, card.min.y + 32 + (card.thumb_height - th));
    const ImVec2 page_max(page_min.x + tw, page_min.y + th);

    // A stack of sheets behind a file card of several pages.
    const std::uint64_t sheets = card.taken ? card.taken->count : row.range.page_count;
    if (!card.page && sheets > 1)
        for (float offset : {6.0f, 3.0f}) {
            const ImVec2 a(page_min.x + offset, page_min.y - offset), b(page_max.x + offset, page_max.y - offset);
            list->AddRectFilled(a, b, toolkit_colour(kPageWhite));
            list->AddRect(ImVec2(a.x - 0.5f, a.y - 0.5f), ImVec2(b.x + 0.5f, b.y + 0.5f),
                          toolkit_colour(colour(palette, Swatch::Border)));
        }
    list->AddRectFilled(ImVec2(page_min.x, page_min.y + 1.5f), ImVec2(page_max.x, page_max.y + 1.5f),
                        toolkit_colour(colour(palette, Swatch::Shadow)), 1);
    list->AddRectFilled(page_min, page_max, toolkit_colour(kPageWhite));

    // The badge, else the picture.
    std::optional<Badge> badge;
    if (row.lock == InputLock::NeedsPassword) badge = Badge{tr_text("Password-protected"), "lock", kNeutralGrey};
    else if (row.lock == InputLock::Restricted)
        badge = Badge{tr_text("Its security settings don't allow copying pages"), "lock", kNeutralGrey};
    else if (row.status) badge = Badge{*row.status, "circle-x", kErrorRed};
    else if (range_error) badge = Badge{*range_error, "circle-x", kErrorRed};
    else if (!shown || *shown >= row.range.page_count || missing) badge = Badge{tr_text("No preview"), "eye-off", kNeutralGrey};
    const bool no_preview_badge = badge && badge->icon == "eye-off";
    if (!badge) {
        const ThumbnailSize size = thumbnail_size(w, h, tw, th, card.pixels_per_point);
        const CacheKey key{row.source_key, *shown};
        const FullKey full{{row.pdf_bytes.identity(), row.generation, *shown}, size.width, size.height};
        const ThumbnailLookup found = store.lookup(key, full);
        if (const auto* ready = std::get_if<ThumbnailReady>(&found)) {
            list->AddImage(texture_id(ready->texture), page_min, page_max, ImVec2(0, 0), ImVec2(ready->u, ready->v));
        } else if (const auto* failed = std::get_if<ThumbnailFailed>(&found)) {
            badge = Badge{tr_fill("Preview unavailable: {e}", {{"e", failed->message}}), "triangle-alert", kWarningOrange};
        } else {
            const auto& pending = std::get<ThumbnailPending>(found);
            if (pending.older) list->AddImage(texture_id(pending.older), page_min, page_max, ImVec2(0, 0), ImVec2(pending.u, pending.v));
            if (size.requestable())
                store.request({row.pdf_bytes, key, full, row.password, size.scale, ImGui::IsRectVisible(card.min, card.max)});
        }
    }
    if (badge) {
        const float bx = (page_min.x + page_max.x) / 2, by = (page_min.y + page_max.y) / 2;
        paint_icon(ctx, list, Rect{{bx - 14, by - 14}, {bx + 14, by + 14}}, badge->icon, 28, badge->colour);
    }
    report_last_item(ctx, WidgetRole::Button, accessible, true, card.selected);
    list->AddRect(ImVec2(page_min.x - 0.5f, page_min.y - 0.5f), ImVec2(page_max.x + 0.5f, page_max.y + 0.5f),
                  toolkit_colour(colour(palette, Swatch::Border)));

    // The corner mark of a file with warnings.
    if (!card.page && (!row.warnings.empty() || card.duplicate) && (!badge || no_preview_badge)) {
        const ImVec2 c(page_max.x - 2, page_min.y + 2);
        list->AddCircleFilled(c, 10, toolkit_colour(colour(palette, Swatch::Surface)));
        paint_icon(ctx, list, Rect{{c.x - 9, c.y - 9}, {c.x + 9, c.y + 9}}, "triangle-alert", 15, kWarningOrange);
    }

    // The labels under the picture.
    const float line1 = card.min.y + 32 + card.thumb_height + 16, line2 = line1 + 17;
    const float label_width = card.max.x - card.min.x - 20;
    if (card.page) {
        paint_text_centred(ctx, list, ImVec2(cx, line1), semibold_font(12.5f), colour(palette, Swatch::Text), title);
        const FontId small{11.5f, "proportional"};
        paint_text_centred(ctx, list, ImVec2(cx, line2), small, colour(palette, Swatch::TextMuted),
                           elided(ctx, row.name, small, label_width));
    } else {
        const FontId name_font = medium_font(12.5f);
        paint_text_centred(ctx, list, ImVec2(cx, line1), name_font, colour(palette, Swatch::Text),
                           elided(ctx, row.name, name_font, label_width));
        if (!base::trim_white_space(row.range.page_range).empty()) {
            const FontId small{11.5f, "proportional"};
            if (card.taken)
                paint_text_centred(ctx, list, ImVec2(cx, line2), small, colour(palette, Swatch::TextMuted),
                                   tr_fill("Pages: {k} of {n}", {{"k", std::to_string(card.taken->count)},
                                                                 {"n", std::to_string(row.range.page_count)}}));
            else
                paint_text_centred(ctx, list, ImVec2(cx, line2), small, kErrorRed, tr_text("Check the pages"));
        }
    }
    list->PopClipRect();

    // The tools of the card: its hover toolbar and its context menu.
    std::vector<CardTool> tools;
    if (!card.page && sheets >= kMinExpandablePages && sheets <= kMaxExpandablePages && row.lock == InputLock::None &&
        !row.status && card.taken)
        tools.push_back({tr_text("Expand"), "maximize-2", Expand{row.id, true}});
    if (card.page) {
        tools.push_back({tr_text("Collapse"), "minimize-2", Expand{row.id, false}});
        tools.push_back({tr_text("Remove page"), "trash-2", RemovePages{PagePosition{row.id, card.position}}});
    }
    if (!card.page) tools.push_back({tr_fill("Remove {name}", {{"name", row.name}}), "trash-2", Remove{row.id}});
    if (!badge)
        tools.push_back({tr_text("Preview"), "search",
                         card.page ? CombineAction(PreviewPage{row.id, card.position}) : CombineAction(Preview{row.id})});

    const bool popup_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool inside = mouse.x >= inner_min.x && mouse.x < inner_max.x && mouse.y >= inner_min.y && mouse.y < inner_max.y &&
                        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    bool over_toolbar = false;
    if (!popup_open && inside && !ImGui::GetDragDropPayload() && !tools.empty()) {
        const float width = card_toolbar_width(tools.size());
        const float mid = (page_min.x + page_max.x) / 2;
        const ImVec2 bar_min(mid - width / 2, page_min.y - 25.5f), bar_max(mid + width / 2, page_min.y + 8.5f);
        ImDrawList* top = ImGui::GetWindowDrawList();
        top->AddRectFilled(bar_min, bar_max, toolkit_colour(colour(palette, Swatch::Surface)), 8);
        top->AddRect(ImVec2(bar_min.x + 0.5f, bar_min.y + 0.5f), ImVec2(bar_max.x - 0.5f, bar_max.y - 0.5f),
                     toolkit_colour(colour(palette, Swatch::Border)), 8);
        over_toolbar = mouse.x >= bar_min.x && mouse.x < bar_max.x && mouse.y >= bar_min.y && mouse.y < bar_max.y;
        ImGui::SetCursorScreenPos(ImVec2(bar_min.x + 4, bar_min.y + 4));
        ImGui::PushID(id_text.c_str());
        for (std::size_t i = 0; i < tools.size(); ++i) {
            if (i > 0) ImGui::SameLine(0, 2);
            ImGui::PushID(static_cast<int>(i));
            if (icon_button(ctx, tools[i].icon, 26, false, tools[i].label).clicked) action = tools[i].action;
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    // The context menu: the tools from the last, then "Unlock…" for a locked file.
    ImGui::SetCursorScreenPos(inner_min);
    ImGui::PushID(id_text.c_str());
    if (ImGui::BeginPopupContextItem("combine-card-menu")) {
        const Color32 text = colour(palette, Swatch::Text);
        auto entry = [&](std::string_view icon, const std::string& label) {
            const bool chosen = ImGui::Selectable(("      " + label).c_str());
            report_last_item(ctx, WidgetRole::Button, label);
            paint_icon(ctx, ImGui::GetWindowDrawList(),
                       Rect{{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                            {ImGui::GetItemRectMin().x + 15, ImGui::GetItemRectMax().y}},
                       icon, 15, text);
            return chosen;
        };
        for (auto it = tools.rbegin(); it != tools.rend(); ++it)
            if (entry(it->icon, it->label)) action = it->action;
        if (row.locked() && entry("lock-open", tr_text("Unlock\u2026")))
            action = Unlock{inner_min.x, inner_max.y, card.row_index};
        ImGui::EndPopup();
    }
    ImGui::PopID();
    // The hover text of the card.
    if (!popup_open && !over_toolbar && inside && !ImGui::GetDragDropPayload()) {
        std::string text = card.page ? row.name + "\n" + title
                                     : row.name + "\n" + pages_text + " \u00b7 " + format_byte_size(row.pdf_bytes.size());
        if (badge) text += "\n" + badge->text;
        for (const std::string& w : row.warnings) text += "\n" + w;
        if (card.duplicate) text += "\n" + tr_text("Added more than once");
        if (!card.page && !card.taken) text += "\n" + tr_text("Switch to List view to change the pages it takes.");
        if (ImGui::IsMouseHoveringRect(inner_min, inner_max)) {
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(text.c_str());
            ImGui::EndTooltip();
        }
    }
    if (clicked)
        action = card.page ? CombineAction(ClickPage{row.id, card.position, shift_held(), command_held()})
                           : CombineAction(ClickRow{card.row_index, shift_held(), command_held()});
    return action;
}

// The cached taken pages of an expanded row.
std::optional<ExpandedPages> expanded_pages(CombineState& state, CombineFile& row) {
    if (!row.readable()) return std::nullopt;
    auto it = state.expanded_pages.find(row.id);
    if (it != state.expanded_pages.end() && it->second.text == row.range.page_range &&
        it->second.page_count == row.range.page_count) {
        if (!it->second.pages || it->second.pages->empty()) return std::nullopt;
        return it->second;
    }
    auto listed = row.range.page_list();
    if (!listed) return std::nullopt;
    std::vector<std::uint64_t> sorted = *listed;
    std::ranges::sort(sorted);
    ExpandedPages record{row.range.page_range, row.range.page_count,
                         std::make_shared<const std::vector<std::uint64_t>>(std::move(*listed)),
                         std::make_shared<const std::vector<std::uint64_t>>(std::move(sorted))};
    state.expanded_pages[row.id] = record;
    if (record.pages->empty()) return std::nullopt;
    return record;
}

std::vector<GridItem> grid_items(CombineState& state) {
    std::vector<GridItem> items;
    for (std::size_t r = 0; r < state.rows.size(); ++r) {
        CombineFile& row = state.rows[r];
        std::optional<ExpandedPages> pages;
        if (state.expanded.contains(row.id)) pages = expanded_pages(state, row);
        if (!pages) {
            items.push_back({false, 0, 0, 0, r});
            continue;
        }
        for (std::uint64_t p = 0; p < pages->pages->size(); ++p) items.push_back({true, p, (*pages->pages)[p], pages->pages->size(), r});
    }
    return items;
}

// Each item's place among the output pages, and their total.
std::vector<std::uint64_t> page_slots(const std::vector<GridItem>& items, CombineState& state, const FrameValues& frame,
                                      std::uint64_t& total) {
    std::vector<std::uint64_t> slots;
    std::uint64_t sum = 0;
    for (const GridItem& item : items) {
        slots.push_back(sum);
        std::uint64_t weight = 1;
        if (!item.page) {
            CombineFile& row = state.rows[item.row];
            const PageRangeResult r = frame.page_result(item.row, row);
            if (row.readable() && r && r->count > 0) weight = r->count;
        }
        sum = sum > std::numeric_limits<std::uint64_t>::max() - weight ? std::numeric_limits<std::uint64_t>::max() : sum + weight;
    }
    total = sum;
    return slots;
}

void apply_zoom(Context& ctx, CombineState& state, const FrameValues& frame, const GridGeometry& g,
                const std::vector<GridItem>& items, const std::vector<std::size_t>& first_items,
                const std::vector<CardRect>& cards, float area_top, float visible_height, float width) {
    const std::optional<float> request = std::exchange(state.zoom_request, std::nullopt);
    if (!request || ImGui::GetDragDropPayload() || !std::isfinite(*request)) return;
    const float target = std::clamp(*request, 0.6f, 2.0f);
    if (target == g.zoom) return;
    frame.out->zoom = target;
    const double now = ctx.time();
    std::optional<std::size_t> anchor_item;
    float offset = 0;
    if (state.zoom_anchor && now - state.zoom_anchor->time < 0.5)
        if (auto row = state.position(state.zoom_anchor->id)) {
            anchor_item = std::min<std::size_t>(first_items[*row] + state.zoom_anchor->position, items.size() - 1);
            offset = state.zoom_anchor->offset;
        }
    if (!anchor_item) {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        for (const CardRect& c : cards)
            if (mouse.x >= c.x0 && mouse.x < c.x1 && mouse.y >= c.y0 && mouse.y < c.y1) anchor_item = c.item;
        if (!anchor_item)
            for (const CardRect& c : cards)
                if (c.y1 > area_top) {
                    anchor_item = c.item;
                    break;
                }
        if (anchor_item)
            for (const CardRect& c : cards)
                if (c.item == *anchor_item) offset = c.y0 - area_top;
    }
    if (!anchor_item) {
        state.zoom_anchor.reset();
        ctx.request_repaint();
        return;
    }
    const GridItem& item = items[*anchor_item];
    state.zoom_anchor = ZoomAnchor{state.rows[item.row].id, item.page ? item.position : 0, offset, now};
    const GridGeometry next = grid_geometry(target, width);
    const std::size_t cell_row = *anchor_item / next.columns;
    const float content = static_cast<float>((items.size() + next.columns - 1) / next.columns) * next.cell_height + kGridTop;
    const float scroll = std::clamp(static_cast<float>(cell_row) * next.cell_height + kGridTop - offset, 0.0f,
                                    std::max(0.0f, content - visible_height));
    ImGui::SetScrollY(scroll);
    ctx.request_repaint();
}

}  // namespace

std::optional<CombineAction> grid_ui(Context& ctx, CombineState& state, const FrameValues& frame, float height) {
    std::optional<CombineAction> result;
    const std::vector<GridItem> items = grid_items(state);
    std::vector<std::size_t> first_items(state.rows.size(), 0);
    for (std::size_t i = items.size(); i-- > 0;) first_items[items[i].row] = i;
    state.grid_cells.clear();
    for (const GridItem& item : items) state.grid_cells.push_back(item.row);
    std::uint64_t total = 0;
    const std::vector<std::uint64_t> slots = page_slots(items, state, frame, total);

    begin_child("combine-grid", ImVec2(0, height), false, 0);
    const ImVec2 area_min = ImGui::GetWindowPos();
    const ImVec2 area_max(area_min.x + ImGui::GetWindowWidth(), area_min.y + ImGui::GetWindowHeight());
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool pointer_inside = ImGui::IsMousePosValid() && mouse.x >= area_min.x && mouse.x < area_max.x &&
                                mouse.y >= area_min.y && mouse.y < area_max.y;
    const std::optional<CardDragPayload> payload = dragged_card();
    if (payload && pointer_inside) {
        if (mouse.y < area_min.y + 40) ImGui::SetScrollY(ImGui::GetScrollY() - 12);
        if (mouse.y > area_max.y - 40) ImGui::SetScrollY(ImGui::GetScrollY() + 12);
        ctx.request_repaint();
    }
    ImGui::Dummy(ImVec2(0, kGridTop - ImGui::GetStyle().ItemSpacing.y));
    const float width = ImGui::GetContentRegionAvail().x;
    const GridGeometry g = grid_geometry(frame.input->zoom, width);
    state.grid_columns = g.columns;
    const std::size_t cell_rows = (items.size() + g.columns - 1) / g.columns;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, static_cast<float>(cell_rows) * g.cell_height));
    const ImVec2 after = ImGui::GetCursorScreenPos();
    auto cell_of = [&](std::size_t i) {
        const float x = origin.x + g.inset + static_cast<float>(i % g.columns) * g.cell_width;
        const float y = origin.y + static_cast<float>(i / g.columns) * g.cell_height;
        return std::pair(ImVec2(x, y), ImVec2(x + g.cell_width, y + g.cell_height));
    };
    if (const std::optional<std::uint64_t> wanted = std::exchange(state.scroll_to_row, std::nullopt))
        if (auto row = state.position(*wanted); row && !items.empty()) {
            const auto [a, b] = cell_of(first_items[*row]);
            const float top = a.y - origin.y + kGridTop, bottom = b.y - origin.y + kGridTop;
            if (top < ImGui::GetScrollY()) ImGui::SetScrollY(top);
            else if (bottom > ImGui::GetScrollY() + ImGui::GetWindowHeight()) ImGui::SetScrollY(bottom - ImGui::GetWindowHeight());
        }
    const float visible_top = ImGui::GetScrollY(), visible_bottom = visible_top + ImGui::GetWindowHeight();
    const auto [first_row, end_row] = drawn_grid_rows(g, cell_rows, visible_top, visible_bottom);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Color32 tint = scale_channels(colour(frame.palette, Swatch::Selected), 0.45f);
    std::vector<CardRect> cards;
    std::optional<std::pair<WidgetId, PagePosition>> focused;
    for (std::size_t cr = first_row; cr < end_row; ++cr) {
        const std::size_t begin = cr * g.columns, end = std::min(items.size(), begin + g.columns);
        for (std::size_t i = begin; i < end;) {
            if (!items[i].page) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < end && items[j + 1].page && items[j + 1].row == items[i].row) ++j;
            const auto [a, unused] = cell_of(i);
            const auto [unused2, b] = cell_of(j);
            list->AddRectFilled(ImVec2(a.x + 2, a.y + 4), ImVec2(b.x - 2, b.y - 4), toolkit_colour(tint), 10);
            i = j + 1;
        }
        for (std::size_t i = begin; i < end; ++i) {
            const GridItem& item = items[i];
            CombineFile& row = state.rows[item.row];
            const auto [a, b] = cell_of(i);
            cards.push_back({i, a.x, a.y, b.x, b.y});
            Card card;
            card.page = item.page;
            card.position = item.position;
            card.page_index = item.page_index;
            card.count = item.count;
            card.taken = frame.page_result(item.row, row);
            card.row_index = item.row;
            card.min = a;
            card.max = b;
            card.revision = state.revision;
            card.thumb_width = g.thumb_width;
            card.thumb_height = g.thumb_height;
            card.pixels_per_point = ctx.pixels_per_point();
            card.selected = state.selected.contains(row.id) ||
                            (item.page && state.selected_pages.contains(PagePosition{row.id, item.position}));
            card.duplicate = frame.duplicate(item.row);
            WidgetId id = 0;
            bool drag_started = false;
            if (auto a2 = page_card(ctx, frame.palette, row, card, state.thumbnails, id, drag_started)) result = std::move(a2);
            if (drag_started) state.drag = CombineDrag{row.id, state.revision};
            if (ctx.focused() == id && id != 0) focused = std::pair(id, PagePosition{row.id, item.page ? item.position : 0});
        }
    }
    ImGui::SetCursorScreenPos(after);
    state.focused_card = focused ? std::optional(focused->second) : std::nullopt;
    state.focused_card_widget = focused ? std::optional(focused->first) : std::nullopt;

    // Dropping a dragged card.
    if (payload && ImGui::IsMousePosValid()) {
        const std::optional<std::size_t> insert = drop_insert_index(cards, mouse.x, mouse.y);
        ImDrawList* top = ImGui::GetForegroundDrawList();
        const ImU32 accent = toolkit_colour(colour(frame.palette, Swatch::Accent));
        std::string label;
        std::optional<CombineAction> drop;
        if (payload->kind == 1) {
            const CardRect* nearest = nullptr;
            float best = std::numeric_limits<float>::infinity();
            for (const CardRect& c : cards) {
                const float dx = mouse.x < c.x0 ? c.x0 - mouse.x : mouse.x > c.x1 ? mouse.x - c.x1 : 0;
                const float dy = mouse.y < c.y0 ? c.y0 - mouse.y : mouse.y > c.y1 ? mouse.y - c.y1 : 0;
                if (dx * dx + dy * dy < best) {
                    best = dx * dx + dy * dy;
                    nearest = &c;
                }
            }
            if (nearest) {
                const float x = mouse.x < (nearest->x0 + nearest->x1) / 2 ? nearest->x0 + 2 : nearest->x1 - 2;
                top->AddLine(ImVec2(x, nearest->y0 + 10), ImVec2(x, nearest->y1 - 30), accent, 3);
            }
            const std::size_t n =
                state.selected_pages.contains(PagePosition{payload->id, payload->position}) ? state.selected_pages.size() : 1;
            label = count_label(n, true);
            if (insert) {
                const std::size_t to = *insert < slots.size() ? static_cast<std::size_t>(slots[*insert]) : static_cast<std::size_t>(total);
                drop = DropPages{payload->revision, to, payload->id, payload->position};
            }
        } else {
            if (insert) {
                const std::size_t to = file_drop_row(items, *insert, state.rows.size());
                if (auto line = file_drop_line(items, cards, first_items, to, state.rows.size(), mouse.x, mouse.y))
                    top->AddLine(ImVec2(line->x, line->cell.y0 + 10), ImVec2(line->x, line->cell.y1 - 30), accent, 3);
                drop = DropRows{payload->id, payload->revision, to};
            }
            const std::size_t n = state.selected.contains(payload->id) ? state.selected.size() : 1;
            label = count_label(n, false);
        }
        paint_text_at(ctx, top, ImVec2(mouse.x + 14, mouse.y + 14), medium_font(12),
                      colour(frame.palette, Swatch::AccentStrong), label);
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left) && pointer_inside && drop) result = std::move(drop);
    }
    if (!payload && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) state.drag.reset();

    // Zooming: a pinch or Command with the wheel over the grid, or a request of the keys.
    const float gesture = frame_zoom_factor(ctx);
    if (std::abs(gesture - 1) > 0.001f && pointer_inside) state.zoom_request = gesture * g.zoom;
    if (!items.empty()) apply_zoom(ctx, state, frame, g, items, first_items, cards, area_min.y, ImGui::GetWindowHeight(), width);
    else state.zoom_request.reset();
    ImGui::EndChild();
    return result;
}

// --- the page preview ----------------------------------------------------------------------------

void preview_ui(Context& ctx, CombineState& state, const FrameValues& frame) {
    CombinePreview& preview = state.preview;
    if (!preview.open()) return;
    CombineFile* row = state.row(*preview.id);
    if (!row || !row->readable()) {
        preview = {};
        return;
    }
    if (!preview.pages_cache || preview.pages_cache->text != row->range.page_range ||
        preview.pages_cache->page_count != row->range.page_count) {
        auto listed = row->range.page_list();
        if (!listed) {
            preview = {};
            return;
        }
        preview.pages_cache = CombinePreview::Pages{row->range.page_range, row->range.page_count,
                                                    std::make_shared<const std::vector<std::uint64_t>>(std::move(*listed))};
    }
    const std::vector<std::uint64_t>& pages = *preview.pages_cache->list;
    const std::uint64_t n = pages.size();
    if (n == 0) {
        preview = {};
        return;
    }
    std::uint64_t position = std::min<std::uint64_t>(preview.position.value_or(0), n - 1);
    preview.position = position;
    preview.page = pages[position];
    // The views behind keep their zoom keys while the preview is up.
    FrameInput& in = ctx.input();
    for (Key k : {Key::Plus, Key::Equals, Key::Minus, Key::Num0}) consume_key(in, Modifiers::make_command(), k);
    int step = 0;
    if (!any_widget_has_focus(ctx)) {
        // Both keys of each pair are taken, so neither reaches the views behind.
        const bool left = consume_key(in, Modifiers::none(), Key::ArrowLeft);
        const bool page_up = consume_key(in, Modifiers::none(), Key::PageUp);
        const bool right = consume_key(in, Modifiers::none(), Key::ArrowRight);
        const bool page_down = consume_key(in, Modifiers::none(), Key::PageDown);
        const bool back = left || page_up;
        const bool forward = right || page_down;
        step = (forward ? 1 : 0) - (back ? 1 : 0);
    }
    const ImVec2 area = ImGui::GetMainViewport()->WorkSize;
    const PreviewBox box = preview_box(area.x, area.y);
    const std::uint32_t largest =
        std::min<std::uint32_t>(frame.input->max_texture_side > 0 ? frame.input->max_texture_side : kPreviewSideLimit,
                                kPreviewSideLimit);
    bool close = false;
    const std::uint64_t page = *preview.page;
    const ModalResponse response = show_themed_modal(ctx, "combine-preview", [&](WidgetId) {
        const ThemePalette& palette = frame.palette;
        // The header: the name, the close button and where in the row this page is.
        painted_label(ctx, row->name, semibold_font(15), colour(palette, Swatch::Text));
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), box.content_width - 140));
        if (icon_button(ctx, "x", 30, false, tr_text("Close")).clicked) close = true;
        ImGui::SameLine();
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 7);
        coloured_text(ctx, tr_fill("Page {p} of {n}", {{"p", std::to_string(position + 1)}, {"n", std::to_string(n)}}),
                      colour(palette, Swatch::TextMuted));
        ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
        // The page in its box.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(box.content_width, box.page_box_height));
        std::optional<PageSize> size;
        if (page < row->pages->size()) size = (*row->pages)[page];
        const FittedPage fitted = fit_page(at.x, at.y, box.content_width, box.page_box_height, size);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 p0(fitted.x0, fitted.y0), p1(fitted.x1, fitted.y1);
        list->AddRectFilled(ImVec2(p0.x, p0.y + 2), ImVec2(p1.x, p1.y + 2), toolkit_colour(colour(palette, Swatch::Shadow)), 1);
        list->AddRectFilled(p0, p1, toolkit_colour(kPageWhite));
        if (fitted.missing) {
            const ImVec2 c((p0.x + p1.x) / 2, (p0.y + p1.y) / 2);
            paint_icon(ctx, list, Rect{{c.x - 18, c.y - 18}, {c.x + 18, c.y + 18}}, "eye-off", 36, kNeutralGrey);
        } else {
            const float ppp = ctx.pixels_per_point();
            const float s = std::min({(p1.x - p0.x) * ppp / size->width, (p1.y - p0.y) * ppp / size->height,
                                      static_cast<float>(largest) / std::max(size->width, size->height)});
            const FullKey full{{row->pdf_bytes.identity(), row->generation, page}, round_up_to_16(size->width * s),
                               round_up_to_16(size->height * s)};
            const ThumbnailLookup found = state.thumbnails.lookup(kPreviewKey, full);
            const bool requestable = std::isfinite(s) && s > 0;
            if (const auto* ready = std::get_if<ThumbnailReady>(&found)) {
                list->AddImage(texture_id(ready->texture), p0, p1, ImVec2(0, 0), ImVec2(ready->u, ready->v));
            } else if (const auto* failed = std::get_if<ThumbnailFailed>(&found)) {
                paint_text_centred(ctx, list, ImVec2((at.x * 2 + box.content_width) / 2, at.y + box.page_box_height / 2),
                                   FontId{13, "proportional"}, kNeutralGrey,
                                   tr_fill("Preview unavailable: {e}", {{"e", failed->message}}));
            } else {
                if (const auto* pending = std::get_if<ThumbnailPending>(&found); pending && pending->older)
                    list->AddImage(texture_id(pending->older), p0, p1, ImVec2(0, 0), ImVec2(pending->u, pending->v));
                if (requestable)
                    state.thumbnails.request({row->pdf_bytes, kPreviewKey, full, row->password, s, true});
            }
        }
        list->AddRect(ImVec2(p0.x - 0.5f, p0.y - 0.5f), ImVec2(p1.x + 0.5f, p1.y + 0.5f),
                      toolkit_colour(colour(palette, Swatch::Border)));
        ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
        // Previous and next, centred.
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::round((box.content_width - 60 - 6) * 0.5f * 32) / 32);
        if (icon_button(ctx, "chevron-left", 30, false, tr_text("Previous page"), position > 0).clicked) step = -1;
        ImGui::SameLine(0, 6);
        if (icon_button(ctx, "chevron-right", 30, false, tr_text("Next page"), position + 1 < n).clicked) step = 1;
    });
    if (close || response.backdrop_clicked || (response.shown && consume_key(ctx.input(), Modifiers::none(), Key::Escape))) {
        preview = {};
        return;
    }
    if (step < 0 && position > 0) preview.position = position - 1;
    if (step > 0 && position + 1 < n) preview.position = position + 1;
}

}  // namespace zantorel::gui::combine
