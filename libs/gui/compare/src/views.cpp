#include "zantorel/gui/compare/views.hpp"

#include <algorithm>

#include <imgui.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::compare {
namespace {

constexpr float kComboWidth = 260;
constexpr float kSwatch = 10, kSwatchRounding = 2;
constexpr float kBarWidth = 4, kBarHeight = 34;

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

void coloured_label(Context& ctx, const std::string& text, Color32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    toolkit_label(ctx, text);
    ImGui::PopStyleColor();
}

// A filled rectangle of the given size as one layout item.
void swatch(Color32 fill, float width, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + width, at.y + height), to_toolkit(fill),
                                              kSwatchRounding);
}

// The text cut to `width` points in the current font with "…" at the end when it does not
// fit; whole characters only.
std::string fitted(std::string_view text, float width) {
    if (ImGui::CalcTextSize(text.data(), text.data() + text.size()).x <= width) return std::string(text);
    constexpr std::string_view ellipsis = "\u2026";
    const auto fits = [&](std::size_t n) {
        const std::string tried = std::string(first_chars(text, n)) + std::string(ellipsis);
        return ImGui::CalcTextSize(tried.c_str()).x <= width;
    };
    // The most characters that fit with the ellipsis after them.
    std::size_t lo = 0, hi = char_count(text);
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    const std::size_t kept = lo;
    return std::string(first_chars(text, kept)) + std::string(ellipsis);
}

// A label no wider than the room left on its line: cut with "…", the whole text in its
// hover text.
void fitted_label(Context& ctx, const std::string& text, Color32 colour) {
    const std::string shown = fitted(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    coloured_label(ctx, shown, colour);
    if (shown != text && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
}

std::string legend_text(std::size_t n, std::string_view kind) {
    std::string label(i18n::tr("{n} {kind}"));
    label.replace(label.find("{n}"), 3, std::to_string(n));
    label.replace(label.find("{kind}"), 6, tr_text(kind));
    return label;
}

void legend_item(Context& ctx, Color32 fill, std::size_t n, std::string_view kind) {
    ImGui::AlignTextToFramePadding();
    const float line = ImGui::GetTextLineHeight();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (line - kSwatch) / 2));
    swatch(fill, kSwatch, kSwatch);
    ImGui::SameLine();
    toolkit_label(ctx, legend_text(n, kind));
}

const std::string* candidate_name(const std::vector<Candidate>& candidates, const std::optional<DocId>& chosen) {
    for (const Candidate& c : candidates)
        if (chosen && c.doc == *chosen) return &c.name;
    return nullptr;
}

void old_file_combo(Context& ctx, std::optional<DocId>& chosen, const std::vector<Candidate>& candidates) {
    std::vector<std::string> names;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        names.push_back(candidates[i].name);
        if (chosen && candidates[i].doc == *chosen) current = i;
    }
    const std::string* name = candidate_name(candidates, chosen);
    const std::string shown = name ? *name : tr_text("Open the older version first");
    if (const std::optional<std::size_t> picked = text_combo(ctx, "compare-old", shown, names, current, kComboWidth))
        chosen = candidates[*picked].doc;
}

// "Old file:" and "New file:" in a two-column grid, 12 points across and 10 down.
void files_grid(Context& ctx, const ThemePalette& palette, std::optional<DocId>& chosen,
                const CompareDialogInput& input) {
    const std::string old_label = tr_text("Old file:"), new_label = tr_text("New file:");
    const float column =
        std::max(ImGui::CalcTextSize(old_label.c_str()).x, ImGui::CalcTextSize(new_label.c_str()).x) + 12;
    ImGui::PushID("compare-files");
    const float start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, old_label);
    ImGui::SameLine(start + column);
    old_file_combo(ctx, chosen, input.candidates);
    vertical_space(10);
    toolkit_label(ctx, new_label);
    ImGui::SameLine(start + column);
    painted_label(ctx, input.new_name, semibold_font(ImGui::GetFontSize()), colour(palette, Swatch::Text));
    ImGui::PopID();
}

}  // namespace

CompareDialogAnswer compare_files_dialog(Context& ctx, const ThemePalette& palette, std::optional<DocId>& chosen,
                                         const CompareDialogInput& input) {
    CompareDialogAnswer answer;
    painted_label(ctx, tr_text("Compare Files"), semibold_font(18), colour(palette, Swatch::Text));
    vertical_space(8);
    if (!input.tab_active) {
        answer.cancel = true;
        return answer;
    }
    align_old_choice(chosen, input.candidates);
    files_grid(ctx, palette, chosen, input);
    vertical_space(4);
    coloured_label(ctx, tr_text("Text is compared word by word; the differences are shown on the new file."),
                   colour(palette, Swatch::TextSecondary));
    vertical_space(10);
    answer.compare = action_button(ctx, i18n::tr("Compare"), true, chosen.has_value()).clicked && chosen.has_value();
    ImGui::SameLine();
    answer.cancel = action_button(ctx, i18n::tr("Cancel"), false).clicked;
    return answer;
}

// The four counts on one line while they fit, the next one on a line of its own when not.
void compare_change_legend(Context& ctx, const Comparison& comparison, std::size_t visual) {
    struct Item {
        Color32 fill;
        std::size_t n;
        std::string_view kind;
    };
    std::vector<Item> items;
    for (ChangeKind kind : {ChangeKind::Replaced, ChangeKind::Inserted, ChangeKind::Deleted})
        items.push_back({kind_mark_colour(kind), comparison.count_of(kind), zantorel::compare::kind_name(kind)});
    items.push_back({kVisualMarkColour, visual, i18n::tr_noop("Visual")});
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            const float needed = 12 + kSwatch + spacing + ImGui::CalcTextSize(legend_text(items[i].n, items[i].kind).c_str()).x;
            ImGui::SameLine(0, 12);
            if (ImGui::GetContentRegionAvail().x < needed) ImGui::NewLine();
        }
        legend_item(ctx, items[i].fill, items[i].n, items[i].kind);
    }
}

bool compare_change_row_layout(Context& ctx, const ThemePalette& palette, const Change& change, bool selected) {
    swatch(kind_mark_colour(change.kind), kBarWidth, kBarHeight);
    ImGui::SameLine();
    ImGui::BeginGroup();
    fitted_label(ctx, change_caption(change), colour(palette, Swatch::TextSecondary));
    // The change's words cut to the panel's width; the whole text shows on hover.
    const std::string text = change_text(change);
    const std::string shown = fitted(text, std::max(ImGui::GetContentRegionAvail().x, 1.0f)) + "##change";
    const bool clicked = ImGui::Selectable(shown.c_str(), selected);
    if (shown.size() != text.size() + 8 && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text.c_str());
    report_last_item(ctx, WidgetRole::SelectableLabel, text, true, selected);
    ImGui::EndGroup();
    return clicked;
}

dialogs::CompareAction compare_results_panel(Context& ctx, const ThemePalette& palette,
                                             const std::optional<CompareResult>& result, DocId tab_doc) {
    dialogs::CompareAction action;
    if (!result || result->new_doc != tab_doc) {
        ImGui::PushTextWrapPos(0);
        coloured_label(ctx, tr_text("Compare this file with an older version: Compare files… in All tools."),
                       colour(palette, Swatch::TextSecondary));
        ImGui::PopTextWrapPos();
        return action;
    }
    const Comparison& comparison = result->comparison;
    if (comparison.changes.empty()) toolkit_label(ctx, tr_text("No differences in the text."));
    compare_change_legend(ctx, comparison, result->visual.size());
    if (const std::vector<std::string> unread = unread_pages_lines(result->unread); !unread.empty()) {
        ImGui::PushTextWrapPos(0);
        for (const std::string& line : unread) coloured_label(ctx, line, colour(palette, Swatch::TextSecondary));
        ImGui::PopTextWrapPos();
    }
    vertical_space(6);
    dialogs::compare_action_buttons(ctx, action);
    ImGui::Separator();
    const std::size_t listed = std::min(comparison.changes.size(), kListedChanges);
    ImGui::BeginChild("compare-changes", ImVec2(0, 0), false);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(listed), kBarHeight + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step())
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const auto index = static_cast<std::size_t>(i);
            ImGui::PushID(i);
            if (compare_change_row_layout(ctx, palette, comparison.changes[index], result->selected == index))
                action = {dialogs::CompareAction::Kind::GoToDifference, index};
            ImGui::PopID();
        }
    ImGui::EndChild();
    return action;
}

}  // namespace zantorel::gui::compare
