// The side panel's frame, its header and search rows, and the bodies drawn here:
// bookmarks, pages, fields, layers and attachments.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "zantorel/gui/canvas/view.hpp"
#include "zantorel/gui/chrome/menus.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/panels/attachments.hpp"
#include "zantorel/gui/panels/fields.hpp"
#include "zantorel/gui/panels/signatures.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/named_fields.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::panels {

namespace {

using i18n::fill_placeholders;
using i18n::tr;

constexpr float kHeaderButton = 26;
constexpr Color32 kFieldIcon = Color32::rgb(0x8E, 0x4E, 0xE6);

ImDrawList* painter() { return ImGui::GetWindowDrawList(); }
void space(float points) { ImGui::Dummy(ImVec2(0, points)); }
float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

Response label(Context& ctx, std::string_view text, const FontId& font, Color32 colour) {
    const Vec2 size = measure(ctx, font, text);
    const Response r = allocate(ctx, size, Sense::Hover, scoped_id("panel-label", text));
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible) paint_text(ctx, painter(), r.rect.min, font, colour, text);
    return r;
}

ImFont* font_of(Context& ctx, const FontId& font) {
    ImFont* f = ctx.font_for(font);
    return f ? f : ImGui::GetFont();
}

Vec2 wrapped_size(Context& ctx, const FontId& font, std::string_view text, float wrap) {
    ctx.note_text(text);
    const ImVec2 s = font_of(ctx, font)->CalcTextSizeA(font.size, FLT_MAX, wrap, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

void paint_wrapped(Context& ctx, Vec2 at, const FontId& font, Color32 colour, std::string_view text, float wrap) {
    painter()->AddText(font_of(ctx, font), font.size, to_toolkit(at), to_toolkit(colour), text.data(),
                       text.data() + text.size(), wrap);
}

bool modifier_held(Context& ctx) {
    const Modifiers m = ctx.input().modifiers;
    return m.shift || m.command || m.ctrl;
}

// --- header row -------------------------------------------------------------------------

void bookmark_options_menu(InspectorContext& ic, PanelMemory& memory, bool structure_allowed, std::size_t entries) {
    ImGui::Dummy(ImVec2(200, 0));
    if (structure_allowed && ImGui::Selectable(tr("New bookmarks from structure").data())) {
        ic.bookmark_action = BookmarkRequest{BookmarkRequestKind::FromStructure, {}, {}};
        ImGui::CloseCurrentPopup();
    }
    if (entries == 0) return;
    const std::pair<std::string_view, int> choices[] = {
        {i18n::tr_noop("Expand all bookmarks"), -1}, {i18n::tr_noop("Expand top-level bookmarks"), 1}, {i18n::tr_noop("Collapse all bookmarks"), 0}};
    for (const auto& [text, depth] : choices)
        if (ImGui::Selectable(tr(text).data())) {
            memory.expand = depth;
            ImGui::CloseCurrentPopup();
        }
}

// The buttons at the right end of the header, from the right edge leftwards.
void side_panel_header_buttons(Context& ctx, InspectorContext& ic, PanelMemory& memory, float right, float top) {
    float x = right - kHeaderButton;
    auto place = [&] {
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        x -= kHeaderButton + spacing();
    };
    place();
    if (icon_button(ctx, "x", kHeaderButton, false, tr("Close")).clicked) ic.close_requested = true;
    if (ic.shown_panel != RightPanel::Bookmarks) return;
    const std::size_t entries = ic.summary ? ic.summary->outline.size() : 0;
    const bool structure_allowed = ic.pages_editable && ic.summary && ic.summary->tagged;
    if (ic.pages_editable || entries > 0) {
        place();
        if (icon_button(ctx, "ellipsis", kHeaderButton, false, tr("Bookmark options")).clicked)
            ImGui::OpenPopup("bookmark-options");
        if (ImGui::BeginPopup("bookmark-options")) {
            bookmark_options_menu(ic, memory, structure_allowed, entries);
            ImGui::EndPopup();
        }
    }
    if (ic.pages_editable) {
        place();
        const std::string hover = chrome::command_hover_text(tr("New bookmark ({key})"), "bookmark.add");
        if (icon_button(ctx, "bookmark-plus", kHeaderButton, false, hover).clicked)
            ic.bookmark_action = BookmarkRequest{BookmarkRequestKind::Add, {}, {}};
    }
}


// --- bookmarks --------------------------------------------------------------------------

WidgetId search_id(engine::DocId doc) {
    const std::string key = "bookmark_search/" + std::to_string(doc.value);
    return ImHashStr(key.c_str(), key.size(), 0);
}

void bookmark_search_row(Context& ctx, std::string& query) {
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("Search").data());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - kHeaderButton - spacing()));
    ImGui::InputText("##bookmark-search", &query);
    report_named_text_field(ctx, ImGui::GetItemID(), true, query, {}, false, tr("Search"));
    ImGui::SameLine();
    if (icon_button(ctx, "x", kHeaderButton, false, tr("Clear")).clicked) query.clear();
}

struct TreePass {
    Context& ctx;
    InspectorContext& ic;
    PanelMemory& memory;
    const render::DocumentSummary& summary;
    bool filtering = false;
    std::size_t current_page = 0;
};

// A row's id: its parent's id (the tree's for the top level) with the row's index.
WidgetId child_id(WidgetId parent, std::uint64_t index) { return ImHashData(&index, sizeof index, parent); }

void apply_expand_request(Context& ctx, std::span<const render::OutlineItem> items, WidgetId parent, std::size_t depth,
                          int request) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].children.empty()) continue;
        const WidgetId id = child_id(parent, i);
        ctx.memory().insert(id, expanded_for_request(request, depth));
        apply_expand_request(ctx, items[i].children, id, depth + 1, request);
    }
}

// The fonts and sizes of a bookmark row, shared by its layout and its drawing.
struct RowMetrics {
    float indent = 0;
    std::string_view page_label;
    float label_width = 0;
    FontId title_font;
    float wrap = 0;
};
RowMetrics row_metrics(Context& ctx, const render::DocumentSummary& summary, const render::OutlineItem& item,
                       std::size_t depth, float width) {
    RowMetrics m;
    m.indent = static_cast<float>(depth - 1) * 16;
    if (item.page && *item.page < summary.pages.size()) m.page_label = summary.pages[*item.page].label;
    m.label_width = m.page_label.empty() ? 0 : measure(ctx, FontId{11, "proportional"}, m.page_label).x;
    m.title_font = FontId{13, depth == 1 ? "medium" : "proportional"};
    m.wrap = std::max(width - m.indent - 20 - m.label_width - 12, 60.0f);
    return m;
}

struct LayoutPass {
    Context& ctx;
    const render::DocumentSummary& summary;
    const BookmarkMatches& matches;
    bool filtering = false;
    BookmarkLayout& layout;
};

// Lists the rows shown under `items` in tree order: every row matching the query (with
// its ancestors) while one is set, else the rows whose ancestors are all expanded.
void lay_out_rows(LayoutPass& pass, std::span<const render::OutlineItem> items, BookmarkPath& path, WidgetId parent) {
    BookmarkLayout& layout = pass.layout;
    for (std::size_t i = 0; i < items.size(); ++i) {
        path.push_back(i);
        if (pass.filtering && !pass.matches.contains(path)) {
            path.pop_back();
            continue;
        }
        const render::OutlineItem& item = items[i];
        const WidgetId id = child_id(parent, i);
        bool expanded = true;
        if (!pass.filtering) {
            const bool* stored = pass.ctx.memory().peek<bool>(id);
            expanded = stored ? *stored : expanded_by_default(path.size(), item.open);
        }
        float height = 0;
        bool one_line = false;
        if (layout.renaming == path) {
            height = ImGui::GetFrameHeight();
        } else {
            auto [known, fresh] = layout.title_sizes.try_emplace(id);
            const RowMetrics m = row_metrics(pass.ctx, pass.summary, item, path.size(), layout.width);
            if (fresh) known->second = wrapped_size(pass.ctx, m.title_font, item.title, m.wrap);
            height = std::max(known->second.y + 12, 28.0f);
            one_line = known->second.x <= m.wrap && known->second.y <= m.title_font.size * 1.5f;
        }
        layout.rows.push_back({path, &item, id, items.size(), expanded, layout.total, height, one_line});
        layout.total += height + layout.spacing;
        if (expanded) lay_out_rows(pass, item.children, path, id);
        path.pop_back();
    }
}

// The rows laid out again only when what they depend on changed.
const BookmarkLayout& bookmark_layout(Context& ctx, InspectorContext& ic, PanelMemory& memory,
                                      const std::string& folded_query, const BookmarkMatches& matches, float width) {
    const render::DocumentSummary& s = *ic.summary;
    BookmarkLayout& layout = memory.bookmark_rows;
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const WidgetId tree = ImGui::GetID("outline");
    const std::optional<BookmarkPath> renaming =
        ic.bookmark_rename ? std::optional(ic.bookmark_rename->path) : std::nullopt;
    // A new atlas measures the titles otherwise (a title first measured as the replacement
    // glyph, then in the face that has its characters).
    const std::uint64_t fonts = ctx.font_changes();
    const bool same_titles = layout.built && layout.doc == ic.doc_id && layout.revision == ic.revision &&
                             layout.outline == &s.outline && layout.width == width && layout.tree == tree &&
                             layout.font_changes == fonts;
    if (same_titles && layout.spacing == spacing && layout.folded_query == folded_query &&
        layout.expansion == memory.expansion && layout.renaming == renaming)
        return layout;
    std::unordered_map<WidgetId, Vec2> sizes;
    if (same_titles) sizes = std::move(layout.title_sizes);
    layout = BookmarkLayout{true, ic.doc_id, ic.revision, &s.outline, width, spacing, tree, folded_query,
                            memory.expansion, renaming, fonts, {}, 0, std::move(sizes)};
    LayoutPass pass{ctx, s, matches, !folded_query.empty(), layout};
    BookmarkPath path;
    lay_out_rows(pass, s.outline, path, tree);
    return layout;
}

void bookmark_rename_editor(TreePass& pass, const render::OutlineItem& item, float indent, WidgetId row) {
    BookmarkRename& rename = *pass.ic.bookmark_rename;
    ImGui::Dummy(ImVec2(std::round((20 + indent) * 32) / 32, 1));
    ImGui::SameLine(0, 0);
    const DialogStyle style = apply_dialog_style(pass.ctx);
    ImGui::PushID(static_cast<int>(row));
    const ImGuiID field = ImGui::GetID("rename");
    if (GImGui->ActiveId != field) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(std::max(1.0f, ImGui::GetContentRegionAvail().x - 8));
    const std::string before = rename.text;
    ImGui::InputText("##rename", &rename.text);
    report_named_text_field(pass.ctx, ImGui::GetItemID(), true, rename.text, {}, false, tr("Rename"));
    if (ImGui::IsItemDeactivated()) {
        const bool escape = key_pressed(pass.ctx.input(), Key::Escape);
        // The toolkit puts the text back on Escape; what was typed no longer matters.
        if (escape) rename.text = before;
        end_rename(pass.ic.bookmark_rename, escape ? RenameEnd::Cancel : RenameEnd::Commit, item.title,
                   pass.ic.bookmark_action);
    }
    ImGui::PopID();
}

void bookmark_context_menu(TreePass& pass, const BookmarkPath& path, std::size_t index, std::size_t siblings) {
    for (const BookmarkMenuEntry& entry : bookmark_menu_entries(pass.current_page, index, siblings, path.size())) {
        if (entry.separator_before) ImGui::Separator();
        if (menu_item_with_shortcut(pass.ctx, entry.label, {}, entry.enabled))
            pass.ic.bookmark_action = BookmarkRequest{entry.kind, path, {}};
    }
}

void bookmark_tree_row(TreePass& pass, const BookmarkRow& row) {
    Context& ctx = pass.ctx;
    const ThemePalette& p = pass.ic.colours;
    const render::OutlineItem& item = *row.item;
    const BookmarkPath& path = row.path;
    const float width = ImGui::GetContentRegionAvail().x;
    const RowMetrics m = row_metrics(ctx, pass.summary, item, path.size(), width);
    if (pass.ic.bookmark_rename && pass.ic.bookmark_rename->path == path) {
        bookmark_rename_editor(pass, item, m.indent, row.id);
        return;
    }
    const Response r = allocate(ctx, {width, row.height}, Sense::Click, row.id);
    report_widget(ctx, r, WidgetRole::Button, item.title);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    const bool hovered = ImGui::IsItemHovered();
    bool chevron_clicked = false;
    if (!item.children.empty()) {
        const Rect square{{r.rect.min.x + m.indent, r.rect.min.y + 6}, {r.rect.min.x + m.indent + 16, r.rect.min.y + 22}};
        // The chevron's square takes the row's click while no query is set.
        if (!pass.filtering && r.clicked && ImGui::IsMouseHoveringRect(to_toolkit(square.min), to_toolkit(square.max))) {
            ctx.memory().insert(row.id, !row.expanded);
            ++pass.memory.expansion;
            chevron_clicked = true;
        }
        if (r.visible) {
            paint_chrome_fill(ctx, painter(), progress, r.rect, 6, false);
            paint_icon(ctx, painter(), square, row.expanded ? "chevron-down" : "chevron-right", 14,
                       colour(p, Swatch::TextSecondary));
        }
    } else if (r.visible) {
        paint_chrome_fill(ctx, painter(), progress, r.rect, 6, false);
    }
    if (r.visible) {
        // A title known to fit on its line is drawn without looking for breaks.
        paint_wrapped(ctx, {r.rect.min.x + m.indent + 20, r.rect.min.y + 6}, m.title_font, colour(p, Swatch::Text),
                      item.title, row.one_line ? 0.0f : m.wrap);
        if (!m.page_label.empty())
            paint_text(ctx, painter(), {r.rect.max.x - 6 - m.label_width, r.rect.min.y + 14 - 5.5f},
                       FontId{11, "proportional"}, colour(p, Swatch::TextMuted), m.page_label);
    }
    hand_cursor_on_hover(r);
    if (r.clicked && !chevron_clicked && item.page) {
        const std::size_t page = static_cast<std::size_t>(*item.page);
        if (item.view)
            pass.ic.navigate = NavigationRequest{NavigationRequest::Destination{page, *item.view}};
        else
            pass.ic.navigate = NavigationRequest{NavigationRequest::Page{page}};
    }
    if (hovered && !chevron_clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && pass.ic.pages_editable)
        pass.ic.bookmark_action = BookmarkRequest{BookmarkRequestKind::Rename, path, {}};
    ImGui::PushID(static_cast<int>(row.id));
    if (hovered && pass.ic.pages_editable && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
        ImGui::OpenPopup("bookmark-menu");
    if (ImGui::BeginPopup("bookmark-menu")) {
        bookmark_context_menu(pass, path, path.back(), row.siblings);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

void bookmarks_body(Context& ctx, InspectorContext& ic, PanelMemory& memory, const std::string& folded_query,
                    const BookmarkMatches& matches) {
    const render::DocumentSummary& s = *ic.summary;
    if (s.outline.empty()) {
        empty_state(ctx, "bookmark", "This document has no bookmarks.", ic.colours);
        return;
    }
    if (memory.expand) {
        apply_expand_request(ctx, s.outline, ImGui::GetID("outline"), 1, *memory.expand);
        memory.expand.reset();
        ++memory.expansion;
    }
    const bool filtering = !folded_query.empty();
    if (filtering && matches.empty()) label(ctx, tr("No matches."), FontId{}, colour(ic.colours, Swatch::TextSecondary));
    const float width = ImGui::GetContentRegionAvail().x;
    const BookmarkLayout& layout = bookmark_layout(ctx, ic, memory, folded_query, matches, width);
    // Only the rows in view are drawn; the list keeps the height of all of them.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float clip_top = ImGui::GetWindowDrawList()->GetClipRectMin().y - origin.y;
    const float clip_bottom = ImGui::GetWindowDrawList()->GetClipRectMax().y - origin.y;
    TreePass pass{ctx, ic, memory, s, filtering, ic.active_tab ? ic.active_tab->current_page : 0};
    auto row = std::ranges::partition_point(layout.rows, [&](const BookmarkRow& r) { return r.top + r.height < clip_top; });
    // The row being renamed keeps its editor drawn, in view or not, so that it keeps the focus.
    for (const BookmarkRow& r : layout.rows)
        if (layout.renaming && r.path == *layout.renaming && (r.top + r.height < clip_top || r.top > clip_bottom)) {
            ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + r.top));
            bookmark_tree_row(pass, r);
        }
    for (; row != layout.rows.end() && row->top <= clip_bottom; ++row) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + row->top));
        bookmark_tree_row(pass, *row);
    }
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + std::max(layout.total - layout.spacing, 0.0f)));
    ImGui::Dummy(ImVec2(width, 0));
    if (s.outline_truncated)
        wrapped_label(tr("Some bookmarks are not shown here: the panel lists a limited number, nested a limited depth."),
                      colour(ic.colours, Swatch::TextSecondary));
}

// --- pages ------------------------------------------------------------------------------

constexpr float kCaptionSize = 12;

// The entries act on the selection, which the secondary click has just settled.
void page_context_menu(InspectorContext& ic, canvas::DocumentTab& tab, std::size_t page_count) {
    using canvas::PageCommandCode;
    const bool editable = ic.pages_editable;
    auto item = [&](std::string_view label, bool enabled, PageCommandCode code, bool cut) {
        if (ImGui::MenuItem(tr(label).data(), nullptr, false, enabled)) tab.page_command = {code, cut, 0, {}};
    };
    item("Extract pages", true, PageCommandCode::Extract, false);
    item("Replace pages\u2026", editable, PageCommandCode::ReplacePages, false);
    ImGui::Separator();
    item("Cut", editable, PageCommandCode::CopyOrCut, true);
    item("Copy", true, PageCommandCode::CopyOrCut, false);
    item("Paste after", editable, PageCommandCode::Paste, false);
    ImGui::Separator();
    if (ImGui::MenuItem(tr("Delete pages").data(), nullptr, false, editable && can_delete_selected_pages(tab, page_count)))
        request_delete_selected_pages(tab, page_count);
}

void pages_keys(Context& ctx, InspectorContext& ic, canvas::DocumentTab& tab, std::size_t page_count) {
    if (ic.keys_taken || GImGui->ActiveId != 0 || ImGui::GetIO().WantTextInput) return;
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
    const FrameInput& in = ctx.input();
    if (key_pressed(in, Key::Escape) && !tab.selected_pages.empty()) clear_page_selection(tab);
    if ((key_pressed(in, Key::Delete) || key_pressed(in, Key::Backspace)) && no_modifier_held(in) && ic.pages_editable)
        request_delete_selected_pages(tab, page_count);
}

struct Thumbnail {
    std::size_t page = 0;
    Rect rect;
    bool on_screen = false;
};

void page_thumbnail(Context& ctx, InspectorContext& ic, canvas::DocumentTab& tab, const Thumbnail& t,
                    const std::string& caption, std::size_t page_count, bool& drop) {
    const ThemePalette& p = ic.colours;
    const std::size_t i = t.page;
    ImGui::PushID(static_cast<int>(i));
    const Response r = interact(ctx, t.rect, Sense::Click, ImGui::GetID("thumbnail"));
    report_widget(ctx, r, WidgetRole::Button, caption, tab.selected_pages.contains(i));
    const bool hovered = ImGui::IsMouseHoveringRect(to_toolkit(t.rect.min), to_toolkit(t.rect.max)) &&
                         ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (ic.pages_editable && r.held && !tab.dragged_pages && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 4)) {
        tab.dragged_pages = start_page_drag(tab, i);
        tab.dragged_from = canvas::PageDragOrigin::PagesPanel;
    }
    const bool selected = tab.selected_pages.contains(i), current = tab.current_page == i;
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (t.on_screen) {
        ImDrawList* list = painter();
        paint_chrome_fill(ctx, list, progress, t.rect, 8, selected || current);
        if (selected)
            list->AddRect(to_toolkit(t.rect.min), to_toolkit(t.rect.max), to_toolkit(colour(p, Swatch::Accent)), 8, 0, 1.5f);
        const Rect page_area = t.rect.expanded(-8);
        list->AddRectFilled(to_toolkit(page_area.min), to_toolkit(page_area.max), IM_COL32_WHITE);
        if (const canvas::CachedRaster* thumb = tab.thumbnails.find(i); thumb && thumb->texture)
            list->AddImage(canvas::toolkit_texture(thumb->texture->toolkit_id()), to_toolkit(page_area.min),
                           to_toolkit(page_area.max));
        list->AddRect(to_toolkit(page_area.min), to_toolkit(page_area.max),
                      to_toolkit(colour(p, current ? Swatch::Accent : Swatch::Border)), 0, 0, current ? 2.0f : 1.0f);
        const FontId font{kCaptionSize, "proportional"};
        const Vec2 size = measure(ctx, font, caption);
        paint_text(ctx, list, {(t.rect.min.x + t.rect.max.x - size.x) / 2, t.rect.max.y + 2}, font,
                   colour(p, selected || current ? Swatch::AccentText : Swatch::TextSecondary), caption);
    }
    hand_cursor_on_hover(r);
    if (r.clicked && !drop && !tab.dragged_pages) {
        const Modifiers m = ctx.input().modifiers;
        if (const std::optional<std::size_t> go = click_thumbnail(tab, i, {m.shift, m.command || m.ctrl}))
            ic.navigate = NavigationRequest{NavigationRequest::Page{*go}};
    }
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        select_for_menu(tab, i);
        ImGui::OpenPopup("page-menu");
    }
    if (ImGui::BeginPopup("page-menu")) {
        page_context_menu(ic, tab, page_count);
        ImGui::EndPopup();
    }
    ImGui::PopID();
}

// While pages are dragged: the insertion line, the count beside the pointer, scrolling
// near the edges, and the drop once the button is released.
void page_drag(Context& ctx, InspectorContext& ic, canvas::DocumentTab& tab, const ThumbnailColumn& column, Vec2 origin,
               float thumb_left, float thumb_width, const Rect& view) {
    if (!tab.dragged_pages || tab.dragged_from != canvas::PageDragOrigin::PagesPanel) return;
    const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    if (!released && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        tab.dragged_pages.reset();
        return;
    }
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    std::optional<std::size_t> p;
    if (pointer) p = drop_index(column, pointer->y - origin.y);
    if (released) {
        const std::vector<std::size_t> dragged = std::move(*tab.dragged_pages);
        tab.dragged_pages.reset();
        if (p) drop_pages_at(tab, dragged, *p);
        return;
    }
    if (!pointer || !p) return;
    const ThemePalette& palette = ic.colours;
    const float y = *p < column.tops.size() ? origin.y + column.tops[*p] - 3
                                            : origin.y + column.tops.back() + column.heights.back() + 20;
    ImDrawList* list = ImGui::GetForegroundDrawList();
    list->AddLine(ImVec2(thumb_left, y), ImVec2(thumb_left + thumb_width, y), to_toolkit(colour(palette, Swatch::Accent)), 3);
    const std::size_t n = tab.dragged_pages->size();
    const std::string text = n == 1 ? std::string(tr("1 page")) : fill_placeholders(tr("{n} pages"), {{"n", std::to_string(n)}});
    paint_text(ctx, list, *pointer + Vec2{14, 14}, FontId{12, "medium"}, colour(palette, Swatch::AccentText), text);
    if (pointer->y < view.min.y + 40) ImGui::SetScrollY(ImGui::GetScrollY() - 10);
    else if (pointer->y > view.max.y - 40) ImGui::SetScrollY(ImGui::GetScrollY() + 10);
    ctx.request_repaint();
}

void pages_body(Context& ctx, InspectorContext& ic, PanelMemory& memory) {
    memory.thumbnail_flags.clear();
    if (!ic.active_tab || !ic.open_document) return;
    canvas::DocumentTab& tab = *ic.active_tab;
    const std::vector<engine::PageRecord>& records = ic.open_document->summary().pages;
    const std::size_t count = records.size();
    pages_keys(ctx, ic, tab, count);
    const float available = ImGui::GetContentRegionAvail().x;
    const float w = thumbnail_width(available);
    const float caption = kCaptionSize + 6;
    lay_out_column(memory.column, records, ic.doc_id, ic.revision, w, caption, 4);
    const ThumbnailColumn& column = memory.column;
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const Vec2 origin{o.x, o.y};
    const Rect view{{ImGui::GetWindowPos().x, ImGui::GetWindowPos().y},
                    {ImGui::GetWindowPos().x + ImGui::GetWindowWidth(), ImGui::GetWindowPos().y + ImGui::GetWindowHeight()}};
    const float left = origin.x + std::max(0.0f, (available - (w + 16)) / 2);
    const PageRange near = pages_near(column, view.min.y - origin.y, view.max.y - origin.y, 200);
    bool drop = false;
    if (tab.dragged_pages && tab.dragged_from == canvas::PageDragOrigin::PagesPanel &&
        ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        drop = true;
    for (std::size_t i = near.first; i < near.end; ++i) {
        const Rect rect{{left, origin.y + column.tops[i]}, {left + w + 16, origin.y + column.tops[i] + column.heights[i]}};
        const bool on_screen = rect.max.y >= view.min.y && rect.min.y <= view.max.y;
        memory.thumbnail_flags.emplace_back(i, on_screen);
        std::string label = ic.summary && i < ic.summary->pages.size() ? ic.summary->pages[i].label : std::to_string(i + 1);
        page_thumbnail(ctx, ic, tab, {i, rect, on_screen}, fill_placeholders(tr("Page {label}"), {{"label", label}}), count,
                       drop);
    }
    ImGui::SetCursorScreenPos(o);
    ImGui::Dummy(ImVec2(available, std::max(column.total, 1.0f)));
    page_drag(ctx, ic, tab, column, origin, left, w + 16, view);
}

// --- fields -----------------------------------------------------------------------------

// "{n} selected" and "Properties…" for the primary field, on its selected widget.
void field_selection_row(canvas::DocumentTab& tab, InspectorContext& ic) {
    const std::size_t n = tab.field_selection.size();
    ImGui::AlignTextToFramePadding();
    const std::string text = fill_placeholders(tr("{n} selected"), {{"n", std::to_string(n)}});
    ImGui::TextUnformatted(text.c_str());
    ImGui::SameLine();
    ImGui::BeginDisabled(n == 0);
    if (ImGui::Button(tr("Properties\u2026").data()) && tab.field_selection.primary) ic.field_properties = *tab.field_selection.primary;
    ImGui::EndDisabled();
}

bool arrow_button(Context& ctx, const ThemePalette& p, Rect square, std::string_view icon, std::string_view hover,
                  WidgetId id) {
    const Response r = interact(ctx, square, Sense::Click, id);
    report_widget(ctx, r, WidgetRole::Button, hover);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        paint_chrome_fill(ctx, painter(), progress, square, 4, false);
        paint_icon(ctx, painter(), square.expanded(-3), icon, 15, colour(p, Swatch::Icon));
    }
    tooltip_on_hover(ctx, r, hover);
    hand_cursor_on_hover(r);
    return r.clicked;
}

constexpr float kFieldRowHeight = 30;

void field_row(Context& ctx, InspectorContext& ic, canvas::DocumentTab& tab, const render::FieldInfo& f, const FieldRow& row,
               std::size_t index) {
    const ThemePalette& p = ic.colours;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(static_cast<int>(index));
    const bool selected = row.key && tab.field_selection.holds_field(row.key->name);
    const Response r = allocate(ctx, {width, kFieldRowHeight}, Sense::Click, ImGui::GetID("field-row"));
    report_widget(ctx, r, WidgetRole::Button, f.name, selected);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    const bool hovered = ImGui::IsItemHovered();
    const bool arrows = ic.form_editing && f.page.has_value();
    bool arrow_clicked = false;
    if (r.visible) {
        paint_chrome_fill(ctx, painter(), progress, r.rect, 6, selected);
        const Rect icon{{r.rect.min.x + 8, r.rect.min.y + 7}, {r.rect.min.x + 24, r.rect.min.y + 23}};
        paint_icon(ctx, painter(), icon, field_kind_icon(f.kind), 15, kFieldIcon);
    }
    if (arrows) {
        const float cy = (r.rect.min.y + r.rect.max.y) / 2;
        const auto square = [&](float centre_from_right) {
            const float cx = r.rect.max.x - centre_from_right;
            return Rect{{cx - 11, cy - 11}, {cx + 11, cy + 11}};
        };
        if (arrow_button(ctx, p, square(44), "chevron-up", tr("Earlier in tab order"), ImGui::GetID("earlier"))) {
            ic.edit = engine::Edit(engine::edits::MoveFieldInTabOrder{f.name, true});
            arrow_clicked = true;
        }
        if (arrow_button(ctx, p, square(20), "chevron-down", tr("Later in tab order"), ImGui::GetID("later"))) {
            ic.edit = engine::Edit(engine::edits::MoveFieldInTabOrder{f.name, false});
            arrow_clicked = true;
        }
    }
    float value_width = 0;
    if (f.value && r.visible) {
        const std::string shown = shown_field_value(*f.value);
        const FontId font{11.5f, "proportional"};
        value_width = measure(ctx, font, shown).x;
        const float right = r.rect.max.x - (arrows ? 64 : 8);
        paint_text(ctx, painter(), {right - value_width, (r.rect.min.y + r.rect.max.y - 11.5f) / 2}, font,
                   colour(p, Swatch::TextMuted), shown);
    }
    if (r.visible) {
        const float name_width = std::max(0.0f, r.rect.width() - 32 - value_width - (arrows ? 56 : 0) - 16);
        paint_text_in_row(ctx, r.rect.min.x + 32, (r.rect.min.y + r.rect.max.y) / 2, f.name, FontId{13, "proportional"},
                          colour(p, Swatch::Text), name_width);
    }
    tooltip_on_hover(ctx, r, field_hover_text(f));
    if (!arrow_clicked && hovered && row.key) {
        const bool modifiers = modifier_held(ctx);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !modifiers) {
            if (!selected) canvas::select_field(tab.field_selection, *row.key, false);
            ic.field_properties = *row.key;
        } else if (r.clicked) {
            canvas::select_field(tab.field_selection, *row.key, modifiers);
        }
    }
    if (!arrow_clicked && r.clicked && f.page && f.rect)
        ic.navigate = NavigationRequest{NavigationRequest::Highlight{static_cast<std::size_t>(*f.page), *f.rect}};
    ImGui::PopID();
}

void fields_body(Context& ctx, InspectorContext& ic, FieldRowsCache& rows_cache) {
    const render::DocumentSummary& s = *ic.summary;
    if (s.fields.empty() || !ic.active_tab) {
        empty_state(ctx, "text-cursor-input", "This document has no form fields.", ic.colours);
        return;
    }
    canvas::DocumentTab& tab = *ic.active_tab;
    static const std::vector<engine::FormField> none;
    const std::vector<engine::FormField>& model =
        ic.open_document && ic.open_document->form_fields() ? *ic.open_document->form_fields() : none;
    if (ic.form_editing) {
        wrapped_label(tr("Tab order: move a field with its arrows."), colour(ic.colours, Swatch::TextSecondary));
        wrapped_label(tr("Shift- or Ctrl/Command-click to select several fields."), colour(ic.colours, Swatch::TextSecondary));
        field_selection_row(tab, ic);
    }
    // Rows come in runs of one page each, under the page's heading; only the rows in view of
    // a run are drawn (and reported), so a form of thousands of fields costs what the rows on
    // screen cost.
    const std::vector<FieldRow>& rows = cached_field_rows(rows_cache, s.fields, model, ic.doc_id, ic.revision);
    const float step = kFieldRowHeight + ImGui::GetStyle().ItemSpacing.y;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first + 1;
        while (end < rows.size() && rows[end].group == rows[first].group) ++end;
        space(4);
        label(ctx, field_group_heading(rows[first].group, s.pages), FontId{12.5f, "semibold"},
              colour(ic.colours, Swatch::TextSecondary));
        const float run_height = step * static_cast<float>(end - first);
        if (!ImGui::IsRectVisible(ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), run_height))) {
            ImGui::Dummy(ImVec2(0, run_height - ImGui::GetStyle().ItemSpacing.y));
            first = end;
            continue;
        }
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(end - first), step);
        while (clipper.Step())
            for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
                const std::size_t i = first + static_cast<std::size_t>(k);
                field_row(ctx, ic, tab, s.fields[rows[i].entry], rows[i], i);
            }
        first = end;
    }
}

// --- layers and attachments -------------------------------------------------------------

void layers_body(Context& ctx, InspectorContext& ic) {
    const std::vector<engine::LayerRecord>& layers = ic.open_document->summary().layers;
    if (layers.empty()) {
        empty_state(ctx, "layers", "This document has no layers.", ic.colours);
        return;
    }
    const ThemePalette& p = ic.colours;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const engine::LayerRecord& layer = layers[i];
        ImGui::PushID(static_cast<int>(i));
        const Response r = allocate(ctx, {ImGui::GetContentRegionAvail().x, 32}, Sense::Click, ImGui::GetID("layer-row"));
        report_widget(ctx, r, WidgetRole::Button, layer.name, layer.visible);
        const ChromeProgress progress = animate_chrome_button(ctx, r);
        if (r.visible) {
            paint_chrome_fill(ctx, painter(), progress, r.rect, 6, false);
            const Vec2 at{r.rect.min.x + 4, r.rect.min.y + 7 + progress.press};
            paint_icon(ctx, painter(), {at, at + Vec2{18, 18}}, layer.visible ? "eye" : "eye-off", 16, colour(p, Swatch::Icon));
            paint_text_in_row(ctx, r.rect.min.x + 32, (r.rect.min.y + r.rect.max.y) / 2 + progress.press, layer.name,
                              FontId{13, "proportional"}, colour(p, layer.visible ? Swatch::Text : Swatch::TextMuted),
                              std::max(0.0f, r.rect.width() - 40));
        }
        tooltip_on_hover(ctx, r, tr(layer.visible ? "Hide layer" : "Show layer"));
        hand_cursor_on_hover(r);
        if (r.clicked) ic.layer_visibility = LayerToggle{i, !layer.visible};
        ImGui::PopID();
    }
}

void attachment_row_text(Context& ctx, const render::AttachmentInfo& a, std::span<const render::PageGeometry> pages,
                         Color32 muted, float width) {
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, width));
    label(ctx, a.name, FontId{13, "medium"}, colour(palette_or_light(ctx), Swatch::Text));
    const std::string line = attachment_detail_line(a, pages);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(muted));
    ImGui::TextUnformatted(line.c_str());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
}

void attachment_row_actions(Context& ctx, const render::AttachmentInfo& a, std::size_t index, float right, float top,
                            std::optional<AttachmentRequest>& slot) {
    float x = right - 28;
    const bool pdf = opens_as_document(a.name);
    if (pdf) {
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        if (icon_button(ctx, "file-input", 28, false, tr("Open in a new tab")).clicked)
            slot = AttachmentRequest{index, AttachmentActionKind::OpenInNewTab};
        x -= 28 + spacing();
    }
    ImGui::SetCursorScreenPos(ImVec2(x, top));
    if (icon_button(ctx, "file-down", 28, false, tr("Save attachment\u2026")).clicked)
        slot = AttachmentRequest{index, AttachmentActionKind::Save};
}

void attachments_body(Context& ctx, InspectorContext& ic) {
    const render::DocumentSummary& s = *ic.summary;
    if (s.attachments.empty()) {
        empty_state(ctx, "paperclip", "This document has no attachments.", ic.colours);
        return;
    }
    const ThemePalette& p = ic.colours;
    for (std::size_t i = 0; i < s.attachments.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 start = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        ImGui::SetCursorScreenPos(ImVec2(start.x + 4, start.y + 6));
        icon_image(ctx, "paperclip", 16, colour(p, Swatch::Icon));
        ImGui::SameLine();
        attachment_row_text(ctx, s.attachments[i], s.pages, colour(p, Swatch::TextMuted), width - 8 - 16 - 70);
        const float bottom = ImGui::GetItemRectMax().y;
        attachment_row_actions(ctx, s.attachments[i], i, start.x + width - 4, start.y + 6, ic.attachment_request);
        ImGui::SetCursorScreenPos(ImVec2(start.x, std::max(bottom, start.y + 6 + 28) + 6));
        ImGui::Dummy(ImVec2(width, 0));
        ImGui::PopID();
    }
}

void not_available_body(Context& ctx, InspectorContext& ic) {
    const std::string message =
        fill_placeholders(tr("{title} is not available yet"), {{"title", tr(side_panel_title(ic.shown_panel))}});
    empty_state(ctx, side_panel_icon(ic.shown_panel), message, ic.colours);
}

void side_panel_body(Context& ctx, InspectorContext& ic, PanelMemory& memory, const std::string& folded_query,
                     const BookmarkMatches& matches) {
    const bool needs_summary = ic.shown_panel == RightPanel::Bookmarks || ic.shown_panel == RightPanel::Fields ||
                               ic.shown_panel == RightPanel::Attachments;
    if (needs_summary && !ic.summary) {
        ctx.request_repaint_after(std::chrono::milliseconds(100));
        return;
    }
    switch (ic.shown_panel) {
        case RightPanel::Bookmarks: bookmarks_body(ctx, ic, memory, folded_query, matches); break;
        case RightPanel::Pages: pages_body(ctx, ic, memory); break;
        case RightPanel::Fields: fields_body(ctx, ic, memory.field_rows); break;
        case RightPanel::Layers: layers_body(ctx, ic); break;
        case RightPanel::Attachments: attachments_body(ctx, ic); break;
        case RightPanel::Signatures: signatures_body(ctx, ic, memory.expanded_signatures, memory.trust_asked); break;
        default: not_available_body(ctx, ic); break;
    }
}

}  // namespace

void side_panel_header(Context& ctx, InspectorContext& ic, PanelMemory& memory) {
    const ThemePalette& p = ic.colours;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right = start.x + ImGui::GetContentRegionAvail().x;
    const float title_top = start.y + (kHeaderButton - 15.5f) / 2;
    ImGui::SetCursorScreenPos(ImVec2(start.x, title_top));
    label(ctx, tr(side_panel_title(ic.shown_panel)), FontId{15.5f, "semibold"}, colour(p, Swatch::Text));
    if (const std::optional<std::size_t> count = side_panel_count(ic)) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + (kHeaderButton - 13) / 2));
        label(ctx, std::to_string(*count), FontId{13, "medium"}, colour(p, Swatch::TextMuted));
    }
    if (ic.shown_panel == RightPanel::Pages && ic.active_tab && ic.active_tab->selected_pages.size() > 1) {
        ImGui::SameLine();
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, start.y + (kHeaderButton - 12) / 2));
        const std::string n = std::to_string(ic.active_tab->selected_pages.size());
        label(ctx, fill_placeholders(tr("{n} pages selected"), {{"n", n}}), FontId{12, "medium"},
              colour(p, Swatch::AccentText));
    }
    side_panel_header_buttons(ctx, ic, memory, right, start.y);
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + kHeaderButton));
    space(6);
}

void sized_empty_state(Context& ctx, std::string_view icon, std::string_view message, const ThemePalette& palette,
                       float icon_size, float gap) {
    space(40);
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (width - icon_size) / 2), start.y));
    icon_image(ctx, icon, icon_size, colour(palette, Swatch::TextMuted));
    space(gap);
    // The message as a label centred in the column, wrapping at its width.
    const std::string_view text = tr(message);
    const FontId font{};
    const float wrap = std::max(1.0f, width);
    const Vec2 size = wrapped_size(ctx, font, text, wrap);
    ImGui::SetCursorScreenPos(ImVec2(start.x + std::max(0.0f, (width - size.x) / 2), ImGui::GetCursorScreenPos().y));
    const Response r = allocate(ctx, size, Sense::Hover, scoped_id("empty-state", text));
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible) paint_wrapped(ctx, r.rect.min, font, colour(palette, Swatch::TextSecondary), text, wrap);
}

void empty_state(Context& ctx, std::string_view icon, std::string_view message, const ThemePalette& palette) {
    sized_empty_state(ctx, icon, message, palette, 36, 8);
}

void side_panel_frame(Context& ctx, InspectorContext& ic, PanelMemory& memory) {
    ImGui::PushID("side-panel");
    side_panel_header(ctx, ic, memory);
    std::string folded_query;
    static const BookmarkMatches no_matches;
    const BookmarkMatches* matches = &no_matches;
    if (ic.shown_panel == RightPanel::Bookmarks && ic.summary) {
        std::string& query = ctx.memory().get_or_insert_default<std::string>(search_id(ic.doc_id));
        if (!ic.summary->outline.empty()) {
            bookmark_search_row(ctx, query);
            space(6);
        }
        folded_query = fold_query(query);
        if (!folded_query.empty())
            matches = &cached_matches(
                memory.filter, folded_outline(memory.folded, ic.summary->outline, ic.doc_id, ic.revision), folded_query);
    }
    if (ImGui::BeginChild("side-panel-body", ImVec2(0, 0), false)) side_panel_body(ctx, ic, memory, folded_query, *matches);
    ImGui::EndChild();
    ImGui::PopID();
}

HeaderRowAnswer tools_panel_header_row(Context& ctx, bool show_back, std::string_view title, const ThemePalette& palette) {
    HeaderRowAnswer answer;
    if (show_back) {
        answer.back_clicked = icon_button(ctx, "chevron-left", kHeaderButton, false, tr("Back to all tools")).clicked;
        ImGui::SameLine();
    }
    const std::string_view shown = tr(title);
    const float box = std::max(1.0f, ImGui::GetContentRegionAvail().x - kHeaderButton - spacing());
    const FontId font{15.5f, "semibold"};
    const Response r = allocate(ctx, {box, kHeaderButton}, Sense::Hover, scoped_id("tools-title"));
    report_widget(ctx, r, WidgetRole::Label, shown);
    if (r.visible) {
        const std::optional<std::string> elided = elide_to_width(ctx, font, shown, box);
        const std::string_view text = elided ? std::string_view(*elided) : shown;
        paint_text(ctx, painter(), {r.rect.min.x, r.rect.min.y + (kHeaderButton - font.size) / 2}, font,
                   colour(palette, Swatch::Text), text);
        if (elided && *elided != shown) tooltip_on_hover(ctx, r, shown);
    }
    ImGui::SameLine();
    answer.close_clicked = icon_button(ctx, "x", kHeaderButton, false, tr("Close panel")).clicked;
    return answer;
}

}  // namespace zantorel::gui::panels
