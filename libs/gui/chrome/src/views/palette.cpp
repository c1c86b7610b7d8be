// The command palette: the query field and up to twelve rows of the commands and tools
// that match it, with the selection moved by the arrow keys, chosen with Enter or a click.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "bars.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui::chrome {

namespace {

const FontId kPaletteLabelFont{13.5f};
const FontId kPaletteDetailFont{12};
constexpr float kPaletteRowHeight = 36;

// Fits the rows' labels and details to the row width, again only for new rows or
// after the fonts changed.
void fit_row_texts(PaletteState& st, Context& ctx, const std::vector<PaletteEntry>& entries) {
    const std::array<FontKey, 2> fonts{font_key(ctx, kPaletteLabelFont), font_key(ctx, kPaletteDetailFont)};
    if (st.rows_fitted == st.rows.filterings() && st.fonts == fonts) return;
    st.rows_fitted = st.rows.filterings();
    st.fonts = fonts;
    st.row_texts.clear();
    const float detail_max = std::min(220.0f, 0.42f * kPaletteContentWidth);
    for (const PaletteEntry& e : entries) {
        PaletteState::RowText text;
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
        st.row_texts.push_back(std::move(text));
    }
}

}  // namespace

void command_palette(Context& ctx, const ChromeView& view, PaletteState& st, ChromeActions& actions) {
    if (!view.palette_open) return;
    const ThemePalette p = palette_or_light(ctx);
    FrameInput& in = ctx.input();
    if (key_pressed(in, Key::Escape)) {
        actions.push_back(ClosePalette{false});
        return;
    }
    st.texts.refresh();
    const std::string folded = fold_palette_query(view.palette_query);
    const std::vector<PaletteEntry>& entries =
        st.rows.rows(st.texts, folded, view.commands, i18n::current_language().right_to_left());
    fit_row_texts(st, ctx, entries);
    const PaletteSelection selection = next_palette_selection(st.selection, folded, entries.size(),
                                                              key_pressed(in, Key::ArrowDown),
                                                              key_pressed(in, Key::ArrowUp));
    st.selection = selection;
    PaletteInput input;
    input.escape = false;
    input.primary_pressed = in.pointer.pressed[0];
    input.pointer = first_press_position(in, PointerButton::Primary);
    input.previous_rect = st.rect;
    const PaletteOutcome outside = palette_outcome(input, entries.size(), selection.index);
    if (outside.kind == PaletteOutcome::Kind::CloseAndClear) {
        actions.push_back(ClosePalette{true});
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
    paint_icon(ctx, ImGui::GetWindowDrawList(),
               {{row0.x, row0.y + (row_h - 18) / 2}, {row0.x + 18, row0.y + (row_h + 18) / 2}}, "search", 18,
               col(p, Swatch::TextSecondary));
    ImGui::SetCursorScreenPos(ImVec2(row0.x + 24, row0.y));
    ImGui::SetNextItemWidth(kPaletteContentWidth - 24);
    if (ImFont* font = ctx.font_for(FontId{15})) ImGui::PushFont(font);
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    char buffer[512];
    const std::size_t n = std::min(view.palette_query.size(), sizeof buffer - 1);
    std::copy_n(view.palette_query.data(), n, buffer);
    buffer[n] = '\0';
    const std::string_view hint = tr("Search tools and commands\u2026");
    const bool edited = ImGui::InputTextWithHint("##palette-query", std::string(hint).c_str(), buffer, sizeof buffer);
    report_text_field(ctx, ImGui::GetItemID(), true, buffer, hint, false);
    if (edited) actions.push_back(EditPaletteQuery{buffer});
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
        // Each row is a button of the screen-reader tree, labelled and enabled as shown.
        Response described = r;
        described.enabled = e.enabled;
        report_widget(ctx, described, WidgetRole::Button, e.label);
        const ChromeProgress progress = animate_chrome_button(ctx, r);
        shown[i] = {r.rect, progress};
        const bool selected = i == selection.index;
        paint_chrome_fill(ctx, list, progress, r.rect, 6, selected);
        const float cy = (r.rect.min.y + r.rect.max.y) / 2 + progress.press;
        const PaletteState::RowText& text = st.row_texts[i];
        paint_text(ctx, list, {r.rect.max.x - 10 - text.detail_width, cy - text.detail_height / 2}, kPaletteDetailFont,
                   col(p, Swatch::TextMuted), text.detail);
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
    st.rect = Rect{{wmin.x, wmin.y}, {wmin.x + wsize.x, wmin.y + wsize.y}};
    ImGui::End();

    PaletteInput choose;
    choose.enter = enter;
    choose.clicked_row = clicked;
    const PaletteOutcome outcome = palette_outcome(choose, entries.size(), selection.index);
    if (outcome.kind != PaletteOutcome::Kind::Choose) return;
    const PaletteEntry& chosen = entries[outcome.row];
    actions.push_back(ClosePalette{true});
    if (chosen.page) actions.push_back(OpenToolPage{std::string(*chosen.page)});
    if (chosen.target) actions.push_back(RunCommand{std::string(*chosen.target)});
}

}  // namespace zantorel::gui::chrome
