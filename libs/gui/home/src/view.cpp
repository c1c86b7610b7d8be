// The Home view's drawing.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/home/view.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/settings/records.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/logo.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::home {

namespace {

using i18n::tr;

constexpr Color32 kPdfRed{224, 62, 62, 255};
constexpr std::string_view kDetailDot = "  \u00B7  ";

ImDrawList* painter() { return ImGui::GetWindowDrawList(); }

void space(float points) { ImGui::Dummy(ImVec2(0, points)); }

void label(Context& ctx, std::string_view text, const FontId& font, Color32 colour) {
    const Vec2 size = measure(ctx, font, text);
    const Response r = allocate(ctx, size, Sense::Hover, scoped_id("home-label", text));
    report_widget(ctx, r, WidgetRole::Label, text);
    if (r.visible) paint_text(ctx, painter(), r.rect.min, font, colour, text);
}

// A frame with an 18-point margin, corner radius 12, the card fill and border.
template <class Body>
void card(const ThemePalette& p, std::string_view id, Body&& body) {
    ImDrawList* list = painter();
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(std::string(id).c_str());
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(width, 18));
    ImGui::Indent(18);
    // The card's right margin: what lays out against the right edge stays inside.
    ImGui::GetCurrentWindow()->WorkRect.Max.x -= 18;
    ImGui::GetCurrentWindow()->ContentRegionRect.Max.x -= 18;
    body();
    ImGui::GetCurrentWindow()->WorkRect.Max.x += 18;
    ImGui::GetCurrentWindow()->ContentRegionRect.Max.x += 18;
    ImGui::Unindent(18);
    ImGui::Dummy(ImVec2(width, 18));
    ImGui::EndGroup();
    ImGui::PopID();
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y);
    list->ChannelsSetCurrent(0);
    list->AddRectFilled(start, end, to_toolkit(colour(p, Swatch::Surface)), 12);
    list->AddRect(start, end, to_toolkit(colour(p, Swatch::Border)), 12, 0, 1);
    list->ChannelsMerge();
}

// The shadow a hovered card casts, fading while it is pressed.
void card_shadow(ImDrawList* list, const ThemePalette& p, const Rect& rc, const ChromeProgress& progress) {
    const float s = (1 - progress.press) * progress.hover;
    if (s <= 0.04f) return;
    const Color32 shadow = scale_channels(colour(p, Swatch::Shadow), 0.85f * s);
    const float blur = std::floor(14 * s);
    list->AddRectFilled(to_toolkit(rc.min + Vec2{-blur / 4, 3}), to_toolkit(rc.max + Vec2{blur / 4, 3 + blur / 4}),
                        to_toolkit(shadow), 10);
}

// One recommended tool card, 190 × 104 points.
void tool_card(Context& ctx, const ThemePalette& p, const engine::ToolPage& page, HomeActions& actions) {
    const std::string title = i18n::tr_string(page.title);
    Response r = allocate(ctx, {190, 104}, Sense::Click, scoped_id("home-tool", page.id));
    report_widget(ctx, r, WidgetRole::Button, title);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = painter();
        const Rect rc = r.rect;
        const float h = progress.hover, pr = progress.press;
        card_shadow(list, p, rc, progress);
        const Color32 fill = mix(mix(colour(p, Swatch::Surface), colour(p, Swatch::Hover), h), colour(p, Swatch::Pressed), pr);
        list->AddRectFilled(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(fill), 10);
        list->AddRect(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(colour(p, Swatch::Separator)), 10, 0, 1);
        const Vec2 icon{rc.min.x + 14, rc.min.y + pr + 14};
        paint_icon(ctx, list, {icon, icon + Vec2{22, 22}}, page.icon, 21, {page.color.r, page.color.g, page.color.b, 255});
        const FontId title_font{13.5f, "semibold"};
        paint_text_in_row(ctx, rc.min.x + 44, rc.min.y + pr + 25, title, title_font, colour(p, Swatch::Text),
                          rc.width() - 58);
        const FontId use_font{12, "medium"};
        const std::string_view use = tr("Use now");
        paint_text(ctx, list, {rc.min.x + 14, rc.max.y + pr - 14 - line_height(ctx, use_font) / 2}, use_font,
                   colour(p, Swatch::AccentText), use);
        if (measure(ctx, title_font, title).x > rc.width() - 58) tooltip_on_hover(ctx, r, title);
    }
    hand_cursor_on_hover(r);
    if (r.clicked) actions.open_tool = std::string(page.id);
}

void open_file_card(Context& ctx, const ThemePalette& p, HomeActions& actions) {
    const std::string text(tr("Open file"));
    Response r = allocate(ctx, {170, 104}, Sense::Click, scoped_id("home-open-file"));
    report_widget(ctx, r, WidgetRole::Button, text);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = painter();
        const Rect rc = r.rect;
        card_shadow(list, p, rc, progress);
        const Color32 fill = mix(mix(colour(p, Swatch::Canvas), colour(p, Swatch::Hover), progress.hover),
                                 colour(p, Swatch::Pressed), progress.press);
        list->AddRectFilled(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(fill), 10);
        list->AddRect(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(colour(p, Swatch::Separator)), 10, 0, 1);
        const Vec2 centre = (rc.min + rc.max) * 0.5f;
        const Vec2 icon{centre.x - 14, centre.y + progress.press - 16 - 14};
        paint_icon(ctx, list, {icon, icon + Vec2{28, 28}}, "folder-open", 26, colour(p, Swatch::Icon));
        const FontId font{13, "semibold"};
        const Vec2 size = measure(ctx, font, text);
        paint_text(ctx, list, {centre.x - size.x / 2, centre.y + progress.press + 22 - size.y / 2}, font,
                   colour(p, Swatch::Text), text);
    }
    hand_cursor_on_hover(r);
    if (r.clicked) actions.show_open_dialog = true;
}

void recommended_tool_cards(Context& ctx, const ThemePalette& p, HomeActions& actions) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(14, 14));
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    bool first = true;
    auto flow = [&](float width) {
        if (!first && ImGui::GetItemRectMax().x + 14 + width <= right) ImGui::SameLine();
        first = false;
    };
    for (std::string_view id : kRecommendedTools) {
        const engine::ToolPage* page = engine::find_tool_page(id);
        if (!page) continue;
        flow(190);
        tool_card(ctx, p, *page, actions);
    }
    flow(170);
    open_file_card(ctx, p, actions);
    ImGui::PopStyleVar();
}

// One row of the recent list, 46 points high.
void recent_row(Context& ctx, const ThemePalette& p, const settings::RecentFile& file, HomeActions& actions) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const Rect rc{{origin.x, origin.y}, {origin.x + width, origin.y + 46}};
    // The remove button senses first so that a click on it is not the row's.
    const Rect remove{{rc.max.x - 26 - 14, rc.min.y + 23 - 14}, {rc.max.x - 26 + 14, rc.min.y + 23 + 14}};
    const bool row_hovered = ImGui::IsMouseHoveringRect(to_toolkit(rc.min), to_toolkit(rc.max)) &&
                             ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    Response x;
    const std::string remove_label =
        i18n::fill_placeholders(tr("Remove {name} from Recent"), {{"name", file.name}});
    if (row_hovered) {
        x = interact(ctx, remove, Sense::Click, scoped_id("remove-recent", file.path));
        report_widget(ctx, x, WidgetRole::Button, remove_label);
    }
    Response r = allocate(ctx, {width, 46}, Sense::Click, scoped_id("recent-row", file.path));
    if (x.hovered) r.hovered = r.clicked = false;
    report_widget(ctx, r, WidgetRole::Button, file.name);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = painter();
        if (r.hovered && progress.hover < 0.04f && progress.press < 0.04f)
            list->AddRectFilled(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(colour(p, Swatch::Hover)), 8);
        else
            paint_chrome_fill(ctx, list, progress, rc, 8, false);
        if (row_hovered) {
            if (x.hovered)
                list->AddRectFilled(to_toolkit(remove.min), to_toolkit(remove.max), to_toolkit(colour(p, Swatch::Hover)), 6);
            paint_icon(ctx, list, {remove.min + Vec2{6, 6}, remove.max - Vec2{6, 6}}, "x", 16, colour(p, Swatch::Icon));
        }
        const float dy = progress.press;
        const Vec2 icon{rc.min.x + 10, rc.min.y + 11 + dy};
        paint_icon(ctx, list, {icon, icon + Vec2{24, 24}}, "file-text", 22, kPdfRed);
        const FontId size_font{12, "proportional"};
        const std::string size = recent_size_text(file);
        const Vec2 size_extent = measure(ctx, size_font, size);
        const float size_left = rc.max.x - 48 - size_extent.x;
        paint_text(ctx, list, {size_left, rc.min.y + 23 + dy - size_extent.y / 2}, size_font,
                   colour(p, Swatch::TextMuted), size);
        const float text_width = std::max(0.0f, size_left - 16 - (rc.min.x + 46));
        const FontId name_font{13.5f, "medium"};
        const FontId path_font{11, "proportional"};
        if (auto name = elide_to_width(ctx, name_font, file.name, text_width))
            paint_text(ctx, list, {rc.min.x + 46, rc.min.y + 15 + dy - line_height(ctx, name_font) / 2}, name_font,
                       colour(p, Swatch::Text), *name);
        if (auto path = elide_to_width(ctx, path_font, file.path, text_width))
            paint_text(ctx, list, {rc.min.x + 46, rc.min.y + 32 + dy - line_height(ctx, path_font) / 2}, path_font,
                       colour(p, Swatch::TextSecondary), *path);
    }
    if (x.hovered) {
        tooltip_on_hover(ctx, x, tr("Remove from Recent"));
    } else {
        hand_cursor_on_hover(r);
        tooltip_on_hover(ctx, r, file.path);
    }
    if (x.clicked) actions.remove_recent = file.path;
    else if (r.clicked) actions.open_path = file.path;
}

void recent_section(Context& ctx, const ThemePalette& p, std::span<const settings::RecentFile> recent,
                    HomeActions& actions) {
    const float row_top = ImGui::GetCursorPosY();
    label(ctx, tr("Recent"), {17, "semibold"}, colour(p, Swatch::Text));
    if (!recent.empty()) {
        const std::string_view clear = tr("Clear");
        const float width = measure(ctx, {13, "medium"}, clear).x + 38;
        ImGui::SameLine(ImGui::GetContentRegionMax().x - width);
        ImGui::SetCursorPosY(row_top);
        const Response r = icon_label_button(ctx, "trash-2", clear, 30);
        report_widget(ctx, r, WidgetRole::Button, tr("Clear Recent Files"));
        tooltip_on_hover(ctx, r, tr("Clear Recent Files"));
        if (r.clicked) actions.clear_recent = true;
    }
    space(8);
    if (recent.empty()) {
        wrapped_label(tr("Files you open in PDF Ostrel appear here. Drop a PDF anywhere to open it."),
                      colour(p, Swatch::TextMuted));
        return;
    }
    for (const settings::RecentFile& file : recent) recent_row(ctx, p, file, actions);
}

// One file of a pinned folder, 38 points high.
void folder_file_row(Context& ctx, const ThemePalette& p, const FolderFile& file, HomeActions& actions) {
    const float width = ImGui::GetContentRegionAvail().x;
    Response r = allocate(ctx, {width, 38}, Sense::Click, scoped_id("folder-file", file.path));
    report_widget(ctx, r, WidgetRole::Button, file.name);
    if (r.visible) {
        ImDrawList* list = painter();
        const Rect rc = r.rect;
        if (r.hovered)
            list->AddRectFilled(to_toolkit(rc.min), to_toolkit(rc.max), to_toolkit(colour(p, Swatch::Hover)), 8);
        const Vec2 icon{rc.min.x + 32, rc.min.y + 9};
        paint_icon(ctx, list, {icon, icon + Vec2{20, 20}}, "file-text", 18, kPdfRed);
        const FontId detail_font{12, "proportional"};
        const std::string detail = folder_file_detail(file);
        const Vec2 extent = measure(ctx, detail_font, detail);
        const float detail_left = rc.max.x - 12 - extent.x;
        paint_text(ctx, list, {detail_left, rc.min.y + 19 - extent.y / 2}, detail_font, colour(p, Swatch::TextMuted),
                   detail);
        const FontId name_font{13, "medium"};
        if (auto name = elide_to_width(ctx, name_font, file.name, std::max(0.0f, detail_left - 16 - (rc.min.x + 62))))
            paint_text(ctx, list, {rc.min.x + 62, rc.min.y + 19 - line_height(ctx, name_font) / 2}, name_font,
                       colour(p, Swatch::Text), *name);
    }
    hand_cursor_on_hover(r);
    tooltip_on_hover(ctx, r, base::utf8_lossy(file.path));
    if (r.clicked) actions.open_path = file.path;
}

}  // namespace

bool HomeActions::empty() const {
    return !open_path && !remove_recent && !clear_recent && !run_command && !open_tool && !show_open_dialog &&
           !pin_folder && !unpin && !toggle_expanded;
}

std::string recent_size_text(const settings::RecentFile& file) {
    return i18n::tr_plural(i18n::current_language(), file.pages, "{n} page", "{n} pages") + std::string(kDetailDot) +
           format_byte_size(file.size);
}

std::string folder_file_detail(const FolderFile& file, std::chrono::system_clock::time_point now) {
    std::string out = format_byte_size(file.size);
    if (file.modified) {
        const std::string age = relative_time_text(*file.modified, now);
        if (!age.empty()) out += std::string(kDetailDot) + age;
    }
    return out;
}

FolderFooter folder_footer(const FolderScan& scan, bool expanded) {
    FolderFooter out;
    const std::size_t listed = scan.files.size();
    out.rows = expanded ? listed : std::min(listed, kCollapsedRows);
    const std::size_t hidden = listed - out.rows;
    out.footer = hidden > 0 || (expanded && (scan.total > listed || listed > kCollapsedRows));
    if (!out.footer) return out;
    if (!(hidden == 0 && listed <= kCollapsedRows))
        out.link = expanded ? std::string(tr("Show less"))
                            : i18n::fill_placeholders(tr("Show {n} more"), {{"n", std::to_string(hidden)}});
    if (expanded && scan.total > listed)
        out.count = i18n::fill_placeholders(tr("The newest {n} of {total} PDFs"),
                                            {{"n", std::to_string(listed)}, {"total", std::to_string(scan.total)}});
    return out;
}

void pinned_folders_view(Context& ctx, const PinnedFolders& folders, HomeActions& actions) {
    const ThemePalette p = palette_or_light(ctx);
    const float row_top = ImGui::GetCursorPosY();
    label(ctx, tr("Folders"), {17, "semibold"}, colour(p, Swatch::Text));
    {
        const std::string_view pin = tr("Pin a folder\u2026");
        const float width = measure(ctx, {13, "medium"}, pin).x + 38;
        ImGui::SameLine(ImGui::GetContentRegionMax().x - width);
        ImGui::SetCursorPosY(row_top);
        if (icon_label_button(ctx, "folder-plus", pin, 30).clicked) actions.pin_folder = true;
    }
    space(4);
    if (folders.folders.empty()) {
        wrapped_label(tr("Pin a folder to list its newest PDFs here, such as where your scanner or a synced cloud "
                         "drive saves them."),
                      colour(p, Swatch::TextMuted));
        return;
    }
    for (const std::string& folder : folders.folders) {
        ImGui::PushID(folder.c_str());
        space(6);
        const float top = ImGui::GetCursorPosY();
        const Response icon = allocate(ctx, {22, 22}, Sense::Hover, scoped_id("folder-icon"));
        if (icon.visible) paint_icon(ctx, painter(), icon.rect, "folder", 20, colour(p, Swatch::Icon));
        ImGui::SameLine();
        const std::string title = folder_label(folder);
        const std::string path_text = base::utf8_lossy(folder);
        const FontId title_font{14, "semibold"};
        const Response name = allocate(ctx, measure(ctx, title_font, title), Sense::Hover, scoped_id("folder-title"));
        if (name.visible) paint_text(ctx, painter(), name.rect.min, title_font, colour(p, Swatch::Text), title);
        tooltip_on_hover(ctx, name, path_text);
        ImGui::SameLine(0, 4);
        const std::string unpin_text(tr("Unpin"));
        const float unpin_width = measure(ctx, {13, "medium"}, unpin_text).x + 38;
        const FontId place_font{12, "proportional"};
        const float room = std::max(0.0f, ImGui::GetContentRegionAvail().x - 110);
        const std::string place = folder_display_name(folder);
        if (auto shown = elide_to_width(ctx, place_font, place, room)) {
            const Response where = allocate(ctx, measure(ctx, place_font, *shown), Sense::Hover, scoped_id("folder-place"));
            if (where.visible) paint_text(ctx, painter(), where.rect.min, place_font, colour(p, Swatch::TextMuted), *shown);
            tooltip_on_hover(ctx, where, path_text);
        }
        ImGui::SameLine(ImGui::GetContentRegionMax().x - unpin_width);
        ImGui::SetCursorPosY(top - 4);
        const Response unpin = icon_label_button(ctx, "x", unpin_text, 30);
        tooltip_on_hover(ctx, unpin, i18n::fill_placeholders(tr("Unpin {folder}"), {{"folder", title}}));
        if (unpin.clicked) actions.unpin = folder;

        const auto scan = std::ranges::find(folders.scans, folder, &FolderScan::folder);
        const auto muted = [&](std::string_view text) {
            space(2);
            wrapped_label(text, colour(p, Swatch::TextMuted));
        };
        if (scan == folders.scans.end()) {
            muted(tr("Looking for PDFs\u2026"));
        } else if (scan->unavailable) {
            muted(tr("This folder isn't available right now. It may have moved, or its drive or cloud sync is offline."));
        } else if (scan->files.empty()) {
            muted(tr("No PDFs in this folder yet"));
        } else {
            const FolderFooter footer = folder_footer(*scan, is_expanded(folders, folder));
            for (std::size_t i = 0; i < footer.rows; ++i) folder_file_row(ctx, p, scan->files[i], actions);
            if (footer.footer) {
                ImGui::Dummy(ImVec2(30, 0));
                if (!footer.link.empty()) {
                    ImGui::SameLine();
                    const FontId link_font{12.5f, "medium"};
                    Response link = allocate(ctx, measure(ctx, link_font, footer.link), Sense::Click,
                                             scoped_id("folder-more"));
                    report_widget(ctx, link, WidgetRole::Button, footer.link);
                    if (link.visible)
                        paint_text(ctx, painter(), link.rect.min, link_font, colour(p, Swatch::AccentText), footer.link);
                    hand_cursor_on_hover(link);
                    if (link.clicked) actions.toggle_expanded = folder;
                }
                if (!footer.count.empty()) {
                    ImGui::SameLine(0, 12);
                    label(ctx, footer.count, {12, "proportional"}, colour(p, Swatch::TextMuted));
                }
            }
        }
        ImGui::PopID();
    }
}

HomeActions home_view(Context& ctx, const HomeInputs& inputs) {
    HomeActions actions;
    const ThemePalette p = palette_or_light(ctx);
    // The margins are the scroll area's own padding, so that every row, card and
    // right-aligned button ends 36 points before the right edge.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(36, 28));
    begin_child("home-view", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 0));
    ImGui::PushItemWidth(-1);
    brand_logo(ctx, home_logo_height);
    space(12);
    label(ctx, "PDF Ostrel \u2013 from Varnell", {24, "semibold"}, colour(p, Swatch::Text));
    space(14);
    card(p, "brand-card", [&] {
        if (std::optional<std::string_view> id = brand_mark(ctx)) actions.run_command = std::string(*id);
    });
    space(22);
    card(p, "tools-card", [&] {
        label(ctx, tr("Recommended tools"), {15, "semibold"}, colour(p, Swatch::Text));
        space(10);
        recommended_tool_cards(ctx, p, actions);
    });
    space(26);
    if (inputs.folders) pinned_folders_view(ctx, *inputs.folders, actions);
    space(26);
    static const std::vector<settings::RecentFile> none;
    recent_section(ctx, p, inputs.recent ? *inputs.recent : none, actions);
    space(20);
    section_heading(ctx, tr("Privacy"));
    wrapped_label(tr("PDF Ostrel works offline. No telemetry, no account, and no cloud processing unless you add a "
                     "provider."),
                  colour(p, Swatch::TextMuted));
    space(28);
    ImGui::PopItemWidth();
    ImGui::PopStyleVar();
    ImGui::EndChild();
    return actions;
}

}  // namespace zantorel::gui::home
