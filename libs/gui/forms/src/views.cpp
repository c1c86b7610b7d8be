#include "zantorel/gui/forms/views.hpp"

#include <algorithm>
#include <cfloat>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "zantorel/gui/forms/calendar.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::forms_ui {

namespace {

using ::zantorel::forms::FieldFlag;
using engine::FieldKind;

constexpr Color32 kFocusBlue = Color32::rgb(20, 115, 230);
constexpr Color32 kHoverBlue{16, 92, 184, 204};  // (20, 115, 230) at 80 %
constexpr Color32 kValueFill = Color32::rgb(255, 255, 244);
constexpr Color32 kValueBorder = Color32::rgb(180, 180, 180);
constexpr Color32 kBlack = Color32::rgb(0, 0, 0);
constexpr float kPopupGap = 2;
constexpr float kChoiceWidth = 160;
constexpr float kChoiceListHeight = 260;
constexpr ImGuiWindowFlags kFloating = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;

std::string window_id(std::string_view name, engine::DocId doc) {
    return std::string(name) + "##" + std::to_string(doc.value);
}

ImFont* font_at(Context& ui, float size, const char* family = "proportional") {
    ImFont* font = ui.font_for({size, family});
    return font ? font : ImGui::GetFont();
}

const FormField* find_field(std::span<const FormField> fields, std::string_view name) {
    const auto found = std::ranges::find(fields, name, &FormField::name);
    return found == fields.end() ? nullptr : &*found;
}

const DrawnPage* drawn_page(std::span<const std::pair<std::size_t, DrawnPage>> drawn, std::size_t page) {
    const auto found = std::ranges::find(drawn, page, &std::pair<std::size_t, DrawnPage>::first);
    return found == drawn.end() ? nullptr : &found->second;
}

bool clicked_outside(const FrameInput& in, std::initializer_list<std::optional<Rect>> areas) {
    if (!in.pointer.was_released(PointerButton::Primary) || in.pointer.dragging) return false;
    const std::optional<Vec2> at = in.pointer.press_origin ? in.pointer.press_origin : in.pointer.latest;
    if (!at) return false;
    return std::ranges::none_of(areas, [&](const std::optional<Rect>& r) { return r && r->contains(*at); });
}

std::optional<Rect> stored_rect(const std::optional<std::array<float, 4>>& r) {
    if (!r) return std::nullopt;
    return Rect{{(*r)[0], (*r)[1]}, {(*r)[2], (*r)[3]}};
}

std::array<float, 4> last_window_rect() {
    const ImVec2 at = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    return {at.x, at.y, at.x + size.x, at.y + size.y};
}

// ---------------------------------------------------------------------------
// The painted field states

// The layer the values and outlines are painted on: above the pages, below the
// floating bars and every popup.
ImDrawList* states_painter(const FormFrame& frame) {
    const Rect& clip = frame.clip;
    ImGui::SetNextWindowPos(to_toolkit(clip.min));
    ImGui::SetNextWindowSize(ImVec2(std::max(clip.width(), 1.0f), std::max(clip.height(), 1.0f)));
    ImGui::Begin(window_id("form-states", frame.doc).c_str(), nullptr,
                 kFloating | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImGui::End();
    return painter;
}

// "✔" when the font has it; the faces without it get the mark drawn as two strokes.
void paint_check_mark(ImDrawList* painter, ImFont* font, const Rect& r) {
    const float size = std::clamp(r.height() * 0.75f, 8.0f, 32.0f);
    const Vec2 centre = (r.min + r.max) * 0.5f;
    if (font->FindGlyphNoFallback(0x2714)) {
        const char* mark = "\u2714";
        const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, mark);
        painter->AddText(font, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), to_toolkit(kBlack), mark);
        return;
    }
    const float h = size / 2;
    const ImVec2 points[] = {{centre.x - h * 0.8f, centre.y}, {centre.x - h * 0.25f, centre.y + h * 0.6f},
                             {centre.x + h * 0.85f, centre.y - h * 0.7f}};
    painter->AddPolyline(points, 3, to_toolkit(kBlack), ImDrawFlags_None, std::max(1.5f, size / 7));
}

// The room above a single line of text `size` high centred in a box `height` high: a pixel at least.
float single_line_margin(float height, float size) { return std::max(1.0f, (height - size) / 2); }

void paint_text_value(ImDrawList* painter, Context& ui, const FormField& field, const Rect& r, float size) {
    if (field.value.empty() || field.value.front().empty()) return;
    const std::string shown =
        field.has_flag(FieldFlag::Password) ? masked_text(field.value.front()) : field.value.front();
    ImFont* font = font_at(ui, size);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, shown.c_str());
    float x = r.min.x + 3;
    if (field.quadding == 1) x = (r.min.x + r.max.x - extent.x) / 2;
    if (field.quadding == 2) x = r.max.x - 3 - extent.x;
    // A single line sits in the middle of its box, as in the field's saved appearance and
    // in its editor; the lines of a multi-line field start at its top.
    const float y = field.has_flag(FieldFlag::Multiline) ? r.min.y + 1 : r.min.y + single_line_margin(r.height(), size);
    painter->PushClipRect(to_toolkit(r.min), to_toolkit(r.max), true);
    painter->AddText(font, size, ImVec2(x, y), to_toolkit(kBlack), shown.c_str());
    painter->PopClipRect();
}

void paint_value(ImDrawList* painter, Context& ui, const FormField& field, std::size_t widget, const Rect& r,
                 float scale) {
    if (field.kind == FieldKind::PushButton || field.kind == FieldKind::Signature) return;
    painter->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(kValueFill), 1);
    painter->AddRect(to_toolkit(r.min + Vec2{0.5f, 0.5f}), to_toolkit(r.max - Vec2{0.5f, 0.5f}),
                     to_toolkit(kValueBorder), 1, 0, 1);
    const std::optional<std::string> first =
        field.value.empty() ? std::nullopt : std::optional<std::string>(field.value.front());
    switch (field.kind) {
        case FieldKind::CheckBox:
            if (first && !first->empty() && *first != "Off") paint_check_mark(painter, font_at(ui, 13), r);
            break;
        case FieldKind::Radio:
            if (widget < field.widgets.size() && field.widgets[widget].on_state == first) {
                const float radius = std::clamp(std::min(r.width(), r.height()) * 0.25f, 2.0f, 16.0f);
                painter->AddCircleFilled(to_toolkit((r.min + r.max) * 0.5f), radius, to_toolkit(kBlack));
            }
            break;
        default: {
            const double height = widget < field.widgets.size() ? field.widgets[widget].rect.height() : 0;
            paint_text_value(painter, ui, field, r, field_font_size(field.default_appearance, height, scale));
            break;
        }
    }
}

bool hover_outlined(const FormField& field) {
    return !field.is_read_only() && field.kind != FieldKind::PushButton && field.kind != FieldKind::Signature;
}

// ---------------------------------------------------------------------------
// The text box

struct BoxReport {
    bool escape = false;
    std::optional<bool> tab_forward;
    bool commit = false;
};

int limit_characters(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    const std::size_t limit = *static_cast<const std::size_t*>(data->UserData);
    const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    const std::string_view kept = first_characters(text, limit);
    if (kept.size() < text.size())
        data->DeleteChars(static_cast<int>(kept.size()), static_cast<int>(text.size() - kept.size()));
    return 0;
}

// The toolkit keeps its own copy of the text being typed; a masked field's goes when
// its editor does.
void wipe_toolkit_text(ImGuiID id) {
    ImGuiInputTextState* state = ImGui::GetInputTextState(id);
    if (!state) return;
    std::fill(state->TextW.begin(), state->TextW.end(), ImWchar{0});
    std::fill(state->TextA.begin(), state->TextA.end(), '\0');
    std::fill(state->InitialTextA.begin(), state->InitialTextA.end(), '\0');
}

BoxReport field_text_box(Context& ui, engine::DocId doc, edits::FieldEditor& editor, const Rect& rect,
                         const FormField& field, float font_size, bool multiline) {
    BoxReport report;
    FrameInput& in = ui.input();
    const bool password = field.has_flag(FieldFlag::Password);
    ImGui::SetNextWindowPos(to_toolkit(rect.min));
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width(), 8.0f), std::max(rect.height(), 6.0f)));
    if (editor.focus_request) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 1));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, to_toolkit(kValueFill));
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(kBlack));
    ImGui::Begin(window_id("form-editor", doc).c_str(), nullptr,
                 (kFloating & ~ImGuiWindowFlags_NoFocusOnAppearing) | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoScrollWithMouse);
    ImFont* font = font_at(ui, font_size);
    ImGui::PushFont(font);
    ImGui::SetWindowFontScale(font_size / std::max(font->FontSize, 1.0f));
    const std::string label = "##" + window_id("form-field", doc) + "-" + editor.name + "-" + std::to_string(editor.widget);
    const ImGuiID id = ImGui::GetID(label.c_str());
    const bool was_active = ImGui::GetActiveID() == id;
    if (was_active && key_pressed(in, Key::Escape)) {
        report.escape = true;
    } else if (was_active && key_pressed(in, Key::Tab)) {
        report.tab_forward = !in.modifiers.shift;
        consume_key(in, {}, Key::Tab);
    }
    ImGuiInputTextFlags flags = 0;
    if (password) flags |= ImGuiInputTextFlags_Password;
    std::size_t limit = field.max_len.value_or(0);
    if (field.max_len) flags |= ImGuiInputTextFlags_CallbackEdit;
    if (editor.focus_request) {
        if (editor.select_all) flags |= ImGuiInputTextFlags_AutoSelectAll;
        ImGui::SetKeyboardFocusHere();
        editor.focus_request = false;
        editor.select_all = false;
    }
    const std::string before = editor.text;
    if (multiline) {
        ImGui::InputTextMultiline(label.c_str(), &editor.text, ImVec2(rect.width(), rect.height()), flags,
                                  field.max_len ? limit_characters : nullptr, &limit);
    } else {
        // The line's frame fills the field's whole height, so that a click anywhere in the
        // field lands in it, with the text in the middle where the field shows it.
        const float line_padding = single_line_margin(rect.height(), ImGui::GetFontSize());
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, line_padding));
        ImGui::SetNextItemWidth(rect.width());
        ImGui::InputText(label.c_str(), &editor.text, flags, field.max_len ? limit_characters : nullptr, &limit);
        ImGui::PopStyleVar();
    }
    if (editor.text != before) editor.users_text = true;
    report_text_field(ui, static_cast<WidgetId>(id), true, editor.text, {}, password);
    const bool deactivated = ImGui::IsItemDeactivated();
    const bool active = ImGui::IsItemActive();
    ImGui::PopFont();
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(5);
    if (report.escape || report.tab_forward) return report;
    const std::optional<Rect> picker = stored_rect(editor.picker_rect);
    const bool in_picker = picker && in.pointer.latest && picker->contains(*in.pointer.latest);
    if (deactivated && !(multiline && key_pressed(in, Key::Enter)) && !in_picker) report.commit = true;
    // A click beside the box after the calendar took the focus ends the editing too.
    if (!active && !deactivated && clicked_outside(in, {rect, picker})) report.commit = true;
    if (password && (report.commit || report.escape)) wipe_toolkit_text(id);
    return report;
}

// ---------------------------------------------------------------------------
// The choice popup

struct PopupReport {
    std::optional<engine::Edit> edit;  // an option of a single choice was clicked
    bool escape = false;
    std::optional<bool> tab_forward;
    bool commit = false;
};

PopupReport choice_popup(Context& ui, engine::DocId doc, edits::FieldEditor& editor, const Rect& rect,
                         const FormField& field) {
    PopupReport report;
    FrameInput& in = ui.input();
    const bool multi = multi_select_list(field);
    const ThemePalette palette = palette_or_light(ui);
    const float width = std::max(rect.width(), kChoiceWidth);
    ImGui::SetNextWindowPos(ImVec2(rect.min.x, rect.max.y + kPopupGap));
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(FLT_MAX, FLT_MAX));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    ImGui::Begin(window_id("form-choices", doc).c_str(), nullptr, kFloating | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit(colour(palette, Swatch::TextMuted)));
    ImGui::TextUnformatted(field.name.c_str());
    ImGui::PopStyleColor();
    report_widget(ui, last_item_response(), WidgetRole::Label, field.name);
    const std::size_t n = field.options.size();
    const float row = multi ? ImGui::GetFrameHeightWithSpacing() : ImGui::GetTextLineHeightWithSpacing();
    const float list_height = std::min(kChoiceListHeight, row * static_cast<float>(n) + 2);
    ImGui::BeginChild("options", ImVec2(width - ImGui::GetStyle().WindowPadding.x * 2, list_height));
    const std::optional<std::string> first =
        field.value.empty() ? std::nullopt : std::optional<std::string>(field.value.front());
    // Long option lists draw only their visible rows.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(n), row);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const ::zantorel::forms::FieldOption& option = field.options[static_cast<std::size_t>(i)];
            const std::string& shown = option.label.empty() ? option.export_value : option.label;
            const std::string label = shown + "##option-" + std::to_string(i);
            if (multi) {
                std::vector<std::string>& chosen = editor.selection;
                bool on = std::ranges::find(chosen, option.export_value) != chosen.end();
                if (themed_checkbox(ui, label.c_str(), on)) {
                    if (on)
                        chosen.push_back(option.export_value);
                    else
                        std::erase(chosen, option.export_value);
                }
                report_widget(ui, last_item_response(), WidgetRole::Checkbox, shown, on);
            } else {
                const bool selected = first == option.export_value;
                if (ImGui::Selectable(label.c_str(), selected))
                    report.edit = engine::edits::FillField{field.name, engine::FieldValue::Choice{{option.export_value}}};
                report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, shown, selected);
            }
        }
    }
    ImGui::EndChild();
    if (multi) {
        const std::string done(i18n::tr("Done"));
        if (ImGui::Button(done.c_str())) report.commit = true;
        report_widget(ui, last_item_response(), WidgetRole::Button, done);
    }
    const std::array<float, 4> shown_at = last_window_rect();
    ImGui::End();
    ImGui::PopStyleColor();
    if (report.edit || report.commit) return report;
    const Rect popup{{shown_at[0], shown_at[1]}, {shown_at[2], shown_at[3]}};
    if (consume_key(in, {}, Key::Escape))
        report.escape = true;
    else if (key_pressed(in, Key::Tab)) {
        report.tab_forward = !in.modifiers.shift;
        consume_key(in, {}, Key::Tab);
    } else if (clicked_outside(in, {popup, rect}))
        report.commit = true;
    return report;
}

// ---------------------------------------------------------------------------
// The calendar

// "‹" or "›": moves the shown month to `target` when there is one.
bool month_step_button(Context& ui, const char* label, std::string_view tooltip, std::optional<YearMonth> target,
                       YearMonth& shown) {
    bool stepped = false;
    ImGui::BeginDisabled(!target);
    if (ImGui::SmallButton(label) && target) {
        shown = *target;
        stepped = true;
    }
    const std::string tip(i18n::tr(tooltip));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
    report_widget(ui, last_item_response(bool(target)), WidgetRole::Button, tip);
    ImGui::EndDisabled();
    return stepped;
}

bool calendar_header(Context& ui, YearMonth& shown) {
    const YearMonth before = shown;
    month_step_button(ui, "\u2039##previous-month", "Previous month", previous_month(before), shown);
    ImGui::SameLine();
    const std::string title = month_title(before);
    ImGui::PushFont(font_at(ui, 13, "semibold"));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(title.c_str());
    ImGui::PopFont();
    report_widget(ui, last_item_response(), WidgetRole::Label, title);
    ImGui::SameLine();
    month_step_button(ui, "\u203a##next-month", "Next month", next_month(before), shown);
    return shown != before;
}

std::optional<unsigned> calendar_grid(Context& ui, engine::DocId doc, YearMonth shown,
                                      const std::optional<engine::Today>& current, const engine::Today& today) {
    static constexpr std::array<std::string_view, 7> kWeekdays{"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    const ImVec2 cell(26, ImGui::GetTextLineHeight() + 4);
    std::optional<unsigned> picked;
    ImGui::PushID(window_id("date-grid", doc).c_str());
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 2));
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < kWeekdays.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string_view name = i18n::tr_ctx("calendar weekday", kWeekdays[i]);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::Dummy(cell);
        const ImVec2 extent = ImGui::CalcTextSize(name.data(), name.data() + name.size());
        painter->AddText(ImVec2(at.x + (cell.x - extent.x) / 2, at.y + (cell.y - extent.y) / 2),
                         ImGui::GetColorU32(ImGuiCol_TextDisabled), name.data(), name.data() + name.size());
    }
    const MonthGrid grid = month_grid(shown);
    const unsigned cells = grid.rows * 7;
    ImFont* strong = font_at(ui, 13, "semibold");
    for (unsigned c = 0; c < cells; ++c) {
        if (c % 7 != 0) ImGui::SameLine();
        if (c < grid.leading || c >= grid.leading + grid.days) {
            ImGui::Dummy(cell);
            continue;
        }
        const unsigned day = c - grid.leading + 1;
        const bool selected = current && current->year == shown.year && current->month == shown.month &&
                              current->day == day;
        const bool is_today = today.year == shown.year && today.month == shown.month && today.day == day;
        const std::string label = std::to_string(day);
        if (is_today) ImGui::PushFont(strong);
        if (ImGui::Selectable((label + "##day").c_str(), selected, 0, cell)) picked = day;
        if (is_today) ImGui::PopFont();
        const std::string tip = day_tooltip(shown, day);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tip.c_str());
        report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, tip, selected);
    }
    ImGui::PopStyleVar(2);
    ImGui::PopID();
    return picked;
}

}  // namespace

TileAnswer handle_field_click(Context& ui, const FormFrame& frame, std::size_t page, const DrawnPage& drawn,
                              edits::TypedInput& input) {
    TileAnswer answer;
    if (!frame.input_allowed) return answer;
    const FrameInput& in = ui.input();
    const std::optional<Vec2> at = in.pointer.latest;
    if (!at || !frame.pointer_on_pages) return answer;
    const std::optional<WidgetHit> hit = widget_at(frame.fields, page, frame.pages, drawn, *at);
    if (!hit) return answer;
    const FormField& field = frame.fields[hit->field];
    request_pointer_shape(field_pointer(field, frame.filling_allowed));
    const std::optional<Vec2> origin = in.pointer.press_origin;
    const bool clicked = in.pointer.was_released(PointerButton::Primary) && !in.pointer.dragging &&
                         (!origin || drawn.rect.contains(*origin)) && frame.pointer_free;
    if (clicked) {
        answer.click = click_field(field, hit->widget, frame.filling_allowed, frame.fields, input);
        answer.taken = true;
        return answer;
    }
    answer.taken = in.pointer.is_down(PointerButton::Primary);
    return answer;
}

void paint_field_states(Context& ui, const FormFrame& frame, std::size_t page, const DrawnPage& drawn,
                        const edits::TypedInput& input, const ChangedFieldMarks& marks) {
    ImDrawList* painter = nullptr;
    const float scale = view_scale(drawn);
    const std::optional<Vec2> pointer = ui.input().pointer.latest;
    for (const FormField& field : frame.fields) {
        const bool edited_field = input.field_editor && input.field_editor->name == field.name;
        const auto waiting = frame.pending ? frame.pending->find(field.name) : PendingValues::const_iterator{};
        const bool pending = frame.pending && waiting != frame.pending->end();
        const bool changed = pending || marks.contains({field.name, page});
        for (std::size_t w = 0; w < field.widgets.size(); ++w) {
            const std::optional<Rect> r = widget_on_page(field, w, page, frame.pages, drawn);
            if (!r) continue;
            const bool hovered = pointer && r->contains(*pointer) && hover_outlined(field) && frame.pointer_on_pages;
            const bool edited = edited_field && input.field_editor->widget == w;
            if (!edited && !changed && !hovered) continue;
            if (!painter) painter = states_painter(frame);
            if (edited) {
                const Rect outline = r->expanded(2);
                painter->AddRect(to_toolkit(outline.min), to_toolkit(outline.max), to_toolkit(kFocusBlue), 2, 0, 2);
                continue;
            }
            if (pending) {
                FormField shown = field;
                shown.value = waiting->second;
                paint_value(painter, ui, shown, w, *r, scale);
            } else if (changed) {
                paint_value(painter, ui, field, w, *r, scale);
            }
            if (hovered) {
                const Rect outline = r->expanded(0.5f);
                painter->AddRect(to_toolkit(outline.min), to_toolkit(outline.max), to_toolkit(kHoverBlue), 1, 0, 1);
            }
        }
    }
}

std::optional<std::string> date_picker(Context& ui, engine::DocId doc, edits::FieldEditor& editor, const Rect& field,
                                       std::string_view picture, const engine::Today& today) {
    YearMonth shown = month_to_show(editor, picture, today);
    const std::optional<engine::Today> current = typed_date(editor, picture);
    ImGui::SetNextWindowPos(ImVec2(field.min.x, field.max.y + kPopupGap));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
    ImGui::Begin(window_id("date-picker", doc).c_str(), nullptr, kFloating | ImGuiWindowFlags_AlwaysAutoResize);
    calendar_header(ui, shown);
    const std::optional<unsigned> day = calendar_grid(ui, doc, shown, current, today);
    editor.month_shown = shown;
    editor.picker_rect = last_window_rect();
    ImGui::End();
    ImGui::PopStyleColor();
    if (!day) return std::nullopt;
    return picked_date_text(shown, *day, picture);
}

EditorAnswer form_editor_overlay(Context& ui, const FormFrame& frame, edits::TypedInput& input,
                                 std::span<const std::pair<std::size_t, DrawnPage>> drawn, const engine::Today& today) {
    EditorAnswer out;
    if (!input.field_editor) return out;
    edits::FieldEditor& editor = *input.field_editor;
    const FormField* field = find_field(frame.fields, editor.name);
    if (!field) {
        drop_field_editor(input, frame.fields);
        return out;
    }
    if (editor.widget >= field->widgets.size() || !field->widgets[editor.widget].page) return out;
    const std::size_t page = *field->widgets[editor.widget].page;
    const DrawnPage* on = drawn_page(drawn, page);
    if (!on) return out;
    const std::optional<Rect> rect = widget_on_page(*field, editor.widget, page, frame.pages, *on);
    if (!rect) return out;
    bool escape = false, commit = false;
    std::optional<bool> tab_forward;
    switch (field->kind) {
        case FieldKind::Combo:
        case FieldKind::List: {
            PopupReport popup = choice_popup(ui, frame.doc, editor, *rect, *field);
            if (popup.edit) {
                drop_field_editor(input, frame.fields);
                input.queued_edit = edits::QueuedEdit{std::move(*popup.edit), {}, {}, {}};
                return out;
            }
            escape = popup.escape;
            tab_forward = popup.tab_forward;
            commit = popup.commit;
            break;
        }
        case FieldKind::Text: {
            const float size = field_font_size(field->default_appearance, field->widgets[editor.widget].rect.height(),
                                               view_scale(*on));
            const bool multiline = field->has_flag(FieldFlag::Multiline);
            const BoxReport box = field_text_box(ui, frame.doc, editor, *rect, *field, size, multiline);
            escape = box.escape;
            tab_forward = box.tab_forward;
            commit = box.commit;
            if (const std::optional<std::string> picture = date_picture(*field); picture && input.field_editor) {
                if (std::optional<std::string> picked = date_picker(ui, frame.doc, editor, *rect, *picture, today)) {
                    editor.text = std::move(*picked);
                    editor.users_text = true;
                    commit_field_editor(input, frame.fields);
                    return out;
                }
            }
            break;
        }
        default: drop_field_editor(input, frame.fields); return out;
    }
    if (escape) {
        drop_field_editor(input, frame.fields);
        return out;
    }
    if (tab_forward) {
        const std::optional<TabStop> next = next_tab_stop(frame.fields, editor, *tab_forward);
        commit_field_editor(input, frame.fields);
        if (!next) return out;
        edits::FieldEditor moved = edits::field_editor_for(frame.fields[next->field], next->widget);
        moved.select_all = true;
        input.field_editor = std::move(moved);
        if (!drawn_page(drawn, next->page)) out.go_to_page = next->page;
        return out;
    }
    if (commit) commit_field_editor(input, frame.fields);
    return out;
}

}  // namespace zantorel::gui::forms_ui
