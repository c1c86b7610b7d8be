#include "zantorel/gui/comments/views.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::comments {

namespace {

using T = CommentTool;

constexpr Color32 kBlue = Color32::rgb(20, 115, 230);
constexpr Color32 kHoverBlue{14, 81, 161, 179};
constexpr float kComposerWidth = 260;
constexpr float kItem = 32;

ImVec2 im(Vec2 v) { return to_toolkit(v); }

void stroke_outside(ImDrawList* painter, const Rect& r, Color32 colour, float width, float rounding) {
    const Rect out = r.expanded(width / 2);
    painter->AddRect(im(out.min), im(out.max), to_toolkit(colour), rounding, 0, width);
}

void paint_preview(ImDrawList* painter, const PreviewPaint& p) {
    const ImU32 colour = to_toolkit(p.colour);
    for (const std::vector<Vec2>& path : p.paths) {
        if (path.size() == 1) {
            painter->AddCircleFilled(im(path[0]), p.width / 2, colour);
            continue;
        }
        std::vector<ImVec2> points;
        for (Vec2 v : path) points.push_back(im(v));
        painter->AddPolyline(points.data(), static_cast<int>(points.size()), colour, 0, p.width);
    }
    if (p.box) painter->AddRect(im(p.box->min), im(p.box->max), colour, 0, 0, p.width);
    if (p.ellipse) {
        const Rect& e = *p.ellipse;
        const ImVec2 centre((e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2);
        const float rx = e.width() / 2, ry = e.height() / 2;
        constexpr int kSegments = 48;
        std::vector<ImVec2> ring;
        for (int i = 0; i < kSegments; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / kSegments;
            ring.emplace_back(centre.x + rx * std::cos(a), centre.y + ry * std::sin(a));
        }
        painter->AddPolyline(ring.data(), kSegments, colour, ImDrawFlags_Closed, p.width);
    }
    if (p.close_marker) painter->AddCircle(im(*p.close_marker), 5.0f, to_toolkit(kBlue), 24, 1);
}

void heading(Context& ui, std::string_view english) {
    const std::string_view text = i18n::tr(english);
    ImFont* font = ui.font_for({12, "semibold"});
    if (font) ImGui::PushFont(font);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (font) ImGui::PopFont();
}

settings::CommentStyle& style_entry(settings::CommentStyles& styles, T tool) {
    for (auto& [t, style] : styles)
        if (t == tool) return style;
    styles.emplace_back(tool, settings::CommentStyle{});
    return styles.back().second;
}

// A 32 × 32 button with something painted in it; clicked or not.
Response paint_button(Context& ui, const char* id, std::string_view tip) {
    const Response r = allocate(ui, {kItem, kItem}, Sense::Click, scoped_id(id));
    if (r.hovered) {
        ImGui::GetWindowDrawList()->AddRectFilled(im(r.rect.min), im(r.rect.max), ImGui::GetColorU32(ImGuiCol_ButtonHovered), 6);
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(tip.data(), tip.data() + tip.size());
        ImGui::EndTooltip();
    }
    report_widget(ui, r, WidgetRole::Button, tip);
    return r;
}

// A popup of the panel at least 180 points wide; asked only while it is open, since a
// size constraint left unused would shape whichever window begins next.
void at_least_180_wide(const char* popup) {
    if (ImGui::IsPopupOpen(popup)) ImGui::SetNextWindowSizeConstraints(ImVec2(180, 0), ImVec2(FLT_MAX, FLT_MAX));
}

Color32 opaque(const RgbColour& c) {
    auto b = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return Color32::rgb(b(c[0]), b(c[1]), b(c[2]));
}

}  // namespace

void draw_comment_overlays(ImDrawList* painter, const PageContext& page, std::optional<Vec2> pointer,
                           const TabComments& comments, const std::optional<engine::Edit>& pending) {
    const OverlayPaint paint = comment_overlays(page, pointer, comments, pending);
    for (const Rect& r : paint.hover) stroke_outside(painter, r, kHoverBlue, 1, 2);
    for (const Rect& r : paint.selected) stroke_outside(painter, r, kBlue, 1, 0);
    for (Vec2 h : paint.handles) {
        painter->AddCircleFilled(im(h), 4.5f, IM_COL32_WHITE, 16);
        painter->AddCircle(im(h), 4.5f, to_toolkit(kBlue), 16, 1);
    }
    if (const std::optional<PreviewPaint> strokes = landing_strokes_preview(page, comments))
        paint_preview(painter, *strokes);
    if (const std::optional<PreviewPaint> preview = gesture_preview(page, pointer, comments))
        paint_preview(painter, *preview);
}

std::optional<engine::Edit> comment_composer(Context& ui, TabComments& comments, const ComposerPages& pages,
                                             const settings::CommentStyles& styles, std::string_view author) {
    if (!comments.composer) return std::nullopt;
    ComposerRequest& request = *comments.composer;
    const auto drawn = std::ranges::find_if(pages.drawn, [&](const auto& d) { return d.first == request.page; });
    if (drawn == pages.drawn.end() || request.page >= pages.geometry.size()) return std::nullopt;
    const Vec2 at = pdf_to_screen(drawn->second, pages.geometry[request.page], request.point);
    const ThemePalette palette = palette_or_light(ui);
    const std::string name = "##comment-composer-" + std::to_string(pages.tab_id);
    ImGui::SetNextWindowPos(ImVec2(at.x + 12, at.y));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_AlwaysAutoResize;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 12));
    ImGui::Begin(name.c_str(), nullptr, flags);
    ImGui::PopStyleVar(2);
    const Color32 muted = palette.colours[9];
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const Vec2 author_size = measure(ui, {13, "semibold"}, author);
    paint_text(ui, ImGui::GetWindowDrawList(), {top.x, top.y}, {13, "semibold"}, palette.colours[7], author);
    const std::string_view title = i18n::tr(composer_title(request.kind));
    paint_text(ui, ImGui::GetWindowDrawList(), {top.x + author_size.x + 8, top.y + 1.5f}, {11.5f, "proportional"}, muted,
               title);
    ImGui::Dummy(ImVec2(kComposerWidth, author_size.y));
    ImGui::Dummy(ImVec2(0, 6));
    // The field asks for the keyboard until it has it: another field taking it in the
    // frame the composer opened would leave the typing without a place.
    if (request.focus_request) ImGui::SetKeyboardFocusHere();
    std::string buffer = request.text;
    buffer.resize(std::max<std::size_t>(buffer.size() * 2 + 64, 1024), '\0');
    const std::string hint(i18n::tr(composer_hint(request.kind)));
    ImGui::InputTextMultiline("##composer-text", buffer.data(), buffer.size(),
                              ImVec2(kComposerWidth, ImGui::GetTextLineHeight() * 3 + 8));
    request.text = buffer.c_str();
    const bool field_focused = ImGui::IsItemActive();
    if (field_focused) request.focus_request = false;
    report_text_field(ui, ImGui::GetItemID(), true, request.text, hint, false);
    if (request.text.empty()) {
        const ImVec2 min = ImGui::GetItemRectMin();
        paint_text(ui, ImGui::GetWindowDrawList(), {min.x + 4, min.y + 3}, {12, "proportional"}, muted, hint);
    }
    ImGui::Dummy(ImVec2(0, 8));
    FrameInput& in = ui.input();
    const bool submit = can_post(request) && consume_key(in, Modifiers::make_command(), Key::Enter);
    const bool escape = (field_focused || ui.focused() == 0) && key_pressed(in, Key::Escape);
    const float row = action_button_width(ui, i18n::tr("Post")) + action_button_width(ui, i18n::tr("Cancel")) + 8;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, kComposerWidth - row));
    bool post = false, cancel = false;
    post_cancel_buttons(ui, static_cast<std::uint8_t>(request.kind), request.text, palette.colours[14], submit, post,
                        cancel);
    ImGui::End();
    if (cancel || escape) {
        comments.composer.reset();
        return std::nullopt;
    }
    if (!post) return std::nullopt;
    return post_composer(comments, pages.comments, styles, author);
}

MenuOutcome comment_context_menu(Context& ui, TabComments& comments, std::span<const CommentEntry> list,
                                 std::string_view author, bool can_annotate) {
    MenuOutcome out;
    const CommentEntry* selected = comments.selection ? find_comment(list, *comments.selection) : nullptr;
    for (const MenuRow& row : comment_menu_rows(selected, list, can_annotate, comments.context_point.has_value())) {
        if (!row.item) {
            ImGui::Separator();
            continue;
        }
        const std::string label(i18n::tr(row.label));
        if (*row.item == MenuItem::SetStatus) {
            const bool open = ImGui::BeginMenu(label.c_str(), row.enabled);
            report_widget(ui, last_item_response(row.enabled), WidgetRole::Button, label);
            if (open) {
                for (annot::ReviewState state : kStatusOrder) {
                    const std::string word(i18n::tr(status_label(state)));
                    const bool chosen = ImGui::MenuItem(word.c_str());
                    report_widget(ui, last_item_response(), WidgetRole::Button, word);
                    if (chosen && selected) {
                        out.edit = status_edit(*selected, state, author);
                        ImGui::CloseCurrentPopup();
                    }
                }
                ImGui::EndMenu();
            }
            continue;
        }
        if (*row.item == MenuItem::Colour) {
            const bool open = ImGui::BeginMenu(label.c_str(), row.enabled);
            report_widget(ui, last_item_response(row.enabled), WidgetRole::Button, label);
            if (open) {
                std::optional<RgbColour> current;
                if (selected && selected->colour) current = RgbColour{(*selected->colour)[0], (*selected->colour)[1], (*selected->colour)[2]};
                if (const std::optional<RgbColour> picked = custom_colour_picker(ui, current); picked && selected) {
                    out.edit = colour_edit(*selected, *picked);
                    ImGui::CloseCurrentPopup();
                }
                ImGui::EndMenu();
            }
            continue;
        }
        const bool chosen = ImGui::MenuItem(label.c_str(), nullptr, false, row.enabled);
        report_widget(ui, last_item_response(row.enabled), WidgetRole::Button, label);
        if (!chosen) continue;
        choose_menu_item(*row.item, selected, list, author, comments, out);
        ImGui::CloseCurrentPopup();
    }
    return out;
}

bool tool_has_fill(T tool) { return tool == T::Square || tool == T::Circle || tool == T::Polygon || tool == T::Cloud; }

bool tool_has_width(T tool) {
    return tool == T::Ink || tool == T::Line || tool == T::Arrow || tool == T::Square || tool == T::Circle ||
           tool == T::Polygon || tool == T::Polyline || tool == T::Cloud || tool == T::Eraser;
}

double opacity_from_percent(double percent) {
    const double value = percent / 100;
    return std::isfinite(value) ? std::clamp(value, 0.1, 1.0) : 1.0;
}

double clamped_width(double width) { return std::isfinite(width) ? std::clamp(width, 0.5, 12.0) : 1.0; }

std::optional<RgbColour> comment_style_panel(Context& ui, T tool, settings::CommentStyles& styles, bool& keep) {
    settings::CommentStyle& style = style_entry(styles, tool);
    std::optional<RgbColour> picked;
    ImGui::PushID("comment-style");
    const std::string keep_tip(i18n::tr(keep ? "Keep tool selected: on" : "Keep tool selected"));
    if (icon_button(ui, "pin", kItem, keep, keep_tip).clicked) keep = !keep;

    ImGui::SameLine();
    const std::string colour_tip(i18n::tr("Colour"));
    const Response colour = paint_button(ui, "colour", colour_tip);
    {
        const ImVec2 c((colour.rect.min.x + colour.rect.max.x) / 2, (colour.rect.min.y + colour.rect.max.y) / 2);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddCircleFilled(c, 9, to_toolkit(opaque(style.color)), 24);
        painter->AddCircle(c, 9, to_toolkit(Color32{0, 0, 0, 50}), 24, 1);
    }
    if (colour.clicked) ImGui::OpenPopup("colour-popup");
    if (ImGui::BeginPopup("colour-popup")) {
        if (const std::optional<RgbColour> chosen = custom_colour_picker(ui, style.color)) {
            style.color = *chosen;
            picked = chosen;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    if (tool_has_fill(tool)) {
        ImGui::SameLine();
        const std::string tip(i18n::tr(style.fill ? "Fill colour" : "Fill colour: none"));
        const Response fill = paint_button(ui, "fill", tip);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        const ImVec2 c((fill.rect.min.x + fill.rect.max.x) / 2, (fill.rect.min.y + fill.rect.max.y) / 2);
        const ImVec2 a(c.x - 8, c.y - 8), b(c.x + 8, c.y + 8);
        if (style.fill)
            painter->AddRectFilled(a, b, to_toolkit(opaque(*style.fill)), 2);
        else
            painter->AddLine(ImVec2(a.x, b.y), ImVec2(b.x, a.y), to_toolkit(Color32::rgb(211, 47, 47)), 1.5f);
        painter->AddRect(a, b, to_toolkit(Color32{0, 0, 0, 90}), 2, 0, 1);
        if (fill.hovered)
            painter->AddRect(im(fill.rect.expanded(-2).min), im(fill.rect.expanded(-2).max), to_toolkit(Color32{0, 0, 0, 40}), 6, 0, 1);
        if (fill.clicked) ImGui::OpenPopup("fill-popup");
        if (ImGui::BeginPopup("fill-popup")) {
            heading(ui, "Fill colour");
            ImGui::PushID("fill-picker");
            const std::string none(i18n::tr("No fill"));
            if (ImGui::Selectable(none.c_str(), !style.fill, 0, ImGui::CalcTextSize(none.c_str()))) {
                style.fill.reset();
                ImGui::CloseCurrentPopup();
            }
            if (const std::optional<RgbColour> chosen = custom_colour_picker(ui, style.fill)) {
                if (std::ranges::all_of(*chosen, [](double v) { return std::isfinite(v); })) {
                    RgbColour clamped = *chosen;
                    for (double& v : clamped) v = std::clamp(v, 0.0, 1.0);
                    style.fill = clamped;
                }
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
            ImGui::EndPopup();
        }
    }

    ImGui::SameLine();
    const std::string opacity_tip(i18n::tr("Opacity"));
    if (icon_button(ui, "blend", kItem, false, opacity_tip).clicked) ImGui::OpenPopup("opacity-popup");
    at_least_180_wide("opacity-popup");
    if (ImGui::BeginPopup("opacity-popup")) {
        heading(ui, "Opacity");
        int percent = static_cast<int>(std::lround(style.opacity * 100));
        if (ImGui::SliderInt("##opacity", &percent, 10, 100, "%d %%")) {
            percent = (percent + 2) / 5 * 5;
            style.opacity = opacity_from_percent(percent);
        }
        ImGui::EndPopup();
    }

    if (tool_has_width(tool)) {
        ImGui::SameLine();
        const std::string width_tip(i18n::tr("Line thickness"));
        if (icon_button(ui, "sliders-horizontal", kItem, false, width_tip).clicked) ImGui::OpenPopup("width-popup");
        at_least_180_wide("width-popup");
        if (ImGui::BeginPopup("width-popup")) {
            heading(ui, "Line thickness");
            float width = static_cast<float>(style.width);
            if (ImGui::SliderFloat("##width", &width, 0.5f, 12.0f, "%.1f pt"))
                style.width = clamped_width(std::round(width * 2) / 2);
            ImGui::EndPopup();
        }
    }
    ImGui::PopID();
    return picked;
}

}  // namespace zantorel::gui::comments
