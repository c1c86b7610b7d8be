#include <algorithm>
#include <cmath>

#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/sdl_input.hpp"

#include "xdnd.hpp"

namespace zantorel::gui {

std::optional<Key> key_from_sdl(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (sym - SDLK_0));
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (sym - SDLK_KP_1));
    if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
    if (sym >= SDLK_F13 && sym <= SDLK_F24) return static_cast<Key>(static_cast<int>(Key::F13) + (sym - SDLK_F13));
    switch (sym) {
        case SDLK_DOWN: return Key::ArrowDown;
        case SDLK_LEFT: return Key::ArrowLeft;
        case SDLK_RIGHT: return Key::ArrowRight;
        case SDLK_UP: return Key::ArrowUp;
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_TAB: return Key::Tab;
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_SPACE: return Key::Space;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return Key::Minus;
        case SDLK_PLUS:
        case SDLK_KP_PLUS: return Key::Plus;
        case SDLK_EQUALS:
        case SDLK_KP_EQUALS: return Key::Equals;
        case SDLK_KP_0: return Key::Num0;
        case SDLK_COPY: return Key::Copy;
        case SDLK_CUT: return Key::Cut;
        case SDLK_PASTE: return Key::Paste;
        case SDLK_COLON: return Key::Colon;
        case SDLK_COMMA:
        case SDLK_KP_COMMA: return Key::Comma;
        case SDLK_BACKSLASH: return Key::Backslash;
        case SDLK_SLASH:
        case SDLK_KP_DIVIDE: return Key::Slash;
        case SDLK_KP_VERTICALBAR: return Key::Pipe;
        case SDLK_QUESTION: return Key::Questionmark;
        case SDLK_EXCLAIM:
        case SDLK_KP_EXCLAM: return Key::Exclamationmark;
        case SDLK_LEFTBRACKET: return Key::OpenBracket;
        case SDLK_RIGHTBRACKET: return Key::CloseBracket;
        case SDLK_KP_LEFTBRACE: return Key::OpenCurlyBracket;
        case SDLK_KP_RIGHTBRACE: return Key::CloseCurlyBracket;
        case SDLK_BACKQUOTE: return Key::Backtick;
        case SDLK_PERIOD:
        case SDLK_KP_PERIOD: return Key::Period;
        case SDLK_SEMICOLON: return Key::Semicolon;
        case SDLK_QUOTE: return Key::Quote;
        case SDLK_AC_BACK: return Key::BrowserBack;
        default: return std::nullopt;
    }
}

SdlEventTranslator::SdlEventTranslator(std::function<std::string()> clipboard) : clipboard_(std::move(clipboard)) {}

void SdlEventTranslator::track_modifier(SDL_Keycode sym, bool pressed) {
    switch (sym) {
        case SDLK_LCTRL: left_ctrl_ = pressed; break;
        case SDLK_RCTRL: right_ctrl_ = pressed; break;
        case SDLK_LSHIFT: left_shift_ = pressed; break;
        case SDLK_RSHIFT: right_shift_ = pressed; break;
        case SDLK_LALT: left_alt_ = pressed; break;
        case SDLK_RALT: right_alt_ = pressed; break;
        default: return;
    }
    modifiers_.ctrl = modifiers_.command = left_ctrl_ || right_ctrl_;
    modifiers_.shift = left_shift_ || right_shift_;
    modifiers_.alt = left_alt_ || right_alt_;
}

void SdlEventTranslator::translate(const SDL_Event& e, std::vector<Event>& out) {
    auto point = [this](float x, float y) { return Vec2{x * points_per_pixel, y * points_per_pixel}; };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool pressed = e.type == SDL_KEYDOWN;
            const SDL_Keycode sym = e.key.keysym.sym;
            track_modifier(sym, pressed);
            std::optional<Key> key = key_from_sdl(sym);
            if (!key) break;
            out.push_back(KeyEvent{*key, pressed, e.key.repeat != 0, modifiers_});
            if (!pressed) break;
            if (const std::optional<ClipboardKey> command = clipboard_key(*key, modifiers_)) switch (*command) {
                    case ClipboardKey::Copy: out.push_back(CopyEvent{}); break;
                    case ClipboardKey::Cut: out.push_back(CutEvent{}); break;
                    case ClipboardKey::Paste: out.push_back(PasteEvent{clipboard_ ? clipboard_() : std::string()}); break;
                }
            break;
        }
        case SDL_TEXTINPUT:
            // Ctrl shortcuts are not typing; Ctrl+Alt is AltGr on some layouts and is.
            if (modifiers_.ctrl && !modifiers_.alt) break;
            out.push_back(TextEvent{e.text.text});
            break;
        case SDL_MOUSEMOTION:
            // The pointer SDL makes of the first finger stays put while more fingers pinch.
            if (e.motion.which == SDL_TOUCH_MOUSEID && fingers_ >= 2) break;
            out.push_back(PointerMovedEvent{point(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            PointerButton button;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: button = PointerButton::Primary; break;
                case SDL_BUTTON_RIGHT: button = PointerButton::Secondary; break;
                case SDL_BUTTON_MIDDLE: button = PointerButton::Middle; break;
                case SDL_BUTTON_X1: button = PointerButton::Extra1; break;
                case SDL_BUTTON_X2: button = PointerButton::Extra2; break;
                default: return;
            }
            out.push_back(PointerButtonEvent{point(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                             button, e.type == SDL_MOUSEBUTTONDOWN, modifiers_,
                                             e.button.which == SDL_TOUCH_MOUSEID});
            break;
        }
        case SDL_MOUSEWHEEL: {
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // SDL counts a turn to the right as positive x; ours moves the content right.
            out.push_back(WheelEvent{WheelUnit::Lines, {-e.wheel.preciseX * flip, e.wheel.preciseY * flip},
                                     TouchPhase::Move, modifiers_});
            break;
        }
        case SDL_MULTIGESTURE:
            if (e.mgesture.numFingers >= 2 && e.mgesture.dDist != 0)
                out.push_back(ZoomEvent{std::max(0.1f, 1.0f + 2.0f * e.mgesture.dDist)});
            break;
        case SDL_FINGERDOWN: ++fingers_; break;
        case SDL_FINGERUP: fingers_ = fingers_ > 0 ? fingers_ - 1 : 0; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(WindowFocusEvent{true}); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    left_ctrl_ = right_ctrl_ = left_shift_ = right_shift_ = left_alt_ = right_alt_ = false;
                    modifiers_ = {};
                    out.push_back(WindowFocusEvent{false});
                    break;
                case SDL_WINDOWEVENT_LEAVE: out.push_back(PointerGoneEvent{}); break;
                default: break;
            }
            break;
        case SDL_DROPFILE:
            if (e.drop.file) out.push_back(FileDroppedEvent{e.drop.file});
            break;
        case SDL_SYSWMEVENT:
            if (!e.syswm.msg) break;
            if (auto hover = files_hover_from_window_system(*e.syswm.msg, drag_offers_files_)) {
                hover->pos = point(hover->pos.x, hover->pos.y);
                out.push_back(*hover);
            }
            break;
        default: break;
    }
}

}  // namespace zantorel::gui
