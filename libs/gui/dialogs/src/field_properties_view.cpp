// The field properties dialogs drawn with the toolkit: the frame of one field's dialog and
// the shared properties of several fields.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "view_pieces.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/gui/dialogs/field_properties.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/theme/response.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/button_rows.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/font_size_row.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/choice_box.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {

namespace {

void gap(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void coloured(Context& ctx, std::string_view text, Swatch swatch) {
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(palette_or_light(ctx), swatch)));
    ImGui::PushTextWrapPos(0);
    dialog_pieces::label(ctx, text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

void muted(Context& ctx, std::string_view text) { coloured(ctx, text, Swatch::TextSecondary); }

void title(Context& ctx, std::string_view english) {
    const std::string_view text = i18n::tr(english);
    const FontId font = semibold_font(18);
    Response r = allocate(ctx, measure(ctx, font, text), Sense::Hover, scoped_id("dialog-heading", text));
    if (r.visible)
        paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(palette_or_light(ctx), Swatch::Text), text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

bool checkbox(Context& ctx, std::string_view text, bool& value) {
    const std::string shown(text);
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    report_widget(ctx, last_item_response(), WidgetRole::Checkbox, text, value);
    return changed;
}

// A drop-down with the id whose entries the caller draws between the two calls.
bool begin_combo(Context& ctx, std::string_view id, std::string_view shown, float width) {
    const std::string toolkit_id = "##" + std::string(id);
    const std::string preview(shown);
    ImGui::SetNextItemWidth(width);
    const bool open = ImGui::BeginCombo(toolkit_id.c_str(), preview.c_str());
    if (!open) report_widget(ctx, last_item_response(), WidgetRole::ComboBox, id);
    return open;
}

template <class T, class Label>
void value_combo(Context& ctx, std::string_view id, T& value, std::span<const T> values, Label&& label_of,
                 std::string_view shown) {
    if (!begin_combo(ctx, id, shown, 200)) return;
    for (const T& v : values) {
        const std::string label(i18n::tr(label_of(v)));
        if (ImGui::Selectable(label.c_str(), v == value)) value = v;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, v == value);
    }
    ImGui::EndCombo();
}

void number_field(Context& ctx, std::string_view id, double& value, double min, double max) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(120);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_Double, &value, 0.25f, &min, &max, "%.2f pt",
                      ImGuiSliderFlags_AlwaysClamp);
    value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, value);
}

// A swatch that opens the shared colour picker.
void colour_button(Context& ctx, std::string_view id, forms::RgbColor& colour) {
    if (const std::optional<RgbColour> picked =
            colour_picker_button(ctx, id, RgbColour{colour.red, colour.green, colour.blue}))
        colour = {(*picked)[0], (*picked)[1], (*picked)[2]};
}

void optional_colour(Context& ctx, std::string_view id, std::optional<forms::RgbColor>& colour) {
    ImGui::PushID(std::string(id).c_str());
    std::optional<std::array<float, 3>> c;
    if (colour) c = std::array<float, 3>{static_cast<float>(colour->red), static_cast<float>(colour->green),
                                         static_cast<float>(colour->blue)};
    no_color_check(ctx, c);
    colour = c ? std::optional(forms::RgbColor{(*c)[0], (*c)[1], (*c)[2]}) : std::nullopt;
    ImGui::PopID();
}

// One row of the shared grid: the box that ticks the property, its editor (disabled
// while unticked) and "Mixed" when the fields differed.
template <class T, class Editor>
void shared_row(Context& ctx, std::string_view label, SharedValue<T>& shared, Editor&& editor) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(std::string(label).c_str());
    checkbox(ctx, i18n::tr(label), shared.apply);
    ImGui::TableNextColumn();
    ImGui::BeginDisabled(!shared.apply);
    editor(shared.value);
    ImGui::EndDisabled();
    ImGui::TableNextColumn();
    if (shared.mixed) {
        ImGui::AlignTextToFramePadding();
        dialog_pieces::label(ctx, i18n::tr("Mixed"));
    }
    ImGui::PopID();
}

auto yes_no_editor(Context& ctx, std::string_view id) {
    return [&ctx, id](bool& value) {
        if (!begin_combo(ctx, id, i18n::tr(value ? "Yes" : "No"), 120)) return;
        yes_no_choices(ctx, value);
        ImGui::EndCombo();
    };
}

constexpr std::array<forms::FontChoice, 3> kFonts{forms::FontChoice::Helvetica, forms::FontChoice::TimesRoman,
                                                  forms::FontChoice::Courier};
constexpr std::array<forms::BorderStyle, 5> kBorderStyles{forms::BorderStyle::Solid, forms::BorderStyle::Dashed,
                                                          forms::BorderStyle::Beveled, forms::BorderStyle::Inset,
                                                          forms::BorderStyle::Underline};
constexpr std::array<forms::CheckStyle, 6> kCheckStyles{forms::CheckStyle::Check,   forms::CheckStyle::Circle,
                                                        forms::CheckStyle::Cross,   forms::CheckStyle::Diamond,
                                                        forms::CheckStyle::Square,  forms::CheckStyle::Star};

void general_rows(Context& ctx, SharedFieldProperties& d) {
    shared_row(ctx, "Tooltip:", d.tooltip, [&](std::string& text) {
        ImGui::SetNextItemWidth(280);
        ImGui::InputText("##bulk-tooltip", text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                         resize_string_callback, &text);
        report_text_field(ctx, ImGui::GetItemID(), d.tooltip.apply, text, "", false);
    });
    shared_row(ctx, "Read Only", d.read_only, yes_no_editor(ctx, "Read Only"));
    shared_row(ctx, "Required", d.required, yes_no_editor(ctx, "Required"));
    shared_row(ctx, "Locked", d.locked, yes_no_editor(ctx, "Locked"));
}

void appearance_rows(Context& ctx, SharedFieldProperties& d) {
    if (d.shows_text) {
        shared_row(ctx, "Font Size:", d.font_size, [&](double& size) { number_field(ctx, "bulk-font-size", size, 0, 100); });
        shared_row(ctx, "Font:", d.font, [&](forms::FontChoice& font) {
            // The fields' shared font text until a font is chosen here.
            const std::string shown = d.font.apply ? std::string(forms::font_choice_label(font)) : d.font_label;
            value_combo<forms::FontChoice>(ctx, "bulk-font", font, kFonts, forms::font_choice_label,
                                           i18n::tr(shown));
        });
        shared_row(ctx, "Text Color:", d.text_colour, [&](forms::RgbColor& c) { colour_button(ctx, "bulk-text-colour", c); });
    }
    shared_row(ctx, "Border Color:", d.border_colour,
               [&](std::optional<forms::RgbColor>& c) { optional_colour(ctx, "bulk-border", c); });
    shared_row(ctx, "Fill Color:", d.fill_colour,
               [&](std::optional<forms::RgbColor>& c) { optional_colour(ctx, "bulk-fill", c); });
    shared_row(ctx, "Line Thickness:", d.line_thickness,
               [&](double& width) { number_field(ctx, "bulk-line-thickness", width, 0, 12); });
    shared_row(ctx, "Line Style:", d.line_style, [&](forms::BorderStyle& style) {
        value_combo<forms::BorderStyle>(ctx, "bulk-style", style, kBorderStyles, forms::border_style_label,
                                        i18n::tr(forms::border_style_label(style)));
    });
}

void alignment_row(Context& ctx, SharedFieldProperties& d) {
    shared_row(ctx, "Alignment:", d.alignment, [&](std::uint8_t& alignment) {
        std::string_view shown;
        for (const Choice& c : bulk_align_choices())
            if (c.value == alignment) shown = i18n::tr(c.label);
        if (!begin_combo(ctx, "bulk-align", shown, 160)) return;
        bulk_align_choices(ctx, alignment);
        ImGui::EndCombo();
    });
}

void options_rows(Context& ctx, SharedFieldProperties& d) {
    if (d.all_text) {
        alignment_row(ctx, d);
        shared_row(ctx, "Multi-line", d.multiline, yes_no_editor(ctx, "Multi-line"));
        shared_row(ctx, "Character limit:", d.max_len, [&](std::uint64_t& limit) {
            constexpr std::uint64_t kMin = 0, kMax = 1'000'000;
            ImGui::SetNextItemWidth(120);
            ImGui::DragScalar("##bulk-limit", ImGuiDataType_U64, &limit, 0.25f, &kMin, &kMax, "%llu",
                              ImGuiSliderFlags_AlwaysClamp);
            limit = std::min(limit, kMax);
            report_widget(ctx, last_item_response(), WidgetRole::Slider, "Character limit", std::nullopt,
                          static_cast<double>(limit));
        });
    } else if (d.all_choice) {
        alignment_row(ctx, d);
    }
    if (d.all_buttons)
        shared_row(ctx, "Button Style:", d.button_style, [&](forms::CheckStyle& style) {
            value_combo<forms::CheckStyle>(ctx, "bulk-check-style", style, kCheckStyles, forms::check_style_label,
                                           i18n::tr(forms::check_style_label(style)));
        });
    for (SharedOptionRow& row : d.option_rows) shared_row(ctx, row.label, row.value, yes_no_editor(ctx, row.label));
}

void shared_tab_row(Context& ctx, SharedFieldProperties& d) {
    struct TabEntry {
        SharedTab tab;
        std::string_view label;
    };
    constexpr std::array<TabEntry, 3> kTabs{{{SharedTab::General, "General"},
                                             {SharedTab::Appearance, "Appearance"},
                                             {SharedTab::Options, "Options"}}};
    bool first = true;
    for (const TabEntry& t : kTabs) {
        if (t.tab == SharedTab::Options && !shared_options_tab(d)) continue;
        if (!first) ImGui::SameLine();
        first = false;
        if (selectable_tab(ctx, i18n::tr(t.label), d.tab == t.tab).clicked) d.tab = t.tab;
    }
}

std::size_t shared_row_count(const SharedFieldProperties& d) {
    switch (d.tab) {
        case SharedTab::General: return 4;
        case SharedTab::Appearance: return d.shows_text ? 7 : 4;
        case SharedTab::Options:
            return (d.all_text ? 3 : d.all_choice ? 1 : 0) + (d.all_buttons ? 1 : 0) + d.option_rows.size();
    }
    return 0;
}

std::string_view shared_tab_note(const SharedFieldProperties& d) {
    switch (d.tab) {
        case SharedTab::General: return "To change locked fields, also set Locked to No.";
        case SharedTab::Appearance: return d.shows_text ? "Font size 0 uses automatic sizing." : "";
        case SharedTab::Options:
            return d.all_text ? "Character limit 0 means no limit. A comb of characters needs a limit." : "";
    }
    return "";
}

// --- the single field's tabs ---------------------------------------------------------------------

// The tabs' grids: 12 points between columns.
bool begin_field_grid(std::string_view id, int columns, float row_gap) {
    return dialog_pieces::begin_grid(id, 12, row_gap, columns);
}
void end_field_grid() { dialog_pieces::end_grid(); }
void grid_label(Context& ctx, std::string_view english) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr(english));
    ImGui::TableNextColumn();
}

// A one-line text box; true when it lost the focus to Enter.
bool text_box(Context& ctx, std::string_view id, std::string& text, float width) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(width);
    const bool entered = ImGui::InputText(toolkit_id.c_str(), text.data(), text.capacity() + 1,
                                          ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
                                          resize_string_callback, &text);
    report_text_field(ctx, ImGui::GetItemID(), true, text, "", false);
    return entered;
}

void drag_points(Context& ctx, std::string_view id, double& value, double min, double max, float speed) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::SetNextItemWidth(110);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_Double, &value, speed, &min, &max, "%.2f pt",
                      ImGuiSliderFlags_AlwaysClamp);
    value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, value);
}

void drag_count(Context& ctx, std::string_view id, std::uint64_t& value, std::uint64_t min, std::uint64_t max,
                bool enabled) {
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(80);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu",
                      ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    if (enabled) value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(enabled), WidgetRole::Slider, id, std::nullopt, static_cast<double>(value));
}

void general_tab(Context& ctx, FieldPropertiesDialog& d, bool& enter) {
    FieldValues& v = d.values;
    if (begin_field_grid("field-general", 2, 10)) {
        ImGui::TableNextRow();
        grid_label(ctx, "Name:");
        if (text_box(ctx, "field-name", v.name, 340)) enter = true;
        ImGui::TableNextRow();
        grid_label(ctx, "Tooltip:");
        text_box(ctx, "field-tooltip", v.tooltip, 340);
        end_field_grid();
    }
    gap(12);
    hint_text(ctx, "Common Properties");
    checkbox(ctx, i18n::tr("Read Only"), v.read_only);
    checkbox(ctx, i18n::tr("Required"), v.required);
}

void appearance_tab(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    if (begin_field_grid("field-appearance", 2, 10)) {
        ImGui::TableNextRow();
        grid_label(ctx, "Font Size:");
        bool automatic = v.font_size == 0;
        font_size_row(ctx, automatic, v.font_size);
        if (d.has_look) {
            ImGui::TableNextRow();
            grid_label(ctx, "Font:");
            if (begin_combo(ctx, "field-font", forms::font_choice_label(v.look.font), 200)) {
                for (forms::FontChoice font : kFonts) {
                    const std::string label(forms::font_choice_label(font));
                    if (ImGui::Selectable(label.c_str(), font == v.look.font)) v.look.font = font;
                    report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, font == v.look.font);
                }
                ImGui::EndCombo();
            }
            ImGui::TableNextRow();
            grid_label(ctx, "Text Color:");
            colour_button(ctx, "field-text-colour", v.look.text_color);
        }
        end_field_grid();
    }
    if (!d.has_look) return;
    hint_text(ctx, "Borders and Colors");
    if (!begin_field_grid("field-borders", 2, 8)) return;
    ImGui::TableNextRow();
    grid_label(ctx, "Border Color:");
    ImGui::PushID("field-color");
    ImGui::PushID(0);
    optional_colour(ctx, "border", v.look.border_color);
    ImGui::PopID();
    ImGui::TableNextRow();
    grid_label(ctx, "Fill Color:");
    ImGui::PushID(1);
    optional_colour(ctx, "fill", v.look.background_color);
    ImGui::PopID();
    ImGui::PopID();
    ImGui::TableNextRow();
    grid_label(ctx, "Line Thickness:");
    if (begin_combo(ctx, "field-width", i18n::tr(border_width_text(v.look.border_width)), 160)) {
        for (double width : {1.0, 2.0, 3.0}) {
            const std::string label(i18n::tr(border_width_text(width)));
            if (ImGui::Selectable(label.c_str(), v.look.border_width == width)) v.look.border_width = width;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, v.look.border_width == width);
        }
        ImGui::EndCombo();
    }
    ImGui::TableNextRow();
    grid_label(ctx, "Line Style:");
    value_combo<forms::BorderStyle>(ctx, "field-style", v.look.border_style, kBorderStyles, forms::border_style_label,
                                    i18n::tr(forms::border_style_label(v.look.border_style)));
    end_field_grid();
}

void position_tab(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    clamp_field_position(v);
    if (begin_field_grid("field-position", 4, 10)) {
        ImGui::TableNextRow();
        grid_label(ctx, "Left:");
        drag_points(ctx, "field-left", v.x, -14400, 14400, 0.5f);
        grid_label(ctx, "Bottom:");
        drag_points(ctx, "field-bottom", v.y, -14400, 14400, 0.5f);
        ImGui::TableNextRow();
        grid_label(ctx, "Width:");
        drag_points(ctx, "field-width-pt", v.width, kMinFieldSide, 14400, 0.5f);
        grid_label(ctx, "Height:");
        drag_points(ctx, "field-height", v.height, kMinFieldSide, 14400, 0.5f);
        end_field_grid();
    }
    muted(ctx, i18n::tr("Points from the page's bottom-left corner."));
    gap(8);
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Rotation:"));
    ImGui::SameLine();
    const auto degrees = [](std::int64_t r) { return std::to_string(r) + "°"; };
    if (begin_combo(ctx, "field-rotation", degrees(v.rotation), 100)) {
        for (std::int64_t r : {0, 90, 180, 270}) {
            const std::string label = degrees(r);
            if (ImGui::Selectable(label.c_str(), v.rotation == r) && r != v.rotation) turn_field(v, r);
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, v.rotation == r);
        }
        ImGui::EndCombo();
    }
}

// A check box on bits of the flags word; inverted boxes are ticked while the bits are clear.
void flag_checkbox(Context& ctx, std::uint32_t& flags, std::uint32_t mask, bool inverted, std::string_view english) {
    bool ticked = inverted != ((flags & mask) != 0);
    if (!checkbox(ctx, i18n::tr(english), ticked)) return;
    if (ticked == inverted)
        flags &= ~mask;
    else
        flags |= mask;
}

void text_options(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    if (begin_field_grid("text-options", 2, 8)) {
        ImGui::TableNextRow();
        grid_label(ctx, "Alignment:");
        std::string_view shown;
        for (const Choice& c : bulk_align_choices())
            if (c.value == v.alignment) shown = i18n::tr(c.label);
        if (begin_combo(ctx, "quadding", shown, 160)) {
            bulk_align_choices(ctx, v.alignment);
            ImGui::EndCombo();
        }
        ImGui::TableNextRow();
        grid_label(ctx, "Default Value:");
        text_box(ctx, "field-default", v.default_value, 260);
        end_field_grid();
    }
    gap(6);
    checkbox(ctx, i18n::tr("Multi-line"), v.multiline);
    flag_checkbox(ctx, v.flags, 0x800000, true, "Scroll long text");
    flag_checkbox(ctx, v.flags, 0x2000000, false, "Allow Rich Text Formatting");
    checkbox(ctx, i18n::tr("Limit of"), v.limit_on);
    ImGui::SameLine();
    v.max_len = std::min<std::uint64_t>(v.max_len, 10000);
    drag_count(ctx, "field-limit", v.max_len, 0, 10000, v.limit_on);
    ImGui::SameLine();
    dialog_pieces::label(ctx, i18n::tr("characters"));
    flag_checkbox(ctx, v.flags, forms::FieldFlag::Password, false, "Password");
    flag_checkbox(ctx, v.flags, 0x100000, false, "Field is used for file selection");
    flag_checkbox(ctx, v.flags, 0x400000, true, "Check spelling");
    checkbox(ctx, i18n::tr("Comb of"), v.comb);
    settle_comb(v);
    ImGui::SameLine();
    drag_count(ctx, "field-comb", v.max_len, 1, 500, v.comb);
    ImGui::SameLine();
    dialog_pieces::label(ctx, i18n::tr("characters"));
}

void button_options(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    const bool radio = d.kind == FieldDialogKind::RadioButton;
    dialog_pieces::label(ctx, i18n::fill_placeholders(i18n::tr("Export Value: {on}"), {{"on", d.export_value}}));
    bool checked = !v.default_value.empty() && v.default_value == d.export_value;
    if (checkbox(ctx, i18n::tr(radio ? "Button is checked by default" : "Check box is checked by default"), checked))
        v.default_value = checked ? d.export_value : std::string();
    if (v.check_style) {
        ImGui::AlignTextToFramePadding();
        dialog_pieces::label(ctx, i18n::tr(radio ? "Button Style:" : "Check Box Style:"));
        ImGui::SameLine();
        value_combo<forms::CheckStyle>(ctx, "check-style", *v.check_style, kCheckStyles, forms::check_style_label,
                                       i18n::tr(forms::check_style_label(*v.check_style)));
    }
    if (radio)
        flag_checkbox(ctx, v.flags, forms::FieldFlag::RadiosInUnison, false,
                      "Buttons with the same name and value are selected in unison");
}

void choice_options(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Item:"));
    ImGui::SameLine();
    const bool entered = text_box(ctx, "field-item", d.new_item, 240);
    ImGui::SameLine();
    if (action_button(ctx, i18n::tr("Add"), false).clicked || entered) add_field_item(d);
    gap(6);
    hint_text(ctx, "Item List");
    std::optional<std::size_t> remove, raise;
    const float list_height =
        std::clamp(static_cast<float>(v.options.size()) * (ImGui::GetFrameHeightWithSpacing()), 64.0f, 140.0f);
    ImGui::BeginChild("choice-items", ImVec2(0, list_height), false);
    for (std::size_t i = 0; i < v.options.size(); ++i) {
        ImGui::AlignTextToFramePadding();
        dialog_pieces::label(ctx, v.options[i]);
        ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - 140));
        list_row_actions(ctx, i, v.options[i], remove, raise);
    }
    if (v.options.empty()) muted(ctx, i18n::tr("Add the choices people pick from."));
    ImGui::EndChild();
    if (remove) remove_field_item(v, *remove);
    if (raise) raise_field_item(v, *raise);
    gap(6);
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Default:"));
    ImGui::SameLine();
    const std::string none(i18n::tr("(none)"));
    if (begin_combo(ctx, "choice-default", v.default_value.empty() ? none : v.default_value, 240)) {
        if (ImGui::Selectable(none.c_str(), v.default_value.empty())) v.default_value.clear();
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, none, v.default_value.empty());
        for (std::size_t i = 0; i < v.options.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(v.options[i].c_str(), v.default_value == v.options[i])) v.default_value = v.options[i];
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, v.options[i],
                          v.default_value == v.options[i]);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    flag_checkbox(ctx, v.flags, 0x80000, false, "Sort items");
    if (d.kind == FieldDialogKind::Dropdown) {
        flag_checkbox(ctx, v.flags, forms::FieldFlag::Edit, false, "Allow user to enter custom text");
        flag_checkbox(ctx, v.flags, 0x400000, true, "Check spelling");
    } else {
        flag_checkbox(ctx, v.flags, forms::FieldFlag::MultiSelect, false, "Multiple selection");
    }
    flag_checkbox(ctx, v.flags, 0x4000000, false, "Commit selected value immediately");
}

void options_tab(Context& ctx, FieldPropertiesDialog& d) {
    switch (d.kind) {
        case FieldDialogKind::Text: text_options(ctx, d); return;
        case FieldDialogKind::CheckBox:
        case FieldDialogKind::RadioButton: button_options(ctx, d); return;
        case FieldDialogKind::Dropdown:
        case FieldDialogKind::ListBox: choice_options(ctx, d); return;
        case FieldDialogKind::Button:
        case FieldDialogKind::Signature: return;
    }
}

// The selected tab's controls; Format, Validate, Calculate and Actions are not drawn yet.
void field_tab_content(Context& ctx, FieldPropertiesDialog& d, bool& enter) {
    switch (d.tab) {
        case FieldPropertiesTab::General: general_tab(ctx, d, enter); return;
        case FieldPropertiesTab::Appearance: appearance_tab(ctx, d); return;
        case FieldPropertiesTab::Position: position_tab(ctx, d); return;
        case FieldPropertiesTab::Options: options_tab(ctx, d); return;
        case FieldPropertiesTab::Format:
        case FieldPropertiesTab::Validate:
        case FieldPropertiesTab::Calculate:
        case FieldPropertiesTab::Actions: muted(ctx, engine::not_available_text("Editing this tab")); return;
    }
}

}  // namespace

FieldDialogAnswer field_properties_window(Context& ctx, FieldPropertiesDialog& dialog) {
    FieldDialogAnswer answer;
    ImGui::Dummy(ImVec2(600, 0));
    title(ctx, field_dialog_title(dialog.kind));
    gap(6);
    bool first = true;
    for (const FieldTabEntry& t : field_properties_tabs(dialog.kind)) {
        if (!first) ImGui::SameLine();
        first = false;
        if (selectable_tab(ctx, i18n::tr(t.label), dialog.tab == t.tab).clicked) dialog.tab = t.tab;
    }
    ImGui::Separator();
    gap(6);
    const bool locked = dialog.locked_notice();
    if (locked) muted(ctx, i18n::tr("This field is locked. Unlock it to change its properties."));
    bool enter = false;
    ImGui::BeginChild("field-tab", ImVec2(0, 330), false);
    ImGui::BeginDisabled(locked);
    field_tab_content(ctx, dialog, enter);
    ImGui::EndDisabled();
    ImGui::EndChild();
    gap(8);
    checkbox(ctx, i18n::tr("Locked"), dialog.values.locked);
    gap(6);
    bool cancel = false;
    ok_cancel_row(ctx, answer.apply, cancel);
    if (enter && !locked) answer.apply = true;
    answer.cancel = cancel && !answer.apply;
    return answer;
}

FieldDialogAnswer shared_field_properties_window(Context& ctx, SharedFieldProperties& dialog) {
    FieldDialogAnswer answer;
    ImGui::Dummy(ImVec2(600, 0));
    title(ctx, "Shared Field Properties");
    dialog_pieces::label(ctx, i18n::fill_placeholders(i18n::tr("{n} fields selected"),
                                                      {{"n", std::to_string(dialog.names.size())}}));
    muted(ctx, i18n::tr("Only checked properties will change. Mixed means the selected fields have different values."));
    gap(8);
    if (dialog.tab == SharedTab::Options && !shared_options_tab(dialog)) dialog.tab = SharedTab::General;
    shared_tab_row(ctx, dialog);
    ImGui::Separator();
    // The scroll area is as high as the tab's rows and note, at most 430 points.
    const float rows = static_cast<float>(shared_row_count(dialog)) * (ImGui::GetFrameHeight() + 10);
    const float height = std::min(430.0f, rows + 3 * ImGui::GetTextLineHeightWithSpacing() + 16);
    ImGui::BeginChild("bulk-field-scroll", ImVec2(0, height), false);
    if (dialog_pieces::begin_grid("bulk-field-properties", 16, 10, 3)) {
        switch (dialog.tab) {
            case SharedTab::General: general_rows(ctx, dialog); break;
            case SharedTab::Appearance: appearance_rows(ctx, dialog); break;
            case SharedTab::Options: options_rows(ctx, dialog); break;
        }
        dialog_pieces::end_grid();
    }
    if (const std::string_view note = shared_tab_note(dialog); !note.empty()) {
        gap(8);
        muted(ctx, i18n::tr(note));
    }
    ImGui::EndChild();
    if (dialog.error) {
        gap(8);
        coloured(ctx, i18n::tr(*dialog.error), Swatch::Text);
    }
    ImGui::Separator();
    bool cancel = false;
    ok_cancel_row(ctx, answer.apply, cancel);
    answer.cancel = cancel && !answer.apply;
    return answer;
}

}  // namespace zantorel::gui
