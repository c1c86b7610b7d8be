// The chrome's views: the only file of the chrome that talks to the toolkit. Each bar
// is a fixed, undecorated toolkit window placed on the area still free.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>

#include "zantorel/base/desktop_open.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/chrome/context_items.hpp"
#include "zantorel/gui/chrome/install.hpp"
#include "zantorel/gui/chrome/menus.hpp"
#include "zantorel/gui/chrome/page_controls.hpp"
#include "zantorel/gui/canvas/placement.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/pieces.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

using engine::DocId;
using settings::Dialog;

namespace {

constexpr std::string_view log_target = "zantorel_gui::chrome";
constexpr float kTabSpacing = 4;
constexpr float kTabMinHeight = 30;
constexpr FontId kTabFont{13};
constexpr float kTabPadding = 64;  // the icon, the close square and the margins around the title
constexpr ImGuiWindowFlags kBarFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse;

Color32 col(const ThemePalette& p, Swatch s) { return colour(p, s); }

// A fixed, undecorated bar window on `rect` with a fill and inner margins; runs `body`
// inside it.
template <class F>
void bar_window(const char* id, Rect rect, Color32 fill, ImVec2 padding, F body) {
    ImGui::SetNextWindowPos(to_toolkit(rect.min));
    ImGui::SetNextWindowSize(to_toolkit(rect.max - rect.min));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_toolkit(fill));
    ImGui::Begin(id, nullptr, kBarFlags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    body();
    ImGui::End();
}

std::string_view tr(std::string_view english) { return i18n::tr(english); }

// What measured text depends on: the font drawn for a size, as baked at the moment.
struct FontKey {
    const ImFont* font = nullptr;
    float baked_size = 0;
    int glyphs = 0;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};
FontKey font_key(Context& ctx, const FontId& id) {
    const ImFont* f = ctx.font_for(id);
    return f ? FontKey{f, f->FontSize, f->Glyphs.Size} : FontKey{};
}

// --- menus ------------------------------------------------------------------------------

void command_menu(shell::App& app, Context& ctx, std::string_view group) {
    const commands::CommandContext context = command_context(app);
    for (const MenuItem& item : command_menu_items(context, group, !app.recent.empty())) {
        if (item.kind == MenuItem::Kind::RecentFiles) {
            if (!item.enabled) {
                menu_item_with_shortcut(ctx, item.label, "", false);
                continue;
            }
            if (ImGui::BeginMenu(item.label.c_str())) {
                for (const settings::RecentFile& file : app.recent) {
                    if (ImGui::MenuItem(file.path.c_str())) app.open_path(file.path);
                }
                ImGui::Separator();
                if (ImGui::MenuItem(std::string(tr("Clear Recent Files")).c_str())) app.run_command("file.clear_recent");
                ImGui::EndMenu();
            }
            continue;
        }
        if (menu_item_with_shortcut(ctx, item.label, item.shortcut, item.enabled)) {
            ImGui::CloseCurrentPopup();
            app.run_command(item.command->id);
        }
    }
}

void display_theme_entries(shell::App& app) {
    for (const ThemeEntry& entry : kThemeEntries) {
        if (ImGui::MenuItem(std::string(tr(entry.label)).c_str(), nullptr, app.theme == entry.choice)) {
            ImGui::CloseCurrentPopup();
            app.run_command(entry.command);
        }
    }
    ImGui::Separator();
    if (ImGui::MenuItem(std::string(tr("Appearance settings\u2026")).c_str())) {
        ImGui::CloseCurrentPopup();
        app.dialog = Dialog::Preferences;
    }
}

void side_panels_menu(shell::App& app) {
    for (const auto& [panel, title] : kSidePanels) {
        if (ImGui::MenuItem(std::string(tr(title)).c_str(), nullptr, app.dock.settings.docking_right == panel))
            choose_side_panel(app.dock.settings, panel);
    }
}

std::optional<std::string_view> page_display_section(Context& ctx, const canvas::DocumentTab& tab) {
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(col(p, Swatch::TextMuted)));
    ImGui::TextUnformatted(std::string(tr("Page display")).c_str());
    ImGui::PopStyleColor();
    std::optional<std::string_view> layout_choice, continuous_choice, cover_choice;
    if (ImGui::MenuItem(std::string(tr("Single page")).c_str(), nullptr, tab.layout == canvas::PageLayout::Single))
        layout_choice = "view.layout.single";
    if (ImGui::MenuItem(std::string(tr("Two-page view")).c_str(), nullptr, tab.layout == canvas::PageLayout::TwoUp))
        layout_choice = "view.layout.two_up";
    ImGui::Separator();
    bool continuous = tab.continuous;
    if (ImGui::Checkbox(std::string(tr("Continuous scrolling")).c_str(), &continuous)) continuous_choice = "view.continuous";
    bool cover = tab.cover;
    ImGui::BeginDisabled(tab.layout != canvas::PageLayout::TwoUp);
    if (ImGui::Checkbox(std::string(tr("Show cover page in two-page view")).c_str(), &cover))
        cover_choice = "view.layout.cover";
    ImGui::EndDisabled();
    std::optional<std::string_view> chosen = cover_choice ? cover_choice : continuous_choice ? continuous_choice
                                                                                             : layout_choice;
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

std::string shortcut_text(std::string_view key, bool shift = false) {
    engine::Shortcut s;
    s.key = key;  // the callers pass literals: the shortcut only views them
    s.command = true;
    s.shift = shift;
    return commands::translated_label(s);
}

void view_menu(shell::App& app, Context& ctx, Color32 heading) {
    if (app.active_tab && *app.active_tab < app.tabs.size()) {
        canvas::DocumentTab& tab = app.tabs[*app.active_tab];
        auto heading_text = [&](std::string_view text) {
            ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(heading));
            ImGui::TextUnformatted(std::string(tr(text)).c_str());
            ImGui::PopStyleColor();
        };
        auto entry = [&](std::string_view label, const std::string& keys, bool enabled = true) {
            return menu_item_with_shortcut(ctx, tr(label), keys, enabled);
        };
        heading_text("Zoom");
        if (entry("Actual size", shortcut_text("1"))) zoom_to_actual_size(tab);
        if (entry("Zoom to page level", shortcut_text("0"))) tab.fit = canvas::FitMode::Page;
        if (entry("Fit to width", shortcut_text("2"))) tab.fit = canvas::FitMode::Width;
        if (entry("Fit to height", "")) {
            tab.fit = canvas::FitMode::Height;
            tab.go_to_page(tab.current_page);
        }
        const engine::Command* fit_visible = engine::find_command("view.fit_visible");
        const std::string fit_keys =
            fit_visible && fit_visible->shortcut ? commands::translated_label(*fit_visible->shortcut) : std::string();
        if (entry("Fit visible", fit_keys)) {
            ImGui::CloseCurrentPopup();
            app.run_command("view.fit_visible");
            return;
        }
        if (entry("Zoom in", shortcut_text("+"))) tab.zoom_step(true);
        if (entry("Zoom out", shortcut_text("\u2212"))) tab.zoom_step(false);
        if (entry("Rotate view clockwise", shortcut_text("+", true))) {
            tab.rotation = rotated_view(tab.rotation, true);
            tab.go_to_page(tab.current_page);
        }
        if (entry("Rotate view counterclockwise", shortcut_text("\u2212", true))) {
            tab.rotation = rotated_view(tab.rotation, false);
            tab.go_to_page(tab.current_page);
        }
        ImGui::Separator();
        heading_text("Page navigation");
        if (entry("Previous view", shortcut_text("["), !tab.back.empty())) tab.go_back_or_forward(false);
        if (entry("Next view", shortcut_text("]"), !tab.forward.empty())) tab.go_back_or_forward(true);
        ImGui::Separator();
        if (std::optional<std::string_view> chosen = page_display_section(ctx, tab)) app.run_command(*chosen);
        ImGui::Separator();
    }
    command_menu(app, ctx, "View");
    if (ImGui::BeginMenu(std::string(tr("Display theme")).c_str())) {
        display_theme_entries(app);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu(std::string(tr("Side panels")).c_str())) {
        side_panels_menu(app);
        ImGui::EndMenu();
    }
}

void main_menu(shell::App& app, Context& ctx, Color32 heading) {
    ImGui::Dummy(ImVec2(230, 0));
    for (std::string_view group : kMenuGroups) {
        if (!ImGui::BeginMenu(std::string(tr(group)).c_str())) continue;
        if (group == "View")
            view_menu(app, ctx, heading);
        else
            command_menu(app, ctx, group);
        ImGui::EndMenu();
    }
}

// --- tab strip -----------------------------------------------------------------------------

// The chrome's state between frames that is not the App's: the tab area's scrolling,
// the palette's selection and rectangle, the catalogue texts per language.
struct ChromeState {
    TabScroll scroll;
    std::optional<float> scroll_to;
    std::optional<PaletteSelection> palette_selection;
    std::optional<Rect> palette_rect;
    PaletteTexts palette_texts;
    PaletteRows palette_rows;
    // The palette rows' texts as drawn, fitted to their widths for the rows of
    // `palette_rows_laid_out` in the fonts of `palette_fonts`.
    struct PaletteRowText {
        std::string label;
        float label_height = 0;
        std::string detail;
        float detail_width = 0;
        float detail_height = 0;
    };
    std::vector<PaletteRowText> palette_row_texts;
    std::optional<std::size_t> palette_rows_laid_out;
    std::array<FontKey, 2> palette_fonts;
    struct Seen {
        std::optional<DocId> doc;
        std::size_t tabs = 0;
        bool combine = false;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    std::optional<Seen> seen;
    std::optional<std::size_t> dragged_tab;  // the tab being dragged, by its index
    std::optional<CaptionLayout> captions;    // present where the window frame is our own
    std::optional<float> read_panel_drag_start;  // the panel's width when its edge was grabbed
    bool frame_drag_sent = false;  // the held press already handed a move or resize to the window
    std::optional<bool> decorations_sent;  // the window system's decorations as last asked for

    // The titles of the open documents, read again only when a document's revision
    // changes, with the width of their shortened form measured once per font.
    struct Title {
        const void* state = nullptr;
        std::uint64_t document = 0;
        std::uint64_t revision = 0;
        std::string title;
        std::string shown;  // at most 28 characters
        FontKey font;
        float width = 0;  // of the tab showing `shown`
        std::optional<float> fitted_cap;
        std::string fitted;  // `shown` elided to the cap
        float fitted_width = 0;
    };
    std::map<std::uint64_t, Title> titles;
    // The document of each tab in this frame, null where it is gone, and its title.
    std::vector<const engine::OpenDocument*> tab_documents;
    std::vector<Title*> tab_titles;
    std::vector<float> tab_widths;  // the natural widths of this frame's tabs
    std::vector<TabExtent> laid_tabs;  // where this frame's tabs are, in order

    FontKey tab_font;  // the tab font of this frame

    Title& title_of(Context& ctx, const engine::OpenDocument& doc) {
        Title& t = titles[doc.id().value];
        if (t.state != &doc || t.revision != doc.revision() || t.title.empty()) {
            t = {};
            t.state = &doc;
            t.document = doc.id().value;
            t.revision = doc.revision();
            t.title = doc.display_title();
            t.shown = short_tab_title(t.title);
        }
        if (t.font != tab_font || t.width == 0) {
            t.font = tab_font;
            t.width = measure(ctx, kTabFont, t.shown).x + kTabPadding;
            t.fitted_cap.reset();
        }
        return t;
    }
    // Drops the titles of documents that are no longer open.
    void forget_closed(const shell::App& app) {
        std::erase_if(titles, [&](const auto& entry) { return !app.engine.document(engine::DocId{entry.first}); });
        tab_titles.clear();
    }
    // The title of each tab's document.
    void resolve_tab_titles(Context& ctx) {
        tab_titles.resize(tab_documents.size());
        for (std::size_t i = 0; i < tab_documents.size(); ++i)
            tab_titles[i] = tab_documents[i] ? &title_of(ctx, *tab_documents[i]) : nullptr;
    }
    // Finds the tabs' documents, in one pass while the tabs keep the engine's order.
    void resolve_tab_documents(const shell::App& app) {
        const std::vector<engine::OpenDocument>& docs = app.engine.documents();
        tab_documents.assign(app.tabs.size(), nullptr);
        std::size_t next = 0;
        for (std::size_t i = 0; i < app.tabs.size(); ++i) {
            if (next < docs.size() && docs[next].id() == app.tabs[i].doc_id) {
                tab_documents[i] = &docs[next++];
                continue;
            }
            tab_documents[i] = app.engine.document(app.tabs[i].doc_id);
            if (tab_documents[i]) next = static_cast<std::size_t>(tab_documents[i] - docs.data()) + 1;
        }
    }
};

// A tab's label fitted to the common cap, and the tab's width.
std::pair<const std::string&, float> fitted_title(Context& ctx, ChromeState::Title& t, std::optional<float> cap) {
    if (!cap || t.width <= *cap) return {t.shown, t.width};
    if (t.fitted_cap != cap) {
        t.fitted_cap = cap;
        t.fitted = elide_to_width(ctx, kTabFont, t.shown, std::max(*cap - kTabPadding, 0.0f)).value_or(t.shown);
        t.fitted_width = std::min(measure(ctx, kTabFont, t.fitted).x + kTabPadding, *cap);
    }
    return {t.fitted, t.fitted_width};
}

struct FrameFacts {
    bool maximized = false;
    bool full_screen = false;
};

struct TabClose {
    bool requested = false;
    std::size_t index = 0;
};

// Scrolls the window so that the extent [left, right] comes to the middle of its
// visible part, as the toolkit does for its last item.
void scroll_into_view_centred(ImGuiWindow* window, float left, float right) {
    const float spacing = std::max(window->WindowPadding.x, GImGui->Style.ItemSpacing.x);
    ImGui::SetScrollFromPosX(window, ImLerp(left - spacing, right + spacing, 0.5f) - window->Pos.x, 0.5f);
    window->ScrollTargetEdgeSnapDist.x = std::max(0.0f, window->WindowPadding.x - spacing);
}

// One document or Combine tab showing `label` (already fitted to `width`); its response.
Response document_tab(Context& ctx, WidgetId id, const ThemePalette& p,
                      std::string_view icon, const std::string& title, const std::string& label, float width,
                      const std::optional<std::string>& secondary, bool edited, bool active, TabClose& close,
                      std::optional<std::size_t> index, float height) {
    const FontId font = kTabFont;
    const Vec2 size{width, std::max(ImGui::GetContentRegionAvail().y, height)};
    // The close square takes the pointer before the tab's body around it.
    const Vec2 at = from_toolkit(ImGui::GetCursorScreenPos());
    const Vec2 c{at.x + size.x - 16, at.y + size.y / 2};
    const Rect square{{c.x - 10, c.y - 10}, {c.x + 10, c.y + 10}};
    const Response x = interact(ctx, square, Sense::Click, id ^ 0x636c6f7365ull);
    const Response r = allocate(ctx, size, Sense::Click, id);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    const ChromeProgress xp = animate_chrome_button(ctx, x);
    const bool hovered = r.hovered || x.hovered;
    ImDrawList* list = ImGui::GetWindowDrawList();
    Color32 fill = active ? mix(mix(col(p, Swatch::Panel), mix(col(p, Swatch::Panel), col(p, Swatch::Hover), 0.65f),
                                    progress.hover),
                                col(p, Swatch::Hover), progress.press)
                          : mix(mix(Color32{}, col(p, Swatch::Hover), progress.hover), col(p, Swatch::Pressed),
                                progress.press);
    if (fill.a > 0)
        list->AddRectFilled(to_toolkit(r.rect.min), to_toolkit(r.rect.max), to_toolkit(fill), 7,
                            ImDrawFlags_RoundCornersTop);
    const float cy = (r.rect.min.y + r.rect.max.y) / 2;
    paint_icon(ctx, list, {{r.rect.min.x + 6, cy - 8}, {r.rect.min.x + 22, cy + 8}}, icon, 15,
               active ? col(p, Swatch::Accent) : col(p, Swatch::TextSecondary));
    const Color32 text = active ? col(p, Swatch::Text) : col(p, Swatch::TextSecondary);
    paint_text(ctx, list, {r.rect.min.x + 28, cy - line_height(ctx, font) / 2}, font, text, label);
    // The close square.
    paint_chrome_fill(ctx, list, xp, square, 4, false);
    if (edited && !hovered) {
        list->AddCircleFilled(to_toolkit(c), 4,
                              to_toolkit(active ? col(p, Swatch::Text) : col(p, Swatch::TextSecondary)));
    } else if (active || hovered) {
        paint_icon(ctx, list, square.translated({0, xp.press}), "x", 13, col(p, Swatch::TextSecondary));
    }
    if (x.clicked) close = {true, index.value_or(0)};
    if (r.hovered) {
        std::string tip = secondary ? title + "\n" + *secondary : title;
        if (edited) tip = i18n::fill_placeholders(tr("{name} \u2014 unsaved changes"), {{"name", tip}});
        ImGui::SetTooltip("%s", tip.c_str());
    }
    Response out = r;
    if (x.clicked || x.hovered) out.clicked = false;
    return out;
}

// The tabs inside the scroll area; returns the frame's tab action.
std::optional<TabAction> document_tab_row(shell::App& app, Context& ctx, ChromeState& st, const ThemePalette& p,
                                          std::optional<float> cap, bool selection_changed,
                                          std::optional<float>& drag_pointer) {
    std::optional<TabAction> action;
    TabClose close;
    std::vector<TabExtent>& laid = st.laid_tabs;
    laid.clear();
    std::optional<std::size_t> dragged;
    bool drag_ended = false;
    std::optional<std::size_t> clicked;
    // Only the tabs in the visible part of the scroll area are drawn; each run of the
    // others takes its room at once (the dragged tab is always drawn: it holds the pointer).
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect visible = window->ClipRect;
    const float row_height = std::max(ImGui::GetContentRegionAvail().y, kTabMinHeight);
    const float row_left = ImGui::GetCursorScreenPos().x;
    const ImGuiID tab_seed = ImGui::GetID("document-tab");
    bool placed = false;  // an item of the row is placed: the next one goes beside it
    bool in_run = false;  // hidden tabs wait to take their room
    float run_left = 0, run_right = 0;
    auto place_hidden_run = [&] {
        if (!in_run) return;
        if (placed) ImGui::SameLine(0, kTabSpacing);
        ImGui::Dummy(ImVec2(run_right - run_left, row_height));
        placed = true;
        in_run = false;
    };
    for (std::size_t i = 0; i < app.tabs.size() && i < st.tab_documents.size(); ++i) {
        const engine::OpenDocument* doc = st.tab_documents[i];
        if (!doc) continue;
        ChromeState::Title& title = *st.tab_titles[i];
        const auto [label, width] = fitted_title(ctx, title, cap);
        const bool active = app.active_tab == i;
        const float left = laid.empty() ? row_left : laid.back().right + kTabSpacing;
        if ((left + width < visible.Min.x || left > visible.Max.x) && st.dragged_tab != i) {
            if (!in_run) run_left = left;
            in_run = true;
            run_right = left + width;
            laid.push_back({i, left, left + width});
            if (selection_changed && active) scroll_into_view_centred(window, left, left + width);
            continue;
        }
        place_hidden_run();
        if (placed) ImGui::SameLine(0, kTabSpacing);
        placed = true;
        std::optional<std::string> secondary;
        if (doc->name() != title.title) secondary = doc->name();
        const std::uint64_t doc_value = app.tabs[i].doc_id.value;
        const WidgetId id = ImHashData(&doc_value, sizeof doc_value, tab_seed);
        ImGui::KeepAliveID(id);
        const Response r = document_tab(ctx, id, p, "file-text", title.title, label, width,
                                        secondary, doc->modified(), active, close, i, kTabMinHeight);
        laid.push_back({i, r.rect.min.x, r.rect.max.x});
        if (r.held && ctx.input().pointer.dragging) st.dragged_tab = i;
        if (st.dragged_tab == i) {
            dragged = i;
            drag_ended = !ctx.input().pointer.down[0];
        }
        if (selection_changed && active) ImGui::SetScrollHereX(0.5f);
        if (r.clicked && !st.dragged_tab) clicked = i;
        if (ImGui::BeginPopupContextItem()) {
            tab_context_menu(action, app.tabs[i].doc_id, app.closed_tab_paths, doc->path().has_value());
            ImGui::EndPopup();
        }
    }
    place_hidden_run();
    if (clicked) {
        app.active_tab = *clicked;
        app.combine_in_front = false;
    }
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    if (dragged && pointer) {
        const std::size_t target = tab_drop_target(laid, *dragged, pointer->x);
        if (!drag_ended) {
            drag_pointer = pointer->x;
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeAll);
            if (std::optional<float> x = tab_drop_marker_x(laid, *dragged, target, kTabSpacing)) {
                const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
                ImGui::GetWindowDrawList()->AddLine(ImVec2(*x, lo.y + 4), ImVec2(*x, hi.y - 4),
                                                    to_toolkit(col(p, Swatch::Accent)), 2);
            }
        } else if (!close.requested && !action) {
            // The laid-out position maps back to the index in the tab list.
            std::size_t to = *dragged;
            std::vector<std::size_t> others;
            for (const TabExtent& t : laid)
                if (t.index != *dragged) others.push_back(t.index);
            if (target < others.size())
                to = others[target] > *dragged ? others[target] - 1 : others[target];
            else if (!others.empty())
                to = others.back() > *dragged ? others.back() : others.back() + 1;
            app.move_tab(*dragged, to);
        }
    }
    if (drag_ended || (st.dragged_tab && !dragged)) st.dragged_tab.reset();
    if (!action && close.requested && close.index < app.tabs.size())
        action = TabAction{TabAction::Kind::Close, app.tabs[close.index].doc_id};
    if (app.combine_session) {
        if (placed) ImGui::SameLine(0, kTabSpacing);
        TabClose combine_close;
        const bool active = !app.active_tab && app.combine_in_front;
        const std::string combine_title(tr("Combine files"));
        ChromeState::Title combine;
        combine.shown = short_tab_title(combine_title);
        combine.width = measure(ctx, kTabFont, combine.shown).x + kTabPadding;
        const auto [label, width] = fitted_title(ctx, combine, cap);
        const Response r = document_tab(ctx, scoped_id("combine-tab"), p, "files",
                                        combine_title, label, width, std::nullopt, false, active, combine_close,
                                        std::nullopt, kTabMinHeight);
        if (selection_changed && active) ImGui::SetScrollHereX(0.5f);
        if (r.clicked) {
            app.active_tab.reset();
            app.combine_in_front = true;
        }
        if (combine_close.requested) close_combine(app);
    }
    return action;
}

// A row of caption buttons from `at`, left to right, each performing its window request.
void caption_buttons(Context& ctx, Vec2 at, const std::vector<CaptionButton>& buttons) {
    const ThemePalette p = palette_or_light(ctx);
    const bool maximized = ctx.input().facts.maximized.value_or(false);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 stroke = to_toolkit(col(p, Swatch::Text));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const float left = at.x + static_cast<float>(i) * (kCaptionButtonSize + kCaptionButtonGap);
        const Rect rect{{left, at.y}, {left + kCaptionButtonSize, at.y + kCaptionButtonSize}};
        const std::string label(tr(caption_label(buttons[i], maximized)));
        ImGui::PushID(static_cast<int>(i));
        const Response r = interact(ctx, rect, Sense::Click, scoped_id("caption"));
        ImGui::PopID();
        const Vec2 c{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2};
        if (r.visible) {
            const float opacity = r.held ? 0.28f : r.hovered ? 0.16f : 0.10f;
            list->AddCircleFilled(to_toolkit(c), 12, to_toolkit(scale_channels(col(p, Swatch::Text), opacity)));
            if (r.focus_visible) list->AddCircle(to_toolkit(c), 11.5f, to_toolkit(col(p, Swatch::Accent)), 0, 1);
            const float ox = c.x - 8, oy = c.y - 8;
            auto X = [&](float d) { return std::round(ox + d) + 0.5f; };
            auto Y = [&](float d) { return std::round(oy + d) + 0.5f; };
            auto line = [&](float ax, float ay, float bx, float by) {
                list->AddLine(ImVec2(X(ax), Y(ay)), ImVec2(X(bx), Y(by)), stroke, 1.25f);
            };
            switch (buttons[i]) {
                case CaptionButton::Minimize: line(4, 11, 11, 11); break;
                case CaptionButton::Maximize:
                    if (maximized) {
                        list->AddRect(ImVec2(X(4), Y(6)), ImVec2(X(10), Y(12)), stroke, 1, 0, 1.25f);
                        line(6, 6, 6, 4);
                        line(6, 4, 12, 4);
                        line(12, 4, 12, 10);
                        line(12, 10, 10, 10);
                    } else {
                        list->AddRect(ImVec2(X(4), Y(4)), ImVec2(X(11), Y(11)), stroke, 1, 0, 1.25f);
                    }
                    break;
                case CaptionButton::Close:
                    line(4, 4, 11, 11);
                    line(11, 4, 4, 11);
                    break;
            }
        }
        if (r.hovered) ImGui::SetTooltip("%s", label.c_str());
        if (r.clicked) ctx.send_window_command(caption_command(buttons[i], maximized));
    }
}

void top_bar_end_buttons(ChromeState& st, shell::App& app, Context& ctx, const std::vector<CaptionButton>& captions,
                         float right_edge, float top, float button, float row_height) {
    // Laid out from the right edge leftwards: the first item is the rightmost.
    float x = right_edge;
    const float centre = top + kTabStripHeight / 2;
    if (!captions.empty()) {
        x -= caption_buttons_width(captions.size());
        caption_buttons(ctx, {x, centre - kCaptionButtonSize / 2}, captions);
        x -= kCaptionButtonGap;
    }
    const ThemeButtonFace face = theme_button_face(app.theme);
    x -= button;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - button / 2));
    const std::string theme_tip = std::string(tr("Display theme")) + ": " + std::string(tr(face.name));
    const Response theme = icon_button(ctx, face.icon, button, false, theme_tip);
    if (theme.clicked) app.run_command(face.command);
    if (ImGui::BeginPopupContextItem("theme_menu")) {
        if (ImGui::MenuItem(std::string(tr("Appearance settings\u2026")).c_str())) {
            app.dialog = Dialog::Preferences;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    x -= kTabSpacing + button;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - button / 2));
    if (icon_button(ctx, "circle-help", button, false, tr("Keyboard shortcuts")).clicked) app.dialog = Dialog::Shortcuts;
    const float link_width = measure(ctx, FontId{13, "medium"}, "Varnell").x + 38;
    x -= kTabSpacing + link_width;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - row_height / 2));
    const Response link = icon_label_button(ctx, "messages-square", "Varnell", row_height);
    if (link.hovered) ImGui::SetTooltip("%s", std::string(tr("Varnell website")).c_str());
    // The reseller's address is a setting of the edition that this build does not have.
    if (link.clicked)
        app.show_toast_fmt("{label} is not available yet", {{"label", std::string(tr("Varnell website"))}});
}

}  // namespace

commands::CommandContext command_context(const shell::App& app) {
    commands::CommandContext c;
    c.engine = &app.engine;
    c.active_document = app.active_document();
    c.combine_showing = !app.active_tab && app.combine_session && app.combine_in_front;
    if (app.active_tab && *app.active_tab < app.tabs.size())
        c.two_up = app.tabs[*app.active_tab].layout == canvas::PageLayout::TwoUp;
    return c;
}

void set_mode(shell::App& app, Mode mode, bool reveal) {
    change_mode(app.dock.settings, mode, reveal);
    for (const ModeEntry& entry : kModes)
        if (entry.mode == mode && entry.tool_page) app.tool_page = std::string(*entry.tool_page);
    if (reveal && app.active_tab && *app.active_tab < app.tabs.size()) app.tabs[*app.active_tab].organize = false;
}

void tab_context_menu(std::optional<TabAction>& action, engine::DocId doc, std::span<const std::string> closed_tabs,
                      bool has_file) {
    menu_action_item(action, "Close Tab", true, TabAction{TabAction::Kind::Close, doc});
    menu_action_item(action, "Reopen Closed Tab", !closed_tabs.empty(), TabAction{TabAction::Kind::ReopenClosed, doc});
    menu_action_item(action, "Reveal in File Explorer", has_file, TabAction{TabAction::Kind::Reveal, doc});
}

void apply_tab_action(shell::App& app, const TabAction& action) {
    switch (action.kind) {
        case TabAction::Kind::Close: {
            for (std::size_t i = 0; i < app.tabs.size(); ++i) {
                if (app.tabs[i].doc_id != action.document) continue;
                if (app.tab_has_unsaved_changes(i)) {
                    app.active_tab = i;
                    app.awaiting_save_prompt = shell::PendingAction::CloseTab;
                    app.close_tab_document = action.document;
                } else {
                    app.close_tab(i);
                }
                return;
            }
            return;
        }
        case TabAction::Kind::ReopenClosed: reopen_closed_tab(app); return;
        case TabAction::Kind::Reveal: {
            const engine::OpenDocument* doc = action.document ? app.engine.document(*action.document) : nullptr;
            if (!doc || !doc->path()) return;
            if (std::optional<std::string> failed = reveal_in_file_manager(*doc->path())) app.show_toast(*failed);
            return;
        }
    }
}

void reopen_closed_tab(shell::App& app) {
    if (app.closed_tab_paths.empty()) return;
    const std::string path = app.closed_tab_paths.back();
    auto forget = [&] {
        if (auto at = std::ranges::find(app.closed_tab_paths, path); at != app.closed_tab_paths.end())
            app.closed_tab_paths.erase(at);
    };
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        const engine::OpenDocument* doc = app.engine.document(app.tabs[i].doc_id);
        if (!doc || doc->path() != path) continue;
        app.active_tab = i;
        app.combine_in_front = false;
        forget();
        return;
    }
    const std::size_t before = app.tabs.size();
    app.open_path(path);
    // A file read on the open worker arrives later; its path stays until a tab shows it.
    if (app.tabs.size() > before) forget();
}

std::optional<std::string> reveal_in_file_manager(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::exists(file, error)) return std::string(tr("The file no longer exists"));
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    if (auto opened = base::open_with_desktop(folder.string()); !opened) return opened.error();
    return std::nullopt;
}

void close_combine(shell::App& app) {
    app.combine_session = false;
    app.combine_in_front = false;
    app.combine_preview_open = false;
}

namespace {

void tab_strip_panel(ChromeState& st, shell::App& app, Context& ctx, Rect& area) {
    const ThemePalette p = palette_or_light(ctx);
    const Rect bar{area.min, {area.max.x, area.min.y + kTabStripHeight}};
    area.min.y = bar.max.y;
    std::optional<TabAction> action;
    bar_window("tab_strip", bar, col(p, Swatch::TitleBar), ImVec2(8, 0), [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddLine(ImVec2(bar.min.x, bar.max.y - 0.5f), ImVec2(bar.max.x, bar.max.y - 0.5f),
                      to_toolkit(col(p, Swatch::Separator)));
        // The title-drag band: the bar's empty parts toggle maximize on a double click.
        ImGui::SetCursorScreenPos(to_toolkit(bar.min));
        ImGui::InvisibleButton("titledrag", to_toolkit(bar.max - bar.min));
        ImGui::SetItemAllowOverlap();
        const ImGuiID drag_band = ImGui::GetItemID();
        // With the program's own frame, dragging the bar's empty parts moves the window.
        const bool own_frame = st.captions && !app.system_title_bar && !app.full_screen;
        if (own_frame && ImGui::IsItemActive() && ctx.input().pointer.dragging && !st.frame_drag_sent) {
            ctx.send_window_command(move_request());
            st.frame_drag_sent = true;
        }

        std::vector<CaptionButton> left_captions, right_captions;
        if (st.captions && !app.full_screen && !app.system_title_bar) {
            left_captions = st.captions->left;
            right_captions = st.captions->right;
        }
        float left = bar.min.x + 8;
        const float right = bar.max.x - 10;
        if (!left_captions.empty()) {
            caption_buttons(ctx, {left, bar.min.y + (kTabStripHeight - kCaptionButtonSize) / 2}, left_captions);
            left += caption_buttons_width(left_captions.size()) + kCaptionButtonGap + kTabSpacing;
        }
        ImGui::SetCursorScreenPos(ImVec2(left, bar.min.y + (kTabStripHeight - 28) / 2));
        const bool home = !app.active_tab && !app.combine_in_front;
        if (icon_button(ctx, "house", 28, home, tr("Home")).clicked) {
            app.active_tab.reset();
            app.combine_in_front = false;
        }
        const float after_home = left + 28 + kTabSpacing;
        const FontId medium{13, "medium"};
        const std::string open_label(tr("Open"));
        float reserved = 28 + 28 + measure(ctx, medium, "Varnell").x + 50;
        reserved += measure(ctx, medium, open_label).x + 38 + 12;
        if (!right_captions.empty()) reserved += caption_buttons_width(right_captions.size()) + 10;
        const float budget0 = std::max(0.0f, right - after_home - reserved);

        std::vector<float>& widths = st.tab_widths;
        widths.clear();
        if (st.titles.size() > app.tabs.size()) st.forget_closed(app);
        st.resolve_tab_documents(app);
        st.tab_font = font_key(ctx, kTabFont);
        st.resolve_tab_titles(ctx);
        for (const ChromeState::Title* title : st.tab_titles)
            if (title) widths.push_back(title->width);
        if (app.combine_session) widths.push_back(measure(ctx, kTabFont, short_tab_title(tr("Combine files"))).x + kTabPadding);
        const TabRowLayout layout = tab_row_layout(widths, budget0, kTabSpacing);

        const ChromeState::Seen seen{app.active_document(), app.tabs.size(), app.combine_in_front};
        const bool selection_changed = st.seen != seen;
        st.seen = seen;

        float x = after_home;
        const float arrow_y = bar.min.y + (kTabStripHeight - 24) / 2;
        if (layout.overflow) {
            ImGui::SetCursorScreenPos(ImVec2(x, arrow_y));
            if (icon_button(ctx, "chevron-left", 24, false, tr("Scroll tabs left"), st.scroll.can_scroll_left()).clicked) {
                st.scroll_to = st.scroll.left_target(kTabSpacing);
                ctx.request_repaint();
            }
            x += 24 + kTabSpacing;
        }
        float content_width = 0;
        for (float w : widths) content_width += layout.cap ? std::min(w, *layout.cap) : w;
        content_width += kTabSpacing * static_cast<float>(widths.empty() ? 0 : widths.size() - 1);
        const float area_width = std::min(layout.budget, content_width);
        std::optional<float> drag_pointer;
        if (area_width > 0) {
            ImGui::SetCursorScreenPos(ImVec2(x, bar.min.y + 4));
            if (st.scroll_to) ImGui::SetNextWindowScroll(ImVec2(*st.scroll_to, 0));
            st.scroll_to.reset();
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
            begin_child("document_tabs", ImVec2(area_width, kTabStripHeight - 4), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_HorizontalScrollbar);
            action = document_tab_row(app, ctx, st, p, layout.cap, selection_changed, drag_pointer);
            st.scroll = {ImGui::GetScrollX(), std::max(0.0f, ImGui::GetScrollMaxX())};
            if (drag_pointer && st.scroll.maximum > 0) {
                const ImVec2 wp = ImGui::GetWindowPos();
                if (std::optional<float> to = st.scroll.drag_target(*drag_pointer, wp.x, wp.x + area_width)) {
                    st.scroll_to = *to;
                    ctx.request_repaint();
                }
            }
            ImGui::EndChild();
            ImGui::PopStyleColor();
            ImGui::PopStyleVar();
            x += area_width;
        }
        if (layout.overflow) {
            x += kTabSpacing;
            ImGui::SetCursorScreenPos(ImVec2(x, arrow_y));
            if (icon_button(ctx, "chevron-right", 24, false, tr("Scroll tabs right"), st.scroll.can_scroll_right())
                    .clicked) {
                st.scroll_to = st.scroll.right_target(kTabSpacing);
                ctx.request_repaint();
            }
            x += 24;
        }
        x += kTabSpacing + 4;
        ImGui::SetCursorScreenPos(ImVec2(x, bar.min.y + (kTabStripHeight - 30) / 2));
        const Response open = icon_label_button(ctx, "plus", open_label, 30);
        if (open.hovered)
            ImGui::SetTooltip("%s", command_hover_text(tr("Open a PDF ({key})"), "file.open").c_str());
        if (open.clicked) app.show_open_dialog();
        top_bar_end_buttons(st, app, ctx, right_captions, right, bar.min.y, 28, 30);
        // Only the bar's empty parts are the band: the tabs and buttons above it take the
        // pointer wherever they are.
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && GImGui->HoveredId == drag_band)
            ctx.send_window_command(
                window_request(WindowCommandKind::Maximized, !ctx.input().facts.maximized.value_or(false)));
    });
    if (action) apply_tab_action(app, *action);
}

void mode_bar_panel(ChromeState& st, shell::App& app, Context& ctx, Rect& area) {
    const ThemePalette p = palette_or_light(ctx);
    const Rect bar{area.min, {area.max.x, area.min.y + kModeBarHeight}};
    area.min.y = bar.max.y;
    bar_window("mode_bar", bar, col(p, Swatch::Panel), ImVec2(10, 0), [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddLine(ImVec2(bar.min.x, bar.max.y - 0.5f), ImVec2(bar.max.x, bar.max.y - 0.5f),
                      to_toolkit(col(p, Swatch::Separator)));
        float x = bar.min.x + 10;
        const float mid = (bar.min.y + bar.max.y) / 2;
        ImGui::SetCursorScreenPos(ImVec2(x, mid - 15));
        const Response menu = icon_label_button(ctx, "panel-left", tr("Menu"), 30);
        if (menu.clicked) ImGui::OpenPopup("main_menu");
        ImGui::SetNextWindowPos(ImVec2(menu.rect.min.x, menu.rect.max.y));
        if (ImGui::BeginPopup("main_menu")) {
            main_menu(app, ctx, col(p, Swatch::TextMuted));
            ImGui::EndPopup();
        }
        x = menu.rect.max.x + 6;
        list->AddLine(ImVec2(x + 0.5f, bar.min.y + 12), ImVec2(x + 0.5f, bar.max.y - 12),
                      to_toolkit(col(p, Swatch::Separator)));
        x += 10;
        for (const ModeEntry& entry : kModes) {
            ImGui::SetCursorScreenPos(ImVec2(x, bar.min.y));
            ImGui::PushID(static_cast<int>(entry.mode));
            const Response tab = selectable_tab(ctx, tr(entry.label), app.dock.settings.workspace_mode == entry.mode);
            ImGui::PopID();
            if (tab.clicked) set_mode(app, entry.mode, true);
            x = tab.rect.max.x + 2;
        }
        // The end group, right to left: print, save, properties, then the search field.
        float r = bar.max.x - 10;
        const bool doc = app.active_tab.has_value();
        struct DocButton {
            std::string_view icon, tip, command;
        };
        constexpr std::array<DocButton, 3> buttons{{{"printer", "Print ({key})", "print.dialog"},
                                                    {"save", "Save ({key})", "file.save"},
                                                    {"info", "Document properties ({key})", "file.properties"}}};
        for (const DocButton& b : buttons) {
            const std::string tip = command_hover_text(tr(b.tip), b.command);
            r -= 32;
            ImGui::SetCursorScreenPos(ImVec2(r, mid - 16));
            if (icon_button(ctx, b.icon, 32, false, tip, doc).clicked) app.run_command(b.command);
            r -= 4;
        }
        r -= 8 + 260;
        ImGui::SetCursorScreenPos(ImVec2(r, mid - 16));
        if (palette_search_field(ctx, tr("Find tools and commands"), 260).clicked) app.palette_open = true;
    });
}

// The zoom menu of the page display button; the command chosen in this frame.
std::optional<std::string_view> zoom_menu(Context& ctx, canvas::DocumentTab& tab) {
    std::optional<std::string_view> chosen;
    for (const ZoomMenuItem& item : kZoomMenu) {
        switch (item.kind) {
            case ZoomMenuItem::Kind::Separator: ImGui::Separator(); break;
            case ZoomMenuItem::Kind::PageDisplay:
                if (std::optional<std::string_view> c = page_display_section(ctx, tab)) chosen = c;
                break;
            case ZoomMenuItem::Kind::Command:
            case ZoomMenuItem::Kind::ActualSize:
            case ZoomMenuItem::Kind::ZoomToPageLevel:
                if (!ImGui::MenuItem(std::string(tr(item.label)).c_str())) break;
                if (item.kind == ZoomMenuItem::Kind::ActualSize) zoom_to_actual_size(tab);
                else if (item.kind == ZoomMenuItem::Kind::ZoomToPageLevel) zoom_to_page_level(tab);
                else chosen = item.command;
                break;
        }
    }
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
}

// The page controls at the foot of the rail, in a centred column filled from the bottom
// upward; the command the zoom menu chose, if any.
std::optional<std::string_view> rail_page_controls(ChromeState& st, Context& ctx, canvas::DocumentTab& tab,
                                                   const engine::OpenDocument& doc, Rect rail, const ThemePalette& p) {
    constexpr float kGap = 2;
    const float centre = (rail.min.x + rail.max.x) / 2;
    float bottom = rail.max.y - 8;
    // Hover texts are made only while the pointer is over the rail.
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    const bool pointer_here = pointer && rail.contains(*pointer);
    auto tip = [&](std::string_view text, std::string_view key = {}, bool shift = false) {
        if (!pointer_here) return std::string();
        return key.empty() ? std::string(tr(text))
                           : i18n::fill_placeholders(tr(text), {{"key", shortcut_text(key, shift)}});
    };
    auto place = [&](float width, float height) {
        bottom -= height;
        ImGui::SetCursorScreenPos(ImVec2(std::round(centre - width / 2), bottom));
        bottom -= kGap;
    };
    auto button = [&](std::string_view icon, float size, const std::string& hover, const char* id) {
        place(size, size);
        ImGui::PushID(id);
        const Response r = icon_button(ctx, icon, size, false, hover);
        ImGui::PopID();
        return r;
    };
    std::optional<std::string_view> command;
    if (button("zoom-out", 32, tip("Zoom out ({key})", "\u2212"), "zoom-out").clicked) tab.zoom_step(false);
    if (button("zoom-in", 32, tip("Zoom in ({key})", "+"), "zoom-in").clicked) tab.zoom_step(true);
    const std::string display_tip =
        pointer_here ? i18n::fill_placeholders(tr("Page display: {layout}"), {{"layout", std::string(tr(page_display_name(tab.layout)))}})
                     : std::string();
    const Response display = button(page_display_icon(tab.layout), 32, display_tip, "page-display");
    if (display.clicked) ImGui::OpenPopup("zoom_menu");
    ImGui::SetNextWindowPos(ImVec2(display.rect.max.x + 4, display.rect.min.y), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(220, 0), ImVec2(FLT_MAX, FLT_MAX));
    if (ImGui::BeginPopup("zoom_menu")) {
        command = zoom_menu(ctx, tab);
        ImGui::EndPopup();
    }
    if (button("rotate-cw", 32, tip("Rotate view clockwise ({key})", "+", true), "rotate").clicked)
        rotate_view_clockwise(tab);
    if (button(fit_toggle_icon(tab.fit), 32, tip("Toggle fit page / fit width"), "fit").clicked) toggle_fit(tab);

    const FontId readout_font{11, "medium"};
    const FontId count_font{11};
    place(40, 16);
    const std::string readout = zoom_readout(tab.zoom);
    const Vec2 readout_size = measure(ctx, readout_font, readout);
    const ImVec2 box = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    paint_text(ctx, list, {box.x + (40 - readout_size.x) / 2, box.y + (16 - readout_size.y) / 2}, readout_font,
               col(p, Swatch::Text), readout);
    bottom -= 6;
    if (button("chevron-down", 30, tip("Next page"), "next-page").clicked) tab.step_page(true);
    if (button("chevron-up", 30, tip("Previous page"), "previous-page").clicked) tab.step_page(false);

    const std::string count = std::to_string(doc.summary().page_count());
    const Vec2 count_size = measure(ctx, count_font, count);
    place(count_size.x, count_size.y);
    const ImVec2 count_at = ImGui::GetCursorScreenPos();
    paint_text(ctx, list, {count_at.x, count_at.y}, count_font, col(p, Swatch::Text), count);

    // The page-number field: a framed single-line field in the canvas's "page-input" scope.
    const FontId field_font{12, "medium"};
    const float field_height = line_height(ctx, field_font) + 8;
    place(38, field_height);
    const ImVec2 field_at = ImGui::GetCursorScreenPos();
    list->AddRectFilled(field_at, ImVec2(field_at.x + 38, field_at.y + field_height), to_toolkit(col(p, Swatch::Field)), 5);
    list->AddRect(field_at, ImVec2(field_at.x + 38, field_at.y + field_height), to_toolkit(col(p, Swatch::Border)), 5);
    char buffer[64];
    const std::size_t n = std::min(tab.page_field.size(), sizeof buffer - 1);
    std::copy_n(tab.page_field.data(), n, buffer);
    buffer[n] = '\0';
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 4));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(col(p, Swatch::Text)));
    if (ImFont* font = ctx.font_for(field_font)) ImGui::PushFont(font);
    ImGui::SetNextItemWidth(38);
    ImGui::PushOverrideID(static_cast<ImGuiID>(canvas::page_input_scope()));
    const bool entered = ImGui::InputText(canvas::kPageInputLabel, buffer, sizeof buffer,
                                          ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    const bool left_with_enter = ImGui::IsItemDeactivated() && key_pressed(ctx.input(), Key::Enter);
    if (pointer_here && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(tr("Current page \u2014 type a page number or label (such as iv) and press Enter")).c_str());
    ImGui::PopID();
    if (ctx.font_for(field_font)) ImGui::PopFont();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    tab.page_field = buffer;
    // The document's page labels are not read yet: numbers only.
    if (entered || left_with_enter) submit_page_field(tab, {});
    return command;
}

void side_rail(ChromeState& st, shell::App& app, Context& ctx, Rect& area) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return;
    const engine::OpenDocument* doc = app.engine.document(app.tabs[*app.active_tab].doc_id);
    if (!doc) return;
    const ThemePalette p = palette_or_light(ctx);
    const Rect rail{area.min, {area.min.x + kRailWidth, area.max.y}};
    area.min.x = rail.max.x;
    const bool inspector = is_panel_visible(app.dock.workspace.layout, Panel::Inspector);
    RailContents contents;
    contents.comments = !doc->summary().comments.empty();
    contents.bookmarks = !doc->summary().outline.empty();
    contents.fields = doc->form_fields() && !doc->form_fields()->empty();
    contents.layers = !doc->summary().layers.empty();
    contents.signed_field = doc->is_signed();
    std::optional<std::string_view> command;
    bar_window("rail", rail, col(p, Swatch::Panel), ImVec2(6, 8), [&] {
        ImGui::GetWindowDrawList()->AddLine(ImVec2(rail.max.x - 0.5f, rail.min.y), ImVec2(rail.max.x - 0.5f, rail.max.y),
                                            to_toolkit(col(p, Swatch::Separator)));
        float y = rail.min.y + 8;
        for (const RailButton& b : kRailButtons) {
            // The checker's button shows only while its results belong to this document,
            // which the checker does not report yet.
            if (b.panel == RightPanel::Accessibility) continue;
            const bool selected = rail_button_selected(app.dock.settings, b.panel, inspector);
            ImGui::SetCursorScreenPos(ImVec2(rail.min.x + 7, y));
            ImGui::PushID(static_cast<int>(b.panel));
            const Response r = icon_button(ctx, b.icon, 34, selected, tr(b.label));
            ImGui::PopID();
            const bool dot = rail_dot(b.panel, contents, app.dock.settings.docking_right == b.panel);
            if (!selected && dot && r.visible)
                ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(r.rect.max.x - 8, r.rect.min.y + 8), 3,
                                                            to_toolkit(col(p, Swatch::Accent)));
            if (r.clicked) toggle_rail_panel(app.dock.settings, b.panel, selected);
            y += 34 + 4;
        }
        command = rail_page_controls(st, ctx, app.tabs[*app.active_tab], *doc, rail, p);
    });
    if (command) app.run_command(*command);
}

constexpr FontId kPaletteLabelFont{13.5f};
constexpr FontId kPaletteDetailFont{12};
constexpr float kPaletteRowHeight = 36;

// Fits the rows' labels and details to the row width, again only for new rows or
// after the fonts changed.
void fit_palette_row_texts(ChromeState& st, Context& ctx, const std::vector<PaletteEntry>& entries) {
    const std::array<FontKey, 2> fonts{font_key(ctx, kPaletteLabelFont), font_key(ctx, kPaletteDetailFont)};
    if (st.palette_rows_laid_out == st.palette_rows.filterings() && st.palette_fonts == fonts) return;
    st.palette_rows_laid_out = st.palette_rows.filterings();
    st.palette_fonts = fonts;
    st.palette_row_texts.clear();
    const float detail_max = std::min(220.0f, 0.42f * kPaletteContentWidth);
    for (const PaletteEntry& e : entries) {
        ChromeState::PaletteRowText text;
        if (std::optional<std::string> d = elide_to_width(ctx, kPaletteDetailFont, e.detail, detail_max)) {
            const Vec2 size = measure(ctx, kPaletteDetailFont, *d);
            text.detail = std::move(*d);
            text.detail_width = size.x;
            text.detail_height = line_height(ctx, kPaletteDetailFont);
        }
        const float label_max = kPaletteContentWidth - 36 - text.detail_width - 24;
        if (std::optional<std::string> l = elide_to_width(ctx, kPaletteLabelFont, e.label, label_max)) {
            text.label_height = measure(ctx, kPaletteLabelFont, *l).y;
            text.label = std::move(*l);
        }
        st.palette_row_texts.push_back(std::move(text));
    }
}

void command_palette(ChromeState& st, shell::App& app, Context& ctx) {
    if (!app.palette_open) return;
    const ThemePalette p = palette_or_light(ctx);
    FrameInput& in = ctx.input();
    if (key_pressed(in, Key::Escape)) {
        app.palette_open = false;
        return;
    }
    st.palette_texts.refresh();
    const std::string folded = fold_palette_query(app.palette_query);
    const std::vector<PaletteEntry>& entries = st.palette_rows.rows(
        st.palette_texts, folded, command_context(app), i18n::current_language().right_to_left());
    fit_palette_row_texts(st, ctx, entries);
    const PaletteSelection selection = next_palette_selection(st.palette_selection, folded, entries.size(),
                                                              key_pressed(in, Key::ArrowDown),
                                                              key_pressed(in, Key::ArrowUp));
    st.palette_selection = selection;
    PaletteInput input;
    input.escape = false;
    input.primary_pressed = in.pointer.pressed[0];
    input.pointer = first_press_position(in, PointerButton::Primary);
    input.previous_rect = st.palette_rect;
    const PaletteOutcome outside = palette_outcome(input, entries.size(), selection.index);
    if (outside.kind == PaletteOutcome::Kind::CloseAndClear) {
        app.palette_open = false;
        app.palette_query.clear();
        return;
    }

    const Rect screen = in.screen_rect;
    ImGui::SetNextWindowPos(ImVec2((screen.min.x + screen.max.x) / 2, screen.min.y + kPaletteTop), ImGuiCond_Always,
                            ImVec2(0.5f, 0));
    ImGui::SetNextWindowSize(ImVec2(kPaletteContentWidth + 20, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 10));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12);
    ImGui::Begin("palette", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar(2);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // The query row.
    const float row_h = ImGui::GetFrameHeight();
    const ImVec2 row0 = ImGui::GetCursorScreenPos();
    paint_icon(ctx, ImGui::GetWindowDrawList(), {{row0.x, row0.y + (row_h - 18) / 2}, {row0.x + 18, row0.y + (row_h + 18) / 2}},
               "search", 18, col(p, Swatch::TextSecondary));
    ImGui::SetCursorScreenPos(ImVec2(row0.x + 24, row0.y));
    ImGui::SetNextItemWidth(kPaletteContentWidth - 24);
    if (ImFont* font = ctx.font_for(FontId{15})) ImGui::PushFont(font);
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    char buffer[512];
    const std::size_t n = std::min(app.palette_query.size(), sizeof buffer - 1);
    std::copy_n(app.palette_query.data(), n, buffer);
    buffer[n] = '\0';
    const std::string_view hint = tr("Search tools and commands\u2026");
    if (ImGui::InputTextWithHint("##palette-query", std::string(hint).c_str(), buffer, sizeof buffer))
        app.palette_query = buffer;
    report_text_field(ctx, ImGui::GetItemID(), true, app.palette_query, hint, false);
    if (ctx.font_for(FontId{15})) ImGui::PopFont();
    const bool enter = key_pressed(in, Key::Enter);
    ImGui::Separator();
    std::optional<std::size_t> clicked;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The rows' fills and texts first, then their icons: the icons' textures break the
    // list's commands once per icon rather than twice.
    const WidgetId rows_id = scoped_id("palette-row");
    std::array<std::pair<Rect, ChromeProgress>, kPaletteRows> shown;
    for (std::size_t i = 0; i < entries.size() && i < shown.size(); ++i) {
        const PaletteEntry& e = entries[i];
        const int index = static_cast<int>(i);
        const Response r = allocate(ctx, {kPaletteContentWidth, kPaletteRowHeight}, Sense::Click,
                                    ImHashData(&index, sizeof index, rows_id));
        hand_cursor_on_hover(r);
        const ChromeProgress progress = animate_chrome_button(ctx, r);
        shown[i] = {r.rect, progress};
        const bool selected = i == selection.index;
        paint_chrome_fill(ctx, list, progress, r.rect, 6, selected);
        const float cy = (r.rect.min.y + r.rect.max.y) / 2 + progress.press;
        const ChromeState::PaletteRowText& text = st.palette_row_texts[i];
        paint_text(ctx, list, {r.rect.max.x - 10 - text.detail_width, cy - text.detail_height / 2},
                   kPaletteDetailFont, col(p, Swatch::TextMuted), text.detail);
        paint_text(ctx, list, {r.rect.min.x + 36, cy - text.label_height / 2}, kPaletteLabelFont,
                   e.enabled ? col(p, Swatch::Text) : col(p, Swatch::TextMuted), text.label);
        if (r.clicked) clicked = i;
    }
    for (std::size_t i = 0; i < entries.size() && i < shown.size(); ++i) {
        const auto& [rect, progress] = shown[i];
        const float down = progress.press;
        paint_icon(ctx, list, {{rect.min.x + 8, rect.min.y + 9 + down}, {rect.min.x + 26, rect.min.y + 27 + down}},
                   entries[i].icon, 17, col(p, Swatch::Icon));
    }
    if (entries.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(col(p, Swatch::TextSecondary)));
        ImGui::TextUnformatted(std::string(palette_empty_text()).c_str());
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(0, 2));
    const ImVec2 wmin = ImGui::GetWindowPos(), wsize = ImGui::GetWindowSize();
    st.palette_rect = Rect{{wmin.x, wmin.y}, {wmin.x + wsize.x, wmin.y + wsize.y}};
    ImGui::End();

    PaletteInput choose;
    choose.enter = enter;
    choose.clicked_row = clicked;
    const PaletteOutcome outcome = palette_outcome(choose, entries.size(), selection.index);
    if (outcome.kind != PaletteOutcome::Kind::Choose) return;
    const PaletteEntry chosen = entries[outcome.row];  // a copy: running a command may filter again
    app.palette_open = false;
    app.palette_query.clear();
    if (chosen.page) app.open_tool_page(std::string(*chosen.page));
    if (chosen.target) app.run_command(*chosen.target);
}

// The window's own frame: the one-point outline and the resize cursors along the border,
// while the window is neither maximized nor full screen.
void window_frame_controls(ChromeState& st, Context& ctx) {
    const PointerState& held = ctx.input().pointer;
    if (!held.down[0]) st.frame_drag_sent = false;
    const FrameFacts facts{ctx.input().facts.maximized.value_or(false), ctx.input().facts.full_screen.value_or(false)};
    if (facts.maximized || facts.full_screen) return;
    // A press in a zone that starts to drag resizes the window by that edge or corner.
    if (held.dragging && held.press_origin && !st.frame_drag_sent)
        for (const ResizeZone& zone : resize_zones(ctx.input().screen_rect, kResizeThickness, kResizeCorner))
            if (zone.rect.width() > 0 && zone.rect.height() > 0 && zone.rect.contains(*held.press_origin)) {
                ctx.send_window_command(resize_request(zone.direction));
                st.frame_drag_sent = true;
                break;
            }
    const Rect screen = ctx.input().screen_rect;
    const std::optional<ThemePalette> stored = theme_palette(ctx);
    const bool dark = stored && stored->dark;
    ImGui::GetForegroundDrawList()->AddRect(to_toolkit(screen.min), to_toolkit(screen.max),
                                            to_toolkit(Color32::black_alpha(dark ? 160 : 60)));
    const std::optional<Vec2> pointer = ctx.input().pointer.latest;
    if (!pointer) return;
    for (const ResizeZone& zone : resize_zones(screen, kResizeThickness, kResizeCorner)) {
        if (zone.rect.width() <= 0 || zone.rect.height() <= 0 || !zone.rect.contains(*pointer)) continue;
        switch (zone.direction) {
            case ResizeDirection::North:
            case ResizeDirection::South: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS); break;
            case ResizeDirection::East:
            case ResizeDirection::West: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); break;
            case ResizeDirection::NorthEast:
            case ResizeDirection::SouthWest: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNESW); break;
            case ResizeDirection::NorthWest:
            case ResizeDirection::SouthEast: ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE); break;
        }
        break;
    }
}

// The Read mode's right panel: a splitter along its left edge sets its width.
void read_panel_splitter(ChromeState& st, shell::App& app, Context& ctx, Rect panel) {
    const Rect edge{{panel.min.x, panel.min.y}, {panel.min.x + 6, panel.max.y}};
    const Response r = interact(ctx, edge, Sense::Hover, scoped_id("read_panel_splitter"));
    const PointerState& pointer = ctx.input().pointer;
    // Once grabbed, the drag goes on while the button is held, wherever the edge has moved.
    const bool grabbed = pointer.down[0] && pointer.press_origin &&
                         (st.read_panel_drag_start || edge.contains(*pointer.press_origin));
    if (r.hovered || grabbed) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (!grabbed) {
        st.read_panel_drag_start.reset();
        return;
    }
    if (!st.read_panel_drag_start) st.read_panel_drag_start = app.read_panel_width;
    if (pointer.latest)
        app.read_panel_width = read_panel_drag_width(*st.read_panel_drag_start, pointer.latest->x - pointer.press_origin->x);
}

}  // namespace

void install_chrome(shell::App& app, std::optional<CaptionLayout> captions) {
    auto st = std::make_shared<ChromeState>();
    st->captions = std::move(captions);
    app.hooks.read_mode_right_panel = [st](shell::App& a, Context& ctx, Rect& area) {
        read_panel_splitter(*st, a, ctx, area);
    };
    app.hooks.tab_strip_panel = [st](shell::App& a, Context& ctx, Rect& area) {
        if (st->captions) {
            if (std::optional<bool> shown = decoration_request(st->decorations_sent, a.system_title_bar))
                ctx.send_window_command(window_request(WindowCommandKind::Decorations, *shown));
            st->decorations_sent = a.system_title_bar;
        }
        if (st->captions && !a.system_title_bar) window_frame_controls(*st, ctx);
        tab_strip_panel(*st, a, ctx, area);
    };
    app.hooks.mode_bar_panel = [st](shell::App& a, Context& ctx, Rect& area) { mode_bar_panel(*st, a, ctx, area); };
    app.hooks.side_rail = [st](shell::App& a, Context& ctx, Rect& area) { side_rail(*st, a, ctx, area); };
    app.hooks.command_palette = [st](shell::App& a, Context& ctx, Rect&) { command_palette(*st, a, ctx); };
}

}  // namespace zantorel::gui::chrome

namespace zantorel::gui::chrome {

bool menu_action_entry(std::string_view label, bool enabled) {
    const bool clicked = ImGui::MenuItem(i18n::tr_string(label).c_str(), nullptr, false, enabled);
    if (clicked) ImGui::CloseCurrentPopup();
    return clicked;
}

}  // namespace zantorel::gui::chrome
