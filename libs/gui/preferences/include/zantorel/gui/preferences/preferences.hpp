// The Preferences window. It edits a copy of the settings that the App takes before the
// frame's drawing and writes back after it, so every change takes effect in the frame in
// which it is made; what needs more than a value (the engine's date settings, the dock's
// Tools side, the appearance command, closing) comes back as the frame's actions.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/canvas/tab.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/render/reading.hpp"

namespace zantorel::gui::preferences {

// The settings the window edits in place.
struct PreferenceValues {
    std::string language = "auto";
    std::optional<float> ui_scale;
    Mode default_mode = Mode::All;
    canvas::ViewOptions default_view;
    settings::Unit units = settings::Unit::Inches;
    bool reopen_last_session = false;
    bool reload_changed_files = true;
    settings::ScrollSpeed scroll_speed = settings::ScrollSpeed::Normal;
    settings::AnimationEffects animation_effects = settings::AnimationEffects::System;
    render::ReadingColors reading_colors;
    std::string author;
    bool flatten_fill_sign = false;
    bool javascript_on = true;
    friend bool operator==(const PreferenceValues&, const PreferenceValues&) = default;
};

// What the window read besides the values.
struct PreferencesInput {
    PreferencesInput(PreferenceValues& v, std::optional<std::string>& pending, const engine::Engine& e)
        : values(v), pending_date_pattern(pending), engine(e) {}
    PreferenceValues& values;
    // What the user typed into Pattern until it passes the check while not focused.
    std::optional<std::string>& pending_date_pattern;
    const engine::Engine& engine;
    ThemePreference theme = ThemePreference::Light;
    bool tools_right = false;
    float display_scale = 1.0f;      // the toolkit's native pixels per point
    float system_text_scale = 1.0f;
};

// What the frame asked for beyond the values.
struct PreferenceActions {
    bool ok = false;
    std::optional<bool> tools_right;
    std::optional<std::string> date_format;      // to give to the engine
    bool date_format_picked = false;             // from the list: clears the pending pattern when accepted
    std::optional<std::optional<std::string>> date_language;  // an inner none clears it
    std::optional<std::string> command;          // the appearance section's choice
    bool reading_changed = false;
};

// --- the rules of the rows ----------------------------------------------------------------

inline constexpr std::array<int, 12> kInterfaceSizes{75, 80, 85, 90, 95, 100, 125, 150, 175, 200, 250, 300};
// The display's scale (1 when unknown, not finite or not positive) times the system's
// text scale (1 outside 0.5 to 3), as a rounded percentage within 0 to 1000.
int automatic_percent(float display_scale, float system_text_scale);
// A stored factor as its rounded percentage within 0 to 1000.
int stored_percent(float factor);
// "123%", or "Auto ({percent}%)" translated for none.
std::string interface_size_text(std::optional<float> ui_scale, int automatic);

inline constexpr std::array<std::string_view, 12> kDateFormats{
    "m/d/yyyy",    "mm/dd/yyyy",  "d/m/yyyy",    "dd/mm/yyyy",   "dd.mm.yyyy",   "yyyy-mm-dd",
    "yyyy.mm.dd.", "d mmm yyyy",  "d mmmm yyyy", "mmm d, yyyy",  "mmmm d, yyyy", "dddd, mmmm d, yyyy"};
// The language of the examples: the engine's date language, else the interface's.
std::string example_language(const engine::Engine& engine);
// "{format}   {today}" (nothing after the spaces when the engine refuses it).
std::string date_format_entry(const engine::Engine& engine, std::string_view format);
// The drop-down's text: the entry of a fixed format, else "Custom" (translated).
std::string date_format_button(const engine::Engine& engine);
// The warning for today's date in the stored format, when the standard fonts can't write
// some of its characters (translated); none otherwise.
std::optional<std::string> missing_characters_warning(const engine::Engine& engine);
// The working text of Pattern: the pending pattern, else the engine's format.
std::string pattern_text(const engine::Engine& engine, const std::optional<std::string>& pending);
// After the field was drawn: while it is not focused, a pending pattern that passes the
// check is dropped, so the field shows the engine's format again.
void settle_pending_pattern(std::optional<std::string>& pending, bool focused);

// The reading-colour choices in their order, with the names of the theme's schemes.
inline constexpr std::array<std::string_view, 6> kReadingModes{"off",           "black-on-white", "white-on-black",
                                                                "yellow-on-black", "green-on-black", "custom"};
std::string_view reading_mode_label(std::string_view mode);  // English: "Off", "Black on white", ...
// The colours a choice gives: Off clears; a scheme its parameters; Custom keeps the
// current ones, or black on white with line art when they were off.
render::ReadingColors reading_choice(std::string_view mode, const render::ReadingColors& current);

// The whole body; the values are edited in place.
PreferenceActions preferences_dialog(Context& ctx, PreferencesInput& in);

// One frame of the window as the App applies it after the drawing.
struct PreferencesFrame {
    PreferenceValues values;
    PreferenceActions actions;
    bool dismissed = false;  // a click beside the card, or Escape
};
// The card around the body, in a scroll area.
PreferencesFrame show_preferences_card(Context& ctx, PreferencesInput& in);

}  // namespace zantorel::gui::preferences
