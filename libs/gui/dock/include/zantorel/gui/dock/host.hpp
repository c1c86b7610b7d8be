// The application's side of the dock surface: the texts, bodies and colours it draws the
// panels with. The surface's toolkit environment and host are behind src/surface_host.hpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "zantorel/gui/dock/panel.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/style.hpp"

namespace zantorel::gui {

// The text shown for a source-language text; the text itself when there is no translation.
// The App gives the catalogue's; tests/surface_test.cpp and bench/bench_dock.cpp their own.
using Translate = std::function<std::string(std::string_view)>;
std::string untranslated(std::string_view text);

// What the three panels show: drawn inside the panel's body area. The document view's body
// decides between the page view, the Combine Files view and the home view. The App's
// frame fills them; tests/pass_test.cpp counts what is drawn.
struct DockBodies {
    std::function<void(Context&)> document;
    std::function<void(Context&)> tools;  // the tools catalogue or the open tool page
    std::function<void(Context&)> inspector;
};

// The interface colours the dock paints with.
struct DockColours {
    Color32 panel, side_panel, canvas, separator, text, text_secondary, selected_pressed, accent;
};
// From the stored theme palette, or the light appearance's colours while none is stored.
DockColours dock_colours(Context& ctx);

}  // namespace zantorel::gui
