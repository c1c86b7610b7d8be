#include "zantorel/gui/dialogs/tool_dialog_view.hpp"

#include "view_pieces.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/engine/error.hpp"
#include "zantorel/gui/dialogs/credits.hpp"
#include "zantorel/gui/dialogs/document_properties.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/marks/marks_view.hpp"
#include "zantorel/gui/ocr/dialog.hpp"
#include "zantorel/gui/settings/state_words.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/logo.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {

namespace dialog_pieces {

// A plain text, described to the accessibility tree as a label.
void label(Context& ctx, std::string_view text) { toolkit_label(ctx, text); }

bool begin_grid(std::string_view id, float column_gap, float row_gap, int columns) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(column_gap / 2, row_gap / 2));
    const std::string toolkit_id(id);
    const bool open = ImGui::BeginTable(toolkit_id.c_str(), columns, ImGuiTableFlags_SizingFixedFit);
    if (!open) ImGui::PopStyleVar();
    return open;
}
void end_grid() {
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

}  // namespace dialog_pieces

namespace {

using dialog_pieces::begin_grid;
using dialog_pieces::end_grid;
using dialog_pieces::label;

// --- small pieces of the dialogs' layout --------------------------------------------------------

// Vertical space, rounded to 1/32 point.
void space(float points) {
    const float rounded = std::round(points * 32.0f) / 32.0f;
    ImGui::Dummy(ImVec2(0, std::max(0.0f, rounded - ImGui::GetStyle().ItemSpacing.y)));
}

void heading(Context& ctx, std::string_view text, float size) {
    const FontId font = semibold_font(size);
    const ThemePalette p = palette_or_light(ctx);
    const Vec2 extent = measure(ctx, font, text);
    Response r = allocate(ctx, extent, Sense::Hover, scoped_id("dialog-heading", text));
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(p, Swatch::Text), text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

// The title of a dialog drawn here, translated, then 8 points of space.
void title(Context& ctx, std::string_view english) {
    heading(ctx, i18n::tr(english), 18);
    space(8);
}


// A text in one of the palette's colours, wrapped at the end of the content region when
// `wrapped` (a row's short texts stay on one line: in a grid's cell the region ends at
// the cell).
void coloured_text(Context& ctx, std::string_view text, Swatch swatch, bool wrapped) {
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, swatch)));
    ImGui::PushTextWrapPos(wrapped ? 0.0f : -1.0f);
    label(ctx, text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void coloured_line(Context& ctx, std::string_view text, Swatch swatch) { coloured_text(ctx, text, swatch, true); }

void muted_line(Context& ctx, std::string_view text) { coloured_line(ctx, text, Swatch::TextMuted); }

void checkbox(Context& ctx, std::string_view text, bool& value) {
    const std::string shown(text);
    themed_checkbox(ctx, shown.c_str(), value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, text, value);
}

void drag_u64(Context& ctx, std::string_view id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
              float width = 70, bool enabled = true, float speed = 0.25f) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(width);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_U64, &value, speed, &min, &max, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    value = std::clamp(value, min, std::max(min, max));
    report_widget(ctx, last_item_response(enabled), WidgetRole::Slider, id, std::nullopt, static_cast<double>(value));
}

void text_field(Context& ctx, std::string_view id, std::string& text, float width) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(toolkit_id.c_str(), text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                     resize_string_callback, &text);
    report_text_field(ctx, ImGui::GetItemID(), true, text, "", false);
}

// A drop-down with the id; answers the index chosen in this frame.
template <class Entries>
std::optional<std::size_t> combo(Context& ctx, std::string_view id, std::string_view shown, const Entries& entries,
                                 std::size_t current, float width = 0) {
    std::vector<std::string> texts;
    for (const auto& entry : entries) texts.emplace_back(entry);
    return text_combo(ctx, id, shown, texts, current, width);
}

void grid_label(Context& ctx, std::string_view text) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    label(ctx, text);
    ImGui::TableNextColumn();
}

void same_line() { ImGui::SameLine(); }

std::string of_pages(std::uint64_t n) {
    return i18n::fill_placeholders(i18n::tr("of {name}"), {{"name", std::to_string(n)}});
}

// "{from} to {to} of {n}": two drag values over 1..=n, a quarter page per point.
void range_row(Context& ctx, std::string_view id, std::uint64_t& from, std::uint64_t& to, std::uint64_t n,
               bool enabled = true, Swatch of_colour = Swatch::Text) {
    const std::string base(id);
    drag_u64(ctx, base + "-from", from, 1, n, 70, enabled);
    same_line();
    label(ctx, i18n::tr("to"));
    same_line();
    drag_u64(ctx, base + "-to", to, 1, n, 70, enabled);
    same_line();
    coloured_text(ctx, of_pages(n), of_colour, false);
}

// "OK"/"Cancel" and the like: the primary sets `confirm`, both close.
void confirm_footer(Context& ctx, DialogRequests& r, std::string_view primary, bool enabled, bool& confirm) {
    bool close = false;
    confirm_close_row(ctx, i18n::tr(primary), enabled, confirm, close);
    if (close) r.close = true;
}

void close_footer(Context& ctx, DialogRequests& r) {
    space(16);
    if (button_row(ctx, i18n::tr("Close"), true, false).primary) r.close = true;
}

// --- the dialogs drawn here ----------------------------------------------------------------------

// A radio choice of a split mode, then its row indented by 24 points, enabled only while
// that mode is chosen.
template <class Row>
void split_mode_row(Context& ctx, std::string_view choice, std::string_view row_label, SplitMode mode, SplitOptions& o,
                    Row&& row) {
    if (radio_button(ctx, i18n::tr(choice), o.mode == mode)) o.mode = mode;
    ImGui::Indent(24);
    ImGui::BeginDisabled(o.mode != mode);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr(row_label));
    same_line();
    row();
    ImGui::EndDisabled();
    ImGui::Unindent(24);
}

void split_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Split document");
    if (!in.document) return;
    const DialogDocument& doc = *in.document;
    SplitOptions& o = in.states.split;
    if (doc.selected.empty() && o.mode == SplitMode::Selection) o.mode = SplitMode::Pages;
    const std::uint64_t pages = std::max<std::uint64_t>(doc.page_count, 1);
    split_mode_row(ctx, "Number of pages", "Pages per file", SplitMode::Pages, o, [&] {
        drag_u64(ctx, "split-pages", o.pages_per_file, 1, pages, 80, o.mode == SplitMode::Pages);
    });
    split_mode_row(ctx, "File size", "At most", SplitMode::Size, o, [&] {
        ImGui::SetNextItemWidth(100);
        ImGui::DragScalar("##split-mb", ImGuiDataType_Double, &o.max_mb, 0.1f, nullptr, nullptr, "%.2f MB");
        if (!std::isfinite(o.max_mb)) o.max_mb = 2.0;
        o.max_mb = std::clamp(o.max_mb, 0.05, 2000.0);
    });
    const std::string bookmarks = i18n::fill_placeholders(i18n::tr("Top-level bookmarks ({n})"),
                                                          {{"n", std::to_string(doc.bookmark_pages.size())}});
    if (radio_button(ctx, bookmarks, o.mode == SplitMode::Bookmarks, !doc.bookmark_pages.empty())) o.mode = SplitMode::Bookmarks;
    if (radio_button(ctx, i18n::tr("Before each selected page (select pages in Organize)"), o.mode == SplitMode::Selection,
              !doc.selected.empty()))
        o.mode = SplitMode::Selection;
    SplitSummary summary = split_summary(o, doc.page_count, doc.selected, doc.bookmark_pages);
    space(8);
    muted_line(ctx, summary.line);
    r.split_candidate = std::move(summary.request);
    space(16);
    const RowClicks clicks = button_row(ctx, i18n::tr("Split"), r.split_candidate.has_value());
    if (clicks.primary && r.split_candidate) {
        r.split = std::move(r.split_candidate);
        r.split_candidate.reset();
        r.close = true;
    }
    if (clicks.cancel) r.close = true;
}

void number_pages_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Number pages");
    if (!in.document) return;
    NumberPagesOptions& o = in.states.number_pages;
    const std::uint64_t p = std::max<std::uint64_t>(in.document->page_count, 1);
    clamp_number_range(o, p);
    if (begin_grid("number_pages", 12, 8)) {
        grid_label(ctx, i18n::tr("Pages"));
        range_row(ctx, "number", o.from, o.to, p, true, Swatch::TextSecondary);
        grid_label(ctx, i18n::tr("Style"));
        std::vector<std::string> texts;
        std::size_t current = 0;
        const auto choices = label_style_choices();
        for (std::size_t i = 0; i < choices.size(); ++i) {
            texts.push_back(label_style_text(choices[i].style));
            if (choices[i].style == o.style) current = i;
        }
        if (auto chosen = combo(ctx, "label_style", texts[current], texts, current, 160)) o.style = choices[*chosen].style;
        grid_label(ctx, i18n::tr("Prefix"));
        text_field(ctx, "number-prefix", o.prefix, 160);
        grid_label(ctx, i18n::tr("Start"));
        std::uint64_t start = o.start;
        drag_u64(ctx, "number-start", start, 1, 99999);
        o.start = static_cast<std::uint32_t>(start);
        end_grid();
    }
    o.to = std::max(o.to, o.from);
    space(8);
    coloured_line(ctx, number_pages_line(o), Swatch::TextSecondary);
    r.page_label_edit = number_pages_edit(o);
    space(16);
    const RowClicks clicks = button_row(ctx, i18n::tr("OK"), true);
    if (clicks.primary) r.page_label_ok = r.close = true;
    if (clicks.cancel) r.close = true;
}

void extract_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Extract pages");
    std::uint64_t n = 0;
    if (in.tab_active) n = in.document && !in.document->selected.empty() ? in.document->selected.size() : 1;
    label(ctx, pages_selected_line(n));
    space(4);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr("File name"));
    same_line();
    text_field(ctx, "extract-name", in.extract.file_name, 240);
    checkbox(ctx, i18n::tr("Delete pages after extracting"), in.extract.delete_after);
    checkbox(ctx, i18n::tr("Extract pages as separate files"), in.extract.separate_files);
    space(12);
    confirm_footer(ctx, r, "Extract", true, r.extract_pages);
}

void replace_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (!in.replace) {
        r.close = true;
        return;
    }
    ReplaceFields& f = *in.replace;
    title(ctx, "Replace Pages");
    const std::uint64_t p = std::max<std::uint64_t>(in.document ? in.document->page_count : 0, 1);
    ReplaceLimits limits = clamp_replace_range(f, p);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr("Original: replace pages"));
    same_line();
    range_row(ctx, "replace", f.first, f.last, p);
    limits = clamp_replace_range(f, p);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::fill_placeholders(i18n::tr("Replacement: pages of {name}"), {{"name", f.source_name}}));
    same_line();
    drag_u64(ctx, "replace-source", f.replacement_start, 1, limits.max_start);
    same_line();
    label(ctx, i18n::fill_placeholders(i18n::tr("to {n}"), {{"n", std::to_string(f.replacement_start + limits.count - 1)}}));
    same_line();
    label(ctx, of_pages(f.source_pages));
    space(6);
    coloured_line(ctx,
                  limits.enough ? i18n::tr("Only the page content changes: links, comments, form fields and bookmarks "
                                           "on the original pages stay.")
                                : i18n::tr("The replacement file doesn't have that many pages."),
                  Swatch::TextSecondary);
    space(10);
    confirm_footer(ctx, r, "OK", limits.enough, r.replace_pages);
}

void rotate_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    RotateOptions& o = in.states.rotate;
    const std::uint64_t n = std::max<std::uint64_t>(in.document ? in.document->page_count : 0, 1);
    title(ctx, "Rotate Pages");
    o.from = clamp_page(o.from, n);
    o.to = clamp_page(o.to, n);
    if (begin_grid("rotate-pages", 12, 8)) {
        grid_label(ctx, i18n::tr("Direction:"));
        std::vector<std::string> directions;
        std::size_t current = 0;
        for (std::size_t i = 0; i < rotate_directions().size(); ++i) {
            directions.push_back(i18n::tr_string(rotate_directions()[i].text));
            if (rotate_directions()[i].angle == o.angle) current = i;
        }
        if (auto chosen = combo(ctx, "rotate-dir", i18n::tr(rotate_direction_text(o.angle)), directions, current, 240))
            o.angle = rotate_directions()[*chosen].angle;
        grid_label(ctx, i18n::tr("Pages:"));
        if (radio_button(ctx, i18n::tr("All"), o.scope == RotateScope::AllPages)) o.scope = RotateScope::AllPages;
        same_line();
        if (radio_button(ctx, i18n::tr("Selection"), o.scope == RotateScope::Selection)) o.scope = RotateScope::Selection;
        if (radio_button(ctx, i18n::tr("From"), o.scope == RotateScope::Range)) o.scope = RotateScope::Range;
        same_line();
        range_row(ctx, "rotate", o.from, o.to, n, o.scope == RotateScope::Range);
        grid_label(ctx, i18n::tr("Rotate:"));
        const std::string parities[] = {i18n::tr_string("Even and Odd Pages"), i18n::tr_string("Even Pages Only"),
                                        i18n::tr_string("Odd Pages Only")};
        const std::vector<std::string> parity_list(std::begin(parities), std::end(parities));
        const auto parity = static_cast<std::size_t>(o.parity);
        if (auto chosen = combo(ctx, "rotate-parity", parity_list[std::min<std::size_t>(parity, 2)], parity_list, parity, 240))
            o.parity = static_cast<engine::PageParity>(*chosen);
        grid_label(ctx, "");
        const std::vector<std::string> orientations{i18n::tr_string("Landscape and Portrait Pages"),
                                                    i18n::tr_string("Landscape Pages"),
                                                    i18n::tr_string("Portrait Pages")};
        const auto orient = static_cast<std::size_t>(o.orientation);
        if (auto chosen = combo(ctx, "rotate-orient", orientations[std::min<std::size_t>(orient, 2)], orientations, orient, 240))
            o.orientation = static_cast<engine::PageOrientation>(*chosen);
        end_grid();
    }
    o.to = std::max(o.to, o.from);
    space(12);
    confirm_footer(ctx, r, "OK", true, r.rotate_pages);
}

void revert_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Revert");
    const std::string name = in.document ? in.document->name : std::string();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
    label(ctx, i18n::fill_placeholders(i18n::tr("Revert to the previously saved version of \xE2\x80\x9C{name}\xE2\x80\x9D? "
                                                "Changes since then can't be undone afterwards."),
                                       {{"name", name}}));
    ImGui::PopTextWrapPos();
    space(12);
    bool close = false;
    revert_confirmation_buttons(ctx, r.revert, close);
    if (close) r.close = true;
}

// The recovery dialog answers for the whole list at once; dismissing it answers nothing.
void recovery_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    const ThemePalette p = palette_or_light(ctx);
    icon_image(ctx, "clock-3", 22, colour(p, Swatch::Accent));
    same_line();
    heading(ctx, i18n::tr("Recover unsaved documents?"), 18);
    space(6);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 520);
    label(ctx, i18n::tr("Zantorel didn't shut down normally. These documents had changes that were autosaved:"));
    ImGui::PopTextWrapPos();
    space(8);
    if (begin_grid("recoverable", 18, 6)) {
        for (const RecoveryRow& row : in.recovery) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const FontId font{13, "medium"};
            const Vec2 extent = measure(ctx, font, row.name);
            Response cell = allocate(ctx, extent, Sense::Hover, scoped_id("recoverable-name", row.name));
            if (cell.visible)
                paint_text(ctx, ImGui::GetWindowDrawList(), cell.rect.min, font, colour(p, Swatch::Text), row.name);
            report_widget(ctx, cell, WidgetRole::Label, row.name);
            ImGui::TableNextColumn();
            // On one line: a fitted column's width comes from what it holds, so a wrapped
            // text there would break after every letter.
            const std::string age = recovery_age_text(in.now, row.saved_at, row.encrypted);
            const FontId age_font{13, "proportional"};
            Response age_cell = allocate(ctx, measure(ctx, age_font, age), Sense::Hover, scoped_id("recoverable-age", row.name));
            if (age_cell.visible)
                paint_text(ctx, ImGui::GetWindowDrawList(), age_cell.rect.min, age_font, colour(p, Swatch::TextMuted), age);
            report_widget(ctx, age_cell, WidgetRole::Label, age);
        }
        end_grid();
    }
    space(16);
    if (action_button(ctx, i18n::tr("Recover"), true).clicked) r.recovery_answer = RecoveryAnswer::Recover;
    same_line();
    if (action_button(ctx, i18n::tr("Discard"), false).clicked) r.recovery_answer = RecoveryAnswer::Discard;
    if (r.recovery_answer != RecoveryAnswer::None) r.close = true;
}

// --- JavaScript console and document scripts --------------------------------------------------

// A multi-line code editor over a text, in monospace, Tab kept in the field; its hint is
// painted over it while it is empty and not being edited.
bool code_editor(Context& ctx, std::string_view id, std::string& text, int rows, std::string_view hint) {
    const std::string toolkit_id = "##" + std::string(id);
    const FontId mono{13, "monospace"};
    ImFont* font = ctx.font_for(mono);
    if (font) ImGui::PushFont(font);
    const float height = ImGui::GetTextLineHeight() * static_cast<float>(rows) + ImGui::GetStyle().FramePadding.y * 2;
    ImGui::InputTextMultiline(toolkit_id.c_str(), text.data(), text.capacity() + 1, ImVec2(-1, height),
                              ImGuiInputTextFlags_AllowTabInput | ImGuiInputTextFlags_CallbackResize,
                              resize_string_callback, &text);
    const bool active = ImGui::IsItemActive();
    if (text.empty() && !active && !hint.empty()) {
        const ImVec2 at = ImGui::GetItemRectMin();
        const ThemePalette p = palette_or_light(ctx);
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + ImGui::GetStyle().FramePadding.x,
                                                   at.y + ImGui::GetStyle().FramePadding.y),
                                            to_toolkit(colour(p, Swatch::TextMuted)), hint.data(),
                                            hint.data() + hint.size());
    }
    if (font) ImGui::PopFont();
    report_text_field(ctx, ImGui::GetItemID(), true, text, hint, false);
    return active;
}

// A framed group with the palette's panel fill, 8 points inside, corners of 6.
template <class Body>
void framed_group(Context& ctx, std::string_view id, float height, Body body) {
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit_vec4(colour(p, Swatch::Panel)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    const std::string toolkit_id(id);
    ImGui::BeginChild(toolkit_id.c_str(), ImVec2(-1, height), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    body();
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

void console_output_list(Context& ctx, const std::vector<std::string>& lines) {
    if (lines.empty()) {
        coloured_line(ctx, i18n::tr("Output appears here."), Swatch::TextSecondary);
        return;
    }
    ImFont* font = ctx.font_for(FontId{13, "monospace"});
    if (font) ImGui::PushFont(font);
    for (const std::string& line : lines) label(ctx, line);
    if (font) ImGui::PopFont();
}

void document_script_list(Context& ctx, std::span<const engine::DocumentScript> scripts, ScriptWindows& editor) {
    if (scripts.empty()) {
        coloured_line(ctx, i18n::tr("This document has no document-level scripts."), Swatch::TextSecondary);
        return;
    }
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const engine::DocumentScript& script = scripts[i];
        ImGui::PushID(static_cast<int>(i));
        const bool selected = script.name == editor.script_name;
        if (ImGui::Selectable(script.name.c_str(), selected)) {
            editor.script_name = script.name;
            editor.script_source = script.script;
        }
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, script.name, selected);
        ImGui::PopID();
    }
}

void javascript_console_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    ScriptWindows& w = in.states.scripts;
    heading(ctx, i18n::tr("JavaScript Console"), 18);
    space(6);
    if (in.javascript_off) muted_line(ctx, i18n::tr("JavaScript is turned off (Preferences \xE2\x96\xB8 JavaScript)."));
    const float lines = static_cast<float>(std::max<std::size_t>(w.console_output.size(), 1));
    const float wanted = lines * ImGui::GetTextLineHeightWithSpacing() + 16;
    framed_group(ctx, "js-console-output", std::min(220.0f, wanted), [&] { console_output_list(ctx, w.console_output); });
    space(6);
    const bool editing = code_editor(ctx, "js-console-input", w.console_input, 4,
                                     i18n::tr("JavaScript, e.g. getField(\"total\").value"));
    const bool ctrl_enter = editing && ImGui::GetIO().KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
    space(8);
    static constexpr std::string_view kFurther[] = {"Close", "Clear"};
    const std::optional<std::string_view> clicked = dialog_button_row(ctx, "Run", kFurther);
    if (clicked == "Clear") {
        r.console_clear = true;
    } else if (clicked == "Close") {
        r.close = true;
    } else if (clicked == "Run" || ctrl_enter) {
        r.console_run = console_run_of(w.console_input);
    }
}

void document_scripts_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    ScriptWindows& w = in.states.scripts;
    heading(ctx, i18n::tr("Document JavaScripts"), 18);
    space(6);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr("Script Name:"));
    same_line();
    text_field(ctx, "doc-js-name", w.script_name, 240);
    space(4);
    const float rows = static_cast<float>(std::max<std::size_t>(in.document_scripts.size(), 1));
    const float wanted = rows * ImGui::GetTextLineHeightWithSpacing() + 16;
    framed_group(ctx, "doc-js-list", std::min(120.0f, wanted), [&] { document_script_list(ctx, in.document_scripts, w); });
    space(6);
    code_editor(ctx, "doc-js-script", w.script_source, 8, "");
    space(8);
    static constexpr std::string_view kFurther[] = {"Close", "Delete"};
    const std::optional<std::string_view> clicked = dialog_button_row(ctx, "Save", kFurther);
    if (clicked == "Save") {
        r.script_edit = save_script_edit(w.script_name, w.script_source);
    } else if (clicked == "Delete") {
        r.script_edit = delete_script_edit(in.document_scripts, w.script_name);
        if (r.script_edit) {
            w.script_name.clear();
            w.script_source.clear();
        }
    } else if (clicked == "Close") {
        r.close = true;
    }
}

// "Apply" hands the state to the host's protection step; both answers close the card.
void protect_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    const ProtectClicks clicks = protect_password_dialog(ctx, in.states.protect);
    if (clicks.apply) r.protect = true;
    if (clicks.apply || clicks.cancel) r.close = true;
}

void summarize_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Summarize Options");
    label(ctx, i18n::tr("Choose a layout:"));
    radio_button(ctx, i18n::tr("Comments only"), true);
    space(6);
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr("Sort comments by:"));
    same_line();
    constexpr engine::CommentSort kSorts[] = {engine::CommentSort::Page, engine::CommentSort::Author,
                                              engine::CommentSort::Date, engine::CommentSort::Type};
    std::vector<std::string> names;
    for (engine::CommentSort s : kSorts) names.push_back(i18n::tr_string(engine::comment_sort_name(s)));
    const auto current = static_cast<std::size_t>(in.states.summary_sort);
    if (auto chosen = combo(ctx, "summary-sort", names[std::min<std::size_t>(current, 3)], names, current, 160))
        in.states.summary_sort = kSorts[*chosen];
    space(12);
    confirm_footer(ctx, r, "Create PDF Comment Summary", true, r.summarize_comments);
}

void duplicate_field_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (!in.states.duplicate_field) {
        r.close = true;
        return;
    }
    DuplicateFieldRequest& d = *in.states.duplicate_field;
    const std::uint64_t p = std::max<std::uint64_t>(in.document ? in.document->page_count : 0, 1);
    title(ctx, "Duplicate Field");
    label(ctx, i18n::fill_placeholders(i18n::tr("Duplicate \"{name}\" onto:"), {{"name", d.field_name}}));
    if (radio_button(ctx, i18n::tr("All pages"), d.all_pages)) d.all_pages = true;
    if (radio_button(ctx, i18n::tr("From"), !d.all_pages)) d.all_pages = false;
    same_line();
    d.from = clamp_page(d.from, p);
    d.to = clamp_page(d.to, p);
    range_row(ctx, "duplicate", d.from, d.to, p, !d.all_pages);
    d.to = std::max(d.to, d.from);
    space(12);
    bool ok = false;
    confirm_footer(ctx, r, "OK", true, ok);
    if (ok) r.duplicate_field_edit = duplicate_field_edit(d, p);
}

void shortcuts_dialog(Context& ctx, DialogRequests& r) {
    title(ctx, "Keyboard shortcuts");
    const std::vector<ShortcutRow> rows = shortcut_rows(false);
    const float row_height = ImGui::GetTextLineHeightWithSpacing() + 6;
    const float height = std::min(460.0f, row_height * static_cast<float>(rows.size()) + 8);
    ImGui::BeginChild("shortcut-list", ImVec2(0, height), false);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(12, 3));
    if (ImGui::BeginTable("keys", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImFont* mono = ctx.font_for(FontId{12.5f, "monospace"});
        for (const ShortcutRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            if (mono) ImGui::PushFont(mono);
            label(ctx, row.keys);
            if (mono) ImGui::PopFont();
            ImGui::TableNextColumn();
            label(ctx, row.description);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::EndChild();
    close_footer(ctx, r);
}

void about_tab(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (std::optional<LogoSize> size = logo_size()) {
        Response icon = allocate(ctx, {40, 40}, Sense::Hover, id_of("about-icon"));
        if (icon.visible) paint_logo(ctx, ImGui::GetWindowDrawList(), icon.rect);
        report_widget(ctx, icon, WidgetRole::Label, "PDF Ostrel");
        same_line();
    }
    ImGui::BeginGroup();
    heading(ctx, "PDF Ostrel \xE2\x80\x93 from Varnell", 20);
    label(ctx, i18n::fill_placeholders(i18n::tr("Version {v}"), {{"v", in.version}}));
    ImGui::EndGroup();
    space(6);
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 760);
    label(ctx, i18n::tr("A clean-room, open-source PDF workbench for reading, editing, organising and signing "
                        "documents, licensed under the GNU Affero General Public License, version 3 or later."));
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextMuted)));
    ImFont* small = ctx.font_for(ctx.style().text_font(TextStyle::Small));
    if (small) ImGui::PushFont(small);
    label(ctx, "Drawn with MuPDF (AGPL-3.0), Dear ImGui (MIT), SDL2 (zlib), Lucide icons (ISC), Inter, Noto Sans "
               "and JetBrains Mono (SIL Open Font License 1.1).");
    label(ctx, "Also linked: OpenSSL (Apache-2.0), zlib (zlib), ICU (Unicode-3.0), FreeType (FTL), HarfBuzz (MIT), "
               "fontconfig (MIT), libpng (libpng-2.0), libjpeg-turbo (IJG, BSD-3-Clause), libtiff (libtiff), giflib "
               "(MIT), OpenJPEG (BSD-2-Clause), nlohmann-json (MIT), libxml2 (MIT), libcurl (curl), oneTBB "
               "(Apache-2.0), Duktape (MIT), Tesseract (Apache-2.0), CUPS (Apache-2.0), mimalloc (MIT).");
    if (small) ImGui::PopFont();
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    space(12);
    if (std::optional<std::string_view> command = brand_mark(ctx)) r.command = std::string(*command);
}

void about_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    const WidgetId tab_id = id_of("about_tab");
    std::uint8_t tab = ctx.memory().get<std::uint8_t>(tab_id).value_or(0);
    constexpr std::string_view kTabs[] = {"About", "Contributors", "Models"};
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (i > 0) same_line();
        if (selectable_tab(ctx, i18n::tr(kTabs[i]), tab == i).clicked) tab = i;
    }
    ctx.memory().insert(tab_id, tab);
    space(8);
    switch (tab) {
        case 1: show_contributors(ctx, built_contributors(), built_total_commits()); break;
        case 2: show_models(ctx, built_models(), built_total_commits()); break;
        default: about_tab(ctx, in, r); break;
    }
    close_footer(ctx, r);
}

// --- Document properties ---------------------------------------------------------------------

// The row conventions of the properties grid: labels in the secondary text colour, an
// empty value as a muted dash.
void property_label(Context& ctx, std::string_view text) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    coloured_line(ctx, text, Swatch::TextSecondary);
    ImGui::TableNextColumn();
}
void property_row(Context& ctx, const PropertyRow& row) {
    property_label(ctx, row.label);
    if (row.value.empty()) coloured_line(ctx, "—", Swatch::TextMuted);
    else label(ctx, row.value);
}
void property_rows(Context& ctx, const std::vector<PropertyRow>& rows) {
    for (const PropertyRow& row : rows) property_row(ctx, row);
}
void properties_heading(Context& ctx, std::string_view english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    heading(ctx, i18n::tr(english), 12.5f);
    ImGui::TableNextColumn();
}
void group_row() {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
}

void properties_tab_row(Context& ctx, settings::PropertiesPage current, DialogRequests& r) {
    for (std::size_t i = 0; i < kPropertiesTabLabels.size(); ++i) {
        if (i > 0) same_line();
        const auto page = static_cast<settings::PropertiesPage>(i);
        if (selectable_tab(ctx, i18n::tr(kPropertiesTabLabels[i]), page == current).clicked)
            r.next_dialog = DialogRef{Dialog::Properties, page};
    }
}

void description_tab(Context& ctx, ToolDialogInput& in, const engine::OpenDocument& doc) {
    property_row(ctx, PropertyRow{std::string(i18n::tr("File")), doc.name()});
    std::vector<PropertyRow> rows = description_info_rows(doc.summary());
    std::optional<DescriptionFields>& fields = in.states.description;
    if (fields && fields->document == doc.id() && doc.can_modify()) {
        for (std::size_t i = 0; i < kDescriptionKeys.size(); ++i) {
            property_label(ctx, rows[i].label);
            text_field(ctx, std::string("prop-") + std::string(kDescriptionKeys[i]), fields->texts[i], 420);
        }
    } else {
        for (std::size_t i = 0; i < kDescriptionKeys.size(); ++i) property_row(ctx, rows[i]);
    }
    for (std::size_t i = kDescriptionKeys.size(); i < rows.size(); ++i) property_row(ctx, rows[i]);
}

void initial_view_tab(Context& ctx, ToolDialogInput& in, const engine::OpenDocument& doc) {
    std::optional<InitialViewCopy>& copy = in.states.initial_view;
    if (!copy || copy->document != doc.id()) return;
    organize::InitialView& v = copy->view;
    ImGui::BeginDisabled(!doc.can_modify());
    properties_heading(ctx, "Layout and Magnification");
    property_label(ctx, i18n::tr("Navigation tab"));
    std::vector<std::string> nav;
    for (std::string_view l : navigation_labels()) nav.emplace_back(i18n::tr(l));
    if (auto chosen = combo(ctx, "iv-nav", navigation_closed_text(v.page_mode), nav,
                            static_cast<std::size_t>(v.page_mode), 260))
        v.page_mode = static_cast<organize::PageMode>(*chosen);
    property_label(ctx, i18n::tr("Page layout"));
    std::vector<std::string> layouts;
    for (std::string_view l : page_layout_labels()) layouts.emplace_back(i18n::tr(l));
    const auto layout = static_cast<std::size_t>(v.page_layout);
    if (auto chosen = combo(ctx, "iv-layout", layouts[layout], layouts, layout, 260))
        v.page_layout = static_cast<organize::PageLayout>(*chosen);
    property_label(ctx, i18n::tr("Magnification"));
    const auto zooms = magnification_choices();
    std::vector<std::string> zoom_labels;
    std::size_t current_zoom = zooms.size();
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        zoom_labels.push_back(magnification_label(zooms[i]));
        if (same_magnification(zooms[i], v.open_zoom)) current_zoom = i;
    }
    if (auto chosen = combo(ctx, "iv-mag", magnification_label(v.open_zoom), zoom_labels, current_zoom, 160))
        v.open_zoom = zooms[*chosen];
    property_label(ctx, i18n::tr("Open to page"));
    const std::uint64_t pages = std::max<std::uint64_t>(doc.summary().page_count(), 1);
    std::uint64_t page = std::min(v.open_page + 1, pages);
    drag_u64(ctx, "iv-page", page, 1, pages, 70, doc.can_modify());
    v.open_page = page - 1;
    same_line();
    label(ctx, i18n::fill_placeholders(i18n::tr("of {pages}"), {{"pages", std::to_string(pages)}}));

    properties_heading(ctx, "Window Options");
    group_row();
    ImGui::BeginGroup();
    checkbox(ctx, i18n::tr("Resize window to initial page"), v.fit_window);
    checkbox(ctx, i18n::tr("Center window on screen"), v.center_window);
    checkbox(ctx, i18n::tr("Open in Full Screen mode"), v.full_screen);
    std::uint8_t shown_title = v.display_doc_title ? 1 : 0;
    window_title_choice(ctx, shown_title);
    v.display_doc_title = shown_title == 1;
    ImGui::EndGroup();

    properties_heading(ctx, "User Interface Options");
    group_row();
    ImGui::BeginGroup();
    checkbox(ctx, i18n::tr("Hide menu bar"), v.hide_menubar);
    checkbox(ctx, i18n::tr("Hide toolbars"), v.hide_toolbar);
    checkbox(ctx, i18n::tr("Hide window controls"), v.hide_window_ui);
    ImGui::EndGroup();
    ImGui::EndDisabled();
}

void security_tab(Context& ctx, const engine::OpenDocument& doc, DialogRequests& r) {
    const std::optional<engine::SecuritySummary> summary = doc.security_summary();
    property_rows(ctx, security_rows(summary));
    const std::vector<SecurityAction> actions =
        security_actions(summary, doc.has_full_access(), doc.has_restrictions());
    if (!actions.empty()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        for (std::size_t i = 0; i < actions.size(); ++i) {
            if (i > 0) same_line();
            if (action_button(ctx, i18n::tr(actions[i].label), false).clicked) r.command = std::string(actions[i].command);
        }
        ImGui::TableNextColumn();
    }
    if (summary) property_rows(ctx, permission_rows(PermissionTests{summary->permissions, summary->owner}));
}

void revisions_row(Context& ctx, const engine::OpenDocument& doc, DialogRequests& r) {
    const std::uint64_t count = doc.revision_ends().size();
    if (count < 2) return;
    property_label(ctx, i18n::tr("Revisions"));
    ImGui::BeginGroup();
    label(ctx, std::to_string(count));
    for (std::uint64_t n : revision_buttons(count)) {
        const std::string text = i18n::fill_placeholders(i18n::tr("View revision {n}"), {{"n", std::to_string(n)}});
        const Response b = action_button(ctx, text, false);
        if (b.hovered) ImGui::SetTooltip("%s", std::string(i18n::tr("Open the file as it was saved then")).c_str());
        if (b.clicked) r.open_revision = n;
    }
    ImGui::EndGroup();
}

void advanced_tab(Context& ctx, ToolDialogInput& in, const engine::OpenDocument& doc, DialogRequests& r) {
    property_rows(ctx, advanced_fact_rows(doc, in.units));
    revisions_row(ctx, doc, r);
    std::optional<InitialViewCopy>& copy = in.states.initial_view;
    if (copy && copy->document == doc.id()) {
        organize::InitialView& v = copy->view;
        ImGui::BeginDisabled(!doc.can_modify());
        property_label(ctx, i18n::tr("Binding"));
        if (radio_button(ctx, i18n::tr("Left Edge"), !v.right_to_left)) v.right_to_left = false;
        same_line();
        if (radio_button(ctx, i18n::tr("Right Edge"), v.right_to_left)) v.right_to_left = true;
        property_label(ctx, i18n::tr("Language"));
        std::string typed = v.lang.value_or(std::string());
        const std::string before = typed;
        ImGui::SetNextItemWidth(160);
        ImGui::InputTextWithHint("##prop-language", std::string(i18n::tr("e.g. en-US")).c_str(), typed.data(),
                                 typed.capacity() + 1, ImGuiInputTextFlags_CallbackResize, resize_string_callback, &typed);
        report_text_field(ctx, ImGui::GetItemID(), doc.can_modify(), typed, i18n::tr("e.g. en-US"), false);
        if (typed != before) v.lang = typed_language(typed);
        ImGui::EndDisabled();
    }
    const std::vector<std::string> notes = doc.warnings();
    property_row(ctx, PropertyRow{std::string(i18n::tr("Repairs")), repairs_text(notes.size())});
    if (!notes.empty()) {
        group_row();
        if (ImGui::CollapsingHeader(std::string(i18n::tr("Repair log")).c_str()))
            for (const std::string& note : notes) muted_line(ctx, note);
    }
}

void properties_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    title(ctx, "Document Properties");
    const auto* page = std::get_if<settings::PropertiesPage>(&r.dialog.sub);
    const settings::PropertiesPage tab = page ? *page : settings::PropertiesPage::Description;
    properties_tab_row(ctx, tab, r);
    ImGui::Separator();
    if (in.document && in.open_document) {
        const engine::OpenDocument& doc = *in.open_document;
        ImGui::BeginChild("properties-view", ImVec2(0, 460), false);
        if (begin_grid("props", 18, 8)) {
            ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 140);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            switch (tab) {
                case settings::PropertiesPage::Description: description_tab(ctx, in, doc); break;
                case settings::PropertiesPage::InitialView: initial_view_tab(ctx, in, doc); break;
                case settings::PropertiesPage::Security: security_tab(ctx, doc, r); break;
                case settings::PropertiesPage::Fonts: property_rows(ctx, font_rows(doc.summary())); break;
                case settings::PropertiesPage::Advanced: advanced_tab(ctx, in, doc, r); break;
            }
            end_grid();
        }
        ImGui::EndChild();
    }
    space(16);
    if (in.properties_changed) {
        confirm_footer(ctx, r, "OK", true, r.properties_ok);
    } else if (button_row(ctx, i18n::tr("Close"), true, false).primary) {
        r.close = true;
    }
}

void marks_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    const auto* kind = std::get_if<settings::MarksKind>(&r.dialog.sub);
    if (!in.marks || !kind) {
        r.close = true;
        return;
    }
    const marks::MarksAnswer answer =
        marks::marks_dialog_ui(ctx, *in.marks, *kind, in.marks_document ? &*in.marks_document : nullptr, in.units);
    r.page_marks = answer.apply;
    r.browse_mark_file = answer.browse;
    if (answer.close) r.close = true;
}

// The field properties dialogs close at once without their record; OK's outcome decides
// whether they close (the host's step), Cancel closes.
void field_properties_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (!in.states.field_properties) {
        r.close = true;
        return;
    }
    const FieldDialogAnswer answer = field_properties_window(ctx, *in.states.field_properties);
    r.field_properties = answer.apply;
    r.close = answer.cancel;
}

void shared_field_properties_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (!in.states.shared_fields) {
        r.close = true;
        return;
    }
    const FieldDialogAnswer answer = shared_field_properties_window(ctx, *in.states.shared_fields);
    r.shared_field_properties = answer.apply;
    r.close = answer.cancel;
}

// "Export to Image", "Export to Text" or "Export All Images" over the App's options.
void export_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    const auto* mode = std::get_if<settings::ExportKind>(&r.dialog.sub);
    if (!mode) {
        r.close = true;
        return;
    }
    const std::uint64_t pages = in.document ? in.document->page_count : 0;
    const dialogs::ExportDialogAnswer answer = dialogs::export_dialog_body(ctx, in.states.export_options, *mode, pages);
    r.export_pages = answer.export_pressed;
    r.close = answer.export_pressed || answer.cancel;
}

// "Recognize Text" over the App's record; without it the dialog closes at once.
void recognize_text_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    if (!in.text_recognition) {
        r.close = true;
        return;
    }
    const std::uint64_t pages = in.document ? in.document->page_count : 1;
    const ocr::OcrDialogAnswer answer =
        ocr::recognize_text_dialog(ctx, in.text_recognition->settings, pages, in.text_recognition->models_installed);
    r.recognize_text = answer.recognize;
    r.close = answer.recognize || answer.cancel;
}

}  // namespace

void draw_tool_dialog(Context& ctx, ToolDialogInput& in, DialogRequests& r) {
    ImGui::Dummy(ImVec2(tool_dialog_min_width(r.dialog.kind), 0));
    switch (r.dialog.kind) {
        case Dialog::Properties: properties_dialog(ctx, in, r); return;
        case Dialog::About: about_dialog(ctx, in, r); return;
        case Dialog::Shortcuts: shortcuts_dialog(ctx, r); return;
        case Dialog::Split: split_dialog(ctx, in, r); return;
        case Dialog::NumberPages: number_pages_dialog(ctx, in, r); return;
        case Dialog::ReplacePages: replace_dialog(ctx, in, r); return;
        case Dialog::Revert: revert_dialog(ctx, in, r); return;
        case Dialog::Extract: extract_dialog(ctx, in, r); return;
        case Dialog::RotatePages: rotate_dialog(ctx, in, r); return;
        case Dialog::SummarizeComments: summarize_dialog(ctx, in, r); return;
        case Dialog::DuplicateField: duplicate_field_dialog(ctx, in, r); return;
        case Dialog::Recovery: recovery_dialog(ctx, in, r); return;
        case Dialog::Protect: protect_dialog(ctx, in, r); return;
        case Dialog::JsConsole: javascript_console_dialog(ctx, in, r); return;
        case Dialog::DocumentJs: document_scripts_dialog(ctx, in, r); return;
        case Dialog::Marks: marks_dialog(ctx, in, r); return;
        case Dialog::FieldProps: field_properties_dialog(ctx, in, r); return;
        case Dialog::BulkFieldProps: shared_field_properties_dialog(ctx, in, r); return;
        case Dialog::RecognizeText: recognize_text_dialog(ctx, in, r); return;
        case Dialog::Export: export_dialog(ctx, in, r); return;
        // The signing part's viewer draws certificates; without its state there is
        // nothing to show.
        case Dialog::CertificateViewer: r.close = true; return;
        default: r.close = true; return;
    }
}

void show_tool_dialog(Context& ctx, ToolDialogInput& input, DialogRequests& requests) {
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        draw_tool_dialog(ctx, input, requests);
    });
    store_card_rect(ctx, response);
    if (prompt_dismissed(ctx, response, "dialog")) requests.dismissed = true;
}

}  // namespace zantorel::gui
