#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/keyboard_claim.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "toolkit_keys.hpp"

namespace zantorel::gui {

namespace {

int key_index(Key k) { return static_cast<int>(k); }

void install_key_map(ImGuiIO& io) {
    struct Pair {
        ImGuiKey_ imgui;
        Key ours;
    };
    static constexpr Pair pairs[] = {
        {ImGuiKey_Tab, Key::Tab},          {ImGuiKey_LeftArrow, Key::ArrowLeft}, {ImGuiKey_RightArrow, Key::ArrowRight},
        {ImGuiKey_UpArrow, Key::ArrowUp},  {ImGuiKey_DownArrow, Key::ArrowDown}, {ImGuiKey_PageUp, Key::PageUp},
        {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home},          {ImGuiKey_End, Key::End},
        {ImGuiKey_Insert, Key::Insert},    {ImGuiKey_Delete, Key::Delete},       {ImGuiKey_Backspace, Key::Backspace},
        {ImGuiKey_Space, Key::Space},      {ImGuiKey_Enter, Key::Enter},         {ImGuiKey_Escape, Key::Escape},
        {ImGuiKey_KeyPadEnter, Key::Enter}, {ImGuiKey_A, Key::A},                {ImGuiKey_C, Key::C},
        {ImGuiKey_V, Key::V},              {ImGuiKey_X, Key::X},                 {ImGuiKey_Y, Key::Y},
        {ImGuiKey_Z, Key::Z},
    };
    for (const Pair& p : pairs) io.KeyMap[p.imgui] = key_index(p.ours);
}

// Command+Plus or Equals zooms in by 0.1, Command+Minus out, Command+0 back to 1.
void keyboard_zoom(Context& ctx) {
    FrameInput& in = ctx.input();
    const Modifiers command = Modifiers::make_command();
    const float before = ctx.zoom_factor;
    if (consume_key(in, command, Key::Plus) || consume_key(in, command, Key::Equals))
        ctx.zoom_factor = std::min(ctx.zoom_factor + 0.1f, 5.0f);
    if (consume_key(in, command, Key::Minus)) ctx.zoom_factor = std::max(ctx.zoom_factor - 0.1f, 0.2f);
    if (consume_key(in, command, Key::Num0)) ctx.zoom_factor = 1;
    // The new factor lays out from the next frame on.
    if (ctx.zoom_factor != before) ctx.request_repaint();
}

// Gives the toolkit the pointer, held keys, modifiers, text and focus of this frame.
void feed_toolkit(Context& ctx) {
    ImGuiIO& io = ImGui::GetIO();
    // The window backend's start fills the key map with its scan codes, which would
    // read our keys as others (N as Escape, M as Enter); the held keys are ours.
    install_key_map(io);
    const FrameInput& in = ctx.input();
    io.MousePos = in.pointer.latest ? to_toolkit(*in.pointer.latest) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (std::size_t b = 0; b < 5; ++b) io.MouseDown[b] = in.pointer.down[b] || in.pointer.pressed[b];
    io.MouseWheel = 0;  // wheel scrolling goes through our scroll delta
    io.MouseWheelH = 0;
    for (std::size_t k = 0; k < key_count; ++k) io.KeysDown[k] = in.keys_down[k];
    const FocusFilter& filter = ctx.focus_filter();
    if (filter.id != 0 && filter.id == ctx.focused()) {
        // The focused widget keeps the arrows: the toolkit's navigation does not see them.
        if (filter.horizontal_arrows)
            io.KeysDown[key_index(Key::ArrowLeft)] = io.KeysDown[key_index(Key::ArrowRight)] = false;
        if (filter.vertical_arrows)
            io.KeysDown[key_index(Key::ArrowUp)] = io.KeysDown[key_index(Key::ArrowDown)] = false;
    }
    io.KeyCtrl = in.modifiers.ctrl;
    io.KeyShift = in.modifiers.shift;
    io.KeyAlt = in.modifiers.alt;
    io.KeySuper = false;
    std::vector<char16_t>& held = ctx.held_characters();
    for (char16_t c : held) io.AddInputCharacter(c);
    std::fill(held.begin(), held.end(), u'\0');  // they may be a password's
    held.clear();
    for (const Event& e : in.events) {
        if (const auto* t = std::get_if<TextEvent>(&e)) {
            ctx.note_text(t->text);
            // The toolkit keeps 16-bit characters: text above U+FFFF is left out.
            for (char32_t c : base::decode_utf8(t->text))
                if (c != 0 && c <= 0xFFFF) io.AddInputCharacter(static_cast<unsigned int>(c));
        } else if (const auto* f = std::get_if<WindowFocusEvent>(&e)) {
            io.AddFocusEvent(f->focused);
        }
    }
}

// Moves the characters waiting in the toolkit's queue to the next frame.
void hold_characters(Context& ctx) {
    ImGuiIO& io = ImGui::GetIO();
    std::vector<char16_t>& held = ctx.held_characters();
    for (ImWchar c : io.InputQueueCharacters) held.push_back(static_cast<char16_t>(c));
    io.InputQueueCharacters.resize(0);
}

// A text field given the focus by code becomes active one frame after the request, and
// in the frame in which it does the toolkit drops the characters typed (they would be
// the key that started the editing). Typing that comes right after a card or the
// palette appears lands in that frame, so the characters wait for the next one.
void hold_characters_for_a_field_taking_the_focus(Context& ctx) {
    ImGuiContext& g = *GImGui;
    if (g.NavActivateInputId != 0 && g.NavActivateInputId != g.ActiveId && !g.IO.InputQueueCharacters.empty())
        hold_characters(ctx);
}

bool focus_request_pending() {
    ImGuiContext& g = *GImGui;
    return (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi)) || g.NavNextActivateId != 0;
}

// Frames are drawn only when something happens, so a focus request asks for the frame
// that carries it out instead of waiting for the first typed key; characters no field
// took while the request waits are kept for the field. A request that is never carried
// out (its widget is not drawn) gets two frames after each input, not a busy loop.
constexpr int focus_frames_limit = 2;
void finish_focus_requests(Context& ctx) {
    if (!focus_request_pending()) {
        ctx.focus_frames_in_a_row = 0;
        return;
    }
    if (!ImGui::GetIO().InputQueueCharacters.empty()) hold_characters(ctx);
    if (ctx.focus_frames_in_a_row >= focus_frames_limit) return;
    ++ctx.focus_frames_in_a_row;
    ctx.request_repaint();
}


// The field of our own that claimed the keyboard (`claim_keyboard`).
struct KeyboardClaim {
    WidgetId id = 0;
};
KeyboardClaim& claimed_keyboard(Context& ctx) {
    return ctx.memory().get_or_insert_default<KeyboardClaim>(id_of("keyboard-claim"));
}

// The toolkit's text field being edited, or ours that claimed the keyboard, holds it.
WidgetId toolkit_focus(Context& ctx) {
    ImGuiContext& g = *GImGui;
    if (g.ActiveId != 0 && (g.InputTextState.ID == g.ActiveId || claimed_keyboard(ctx).id == g.ActiveId))
        return g.ActiveId;
    if (g.NavWindow && g.NavId != 0 && !g.NavDisableHighlight) return g.NavId;
    return 0;
}

// Wheel movement no scroll area took scrolls the hovered window, as the toolkit would.
void scroll_hovered_window(FrameInput& in) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* window = g.HoveredWindow;
    if (!window || (in.scroll_delta.x == 0 && in.scroll_delta.y == 0)) return;
    auto can_scroll = [](ImGuiWindow* w, int axis) {
        return w->ScrollMax[axis] > 0.0f && !(w->Flags & ImGuiWindowFlags_NoScrollWithMouse);
    };
    for (int axis = 0; axis < 2; ++axis) {
        const float delta = axis == 0 ? in.scroll_delta.x : in.scroll_delta.y;
        if (delta == 0) continue;
        ImGuiWindow* w = window;
        while ((w->Flags & ImGuiWindowFlags_ChildWindow) && !can_scroll(w, axis) && w->ParentWindow) w = w->ParentWindow;
        if (!can_scroll(w, axis) || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
        if (axis == 0)
            ImGui::SetScrollX(w, w->Scroll.x - delta);
        else
            ImGui::SetScrollY(w, w->Scroll.y - delta);
    }
    in.scroll_delta = {};
}

void close_modals_not_shown(Context& ctx) {
    ImGuiContext& g = *GImGui;
    for (WidgetId id : ctx.modals_shown_before()) {
        if (std::ranges::find(ctx.modals_shown(), id) != ctx.modals_shown().end()) continue;
        for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
            if (g.OpenPopupStack[i].PopupId == id) {
                ImGui::ClosePopupToLevel(i, true);
                break;
            }
        }
    }
    ctx.modals_shown_before() = std::exchange(ctx.modals_shown(), {});
}

}  // namespace

void hide_key_press_from_toolkit(Key k) {
    if (!ImGui::GetCurrentContext()) return;
    ImGuiIO& io = ImGui::GetIO();
    if (io.KeysDownDuration[key_index(k)] == 0.0f) io.KeysDownDuration[key_index(k)] = FLT_MIN;
}

ImU32 to_toolkit(Color32 c) {
    if (c.a == 0) return IM_COL32(0, 0, 0, 0);
    auto un = [a = c.a](std::uint8_t v) { return static_cast<unsigned>(std::min(255, (v * 255 + a / 2) / a)); };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

ImVec4 to_toolkit_vec4(Color32 c) { return ImGui::ColorConvertU32ToFloat4(to_toolkit(c)); }

ImGuiContext* create_toolkit_context(Context& ctx) {
    ImGuiContext* toolkit = ImGui::CreateContext();
    ImGui::SetCurrentContext(toolkit);
    ImGuiIO& io = ImGui::GetIO();
    io.UserData = &ctx;
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false;  // frames are drawn only when something happens
    install_key_map(io);
    apply_to_toolkit(ctx.style());
    return toolkit;
}

void destroy_toolkit_context(ImGuiContext* toolkit) {
    if (!toolkit) return;
    if (auto* ctx = static_cast<Context*>(toolkit->IO.UserData)) ctx->end_font_atlas_jobs();
    ImGui::DestroyContext(toolkit);
}

namespace {
// Where the pointer was when Escape closed a submenu: while it stays there, the menu it
// opened from is not hovered, so the submenu under the still pointer does not open again.
WidgetId escape_hover_key() { return id_of("escape-closed-submenu"); }

void hold_hover_after_escape(Context& ctx) {
    ImGuiContext& g = *GImGui;
    const std::optional<Vec2> at = ctx.memory().get<Vec2>(escape_hover_key());
    if (!at) return;
    if (g.OpenPopupStack.Size == 0 || g.IO.MousePos.x != at->x || g.IO.MousePos.y != at->y) {
        ctx.memory().remove<Vec2>(escape_hover_key());
        return;
    }
    g.HoveredWindow = nullptr;
    g.HoveredWindowUnderMovingWindow = nullptr;
}

// Escape closes the innermost open menu or popup that is not a modal card (a submenu
// before the menu it opened from) and is taken from the frame's keys.
void close_innermost_popup_on_escape(Context& ctx) {
    ImGuiContext& g = *GImGui;
    if (g.OpenPopupStack.Size == 0) return;
    const ImGuiWindow* top = g.OpenPopupStack.back().Window;
    if (top && (top->Flags & ImGuiWindowFlags_Modal)) return;
    if (!consume_key(ctx.input(), Modifiers::none(), Key::Escape)) return;
    ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
    if (g.OpenPopupStack.Size > 0) {
        ctx.memory().insert(escape_hover_key(), Vec2{g.IO.MousePos.x, g.IO.MousePos.y});
        hold_hover_after_escape(ctx);
    }
    ctx.request_repaint();
}
}  // namespace

void begin_frame(Context& ctx, std::vector<Event> batch, const FrameSetup& setup) {
    for (const auto& plugin : ctx.plugins()) plugin->on_input(ctx, batch);
    FrameInput& in = ctx.input();
    in.facts = setup.facts;
    const float zoom = ctx.zoom_factor > 0 && std::isfinite(ctx.zoom_factor) ? ctx.zoom_factor : 1.0f;
    const Vec2 display_points{setup.display_size.x / zoom, setup.display_size.y / zoom};
    in.screen_rect = {{0, 0}, display_points};
    in.multi_touch = false;
    if (!batch.empty()) ctx.focus_frames_in_a_row = 0;
    begin_frame_input(in, std::move(batch), setup.time);
    in.fed_to_toolkit = true;
    if (ctx.keyboard_zoom) keyboard_zoom(ctx);
    apply_to_toolkit(ctx.style());

    ImGuiIO& io = ImGui::GetIO();
    // The toolkit lays out in points; the renderer draws points at the display's pixels
    // per point times the zoom factor, and the fonts were baked at `font_bake_scale`.
    io.DisplaySize = to_toolkit(display_points);
    const float ppp = ctx.native_pixels_per_point * zoom;
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    io.FontGlobalScale = ctx.font_bake_scale > 0 ? 1.0f / ctx.font_bake_scale : 1.0f;
    io.DeltaTime = std::max(in.dt, 1e-4f);
    feed_toolkit(ctx);
    begin_access_frame(ctx);
    ImGui::NewFrame();
    hold_hover_after_escape(ctx);
    close_innermost_popup_on_escape(ctx);
    hold_characters_for_a_field_taking_the_focus(ctx);
    if (claimed_keyboard(ctx).id != GImGui->ActiveId) claimed_keyboard(ctx).id = 0;
    ctx.set_focus(toolkit_focus(ctx));
}

// A window that appears (a menu, a popup, a tooltip, a window sized to its contents)
// stays hidden for its first frame while the toolkit measures it. Nothing else may cause
// the frame that shows it: a menu opened by a click would wait for the pointer to move.
namespace {
bool a_window_waits_to_be_shown() {
    for (const ImGuiWindow* window : GImGui->Windows)
        if (window->Active && window->HiddenFramesCannotSkipItems > 0) return true;
    return false;
}
}  // namespace

void end_frame(Context& ctx) {
    scroll_hovered_window(ctx.input());
    close_modals_not_shown(ctx);
    finish_focus_requests(ctx);
    ImGui::Render();
    end_access_frame(ctx, toolkit_focus(ctx));
    if (a_window_waits_to_be_shown()) ctx.request_repaint();
}

bool wheel_taken_by_window_above() {
    ImGuiContext& g = *GImGui;
    const ImGuiWindow* hovered = g.HoveredWindow;
    const ImGuiWindow* current = g.CurrentWindow;
    if (!hovered || !current || hovered->RootWindow == current->RootWindow) return false;
    for (const ImGuiWindow* w = hovered; w; w = (w->Flags & ImGuiWindowFlags_ChildWindow) ? w->ParentWindow : nullptr) {
        if (w->Flags & (ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoMouseInputs)) continue;
        if (w->ScrollMax.x > 0.0f || w->ScrollMax.y > 0.0f) return true;
    }
    return false;
}

bool has_focus(Context& ctx, WidgetId id) { return id != 0 && ctx.focused() == id; }

bool any_widget_has_focus(Context& ctx) { return ctx.focused() != 0; }

void claim_keyboard(Context& ctx, WidgetId id) {
    claimed_keyboard(ctx).id = id;
    if (ctx.focused() != id) ctx.set_focus(id);
}

void request_focus(Context& ctx, WidgetId id) {
    ImGuiContext& g = *GImGui;
    if (g.NavWindow) {
        ImGui::SetFocusID(id, g.NavWindow);
        g.NavDisableHighlight = false;
    }
    ctx.set_focus(id);
}

Vec2 text_size(Context& ctx, const FontId& font, std::string_view text) {
    ImFont* f = ctx.font_for(font);
    if (!f) f = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
    if (!f) return {};
    ctx.note_text(text);
    ImVec2 size = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {size.x, size.y};
}

bool tooltip_due(Context& ctx) {
    if (!ImGui::IsItemHovered()) return false;
    ImGuiContext& g = *GImGui;
    // Items without an id show their tooltip at once.
    if (g.LastItemData.ID == 0 || g.HoveredId != g.LastItemData.ID) return true;
    const float delay = ctx.style().tooltip_delay;
    if (g.HoveredIdTimer >= delay) return true;
    // Nothing else may cause a frame while the pointer rests.
    const auto remaining = std::chrono::duration<float>(delay - g.HoveredIdTimer);
    ctx.request_repaint_after(std::chrono::ceil<std::chrono::milliseconds>(remaining));
    return false;
}

namespace {

// The toolkit names a child window "<parent>/<text>_<id>", or "<parent>/<id>" when it is
// begun by id, the id in eight upper-case hexadecimal digits. The chrome and the dock
// begin theirs in every frame: each name is kept under its parent window and id.
const char* child_window_name(ImGuiWindow* parent, const char* str_id, ImGuiID id) {
    struct Kept {
        ImGuiContext* toolkit = nullptr;
        ImGuiWindow* parent = nullptr;
        ImGuiID parent_id = 0;
        ImGuiID id = 0;
        bool named = false;
        std::string str_id;
        std::string name;
        int frame = -1;  // the last frame the name was asked for in
    };
    // Two places for each name, so that a few children begun in every frame keep theirs.
    thread_local std::array<Kept, 64> kept;
    ImGuiContext& g = *GImGui;
    const bool named = str_id != nullptr;
    auto holds = [&](const Kept& k) {
        return k.toolkit == &g && k.parent == parent && k.parent_id == parent->ID && k.id == id && k.named == named &&
               (!named || k.str_id == str_id);
    };
    const std::size_t at = ((id ^ parent->ID) * 0x9E3779B1u) >> 26;
    Kept* k = &kept[at];
    if (!holds(*k)) {
        Kept& other = kept[at ^ 1];
        if (holds(other)) {
            k = &other;
        } else {
            if (other.frame < k->frame) k = &other;
            if (named)
                ImFormatString(g.TempBuffer, IM_ARRAYSIZE(g.TempBuffer), "%s/%s_%08X", parent->Name, str_id, id);
            else
                ImFormatString(g.TempBuffer, IM_ARRAYSIZE(g.TempBuffer), "%s/%08X", parent->Name, id);
            *k = {&g, parent, parent->ID, id, named, named ? std::string(str_id) : std::string(),
                  std::string(g.TempBuffer), -1};
        }
    }
    k->frame = g.FrameCount;
    return k->name.c_str();
}

// What `ImGui::BeginChildEx` does, with the kept name.
bool begin_child_window(const char* str_id, ImGuiID id, ImVec2 size_arg, bool border, ImGuiWindowFlags flags) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* parent_window = g.CurrentWindow;
    flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
             ImGuiWindowFlags_ChildWindow;
    flags |= parent_window->Flags & ImGuiWindowFlags_NoMove;

    const ImVec2 content_avail = ImGui::GetContentRegionAvail();
    ImVec2 size = ImFloor(size_arg);
    const int auto_fit_axes = (size.x == 0.0f ? 1 << ImGuiAxis_X : 0) | (size.y == 0.0f ? 1 << ImGuiAxis_Y : 0);
    if (size.x <= 0.0f) size.x = ImMax(content_avail.x + size.x, 4.0f);
    if (size.y <= 0.0f) size.y = ImMax(content_avail.y + size.y, 4.0f);
    ImGui::SetNextWindowSize(size);

    const char* name = child_window_name(parent_window, str_id, id);
    const float backup_border_size = g.Style.ChildBorderSize;
    if (!border) g.Style.ChildBorderSize = 0.0f;
    const bool visible = ImGui::Begin(name, nullptr, flags);
    g.Style.ChildBorderSize = backup_border_size;

    ImGuiWindow* child_window = g.CurrentWindow;
    child_window->ChildId = id;
    child_window->AutoFitChildAxises = static_cast<ImS8>(auto_fit_axes);
    if (child_window->BeginCount == 1) parent_window->DC.CursorPos = child_window->Pos;
    // Navigating into the child takes effect at once.
    if (g.NavActivateId == id && !(flags & ImGuiWindowFlags_NavFlattened) &&
        (child_window->DC.NavLayersActiveMask != 0 || child_window->DC.NavHasScroll)) {
        ImGui::FocusWindow(child_window);
        ImGui::NavInitWindow(child_window, false);
        ImGui::SetActiveID(id + 1, child_window);
        g.ActiveIdSource = ImGuiInputSource_Nav;
    }
    return visible;
}

}  // namespace

bool begin_child(const char* str_id, ImVec2 size, bool border, ImGuiWindowFlags flags) {
    return begin_child_window(str_id, ImGui::GetCurrentWindow()->GetID(str_id), size, border, flags);
}

bool begin_child(ImGuiID id, ImVec2 size, bool border, ImGuiWindowFlags flags) {
    IM_ASSERT(id != 0);
    return begin_child_window(nullptr, id, size, border, flags);
}

int resize_string_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

float framebuffer_scale() { return ImGui::GetCurrentContext() ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f; }

void copy_to_clipboard(const std::string& text) { ImGui::SetClipboardText(text.c_str()); }

}  // namespace zantorel::gui
