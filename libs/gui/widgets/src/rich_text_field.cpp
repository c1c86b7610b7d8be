#include "zantorel/gui/widgets/rich_text_field.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/keyboard_claim.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/font_atlas.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "wide_glyphs.hpp"

namespace zantorel::gui {

namespace {

// What a field keeps between frames.
struct FieldMemory {
    std::shared_ptr<RichTextEditor> editor = std::make_shared<RichTextEditor>();
    bool was_active = false;
    bool selecting = false;  // the primary button went down in the field and is held
    int pressed_by_action = -2;  // the last frame in which another widget was pressed by an action
};

// Whether the frame brings an assistive tool's press or focus of a widget other than `own`
// (the control channel's ui.click of a widget is one): such a widget takes the keyboard
// in this frame or the next, and the pointer stays where it was.
bool action_on_other_widget(Context& ui, ImGuiID own) {
    return std::ranges::any_of(ui.input().events, [own](const Event& e) {
        const auto* action = std::get_if<AccessActionEvent>(&e);
        return action && action->target != 0 && action->target != static_cast<WidgetId>(own);
    });
}

// Slant of the drawn italics: the top of a glyph leans this share of its height right.
constexpr float kSlant = 0.2f;

// A font and the scale from its baked size to the style's.
struct ScaledFont {
    ImFont* font = nullptr;
    float scale = 1;
};

ScaledFont font_of(Context& ui, const RichTextStyle& style) {
    const float ppp = ui.pixels_per_point() > 0 ? ui.pixels_per_point() : 1.0f;
    // The style's size is an em; the toolkit's sizes are full heights.
    const float full = style.px * document_font_em_height(ui, style.family);
    // Sizes are asked in whole pixels: the glyphs are drawn scaled to the exact size,
    // and every size asked is baked.
    ImFont* font = ui.font_for({std::max(1.0f, std::round(full)) / ppp, style.family});
    if (!font) font = ImGui::GetFont();
    return {font, full / std::max(font->FontSize, 1.0f)};
}

// Corners of a glyph's quad from `a` to `b`, slanted about the baseline when italic.
std::array<ImVec2, 4> glyph_quad(ImVec2 a, ImVec2 b, float baseline, bool italic) {
    const auto lean = [&](float y) { return italic ? (baseline - y) * kSlant : 0.0f; };
    return {ImVec2(a.x + lean(a.y), a.y), ImVec2(b.x + lean(a.y), a.y), ImVec2(b.x + lean(b.y), b.y),
            ImVec2(a.x + lean(b.y), b.y)};
}

// The em of a style in pixels. A document family's size is its em; the interface
// families are sized by their full height (ascender to descender), about 1.2 em.
float em_pixels(Context& ui, const RichTextStyle& style) {
    return document_font_em_height(ui, style.family) != 1.0f ? style.px : style.px / 1.2f;
}

float pixels_per_point(Context& ui) { return ui.pixels_per_point() > 0 ? ui.pixels_per_point() : 1.0f; }

// The glyph of a character above U+FFFF in the style's size, drawn at the screen's pixels.
const detail::WideGlyph* wide_glyph_of(Context& ui, const RichTextStyle& style, char32_t c) {
    return detail::wide_glyph(ui, c, em_pixels(ui, style) * pixels_per_point(ui));
}

// A character above U+FFFF from a system face that has it; false when none has it (yet).
bool draw_wide_glyph(Context& ui, ImDrawList* painter, const RichTextStyle& style, Vec2 baseline_at, char32_t c,
                     ImU32 colour) {
    const detail::WideGlyph* glyph = wide_glyph_of(ui, style, c);
    if (!glyph) return false;
    if (!glyph->texture) return true;
    const float ppp = pixels_per_point(ui);
    const ImVec2 a(baseline_at.x + glyph->left / ppp, baseline_at.y + glyph->top / ppp);
    const ImVec2 b(a.x + glyph->width / ppp, a.y + glyph->height / ppp);
    const std::array<ImVec2, 4> q = glyph_quad(a, b, baseline_at.y, style.italic);
    painter->AddImageQuad(static_cast<ImTextureID>(*glyph->texture), q[0], q[1], q[2], q[3], ImVec2(0, 0), ImVec2(1, 0),
                          ImVec2(1, 1), ImVec2(0, 1), colour);
    return true;
}

void draw_glyph(ImDrawList* painter, ScaledFont scaled, Vec2 baseline_at, char32_t c, ImU32 colour, bool italic) {
    ImFont* font = scaled.font;
    const float scale = scaled.scale;
    const ImWchar shown = c > 0xFFFF ? static_cast<ImWchar>(0xFFFD) : static_cast<ImWchar>(c);
    const ImFontGlyph* g = font->FindGlyph(shown);
    if (!g || !g->Visible) return;
    const float top = baseline_at.y - font->Ascent * scale;
    const ImVec2 a(baseline_at.x + g->X0 * scale, top + g->Y0 * scale);
    const ImVec2 b(baseline_at.x + g->X1 * scale, top + g->Y1 * scale);
    painter->PrimReserve(6, 4);
    if (!italic) {
        painter->PrimRectUV(a, b, ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V1), colour);
        return;
    }
    const std::array<ImVec2, 4> q = glyph_quad(a, b, baseline_at.y, true);
    painter->PrimQuadUV(q[0], q[1], q[2], q[3], ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V0), ImVec2(g->U1, g->V1),
                        ImVec2(g->U0, g->V1), colour);
}

void draw_layout(Context& ui, ImDrawList* painter, const RichTextLayout& layout, Vec2 origin,
                 std::pair<std::size_t, std::size_t> selected, ImU32 selection) {
    std::vector<ScaledFont> fonts;
    for (const RichTextStyle& style : layout.styles) fonts.push_back(font_of(ui, style));
    for (const RichTextRow& row : layout.rows)
        for (const RichTextGlyph& g : row.glyphs)
            if (g.byte >= selected.first && g.byte < selected.second) {
                const Vec2 a = origin + Vec2{g.x, row.top};
                painter->AddRectFilled(to_toolkit(a), to_toolkit(a + Vec2{std::max(g.advance, 2.0f), row.height}),
                                       selection);
            }
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    painter->PushTextureID(atlas);
    for (const RichTextRow& row : layout.rows)
        for (const RichTextGlyph& g : row.glyphs) {
            if (g.c == U'\n' || g.c == U' ' || g.style >= layout.styles.size()) continue;
            const RichTextStyle& style = layout.styles[g.style];
            const ScaledFont font = fonts[g.style];
            if (font.font->ContainerAtlas && font.font->ContainerAtlas->TexID != atlas) continue;
            const Vec2 baseline_at = origin + Vec2{g.x, row.top + row.baseline - style.rise};
            if (g.c > 0xFFFF && draw_wide_glyph(ui, painter, style, baseline_at, g.c, to_toolkit(style.colour))) continue;
            draw_glyph(painter, font, baseline_at, g.c, to_toolkit(style.colour), style.italic);
        }
    painter->PopTextureID();
}

// The hint where the empty field's text would start, in the first style of its layout.
void draw_hint(Context& ui, ImDrawList* painter, const RichTextLayout& empty, Vec2 origin,
               const RichFieldOptions& options) {
    RichTextStyle style = empty.styles.empty() ? RichTextStyle{} : empty.styles.front();
    style.colour = options.hint_colour;
    RichTextLayout hint = plain_rich_text_layout(ui, options.hint, style);
    if (!empty.rows.empty())
        for (RichTextRow& row : hint.rows) {
            for (RichTextGlyph& g : row.glyphs) g.x += empty.rows.front().left;
            row.top += empty.rows.front().top;
        }
    draw_layout(ui, painter, hint, origin, {0, 0}, 0);
}

// Keys and text of this frame, in the order they came.
struct Typed {
    bool changed_by_keys = false;
    bool escape = false;
    bool command_enter = false;
};

// A key the field acts on: the moves and deletions with their modifiers, Escape, Enter
// and the Ctrl letters it edits with.
bool field_key(const KeyEvent& k) {
    const bool ctrl = k.modifiers.ctrl || k.modifiers.command;
    switch (k.key) {
        case Key::ArrowLeft: case Key::ArrowRight: case Key::ArrowUp: case Key::ArrowDown: case Key::Home:
        case Key::End: case Key::PageUp: case Key::PageDown: case Key::Backspace: case Key::Delete: case Key::Escape:
        case Key::Enter:
            return true;
        case Key::A: case Key::Z: case Key::Y: case Key::C: case Key::X: case Key::V: return ctrl;
        default: break;
    }
    // The key of a typed character.
    const auto in = [&](Key first, Key last) { return k.key >= first && k.key <= last; };
    const bool character = k.key == Key::Space || in(Key::Minus, Key::Z) || in(Key::Colon, Key::Quote);
    return character && !ctrl && !k.modifiers.alt;
}

void act_on_key(const KeyEvent& k, RichTextEditor& editor, Typed& typed) {
    const bool ctrl = k.modifiers.ctrl || k.modifiers.command;
    const bool shift = k.modifiers.shift;
    switch (k.key) {
        case Key::ArrowLeft: editor.key(ctrl ? RichTextKey::WordLeft : RichTextKey::Left, shift); break;
        case Key::ArrowRight: editor.key(ctrl ? RichTextKey::WordRight : RichTextKey::Right, shift); break;
        case Key::ArrowUp: editor.key(RichTextKey::Up, shift); break;
        case Key::ArrowDown: editor.key(RichTextKey::Down, shift); break;
        case Key::Home: editor.key(ctrl ? RichTextKey::TextStart : RichTextKey::Home, shift); break;
        case Key::End: editor.key(ctrl ? RichTextKey::TextEnd : RichTextKey::End, shift); break;
        case Key::PageUp: editor.key(RichTextKey::PageUp, shift); break;
        case Key::PageDown: editor.key(RichTextKey::PageDown, shift); break;
        case Key::Backspace: editor.key(ctrl ? RichTextKey::WordBackspace : RichTextKey::Backspace, false); break;
        case Key::Delete: editor.key(ctrl ? RichTextKey::WordDelete : RichTextKey::Delete, false); break;
        case Key::Escape: typed.escape = true; break;
        case Key::Enter:
            if (ctrl) typed.command_enter = true;
            else editor.insert(U"\n");
            break;
        case Key::A:
            if (ctrl) editor.select_all();
            break;
        case Key::Z:
            if (ctrl) editor.key(shift ? RichTextKey::Redo : RichTextKey::Undo, false);
            break;
        case Key::Y:
            if (ctrl) editor.key(RichTextKey::Redo, false);
            break;
        default: break;
    }
}

// Takes the frame's keys and text the field uses out of the frame's input, so that no
// later handler of the frame (the page view's page turns, the shortcuts) acts on them.
Typed take_input(Context& ui, RichTextEditor& editor) {
    Typed typed;
    std::erase_if(ui.input().events, [&](const Event& e) {
        if (const auto* k = std::get_if<KeyEvent>(&e)) {
            if (!field_key(*k)) return false;
            if (k->pressed) act_on_key(*k, editor, typed);
            return k->pressed;
        }
        if (const auto* t = std::get_if<TextEvent>(&e)) {
            editor.insert(base::decode_utf8(t->text));
        } else if (std::holds_alternative<CopyEvent>(e)) {
            const std::string copied = editor.selected_text();
            if (!copied.empty()) ImGui::SetClipboardText(copied.c_str());
        } else if (std::holds_alternative<CutEvent>(e)) {
            const std::string taken = editor.cut();
            if (!taken.empty()) ImGui::SetClipboardText(taken.c_str());
        } else if (const auto* p = std::get_if<PasteEvent>(&e)) {
            editor.insert(base::decode_utf8(p->text));
        } else {
            return false;
        }
        return true;
    });
    return typed;
}

}  // namespace

float rich_text_advance(Context& ui, const RichTextStyle& style, char32_t c) {
    if (c > 0xFFFF)
        if (const detail::WideGlyph* glyph = wide_glyph_of(ui, style, c)) return glyph->advance / pixels_per_point(ui);
    const ScaledFont f = font_of(ui, style);
    const ImWchar shown = c > 0xFFFF ? static_cast<ImWchar>(0xFFFD) : static_cast<ImWchar>(c);
    return f.font->GetCharAdvance(shown) * f.scale;
}
float rich_text_ascent(Context& ui, const RichTextStyle& style) {
    const ScaledFont f = font_of(ui, style);
    return f.font->Ascent * f.scale;
}
float rich_text_line_height(Context& ui, const RichTextStyle& style) {
    const ScaledFont f = font_of(ui, style);
    return (f.font->Ascent - f.font->Descent) * f.scale;
}

RichTextLayout plain_rich_text_layout(Context& ui, std::string_view text, const RichTextStyle& style, Vec2 inset) {
    RichTextLayout layout;
    layout.styles.push_back(style);
    const float line = rich_text_line_height(ui, style);
    const float ascent = rich_text_ascent(ui, style);
    float widest = 0;
    RichTextRow row{{}, inset.x, inset.y, line, ascent};
    float x = inset.x;
    const auto end_row = [&] {
        widest = std::max(widest, x - inset.x);
        const float next_top = row.top + line;
        layout.rows.push_back(std::move(row));
        row = RichTextRow{{}, inset.x, next_top, line, ascent};
        x = inset.x;
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t byte = at;
        const base::Utf8Char read = base::decode_utf8(text, at);
        const char32_t c = read.c;
        at += read.length;
        const float advance = c == U'\n' ? 0.0f : rich_text_advance(ui, style, c == U'\t' ? U' ' : c);
        row.glyphs.push_back({byte, c, x, advance, 0});
        x += advance;
        if (c == U'\n') end_row();
    }
    end_row();
    layout.bounds = {{0, 0}, {widest + inset.x * 2, layout.rows.back().top + line + inset.y}};
    return layout;
}

void draw_rich_text(Context& ui, const RichTextLayout& layout, Vec2 origin, const Rect& clip) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(to_toolkit(clip.min), to_toolkit(clip.max), false);
    draw_layout(ui, painter, layout, origin, {0, 0}, 0);
    painter->PopClipRect();
}

RichFieldResponse rich_text_field(Context& ui, std::string_view name, std::string& text, const RichTextLayouter& layouter,
                                  const RichFieldOptions& options) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID(name.data(), name.data() + name.size());
    FieldMemory& memory = ui.memory().get_or_insert_default<FieldMemory>(static_cast<WidgetId>(id));
    RichTextEditor& editor = *memory.editor;
    editor.sync(text);
    editor.set_layouter(layouter, options.width);

    RichFieldResponse response;
    const Vec2 origin = from_toolkit(window->DC.CursorPos);
    const auto size_of = [&] {
        const RichTextLayout& laid = editor.layout();
        return Vec2{std::max(options.width, laid.bounds.max.x), std::max(options.min_height, laid.bounds.max.y)};
    };
    Vec2 size = size_of();
    const ImRect box(to_toolkit(origin), to_toolkit(origin + size));
    ImGui::ItemSize(box);
    if (!ImGui::ItemAdd(box, id, &box, ImGuiItemFlags_Inputable)) {
        if (g.ActiveId == id) ImGui::ClearActiveID();
    }
    const bool hovered = ImGui::ItemHoverable(box, id);
    if (hovered) g.MouseCursor = ImGuiMouseCursor_TextInput;
    const bool was_active = memory.was_active;

    const auto activate = [&] {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
    };
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 mouse = from_toolkit(io.MousePos) - origin;
    bool escape_before_focus = false;
    if (options.take_focus) {
        escape_before_focus = g.ActiveId != id;
        activate();
        if (options.caret_to_end && escape_before_focus) editor.key(RichTextKey::TextEnd, false);
    }
    if (hovered && io.MouseClicked[0]) {
        activate();
        if (io.KeyShift) editor.drag(mouse);
        else editor.click(mouse);
        // A double click selects the word under the pointer; dragging on extends by characters.
        if (io.MouseDoubleClicked[0] && !io.KeyShift) editor.select_word();
        memory.selecting = !io.MouseDoubleClicked[0];
    } else if (g.ActiveId == id && io.MouseClicked[0] && !hovered) {
        ImGui::ClearActiveID();
    }
    if (!io.MouseDown[0]) memory.selecting = false;
    if (memory.selecting && g.ActiveId == id && io.MouseDown[0] && !io.MouseClicked[0]) editor.drag(mouse);

    const bool active = g.ActiveId == id;
    if (active) {
        // Arrows, Tab and Escape stay with the field rather than moving the toolkit's focus.
        g.ActiveIdUsingNavDirMask = ~0u;
        // While the button is up the pointer still hovers other widgets, so that the press
        // that leaves the field for a button or a drop-down reaches it.
        g.ActiveIdAllowOverlap = !io.MouseDown[0];
        g.ActiveIdUsingKeyInputMask = ~static_cast<ImU64>(0);
        g.WantTextInputNextFrame = 1;
        claim_keyboard(ui, static_cast<WidgetId>(id));
        const Typed typed = take_input(ui, editor);
        response.escape = typed.escape;
        response.command_enter = typed.command_enter;
        response.cursor_range = editor.selection_bytes();
    } else if (escape_before_focus) {
        response.escape = std::ranges::any_of(ui.input().events, [](const Event& e) {
            const auto* k = std::get_if<KeyEvent>(&e);
            return k && k->pressed && k->key == Key::Escape;
        });
    }
    if (editor.take_changed()) {
        text = editor.text();
        response.changed = true;
    }
    response.active = active;
    response.lost_focus = was_active && !active;
    if (action_on_other_widget(ui, id)) memory.pressed_by_action = ImGui::GetFrameCount();
    response.lost_to_action = response.lost_focus && ImGui::GetFrameCount() - memory.pressed_by_action <= 1;
    memory.was_active = active;

    size = size_of();
    response.rect = {origin, origin + size};
    ImDrawList* painter = ImGui::GetWindowDrawList();
    if (options.clip) painter->PushClipRect(to_toolkit(options.clip->min), to_toolkit(options.clip->max), false);
    const auto selected = editor.selection_bytes().value_or(std::pair<std::size_t, std::size_t>{0, 0});
    draw_layout(ui, painter, editor.layout(), origin, selected, to_toolkit(options.selection));
    if (text.empty() && !options.hint.empty()) draw_hint(ui, painter, editor.layout(), origin, options);
    if (active) {
        const Rect caret = editor.caret_rect();
        const Vec2 a = origin + caret.min;
        painter->AddLine(to_toolkit(a), to_toolkit(Vec2{a.x, origin.y + caret.max.y}), to_toolkit(options.caret), 1.5f);
        // The input method's window opens at the caret.
        g.PlatformImePos = ImVec2(a.x - 1, origin.y + caret.max.y);
    }
    if (options.clip) painter->PopClipRect();
    // The layouter may refer to what its caller holds for this frame only.
    editor.release_layouter();
    report_text_field(ui, static_cast<WidgetId>(id), true, text, options.hint, false);
    return response;
}

}  // namespace zantorel::gui
