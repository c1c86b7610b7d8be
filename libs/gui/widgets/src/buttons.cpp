#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/labels.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/logo.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

namespace {

const FontId button_font{12.5f, "medium"};
constexpr Color32 white = Color32::rgb(255, 255, 255);
constexpr Color32 black = Color32::rgb(0, 0, 0);

ImDrawList* draw_list() { return ImGui::GetWindowDrawList(); }

void fill_rect(ImDrawList* list, Rect r, Color32 c, float radius, ImDrawFlags flags = 0) {
    if (c.a == 0) return;
    list->AddRectFilled(to_toolkit(r.min), to_toolkit(r.max), to_toolkit(c), radius, flags);
}

// A 1-point outline inside the rectangle.
void outline_rect(ImDrawList* list, Rect r, Color32 c, float radius) {
    if (c.a == 0) return;
    const Rect inner = r.expanded(-0.5f);
    list->AddRect(to_toolkit(inner.min), to_toolkit(inner.max), to_toolkit(c), std::max(0.0f, radius - 0.5f), 0, 1);
}

Color32 dimmed(Color32 c, bool enabled) { return enabled ? c : c.scaled_alpha(0.45f); }

struct ButtonColours {
    Color32 fill;
    Color32 outline;
    Color32 label;
};

// The fills of the push buttons for hover h and press p.
ButtonColours push_button_colours(const ThemePalette& p, bool primary, ChromeProgress progress) {
    if (primary) {
        const Color32 accent = colour(p, Swatch::Accent);
        return {mix(mix(accent, colour(p, Swatch::AccentText), progress.hover), mix(accent, black, 0.22f), progress.press),
                Color32{}, white};
    }
    return {mix(mix(colour(p, Swatch::Surface), colour(p, Swatch::Hover), progress.hover), colour(p, Swatch::Pressed),
                progress.press),
            colour(p, Swatch::Border), colour(p, Swatch::Text)};
}

// Paints `text` clipped to `clip` (within the current clip rectangle).
void paint_clipped(Context& ctx, ImDrawList* list, Rect clip, Vec2 pos, const FontId& font, Color32 colour,
                   std::string_view text) {
    list->PushClipRect(to_toolkit(clip.min), to_toolkit(clip.max), true);
    paint_text(ctx, list, pos, font, colour, text);
    list->PopClipRect();
}

std::string palette_shortcut_text() {
    const engine::Command* command = engine::find_command("view.palette");
    if (!command || !command->shortcut) return {};
    // "Ctrl+K" with the key names in the interface language.
    std::string out;
    const std::string label = command->shortcut->label();
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = label.find('+', start);
        const std::string_view piece = std::string_view(label).substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        out += i18n::tr_key(piece);
        if (plus == std::string::npos) break;
        out += '+';
        start = plus + 1;
    }
    return out;
}

const FontId placeholder_font{13, "proportional"};
const FontId shortcut_font{11.5f, "proportional"};

// What the texts of a palette search field measure to, kept while its texts, width and
// fonts stay the same (the field is drawn in every frame).
struct SearchFieldTexts {
    std::string placeholder;
    std::string shortcut;
    float width = -1;
    std::array<const ImFont*, 2> fonts{};
    std::array<float, 2> font_sizes{};
    std::array<int, 2> font_glyphs{};
    Vec2 shortcut_size;
    std::optional<std::string> shown;  // the placeholder fitted to the room left
    float shown_height = 0;
};

const SearchFieldTexts& search_field_texts(Context& ctx, std::string_view placeholder, std::string_view shortcut,
                                           float width) {
    thread_local SearchFieldTexts t;
    const std::array<const ImFont*, 2> fonts{ctx.font_for(placeholder_font), ctx.font_for(shortcut_font)};
    std::array<float, 2> sizes{};
    std::array<int, 2> glyphs{};
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i]) sizes[i] = fonts[i]->FontSize, glyphs[i] = fonts[i]->Glyphs.Size;
    if (t.placeholder == placeholder && t.shortcut == shortcut && t.width == width && t.fonts == fonts &&
        t.font_sizes == sizes && t.font_glyphs == glyphs)
        return t;
    t.placeholder = placeholder;
    t.shortcut = shortcut;
    t.width = width;
    t.fonts = fonts;
    t.font_sizes = sizes;
    t.font_glyphs = glyphs;
    t.shortcut_size = measure(ctx, shortcut_font, shortcut);
    const float sx = width - 12 - t.shortcut_size.x;
    const float tx1 = std::max(sx - 10, 0.0f);
    const float tx0 = std::min(34.0f, tx1);
    t.shown = elide_to_width(ctx, placeholder_font, placeholder, tx1 - tx0);
    t.shown_height = t.shown ? measure(ctx, placeholder_font, *t.shown).y : 0;
    return t;
}

// A pill-shaped button of `size`: allocated, reported and, when visible, its fill and
// outline painted; `label` is the colour of what goes on it.
struct PillButton {
    Response response;
    ChromeProgress progress;
    Color32 label;
};

PillButton pill_button(Context& ctx, Vec2 size, WidgetId id, std::string_view label, bool primary, bool enabled) {
    PillButton b{allocate(ctx, size, Sense::Click, id, enabled), {}, {}};
    report_widget(ctx, b.response, WidgetRole::Button, label);
    b.progress = animate_chrome_button(ctx, b.response);
    if (b.response.visible) {
        const ButtonColours c = push_button_colours(palette_or_light(ctx), primary, b.progress);
        ImDrawList* list = draw_list();
        fill_rect(list, b.response.rect, dimmed(c.fill, enabled), size.y / 2);
        outline_rect(list, b.response.rect, dimmed(c.outline, enabled), size.y / 2);
        b.label = dimmed(c.label, enabled);
    }
    hand_cursor_on_hover(b.response);
    return b;
}

}  // namespace

float action_button_width(Context& ctx, std::string_view label) { return measure(ctx, button_font, label).x + 26; }

Response action_button(Context& ctx, std::string_view label, bool primary, bool enabled) {
    const Vec2 text = measure(ctx, button_font, label);
    const PillButton b = pill_button(ctx, {action_button_width(ctx, label), 28}, scoped_id("action-button", label), label, primary, enabled);
    const Rect& rect = b.response.rect;
    if (b.response.visible) {
        const Vec2 centre{(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2 + b.progress.press};
        paint_text(ctx, draw_list(), {centre.x - text.x / 2, centre.y - text.y / 2}, button_font, b.label, label);
    }
    return b.response;
}

Response icon_action_button(Context& ctx, std::string_view icon, std::string_view label, bool primary, bool enabled) {
    const Vec2 text = measure(ctx, button_font, label);
    const PillButton b =
        pill_button(ctx, {text.x + 46, 30}, scoped_id("icon-action-button", label), label, primary, enabled);
    const Rect& rect = b.response.rect;
    if (b.response.visible) {
        ImDrawList* list = draw_list();
        const Vec2 box{rect.min.x + 12, rect.min.y + 7 + b.progress.press};
        paint_icon(ctx, list, {box, box + Vec2{16, 16}}, icon, 15, b.label);
        const float cy = (rect.min.y + rect.max.y) / 2 + b.progress.press;
        paint_text(ctx, list, {rect.min.x + 34, cy - text.y / 2}, button_font, b.label, label);
    }
    return b.response;
}

Response icon_label_button(Context& ctx, std::string_view icon, std::string_view label, float height) {
    const FontId font{13, "medium"};
    const ThemePalette p = palette_or_light(ctx);
    const Vec2 text = measure(ctx, font, label);
    const WidgetId id = scoped_id("icon-label-button", label);
    Response r = allocate(ctx, {text.x + 38, height}, Sense::Click, id);
    report_widget(ctx, r, WidgetRole::Button, label);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    if (r.visible) {
        ImDrawList* list = draw_list();
        paint_chrome_fill(ctx, list, progress, r.rect, control_radius, false);
        const Vec2 box{r.rect.min.x + 6, r.rect.min.y + progress.press + (height - 18) / 2};
        paint_icon(ctx, list, {box, box + Vec2{18, 18}}, icon, 17, colour(p, Swatch::Icon));
        const float cy = (r.rect.min.y + r.rect.max.y) / 2 + progress.press;
        paint_text(ctx, list, {r.rect.min.x + 30, cy - text.y / 2}, font, colour(p, Swatch::Text), label);
    }
    hand_cursor_on_hover(r);
    return r;
}

SplitResponse split_button(Context& ctx, std::string_view icon, std::string_view label, std::string_view menu_label) {
    const ThemePalette p = palette_or_light(ctx);
    const Vec2 text = measure(ctx, button_font, label);
    // The pill itself only takes its place: the two parts sense the pointer.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect bb(pos, ImVec2(pos.x + text.x + 46 + 28, pos.y + 30));
    ImGui::ItemSize(bb);
    const bool visible = ImGui::ItemAdd(bb, 0);
    const Rect outer = rect_from_toolkit(bb.Min, bb.Max);
    const Rect main_rect{outer.min, {outer.max.x - 28, outer.max.y}};
    const Rect menu_rect{{outer.max.x - 28, outer.min.y}, outer.max};
    SplitResponse out;
    out.main = interact(ctx, main_rect, Sense::Click, scoped_id("split-pill", label));
    out.menu = interact(ctx, menu_rect, Sense::Click, scoped_id("split-pill-more", label));
    out.main.visible = out.menu.visible = visible;
    report_widget(ctx, out.main, WidgetRole::Button, label);
    report_widget(ctx, out.menu, WidgetRole::Button, menu_label);
    const ChromeProgress main_progress = animate_chrome_button(ctx, out.main);
    const ChromeProgress menu_progress = animate_chrome_button(ctx, out.menu);
    if (visible) {
        ImDrawList* list = draw_list();
        fill_rect(list, outer, colour(p, Swatch::Surface), 15);
        outline_rect(list, outer, colour(p, Swatch::Border), 15);
        auto overlay = [&](const Rect& part, ChromeProgress progress, ImDrawFlags corners) {
            const Color32 c = mix(mix(Color32{}, colour(p, Swatch::Hover), progress.hover), colour(p, Swatch::Pressed),
                                  progress.press);
            fill_rect(list, part.expanded(-1.2f), c, 15, corners);
        };
        overlay(main_rect, main_progress, ImDrawFlags_RoundCornersLeft);
        overlay(menu_rect, menu_progress, ImDrawFlags_RoundCornersRight);
        const float divider_x = outer.max.x - 28;
        list->AddLine(ImVec2(divider_x, outer.min.y + 7), ImVec2(divider_x, outer.max.y - 7),
                      to_toolkit(colour(p, Swatch::TextSecondary)), 1);
        const Vec2 box{outer.min.x + 12, outer.min.y + 7 + main_progress.press};
        paint_icon(ctx, list, {box, box + Vec2{16, 16}}, icon, 15, colour(p, Swatch::Text));
        const float cy = (outer.min.y + outer.max.y) / 2;
        paint_text(ctx, list, {outer.min.x + 34, cy + main_progress.press - text.y / 2}, button_font,
                   colour(p, Swatch::Text), label);
        const Vec2 chevron{outer.max.x - 14, cy + menu_progress.press};
        paint_icon(ctx, list, {chevron - Vec2{7, 7}, chevron + Vec2{7, 7}}, "chevron-down", 13, colour(p, Swatch::Text));
    }
    hand_cursor_on_hover(out.main);
    hand_cursor_on_hover(out.menu);
    tooltip_on_hover(ctx, out.main, label);
    tooltip_on_hover(ctx, out.menu, menu_label);
    return out;
}

Response palette_search_field(Context& ctx, std::string_view placeholder, float width) {
    // The shortcut's text changes only with the language.
    thread_local const i18n::Language* language = nullptr;
    thread_local std::string shortcut;
    if (const i18n::Language& current = i18n::current_language(); language != &current) {
        shortcut = palette_shortcut_text();
        language = &current;
    }
    return palette_search_field(ctx, placeholder, width, shortcut);
}

Response palette_search_field(Context& ctx, std::string_view placeholder, float width, std::string_view shortcut) {
    const ThemePalette p = palette_or_light(ctx);
    const WidgetId id = scoped_id("palette-search-field", placeholder);
    Response r = allocate(ctx, {std::max(width, 0.0f), 32}, Sense::Click, id);
    report_widget(ctx, r, WidgetRole::Button, placeholder);
    const ChromeProgress progress = animate_chrome_button(ctx, r);
    bool cut = false;
    if (r.visible) {
        ImDrawList* list = draw_list();
        const SearchFieldTexts& texts = search_field_texts(ctx, placeholder, shortcut, r.rect.width());
        cut = !texts.shown || *texts.shown != placeholder;
        const Color32 fill = mix(mix(colour(p, Swatch::Field), colour(p, Swatch::Hover), progress.hover),
                                 colour(p, Swatch::Pressed), progress.press);
        fill_rect(list, r.rect, fill, 16);
        outline_rect(list, r.rect, mix(colour(p, Swatch::Border), colour(p, Swatch::TextSecondary), 0.35f * progress.hover), 16);
        const Vec2 box{r.rect.min.x + 10, r.rect.min.y + 8};
        paint_icon(ctx, list, {box, box + Vec2{16, 16}}, "search", 15, colour(p, Swatch::TextSecondary));
        const float sx = r.rect.max.x - 12 - texts.shortcut_size.x;
        const float tx1 = std::max(sx - 10, r.rect.min.x);
        const float tx0 = std::min(r.rect.min.x + 34, tx1);
        const float cy = (r.rect.min.y + r.rect.max.y) / 2;
        if (texts.shown)
            paint_clipped(ctx, list, {{tx0, r.rect.min.y}, {tx1, r.rect.max.y}}, {tx0, cy - texts.shown_height / 2},
                          placeholder_font, colour(p, Swatch::TextMuted), *texts.shown);
        paint_clipped(ctx, list, r.rect, {sx, cy - texts.shortcut_size.y / 2}, shortcut_font,
                      colour(p, Swatch::TextMuted), shortcut);
    }
    text_cursor_on_hover(r);
    if (cut) tooltip_on_hover(ctx, r, placeholder);
    return r;
}

Rect paint_text_in_row(Context& ctx, float x, float y, std::string_view text, const FontId& font, Color32 colour,
                       float width) {
    const std::optional<std::string> shown = elide_to_width(ctx, font, text, width);
    if (!shown) return {{x, y}, {x, y}};
    const Vec2 size = measure(ctx, font, *shown);
    const Rect row{{x, y - 14}, {x + std::max(width, 0.0f), y + 14}};
    ImDrawList* list = draw_list();
    list->PushClipRect(to_toolkit(row.min), to_toolkit(row.max), true);  // intersected with the current clip
    const Vec2 pos{x, y - size.y / 2};
    paint_text(ctx, list, pos, font, colour, *shown);
    list->PopClipRect();
    return {pos, pos + size};
}

void hint_text(Context& ctx, std::string_view text) {
    const FontId font{10.5f, "proportional"};
    ImGui::Dummy(ImVec2(0, 10));
    const std::string_view shown = i18n::tr(text);
    const Response r = allocate(ctx, measure(ctx, font, shown), Sense::Hover, scoped_id("hint-text", shown));
    report_widget(ctx, r, WidgetRole::Label, shown);
    if (r.visible) paint_text(ctx, draw_list(), r.rect.min, font, colour(palette_or_light(ctx), Swatch::TextMuted), shown);
    ImGui::Dummy(ImVec2(0, 2));
}

void section_heading(Context& ctx, std::string_view text) {
    const FontId font{10.5f, "semibold"};
    constexpr float letter_spacing = 0.6f;
    ImGui::Dummy(ImVec2(0, 10));
    const std::string_view shown = i18n::tr(text);
    ctx.note_text(shown);
    ImFont* f = ctx.font_for(font);
    if (!f) f = ImGui::GetFont();
    const float scale = font.size / f->FontSize;
    const std::u32string chars = base::decode_utf8(shown);
    float width = 0;
    for (char32_t c : chars)
        width += f->GetCharAdvance(c <= 0xFFFF ? static_cast<ImWchar>(c) : static_cast<ImWchar>(0xFFFD)) * scale + letter_spacing;
    if (!chars.empty()) width -= letter_spacing;
    Response r = allocate(ctx, {std::max(width, 0.0f), font.size}, Sense::Hover, scoped_id("section-heading", shown));
    report_widget(ctx, r, WidgetRole::Label, shown);
    if (r.visible) {
        const ImU32 c = to_toolkit(colour(palette_or_light(ctx), Swatch::TextMuted));
        ImDrawList* list = draw_list();
        float x = r.rect.min.x;
        for (char32_t ch : chars) {
            // Characters above U+FFFF are drawn as the replacement glyph (16-bit characters).
            const ImWchar w = ch <= 0xFFFF ? static_cast<ImWchar>(ch) : static_cast<ImWchar>(0xFFFD);
            f->RenderChar(list, font.size, ImVec2(x, r.rect.min.y), c, w);
            x += f->GetCharAdvance(w) * scale + letter_spacing;
        }
    }
    ImGui::Dummy(ImVec2(0, 2));
}

DialogStyle::DialogStyle(Context& ctx) {
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit_vec4(colour(p, Swatch::Border)));
    ImGui::PushStyleColor(ImGuiCol_FrameBg, to_toolkit_vec4(colour(p, Swatch::Hover)));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_toolkit_vec4(colour(p, Swatch::Hover)));
    ImGui::PushStyleColor(ImGuiCol_Button, to_toolkit_vec4(colour(p, Swatch::Field)));
    ImGui::PushStyleColor(ImGuiCol_NavHighlight, to_toolkit_vec4(colour(p, Swatch::Accent)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_GrabRounding, 4.0f);
    // Controls at least 30 points high: the frame's padding around a line of text.
    const float pad = std::max(0.0f, (30.0f - ImGui::GetFontSize()) / 2);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad));
}

DialogStyle::~DialogStyle() {
    ImGui::PopStyleVar(4);
    ImGui::PopStyleColor(5);
}

Response brand_logo(Context& ctx, float max_height) {
    const Vec2 size = brand_logo_points(max_height, ImGui::GetContentRegionAvail().x).value_or(Vec2{0, 0});
    Response r = allocate(ctx, size, Sense::Hover, scoped_id("brand-logo"));
    report_widget(ctx, r, WidgetRole::Other, "PDF Ostrel - from Varnell");
    if (r.visible && size.x > 0) paint_logo(ctx, draw_list(), r.rect);
    return r;
}

std::optional<std::string_view> brand_mark(Context& ctx) {
    std::optional<std::string_view> clicked;
    const ThemePalette p = palette_or_light(ctx);
    auto link = [&](std::string_view text, std::string_view command) {
        const FontId font{13, "proportional"};
        const Vec2 size = measure(ctx, font, text);
        Response r = allocate(ctx, size, Sense::Click, scoped_id("brand-link", command));
        report_widget(ctx, r, WidgetRole::Button, text);
        if (r.visible) {
            paint_text(ctx, draw_list(), r.rect.min, font, colour(p, Swatch::AccentText), text);
            if (r.hovered)
                draw_list()->AddLine(ImVec2(r.rect.min.x, r.rect.max.y), to_toolkit(r.rect.max),
                                     to_toolkit(colour(p, Swatch::AccentText)), 1);
        }
        hand_cursor_on_hover(r);
        if (r.clicked) clicked = command;
    };
    auto caption = [&](std::string_view text) {
        const FontId font{13, "proportional"};
        Response r = allocate(ctx, measure(ctx, font, text), Sense::Hover, scoped_id("brand-caption", text));
        report_widget(ctx, r, WidgetRole::Label, text);
        if (r.visible) paint_text(ctx, draw_list(), r.rect.min, font, colour(p, Swatch::TextSecondary), text);
        ImGui::SameLine();
    };
    const FontId strong{14, "semibold"};
    Response name = allocate(ctx, measure(ctx, strong, "Varnell"), Sense::Hover, scoped_id("brand-name"));
    report_widget(ctx, name, WidgetRole::Label, "Varnell");
    if (name.visible) paint_text(ctx, draw_list(), name.rect.min, strong, colour(p, Swatch::Text), "Varnell");
    // Only the contacts this edition has an address for are shown.
    if (const auto chat = engine::help_link("help.discord")) {
        caption(i18n::tr("Support hotline (Discord):"));
        link(shown_web_address(chat->address), chat->command);
    }
    if (const auto website = engine::help_link("help.website")) {
        caption(i18n::tr("Website:"));
        link(shown_web_address(website->address), website->command);
    }
    return clicked;
}

bool menu_item_with_shortcut(Context& ctx, std::string_view label, std::string_view shortcut, bool enabled) {
    const std::string l(label), s(shortcut);
    ctx.note_text(l);
    ctx.note_text(s);
    const bool clicked = ImGui::MenuItem(l.c_str(), s.empty() ? nullptr : s.c_str(), false, enabled);
    report_widget(ctx, last_item_response(enabled), WidgetRole::Button, label);
    return clicked;
}

std::array<Rect, 8> resize_handle_rects(const std::array<Vec2, 8>& centres) {
    std::array<Rect, 8> out;
    for (std::size_t i = 0; i < centres.size(); ++i)
        out[i] = {{centres[i].x - 3.5f, centres[i].y - 3.5f}, {centres[i].x + 3.5f, centres[i].y + 3.5f}};
    return out;
}

}  // namespace zantorel::gui
