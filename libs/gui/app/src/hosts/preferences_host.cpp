#include "zantorel/gui/app/hosts/preferences_host.hpp"

#include "zantorel/engine/dates.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"

namespace zantorel::gui::app {

preferences::PreferenceValues preference_values_of(const App& app) {
    preferences::PreferenceValues v;
    v.language = app.language;
    v.ui_scale = app.ui_scale;
    v.default_mode = app.default_mode;
    v.default_view = app.default_view;
    v.units = app.units;
    v.reopen_last_session = app.reopen_last_session;
    v.reload_changed_files = app.reload_changed_files;
    v.scroll_speed = app.scroll_speed;
    v.animation_effects = app.animation_effects;
    v.reading_colors = app.reading_colors;
    v.author = app.author;
    v.flatten_fill_sign = app.flatten_fill_sign;
    v.javascript_on = !app.engine.javascript_off;
    return v;
}

void draw_preferences_card(App& app, Context& ctx) {
    preferences::PreferenceValues values = preference_values_of(app);
    preferences::PreferencesInput in(values, app.pending_date_pattern, app.engine);
    in.theme = app.theme;
    in.tools_right = app.dock.workspace.tools_panel_location();
    in.display_scale = ctx.native_pixels_per_point;
    in.system_text_scale = app.system_text_scale;
    app.preferences_frame = preferences::show_preferences_card(ctx, in);
}

void apply_preferences_frame(App& app, preferences::PreferencesFrame frame) {
    const preferences::PreferenceValues& v = frame.values;
    app.language = v.language;
    app.ui_scale = v.ui_scale;
    app.default_mode = v.default_mode;
    app.default_view = v.default_view;
    app.units = v.units;
    app.reopen_last_session = v.reopen_last_session;
    app.reload_changed_files = v.reload_changed_files;
    app.scroll_speed = v.scroll_speed;
    app.animation_effects = v.animation_effects;
    app.author = v.author;
    app.flatten_fill_sign = v.flatten_fill_sign;
    app.engine.javascript_off = !v.javascript_on;
    const preferences::PreferenceActions& a = frame.actions;
    if (a.reading_changed && v.reading_colors != app.reading_colors) set_reading_colors(app, v.reading_colors);
    // A refused pattern stays pending in the field, with the engine's message under it.
    if (a.date_format && engine::set_date_format(app.engine, *a.date_format) && a.date_format_picked)
        app.pending_date_pattern.reset();
    if (a.date_language) (void)app.engine.set_date_language(*a.date_language);
    if (a.tools_right)
        if (auto moved = app.dock.workspace.set_tools_side(*a.tools_right); !moved) app.show_toast_text(moved.error());
    if (a.command) app.run_command(*a.command);
    if (a.ok || frame.dismissed) app.dialog.reset();
}

}  // namespace zantorel::gui::app
