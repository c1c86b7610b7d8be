// The tab strip: Home, the document tabs (and the Combine tab) in a scrolling row with
// their close squares, context menus and dragging, the Open button, the Varnell link,
// the help and display-theme buttons, and the window's own caption buttons on either
// end. Its empty parts are the window's title band.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "bars.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/chrome/context_items.hpp"
#include "zantorel/gui/chrome/menus.hpp"
#include "zantorel/gui/chrome/tab_button.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

namespace {

constexpr float kTabMinHeight = 30;
const FontId kTabFont{13};
constexpr float kTabPadding = 64;  // the icon, the close square and the margins around the title

using Title = TabStripState::Title;

// The title of a document, read again when its revision changed and measured again when
// the tab font changed.
Title& title_of(TabStripState& st, Context& ctx, const engine::OpenDocument& doc, const FontKey& font) {
    Title& t = st.titles[doc.id().value];
    if (t.state != &doc || t.revision != doc.revision() || t.title.empty()) {
        t = {};
        t.state = &doc;
        t.revision = doc.revision();
        t.title = doc.display_title();
        t.shown = short_tab_title(t.title);
    }
    if (t.font != font || t.width == 0) {
        t.font = font;
        t.width = measure(ctx, kTabFont, t.shown).x + kTabPadding;
        t.fitted_cap.reset();
    }
    return t;
}

// The tabs' documents, found in one pass while the tabs keep the engine's order; null
// where a tab's document is gone.
std::vector<const engine::OpenDocument*> tab_documents(const ChromeView& view) {
    const std::vector<engine::OpenDocument>& docs = view.engine->documents();
    std::vector<const engine::OpenDocument*> out(view.tabs.size(), nullptr);
    std::size_t next = 0;
    for (std::size_t i = 0; i < view.tabs.size(); ++i) {
        if (next < docs.size() && docs[next].id() == view.tabs[i].doc_id) {
            out[i] = &docs[next++];
            continue;
        }
        out[i] = view.engine->document(view.tabs[i].doc_id);
        if (out[i]) next = static_cast<std::size_t>(out[i] - docs.data()) + 1;
    }
    return out;
}

// A tab's label fitted to the common cap, and the tab's width.
std::pair<const std::string&, float> fitted_title(Context& ctx, Title& t, std::optional<float> cap) {
    if (!cap || t.width <= *cap) return {t.shown, t.width};
    if (t.fitted_cap != cap) {
        t.fitted_cap = cap;
        t.fitted = elide_to_width(ctx, kTabFont, t.shown, std::max(*cap - kTabPadding, 0.0f)).value_or(t.shown);
        t.fitted_width = std::min(measure(ctx, kTabFont, t.fitted).x + kTabPadding, *cap);
    }
    return {t.fitted, t.fitted_width};
}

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
Response document_tab(Context& ctx, WidgetId id, const ThemePalette& p, std::string_view icon, const std::string& title,
                      const std::string& label, float width, const std::optional<std::string>& secondary, bool edited,
                      bool active, TabClose& close, std::optional<std::size_t> index, float height) {
    const Vec2 size{width, std::max(ImGui::GetContentRegionAvail().y, height)};
    // The close square takes the pointer before the tab's body around it.
    const Vec2 at = from_toolkit(ImGui::GetCursorScreenPos());
    const Vec2 c{at.x + size.x - 16, at.y + size.y / 2};
    const Rect square{{c.x - 10, c.y - 10}, {c.x + 10, c.y + 10}};
    const Response x = interact(ctx, square, Sense::Click, id ^ 0x636c6f7365ull);
    ImGui::ItemSize(to_toolkit(size));
    const Response r = document_tab_button(ctx, id, {at, at + size}, p, icon, title, label, active);
    const ChromeProgress xp = animate_chrome_button(ctx, x);
    const bool hovered = r.hovered || x.hovered;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The close square.
    paint_chrome_fill(ctx, list, xp, square, 4, false);
    if (edited && !hovered) {
        list->AddCircleFilled(to_toolkit(c), 4, to_toolkit(active ? col(p, Swatch::Text) : col(p, Swatch::TextSecondary)));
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

// The tabs inside the scroll area.
void document_tab_row(Context& ctx, const ChromeView& view, TabStripState& st,
                      std::span<const engine::OpenDocument* const> docs, std::span<Title* const> titles,
                      const ThemePalette& p, std::optional<float> cap, bool selection_changed,
                      std::optional<float>& drag_pointer, ChromeActions& actions) {
    std::optional<TabAction> action;
    TabClose close;
    std::vector<TabExtent> laid;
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
    for (std::size_t i = 0; i < view.tabs.size() && i < docs.size(); ++i) {
        const engine::OpenDocument* doc = docs[i];
        if (!doc) continue;
        Title& title = *titles[i];
        const auto [label, width] = fitted_title(ctx, title, cap);
        const bool active = view.active_tab == i;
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
        const std::uint64_t doc_value = view.tabs[i].doc_id.value;
        const WidgetId id = ImHashData(&doc_value, sizeof doc_value, tab_seed);
        ImGui::KeepAliveID(id);
        const Response r = document_tab(ctx, id, p, "file-text", title.title, label, width, secondary, doc->modified(),
                                        active, close, i, kTabMinHeight);
        laid.push_back({i, r.rect.min.x, r.rect.max.x});
        if (r.held && ctx.input().pointer.dragging) st.dragged_tab = i;
        if (st.dragged_tab == i) {
            dragged = i;
            drag_ended = !ctx.input().pointer.down[0];
        }
        if (selection_changed && active) ImGui::SetScrollHereX(0.5f);
        if (r.clicked && !st.dragged_tab) clicked = i;
        if (ImGui::BeginPopupContextItem()) {
            tab_context_menu(ctx, action, view.tabs[i].doc_id, view.closed_tabs, doc->path().has_value());
            ImGui::EndPopup();
        }
    }
    place_hidden_run();
    if (clicked) actions.push_back(ShowTab{view.tabs[*clicked].doc_id});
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
            if (to != *dragged) actions.push_back(MoveTab{view.tabs[*dragged].doc_id, to});
        }
    }
    if (drag_ended || (st.dragged_tab && !dragged)) st.dragged_tab.reset();
    if (!action && close.requested && close.index < view.tabs.size())
        action = TabAction{TabAction::Kind::Close, view.tabs[close.index].doc_id};
    if (view.combine_session) {
        if (placed) ImGui::SameLine(0, kTabSpacing);
        TabClose combine_close;
        const bool active = !view.active_tab && view.combine_in_front;
        const std::string combine_title(tr("Combine files"));
        Title combine;
        combine.shown = short_tab_title(combine_title);
        combine.width = measure(ctx, kTabFont, combine.shown).x + kTabPadding;
        const auto [label, width] = fitted_title(ctx, combine, cap);
        const Response r = document_tab(ctx, scoped_id("combine-tab"), p, "files", combine_title, label, width,
                                        std::nullopt, false, active, combine_close, std::nullopt, kTabMinHeight);
        if (selection_changed && active) ImGui::SetScrollHereX(0.5f);
        if (r.clicked) actions.push_back(ShowCombine{});
        if (combine_close.requested) actions.push_back(CloseCombine{});
    }
    if (action) actions.push_back(*action);
}

void top_bar_end_buttons(Context& ctx, const ChromeView& view, const std::vector<CaptionButton>& captions,
                         float right_edge, float top, float button, float row_height, ChromeActions& actions) {
    // Laid out from the right edge leftwards: the first item is the rightmost.
    float x = right_edge;
    const float centre = top + kTabStripHeight / 2;
    if (!captions.empty()) {
        x -= caption_buttons_width(captions.size());
        caption_buttons(ctx, {x, centre - kCaptionButtonSize / 2}, captions);
        x -= kCaptionButtonGap;
    }
    const ThemeButtonFace face = theme_button_face(view.theme);
    x -= button;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - button / 2));
    const std::string theme_tip = std::string(tr("Display theme")) + ": " + std::string(tr(face.name));
    const Response theme = icon_button(ctx, face.icon, button, false, theme_tip);
    if (theme.clicked) actions.push_back(RunCommand{std::string(face.command)});
    if (ImGui::BeginPopupContextItem("theme_menu")) {
        if (ImGui::MenuItem(std::string(tr("Appearance settings\u2026")).c_str())) {
            actions.push_back(ShowDialog{settings::Dialog::Preferences});
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
    x -= kTabSpacing + button;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - button / 2));
    if (icon_button(ctx, "circle-help", button, false, tr("Keyboard shortcuts")).clicked)
        actions.push_back(ShowDialog{settings::Dialog::Shortcuts});
    // The reseller's link only when this edition has the reseller's address: its hover
    // text is the address, a click copies it.
    const std::optional<engine::HelpLink> reseller = engine::help_link("help.website");
    if (!reseller) return;
    const float link_width = measure(ctx, FontId{13, "medium"}, "Varnell").x + 38;
    x -= kTabSpacing + link_width;
    ImGui::SetCursorScreenPos(ImVec2(x, centre - row_height / 2));
    const Response link = icon_label_button(ctx, "messages-square", "Varnell", row_height);
    const std::string address(reseller->address);
    if (link.hovered) ImGui::SetTooltip("%s", address.c_str());
    if (link.clicked) ImGui::SetClipboardText(address.c_str());
}

}  // namespace

void tab_strip(Context& ctx, Rect& area, const ChromeView& view, TabStripState& st, WindowFrameState& frame,
               ChromeActions& actions) {
    const ThemePalette p = palette_or_light(ctx);
    const Rect bar{area.min, {area.max.x, area.min.y + kTabStripHeight}};
    area.min.y = bar.max.y;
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
        const bool own_frame = frame.own(view);
        if (own_frame && ImGui::IsItemActive() && ctx.input().pointer.dragging && !frame.drag_sent) {
            ctx.send_window_command(move_request());
            frame.drag_sent = true;
        }

        std::vector<CaptionButton> left_captions, right_captions;
        if (own_frame) {
            left_captions = frame.captions->left;
            right_captions = frame.captions->right;
        }
        float left = bar.min.x + 8;
        const float right = bar.max.x - 10;
        if (!left_captions.empty()) {
            caption_buttons(ctx, {left, bar.min.y + (kTabStripHeight - kCaptionButtonSize) / 2}, left_captions);
            left += caption_buttons_width(left_captions.size()) + kCaptionButtonGap + kTabSpacing;
        }
        ImGui::SetCursorScreenPos(ImVec2(left, bar.min.y + (kTabStripHeight - 28) / 2));
        const bool home = !view.active_tab && !view.combine_in_front;
        if (icon_button(ctx, "house", 28, home, tr("Home")).clicked) actions.push_back(ShowHome{});
        const float after_home = left + 28 + kTabSpacing;
        const FontId medium{13, "medium"};
        const std::string open_label(tr("Open"));
        float reserved = 28 + 28 + measure(ctx, medium, "Varnell").x + 50;
        reserved += measure(ctx, medium, open_label).x + 38 + 12;
        if (!right_captions.empty()) reserved += caption_buttons_width(right_captions.size()) + 10;
        const float budget0 = std::max(0.0f, right - after_home - reserved);

        if (st.titles.size() > view.tabs.size())
            std::erase_if(st.titles, [&](const auto& e) { return !view.engine->document(engine::DocId{e.first}); });
        const std::vector<const engine::OpenDocument*> docs = tab_documents(view);
        const FontKey tab_font = font_key(ctx, kTabFont);
        std::vector<Title*> titles(docs.size(), nullptr);
        std::vector<float> widths;
        for (std::size_t i = 0; i < docs.size(); ++i) {
            if (!docs[i]) continue;
            titles[i] = &title_of(st, ctx, *docs[i], tab_font);
            widths.push_back(titles[i]->width);
        }
        if (view.combine_session)
            widths.push_back(measure(ctx, kTabFont, short_tab_title(tr("Combine files"))).x + kTabPadding);
        const TabRowLayout layout = tab_row_layout(widths, budget0, kTabSpacing);

        const std::optional<engine::DocId> active_doc =
            view.active() ? std::optional(view.active()->doc_id) : std::nullopt;
        const TabStripState::Seen seen{active_doc, view.tabs.size(), view.combine_in_front};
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
            document_tab_row(ctx, view, st, docs, titles, p, layout.cap, selection_changed, drag_pointer, actions);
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
        if (open.clicked) actions.push_back(ShowOpenDialog{});
        top_bar_end_buttons(ctx, view, right_captions, right, bar.min.y, 28, 30, actions);
        // Only the bar's empty parts are the band: the tabs and buttons above it take the
        // pointer wherever they are.
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && GImGui->HoveredId == drag_band)
            ctx.send_window_command(
                window_request(WindowCommandKind::Maximized, !ctx.input().facts.maximized.value_or(false)));
    });
}

void tab_context_menu(Context& ctx, std::optional<TabAction>& action, engine::DocId doc,
                      std::span<const std::string> closed_tabs, bool has_file) {
    menu_action_item(ctx, action, "Close Tab", true, TabAction{TabAction::Kind::Close, doc});
    menu_action_item(ctx, action, "Reopen Closed Tab", !closed_tabs.empty(), TabAction{TabAction::Kind::ReopenClosed, doc});
    menu_action_item(ctx, action, "Reveal in File Manager", has_file, TabAction{TabAction::Kind::Reveal, doc});
}

}  // namespace zantorel::gui::chrome
