#include "zantorel/gui/content/views.hpp"

#include <algorithm>
#include <array>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/page_layer.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/colour_picker.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/rich_text_field.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::content_ui {

namespace {

constexpr Color32 kAccent = Color32::rgb(20, 115, 230);
constexpr Color32 kRefusal = Color32::rgb(215, 55, 63);

ImU32 toolkit_colour(Color32 c, float alpha = 1) {
    return IM_COL32(c.r, c.g, c.b, static_cast<int>(static_cast<float>(c.a) * alpha));
}

// A text button whose look follows `selected`, with its hover text.
bool toggle_text_button(Context& ui, const char* id, const char* shown, bool selected, std::string_view tip,
                        bool italic_look) {
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const std::string label = std::string(shown) + "##" + id;
    const bool clicked = ImGui::Button(label.c_str(), ImVec2(26, 26));
    if (selected) ImGui::PopStyleColor();
    const WidgetId widget = static_cast<WidgetId>(ImGui::GetItemID());
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tip).c_str());
    describe_widget(ui, widget, [&] {
        WidgetDescription d;
        d.role = WidgetRole::Button;
        d.label = std::string(tip);
        d.selected = selected;
        return d;
    });
    (void)italic_look;
    return clicked;
}

void arrange_buttons(Context& ui, ImagePanelAnswer& answer) {
    if (action_button(ui, i18n::tr("Send to Back"), false).clicked) answer = {ImagePanelAnswer::Kind::Arrange, {}, true};
    ImGui::SameLine();
    if (action_button(ui, i18n::tr("Bring to Front"), false).clicked)
        answer = {ImagePanelAnswer::Kind::Arrange, {}, false};
}

void image_transform_buttons(Context& ui, engine::AddedImage& image, ImagePanelAnswer& answer) {
    constexpr float kSize = 28;
    const auto changed = [&](engine::AddedImage next) {
        image = next;
        answer = {ImagePanelAnswer::Kind::NewParameters, image, false};
    };
    if (icon_button(ui, "rotate-ccw", kSize, false, i18n::tr("Rotate counterclockwise")).clicked)
        changed(turned(image, true));
    ImGui::SameLine();
    if (icon_button(ui, "rotate-cw", kSize, false, i18n::tr("Rotate clockwise")).clicked) changed(turned(image, false));
    ImGui::SameLine();
    if (icon_button(ui, "flip-horizontal-2", kSize, false, i18n::tr("Flip horizontal")).clicked)
        changed(flipped(image, true));
    ImGui::SameLine();
    if (icon_button(ui, "flip-vertical-2", kSize, false, i18n::tr("Flip vertical")).clicked)
        changed(flipped(image, false));
    ImGui::SameLine();
    if (icon_button(ui, "replace", kSize, false, i18n::tr("Replace image")).clicked)
        answer = {ImagePanelAnswer::Kind::ReplaceImage, {}, false};
}

// The four crop fields; true when a change is committed in this frame: a drag let go,
// or a value typed or stepped without a drag.
bool crop_row(Context& ui, std::array<double, 4>& fields) {
    constexpr std::array<const char*, 4> kLabels{"L", "B", "R", "T"};
    bool committed = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        ImGui::TextUnformatted(kLabels[i]);
        ImGui::SameLine(0, 3);
        ImGui::SetNextItemWidth(46);
        const std::string id = std::string("##crop-") + kLabels[i];
        float value = static_cast<float>(fields[i]);
        const bool changed = ImGui::DragFloat(id.c_str(), &value, 0.5f, 0, 45, "%.0f%%", ImGuiSliderFlags_AlwaysClamp);
        const ImGuiID widget = ImGui::GetItemID();
        const bool dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0);
        if (changed) fields[i] = clamp_crop_field(value);
        if (ImGui::IsItemDeactivatedAfterEdit() || (changed && !dragging)) committed = true;
        describe_widget(ui, static_cast<WidgetId>(widget), [&] {
            WidgetDescription d;
            d.role = WidgetRole::TextField;
            d.label = std::string("Crop ") + kLabels[i];
            d.value = fields[i];
            d.text = std::to_string(static_cast<int>(fields[i]));
            return d;
        });
    }
    return committed;
}

void font_choice_row(Context& ui, engine::AddedText& text, std::string_view source_face) {
    ImGui::SetNextItemWidth(110);
    const std::string family(source_face.empty() ? edit::family_name(text.family) : source_face);
    if (ImGui::BeginCombo("##font-family", family.c_str())) {
        for (const edit::StandardFamily f :
             {edit::StandardFamily::Helvetica, edit::StandardFamily::Times, edit::StandardFamily::Courier}) {
            const std::string name(edit::family_name(f));
            if (ImGui::Selectable(name.c_str(), f == text.family)) text.family = f;
        }
        ImGui::EndCombo();
    }
    describe_widget(ui, static_cast<WidgetId>(ImGui::GetItemID()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::ComboBox;
        d.label = "font-family";
        d.text = family;
        return d;
    });
    ImGui::SameLine();
    ImGui::SetNextItemWidth(70);
    const std::string shown = size_label(text.size);
    if (ImGui::BeginCombo("##font-size", shown.c_str())) {
        for (const double size : kFontSizes) {
            const std::string entry = size_label(size);
            if (ImGui::Selectable(entry.c_str(), size == text.size)) text.size = size;
            report_widget(ui, last_item_response(), WidgetRole::SelectableLabel, entry, size == text.size);
        }
        ImGui::EndCombo();
    }
    describe_widget(ui, static_cast<WidgetId>(ImGui::GetItemID()), [&] {
        WidgetDescription d;
        d.role = WidgetRole::ComboBox;
        d.label = "font-size";
        d.text = shown;
        return d;
    });
}

void text_style_row(Context& ui, engine::AddedText& text) {
    if (toggle_text_button(ui, "bold", "B", text.bold, i18n::tr("Bold"), false)) text.bold = !text.bold;
    ImGui::SameLine();
    if (toggle_text_button(ui, "italic", "I", text.italic, i18n::tr("Italic"), true)) text.italic = !text.italic;
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    constexpr std::array<std::pair<const char*, std::string_view>, 4> kAlign{{{"align-left", "Align left"},
                                                                              {"align-center", "Centre"},
                                                                              {"align-right", "Align right"},
                                                                              {"align-justify", "Justify"}}};
    for (std::size_t i = 0; i < kAlign.size(); ++i) {
        ImGui::SameLine();
        if (icon_button(ui, kAlign[i].first, 26, text.align == i, i18n::tr(kAlign[i].second)).clicked)
            text.align = static_cast<std::uint8_t>(i);
    }
}

// The box's rectangle on screen, its zoom, and the page's placement.
struct BoxPlace {
    Rect rect;
    float zoom = 1;
};
std::optional<BoxPlace> box_place(const AddedTextDraft& box,
                                  std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                                  std::span<const canvas::PageGeometry> pages) {
    const auto on = std::ranges::find(drawn, static_cast<std::size_t>(box.page),
                                      &std::pair<std::size_t, canvas::DrawnPage>::first);
    if (on == drawn.end() || box.page >= pages.size() || !usable_rect(box.rect)) return std::nullopt;
    const Placement at = placement_of(on->second, pages[box.page]);
    const bool turned = at.rotation == 90 || at.rotation == 270;
    const float zoom = at.screen.width() / static_cast<float>(std::max(turned ? at.height : at.width, 1.0));
    return BoxPlace{pdf_rect_to_screen(at, box.rect), zoom};
}

std::uint8_t channel(double c) { return static_cast<std::uint8_t>(std::clamp(c, 0.0, 1.0) * 255); }

Color32 box_text_colour(const AddedTextDraft& box) {
    return Color32::rgb(channel(box.style.color[0]), channel(box.style.color[1]), channel(box.style.color[2]));
}

// A one-style label drawn glyph by glyph, so that characters above U+FFFF show too.
void plain_label(Context& ui, std::string_view text, Color32 tint) {
    const RichTextLayout layout = plain_rich_text_layout(ui, text, {"proportional", ImGui::GetFontSize(), tint, false});
    const Vec2 at = from_toolkit(ImGui::GetCursorScreenPos());
    ImGui::Dummy(to_toolkit(layout.bounds.max));
    const ImDrawList* painter = ImGui::GetWindowDrawList();
    draw_rich_text(ui, layout, at, {from_toolkit(painter->GetClipRectMin()), from_toolkit(painter->GetClipRectMax())});
}

}  // namespace

AddedPointer read_added_pointer(Context& ui, bool on_pages) {
    // Whether the primary press had become a drag by the last frame.
    const auto kDragSeen = static_cast<WidgetId>(ImHashStr("added-items-drag-seen"));
    const FrameInput& in = ui.input();
    const ImGuiIO& io = ImGui::GetIO();
    AddedPointer p;
    p.position = in.pointer.latest;
    p.press = in.pointer.press_origin.value_or(from_toolkit(io.MouseClickedPos[ImGuiMouseButton_Left]));
    p.on_pages = on_pages;
    p.down = in.pointer.is_down(PointerButton::Primary);
    const float slop = io.MouseDragThreshold;
    const bool moved = io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left] >= slop * slop;
    p.clicked = in.pointer.was_released(PointerButton::Primary) && !moved;
    p.double_clicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    p.secondary_clicked = in.pointer.was_released(PointerButton::Secondary) &&
                          io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Right] < slop * slop;
    p.drag_started = p.down && moved && !ui.memory().get<bool>(kDragSeen).value_or(false);
    ui.memory().insert(kDragSeen, p.down && moved);
    return p;
}

void paint_added_items(ImDrawList* painter, const AddedPaint& paint) {
    if (paint.hovered) {
        const Rect r = paint.hovered->expanded(1);
        painter->AddRect(to_toolkit(r.min), to_toolkit(r.max), toolkit_colour(kAccent, 0.7f), 0, 0, 1);
    }
    if (paint.selected) {
        const Rect r = paint.selected->expanded(1);
        painter->AddRect(to_toolkit(r.min - Vec2{0.75f, 0.75f}), to_toolkit(r.max + Vec2{0.75f, 0.75f}),
                         toolkit_colour(kAccent), 0, 0, 1.5f);
        for (const Vec2 c : corners(*paint.selected)) {
            painter->AddCircleFilled(to_toolkit(c), 3.5f, IM_COL32_WHITE);
            painter->AddCircle(to_toolkit(c), 3.5f, toolkit_colour(kAccent), 0, 1.5f);
        }
    }
}

void paint_added_items_over_pages(const Rect& clip, const AddedPaint& paint) {
    if (!paint.selected && !paint.hovered) return;
    ImDrawList* painter = page_layer_painter();
    painter->PushClipRect(to_toolkit(clip.min - Vec2{6, 6}), to_toolkit(clip.max + Vec2{6, 6}), true);
    paint_added_items(painter, paint);
    painter->PopClipRect();
}

bool keyboard_free() { return ImGui::GetActiveID() == 0 && !ImGui::GetIO().WantTextInput; }

TextBoxOutcome show_text_box(Context& ui, engine::DocId doc, edits::TypedInput& input,
                             std::span<const std::pair<std::size_t, canvas::DrawnPage>> drawn,
                             std::span<const canvas::PageGeometry> pages,
                             std::span<const engine::ListedAddedItem> items, bool hold) {
    TextBoxOutcome out;
    if (!input.added_text) return out;
    AddedTextDraft& box = *input.added_text;
    const std::optional<BoxPlace> place = box_place(box, drawn, pages);
    if (!place) return out;
    out.open = true;
    const std::string area = "added-text##" + std::to_string(doc.value);
    ImGui::SetNextWindowPos(to_toolkit(place->rect.min));
    if (box.focus_request) ImGui::SetNextWindowFocus();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4, 4));
    ImGui::Begin(area.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize);
    const float font_size = std::max(place->zoom * static_cast<float>(box.style.size), 8.0f);
    const RichTextStyle style{"proportional", font_size, box_text_colour(box), false};
    const Vec2 inset = from_toolkit(ImGui::GetStyle().FramePadding);
    const RichTextLayouter layouter = [&](std::string_view text, float) {
        return plain_rich_text_layout(ui, text, style, inset);
    };
    RichFieldOptions options;
    options.width = std::max(place->rect.width(), 60.0f);
    options.min_height = rich_text_line_height(ui, style) + inset.y * 2;
    options.caret = style.colour;
    options.take_focus = std::exchange(box.focus_request, false);
    options.caret_to_end = true;
    options.hint = i18n::tr("Type text");
    options.hint_colour = Color32{style.colour.r, style.colour.g, style.colour.b, 110};
    // The field's backdrop goes under its text once the field knows its size.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const RichFieldResponse field = rich_text_field(ui, "added-text-edit", box.text, layouter, options);
    painter->ChannelsSetCurrent(0);
    painter->AddRectFilled(to_toolkit(field.rect.min), to_toolkit(field.rect.max), IM_COL32(255, 255, 255, 235),
                           ImGui::GetStyle().FrameRounding);
    painter->ChannelsMerge();
    const bool escape = field.escape;
    const bool lost_focus = field.lost_focus;
    // The ✓ and ✕ in a small frame under the field.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(2, 2));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 6);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 2));
    // The frame's margin stays inside the box's area, which starts at the field's left edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 3);
    const ImVec2 frame_min = ImGui::GetCursorScreenPos();
    const bool done = icon_button(ui, "check", 24, false, i18n::tr("Done adding text")).clicked;
    ImGui::SameLine();
    const bool discard = icon_button(ui, "x", 24, false, i18n::tr("Discard this text (Esc)")).clicked;
    const ImVec2 frame_max = ImGui::GetItemRectMax();
    ImGui::PopStyleVar(4);
    ImGui::GetWindowDrawList()->AddRect(ImVec2(frame_min.x - 2, frame_min.y - 2), ImVec2(frame_max.x + 2, frame_max.y + 2),
                                        IM_COL32(140, 140, 150, 255), 6, 0, 1);
    ImGui::Dummy(ImVec2(1, 2));  // the area reaches below the frame's margin
    const std::optional<char32_t> undrawable = edits::undrawable_char(box);
    if (undrawable) plain_label(ui, edits::undrawable_text_message(*undrawable), kRefusal);
    ImGui::End();
    ImGui::PopStyleVar(2);

    const std::optional<Vec2> pointer = ui.input().pointer.latest;
    const bool over_buttons = pointer && Rect{from_toolkit(frame_min) - Vec2{2, 2}, from_toolkit(frame_max) + Vec2{2, 2}}
                                             .contains(*pointer);
    out.done_pressed = done;
    if (discard || escape) {
        input.added_text.reset();
        return out;
    }
    const bool finish = done || (lost_focus && !over_buttons && !hold);
    if (!finish) return out;
    if (undrawable) {
        box.error = true;
        box.focus_request = true;
        return out;
    }
    out.edit = finish_text_box(box, input.added, items);
    input.added_text.reset();
    return out;
}

ImagePanelAnswer image_panel(Context& ui, const ThemePalette& palette, const engine::AddedImage& image) {
    ImagePanelAnswer answer;
    engine::AddedImage working = image;
    ImGui::PushID("image-panel");
    hint_text(ui, "Edit image");
    arrange_buttons(ui, answer);
    image_transform_buttons(ui, working, answer);
    const std::string label(i18n::tr("Crop (% trimmed from each side)"));
    wrapped_label(label, colour(palette, Swatch::TextSecondary));
    std::array<double, 4> fields = crop_fields(image);
    if (crop_row(ui, fields))
        if (const std::optional<engine::AddedImage> cropped = committed_crop(image, fields))
            answer = {ImagePanelAnswer::Kind::NewParameters, *cropped, false};
    ImGui::PopID();
    return answer;
}

std::optional<engine::AddedText> text_format_panel(Context& ui, const ThemePalette& palette,
                                                   const engine::AddedText& text, std::string_view source_face) {
    engine::AddedText edited = text;
    ImGui::PushID("text-format-panel");
    hint_text(ui, "Format text");
    font_choice_row(ui, edited, source_face);
    text_style_row(ui, edited);
    if (const std::optional<RgbColour> picked = colour_picker_button(ui, i18n::tr("Text colour"), edited.color))
        edited.color = *picked;
    wrapped_label(i18n::tr("Thai and Arabic use regular fallback fonts when available."),
                  colour(palette, Swatch::TextMuted));
    ImGui::PopID();
    return format_answer(text, edited);
}

namespace {

// The text wrapped word by word at the right edge of the available width, with the
// check icon drawn wherever it holds the check mark (a sign the interface faces lack).
void wrapped_label_with_check_icon(Context& ui, std::string_view text, Color32 tint) {
    constexpr std::string_view kMark = "\u2713";
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(tint));
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    const float space = ImGui::CalcTextSize(" ").x;
    const float icon = ImGui::GetTextLineHeight();
    bool first = true;
    const auto place = [&](float width) {
        if (!first) {
            ImGui::SameLine(0, space);
            if (ImGui::GetCursorPosX() + width > right) ImGui::NewLine();
        }
        first = false;
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        // A word is drawn in pieces around its marks, without space between them.
        bool joined = false;
        while (!word.empty()) {
            const std::size_t mark = word.find(kMark);
            const std::string_view piece = word.substr(0, mark);
            if (!piece.empty()) {
                if (joined) ImGui::SameLine(0, 0);
                else place(ImGui::CalcTextSize(piece.data(), piece.data() + piece.size()).x);
                ImGui::TextUnformatted(piece.data(), piece.data() + piece.size());
                joined = true;
            }
            if (mark == std::string_view::npos) break;
            if (joined) ImGui::SameLine(0, 0);
            else place(icon);
            icon_image(ui, "check", icon, tint);
            joined = true;
            word.remove_prefix(mark + kMark.size());
        }
    }
    ImGui::PopStyleColor();
}

}  // namespace

void text_box_hint(Context& ui, const ThemePalette& palette) {
    wrapped_label_with_check_icon(ui,
                                  i18n::tr("Click on the page to add text; each click starts a new box, and ✓ finishes. "
                                           "Drag items to move them, drag a corner to resize, double-click text to "
                                           "edit it."),
                                  colour(palette, Swatch::TextMuted));
    ImGui::Dummy(ImVec2(0, 4));
}

}  // namespace zantorel::gui::content_ui
