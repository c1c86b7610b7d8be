// The field properties dialogs drawn with the toolkit: the frame of one field's dialog and
// the shared properties of several fields.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "view_pieces.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/forms/formats.hpp"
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
        std::string_view shown = i18n::tr("Left");  // also for a value outside the three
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
    constexpr std::array<TabEntry, 3> kTabs{{{SharedTab::General, i18n::tr_noop("General")},
                                             {SharedTab::Appearance, i18n::tr_noop("Appearance")},
                                             {SharedTab::Options, i18n::tr_noop("Options")}}};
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
        const std::uint8_t clamped = std::min<std::uint8_t>(v.alignment, 2);
        for (const Choice& c : bulk_align_choices())
            if (c.value == clamped) shown = i18n::tr(c.label);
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

// --- Format -------------------------------------------------------------------------------------

constexpr std::array<std::string_view, 6> kFormatCategories{"None", "Number", "Percentage", "Date", "Time", "Special"};

// Entries of untranslated texts; the chosen index, or none.
std::optional<std::size_t> text_entries(Context& ctx, std::span<const std::string_view> texts, std::size_t current,
                                        bool translate) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string label(translate ? i18n::tr(texts[i]) : texts[i]);
        if (ImGui::Selectable(label.c_str(), i == current)) chosen = i;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, i == current);
        ImGui::PopID();
    }
    return chosen;
}

void format_category_row(Context& ctx, forms::AfFormat& format) {
    const std::uint8_t shown = format_category(format);
    std::uint8_t chosen = shown;
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Select format category:"));
    ImGui::SameLine();
    if (begin_combo(ctx, "format-cat", i18n::tr(kFormatCategories[shown]), 200)) {
        if (const auto picked = text_entries(ctx, kFormatCategories, shown, true)) chosen = static_cast<std::uint8_t>(*picked);
        ImGui::EndCombo();
    }
    // Another category starts from its defaults: the old values are not carried over.
    if (chosen != shown) format = format_of_category(chosen);
}

void drag_decimals(Context& ctx, std::string_view id, std::uint8_t& decimals) {
    const std::string toolkit_id = "##" + std::string(id);
    constexpr std::uint8_t kMin = 0, kMax = 10;
    ImGui::SetNextItemWidth(110);
    ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_U8, &decimals, 0.25f, &kMin, &kMax, "%u",
                      ImGuiSliderFlags_AlwaysClamp);
    decimals = std::min(decimals, kMax);
    report_widget(ctx, last_item_response(), WidgetRole::Slider, id, std::nullopt, decimals);
}

void style_combo(Context& ctx, std::string_view id, std::uint8_t& style, std::span<const std::string_view> styles) {
    const std::size_t shown = std::min<std::size_t>(style, styles.size() - 1);
    if (!begin_combo(ctx, id, styles[shown], 200)) return;
    // Entries are samples of numbers: they are not translated.
    if (const auto picked = text_entries(ctx, styles, style, false)) style = static_cast<std::uint8_t>(*picked);
    ImGui::EndCombo();
}

void number_format_rows(Context& ctx, forms::AfFormat::Number& n) {
    if (!begin_field_grid("fmt-number", 2, 8)) return;
    ImGui::TableNextRow();
    grid_label(ctx, "Decimal places:");
    drag_decimals(ctx, "fmt-decimals", n.decimals);
    ImGui::TableNextRow();
    grid_label(ctx, "Separator style:");
    style_combo(ctx, "fmt-sep", n.separator_style, separator_styles());
    ImGui::TableNextRow();
    grid_label(ctx, "Currency symbol:");
    currency_choices(ctx, n.currency);
    ImGui::SameLine();
    checkbox(ctx, i18n::tr("Before the number"), n.currency_prepend);
    ImGui::TableNextRow();
    grid_label(ctx, "Negative number style:");
    style_combo(ctx, "fmt-neg", n.negative_style, negative_styles());
    end_field_grid();
}

void percent_format_rows(Context& ctx, forms::AfFormat::Percent& p) {
    if (!begin_field_grid("fmt-pct", 2, 8)) return;
    ImGui::TableNextRow();
    grid_label(ctx, "Decimal places:");
    drag_decimals(ctx, "fmt-decimals", p.decimals);
    ImGui::TableNextRow();
    grid_label(ctx, "Separator style:");
    style_combo(ctx, "fmt-psep", p.separator_style, separator_styles());
    end_field_grid();
}

void date_pattern_row(Context& ctx, std::span<const std::string_view> presets, std::string& pattern) {
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Format:"));
    ImGui::SameLine();
    if (begin_combo(ctx, "fmt-date", pattern, 170)) {
        for (std::size_t i = 0; i < presets.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            const std::string label(presets[i]);
            if (ImGui::Selectable(label.c_str(), pattern == presets[i])) pattern = label;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, pattern == presets[i]);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Custom:"));
    ImGui::SameLine();
    text_box(ctx, "fmt-custom", pattern, 120);
}

// "Arbitrary Mask" (4) or a special type; the choice made in this frame, else `shown`.
std::uint8_t special_combo(Context& ctx, std::uint8_t shown) {
    std::uint8_t choice = shown;
    if (begin_combo(ctx, "fmt-special", i18n::tr(special_choices()[shown]), 220)) {
        if (const auto picked = text_entries(ctx, special_choices(), shown, true)) choice = static_cast<std::uint8_t>(*picked);
        ImGui::EndCombo();
    }
    return choice;
}

void mask_row(Context& ctx, std::string& mask) {
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("Mask:"));
    ImGui::SameLine();
    text_box(ctx, "fmt-mask", mask, 160);
}

void format_tab_ui(Context& ctx, FieldPropertiesDialog& d) {
    using F = forms::AfFormat;
    forms::AfFormat& format = d.values.format;
    format_category_row(ctx, format);
    gap(8);
    if (format.holds<F::None>()) {
        muted(ctx, i18n::tr("The value is shown as typed."));
        return;
    }
    // Each kind edits a copy that is put back, as the record holds its format by value.
    if (const auto* number = format.get_if<F::Number>()) {
        F::Number edited = *number;
        number_format_rows(ctx, edited);
        format = edited;
    } else if (const auto* percent = format.get_if<F::Percent>()) {
        F::Percent edited = *percent;
        percent_format_rows(ctx, edited);
        format = edited;
    } else if (const auto* date = format.get_if<F::Date>()) {
        F::Date edited = *date;
        date_pattern_row(ctx, date_patterns(), edited.picture);
        format = edited;
    } else if (const auto* time = format.get_if<F::Time>()) {
        F::Time edited = *time;
        date_pattern_row(ctx, time_patterns(), edited.picture);
        format = edited;
    } else if (const auto* special = format.get_if<F::Special>()) {
        const std::uint8_t type = std::min<std::uint8_t>(static_cast<std::uint8_t>(special->kind), 4);
        const std::uint8_t choice = special_combo(ctx, type);
        if (choice != type) format = special_choice_format(choice);
    } else if (const auto* mask = format.get_if<F::SpecialMask>()) {
        const std::uint8_t choice = special_combo(ctx, 4);
        F::SpecialMask edited = *mask;
        mask_row(ctx, edited.mask);
        coloured(ctx, i18n::tr("9 digit, A letter, O letter or digit, X any character"), Swatch::TextMuted);
        format = choice < 4 ? special_choice_format(choice) : forms::AfFormat(edited);
    }
    if (const std::optional<std::string_view> input = format_example_input(format)) {
        gap(6);
        muted(ctx, i18n::fill_placeholders(i18n::tr("Example: {sample}"),
                                           {{"sample", forms::format_field_value(format, *input)}}));
    }
}

// --- Validate and Calculate ----------------------------------------------------------------------

bool radio(Context& ctx, std::string_view english, bool selected) {
    const std::string label(i18n::tr(english));
    const bool clicked = themed_radio(ctx, label.c_str(), selected);
    report_widget(ctx, last_item_response(), WidgetRole::RadioButton, label, selected);
    return clicked;
}

// One bound: its check box and a drag value shown at `absent` while unticked.
void bound_cell(Context& ctx, std::string_view label, std::string_view id, std::optional<double>& bound, double absent) {
    bool ticked = bound.has_value();
    checkbox(ctx, i18n::tr(label), ticked);
    ImGui::SameLine();
    double typed = bound.value_or(absent);
    ImGui::BeginDisabled(!ticked);
    ImGui::SetNextItemWidth(110);
    ImGui::DragScalar(("##" + std::string(id)).c_str(), ImGuiDataType_Double, &typed, 1.0f, nullptr, nullptr, "%g");
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(ticked), WidgetRole::Slider, id, std::nullopt, typed);
    settle_bound(bound, ticked, typed);
}

void range_row(Context& ctx, forms::RangeValidation& range) {
    bound_cell(ctx, "From:", "range-from", range.min, 0);
    ImGui::SameLine();
    bound_cell(ctx, "To:", "range-to", range.max, 100);
}

void validate_tab_ui(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    bool in_range = v.validation.has_value();
    if (radio(ctx, "Field value is not validated", !in_range)) in_range = false;
    if (radio(ctx, "Field value is in range:", in_range)) in_range = true;
    set_range_validated(v, in_range);
    if (v.validation) range_row(ctx, *v.validation);
}

constexpr std::array<forms::SimpleCalculation, 5> kCalculations{
    forms::SimpleCalculation::Sum, forms::SimpleCalculation::Product, forms::SimpleCalculation::Average,
    forms::SimpleCalculation::Minimum, forms::SimpleCalculation::Maximum};

void calculation_op_row(Context& ctx, forms::SimpleCalculation& operation) {
    ImGui::Dummy(ImVec2(24, 0));
    ImGui::SameLine();
    value_combo<forms::SimpleCalculation>(ctx, "calc-op", operation, kCalculations, forms::calculation_label,
                                          i18n::tr(forms::calculation_label(operation)));
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr("of the following fields:"));
}

void calculation_field_checklist(Context& ctx, std::span<const std::string> names,
                                 forms::FieldCalculation::Simple& simple) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        bool picked = std::ranges::find(simple.fields, names[i]) != simple.fields.end();
        if (checkbox(ctx, names[i], picked)) pick_calculation_field(simple, names[i], picked);
        ImGui::PopID();
    }
}

// A multi-line text box with a hint painted over it while it is empty.
void multiline_box(Context& ctx, std::string_view id, std::string& text, float width, int rows, std::string_view hint,
                   bool monospace) {
    ImFont* font = monospace ? ctx.font_for(FontId{13, "monospace"}) : nullptr;
    if (font) ImGui::PushFont(font);
    const float height = ImGui::GetTextLineHeight() * static_cast<float>(rows) + ImGui::GetStyle().FramePadding.y * 2;
    ImGui::InputTextMultiline(("##" + std::string(id)).c_str(), text.data(), text.capacity() + 1, ImVec2(width, height),
                              ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    if (text.empty() && !ImGui::IsItemActive()) {
        const ImVec2 at = ImGui::GetItemRectMin();
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + pad.x, at.y + pad.y),
                                            to_toolkit(colour(palette_or_light(ctx), Swatch::TextMuted)), hint.data(),
                                            hint.data() + hint.size());
    }
    if (font) ImGui::PopFont();
    report_text_field(ctx, ImGui::GetItemID(), true, text, hint, false);
}

// A one-line text box with a hint.
void hint_box(Context& ctx, std::string_view id, std::string& text, float width, std::string_view hint) {
    const std::string shown_hint(hint);
    ImGui::SetNextItemWidth(width);
    ImGui::InputTextWithHint(("##" + std::string(id)).c_str(), shown_hint.c_str(), text.data(), text.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    report_text_field(ctx, ImGui::GetItemID(), true, text, hint, false);
}

void calculate_tab_ui(Context& ctx, FieldPropertiesDialog& d) {
    FieldValues& v = d.values;
    std::uint8_t choice = calculation_choice(v.calculation);
    if (radio(ctx, "Value is not calculated", choice == 0)) choice = 0;
    if (radio(ctx, "Value is the", choice == 1)) choice = 1;
    // Notation is chosen by its own button further down; the two above only switch
    // between none and a simple calculation.
    if (choice != 2) set_calculation_choice(v, choice);
    if (const auto* simple = v.calculation.get_if<forms::FieldCalculation::Simple>()) {
        forms::FieldCalculation::Simple edited = *simple;
        calculation_op_row(ctx, edited.operation);
        const float rows = static_cast<float>(d.other_fields.size()) * ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("calc-fields", ImVec2(0, std::clamp(rows, 64.0f, 110.0f)), false);
        calculation_field_checklist(ctx, d.other_fields, edited);
        ImGui::EndChild();
        v.calculation = edited;
    }
    if (radio(ctx, "Simplified field notation:", calculation_choice(v.calculation) == 2)) set_calculation_choice(v, 2);
    if (const auto* notation = v.calculation.get_if<forms::FieldCalculation::Notation>()) {
        forms::FieldCalculation::Notation edited = *notation;
        multiline_box(ctx, "calc-notation", edited.expression, 420, 2, "Price * Quantity", false);
        coloured(ctx, i18n::tr("Field names with + - * / and parentheses; put \\ before spaces in names."),
                 Swatch::TextMuted);
        v.calculation = edited;
    }
}

// --- Actions -------------------------------------------------------------------------------------

void heading(Context& ctx, std::string_view english) {
    const std::string_view text = i18n::tr(english);
    const FontId font = semibold_font(13);
    Response r = allocate(ctx, measure(ctx, font, text), Sense::Hover, scoped_id("actions-heading", text));
    if (r.visible)
        paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour(palette_or_light(ctx), Swatch::Text), text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

std::string_view action_hint(std::uint8_t kind) {
    switch (kind) {
        case 1: return "https://\u2026";
        case 2: return i18n::tr("Fields to reset (comma-separated; empty: all)");
        case 3: return i18n::tr("Print, NextPage, PrevPage, FirstPage or LastPage");
        case 4: return i18n::tr("Page number");
        case 5:
        case 6: return i18n::tr("Field names (comma-separated)");
        case 7: return i18n::tr("URL to submit to");
        default: return "JavaScript";
    }
}

void add_action_grid(Context& ctx, FieldPropertiesDialog& d) {
    if (!begin_field_grid("field-actions-add", 2, 8)) return;
    ImGui::TableNextRow();
    grid_label(ctx, "Select Trigger:");
    if (begin_combo(ctx, "action-trigger", i18n::tr(forms::action_trigger_label(d.action_trigger)), 220)) {
        for (forms::ActionTrigger trigger : forms::kActionTriggers) {
            const std::string label(i18n::tr(forms::action_trigger_label(trigger)));
            if (ImGui::Selectable(label.c_str(), trigger == d.action_trigger)) d.action_trigger = trigger;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, trigger == d.action_trigger);
        }
        ImGui::EndCombo();
    }
    ImGui::TableNextRow();
    grid_label(ctx, "Select Action:");
    const std::size_t kind = std::min<std::size_t>(d.action_kind, field_action_kinds().size() - 1);
    if (begin_combo(ctx, "action-kind", i18n::tr(field_action_kinds()[kind]), 220)) {
        if (const auto picked = text_entries(ctx, field_action_kinds(), kind, true))
            d.action_kind = static_cast<std::uint8_t>(*picked);
        ImGui::EndCombo();
    }
    ImGui::TableNextRow();
    grid_label(ctx, d.action_kind == 0 ? "Script:" : "Value:");
    if (d.action_kind == 0)
        multiline_box(ctx, "action-text", d.action_text, 340, 4, "JavaScript", true);
    else
        hint_box(ctx, "action-text", d.action_text, 340, action_hint(d.action_kind));
    end_field_grid();
}

void field_action_row(Context& ctx, const forms::FieldActionEntry& entry, std::size_t index,
                      std::optional<std::size_t>& remove) {
    ImGui::AlignTextToFramePadding();
    ImFont* strong = ctx.font_for(semibold_font(13));
    if (strong) ImGui::PushFont(strong);
    dialog_pieces::label(ctx, i18n::tr(forms::action_trigger_label(entry.trigger)));
    if (strong) ImGui::PopFont();
    ImGui::SameLine();
    dialog_pieces::label(ctx, forms::describe_action(entry.action));
    ImGui::SameLine(std::max(ImGui::GetCursorPosX(), ImGui::GetContentRegionMax().x - 70));
    ImGui::PushID(static_cast<int>(index));
    if (delete_button(ctx)) remove = index;
    ImGui::PopID();
}

void field_action_list(Context& ctx, std::vector<forms::FieldActionEntry>& actions) {
    if (actions.empty()) {
        muted(ctx, i18n::tr("No actions"));
        return;
    }
    std::optional<std::size_t> remove;
    for (std::size_t i = 0; i < actions.size(); ++i) field_action_row(ctx, actions[i], i, remove);
    if (remove) actions.erase(actions.begin() + static_cast<std::ptrdiff_t>(*remove));
}

void field_actions_tab_ui(Context& ctx, FieldPropertiesDialog& d) {
    heading(ctx, "Add an Action");
    add_action_grid(ctx, d);
    // What is missing shows under "Add" in the frame it was pressed; it is not kept.
    if (action_button(ctx, i18n::tr("Add"), false).clicked)
        if (const std::optional<std::string> missing = add_field_action(d)) {
            ImFont* small = ctx.font_for(FontId{11, "proportional"});
            if (small) ImGui::PushFont(small);
            muted(ctx, i18n::tr(*missing));
            if (small) ImGui::PopFont();
        }
    gap(8);
    heading(ctx, "Actions");
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit_vec4(colour(p, Swatch::Hover)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
    const float rows = std::max<float>(1, static_cast<float>(d.values.actions.size()));
    ImGui::BeginChild("field-actions-list", ImVec2(0, rows * ImGui::GetFrameHeightWithSpacing() + 16), false,
                      ImGuiWindowFlags_AlwaysUseWindowPadding);
    field_action_list(ctx, d.values.actions);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

void field_tab_content(Context& ctx, FieldPropertiesDialog& d, bool& enter) {
    switch (d.tab) {
        case FieldPropertiesTab::General: general_tab(ctx, d, enter); return;
        case FieldPropertiesTab::Appearance: appearance_tab(ctx, d); return;
        case FieldPropertiesTab::Position: position_tab(ctx, d); return;
        case FieldPropertiesTab::Options: options_tab(ctx, d); return;
        case FieldPropertiesTab::Format: format_tab_ui(ctx, d); return;
        case FieldPropertiesTab::Validate: validate_tab_ui(ctx, d); return;
        case FieldPropertiesTab::Calculate: calculate_tab_ui(ctx, d); return;
        case FieldPropertiesTab::Actions: field_actions_tab_ui(ctx, d); return;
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
    if (dialog.error) {
        gap(6);
        coloured(ctx, i18n::tr(*dialog.error), Swatch::Text);
    }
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
