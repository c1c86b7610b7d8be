// The six redaction dialogs' bodies and the rows of "Redaction Tool Properties".
#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/redact/redaction.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::redact_ui {

namespace {

void title(Context& ctx, std::string_view text, const ThemePalette& palette) {
    painted_label(ctx, i18n::tr(text), semibold_font(18), colour(palette, Swatch::Text));
    ImGui::Separator();
}

void width_at_least(float points) {
    if (points > 0) ImGui::Dummy(ImVec2(points, 0));
}

// A text has no id of its own: it is reported under one made from its words.
void label(Context& ctx, std::string_view text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    Response r = last_item_response();
    r.id = ImGui::GetID(text.data(), text.data() + text.size());
    report_widget(ctx, r, WidgetRole::Label, text);
}

void coloured_line(Context& ctx, std::string_view text, Color32 shade) {
    wrapped_label(text, shade);
    Response r = last_item_response();
    r.id = ImGui::GetID(text.data(), text.data() + text.size());
    report_widget(ctx, r, WidgetRole::Label, text);
}

RgbColour rgb_of(const annot::Rgb& c) { return {c.r, c.g, c.b}; }
annot::Rgb rgb_of(const RgbColour& c) { return {c[0], c[1], c[2]}; }

RedactionAnswer buttons(Context& ctx, std::string_view primary, bool enabled = true) {
    const RowClicks clicks = button_row_at_right(ctx, primary, enabled);
    return {clicks.primary, clicks.cancel, false};
}

// The code set drop-down "redaction-code-set", names as they are.
void code_set_list(Context& ctx, RedactionProperties& p) {
    ImGui::SetNextItemWidth(220);
    const std::string shown(p.codes().name);
    if (ImGui::BeginCombo("##redaction-code-set", shown.c_str())) {
        const auto sets = redaction_code_sets();
        for (std::size_t i = 0; i < sets.size(); ++i) {
            const std::string name(sets[i].name);
            if (ImGui::Selectable(name.c_str(), i == p.code_set)) choose_code_set(p, i);
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, name, i == p.code_set);
        }
        ImGui::EndCombo();
    }
    report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "redaction-code-set");
}

// The overlay font drop-down "overlay-font", names as they are.
void overlay_font_list(Context& ctx, annot::CommentFont& font) {
    ImGui::SetNextItemWidth(220);
    const std::string shown(annot::label(font));
    if (ImGui::BeginCombo("##overlay-font", shown.c_str())) {
        for (const annot::CommentFont f :
             {annot::CommentFont::Helvetica, annot::CommentFont::TimesRoman, annot::CommentFont::Courier}) {
            const std::string name(annot::label(f));
            if (ImGui::Selectable(name.c_str(), f == font)) font = f;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, name, f == font);
        }
        ImGui::EndCombo();
    }
    report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "overlay-font");
}

void code_buttons(Context& ctx, RedactionProperties& p, std::span<const std::string> row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const bool chosen = std::ranges::find(p.chosen_codes, row[i]) != p.chosen_codes.end();
        if (ImGui::Selectable(row[i].c_str(), chosen, 0, ImVec2(62, 18))) toggle_code(p, row[i]);
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, row[i], chosen);
    }
}

}  // namespace

void redaction_page_range_row(Context& ctx, bool& current_page, std::uint64_t& from, std::uint64_t& to,
                              std::uint64_t page_count) {
    const std::string pages_from(i18n::tr("Pages from"));
    if (themed_radio(ctx, pages_from.c_str(), !current_page)) current_page = false;
    report_widget(ctx, last_item_response(), WidgetRole::RadioButton, pages_from, !current_page);
    ImGui::SameLine();
    page_number_drag(ctx, "redact-from", from, page_count, !current_page);
    ImGui::SameLine();
    label(ctx, i18n::tr("to"));
    ImGui::SameLine();
    page_number_drag(ctx, "redact-to", to, page_count, !current_page);
    ImGui::SameLine();
    label(ctx, i18n::fill_placeholders(i18n::tr("of {name}"), {{"name", std::to_string(page_count)}}));
}

RedactionAnswer mark_page_range_dialog(Context& ctx, RedactPagesState& state, std::uint64_t page_count) {
    const ThemePalette palette = palette_or_light(ctx);
    title(ctx, "Mark Page Range", palette);
    vertical_space(8);
    const std::string current(i18n::tr("Current page"));
    if (themed_radio(ctx, current.c_str(), state.current_page)) state.current_page = true;
    report_widget(ctx, last_item_response(), WidgetRole::RadioButton, current, state.current_page);
    redaction_page_range_row(ctx, state.current_page, state.from, state.to, page_count);
    state.to = std::max(state.to, state.from);
    vertical_space(12);
    return buttons(ctx, "OK");
}

RedactionAnswer find_and_redact_dialog(Context& ctx, RedactSearchState& state, const ThemePalette& palette,
                                       bool searching) {
    FindRedactFields& f = state.fields;
    width_at_least(420);
    title(ctx, "Find text and redact", palette);
    vertical_space(8);
    if (radio_button(ctx, i18n::tr("Single word or phrase"), f.mode == FindMode::Single)) f.mode = FindMode::Single;
    f.submit = false;
    find_text_field(ctx, f);
    vertical_space(6);
    if (radio_button(ctx, i18n::tr("Multiple words or phrases"), f.mode == FindMode::Multiple))
        f.mode = FindMode::Multiple;
    f.import_requested = false;
    word_list_editor(ctx, f, word_count(state));
    find_options_row(ctx, f, f.mode != FindMode::Patterns);
    vertical_space(6);
    if (radio_button(ctx, i18n::tr("Patterns"), f.mode == FindMode::Patterns)) f.mode = FindMode::Patterns;
    pattern_choice(ctx, f);
    vertical_space(6);
    coloured_line(ctx, i18n::tr("Text in images isn't found; recognise text (OCR) first."),
                  colour(palette, Swatch::TextMuted));
    if (const std::optional<std::string> result = search_result_text(state.result))
        coloured_line(ctx, *result, colour(palette, Swatch::TextSecondary));
    vertical_space(12);
    RedactionAnswer answer = buttons(ctx, "Mark all", !searching);
    answer.primary = !searching && (answer.primary || f.submit);
    answer.import_list = f.import_requested;
    return answer;
}

void redaction_properties_grid(Context& ctx, RedactionProperties& p) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 5));
    if (!ImGui::BeginTable("redact-props", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::PopStyleVar();
        return;
    }
    const auto row = [](bool first_cell_empty = false) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(first_cell_empty ? 1 : 0);
    };
    // 1, 2: the fill.
    row();
    label(ctx, i18n::tr("Redacted area fill colour:"));
    ImGui::TableSetColumnIndex(1);
    dialogs::redaction_no_colour_checkbox(ctx, p.fill_colour);
    row(true);
    ImGui::PushID("fill");
    if (const std::optional<RgbColour> picked = custom_colour_picker(ctx, p.fill_colour)) p.fill_colour = *picked;
    ImGui::PopID();
    // 3: the overlay switch; the rows below follow it.
    row(true);
    labelled_check(ctx, i18n::tr("Use overlay text"), p.use_overlay);
    const bool overlay = p.use_overlay;
    ImGui::BeginDisabled(!overlay);
    // 4: custom text.
    row();
    const std::string custom(i18n::tr("Custom text:"));
    if (themed_radio(ctx, custom.c_str(), !p.use_codes)) p.use_codes = false;
    report_widget(ctx, last_item_response(overlay), WidgetRole::RadioButton, custom, !p.use_codes);
    ImGui::TableSetColumnIndex(1);
    ImGui::BeginDisabled(p.use_codes);
    ImGui::SetNextItemWidth(220);
    ImGui::InputText("##redact-custom-text", p.custom_text.data(), p.custom_text.capacity() + 1,
                     ImGuiInputTextFlags_CallbackResize, resize_string_callback, &p.custom_text);
    report_text_field(ctx, ImGui::GetItemID(), overlay && !p.use_codes, p.custom_text, "redact-custom-text", false);
    ImGui::EndDisabled();
    // 5, 6: codes.
    row();
    const std::string code(i18n::tr("Redaction code:"));
    if (themed_radio(ctx, code.c_str(), p.use_codes)) p.use_codes = true;
    report_widget(ctx, last_item_response(overlay), WidgetRole::RadioButton, code, p.use_codes);
    ImGui::TableSetColumnIndex(1);
    ImGui::BeginDisabled(!p.use_codes);
    code_set_list(ctx, p);
    ImGui::EndDisabled();
    for (const std::span<const std::string> codes : code_rows(p.codes())) {
        row(true);
        ImGui::BeginDisabled(!p.use_codes);
        code_buttons(ctx, p, codes);
        ImGui::EndDisabled();
    }
    // 7 to 11: font, size, colour, repetition, alignment.
    row();
    label(ctx, i18n::tr("Font:"));
    ImGui::TableSetColumnIndex(1);
    overlay_font_list(ctx, p.font);
    row();
    label(ctx, i18n::tr("Font size:"));
    ImGui::TableSetColumnIndex(1);
    bool automatic = p.font_size <= 0;
    if (labelled_check(ctx, i18n::tr("Auto-size text to fit redaction region"), automatic, overlay)) set_auto_size(p, automatic);
    if (p.font_size > 0) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(90);
        float size = static_cast<float>(p.font_size);
        if (ImGui::DragFloat("##redact-font-size", &size, 0.25f, 2, 144, "%.0f pt", ImGuiSliderFlags_AlwaysClamp))
            p.font_size = std::clamp<double>(size, 2, 144);
        report_widget(ctx, last_item_response(overlay), WidgetRole::Slider, "redact-font-size", std::nullopt, p.font_size);
    }
    row();
    label(ctx, i18n::tr("Font colour:"));
    ImGui::TableSetColumnIndex(1);
    ImGui::PushID("font");
    if (const std::optional<RgbColour> picked = custom_colour_picker(ctx, rgb_of(p.font_colour)))
        p.font_colour = rgb_of(*picked);
    ImGui::PopID();
    row(true);
    labelled_check(ctx, i18n::tr("Repeat overlay text"), p.repeat, overlay);
    row();
    label(ctx, i18n::tr("Text alignment:"));
    ImGui::TableSetColumnIndex(1);
    constexpr std::string_view kAlignments[] = {"Left", "Center", "Right"};
    for (std::uint8_t a = 0; a < 3; ++a) {
        if (a > 0) ImGui::SameLine();
        const std::string text(i18n::tr(kAlignments[a]));
        if (themed_radio(ctx, text.c_str(), p.alignment == a)) p.alignment = a;
        report_widget(ctx, last_item_response(overlay), WidgetRole::RadioButton, text, p.alignment == a);
    }
    ImGui::EndDisabled();
    ImGui::EndTable();
    ImGui::PopStyleVar();
}

RedactionAnswer redaction_properties_dialog(Context& ctx, RedactionProperties& properties) {
    const ThemePalette palette = palette_or_light(ctx);
    width_at_least(380);
    title(ctx, "Redaction Tool Properties", palette);
    vertical_space(8);
    // A copy edited and written back every frame, whatever was clicked.
    RedactionProperties copy = properties;
    redaction_properties_grid(ctx, copy);
    properties = std::move(copy);
    vertical_space(12);
    return buttons(ctx, "OK");
}

RedactionAnswer apply_redactions_dialog(Context& ctx, std::uint64_t marks, const ThemePalette& palette) {
    width_at_least(420);
    title(ctx, "Apply redactions", palette);
    vertical_space(8);
    coloured_line(ctx, apply_dialog_text(marks), colour(palette, Swatch::Text));
    vertical_space(4);
    coloured_line(ctx,
                  i18n::tr("Save the document afterwards: saving rewrites the whole file so no trace of the removed "
                           "content stays in it."),
                  colour(palette, Swatch::TextSecondary));
    vertical_space(12);
    return buttons(ctx, "Apply");
}

RedactionAnswer remove_hidden_dialog(Context& ctx, std::vector<HiddenInfoItem>& items, const ThemePalette& palette) {
    width_at_least(440);
    title(ctx, "Remove hidden information", palette);
    vertical_space(4);
    coloured_line(ctx, i18n::tr("Select the items to remove from this document."), colour(palette, Swatch::TextSecondary));
    vertical_space(8);
    for (HiddenInfoItem& item : items) {
        ImGui::PushID(static_cast<int>(item.category));
        hidden_info_row(ctx, redact::label(item.category), item.found > 0, item.selected);
        const std::string count = item.found > 0 ? std::to_string(item.found) : std::string(i18n::tr("None found"));
        const float width = ImGui::CalcTextSize(count.c_str()).x;
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(colour(palette, Swatch::TextSecondary)));
        label(ctx, count);
        ImGui::PopStyleColor();
        ImGui::PopID();
    }
    vertical_space(6);
    coloured_line(ctx, i18n::tr("Form fields are flattened: their values stay visible. Saving rewrites the whole file."),
                  colour(palette, Swatch::TextMuted));
    vertical_space(12);
    return buttons(ctx, "Remove", chosen_hidden_total(items) > 0 || !chosen_hidden_categories(items).empty());
}

RedactionAnswer sanitize_dialog(Context& ctx, const ThemePalette& palette) {
    width_at_least(440);
    title(ctx, "Sanitize document", palette);
    vertical_space(8);
    coloured_line(ctx,
                  i18n::tr("Sanitizing removes hidden information from the document: metadata, file attachments, "
                           "comments, form fields (flattened), hidden text and layers, bookmarks, links, actions and "
                           "scripts, and private application data."),
                  colour(palette, Swatch::Text));
    vertical_space(4);
    coloured_line(ctx,
                  i18n::tr("Save the document afterwards; saving rewrites the whole file so nothing removed stays in it."),
                  colour(palette, Swatch::TextSecondary));
    vertical_space(12);
    return buttons(ctx, "Sanitize");
}

}  // namespace zantorel::gui::redact_ui
