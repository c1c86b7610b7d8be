// The options dialog and the results page of the accessibility checker.
#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/a11y/views.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/framed_section.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::a11y {

namespace {

using zantorel::a11y::category_name;
using zantorel::a11y::rule_category;
using zantorel::a11y::rule_description;
using zantorel::a11y::rule_help;
using zantorel::a11y::rule_name;
using zantorel::a11y::status_name;

// The dialog's content is laid out this wide.
constexpr float kDialogWidth = 520;
constexpr Color32 kPassed{45, 157, 79, 255};
constexpr Color32 kFailed{215, 55, 63, 255};
constexpr Color32 kManual{217, 142, 4, 255};

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

// A rule's row of the results page.
const FontId kRuleFont{12.5f, "proportional"};

// What `body` draws, in the font when the toolkit has it.
template <class Body>
void in_font(Context& ctx, const FontId& font, Body&& body) {
    ImFont* loaded = ctx.font_for(font);
    if (loaded) ImGui::PushFont(loaded);
    body();
    if (loaded) ImGui::PopFont();
}

void heading(Context& ctx, std::string_view text, float size, Color32 colour) {
    painted_label(ctx, text, semibold_font(size), colour);
}

// A titled group on the card colour, 8 points above the next.
template <class Body>
void options_section(Context& ctx, std::string_view title, Body&& body) {
    framed_section(ctx, title, body, false);
    vertical_space(8);
}

bool check_box(Context& ctx, std::string_view label, bool& value) {
    const std::string text(label);
    const bool changed = themed_checkbox(ctx, text.c_str(), value);
    report_last_item(ctx, WidgetRole::Checkbox, text, true, value);
    return changed;
}

void page_field(Context& ctx, const char* id, std::uint64_t& value, std::uint64_t pages, bool enabled) {
    const std::uint64_t min = 1, max = std::max<std::uint64_t>(pages, 1);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(70);
    ImGui::DragScalar(id, ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    value = std::clamp(value, min, max);
    report_last_item(ctx, WidgetRole::Slider, id + 2, enabled, std::nullopt, static_cast<double>(value));
}

void page_range_section(Context& ctx, CheckerState& s, std::uint64_t pages) {
    options_section(ctx, tr_text("Page Range"), [&] {
        if (radio_button(ctx, tr_text("All pages in document"), s.all_pages)) s.all_pages = true;
        ImGui::SameLine();
        if (radio_button(ctx, tr_text("Pages from"), !s.all_pages)) s.all_pages = false;
        ImGui::SameLine();
        page_field(ctx, "##a11y-from", s.from_page, pages, !s.all_pages);
        ImGui::SameLine();
        toolkit_label(ctx, tr_text("to"));
        ImGui::SameLine();
        page_field(ctx, "##a11y-to", s.to_page, pages, !s.all_pages);
    });
}

void category_choice(Context& ctx, CheckerState& s) {
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, tr_text("Category:"));
    ImGui::SameLine();
    std::vector<std::string> entries;
    std::optional<std::size_t> current;
    for (CheckCategory c : all_categories()) {
        if (c == s.category) current = entries.size();
        entries.push_back(tr_text(category_name(c)));
    }
    if (auto picked = text_combo(ctx, "a11y-category", tr_text(category_name(s.category)), entries, current, 260))
        s.category = all_categories()[*picked];
}

void rule_boxes(Context& ctx, CheckerState& s) {
    for (AccessibilityCheck rule : rules_of_category(s.category)) {
        bool on = s.enabled_checks.contains(rule);
        ImGui::PushID(static_cast<int>(rule));
        if (check_box(ctx, tr_text(rule_description(rule)), on)) {
            if (on)
                s.enabled_checks.insert(rule);
            else
                s.enabled_checks.erase(rule);
        }
        ImGui::PopID();
    }
}

void checking_section(Context& ctx, CheckerState& s) {
    const std::string title = i18n::fill_placeholders(i18n::tr("Checking Options ({on} of 32 in all categories)"),
                                                      {{"on", std::to_string(s.enabled_checks.size())}});
    options_section(ctx, title, [&] {
        category_choice(ctx, s);
        vertical_space(4);
        rule_boxes(ctx, s);
        vertical_space(4);
        if (action_button(ctx, tr_text("Select All"), false).clicked)
            for (AccessibilityCheck rule : rules_of_category(s.category)) s.enabled_checks.insert(rule);
        ImGui::SameLine();
        if (action_button(ctx, tr_text("Clear All"), false).clicked) remove_rules_of_category(s.enabled_checks, s.category);
    });
}

// Buttons at the right edge, the last one rightmost.
void right_aligned(Context& ctx, std::initializer_list<std::string_view> labels) {
    float width = 0;
    for (std::string_view label : labels) width += action_button_width(ctx, label) + ImGui::GetStyle().ItemSpacing.x;
    width -= ImGui::GetStyle().ItemSpacing.x;
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
}

Color32 status_colour(CheckStatus status, const ThemePalette& palette) {
    switch (status) {
        case CheckStatus::Passed: return kPassed;
        case CheckStatus::Failed: return kFailed;
        case CheckStatus::NeedsManualCheck: return kManual;
        case CheckStatus::Skipped: break;
    }
    return colour(palette, Swatch::TextMuted);
}

std::string_view status_icon(CheckStatus status) {
    switch (status) {
        case CheckStatus::Passed: return "circle-check";
        case CheckStatus::Failed: return "circle-x";
        case CheckStatus::NeedsManualCheck: return "circle-help";
        case CheckStatus::Skipped: break;
    }
    return "circle-dashed";
}

// A line of text that wraps at the available width and can be clicked.
Response clickable_text(Context& ctx, std::string_view text, Color32 colour, std::string_view hover) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float wrap = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const std::string line(text);
    const ImVec2 size = ImGui::CalcTextSize(line.c_str(), nullptr, false, wrap);
    ImGui::PushID(line.c_str());
    const bool pressed = ImGui::InvisibleButton("line", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    ImGui::PopID();
    Response r = last_item_response();
    r.clicked = pressed;
    ImGui::GetWindowDrawList()->AddText(nullptr, 0, start, to_toolkit(colour), line.c_str(), nullptr, wrap);
    report_widget(ctx, r, hover.empty() ? WidgetRole::Label : WidgetRole::Button, line);
    if (!hover.empty()) tooltip_on_hover(ctx, r, hover);
    return r;
}

// A group indented 46 points with 4 on the right and 6 below.
template <class Body>
void indented(Body&& body) {
    ImGui::Indent(46);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(1.0f, ImGui::GetContentRegionAvail().x - 4));
    body();
    ImGui::PopTextWrapPos();
    ImGui::Unindent(46);
    vertical_space(6);
}

void rule_menu(Context& ctx, CheckerState& s, const CheckResult& result, std::optional<PanelAction>& action) {
    if (!ImGui::BeginPopup("rule-menu")) return;
    ImGui::Dummy(ImVec2(170, 0));
    auto entry = [&](std::string_view label, bool enabled) {
        const std::string text = tr_text(label);
        const bool pressed = ImGui::MenuItem(text.c_str(), nullptr, false, enabled);
        report_last_item(ctx, WidgetRole::Button, text, enabled);
        return pressed;
    };
    if (entry("Fix", fix_offered(result))) action = FixRule{result.rule};
    if (entry("Skip Rule", result.status != CheckStatus::Skipped)) action = SkipRule{result.rule};
    if (entry("Explain", true)) {
        if (s.explained_rule == result.rule)
            s.explained_rule.reset();
        else
            s.explained_rule = result.rule;
    }
    ImGui::Separator();
    if (entry("Check Again", true)) action = CheckAgain{};
    if (entry("Show Report", true)) action = ShowReport{};
    if (entry("Options\u2026", true)) action = OpenCheckerOptions{};
    ImGui::EndPopup();
}

void result_row(Context& ctx, const ThemePalette& p, CheckerState& s, const CheckResult& result,
                std::optional<PanelAction>& action) {
    ImGui::PushID(static_cast<int>(result.rule));
    ImGui::Dummy(ImVec2(24, 0));
    ImGui::SameLine(0, 0);
    icon_image(ctx, status_icon(result.status), 15, status_colour(result.status, p));
    ImGui::SameLine();
    const std::string text = tr_text(rule_name(result.rule)) + " - " + tr_text(status_name(result.status));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::Text)));
    bool clicked = false;
    in_font(ctx, kRuleFont, [&] { clicked = ImGui::Selectable(text.c_str(), false); });
    ImGui::PopStyleColor();
    report_last_item(ctx, WidgetRole::SelectableLabel, text);
    if (clicked && !result.findings.empty()) {
        if (!s.expanded_rules.erase(result.rule)) s.expanded_rules.insert(result.rule);
    }
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("rule-menu");
    rule_menu(ctx, s, result, action);
    if (s.explained_rule == result.rule)
        indented([&] { wrapped_label(tr_text(rule_help(result.rule)), colour(p, Swatch::TextSecondary)); });
    if (s.expanded_rules.contains(result.rule))
        indented([&] { accessibility_findings_list(ctx, result.findings, p, action); });
    ImGui::PopID();
}

void category_block(Context& ctx, const ThemePalette& p, CheckerState& s, CheckCategory category,
                    std::optional<PanelAction>& action) {
    const std::vector<const CheckResult*> results = s.current->report.in_category(category);
    const std::size_t failed = std::ranges::count_if(results, [](const CheckResult* r) { return r->status == CheckStatus::Failed; });
    const bool open = !s.collapsed_categories.contains(category);
    ImGui::PushID(static_cast<int>(category));
    bool toggle = icon_button(ctx, open ? "chevron-down" : "chevron-right", 20, false,
                              tr_text(open ? "Collapse" : "Expand")).clicked;
    ImGui::SameLine();
    const std::string name = tr_text(category_name(category));
    const std::string label =
        failed == 0   ? name
        : failed == 1 ? i18n::fill_placeholders(i18n::tr("{label} (1 issue)"), {{"label", name}})
                      : i18n::fill_placeholders(i18n::tr("{label} ({n} issues)"),
                                                {{"label", name}, {"n", std::to_string(failed)}});
    ImGui::AlignTextToFramePadding();
    in_font(ctx, semibold_font(13), [&] {
        toggle = clickable_text(ctx, label, failed > 0 ? kFailed : colour(p, Swatch::Text), "").clicked || toggle;
    });
    if (toggle && !s.collapsed_categories.erase(category)) s.collapsed_categories.insert(category);
    if (open)
        for (const CheckResult* result : results) result_row(ctx, p, s, *result, action);
    ImGui::PopID();
}

void summary_row(Context& ctx, const ThemePalette& p, const AccessibilityReport& report,
                 std::optional<PanelAction>& action) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float right = start.x + ImGui::GetContentRegionAvail().x;
    ImGui::AlignTextToFramePadding();
    const std::string summary = panel_summary(report);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
    toolkit_label(ctx, summary);
    ImGui::PopStyleColor();
    const float again = action_button_width(ctx, tr_text("Check again"));
    const float report_width = action_button_width(ctx, tr_text("Report"));
    ImGui::SetCursorScreenPos(ImVec2(right - again - report_width - ImGui::GetStyle().ItemSpacing.x, start.y));
    const Response shown = action_button(ctx, tr_text("Report"), false);
    tooltip_on_hover(ctx, shown, i18n::tr("Show the accessibility report"));
    if (shown.clicked) action = ShowReport{};
    ImGui::SameLine();
    if (action_button(ctx, tr_text("Check again"), false).clicked) action = CheckAgain{};
    const std::size_t failed = report.count_with_status(CheckStatus::Failed);
    const std::size_t manual = report.count_with_status(CheckStatus::NeedsManualCheck);
    if (failed > 0 && manual > 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
        toolkit_label(ctx, tr_text("Needs manual check") + ": " + std::to_string(manual));
        ImGui::PopStyleColor();
    }
}

void compare_section(Context& ctx, const CheckerState& s) {
    const std::string title = tr_text("Compare");
    ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
    const bool open = ImGui::CollapsingHeader(title.c_str());
    report_last_item(ctx, WidgetRole::Button, title);
    if (!open) return;
    for (const std::string& line : compare_lines(s.previous->report, s.current->report)) toolkit_label(ctx, line);
}

void not_checked_yet(Context& ctx, const ThemePalette& p, std::optional<PanelAction>& action) {
    vertical_space(24);
    const float width = ImGui::GetContentRegionAvail().x;
    const float x = ImGui::GetCursorPosX();
    ImGui::SetCursorPosX(x + std::max(0.0f, (width - 32) / 2));
    icon_image(ctx, "accessibility", 32, colour(p, Swatch::TextMuted));
    vertical_space(6);
    const std::string message = tr_text("This document hasn't been checked yet.");
    ImGui::SetCursorPosX(x + std::max(0.0f, (width - ImGui::CalcTextSize(message.c_str()).x) / 2));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
    toolkit_label(ctx, message);
    ImGui::PopStyleColor();
    vertical_space(6);
    const std::string button = tr_text("Check for accessibility");
    ImGui::SetCursorPosX(x + std::max(0.0f, (width - action_button_width(ctx, button)) / 2));
    if (action_button(ctx, button, true).clicked) action = OpenCheckerOptions{};
}

}  // namespace

OptionsAnswer accessibility_options_ui(Context& ctx, CheckerState& state, std::uint64_t page_count) {
    const std::uint64_t pages = std::max<std::uint64_t>(page_count, 1);
    keep_page_range(state, pages);
    ImGui::Dummy(ImVec2(kDialogWidth, 0));
    const ThemePalette palette = palette_or_light(ctx);
    heading(ctx, tr_text("Accessibility Checker Options"), 18, colour(palette, Swatch::Text));
    vertical_space(8);
    options_section(ctx, tr_text("Report Options"), [&] { check_box(ctx, tr_text("Create accessibility report"), state.create_report); });
    page_range_section(ctx, state, pages);
    checking_section(ctx, state);
    check_box(ctx, tr_text("Show this dialog when the Checker starts"), state.show_options_at_start);
    vertical_space(10);
    const std::string start = tr_text("Start Checking"), cancel = tr_text("Cancel");
    right_aligned(ctx, {cancel, start});
    OptionsAnswer answer;
    answer.cancel = action_button(ctx, cancel, false).clicked;
    ImGui::SameLine();
    answer.start = action_button(ctx, start, true).clicked;
    return answer;
}

void accessibility_findings_list(Context& ctx, std::span<const Finding> findings, const ThemePalette& palette,
                                 std::optional<PanelAction>& action) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& finding = findings[i];
        const std::optional<PanelAction> wish = finding_action(finding);
        const std::string_view hover = !wish                                      ? std::string_view()
                                       : std::holds_alternative<SelectTag>(*wish) ? i18n::tr("Tags")
                                                                                  : i18n::tr("Go to the page");
        ImGui::PushID(static_cast<int>(i));
        const Response r =
            clickable_text(ctx, finding.localized(translate), colour(palette, Swatch::TextSecondary), hover);
        ImGui::PopID();
        if (r.clicked && wish) action = wish;
    }
    ImGui::PopStyleVar();
}

std::optional<PanelAction> accessibility_results_ui(Context& ctx, const ThemePalette& palette, CheckerState& state,
                                                    engine::DocId active) {
    std::optional<PanelAction> action;
    ImGui::PushID("a11y-results");
    if (!state.current || state.current->doc != active) {
        not_checked_yet(ctx, palette, action);
        ImGui::PopID();
        return action;
    }
    summary_row(ctx, palette, state.current->report, action);
    if (state.previous && state.previous->doc == active) compare_section(ctx, state);
    vertical_space(6);
    for (CheckCategory category : all_categories()) category_block(ctx, palette, state, category, action);
    ImGui::PopID();
    return action;
}

}  // namespace zantorel::gui::a11y
