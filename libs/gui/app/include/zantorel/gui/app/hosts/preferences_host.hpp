// The Preferences window on the App's side: the settings copied out before the drawing
// and what the frame changed written back right after it.
#pragma once

#include "zantorel/gui/preferences/preferences.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::app {

class App;

preferences::PreferenceValues preference_values_of(const App& app);
// Draws the card; its frame waits in `App::preferences_frame` for the step after the drawing.
void draw_preferences_card(App& app, Context& ctx);
// The values written back (reading colours through `set_reading_colors`, so open
// documents render again), then the engine's date settings, the Tools side, the
// appearance command, and the close on "OK" or a dismissal.
void apply_preferences_frame(App& app, preferences::PreferencesFrame frame);

}  // namespace zantorel::gui::app
