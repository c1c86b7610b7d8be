// Flushes the driver between a frame's draw lists. A software rasteriser (Mesa's
// llvmpipe, for one) begins drawing only at a flush, so without one its threads wait
// until the swap and then draw the whole frame while the window waits for it. A flush
// after every few lists lets them draw the first lists while the rest are still being
// handed over. A GPU driver merely sends its queued commands a little earlier.
#pragma once

namespace zantorel::gui::shell {

// How many of a frame's draw lists are handed to the driver between two flushes.
inline constexpr int draw_lists_per_flush = 3;

// Whether the driver is flushed after the draw list at `index` (from 0) of the frame's
// `count`: after every draw_lists_per_flush-th list, never after the last, whose flush
// the swap makes.
bool flush_after_draw_list(int index, int count);

// Has the OpenGL 3 toolkit renderer flush the current context where
// flush_after_draw_list says.
void use_draw_flush();

}  // namespace zantorel::gui::shell
