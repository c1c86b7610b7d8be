// The small dialog controls drawn with the toolkit.
#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui {

namespace {

void text_label(Context& ctx, std::string_view text) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    report_widget(ctx, last_item_response(), WidgetRole::Label, text);
}

bool check(Context& ctx, std::string_view text, bool& value, bool enabled = true) {
    ImGui::BeginDisabled(!enabled);
    const std::string shown(text);
    const bool changed = themed_checkbox(ctx, shown.c_str(), value);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::Checkbox, text, value);
    return changed && enabled;
}

// A choice button of a group: selected while its value is current.
bool choice_button(Context& ctx, std::string_view text, bool selected) {
    const std::string shown(text);
    const bool clicked = ImGui::Selectable(shown.c_str(), selected, 0, ImVec2(measure(ctx, FontId{}, text).x + 8, 0));
    report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, text, selected);
    return clicked;
}

bool drag_page(Context& ctx, std::string_view id, std::uint64_t& value, std::uint64_t count, bool enabled = true) {
    const std::uint64_t min = 1, max = std::max<std::uint64_t>(count, 1);
    const std::string toolkit_id = "##" + std::string(id);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(70);
    const bool changed = ImGui::DragScalar(toolkit_id.c_str(), ImGuiDataType_U64, &value, 0.25f, &min, &max, "%llu",
                                           ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    value = std::clamp(value, min, max);
    report_widget(ctx, last_item_response(enabled), WidgetRole::Slider, id, std::nullopt, static_cast<double>(value));
    return changed && enabled;
}

bool line_field(Context& ctx, std::string_view id, std::string& text, float width, std::string_view hint,
                bool enabled = true) {
    const std::string toolkit_id = "##" + std::string(id);
    const std::string hint_text(hint);
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextItemWidth(width);
    const bool changed = ImGui::InputTextWithHint(toolkit_id.c_str(), hint_text.c_str(), text.data(),
                                                  text.capacity() + 1, ImGuiInputTextFlags_CallbackResize,
                                                  resize_string_callback, &text);
    ImGui::EndDisabled();
    report_text_field(ctx, ImGui::GetItemID(), enabled, text, hint, false);
    return changed;
}

std::string of_count(std::uint64_t n) {
    return i18n::fill_placeholders(i18n::tr("of {name}"), {{"name", std::to_string(n)}});
}

Color32 text_colour(Context& ctx) { return colour(palette_or_light(ctx), Swatch::Text); }

void space_x(float points) {
    ImGui::Dummy(ImVec2(points, 0));
    ImGui::SameLine(0, 0);
}

}  // namespace

std::optional<std::size_t> text_combo(Context& ctx, std::string_view id, std::string_view shown,
                                      std::span<const std::string> entries, std::optional<std::size_t> current,
                                      float width) {
    const std::string toolkit_id = "##" + std::string(id);
    const std::string preview(shown);
    std::optional<std::size_t> chosen;
    if (width > 0) ImGui::SetNextItemWidth(width);
    // Entries may be in any script (a language's own name): noted, their letters are
    // baked from a face that has them.
    ctx.note_text(preview);
    const bool open = ImGui::BeginCombo(toolkit_id.c_str(), preview.c_str());
    if (!open) report_widget(ctx, last_item_response(), WidgetRole::ComboBox, id);
    if (open) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            ctx.note_text(entries[i]);
            if (ImGui::Selectable(entries[i].c_str(), current == i)) chosen = i;
            report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, entries[i], current == i);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return chosen;
}

bool labelled_check(Context& ctx, std::string_view text, bool& value, bool enabled) {
    return check(ctx, text, value, enabled);
}

bool page_number_drag(Context& ctx, std::string_view id, std::uint64_t& value, std::uint64_t count, bool enabled) {
    return drag_page(ctx, id, value, count, enabled);
}

float choice_width(std::string_view text) {
    const std::string label(text);
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label.c_str(), nullptr, true).x;
}

void follow_on_row(float width, float start) {
    ImGui::SameLine();
    if (ImGui::GetCursorPosX() + width <= ImGui::GetContentRegionMax().x) return;
    ImGui::NewLine();
    ImGui::SetCursorPosX(start);
}

bool radio_button(Context& ctx, std::string_view text, bool active, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const std::string shown(text);
    const bool clicked = themed_radio(ctx, shown.c_str(), active);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(enabled), WidgetRole::RadioButton, text, active);
    return clicked && enabled;
}

// --- document fonts ----------------------------------------------------------------------------

void page_font_list(Context& ctx, bool& changed, std::optional<std::string>& choice,
                    std::span<const PageFontEntry> fonts) {
    const std::vector<PageFontEntry> offered = offered_page_fonts(fonts);
    std::string shown(i18n::tr("Keep source fonts"));
    for (const PageFontEntry& f : offered)
        if (choice == f.resource) shown = f.display;
    const bool open = ImGui::BeginCombo("##document-font-resource", shown.c_str());
    if (!open) report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "document-font-resource");
    if (!open) return;
    const std::string keep(i18n::tr("Keep source fonts"));
    if (ImGui::Selectable(keep.c_str(), !choice)) {
        choice.reset();
        changed = true;
    }
    report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, keep, !choice);
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const PageFontEntry& f = offered[i];
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(f.display.c_str(), choice == f.resource)) {
            choice = f.resource;
            changed = true;
        }
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, f.display, choice == f.resource);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

std::optional<std::filesystem::path> installed_font_list(Context& ctx,
                                                         const std::optional<std::vector<InstalledFont>>& fonts) {
    std::optional<std::filesystem::path> picked;
    const std::string closed(i18n::tr("Installed fonts…"));
    const bool open = ImGui::BeginCombo("##installed-document-font", closed.c_str());
    if (!open) report_widget(ctx, last_item_response(), WidgetRole::ComboBox, "installed-document-font");
    if (!open) return picked;
    if (!fonts) {
        text_label(ctx, i18n::tr("Finding document fonts…"));
    } else if (fonts->empty()) {
        text_label(ctx, i18n::tr("No openly licensed document fonts found. Load a font file."));
    } else {
        for (std::size_t i = 0; i < fonts->size(); ++i) {
            ImGui::PushID(static_cast<int>(i));
            if (action_button(ctx, (*fonts)[i].display, false).clicked) picked = (*fonts)[i].path;
            ImGui::PopID();
        }
    }
    ImGui::EndCombo();
    return picked;
}

// --- page scopes -------------------------------------------------------------------------------

void page_scope_choice(Context& ctx, PageScope& scope, std::uint64_t current_page, std::uint64_t page_count) {
    if (choice_button(ctx, i18n::tr("All"), scope.kind == PageScope::Kind::All)) scope = PageScope{};
    const std::string current = i18n::fill_placeholders(i18n::tr("Current page ({n})"),
                                                        {{"n", std::to_string(current_page + 1)}});
    if (choice_button(ctx, current, scope.kind == PageScope::Kind::Current))
        scope = PageScope{PageScope::Kind::Current, 1, 1};
    auto [from, to] = shown_scope_range(scope, page_count);
    if (choice_button(ctx, i18n::tr("From"), scope.kind == PageScope::Kind::Range))
        scope = PageScope{PageScope::Kind::Range, from, to};
    ImGui::SameLine();
    bool changed = drag_page(ctx, "scope-from", from, page_count);
    ImGui::SameLine();
    text_label(ctx, i18n::tr("to"));
    ImGui::SameLine();
    changed = drag_page(ctx, "scope-to", to, page_count) || changed;
    if (changed) scope = dragged_scope_range(from, to);
}

void range_row_of(Context& ctx, std::uint8_t& mode, std::uint64_t& from, std::uint64_t& to, std::uint64_t page_count) {
    if (choice_button(ctx, i18n::tr("From"), mode == 2)) mode = 2;
    const bool enabled = mode == 2;
    ImGui::SameLine();
    drag_page(ctx, "range-from", from, page_count, enabled);
    ImGui::SameLine();
    text_label(ctx, i18n::tr("to"));
    ImGui::SameLine();
    drag_page(ctx, "range-to", to, page_count, enabled);
    ImGui::SameLine();
    text_label(ctx, of_count(page_count));
}

void print_scope_row(Context& ctx, std::uint8_t& scope, std::string& pages, std::uint64_t page_count) {
    constexpr std::string_view kLabels[] = {"All", "Current page", "Pages"};
    for (std::uint8_t i = 0; i < 3; ++i) {
        if (i > 0) ImGui::SameLine();
        if (choice_button(ctx, i18n::tr(kLabels[i]), scope == i)) scope = i;
    }
    ImGui::SameLine();
    // Typing a range chooses "Pages".
    if (line_field(ctx, "print-pages", pages, 110, print_pages_hint(page_count))) scope = 2;
}

void choice_combo(Context& ctx, std::string_view salt, std::uint8_t& value, std::span<const Choice> choices,
                  float width) {
    std::string shown;
    for (const Choice& c : choices)
        if (c.value == value) shown = std::string(i18n::tr(c.label));
    const std::string id = "##" + std::string(salt);
    ImGui::SetNextItemWidth(width);
    const bool open = ImGui::BeginCombo(id.c_str(), shown.c_str());
    if (!open) report_widget(ctx, last_item_response(), WidgetRole::ComboBox, salt);
    if (!open) return;
    for (const Choice& c : choices) {
        const std::string label(i18n::tr(c.label));
        if (ImGui::Selectable(label.c_str(), c.value == value)) value = c.value;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, c.value == value);
    }
    ImGui::EndCombo();
}

void print_subset_row(Context& ctx, std::uint8_t& subset, bool& reverse) {
    static constexpr Choice kSubsets[] = {{0, i18n::tr_noop("All pages in range")},
                                          {1, i18n::tr_noop("Odd pages only")},
                                          {2, i18n::tr_noop("Even pages only")}};
    text_label(ctx, i18n::tr("More options:"));
    ImGui::SameLine();
    choice_combo(ctx, "subset", subset, kSubsets, 150);
    ImGui::SameLine();
    check(ctx, i18n::tr("Reverse pages"), reverse);
}

// --- print and protection options ------------------------------------------------------------

void duplex_choice(Context& ctx, bool enabled, std::uint8_t& duplex) {
    ImGui::BeginDisabled(!enabled);
    std::uint8_t value = duplex;
    choice_combo(ctx, "duplex", value, duplex_choices(), 160);
    if (enabled) duplex = value;
    ImGui::EndDisabled();
}

void encryption_scope(Context& ctx, std::uint8_t encryption, bool& encrypt_metadata) {
    if (radio_button(ctx, i18n::tr("All document contents"), encrypt_metadata)) encrypt_metadata = true;
    if (radio_button(ctx, i18n::tr("All document contents except metadata"), !encrypt_metadata,
              metadata_scope_choosable(encryption)))
        encrypt_metadata = false;
}

void access_options(Context& ctx, bool& allow_copy, bool& allow_screen_readers) {
    check(ctx, i18n::tr("Enable copying of text, images, and other content"), allow_copy);
    check(ctx, i18n::tr("Enable text access for screen reader devices for the visually impaired"),
          allow_screen_readers);
}

void certificate_chain(Context& ctx, std::span<const std::string> subjects, std::size_t& chosen) {
    for (const ChainRow& row : certificate_chain_rows(subjects.size())) {
        ImGui::PushID(static_cast<int>(row.certificate));
        if (row.indent > 0) space_x(row.indent);
        const std::string& subject = subjects[row.certificate];
        if (ImGui::Selectable(subject.c_str(), chosen == row.certificate)) chosen = row.certificate;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, subject, chosen == row.certificate);
        ImGui::PopID();
    }
}

void special_format_choice(Context& ctx, std::uint8_t& format) {
    for (const Choice& c : special_format_choices()) {
        const std::string label(i18n::tr(c.label));
        if (ImGui::Selectable(label.c_str(), format == c.value)) format = c.value;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, format == c.value);
    }
}

FigureSteps figure_navigation(Context& ctx, bool enabled) {
    FigureSteps steps;
    steps.previous = icon_button(ctx, "chevron-left", 24, false, i18n::tr("Previous figure"), enabled).clicked;
    ImGui::SameLine();
    steps.next = icon_button(ctx, "chevron-right", 24, false, i18n::tr("Next figure"), enabled).clicked;
    return steps;
}

bool remove_button(Context& ctx, bool enabled) { return action_button(ctx, i18n::tr("Remove"), false, enabled).clicked; }

// --- link destinations ------------------------------------------------------------------------

void link_page_field(Context& ctx, std::uint64_t& page, std::uint64_t page_count) {
    space_x(24);
    text_label(ctx, i18n::tr("Page"));
    ImGui::SameLine();
    page = clamp_link_page(page, page_count);
    drag_page(ctx, "link-page", page, page_count);
    ImGui::SameLine();
    text_label(ctx, of_count(std::max<std::uint64_t>(page_count, 1)));
}

void link_address_field(Context& ctx, std::string& address) {
    space_x(24);
    line_field(ctx, "link-address", address, 360, "https://example.com");
}

// --- space audit ----------------------------------------------------------------------------------

void audit_bytes_cell(Context& ctx, std::uint64_t bytes) { text_label(ctx, audit_bytes_text(bytes)); }
void audit_percent_cell(Context& ctx, double percent) { text_label(ctx, audit_percent_text(percent)); }

void audit_total_bytes_cell(Context& ctx, std::uint64_t bytes) {
    const std::string text = audit_bytes_text(bytes);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 extent = measure(ctx, semibold_font(13), text);
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), Vec2{at.x, at.y}, semibold_font(13),
               text_colour(ctx), text);
    report_widget(ctx, last_item_response(), WidgetRole::Label, text);
}

void audit_total_percent_cell(Context& ctx) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 extent = measure(ctx, semibold_font(13), "100.00%");
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), Vec2{at.x, at.y}, semibold_font(13),
               text_colour(ctx), "100.00%");
    report_widget(ctx, last_item_response(), WidgetRole::Label, "100.00%");
}

// --- find and redact -----------------------------------------------------------------------------

void find_text_field(Context& ctx, FindRedactFields& fields) {
    const bool enabled = fields.mode == FindMode::Single;
    line_field(ctx, "redact-text", fields.text, 380, i18n::tr("Text to find"), enabled);
    if (enabled && ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter))) fields.submit = true;
}

void find_options_row(Context& ctx, FindRedactFields& fields, bool enabled) {
    check(ctx, i18n::tr("Whole words only"), fields.whole_words, enabled);
    ImGui::SameLine();
    check(ctx, i18n::tr("Case-sensitive"), fields.case_sensitive, enabled);
}

void pattern_choice(Context& ctx, FindRedactFields& fields) {
    static constexpr Choice kPatterns[] = {{0, i18n::tr_noop("Phone Numbers")},
                                           {1, i18n::tr_noop("Email Addresses")},
                                           {2, i18n::tr_noop("Credit Cards")},
                                           {3, i18n::tr_noop("Social Security Numbers")},
                                           {4, i18n::tr_noop("Dates")}};
    ImGui::BeginDisabled(fields.mode != FindMode::Patterns);
    auto value = static_cast<std::uint8_t>(fields.pattern);
    choice_combo(ctx, "redact-pattern", value, kPatterns, 240);
    if (fields.mode == FindMode::Patterns) fields.pattern = static_cast<SearchPattern>(value);
    ImGui::EndDisabled();
}

void word_list_editor(Context& ctx, FindRedactFields& fields, std::size_t entries) {
    const bool enabled = fields.mode == FindMode::Multiple;
    ImGui::BeginDisabled(!enabled);
    ImGui::SetNextWindowSizeConstraints(ImVec2(64, 64), ImVec2(FLT_MAX, 120));
    ImGui::BeginChild("redact-words", ImVec2(0, 120), false);
    ImGui::InputTextMultiline("##redact-word-list", fields.word_list.data(), fields.word_list.capacity() + 1,
                              ImVec2(380, 0), ImGuiInputTextFlags_CallbackResize, resize_string_callback, &fields.word_list);
    report_text_field(ctx, ImGui::GetItemID(), enabled, fields.word_list, i18n::tr("One word or phrase per line"),
                      false);
    if (fields.word_list.empty()) {
        const ImVec2 min = ImGui::GetItemRectMin();
        const std::string_view hint = i18n::tr("One word or phrase per line");
        ImGui::GetWindowDrawList()->AddText(ImVec2(min.x + 4, min.y + 4),
                                            ImGui::GetColorU32(ImGuiCol_TextDisabled), hint.data(),
                                            hint.data() + hint.size());
    }
    ImGui::EndChild();
    if (action_button(ctx, i18n::tr("Import list…"), false, enabled).clicked) fields.import_requested = true;
    ImGui::SameLine();
    text_label(ctx, word_count_text(entries));
    ImGui::EndDisabled();
}

void hidden_info_row(Context& ctx, std::string_view category, bool present, bool& chosen) {
    check(ctx, i18n::tr(category), chosen, present);
}

// --- choice lists -----------------------------------------------------------------------------

void window_title_choice(Context& ctx, std::uint8_t& field) {
    text_label(ctx, i18n::tr("Show:"));
    ImGui::SameLine();
    if (choice_button(ctx, i18n::tr("File Name"), field == 0)) field = 0;
    ImGui::SameLine();
    if (choice_button(ctx, i18n::tr("Document Title"), field == 1)) field = 1;
}

void yes_no_choices(Context& ctx, bool& value) {
    const std::string yes(i18n::tr("Yes")), no(i18n::tr("No"));
    if (ImGui::Selectable(yes.c_str(), value)) value = true;
    report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, yes, value);
    if (ImGui::Selectable(no.c_str(), !value)) value = false;
    report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, no, !value);
}

void bulk_align_choices(Context& ctx, std::uint8_t& alignment) {
    for (const Choice& c : bulk_align_choices()) {
        const std::string label(i18n::tr(c.label));
        if (ImGui::Selectable(label.c_str(), alignment == c.value)) alignment = c.value;
        report_widget(ctx, last_item_response(), WidgetRole::SelectableLabel, label, alignment == c.value);
    }
}

void found_count_cell(Context& ctx, std::uint64_t count) {
    const std::string text = found_count_text(count);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(palette_or_light(ctx), Swatch::TextSecondary)));
    text_label(ctx, text);
    ImGui::PopStyleColor();
}

// --- small rows ---------------------------------------------------------------------------------

void fit_to_page_check(Context& ctx, bool allowed, bool& fit) { check(ctx, i18n::tr("Fit to page"), fit, allowed); }

Response enhance_page_button(Context& ctx, bool allowed) {
    return action_button(ctx, i18n::tr("Enhance page"), true, allowed);
}

bool delete_button(Context& ctx) { return action_button(ctx, i18n::tr("Delete"), false).clicked; }

void no_color_check(Context& ctx, std::optional<std::array<float, 3>>& colour) {
    bool none = !colour.has_value();
    ImGui::PushID("optional-colour");
    if (check(ctx, i18n::tr("No color"), none)) set_no_colour(colour, none);
    ImGui::SameLine();
    // The swatch opens the shared colour picker; a picked colour replaces the one shown.
    std::optional<RgbColour> shown;
    if (colour) shown = RgbColour{(*colour)[0], (*colour)[1], (*colour)[2]};
    if (const std::optional<RgbColour> picked = colour_picker_button(ctx, i18n::tr("Colour"), shown))
        colour = std::array<float, 3>{static_cast<float>((*picked)[0]), static_cast<float>((*picked)[1]),
                                      static_cast<float>((*picked)[2])};
    ImGui::PopID();
}

void list_row_actions(Context& ctx, std::size_t index, std::string_view text, std::optional<std::size_t>& delete_row,
                      std::optional<std::size_t>& move_up_row) {
    ImGui::PushID(static_cast<int>(index));
    const Response del = action_button(ctx, i18n::tr("Delete"), false);
    if (del.hovered) {
        const std::string hover = i18n::fill_placeholders(i18n::tr("Delete {o}"), {{"o", text}});
        ImGui::SetTooltip("%s", hover.c_str());
    }
    if (del.clicked) delete_row = index;
    if (index > 0) {
        ImGui::SameLine();
        if (action_button(ctx, i18n::tr("Up"), false).clicked) move_up_row = index;
    }
    ImGui::PopID();
}

void post_cancel_buttons(Context& ctx, std::uint8_t state, std::string_view text, Color32 accent, bool submit_pressed,
                         bool& post, bool& cancel) {
    const bool allowed = posting_allowed(state, text);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 14);
    ImGui::BeginDisabled(!allowed);
    ImGui::PushStyleColor(ImGuiCol_Button, to_toolkit_vec4(accent));
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1, 1, 1, 1));
    const std::string post_label(i18n::tr("Post"));
    const bool clicked = ImGui::Button(post_label.c_str());
    ImGui::PopStyleColor(2);
    ImGui::EndDisabled();
    report_widget(ctx, last_item_response(allowed), WidgetRole::Button, post_label);
    post = allowed && (clicked || submit_pressed);
    ImGui::SameLine();
    const std::string cancel_label(i18n::tr("Cancel"));
    cancel = ImGui::Button(cancel_label.c_str());
    report_widget(ctx, last_item_response(), WidgetRole::Button, cancel_label);
    ImGui::PopStyleVar();
}

void percent_label(Context& ctx, double fraction, Color32 colour) {
    const std::string text = percent_text(fraction);
    const FontId font{12, "medium"};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 extent = measure(ctx, font, text);
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ctx, ImGui::GetWindowDrawList(), Vec2{at.x, at.y}, font, seventy_percent(colour), text);
    report_widget(ctx, last_item_response(), WidgetRole::Label, text);
}

void cancel_link_button(Context& ctx, Color32 colour, bool& cancel) {
    const std::string_view text = i18n::tr("Cancel");
    const FontId font{12.5f, "medium"};
    const Vec2 extent = measure(ctx, font, text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    cancel = ImGui::InvisibleButton("##cancel-link", ImVec2(std::max(extent.x, 1.0f), std::max(extent.y, 1.0f)));
    paint_text(ctx, ImGui::GetWindowDrawList(), Vec2{at.x, at.y}, font, colour, text);
    report_widget(ctx, last_item_response(), WidgetRole::Button, text);
}

}  // namespace zantorel::gui
