// The OpenGL side of the toolkit's resources, for the shell and for other programs that
// drive a window of their own (the widget gallery): textures made from pixels, and the
// font atlas handed to the renderer again after a font atlas job changed it.
#pragma once

#include <memory>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/shell/shell.hpp"

namespace zantorel::gui::shell {

// Plain OpenGL textures, which both renderers draw; the current GL context makes them.
std::shared_ptr<TextureHost> make_gl_texture_host(int max_texture_size);

// Runs the font atlas jobs of `ctx` and, when one ran, gives `renderer` the new atlas.
// Call between frames, before the renderer's new frame.
void update_font_atlas(Context& ctx, Renderer renderer);

// Gives `renderer` the toolkit's default font when no atlas has a texture yet (the
// App gave none before its first frame). The shell calls it once the App is made.
void make_font_texture_if_none(Renderer renderer);

}  // namespace zantorel::gui::shell
